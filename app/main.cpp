#include "platform/ISApplicationInfo.h"
#include "platform/ISStringTable.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    ISApplicationInfo::applyToApplication();
    ISStringTable::install();

    QMainWindow window;
    window.setWindowTitle(ISApplicationInfo::applicationName());
    window.resize(1024, 700);
    window.show();
    return application.exec();
}

#include "platform/ISApplicationInfo.h"
#include "platform/ISMailComposer.h"
#include "platform/ISStringTable.h"
#include "vault/ISVaultConfig.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    ISApplicationInfo::applyToApplication();
    ISStringTable::install();

    // A refused configuration must never be used: data written under wrong keys is unreadable
    // under the right ones.
    QString configError;
    if (!ISVaultConfig::load(&configError)) {
        QMessageBox::critical(nullptr, qtTrId("IDS_VAULT_CONFIG_TITLE"), configError);
        return 1;
    }

    // Photos prepared for a mail message live only until the application quits.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { ISMailComposer::cleanup(); });

    QMainWindow window;
    window.setWindowTitle(ISApplicationInfo::applicationName());
    window.resize(1024, 700);
    window.show();
    return application.exec();
}

#include "app/ISAppDelegate.h"
#include "app/ISSingleInstance.h"
#include "app/ISWindow.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISMailComposer.h"
#include "platform/ISStringTable.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    ISApplicationInfo::applyToApplication();
    // The desktop entry's name lets a Wayland compositor match the window to its entry and icon.
    QGuiApplication::setDesktopFileName(ISApplicationInfo::bundleIdentifier());
    QApplication::setWindowIcon(ISApplicationInfo::applicationIcon());
    // The user's language when there is a table for it, else English.
    ISStringTable::installForLocale();

    // A refused configuration must never be used: data written under wrong keys is unreadable
    // under the right ones.
    QString configError;
    if (!ISVaultConfig::load(&configError)) {
        QMessageBox::critical(nullptr, qtTrId("IDS_VAULT_CONFIG_TITLE"), configError);
        return 1;
    }

    // One process per vault. The support folder is made (private to the user) on the way.
    const QString supportFolder =
        QFileInfo(ISUserManager::userStorage(u"Hollowfern.lock"_s)).absolutePath();
    ISSingleInstance instance(supportFolder);
    switch (instance.acquire()) {
    case ISSingleInstance::Result::Primary:
        break;
    case ISSingleInstance::Result::AnotherRunning:
        return 0;
    case ISSingleInstance::Result::Failed:
        QMessageBox::critical(nullptr, ISApplicationInfo::applicationName(),
                              qtTrId("IDS_SINGLE_INSTANCE_FAILED").arg(instance.lockFilePath()));
        return 1;
    }

    // Photos prepared for a mail message live only until the application quits; those of a
    // process that died go at the next start.
    QStringList leftovers;
    if (!ISMailComposer::removeLeftovers(&leftovers))
        qWarning("Hollowfern: cannot remove photos left for mail: %s",
                 qPrintable(leftovers.join(u", "_s)));
    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [] { ISMailComposer::cleanup(); });

    // The delegate decides when to end: closing the window runs the save at quit first.
    QApplication::setQuitOnLastWindowClosed(false);
    ISAppDelegate delegate;
    ISWindow window;
    delegate.setWindow(&window);
    window.setWindowDelegate(&delegate);
    QObject::connect(&delegate, &ISAppDelegate::terminateNow, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&instance, &ISSingleInstance::activationRequested, &window, [&window] {
        if (window.isMinimized())
            window.showNormal();
        window.show();
        window.raise();
        window.activateWindow();
    });

    window.show();
    delegate.applicationDidFinishLaunching();
    const int result = application.exec();
    window.setWindowDelegate(nullptr);
    return result;
}

#include "app/ISLaunch.h"

#include "app/ISAppDelegate.h"
#include "app/ISDesktopLock.h"
#include "app/ISPreferenceController.h"
#include "app/ISSingleInstance.h"
#include "app/ISVaultCheckCommand.h"
#include "app/ISWindow.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISMailComposer.h"
#include "platform/ISSignalWatcher.h"
#include "platform/ISStringTable.h"
#include "platform/ISTerminal.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMessageBox>
#include <QSessionManager>

using namespace Qt::StringLiterals;

namespace {

const QString kCheckVaultOption = u"check-vault"_s;

// The options; texts only once the string table is installed.
void addOptions(QCommandLineParser &parser, bool withTexts)
{
    if (withTexts)
        parser.setApplicationDescription(qtTrId("IDS_CLI_DESCRIPTION"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(kCheckVaultOption,
                                        withTexts ? qtTrId("IDS_CLI_CHECK_VAULT") : QString()));
}

// Whether the command line asks for something that needs no window. Qt's own options (for
// instance -platform) are still in it here, so errors are judged once the application has
// taken those out.
bool wantsTerminal(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    addOptions(parser, false);
    parser.parse(arguments);
    return parser.isSet(kCheckVaultOption) || parser.isSet(u"help"_s) ||
           parser.isSet(u"version"_s) || parser.isSet(u"help-all"_s);
}

} // namespace

int ISLaunch::main(int argc, char *argv[])
{
    if (!wantsTerminal(argc, argv)) {
        QApplication application(argc, argv);
        QCoreApplication::setApplicationVersion(QStringLiteral(HF_VERSION));
        QCommandLineParser parser;
        addOptions(parser, false);
        parser.process(application);
        return run(application);
    }
    QCoreApplication application(argc, argv);
    ISApplicationInfo::applyToApplication();
    QCoreApplication::setApplicationVersion(QStringLiteral(HF_VERSION));
    ISStringTable::installForLocale();
    QCommandLineParser parser;
    addOptions(parser, true);
    // A wrong command line is "could not check", not "problems found".
    if (!parser.parse(QCoreApplication::arguments())) {
        ISTerminal::writeError(parser.errorText() + u'\n');
        return ISVaultCheckCommand::NotChecked;
    }
    if (parser.isSet(u"help"_s) || parser.isSet(u"help-all"_s))
        parser.showHelp(0);
    if (parser.isSet(u"version"_s))
        parser.showVersion();
    QString configError;
    if (!ISVaultConfig::load(&configError)) {
        ISTerminal::writeError(configError + u'\n');
        return ISVaultCheckCommand::NotChecked;
    }
    return ISVaultCheckCommand::run(application);
}

int ISLaunch::run(QApplication &application, const LaunchHook &didLaunch)
{
    ISApplicationInfo::applyToApplication();
    QCoreApplication::setApplicationVersion(QStringLiteral(HF_VERSION));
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
    ISPreferenceController preferences;
    preferences.setMainWindow(&window);
    preferences.setVaultSwitcher([&delegate](const QString &vaultFolder, QString *error) {
        return delegate.switchVaultFolder(vaultFolder, error);
    });
    delegate.setPreferenceController(&preferences);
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

    // A logout or `kill` ends the application like Quit, so the save and the clean-ups run.
    ISSignalWatcher watcher;
    QString signalError;
    if (!watcher.install(&signalError))
        qWarning("Hollowfern: SIGTERM and SIGINT end the application at once: %s",
                 qPrintable(signalError));
    QObject::connect(
        &watcher, &ISSignalWatcher::terminationRequested, &delegate,
        [&delegate] { delegate.terminate(); }, Qt::QueuedConnection);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &delegate,
                     [&delegate](QSessionManager &) { delegate.commitData(); });

    // Locks with the desktop's session, its screen saver, sleep and idle time.
    ISDesktopLock desktopLock(&window);
    desktopLock.start();

    window.show();
    delegate.applicationDidFinishLaunching();
    if (didLaunch)
        didLaunch(delegate, window);
    const int result = application.exec();
    window.setWindowDelegate(nullptr);
    delegate.setPreferenceController(nullptr);
    return result;
}

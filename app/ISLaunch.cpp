#include "app/ISLaunch.h"

#include "app/ISAppDelegate.h"
#include "app/ISAppLog.h"
#include "app/ISDesktopLock.h"
#include "app/ISPreferenceController.h"
#include "app/ISRecoveryKeyCommand.h"
#include "app/ISSingleInstance.h"
#include "app/ISVaultBackupCommand.h"
#include "app/ISVaultCheckCommand.h"
#include "app/ISWindow.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISCurrentUser.h"
#include "platform/ISMailComposer.h"
#include "platform/ISSettingsFile.h"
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
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString kCheckVaultOption = u"check-vault"_s;
const QString kBackupOption = u"backup"_s;
const QString kPlatformOption = u"platform"_s;
const QString kCreateRecoveryKeyOption = u"create-recovery-key"_s;
const QString kRecoverOption = u"recover"_s;

// The options; texts only once the string table is installed. Qt's own options (those that
// QApplication takes out of the command line) are known too, unlisted, so that the command
// line can be judged before there is an application: a wrong one needs no display. They are
// single-dash words, hence long options after one dash.
void addOptions(QCommandLineParser &parser, bool withTexts)
{
    if (withTexts)
        parser.setApplicationDescription(qtTrId("IDS_CLI_DESCRIPTION"));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(kCheckVaultOption,
                                        withTexts ? qtTrId("IDS_CLI_CHECK_VAULT") : QString()));
    parser.addOption(QCommandLineOption(
        kBackupOption, withTexts ? qtTrId("IDS_CLI_BACKUP") : QString(), u"folder"_s));
    parser.addOption(QCommandLineOption(
        kCreateRecoveryKeyOption, withTexts ? qtTrId("IDS_CLI_CREATE_RECOVERY_KEY") : QString()));
    parser.addOption(
        QCommandLineOption(kRecoverOption, withTexts ? qtTrId("IDS_CLI_RECOVER") : QString()));
    parser.addPositionalArgument(u"files"_s, withTexts ? qtTrId("IDS_CLI_FILES") : QString(),
                                 u"[files...]"_s);
    const auto addQtOption = [&parser](const QString &name, bool takesValue) {
        QCommandLineOption option(name);
        if (takesValue)
            option.setValueName(u"value"_s);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    };
    for (const QString &name :
         {kPlatformOption, u"platformpluginpath"_s, u"platformtheme"_s, u"plugin"_s,
          u"qwindowgeometry"_s, u"qwindowicon"_s, u"qwindowtitle"_s, u"geometry"_s, u"title"_s,
          u"icon"_s, u"display"_s, u"name"_s, u"visual"_s, u"ncols"_s, u"session"_s, u"style"_s,
          u"stylesheet"_s, u"qmljsdebugger"_s})
        addQtOption(name, true);
    for (const QString &name : {u"reverse"_s, u"widgetcount"_s, u"nograb"_s, u"dograb"_s, u"sync"_s,
                                u"cmap"_s, u"testability"_s})
        addQtOption(name, false);
}

// Whether the command line asks for something that needs no window.
bool wantsTerminal(const QCommandLineParser &parser)
{
    return parser.isSet(kCheckVaultOption) || parser.isSet(kBackupOption) ||
           parser.isSet(kCreateRecoveryKeyOption) || parser.isSet(kRecoverOption) ||
           parser.isSet(u"help"_s) || parser.isSet(u"version"_s) || parser.isSet(u"help-all"_s);
}

// Whether a window can open: a display server to reach, or a platform chosen outright.
bool hasGraphicalSession(const QCommandLineParser &parser)
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || parser.isSet(kPlatformOption);
}

// The files of the command line that may be offered for import, as absolute paths; the others
// are named on standard error.
QStringList importableFiles(const QStringList &arguments)
{
    QStringList files;
    for (const QString &argument : arguments) {
        const QString path = QFileInfo(argument).absoluteFilePath();
        if (ISSingleInstance::isAcceptableFile(path, ISCurrentUser::userID()))
            files.append(path);
        else
            ISTerminal::writeError(qtTrId("IDS_CLI_NOT_A_FILE").arg(argument) + u'\n');
    }
    return files;
}

// The settings name folders and choices of the user: only the user reads them.
void makeSettingsPrivate(ISSettingsFile::Missing missing)
{
    QString error;
    if (!ISSettingsFile::makePrivate(missing, &error))
        qCWarning(lcApp, "ISLaunch: %s", qPrintable(error));
}

// Everything but the window: errors of the command line, help, version, the vault check, and
// the message that the window needs a graphical session.
int runInTerminal(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    ISApplicationInfo::applyToApplication();
    // Nothing is written here that was not there.
    makeSettingsPrivate(ISSettingsFile::Missing::Leave);
    QCoreApplication::setApplicationVersion(QStringLiteral(HF_VERSION));
    ISStringTable::installForLocale();
    QCommandLineParser parser;
    addOptions(parser, true);
    // A wrong command line for the check is "could not check", not "problems found".
    const bool parsed = parser.parse(QCoreApplication::arguments());
    const bool command = parser.isSet(kCheckVaultOption) || parser.isSet(kBackupOption) ||
                         parser.isSet(kCreateRecoveryKeyOption) || parser.isSet(kRecoverOption);
    if (!parsed) {
        ISTerminal::writeError(parser.errorText() + u'\n');
        return command ? int(ISVaultCheckCommand::NotChecked) : 1;
    }
    if (parser.isSet(u"help"_s) || parser.isSet(u"help-all"_s))
        parser.showHelp(0);
    if (parser.isSet(u"version"_s))
        parser.showVersion();
    if (!command) {
        ISTerminal::writeError(qtTrId("IDS_CLI_NEEDS_DISPLAY") + u'\n');
        return 1;
    }
    QString configError;
    if (!ISVaultConfig::load(&configError)) {
        ISTerminal::writeError(configError + u'\n');
        return ISVaultCheckCommand::NotChecked;
    }
    if (parser.isSet(kCreateRecoveryKeyOption))
        return ISRecoveryKeyCommand::create();
    if (parser.isSet(kRecoverOption))
        return ISRecoveryKeyCommand::recover();
    if (parser.isSet(kBackupOption))
        return ISVaultBackupCommand::run(parser.value(kBackupOption));
    // A vault folder named after the option: a backup or a copy.
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1) {
        ISTerminal::writeError(qtTrId("IDS_CLI_ONE_FOLDER") + u'\n');
        return ISVaultCheckCommand::NotChecked;
    }
    return ISVaultCheckCommand::run(application, folders.value(0));
}

} // namespace

int ISLaunch::main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    addOptions(parser, false);
    if (!parser.parse(arguments) || wantsTerminal(parser) || !hasGraphicalSession(parser))
        return runInTerminal(argc, argv);
    QApplication application(argc, argv);
    return run(application, {}, parser.positionalArguments());
}

int ISLaunch::run(QApplication &application, const LaunchHook &didLaunch, const QStringList &files)
{
    ISApplicationInfo::applyToApplication();
    makeSettingsPrivate(ISSettingsFile::Missing::Create);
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

    // One process per vault; a later start hands its files to the running one.
    const QStringList importable = importableFiles(files);
    ISSingleInstance instance(ISSingleInstance::runtimeFolder());
    switch (instance.acquire(importable)) {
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
        qCWarning(lcApp, "cannot remove photos left for mail: %s",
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
    // Files given to this start or a later one wait for the unlock, then are offered for import.
    QObject::connect(&instance, &ISSingleInstance::filesHanded, &window, &ISWindow::openFiles);

    // A logout or `kill` ends the application like Quit, so the save and the clean-ups run.
    ISSignalWatcher watcher;
    QString signalError;
    if (!watcher.install(&signalError))
        qCWarning(lcApp, "SIGTERM, SIGINT and SIGHUP end the application at once: %s",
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
    // Inside the event loop: an alert of the start (a damaged catalogue or key file) then ends
    // with a SIGTERM or the session's end like everything else.
    QTimer::singleShot(0, &delegate, [&delegate, &window, &didLaunch, importable] {
        delegate.applicationDidFinishLaunching();
        window.openFiles(importable);
        if (didLaunch)
            didLaunch(delegate, window);
    });
    const int result = application.exec();
    window.setWindowDelegate(nullptr);
    delegate.setPreferenceController(nullptr);
    return result;
}

#pragma once

#include <QStringList>

#include <functional>

class QApplication;
class ISAppDelegate;
class ISWindow;

// The application's life from a made QApplication to its exit code: the vault configuration,
// one process per vault, the clean-ups of earlier processes, the delegate and the main window,
// and the endings (Quit, closing the window, SIGTERM and SIGINT, the end of the desktop session),
// each of which runs the quit-time save. `didLaunch` runs once the window shows (tests use it).
//
// `main` reads the command line first (QCommandLineParser), before anything needs a display:
// errors, `--help` and `--version` print and exit, `--check-vault` runs the vault check without
// a window (ISVaultCheckCommand), and without a graphical session one line says so (exit 1);
// anything else starts the application, with the files of the command line to offer for
// import once the vault is unlocked (`files`: those that are the user's regular files).
class ISLaunch
{
public:
    using LaunchHook = std::function<void(ISAppDelegate &delegate, ISWindow &window)>;
    static int main(int argc, char *argv[]);
    static int run(QApplication &application, const LaunchHook &didLaunch = {},
                   const QStringList &files = {});
};

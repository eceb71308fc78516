#pragma once

#include <functional>

class QApplication;
class ISAppDelegate;
class ISWindow;

// The application's life from a made QApplication to its exit code: the vault configuration,
// one process per vault, the clean-ups of earlier processes, the delegate and the main window,
// and the endings (Quit, closing the window, SIGTERM and SIGINT, the end of the desktop session),
// each of which runs the quit-time save. `didLaunch` runs once the window shows (tests use it).
//
// `main` reads the command line first (QCommandLineParser): `--help` and `--version` print and
// exit, `--check-vault` runs the vault check without a window (ISVaultCheckCommand); anything
// else starts the application.
class ISLaunch
{
public:
    using LaunchHook = std::function<void(ISAppDelegate &delegate, ISWindow &window)>;
    static int main(int argc, char *argv[]);
    static int run(QApplication &application, const LaunchHook &didLaunch = {});
};

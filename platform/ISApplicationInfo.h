#pragma once

#include <QIcon>
#include <QString>

// Identity of the application: the names under which its folders and settings live, and its
// icon. Thread-safe: only constants, apart from applicationIcon() (main thread).
class ISApplicationInfo
{
public:
    // Reverse-domain identifier; names the vault folder and the support folder.
    static QString bundleIdentifier();
    // "Hollowfern": window title, settings organisation and application name.
    static QString applicationName();
    // The icon of the windows: the icon theme's icon named after the bundle identifier (what the
    // installed desktop entry shows), else the built-in copy at every size.
    static QIcon applicationIcon();
    // Sets the application and organisation names that QSettings uses. Call once, before any
    // setting is read.
    static void applyToApplication();
};

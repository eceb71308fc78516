#pragma once

#include <QString>

// Identity of the application: the names under which its folders and settings live.
// Thread-safe: only constants.
class ISApplicationInfo
{
public:
    // Reverse-domain identifier; names the vault folder and the support folder.
    static QString bundleIdentifier();
    // "Hollowfern": window title, settings organisation and application name.
    static QString applicationName();
    // Sets the application and organisation names that QSettings uses. Call once, before any
    // setting is read.
    static void applyToApplication();
};

#pragma once

#include <QString>

// The application's settings file (QSettings' default one) readable by the user alone: Qt writes
// it with the usual mode, and keeps the mode of a file already there. Main thread, at start.
class ISSettingsFile
{
public:
    enum class Missing
    {
        Create, // a run that may write settings
        Leave   // a run that must leave the home as it is (the command-line check)
    };
    // Sets an existing file to 0600, or creates it so when missing and asked to. False with the
    // reason when that could not be done.
    [[nodiscard]] static bool makePrivate(Missing missing, QString *error);
};

#pragma once

#include <QString>

// The application's settings file (QSettings' default one) readable by the user alone: Qt writes
// it with the usual mode, and keeps the mode of a file already there. Main thread, at start.
class ISSettingsFile
{
public:
    // Creates the file with mode 0600 when missing, or sets an existing one to 0600. False with
    // the reason when that could not be done.
    static bool makePrivate(QString *error);
};

#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Files and folders that only the user may read: folders of mode 0700, files of mode 0600
// written atomically (a temporary file renamed over the target on success, removed otherwise).
// Stateless; any thread may call it.
class ISPrivateFiles
{
public:
    // Makes the folder with mode 0700 (missing parents get the usual mode). True when a folder
    // is there afterwards; created tells whether this call made it. A folder that already exists
    // is left as it is.
    static bool makeFolder(const QString &path, bool *created = nullptr);
    // Replaces the file's content with the data, completely or not at all. A symbolic link in
    // the file's place is refused, never written through.
    static bool writeAtomically(const QString &path, const QByteArray &data, QString *error);
    // Opens a save file for writing with mode 0600 (refusing a symbolic link in its place, as
    // above); commit() makes it take effect.
    static bool openAtomically(QSaveFile &file, QString *error);
    // The message for a file that could not be read or written, with the system's reason.
    static QString readError(const QString &path, const QString &reason);
    static QString writeError(const QString &path, const QString &reason);
};

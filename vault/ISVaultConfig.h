#pragma once

#include <QString>

// The three key texts of an installation: the key of the user key file, the key of the stored
// password and the key of the photos. They are read once at start from the INI file "vault.conf"
// in the support folder, group [vault]; a missing file or key means the built-in default. Data
// written under one value can be read only under the same value.
//
// load() runs on the main thread at start, before any other thread exists; the accessors may be
// called from any thread.
class ISVaultConfig
{
public:
    static QString keyFileKeyText();
    static QString passwordKeyText();
    static QString mediaKeyText();

    static QString defaultKeyFileKeyText();
    static QString defaultPasswordKeyText();
    static QString defaultMediaKeyText();

    // "vault.conf" in the support folder.
    static QString filePath();

    // Reads filePath(). False with a message for the user when the file exists but cannot be
    // read, or a value is not acceptable; the settings then keep their previous values and the
    // application must not go on.
    [[nodiscard]] static bool load(QString *error);
    // The same, from the given file.
    [[nodiscard]] static bool loadFromFile(const QString &path, QString *error);
    // Back to the built-in defaults.
    static void reset();
};

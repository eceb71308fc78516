#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// The vault's user and its folders.
//
// Key-file side: the one vault user's record, an enciphered property list in the key file
// "Hollowfern.USD" in the support folder. The shared instance loads it once and writes every
// change back at once. Instance operations run on the main thread.
//
// Folder side (class operations): where the vault folder is, the payload and thumbnail folders
// inside it, marking a new vault folder, and recording a folder the user chose. These may be
// called from any thread; creating a folder that already exists is harmless.
class ISUserManager
{
public:
    // The shared instance, made (and the key file loaded) on first use; thread-safe.
    static ISUserManager &sharedISUserManager();

    ISUserManager(const ISUserManager &) = delete;
    ISUserManager &operator=(const ISUserManager &) = delete;

    // --- Key file ---

    // True when the key file is a readable regular file that deciphers and parses, and holds a
    // stored password. Reads the file afresh; does not use the shared instance.
    static bool isRegisted();
    // $XDG_CONFIG_HOME/<bundle identifier>; not created.
    static QString applicationFilesDirectory();
    // Path of the named file in the support folder; the folder is created (mode 0700) first when
    // missing. Errors of the creation are ignored.
    static QString userStorage(const QString &fileName);
    // The root dictionary of a property list in any encoding; none when it is not one.
    static std::optional<QVariantMap> dictionaryWithContentsOfData(const QByteArray &data);
    // The password cipher over the text's UTF-8 bytes, keyed by the key text's UTF-8 bytes.
    static std::optional<QByteArray> encryptString(const QString &text, const QString &keyText);

    // Loads the key file again (what construction does). Absent when the file cannot be read;
    // empty when it is missing, a folder, or does not decipher and parse.
    void reload();
    // Writes userKeyInfo to the key file atomically (mode 0600). False when there is nothing to
    // write, or the cipher or the write fails.
    bool archiveUserKeyInfo();
    // Stores a new vault password and the login name; resets "ISSecurityLevel" to 0 and keeps
    // other entries. False when nothing could be stored; a change the file did not take is
    // undone in memory too.
    bool setUsername(const QString &userName, const QString &password);
    // False when no key file could be read (isCorrect untouched); otherwise true, with isCorrect
    // telling whether the password matches the stored one exactly.
    bool verifyPassword(const QString &password, bool *isCorrect) const;
    bool setSecurityLevel(qint64 level);
    bool needUpdateDB(bool flag);
    std::optional<QVariantMap> userKeyInfo() const { return m_userKeyInfo; }

    // --- Vault folders ---

    // $XDG_DATA_HOME: the folder that holds the vault folder.
    static QString dataLocation();
    // The vault folder, created (mode 0700) and marked when missing; empty when it cannot be
    // created (for instance when a file is in the way).
    static QString databaseFilesDirectory();
    // The payload folder "ISF.package" inside the vault folder, created on demand. The path is
    // answered even when creation failed; writes there then fail.
    static QString encrypedFileDirectory();
    // The thumbnail folder "IST.package", likewise.
    static QString encrypedThumbnailDirectory();
    // Marks (true) or unmarks (false) a folder as a vault folder: a ".directory" file giving it
    // the application's icon. A failure is logged and otherwise ignored.
    static void setBundleBit(bool flag, const QString &path);
    // Records a folder the user chose: its bookmark, "IS_DATA_LOCATION", and a marked vault
    // folder inside it. The vault itself stays at dataLocation(). False with a message when the
    // folder cannot be recorded or the vault folder inside it cannot be made.
    static bool setDataLocation(const QString &folderPath, QString *error);
    // The access check readers of the vault folder make first; always true, error untouched.
    bool openBookmark(const QString &path, QString *error) const;
    // Makes and stores the bookmark of the path; sets error when that fails.
    static void bookmarkDataWithPath(const QString &path, bool isDirectory, QString *error);
    // The bookmark data of the path (the path's UTF-8 bytes), stored in the user settings under
    // bookmarkSettingsKey(path) and flushed; none with a message when the item is missing (or
    // not a folder when one is asked for) or the settings cannot be written.
    static std::optional<QByteArray> saveBookmark(const QString &path, QString *error,
                                                  bool isDirectory = true);
    // The settings key of a path's bookmark: the path with '%', '/' and '\' percent-encoded, so
    // that the settings do not split it into groups.
    static QString bookmarkSettingsKey(const QString &path);

private:
    ISUserManager();
    // Writes the changed userKeyInfo; when that fails, puts the previous content back.
    bool keepIfWritten(const QVariantMap &previous);

    std::optional<QVariantMap> m_userKeyInfo;
};

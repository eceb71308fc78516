#pragma once

#include "vault/ISVaultFolders.h"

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
// inside it, marking a new vault folder, and recording a folder the user chose. They hand over
// to ISVaultFolders and may be called from any thread.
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
    // The support folder, which holds the key file; see ISVaultFolders.
    static QString applicationFilesDirectory()
    {
        return ISVaultFolders::applicationFilesDirectory();
    }
    static QString userStorage(const QString &fileName)
    {
        return ISVaultFolders::userStorage(fileName);
    }
    // The root dictionary of a property list in any encoding; none when it is not one.
    static std::optional<QVariantMap> dictionaryWithContentsOfData(const QByteArray &data);
    // The password cipher over the text's UTF-8 bytes, keyed by the key text's UTF-8 bytes.
    static std::optional<QByteArray> encryptString(const QString &text, const QString &keyText);

    // Loads the key file again (what construction does). Empty when it is missing, empty or a
    // folder. A key file that is there but cannot be read, deciphered or parsed is moved aside,
    // unchanged, to "Hollowfern.USD.damaged-<date and time>" (mode 0600) before anything can
    // write a new one; the content is then empty. False when such a file could not be moved:
    // the content is then absent, so that nothing overwrites it.
    bool reload();
    // Where the last load kept a damaged key file; empty when it found none.
    QString keptDamagedKeyFile() const { return m_keptDamagedKeyFile; }
    // Why the last load could not move a damaged key file aside; empty when nothing failed.
    QString damagedKeyFileError() const { return m_damagedKeyFileError; }
    // Writes userKeyInfo to the key file atomically (mode 0600). False when there is nothing to
    // write, or the cipher or the write fails.
    bool archiveUserKeyInfo();
    // Stores a new vault password and the login name; resets "ISSecurityLevel" to 0 and keeps
    // other entries. False when nothing could be stored: when the password cipher yields nothing
    // (its random source failed) nothing changes, and a change the file did not take is undone
    // in memory too.
    bool setUsername(const QString &userName, const QString &password);
    // False when no key file could be read (isCorrect untouched); otherwise true, with isCorrect
    // telling whether the password matches the stored one exactly.
    bool verifyPassword(const QString &password, bool *isCorrect) const;
    bool setSecurityLevel(qint64 level);
    bool needUpdateDB(bool flag);
    std::optional<QVariantMap> userKeyInfo() const { return m_userKeyInfo; }

    // --- Vault folders (see ISVaultFolders) ---

    static QString dataLocation() { return ISVaultFolders::dataLocation(); }
    static QString databaseFilesDirectory() { return ISVaultFolders::databaseFilesDirectory(); }
    static QString encrypedFileDirectory() { return ISVaultFolders::encrypedFileDirectory(); }
    static QString encrypedThumbnailDirectory()
    {
        return ISVaultFolders::encrypedThumbnailDirectory();
    }
    static void setBundleBit(bool flag, const QString &path)
    {
        ISVaultFolders::setBundleBit(flag, path);
    }
    static bool setDataLocation(const QString &folderPath, QString *error)
    {
        return ISVaultFolders::setDataLocation(folderPath, error);
    }
    // The access check readers of the vault folder make first; always true, error untouched.
    bool openBookmark(const QString &path, QString *error) const;
    static void bookmarkDataWithPath(const QString &path, bool isDirectory, QString *error)
    {
        ISVaultFolders::bookmarkDataWithPath(path, isDirectory, error);
    }
    static std::optional<QByteArray> saveBookmark(const QString &path, QString *error,
                                                  bool isDirectory = true)
    {
        return ISVaultFolders::saveBookmark(path, error, isDirectory);
    }

private:
    ISUserManager();
    // Writes the changed userKeyInfo; when that fails, puts the previous content back.
    bool keepIfWritten(const QVariantMap &previous);

    std::optional<QVariantMap> m_userKeyInfo;
    QString m_keptDamagedKeyFile;
    QString m_damagedKeyFileError;
};

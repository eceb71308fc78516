#pragma once

#include "vault/ISVaultErrors.h"
#include "vault/ISVaultFolders.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class ISRecoveryKey;
class ISRecoveryWrap;
class ISWrappedKey;

// The vault's user and its folders.
//
// Key-file side: the one vault user's record, an enciphered property list in the key file
// "Hollowfern.USD" in the support folder. The shared instance loads it once and writes every
// change back at once. Instance operations run on the main thread.
//
// A vault made by this version is opened only with its password: a random vault key enciphers
// its photos (ISMediaKey), and the key file holds that key wrapped under a key derived from the
// password (ISWrappedKey), as does "vault.key" in the vault folder (ISVaultKeyFile). The stored
// password "ISKeyPassword" is then enciphered under the derived key. A key file without a
// wrapped key belongs to a vault of the older kind, which keeps its configured keys.
//
// Checking or setting a password derives a key, which takes about half a second: the
// ...InBackground operations do that on a worker thread and answer on the main thread; the plain
// ones do it on the calling thread. The copies made of a typed password are wiped once used.
//
// Folder side (class operations): where the vault folder is, the payload and thumbnail folders
// inside it, marking a new vault folder, and recording a folder the user chose. They hand over
// to ISVaultFolders and may be called from any thread.
class ISUserManager
{
public:
    // How a check in the background ends: whether a check could be made, and its verdict.
    using VerifyReply = std::function<void(bool checked, bool isCorrect)>;
    // How storing a password ends; error says why it was not stored.
    using StoreReply = std::function<void(bool stored, const QString &error)>;
    enum class OpenResult
    {
        Opened,
        WrongPassword,
        Failed,
    };
    // How opening a vault from "vault.key" ends; error says why it failed.
    using OpenReply = std::function<void(OpenResult result, const QString &error)>;
    // How checking or switching to another vault folder ends; error (ISVaultErrors.h) says why
    // it failed.
    using VaultReply = std::function<void(OpenResult result, const ISError &error)>;
    enum class RecoverResult
    {
        Recovered,
        Mistyped, // the text is no recovery key: nothing was tried
        WrongKey,
        Failed,
    };
    // How a recovery ends; error says why it failed.
    using RecoverReply = std::function<void(RecoverResult result, const QString &error)>;

    // The shared instance, made (and the key file loaded) on first use; thread-safe.
    static ISUserManager &sharedISUserManager();

    ISUserManager(const ISUserManager &) = delete;
    ISUserManager &operator=(const ISUserManager &) = delete;

    // --- Key file ---

    // True when the key file is a readable regular file that deciphers and parses, and holds a
    // stored password. Reads the file afresh; does not use the shared instance.
    static bool isRegistered();
    // The support folder, which holds the key file; see ISVaultFolders.
    static QString applicationFilesDirectory()
    {
        return ISVaultFolders::applicationFilesDirectory();
    }
    static QString userStorage(const QString &fileName)
    {
        return ISVaultFolders::userStorage(fileName);
    }

    // Loads the key file again (what construction does), as at a new start: the vault key this
    // process held is wiped. Empty when it is missing, empty or a folder. A key file that is
    // there but cannot be read, deciphered or parsed is moved aside, unchanged, to
    // "Hollowfern.USD.damaged-<date and time>" (mode 0600) before anything can write a new one;
    // the content is then empty. False when such a file could not be moved: the content is then
    // absent, so that nothing overwrites it.
    bool reload();
    // Where the last load kept a damaged key file; empty when it found none.
    QString keptDamagedKeyFile() const { return m_keptDamagedKeyFile; }
    // Why the last load could not move a damaged key file aside; empty when nothing failed.
    QString damagedKeyFileError() const { return m_damagedKeyFileError; }
    // Writes userKeyInfo to the key file atomically (mode 0600). False when there is nothing to
    // write, or the cipher or the write fails (with a message when asked).
    [[nodiscard]] bool archiveUserKeyInfo(QString *error = nullptr);

    // True when the key file holds a wrapped vault key: the vault opens only with its password.
    bool hasVaultKey() const;
    // True when there is no vault user but "vault.key" says a vault is in the vault folder: the
    // key file was lost or damaged. Such a vault is opened (openVault), never replaced.
    bool hasOrphanedVault() const;

    // Stores a password and the login name; resets "ISSecurityLevel" to 0 and keeps other
    // entries. The first password of a new vault makes its vault key, writes "vault.key" and the
    // key file, and installs the key; a change wraps the same vault key again under the new
    // password (no photo is enciphered again), writing both copies. A vault of the older kind
    // keeps its kind. False with a message when nothing was stored: then nothing changed, on disk
    // or in memory, and the old password still opens the vault.
    [[nodiscard]] bool setUsername(const QString &userName, const QString &password,
                                   QString *error = nullptr);
    void setUsernameInBackground(const QString &userName, const QString &password, QObject *context,
                                 StoreReply reply);
    // False when no key file could be read (isCorrect untouched); otherwise true, with isCorrect
    // telling whether the password matches the stored one exactly. A right password installs
    // the vault key for the process. When the key file and "vault.key" hold different records
    // (a password change cut off between its two writes), the password that opens either is
    // right, and that copy is written over the other, a copy of which is kept beside it as
    // "<name>.replaced-<date and time>": one password opens the vault everywhere again. That
    // mending, and writing a missing or damaged "vault.key" again, are left out when turned off.
    bool verifyPassword(const QString &password, bool *isCorrect);
    // Whether a right password also writes "vault.key" again when it is missing or damaged (a
    // damaged one kept aside first); on by default. The vault check from the terminal, which
    // changes nothing, turns it off.
    void setRepairsAtUnlock(bool repairs) { m_repairsAtUnlock = repairs; }
    // The same off the main thread; the reply comes on the main thread, and only while context
    // lives.
    void verifyPasswordInBackground(const QString &password, QObject *context, VerifyReply reply);
    // What must happen, on the main thread, before a right password gives a vault of the older
    // kind (no vault key yet) its vault key: the catalogue marks the photos that the configured
    // media key guards. False keeps the vault as it is (the unlock still succeeds). Without one,
    // as for `--check-vault`, which changes nothing, no vault key is made at an unlock.
    using VaultKeyPreparer = std::function<bool()>;
    static void setVaultKeyPreparer(VaultKeyPreparer preparer);
    // Opens an orphaned vault with its password: the record of "vault.key" unwraps the vault key,
    // the key file is written again (login name, stored password, wrapped key) and the key is
    // installed.
    OpenResult openVault(const QString &userName, const QString &password, QString *error);
    // Unlocks an orphaned vault with its password from "vault.key" alone, as openVault does, but
    // writes nothing: the key is installed for this process only. For the vault check.
    OpenResult unlockFromVaultKeyFile(const QString &password, QString *error);
    void openVaultInBackground(const QString &userName, const QString &password, QObject *context,
                               OpenReply reply);

    // --- Another vault (a backup, a copy from another computer) ---

    // The vault folder a chosen folder holds: the folder itself when it has a "vault.key", or
    // its "<bundle identifier>" folder when that has one. Empty with the reason when there is
    // none: no vault (VaultNone), or a vault of the older kind (VaultOlderKind), which has no
    // "vault.key" to open it by.
    static QString existingVaultFolder(const QString &chosenFolder, ISError *error);
    // Checks the password against the "vault.key" of the vault folder given; nothing is written
    // or installed. Opened means the password is right.
    void checkVaultFolderInBackground(const QString &vaultFolder, const QString &password,
                                      QObject *context, VaultReply reply);
    // Makes the running application use the vault in the folder given, with its password: once
    // the password opens its "vault.key", the folder is recorded (the default vault folder as no
    // record), the key file takes its record and stored password (the login name is userName;
    // the old vault's record and recovery wrap go), its vault key replaces the one installed,
    // and switchStore opens its catalogue. When any step fails, all of them are undone: the
    // application still runs on the vault it had, with its password. The old vault's folder is
    // never touched. mayBegin, asked on the main thread once the password is right and before
    // anything changes, refuses the switch with its reason (work that enciphers has begun, say).
    using StoreSwitch = std::function<bool(ISError *error)>;
    void switchVaultInBackground(const QString &vaultFolder, const QString &userName,
                                 const QString &password, QObject *context, StoreSwitch switchStore,
                                 VaultReply reply, StoreSwitch mayBegin = nullptr);

    // --- Recovery key ---

    // True when the key file holds a recovery wrap.
    bool hasRecoveryKey() const;
    // Whether a recovery key can be made for this vault now: false with the reason for a vault
    // of the older kind (no vault key) or one not unlocked.
    bool canCreateRecoveryKey(QString *why) const;
    // Wraps the unlocked vault key under the recovery key and writes the wrap into both copies
    // ("vault.key" first, as a password change does), in place of an earlier one, which then
    // opens nothing. False with a message when nothing changed.
    [[nodiscard]] bool setRecoveryKey(const ISRecoveryKey &recoveryKey, QString *error);
    // Takes the recovery wrap out of both copies. False with a message when nothing changed.
    [[nodiscard]] bool removeRecoveryKey(QString *error);
    // Opens the vault with a recovery key typed as text and stores a new password for it: the
    // vault key is unwrapped by the recovery key, wrapped again under the new password and
    // written to both copies as a password change writes them; the recovery key stays valid
    // and the vault key is installed. Also opens an orphaned vault from its "vault.key".
    // Nothing is written unless the key opens the vault.
    RecoverResult recover(const QString &recoveryKeyText, const QString &userName,
                          const QString &password, QString *error);
    void recoverInBackground(const QString &recoveryKeyText, const QString &userName,
                             const QString &password, QObject *context, RecoverReply reply);

    // Renames the vault folder of an orphaned vault aside (ISVaultFolders::moveVaultFolderAside),
    // so that a new vault can start; its photos are kept, never deleted. The new name; empty with
    // a message when it could not be renamed, or when a vault user exists (nothing is moved).
    QString moveVaultAside(QString *error);

    // For test helpers that stop a password change where a crash is most telling; nothing else
    // sets it. Called on the main thread.
    enum class Milestone
    {
        VaultKeyFileWritten, // "vault.key" on the new password, the key file not yet
        KeyFileWritten,      // both written
    };
    using MilestoneHook = void (*)(Milestone);
    static void setMilestoneHook(MilestoneHook hook);

    [[nodiscard]] bool setSecurityLevel(qint64 level);
    bool needUpdateDB(bool flag);
    std::optional<QVariantMap> userKeyInfo() const { return m_userKeyInfo; }

    // --- Vault folders (see ISVaultFolders) ---

    static QString dataLocation() { return ISVaultFolders::dataLocation(); }
    static QString databaseFilesDirectory() { return ISVaultFolders::databaseFilesDirectory(); }
    static QString encryptedFileDirectory() { return ISVaultFolders::encryptedFileDirectory(); }
    static QString encryptedThumbnailDirectory()
    {
        return ISVaultFolders::encryptedThumbnailDirectory();
    }
    static void setBundleBit(bool flag, const QString &path)
    {
        ISVaultFolders::setBundleBit(flag, path);
    }
    [[nodiscard]] static bool setDataLocation(const QString &folderPath, QString *error)
    {
        return ISVaultFolders::setDataLocation(folderPath, error);
    }
    static void bookmarkDataWithPath(const QString &path, bool isDirectory, QString *error)
    {
        ISVaultFolders::bookmarkDataWithPath(path, isDirectory, error);
    }
    [[nodiscard]] static std::optional<QByteArray> saveBookmark(const QString &path, QString *error,
                                                                bool isDirectory = true)
    {
        return ISVaultFolders::saveBookmark(path, error, isDirectory);
    }

private:
    struct StoreTask;
    struct VerifyTask;
    struct OpenTask;
    struct RecoverTask;

    ISUserManager();
    // Writes the changed userKeyInfo; when that fails, puts the previous content back.
    [[nodiscard]] bool keepIfWritten(const QVariantMap &previous, QString *error = nullptr);

    // The three steps of each operation: what to do, read on the main thread; the derivation,
    // on any thread; and what it means, applied on the main thread.
    std::shared_ptr<StoreTask> prepareStore(const QString &userName, const QString &password);
    [[nodiscard]] bool finishStore(StoreTask &task, QString *error);
    std::shared_ptr<VerifyTask> prepareVerify(const QString &password) const;
    bool finishVerify(VerifyTask &task, bool *isCorrect);
    std::shared_ptr<OpenTask> prepareOpen(const QString &userName, const QString &password,
                                          const QString &vaultFolder = QString()) const;
    OpenResult finishOpen(OpenTask &task, QString *error);
    OpenResult finishSwitch(OpenTask &task, const QString &vaultFolder,
                            const StoreSwitch &switchStore, const StoreSwitch &mayBegin,
                            ISError *error);
    std::shared_ptr<RecoverTask> prepareRecover(const QString &recoveryKeyText,
                                                const QString &userName,
                                                const QString &password) const;
    RecoverResult finishRecover(RecoverTask &task, QString *error);
    // The recovery wraps a new password record carries over into each copy: each copy's own
    // (that of "vault.key" only when it holds the same password record), else the other's.
    struct RecoveryWraps;
    RecoveryWraps currentRecovery() const;
    // Writes the record to "vault.key", then the key file's new content; when the key file
    // cannot be written, "vault.key" is put back and nothing has changed.
    [[nodiscard]] bool writeBothCopies(const ISWrappedKey &vaultKeyRecord, const QVariantMap &info,
                                       QString *error);
    // Writes the key file's record again with another recovery wrap (none removes it).
    [[nodiscard]] bool replaceRecovery(const std::optional<ISRecoveryWrap> &recovery,
                                       QString *error);
    // After an unlock with the key file: writes "vault.key" when it is missing or differs, and
    // sets a damaged one aside first (one that differs, a copy of it).
    void repairVaultKeyFile() const;
    // After an unlock with "vault.key" when the key file refused the password: writes the key
    // file with its record and the password, after keeping a copy of the key file aside.
    void adoptVaultKeyFile(const VerifyTask &task);

    std::optional<QVariantMap> m_userKeyInfo;
    QString m_keptDamagedKeyFile;
    QString m_damagedKeyFileError;
    bool m_repairsAtUnlock = true;
};

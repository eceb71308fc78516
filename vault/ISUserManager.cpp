#include "vault/ISUserManager.h"

#include "platform/ISApplicationInfo.h"
#include "platform/ISPrivateFiles.h"
#include "platform/ISPropertyList.h"
#include "vault/ISCipher.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISMediaKey.h"
#include "vault/ISRecoveryKey.h"
#include "vault/ISRecoveryWrap.h"
#include "vault/ISSecretBytes.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ISVaultKeyFile.h"
#include "vault/ISVaultLog.h"
#include "vault/ISWrappedKey.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrentRun>

#include <atomic>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

const QString kKeyFileName = u"Hollowfern.USD"_s;
const QString kKeyUsername = u"ISKeyUsername"_s;
const QString kKeyPassword = u"ISKeyPassword"_s;
const QString kSecurityLevel = u"ISSecurityLevel"_s;
const QString kUpdateDB = u"ISUpdateDB"_s;

void wipe(QByteArray &bytes)
{
    ISSecretBytes::wipe(bytes);
}

// What load finds in the key file. `info` is none when the file cannot be read, and empty when
// it is missing, empty, a folder, or does not decipher and parse. `damaged` marks a regular file
// that holds something but cannot be read, deciphered or parsed: it must be kept, never
// overwritten.
struct KeyFileContent
{
    std::optional<QVariantMap> info;
    bool damaged = false;
};

KeyFileContent readKeyFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return {QVariantMap(), false};
    // Only the file itself can be moved aside; a link in its place is read, never moved.
    ISPrivateFiles::Status status;
    const bool regular = ISPrivateFiles::statNoFollow(path, &status, nullptr) && status.isRegular;
    if (regular && status.exists && info.size() == 0)
        return {QVariantMap(), false};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, regular};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, regular};
    std::optional<QVariantMap> parsed;
    if (ISCipher::decryptWithKey(bytes, ISVaultConfig::keyFileKeyText()))
        parsed = ISPropertyList::parse(bytes);
    wipe(bytes);
    if (!parsed)
        return {QVariantMap(), regular};
    return {std::move(parsed), false};
}

// Moves a damaged file, unchanged, to "<name>.damaged-<date and time>" beside it, with mode 0600.
// The new name, or an empty text with the reason when it could not be moved.
QString keepDamagedFile(const QString &path, QString *error)
{
    const QString stem =
        path + u".damaged-"_s + QDateTime::currentDateTime().toString(u"yyyy-MM-dd-HHmmss"_s);
    int errorNumber = 0;
    // Never over an earlier kept file: a second damaged file in the same second gets a number.
    for (int number = 1; number <= 100; ++number) {
        const QString kept = number == 1 ? stem : stem + u'-' + QString::number(number);
        if (ISPrivateFiles::renameNoReplace(path, kept, &errorNumber)) {
            if (!ISPrivateFiles::setMode(kept, 0600, &errorNumber))
                qCWarning(lcVault, "ISUserManager: the mode of %s could not be set (%s)",
                          qPrintable(kept), qPrintable(ISPrivateFiles::errorText(errorNumber)));
            return kept;
        }
        if (errorNumber != EEXIST)
            break;
    }
    *error = ISPrivateFiles::writeError(stem, ISPrivateFiles::errorText(errorNumber));
    return QString();
}

// Keeps a copy of a file that is about to be written over, unchanged, as
// "<name>.replaced-<date and time>" beside it (mode 0600): the file itself stays in place until
// the new content replaces it atomically. The copy's path, or an empty text with the reason.
QString keepCopy(const QString &path, QString *error)
{
    QFile file(path);
    if (!ISPrivateFiles::openRegularForReading(file, error))
        return QString();
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = ISPrivateFiles::readError(path, file.errorString());
        wipe(bytes);
        return QString();
    }
    const QString stem =
        path + u".replaced-"_s + QDateTime::currentDateTime().toString(u"yyyy-MM-dd-HHmmss"_s);
    int errorNumber = 0;
    QString kept;
    for (int number = 1; number <= 100 && kept.isEmpty(); ++number) {
        const QString name = number == 1 ? stem : stem + u'-' + QString::number(number);
        ISPrivateFiles::File out;
        if (!ISPrivateFiles::createExclusive(name, 0600, &out, &errorNumber)) {
            if (errorNumber != EEXIST)
                break;
            continue;
        }
        if (ISPrivateFiles::writeComplete(out, bytes, &errorNumber) &&
            ISPrivateFiles::sync(out, &errorNumber) && out.close(&errorNumber) &&
            ISPrivateFiles::syncPath(QFileInfo(name).absolutePath(), &errorNumber)) {
            kept = name;
        } else {
            int removeError = 0;
            if (!ISPrivateFiles::removeFile(name, &removeError))
                qCWarning(lcVault, "ISUserManager: %s not removed (%s)", qPrintable(name),
                          qPrintable(ISPrivateFiles::errorText(removeError)));
            break;
        }
    }
    wipe(bytes);
    if (kept.isEmpty())
        *error = ISPrivateFiles::writeError(stem, ISPrivateFiles::errorText(errorNumber));
    return kept;
}

std::atomic<ISUserManager::MilestoneHook> g_milestoneHook{nullptr};

void reachMilestone(ISUserManager::Milestone milestone)
{
    if (const ISUserManager::MilestoneHook hook = g_milestoneHook.load())
        hook(milestone);
}

// True when the vault folder holds thumbnails and the first few all decipher under the
// configured media key: photos of a vault of the older kind, whose key file was lost. Such a
// vault keeps its kind, or its photos could no longer be read.
bool holdsPhotosUnderConfiguredKey()
{
    const QDir thumbnails(ISVaultFolders::vaultFolder() + u"/IST.package"_s);
    const QStringList names = thumbnails.entryList({u"*.IST"_s}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        return false;
    for (const QString &name : names.mid(0, 3)) {
        QFile file(thumbnails.filePath(name));
        if (!ISPrivateFiles::openRegularForReading(file, nullptr) ||
            file.size() > (qint64(1) << 24))
            return false;
        QByteArray bytes = file.readAll();
        const bool deciphers = file.error() == QFileDevice::NoError &&
                               ISCipher::decryptWithKey(bytes, ISVaultConfig::mediaKeyText());
        wipe(bytes);
        if (!deciphers)
            return false;
    }
    return true;
}

// False when the vault folder holds thumbnails and none of the first few deciphers under the
// installed vault key: a record whose key opens none of the vault's photos is another vault's,
// and no copy of the vault's own is written over with it.
bool photosOpenWithInstalledKey()
{
    const QDir thumbnails(ISVaultFolders::vaultFolder() + u"/IST.package"_s);
    const QStringList names = thumbnails.entryList({u"*.IST"_s}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        return true;
    // Without a catalogue here: a sealed thumbnail is bound to the fileID its name begins with,
    // an older one is the in-place cipher's under the vault key.
    for (const QString &name : names.mid(0, 3)) {
        const QString path = thumbnails.filePath(name);
        const ISMediaCipher::File sealed{name.left(name.indexOf(u'.')),
                                         ISMediaCipher::Purpose::Thumbnail, ISMediaCipher::Sealed};
        if (ISMediaCipher::decipherFile(path, sealed) || ISMediaCipher::decipherOlderFile(path))
            return true;
    }
    return false;
}

// Runs the task's derivation on a worker thread, then `finish` on the main thread, only while
// context lives. The task (and the secrets in it) goes once both are done.
template <typename Task, typename Finish>
void runInBackground(std::shared_ptr<Task> task, QObject *context, Finish finish)
{
    // Owned by the application too, so that a task still running when it ends is freed, and
    // its secrets wiped, with it.
    auto *watcher = new QFutureWatcher<void>(QCoreApplication::instance());
    QObject::connect(
        watcher, &QFutureWatcher<void>::finished, watcher,
        [watcher, task, guard = QPointer<QObject>(context), finish = std::move(finish)]() mutable {
            watcher->deleteLater();
            if (guard)
                finish(*task);
        });
    watcher->setFuture(QtConcurrent::run([task] { task->compute(); }));
}

} // namespace

// --- Tasks ---

// Storing a password: a new vault, a new password for the same vault key, or a vault of the
// older kind.
struct ISUserManager::StoreTask
{
    enum class Mode
    {
        Refused,
        NewVault,
        Rewrap,
        ConfiguredKey,
    };
    Mode mode = Mode::Refused;
    QString refusal;
    QString userName;
    ISSecretBytes password;
    ISSecretBytes vaultKey;
    ISKeyDerivation::Parameters parameters;
    QString passwordKeyText;
    // What the key file held when the task was made; a change in between refuses the store.
    std::optional<QVariantMap> before;

    std::optional<ISWrappedKey> record;
    std::optional<QByteArray> storedPassword;

    void compute()
    {
        if (mode == Mode::ConfiguredKey) {
            QByteArray key = passwordKeyText.toUtf8();
            storedPassword = ISCipher::encryptedDataUsingAESKey(password.bytes(), key);
            wipe(key);
        } else if (mode == Mode::NewVault || mode == Mode::Rewrap) {
            std::optional<ISWrappedKey::Sealed> sealed =
                ISWrappedKey::wrap(vaultKey, password.view(), parameters);
            if (sealed) {
                storedPassword = ISCipher::encryptedDataUsingAESKey(password.bytes(),
                                                                    sealed->passwordKey.bytes());
                record = std::move(sealed->record);
            }
        }
        password = ISSecretBytes();
    }
};

// Checking a password against the key file's content.
struct ISUserManager::VerifyTask
{
    bool hasInfo = false;
    bool hasRecord = false;
    std::optional<ISWrappedKey> record;
    QString recordProblem;
    std::optional<QByteArray> storedPassword;
    QString passwordKeyText;
    ISSecretBytes password;

    // "vault.key" when it holds another record than the key file: tried when the key file's
    // refuses the password.
    std::optional<ISWrappedKey> folderRecord;

    bool isCorrect = false;
    std::optional<ISSecretBytes> vaultKey;
    // The password opened folderRecord; the key file's stored password for it.
    bool openedFolderRecord = false;
    std::optional<QByteArray> folderStoredPassword;
    // A vault of the older kind gets a vault key, made and wrapped as the wizard does.
    bool makeVaultKey = false;
    ISKeyDerivation::Parameters parameters;
    ISSecretBytes newVaultKey;
    std::optional<ISWrappedKey> newRecord;
    std::optional<QByteArray> newStoredPassword;

    void compute()
    {
        std::optional<QByteArray> plain;
        if (hasRecord) {
            std::optional<ISWrappedKey::Keys> keys;
            if (record)
                keys = record->open(password.view());
            if (keys && storedPassword)
                plain =
                    ISCipher::decryptedDataUsingAESKey(*storedPassword, keys->passwordKey.bytes());
            if (plain && password.equals(*plain))
                vaultKey = std::move(keys->vaultKey);
        } else if (storedPassword) {
            QByteArray key = passwordKeyText.toUtf8();
            plain = ISCipher::decryptedDataUsingAESKey(*storedPassword, key);
            wipe(key);
        }
        isCorrect = plain && password.equals(*plain);
        if (plain)
            wipe(*plain);
        if (!isCorrect && folderRecord) {
            if (std::optional<ISWrappedKey::Keys> keys = folderRecord->open(password.view())) {
                folderStoredPassword =
                    ISCipher::encryptedDataUsingAESKey(password.bytes(), keys->passwordKey.bytes());
                if (folderStoredPassword) {
                    vaultKey = std::move(keys->vaultKey);
                    openedFolderRecord = true;
                    isCorrect = true;
                }
            }
        }
        if (isCorrect && makeVaultKey) {
            ISSecretBytes key(ISWrappedKey::kVaultKeyLength);
            std::optional<ISWrappedKey::Sealed> sealed;
            if (ISCipher::randomBytes(key.data(), int(key.size())))
                sealed = ISWrappedKey::wrap(key, password.view(), parameters);
            if (sealed)
                newStoredPassword = ISCipher::encryptedDataUsingAESKey(password.bytes(),
                                                                       sealed->passwordKey.bytes());
            if (newStoredPassword) {
                newRecord = std::move(sealed->record);
                newVaultKey = std::move(key);
            }
        }
        password = ISSecretBytes();
    }
};

namespace {
ISUserManager::VaultKeyPreparer &vaultKeyPreparer()
{
    static ISUserManager::VaultKeyPreparer preparer;
    return preparer;
}
} // namespace

void ISUserManager::setVaultKeyPreparer(VaultKeyPreparer preparer)
{
    vaultKeyPreparer() = std::move(preparer);
}

// Opening a vault from its "vault.key" when the key file has lost it.
struct ISUserManager::OpenTask
{
    QString refusal;
    QString userName;
    std::optional<ISWrappedKey> record;
    ISSecretBytes password;

    std::optional<ISSecretBytes> vaultKey;
    std::optional<QByteArray> storedPassword;

    void compute()
    {
        if (record) {
            if (std::optional<ISWrappedKey::Keys> keys = record->open(password.view())) {
                storedPassword =
                    ISCipher::encryptedDataUsingAESKey(password.bytes(), keys->passwordKey.bytes());
                if (storedPassword)
                    vaultKey = std::move(keys->vaultKey);
            }
        }
        password = ISSecretBytes();
    }
};

struct ISUserManager::RecoveryWraps
{
    std::optional<ISRecoveryWrap> keyFile;
    std::optional<ISRecoveryWrap> vaultKeyFile;
};

// Opening the vault with the recovery key and storing a new password for it.
struct ISUserManager::RecoverTask
{
    QString refusal;
    bool mistyped = false;
    QString userName;
    std::optional<ISRecoveryKey> recoveryKey;
    // The copies of the recovery wrap to try, the key file's first.
    QList<ISRecoveryWrap> wraps;
    ISSecretBytes password;
    ISKeyDerivation::Parameters parameters;
    std::optional<QVariantMap> before;

    std::optional<ISSecretBytes> vaultKey;
    std::optional<ISWrappedKey> record;
    std::optional<QByteArray> storedPassword;

    void compute()
    {
        if (recoveryKey) {
            for (const ISRecoveryWrap &wrap : std::as_const(wraps)) {
                vaultKey = wrap.open(*recoveryKey);
                if (!vaultKey)
                    continue;
                std::optional<ISWrappedKey::Sealed> sealed =
                    ISWrappedKey::wrap(*vaultKey, password.view(), parameters);
                if (sealed) {
                    storedPassword = ISCipher::encryptedDataUsingAESKey(
                        password.bytes(), sealed->passwordKey.bytes());
                    record = std::move(sealed->record);
                    // The wrap that opened is the one both copies keep.
                    record->setRecovery(wrap);
                }
                break;
            }
        }
        recoveryKey.reset();
        password = ISSecretBytes();
    }
};

ISUserManager &ISUserManager::sharedISUserManager()
{
    static ISUserManager instance;
    return instance;
}

ISUserManager::ISUserManager()
{
    reload();
}

// --- Key file ---

bool ISUserManager::isRegistered()
{
    const QString path = ISVaultFolders::applicationFilesDirectory() + u'/' + kKeyFileName;
    if (!QFileInfo(path).isFile())
        return false;
    const std::optional<QVariantMap> info = readKeyFile(path).info;
    return info && info->contains(kKeyPassword);
}

bool ISUserManager::reload()
{
    m_keptDamagedKeyFile.clear();
    m_damagedKeyFileError.clear();
    const QString path = ISVaultFolders::userStorage(kKeyFileName);
    KeyFileContent content = readKeyFile(path);
    if (content.damaged) {
        // The stored password may still be in there: moved aside before anything writes, or
        // nothing is written at all.
        m_keptDamagedKeyFile = keepDamagedFile(path, &m_damagedKeyFileError);
        content.info = m_keptDamagedKeyFile.isEmpty() ? std::nullopt : std::optional(QVariantMap());
    }
    m_userKeyInfo = std::move(content.info);
    // As at a new start: no vault key yet, and none at all for the photos until a password
    // unwraps it, when this vault has one.
    ISMediaKey::clear();
    ISMediaKey::setVaultKeyRequired(hasVaultKey() || hasOrphanedVault() ||
                                    (!m_userKeyInfo && ISVaultKeyFile::exists()));
    return m_damagedKeyFileError.isEmpty();
}

bool ISUserManager::archiveUserKeyInfo(QString *error)
{
    const QString path = ISVaultFolders::userStorage(kKeyFileName);
    if (!m_userKeyInfo) {
        if (error)
            *error = ISPrivateFiles::writeError(path, qtTrId("IDS_KEY_FILE_NOT_LOADED"));
        return false;
    }
    std::optional<QByteArray> bytes = ISPropertyList::binaryData(*m_userKeyInfo);
    if (!bytes || !ISCipher::encryptWithKey(*bytes, ISVaultConfig::keyFileKeyText())) {
        if (error)
            *error = ISPrivateFiles::writeError(path, qtTrId("IDS_KEY_FILE_CIPHER_FAILED"));
        return false;
    }
    return ISPrivateFiles::writeAtomically(path, *bytes, error);
}

bool ISUserManager::keepIfWritten(const QVariantMap &previous, QString *error)
{
    // A change the file did not take is undone, so that the process goes on with what the file
    // holds: after a failed password change the old password stays the one that unlocks.
    if (archiveUserKeyInfo(error))
        return true;
    m_userKeyInfo = previous;
    // A write that failed after its rename (the folder's sync) left the new content there.
    QString restoreError;
    const bool restored =
        previous.isEmpty()
            ? ISPrivateFiles::removeFile(ISVaultFolders::userStorage(kKeyFileName), nullptr)
            : archiveUserKeyInfo(&restoreError);
    if (!restored)
        qCWarning(lcVault, "ISUserManager: the key file may not hold what it held before: %s",
                  qPrintable(restoreError));
    return false;
}

bool ISUserManager::hasVaultKey() const
{
    return m_userKeyInfo && ISWrappedKey::isPresent(*m_userKeyInfo);
}

bool ISUserManager::hasOrphanedVault() const
{
    return m_userKeyInfo && !m_userKeyInfo->contains(kKeyPassword) && ISVaultKeyFile::exists();
}

// --- Setting a password ---

std::shared_ptr<ISUserManager::StoreTask> ISUserManager::prepareStore(const QString &userName,
                                                                      const QString &password)
{
    auto task = std::make_shared<StoreTask>();
    task->userName = userName;
    task->password = ISSecretBytes::fromText(password);
    task->before = m_userKeyInfo;
    task->parameters = ISKeyDerivation::defaultParameters();
    if (!m_userKeyInfo) {
        task->refusal = qtTrId("IDS_KEY_FILE_NOT_LOADED");
    } else if (hasVaultKey()) {
        // A new password for the same vault key: the photos stay as they are.
        if (std::optional<ISSecretBytes> key = ISMediaKey::vaultKey()) {
            task->mode = StoreTask::Mode::Rewrap;
            task->vaultKey = std::move(*key);
        } else {
            task->refusal = qtTrId("IDS_VAULT_NOT_UNLOCKED");
        }
    } else if (m_userKeyInfo->contains(kKeyPassword)) {
        task->mode = StoreTask::Mode::ConfiguredKey;
    } else if (ISVaultKeyFile::exists()) {
        // Never a new vault over the photos of one whose key file was lost.
        task->refusal =
            qtTrId("IDS_VAULT_EXISTS").arg(QDir::toNativeSeparators(ISVaultFolders::vaultFolder()));
    } else if (holdsPhotosUnderConfiguredKey()) {
        task->mode = StoreTask::Mode::ConfiguredKey;
    } else if (ISMediaKey::isInstalled()) {
        task->refusal = qtTrId("IDS_VAULT_NOT_UNLOCKED");
    } else {
        ISSecretBytes key(ISWrappedKey::kVaultKeyLength);
        if (ISCipher::randomBytes(key.data(), int(key.size()))) {
            task->mode = StoreTask::Mode::NewVault;
            task->vaultKey = std::move(key);
        } else {
            task->refusal = qtTrId("IDS_RANDOM_SOURCE_FAILED");
        }
    }
    if (task->mode == StoreTask::Mode::ConfiguredKey)
        task->passwordKeyText = ISVaultConfig::passwordKeyText();
    if (task->mode == StoreTask::Mode::Refused)
        task->password = ISSecretBytes();
    return task;
}

bool ISUserManager::finishStore(StoreTask &task, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (task.mode == StoreTask::Mode::Refused)
        return fail(task.refusal);
    if (m_userKeyInfo != task.before)
        return fail(qtTrId("IDS_KEY_FILE_CHANGED"));
    // Without a ciphertext (the random source failed) the stored password stays as it is.
    if (!task.storedPassword || (task.mode != StoreTask::Mode::ConfiguredKey && !task.record))
        return fail(qtTrId("IDS_RANDOM_SOURCE_FAILED"));

    QVariantMap info = *m_userKeyInfo;
    info.insert(kKeyUsername, task.userName);
    info.insert(kKeyPassword, *task.storedPassword);
    info.insert(kSecurityLevel, qint64(0));
    if (task.mode == StoreTask::Mode::ConfiguredKey) {
        const QVariantMap previous = *m_userKeyInfo;
        m_userKeyInfo = std::move(info);
        return keepIfWritten(previous, error);
    }

    // The recovery key stays valid across a password change: each copy keeps its own wrap, since
    // one of them may be damaged, and only the recovery key could tell which.
    ISWrappedKey vaultKeyRecord = *task.record;
    if (task.mode == StoreTask::Mode::Rewrap) {
        const RecoveryWraps wraps = currentRecovery();
        task.record->setRecovery(wraps.keyFile);
        vaultKeyRecord.setRecovery(wraps.vaultKeyFile);
    }
    info = ISWrappedKey::withoutRecord(std::move(info));
    info.insert(task.record->dictionary());
    if (!writeBothCopies(vaultKeyRecord, info, error))
        return false;
    if (task.mode == StoreTask::Mode::NewVault && !ISMediaKey::install(task.vaultKey))
        return fail(qtTrId("IDS_VAULT_NOT_UNLOCKED"));
    return true;
}

bool ISUserManager::writeBothCopies(const ISWrappedKey &record, const QVariantMap &info,
                                    QString *error)
{
    // "vault.key" first: when it cannot be written, nothing has changed. When the key file then
    // fails, the earlier "vault.key" is put back, so that both still hold what they held.
    const std::optional<QByteArray> earlier = ISVaultKeyFile::readBytes();
    if (!ISVaultKeyFile::write(record, error)) {
        // A write that failed after its rename (the folder's sync) left the new record there.
        QString restoreError;
        if (!ISVaultKeyFile::restore(earlier, &restoreError))
            qCWarning(lcVault, "ISUserManager: %s: \"vault.key\" may hold the new record",
                      qPrintable(restoreError));
        return false;
    }
    reachMilestone(Milestone::VaultKeyFileWritten);
    const QVariantMap previous = *m_userKeyInfo;
    m_userKeyInfo = info;
    if (!keepIfWritten(previous, error)) {
        QString restoreError;
        if (!ISVaultKeyFile::restore(earlier, &restoreError))
            qCWarning(lcVault,
                      "ISUserManager: %s: the key file still holds the old record, "
                      "\"vault.key\" the new one",
                      qPrintable(restoreError));
        return false;
    }
    reachMilestone(Milestone::KeyFileWritten);
    return true;
}

bool ISUserManager::setUsername(const QString &userName, const QString &password, QString *error)
{
    const std::shared_ptr<StoreTask> task = prepareStore(userName, password);
    task->compute();
    return finishStore(*task, error);
}

void ISUserManager::setUsernameInBackground(const QString &userName, const QString &password,
                                            QObject *context, StoreReply reply)
{
    runInBackground(prepareStore(userName, password), context,
                    [this, reply = std::move(reply)](StoreTask &task) {
                        QString error;
                        const bool stored = finishStore(task, &error);
                        reply(stored, error);
                    });
}

// --- Checking a password ---

std::shared_ptr<ISUserManager::VerifyTask>
ISUserManager::prepareVerify(const QString &password) const
{
    auto task = std::make_shared<VerifyTask>();
    task->password = ISSecretBytes::fromText(password);
    task->hasInfo = m_userKeyInfo.has_value();
    if (!m_userKeyInfo)
        return task;
    const QVariant entry = m_userKeyInfo->value(kKeyPassword);
    if (entry.typeId() == QMetaType::QByteArray)
        task->storedPassword = entry.toByteArray();
    task->hasRecord = hasVaultKey();
    if (task->hasRecord) {
        task->record = ISWrappedKey::fromDictionary(*m_userKeyInfo, &task->recordProblem);
        ISVaultKeyFile::Status status = ISVaultKeyFile::Status::Missing;
        std::optional<ISWrappedKey> onDisk = ISVaultKeyFile::read(&status, nullptr);
        // Each copy may keep a recovery wrap of its own: only the password records count.
        if (onDisk && (!task->record || !onDisk->samePassword(*task->record)))
            task->folderRecord = std::move(onDisk);
    } else {
        task->passwordKeyText = ISVaultConfig::passwordKeyText();
    }
    // Never over a "vault.key" of its own: that vault is reconciled, not given a new key.
    task->makeVaultKey = !task->hasRecord && vaultKeyPreparer() && !ISMediaKey::isInstalled() &&
                         !ISVaultKeyFile::exists();
    task->parameters = ISKeyDerivation::defaultParameters();
    return task;
}

bool ISUserManager::finishVerify(VerifyTask &task, bool *isCorrect)
{
    if (!task.hasInfo)
        return false;
    if (task.hasRecord && !task.record)
        qCWarning(lcVault,
                  "ISUserManager: the key file's vault key cannot be used (%s); no password "
                  "opens it",
                  qPrintable(task.recordProblem));
    bool correct = task.isCorrect;
    if (correct && task.newRecord && !hasVaultKey() && vaultKeyPreparer() && vaultKeyPreparer()()) {
        // The key file first: once it holds the wrapped key the vault is of the new kind, and
        // a missing "vault.key" is written again at the next unlock. A failed key file leaves
        // the vault of the older kind, which the password still opens.
        const QVariantMap previous = *m_userKeyInfo;
        m_userKeyInfo->insert(kKeyPassword, *task.newStoredPassword);
        m_userKeyInfo->insert(task.newRecord->dictionary());
        QString error;
        if (!keepIfWritten(previous, &error)) {
            qCWarning(lcVault, "ISUserManager: the vault keeps its older kind: %s",
                      qPrintable(error));
        } else {
            if (!ISVaultKeyFile::write(*task.newRecord, &error))
                qCWarning(lcVault, "ISUserManager: %s; it is written at the next unlock",
                          qPrintable(error));
            if (!ISMediaKey::install(task.newVaultKey))
                qCWarning(lcVault, "ISUserManager: the new vault key could not be installed");
        }
    }
    if (correct && task.vaultKey) {
        if (!ISMediaKey::install(*task.vaultKey)) {
            qCWarning(lcVault, "ISUserManager: the vault key could not be installed");
            correct = false;
        } else if (!task.openedFolderRecord) {
            if (m_repairsAtUnlock)
                repairVaultKeyFile();
        } else if (!photosOpenWithInstalledKey()) {
            qCWarning(lcVault,
                      "ISUserManager: the password opens a \"vault.key\" whose key opens none of "
                      "the vault's photos; refused");
            ISMediaKey::clear();
            correct = false;
        } else if (m_repairsAtUnlock) {
            adoptVaultKeyFile(task);
        }
    }
    if (isCorrect)
        *isCorrect = correct;
    return true;
}

bool ISUserManager::verifyPassword(const QString &password, bool *isCorrect)
{
    const std::shared_ptr<VerifyTask> task = prepareVerify(password);
    task->compute();
    return finishVerify(*task, isCorrect);
}

void ISUserManager::verifyPasswordInBackground(const QString &password, QObject *context,
                                               VerifyReply reply)
{
    runInBackground(prepareVerify(password), context,
                    [this, reply = std::move(reply)](VerifyTask &task) {
                        bool isCorrect = false;
                        const bool checked = finishVerify(task, &isCorrect);
                        reply(checked, isCorrect);
                    });
}

void ISUserManager::repairVaultKeyFile() const
{
    const std::optional<ISWrappedKey> record =
        ISWrappedKey::fromDictionary(*m_userKeyInfo, nullptr);
    if (!record)
        return;
    ISVaultKeyFile::Status status = ISVaultKeyFile::Status::Missing;
    QString problem;
    const std::optional<ISWrappedKey> onDisk = ISVaultKeyFile::read(&status, &problem);
    // Each copy may keep a recovery wrap of its own: only the password records count.
    if (status == ISVaultKeyFile::Status::Read && onDisk->samePassword(*record))
        return;
    ISWrappedKey written = *record;
    QString error;
    if (status == ISVaultKeyFile::Status::Read) {
        // Another vault's, restored here, is never written over.
        if (!photosOpenWithInstalledKey()) {
            qCWarning(lcVault,
                      "ISUserManager: \"vault.key\" differs from the key file, whose key opens "
                      "none of the vault's photos; left as it is");
            return;
        }
        // Another password's (a change cut off half-way): kept, so that nothing is lost, and
        // then in step with the key file that opened.
        const QString kept = keepCopy(ISVaultKeyFile::path(), &error);
        if (kept.isEmpty()) {
            qCWarning(lcVault,
                      "ISUserManager: \"vault.key\" differs from the key file and could not be "
                      "kept: %s; left as it is",
                      qPrintable(error));
            return;
        }
        qCWarning(lcVault,
                  "ISUserManager: \"vault.key\" differed from the key file; kept as %s and "
                  "written again",
                  qPrintable(kept));
        if (!written.recovery())
            written.setRecovery(onDisk->recovery());
    } else if (status == ISVaultKeyFile::Status::Damaged) {
        // Only a file is set aside; whatever else is in its place is left for the user.
        ISPrivateFiles::Status found;
        if (!ISPrivateFiles::statNoFollow(ISVaultKeyFile::path(), &found, nullptr) ||
            !found.isRegular) {
            qCWarning(lcVault, "ISUserManager: \"vault.key\" is not a file; left as it is");
            return;
        }
        const QString kept = keepDamagedFile(ISVaultKeyFile::path(), &error);
        if (kept.isEmpty()) {
            qCWarning(lcVault,
                      "ISUserManager: a damaged \"vault.key\" (%s) could not be set aside: %s",
                      qPrintable(problem), qPrintable(error));
            return;
        }
        qCWarning(lcVault,
                  "ISUserManager: a damaged \"vault.key\" (%s) was kept as %s and written again",
                  qPrintable(problem), qPrintable(kept));
    }
    if (!ISVaultKeyFile::write(written, &error))
        qCWarning(lcVault, "ISUserManager: %s", qPrintable(error));
}

void ISUserManager::adoptVaultKeyFile(const VerifyTask &task)
{
    const QString path = ISVaultFolders::userStorage(kKeyFileName);
    QString error;
    const QString kept = keepCopy(path, &error);
    if (kept.isEmpty()) {
        qCWarning(lcVault,
                  "ISUserManager: the key file differs from \"vault.key\" and could not be kept: "
                  "%s; left as it is",
                  qPrintable(error));
        return;
    }
    // The key file keeps its own recovery wrap when it has one.
    ISWrappedKey record = *task.folderRecord;
    if (std::optional<ISRecoveryWrap> own = ISRecoveryWrap::fromDictionary(*m_userKeyInfo, nullptr))
        record.setRecovery(std::move(own));
    const QVariantMap previous = *m_userKeyInfo;
    m_userKeyInfo = ISWrappedKey::withoutRecord(previous);
    m_userKeyInfo->insert(record.dictionary());
    m_userKeyInfo->insert(kKeyPassword, *task.folderStoredPassword);
    if (keepIfWritten(previous, &error))
        qCWarning(lcVault,
                  "ISUserManager: the key file differed from \"vault.key\"; kept as %s and "
                  "written again",
                  qPrintable(kept));
    else
        qCWarning(lcVault, "ISUserManager: %s", qPrintable(error));
}

// --- Opening an orphaned vault ---

std::shared_ptr<ISUserManager::OpenTask>
ISUserManager::prepareOpen(const QString &userName, const QString &password,
                           const QString &vaultFolder) const
{
    auto task = std::make_shared<OpenTask>();
    task->userName = userName;
    if (!m_userKeyInfo) {
        task->refusal = qtTrId("IDS_KEY_FILE_NOT_LOADED");
        return task;
    }
    ISVaultKeyFile::Status status = ISVaultKeyFile::Status::Missing;
    QString problem;
    task->record = ISVaultKeyFile::read(&status, &problem, vaultFolder);
    if (!task->record) {
        if (status == ISVaultKeyFile::Status::Damaged)
            qCWarning(lcVault, "ISUserManager: \"vault.key\" cannot be used: %s",
                      qPrintable(problem));
        task->refusal = qtTrId("IDS_VAULT_KEY_DAMAGED")
                            .arg(QDir::toNativeSeparators(ISVaultKeyFile::path(vaultFolder)));
        return task;
    }
    task->password = ISSecretBytes::fromText(password);
    return task;
}

ISUserManager::OpenResult ISUserManager::finishOpen(OpenTask &task, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return OpenResult::Failed;
    };
    if (!task.refusal.isEmpty())
        return fail(task.refusal);
    if (!task.vaultKey)
        return OpenResult::WrongPassword;
    if (!m_userKeyInfo)
        return fail(qtTrId("IDS_KEY_FILE_NOT_LOADED"));
    if (ISMediaKey::isInstalled() && !ISMediaKey::install(*task.vaultKey))
        return fail(qtTrId("IDS_VAULT_NOT_UNLOCKED"));
    const QVariantMap previous = *m_userKeyInfo;
    m_userKeyInfo->insert(kKeyUsername, task.userName);
    m_userKeyInfo->insert(kKeyPassword, *task.storedPassword);
    m_userKeyInfo->insert(kSecurityLevel, qint64(0));
    m_userKeyInfo->insert(task.record->dictionary());
    if (!keepIfWritten(previous, error))
        return OpenResult::Failed;
    if (!ISMediaKey::install(*task.vaultKey))
        return fail(qtTrId("IDS_VAULT_NOT_UNLOCKED"));
    return OpenResult::Opened;
}

ISUserManager::OpenResult ISUserManager::openVault(const QString &userName, const QString &password,
                                                   QString *error)
{
    const std::shared_ptr<OpenTask> task = prepareOpen(userName, password);
    task->compute();
    return finishOpen(*task, error);
}

ISUserManager::OpenResult ISUserManager::unlockFromVaultKeyFile(const QString &password,
                                                                QString *error)
{
    const std::shared_ptr<OpenTask> task = prepareOpen(QString(), password);
    task->compute();
    if (!task->refusal.isEmpty()) {
        if (error)
            *error = task->refusal;
        return OpenResult::Failed;
    }
    if (!task->vaultKey)
        return OpenResult::WrongPassword;
    if (!ISMediaKey::install(*task->vaultKey)) {
        if (error)
            *error = qtTrId("IDS_VAULT_NOT_UNLOCKED");
        return OpenResult::Failed;
    }
    return OpenResult::Opened;
}

void ISUserManager::openVaultInBackground(const QString &userName, const QString &password,
                                          QObject *context, OpenReply reply)
{
    runInBackground(prepareOpen(userName, password), context,
                    [this, reply = std::move(reply)](OpenTask &task) {
                        QString error;
                        const OpenResult result = finishOpen(task, &error);
                        reply(result, error);
                    });
}

// --- Another vault ---

QString ISUserManager::existingVaultFolder(const QString &chosenFolder, ISError *error)
{
    const QString folder = QDir::cleanPath(QDir(chosenFolder).absolutePath());
    for (const QString &candidate :
         {folder, folder + u'/' + ISApplicationInfo::bundleIdentifier()}) {
        if (ISVaultKeyFile::exists(candidate))
            return candidate;
    }
    // The catalogue's file name: a vault folder without "vault.key" is of the older kind.
    const QString store = u"Hollowfern3.storedata"_s;
    const bool olderKind =
        QFileInfo::exists(folder + u'/' + store) ||
        QFileInfo::exists(folder + u'/' + ISApplicationInfo::bundleIdentifier() + u'/' + store);
    if (error)
        *error = ISErrors::vaultError(
            olderKind ? ISErrors::VaultOlderKind : ISErrors::VaultNone,
            (olderKind ? qtTrId("IDS_OPEN_VAULT_OLDER_KIND") : qtTrId("IDS_OPEN_VAULT_NONE"))
                .arg(QDir::toNativeSeparators(folder)));
    return QString();
}

void ISUserManager::checkVaultFolderInBackground(const QString &vaultFolder,
                                                 const QString &password, QObject *context,
                                                 VaultReply reply)
{
    runInBackground(prepareOpen(QString(), password, vaultFolder), context,
                    [reply = std::move(reply)](OpenTask &task) {
                        if (!task.refusal.isEmpty())
                            reply(OpenResult::Failed,
                                  ISErrors::vaultError(ISErrors::VaultRefused, task.refusal));
                        else if (!task.vaultKey)
                            reply(OpenResult::WrongPassword, ISError());
                        else
                            reply(OpenResult::Opened, ISError());
                    });
}

void ISUserManager::switchVaultInBackground(const QString &vaultFolder, const QString &userName,
                                            const QString &password, QObject *context,
                                            StoreSwitch switchStore, VaultReply reply,
                                            StoreSwitch mayBegin)
{
    runInBackground(prepareOpen(userName, password, vaultFolder), context,
                    [this, vaultFolder, switchStore = std::move(switchStore),
                     mayBegin = std::move(mayBegin), reply = std::move(reply)](OpenTask &task) {
                        ISError error;
                        const OpenResult result =
                            finishSwitch(task, vaultFolder, switchStore, mayBegin, &error);
                        reply(result, error);
                    });
}

ISUserManager::OpenResult ISUserManager::finishSwitch(OpenTask &task, const QString &vaultFolder,
                                                      const StoreSwitch &switchStore,
                                                      const StoreSwitch &mayBegin, ISError *error)
{
    auto fail = [error](ISErrors::VaultCode code, const QString &why) {
        if (error)
            *error = ISErrors::vaultError(code, why);
        return OpenResult::Failed;
    };
    if (!task.refusal.isEmpty())
        return fail(ISErrors::VaultRefused, task.refusal);
    if (!task.vaultKey)
        return OpenResult::WrongPassword;
    if (!m_userKeyInfo)
        return fail(ISErrors::VaultKeyNotWritten, qtTrId("IDS_KEY_FILE_NOT_LOADED"));
    ISError refusal;
    if (mayBegin && !mayBegin(&refusal)) {
        if (error)
            *error = refusal;
        return OpenResult::Failed;
    }

    // What is put back when a step fails.
    const QString previousLocation = ISVaultFolders::recordedDataLocation();
    const QString previousVault = ISVaultFolders::recordedVaultFolder();
    const QVariantMap previousInfo = *m_userKeyInfo;
    const std::optional<ISSecretBytes> previousKey = ISMediaKey::vaultKey();
    const bool previousRequired = ISMediaKey::isVaultKeyRequired();
    const auto putKeyBack = [&] {
        ISMediaKey::clear();
        if (previousKey && !ISMediaKey::install(*previousKey))
            qCWarning(lcVault, "ISUserManager: the previous vault key could not be put back");
        ISMediaKey::setVaultKeyRequired(previousRequired);
    };
    const auto putRecordBack = [&] {
        QString restoreError;
        if (!ISVaultFolders::restoreDataLocation(previousLocation, &restoreError, previousVault))
            qCWarning(lcVault, "ISUserManager: %s", qPrintable(restoreError));
    };

    const QString folder = QDir::cleanPath(vaultFolder);
    if (folder == QDir::cleanPath(ISVaultFolders::defaultVaultFolder())) {
        QString recordError;
        if (!ISVaultFolders::restoreDataLocation(QString(), &recordError)) {
            putRecordBack();
            return fail(ISErrors::VaultNotRecorded, recordError);
        }
    } else if (!ISVaultFolders::setVaultFolder(folder, error)) {
        putRecordBack();
        return OpenResult::Failed;
    }
    QVariantMap info = ISWrappedKey::withoutRecord(previousInfo);
    info.insert(kKeyUsername, task.userName);
    info.insert(kKeyPassword, *task.storedPassword);
    if (!info.contains(kSecurityLevel))
        info.insert(kSecurityLevel, qint64(0));
    info.insert(task.record->dictionary());
    m_userKeyInfo = info;
    if (QString writeError; !keepIfWritten(previousInfo, &writeError)) {
        putRecordBack();
        return fail(ISErrors::VaultKeyNotWritten, writeError);
    }
    ISMediaKey::clear();
    if (!ISMediaKey::install(*task.vaultKey)) {
        putKeyBack();
        m_userKeyInfo = previousInfo;
        QString archiveError;
        if (!archiveUserKeyInfo(&archiveError))
            qCWarning(lcVault, "ISUserManager: the key file was not put back: %s",
                      qPrintable(archiveError));
        putRecordBack();
        return fail(ISErrors::VaultNotUnlocked, qtTrId("IDS_VAULT_NOT_UNLOCKED"));
    }
    ISMediaKey::setVaultKeyRequired(true);
    ISError switchError;
    if (switchStore && !switchStore(&switchError)) {
        putKeyBack();
        m_userKeyInfo = previousInfo;
        QString writeError;
        if (!archiveUserKeyInfo(&writeError))
            qCWarning(lcVault, "ISUserManager: the key file could not be put back: %s",
                      qPrintable(writeError));
        putRecordBack();
        if (error)
            *error = switchError;
        return OpenResult::Failed;
    }
    return OpenResult::Opened;
}

// --- Recovery key ---

bool ISUserManager::hasRecoveryKey() const
{
    return m_userKeyInfo && ISRecoveryWrap::fromDictionary(*m_userKeyInfo, nullptr).has_value();
}

bool ISUserManager::canCreateRecoveryKey(QString *why) const
{
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!m_userKeyInfo)
        return refuse(qtTrId("IDS_KEY_FILE_NOT_LOADED"));
    if (!hasVaultKey())
        return refuse(qtTrId("IDS_RECOVERY_OLD_VAULT"));
    if (!ISWrappedKey::fromDictionary(*m_userKeyInfo, nullptr))
        return refuse(qtTrId("IDS_RECOVERY_RECORD_DAMAGED"));
    if (!ISMediaKey::isInstalled())
        return refuse(qtTrId("IDS_VAULT_NOT_UNLOCKED"));
    return true;
}

ISUserManager::RecoveryWraps ISUserManager::currentRecovery() const
{
    RecoveryWraps wraps;
    if (!m_userKeyInfo)
        return wraps;
    wraps.keyFile = ISRecoveryWrap::fromDictionary(*m_userKeyInfo, nullptr);
    wraps.vaultKeyFile = wraps.keyFile;
    // Only a copy of this very record is trusted: another "vault.key" may be another vault's.
    const std::optional<ISWrappedKey> record =
        ISWrappedKey::fromDictionary(*m_userKeyInfo, nullptr);
    const std::optional<ISWrappedKey> onDisk = ISVaultKeyFile::read(nullptr, nullptr);
    if (record && onDisk && onDisk->samePassword(*record) && onDisk->recovery()) {
        wraps.vaultKeyFile = onDisk->recovery();
        if (!wraps.keyFile)
            wraps.keyFile = wraps.vaultKeyFile;
    }
    return wraps;
}

bool ISUserManager::replaceRecovery(const std::optional<ISRecoveryWrap> &recovery, QString *error)
{
    if (!canCreateRecoveryKey(error))
        return false;
    std::optional<ISWrappedKey> record = ISWrappedKey::fromDictionary(*m_userKeyInfo, nullptr);
    record->setRecovery(recovery);
    QVariantMap info = ISWrappedKey::withoutRecord(*m_userKeyInfo);
    info.insert(record->dictionary());
    return writeBothCopies(*record, info, error);
}

bool ISUserManager::setRecoveryKey(const ISRecoveryKey &recoveryKey, QString *error)
{
    if (!canCreateRecoveryKey(error))
        return false;
    const std::optional<ISSecretBytes> vaultKey = ISMediaKey::vaultKey();
    std::optional<ISRecoveryWrap> wrap;
    if (vaultKey)
        wrap = ISRecoveryWrap::wrap(*vaultKey, recoveryKey);
    if (!wrap) {
        if (error)
            *error = qtTrId("IDS_RANDOM_SOURCE_FAILED");
        return false;
    }
    return replaceRecovery(wrap, error);
}

bool ISUserManager::removeRecoveryKey(QString *error)
{
    return replaceRecovery(std::nullopt, error);
}

std::shared_ptr<ISUserManager::RecoverTask>
ISUserManager::prepareRecover(const QString &recoveryKeyText, const QString &userName,
                              const QString &password) const
{
    auto task = std::make_shared<RecoverTask>();
    task->userName = userName;
    task->before = m_userKeyInfo;
    task->parameters = ISKeyDerivation::defaultParameters();
    if (!m_userKeyInfo) {
        task->refusal = qtTrId("IDS_KEY_FILE_NOT_LOADED");
        return task;
    }
    if (hasVaultKey()) {
        if (std::optional<ISRecoveryWrap> wrap =
                ISRecoveryWrap::fromDictionary(*m_userKeyInfo, nullptr))
            task->wraps.append(*wrap);
        // The copy in "vault.key" of the same password record may hold an intact wrap where the
        // key file's was damaged.
        const std::optional<ISWrappedKey> record =
            ISWrappedKey::fromDictionary(*m_userKeyInfo, nullptr);
        const std::optional<ISWrappedKey> onDisk = ISVaultKeyFile::read(nullptr, nullptr);
        if (record && onDisk && onDisk->samePassword(*record) && onDisk->recovery() &&
            !task->wraps.contains(*onDisk->recovery()))
            task->wraps.append(*onDisk->recovery());
    } else if (hasOrphanedVault()) {
        ISVaultKeyFile::Status status = ISVaultKeyFile::Status::Missing;
        QString problem;
        const std::optional<ISWrappedKey> onDisk = ISVaultKeyFile::read(&status, &problem);
        if (!onDisk) {
            if (status == ISVaultKeyFile::Status::Damaged)
                qCWarning(lcVault, "ISUserManager: \"vault.key\" cannot be used: %s",
                          qPrintable(problem));
            task->refusal = qtTrId("IDS_VAULT_KEY_DAMAGED")
                                .arg(QDir::toNativeSeparators(ISVaultKeyFile::path()));
            return task;
        }
        if (onDisk->recovery())
            task->wraps.append(*onDisk->recovery());
    } else if (m_userKeyInfo->contains(kKeyPassword)) {
        task->refusal = qtTrId("IDS_RECOVERY_OLD_VAULT");
        return task;
    } else {
        task->refusal = qtTrId("IDS_RECOVERY_NO_VAULT");
        return task;
    }
    if (task->wraps.isEmpty()) {
        task->refusal = qtTrId("IDS_RECOVERY_NONE");
        return task;
    }
    ISRecoveryKey::Problem problem = ISRecoveryKey::Problem::None;
    task->recoveryKey = ISRecoveryKey::fromText(recoveryKeyText, &problem);
    task->mistyped = !task->recoveryKey;
    if (task->recoveryKey)
        task->password = ISSecretBytes::fromText(password);
    return task;
}

ISUserManager::RecoverResult ISUserManager::finishRecover(RecoverTask &task, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return RecoverResult::Failed;
    };
    if (!task.refusal.isEmpty())
        return fail(task.refusal);
    if (task.mistyped)
        return RecoverResult::Mistyped;
    if (!task.vaultKey)
        return RecoverResult::WrongKey;
    if (!m_userKeyInfo || m_userKeyInfo != task.before)
        return fail(qtTrId("IDS_KEY_FILE_CHANGED"));
    if (!task.record || !task.storedPassword)
        return fail(qtTrId("IDS_RANDOM_SOURCE_FAILED"));
    // A key already in use is never replaced by another: its photos would be read under it.
    if (ISMediaKey::isInstalled() && !ISMediaKey::install(*task.vaultKey))
        return fail(qtTrId("IDS_VAULT_NOT_UNLOCKED"));
    QVariantMap info = ISWrappedKey::withoutRecord(*m_userKeyInfo);
    info.insert(kKeyUsername, task.userName);
    info.insert(kKeyPassword, *task.storedPassword);
    info.insert(kSecurityLevel, qint64(0));
    info.insert(task.record->dictionary());
    if (!writeBothCopies(*task.record, info, error))
        return RecoverResult::Failed;
    if (!ISMediaKey::install(*task.vaultKey))
        return fail(qtTrId("IDS_VAULT_NOT_UNLOCKED"));
    return RecoverResult::Recovered;
}

ISUserManager::RecoverResult ISUserManager::recover(const QString &recoveryKeyText,
                                                    const QString &userName,
                                                    const QString &password, QString *error)
{
    const std::shared_ptr<RecoverTask> task = prepareRecover(recoveryKeyText, userName, password);
    task->compute();
    return finishRecover(*task, error);
}

void ISUserManager::recoverInBackground(const QString &recoveryKeyText, const QString &userName,
                                        const QString &password, QObject *context,
                                        RecoverReply reply)
{
    runInBackground(prepareRecover(recoveryKeyText, userName, password), context,
                    [this, reply = std::move(reply)](RecoverTask &task) {
                        QString error;
                        const RecoverResult result = finishRecover(task, &error);
                        reply(result, error);
                    });
}

QString ISUserManager::moveVaultAside(QString *error)
{
    if (!m_userKeyInfo || m_userKeyInfo->contains(kKeyPassword)) {
        if (error)
            *error = qtTrId("IDS_VAULT_MOVE_ASIDE_FAILED")
                         .arg(QDir::toNativeSeparators(ISVaultFolders::vaultFolder()),
                              qtTrId("IDS_VAULT_IN_USE"));
        return QString();
    }
    const QString kept = ISVaultFolders::moveVaultFolderAside(error);
    if (!kept.isEmpty())
        ISMediaKey::setVaultKeyRequired(hasVaultKey());
    return kept;
}

void ISUserManager::setMilestoneHook(MilestoneHook hook)
{
    g_milestoneHook.store(hook);
}

bool ISUserManager::setSecurityLevel(qint64 level)
{
    if (!m_userKeyInfo)
        return false;
    const QVariantMap previous = *m_userKeyInfo;
    m_userKeyInfo->insert(kSecurityLevel, level);
    return keepIfWritten(previous);
}

bool ISUserManager::needUpdateDB(bool flag)
{
    if (!m_userKeyInfo)
        return false;
    const QVariantMap previous = *m_userKeyInfo;
    m_userKeyInfo->insert(kUpdateDB, qint64(flag ? 1 : 0));
    return keepIfWritten(previous);
}

#include "vault/ISUserManager.h"

#include "platform/ISPrivateFiles.h"
#include "platform/ISPropertyList.h"
#include "vault/ISCipher.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>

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
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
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

// Moves the damaged key file, unchanged, to "<name>.damaged-<date and time>" beside it, with mode
// 0600. The new name, or an empty text with the reason when it could not be moved.
QString keepDamagedKeyFile(const QString &path, QString *error)
{
    const QString stem =
        path + u".damaged-"_s + QDateTime::currentDateTime().toString(u"yyyy-MM-dd-HHmmss"_s);
    int errorNumber = 0;
    // Never over an earlier kept file: a second damaged file in the same second gets a number.
    for (int number = 1; number <= 100; ++number) {
        const QString kept = number == 1 ? stem : stem + u'-' + QString::number(number);
        if (ISPrivateFiles::renameNoReplace(path, kept, &errorNumber)) {
            if (!ISPrivateFiles::setMode(kept, 0600, &errorNumber))
                qWarning("ISUserManager: the mode of %s could not be set (%s)", qPrintable(kept),
                         qPrintable(ISPrivateFiles::errorText(errorNumber)));
            return kept;
        }
        if (errorNumber != EEXIST)
            break;
    }
    *error = ISPrivateFiles::writeError(stem, ISPrivateFiles::errorText(errorNumber));
    return QString();
}

} // namespace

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

bool ISUserManager::isRegisted()
{
    const QString path = ISVaultFolders::applicationFilesDirectory() + u'/' + kKeyFileName;
    if (!QFileInfo(path).isFile())
        return false;
    const std::optional<QVariantMap> info = readKeyFile(path).info;
    return info && info->contains(kKeyPassword);
}

std::optional<QVariantMap> ISUserManager::dictionaryWithContentsOfData(const QByteArray &data)
{
    return ISPropertyList::parse(data);
}

std::optional<QByteArray> ISUserManager::encryptString(const QString &text, const QString &keyText)
{
    QByteArray plain = text.toUtf8();
    std::optional<QByteArray> result = ISCipher::encryptedDataUsingAESKey(plain, keyText.toUtf8());
    wipe(plain);
    return result;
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
        m_keptDamagedKeyFile = keepDamagedKeyFile(path, &m_damagedKeyFileError);
        content.info = m_keptDamagedKeyFile.isEmpty() ? std::nullopt : std::optional(QVariantMap());
    }
    m_userKeyInfo = std::move(content.info);
    return m_damagedKeyFileError.isEmpty();
}

bool ISUserManager::archiveUserKeyInfo()
{
    if (!m_userKeyInfo)
        return false;
    std::optional<QByteArray> bytes = ISPropertyList::binaryData(*m_userKeyInfo);
    if (!bytes || !ISCipher::encryptWithKey(*bytes, ISVaultConfig::keyFileKeyText()))
        return false;
    return ISPrivateFiles::writeAtomically(ISVaultFolders::userStorage(kKeyFileName), *bytes,
                                           nullptr);
}

bool ISUserManager::keepIfWritten(const QVariantMap &previous)
{
    // A change the file did not take is undone, so that the process goes on with what the file
    // holds: after a failed password change the old password stays the one that unlocks.
    if (archiveUserKeyInfo())
        return true;
    m_userKeyInfo = previous;
    return false;
}

bool ISUserManager::setUsername(const QString &userName, const QString &password)
{
    if (!m_userKeyInfo)
        return false;
    // Without a ciphertext (the random source failed) the stored password stays as it is.
    const std::optional<QByteArray> ciphertext =
        encryptString(password, ISVaultConfig::passwordKeyText());
    if (!ciphertext)
        return false;
    const QVariantMap previous = *m_userKeyInfo;
    m_userKeyInfo->insert(kKeyUsername, userName);
    m_userKeyInfo->insert(kKeyPassword, *ciphertext);
    m_userKeyInfo->insert(kSecurityLevel, qint64(0));
    return keepIfWritten(previous);
}

bool ISUserManager::verifyPassword(const QString &password, bool *isCorrect) const
{
    if (!m_userKeyInfo)
        return false;
    const QVariant entry = m_userKeyInfo->value(kKeyPassword);
    std::optional<QByteArray> stored;
    if (entry.typeId() == QMetaType::QByteArray)
        stored = ISCipher::decryptedDataUsingAESKey(entry.toByteArray(),
                                                    ISVaultConfig::passwordKeyText().toUtf8());
    QByteArray typed = password.toUtf8();
    const bool matches =
        stored && stored->size() == typed.size() &&
        CRYPTO_memcmp(stored->constData(), typed.constData(), size_t(typed.size())) == 0;
    wipe(typed);
    if (stored)
        wipe(*stored);
    if (isCorrect)
        *isCorrect = matches;
    return true;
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

// --- Vault folders ---

bool ISUserManager::openBookmark(const QString &path, QString *error) const
{
    Q_UNUSED(path);
    Q_UNUSED(error);
    return true;
}

#include "vault/ISUserManager.h"

#include "platform/ISPrivateFiles.h"
#include "platform/ISPropertyList.h"
#include "vault/ISCipher.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>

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

// The key file's dictionary: none when the file cannot be read; empty when it is missing, a
// folder, or does not decipher and parse.
std::optional<QVariantMap> readKeyFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return QVariantMap();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (!ISCipher::decryptWithKey(bytes, ISVaultConfig::keyFileKeyText()))
        return QVariantMap();
    return ISPropertyList::parse(bytes).value_or(QVariantMap());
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
    const std::optional<QVariantMap> info = readKeyFile(path);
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

void ISUserManager::reload()
{
    m_userKeyInfo = readKeyFile(ISVaultFolders::userStorage(kKeyFileName));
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
    const std::optional<QByteArray> ciphertext =
        encryptString(password, ISVaultConfig::passwordKeyText());
    const QVariantMap previous = *m_userKeyInfo;
    m_userKeyInfo->insert(kKeyUsername, userName);
    if (ciphertext)
        m_userKeyInfo->insert(kKeyPassword, *ciphertext);
    else
        m_userKeyInfo->remove(kKeyPassword);
    m_userKeyInfo->insert(kSecurityLevel, qint64(0));
    return keepIfWritten(previous) && ciphertext.has_value();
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

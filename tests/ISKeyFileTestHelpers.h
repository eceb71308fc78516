#pragma once

#include "ISImportTestHelpers.h"

#include "platform/ISPropertyList.h"
#include "vault/ISCipher.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"

#include <QVariantMap>

#include <optional>

// The two copies of the vault's password record, read and written behind the user manager's
// back, for the tests of the vault key and the recovery key.
namespace ISKeyFileTest {

inline ISUserManager &manager()
{
    return ISUserManager::sharedISUserManager();
}

inline QString keyFilePath()
{
    return ISUserManager::applicationFilesDirectory() + QStringLiteral("/Hollowfern.USD");
}

inline QString vaultKeyPath()
{
    return ISVaultFolders::vaultFolder() + QStringLiteral("/vault.key");
}

inline bool verifies(const QString &password)
{
    bool isCorrect = false;
    return manager().verifyPassword(password, &isCorrect) && isCorrect;
}

inline QVariantMap keyFileDictionary()
{
    QByteArray bytes = ISImportTest::readBytes(keyFilePath());
    if (!ISCipher::decryptWithKey(bytes, ISVaultConfig::keyFileKeyText()))
        return {};
    return ISPropertyList::parse(bytes).value_or(QVariantMap());
}

inline bool writeKeyFileDictionary(const QVariantMap &dictionary)
{
    std::optional<QByteArray> bytes = ISPropertyList::binaryData(dictionary);
    return bytes && ISCipher::encryptWithKey(*bytes, ISVaultConfig::keyFileKeyText()) &&
           ISImportTest::writeBytes(keyFilePath(), *bytes);
}

inline QVariantMap vaultKeyDictionary()
{
    return ISPropertyList::parse(ISImportTest::readBytes(vaultKeyPath())).value_or(QVariantMap());
}

} // namespace ISKeyFileTest

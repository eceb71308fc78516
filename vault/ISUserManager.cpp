#include "vault/ISUserManager.h"

#include "platform/ISApplicationInfo.h"
#include "platform/ISPrivateFiles.h"
#include "platform/ISPropertyList.h"
#include "vault/ISCipher.h"
#include "vault/ISVaultConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <openssl/crypto.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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

QString vaultFolderPath()
{
    const QString location = ISUserManager::dataLocation();
    if (location.isEmpty())
        return QString();
    return location + u'/' + ISApplicationInfo::bundleIdentifier();
}

// The vault folder, made and marked when missing; empty when it cannot be made.
QString makeVaultFolder(const QString &path)
{
    bool created = false;
    if (!ISPrivateFiles::makeFolder(path, &created))
        return QString();
    if (created)
        ISUserManager::setBundleBit(true, path);
    return path;
}

QString vaultSubfolder(const QString &name)
{
    const QString vault = vaultFolderPath();
    if (vault.isEmpty())
        return QString();
    makeVaultFolder(vault);
    const QString path = vault + u'/' + name;
    ISPrivateFiles::makeFolder(path);
    return path;
}

void logOSError(int errorNumber)
{
    qWarning("OSError %i in ISUserManager::setBundleBit", errorNumber);
}

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype offset = 0;
    while (offset < data.size()) {
        const ssize_t written =
            ::write(fd, data.constData() + offset, size_t(data.size() - offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        offset += written;
    }
    return true;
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
    const QString path = applicationFilesDirectory() + u'/' + kKeyFileName;
    if (!QFileInfo(path).isFile())
        return false;
    const std::optional<QVariantMap> info = readKeyFile(path);
    return info && info->contains(kKeyPassword);
}

QString ISUserManager::applicationFilesDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           ISApplicationInfo::bundleIdentifier();
}

QString ISUserManager::userStorage(const QString &fileName)
{
    const QString folder = applicationFilesDirectory();
    ISPrivateFiles::makeFolder(folder);
    return folder + u'/' + fileName;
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
    m_userKeyInfo = readKeyFile(userStorage(kKeyFileName));
}

bool ISUserManager::archiveUserKeyInfo()
{
    if (!m_userKeyInfo)
        return false;
    std::optional<QByteArray> bytes = ISPropertyList::binaryData(*m_userKeyInfo);
    if (!bytes || !ISCipher::encryptWithKey(*bytes, ISVaultConfig::keyFileKeyText()))
        return false;
    return ISPrivateFiles::writeAtomically(userStorage(kKeyFileName), *bytes, nullptr);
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

QString ISUserManager::dataLocation()
{
    // The user's data folder: unlike the caches folder, nothing clears it behind the user's back.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString ISUserManager::databaseFilesDirectory()
{
    const QString vault = vaultFolderPath();
    return vault.isEmpty() ? QString() : makeVaultFolder(vault);
}

QString ISUserManager::encrypedFileDirectory()
{
    return vaultSubfolder(u"ISF.package"_s);
}

QString ISUserManager::encrypedThumbnailDirectory()
{
    return vaultSubfolder(u"IST.package"_s);
}

void ISUserManager::setBundleBit(bool flag, const QString &path)
{
    // This platform knows no package flag or custom folder icon; file managers read both from
    // the folder's ".directory" file.
    const QByteArray marker = QFile::encodeName(path + u"/.directory"_s);
    if (!flag) {
        if (::unlink(marker.constData()) != 0 && errno != ENOENT)
            logOSError(errno);
        return;
    }
    const int fd =
        ::open(marker.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        logOSError(errno);
        return;
    }
    const bool written = writeAll(fd, QByteArrayLiteral("[Desktop Entry]\nIcon=hollowfern\n"));
    const int writeErrno = errno;
    if (::close(fd) != 0 && written)
        logOSError(errno);
    else if (!written)
        logOSError(writeErrno);
}

bool ISUserManager::setDataLocation(const QString &folderPath, QString *error)
{
    QString bookmarkError;
    bookmarkDataWithPath(folderPath, true, &bookmarkError);
    if (!bookmarkError.isNull()) {
        if (error)
            *error = bookmarkError;
        return false;
    }
    const QString vault = folderPath + u'/' + ISApplicationInfo::bundleIdentifier();
    bool created = false;
    if (!ISPrivateFiles::makeFolder(vault, &created)) {
        if (error)
            *error = qtTrId("IDS_FOLDER_CREATE_FAILED").arg(QDir::toNativeSeparators(vault));
        return false;
    }
    if (created)
        setBundleBit(true, vault);
    QSettings settings;
    settings.setValue(u"IS_DATA_LOCATION"_s, folderPath);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        if (error)
            *error = qtTrId("IDS_SETTINGS_WRITE_FAILED");
        return false;
    }
    return true;
}

bool ISUserManager::openBookmark(const QString &path, QString *error) const
{
    Q_UNUSED(path);
    Q_UNUSED(error);
    return true;
}

void ISUserManager::bookmarkDataWithPath(const QString &path, bool isDirectory, QString *error)
{
    saveBookmark(path, error, isDirectory);
}

std::optional<QByteArray> ISUserManager::saveBookmark(const QString &path, QString *error,
                                                      bool isDirectory)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || (isDirectory && !info.isDir())) {
        if (error)
            *error = qtTrId("IDS_BOOKMARK_NO_FOLDER").arg(QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    const QByteArray bookmark = path.toUtf8();
    QSettings settings;
    settings.setValue(bookmarkSettingsKey(path), bookmark);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        if (error)
            *error = qtTrId("IDS_SETTINGS_WRITE_FAILED");
        return std::nullopt;
    }
    return bookmark;
}

QString ISUserManager::bookmarkSettingsKey(const QString &path)
{
    QString key = path;
    key.replace(u'%', u"%25"_s).replace(u'/', u"%2F"_s).replace(u'\\', u"%5C"_s);
    return key;
}

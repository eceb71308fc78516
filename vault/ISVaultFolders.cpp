/*
 * Works out where the vault's files live by reading two settings afresh on each call: a recorded
 * vault folder wins, then a recorded data location, then the user's data folder. setDataLocation
 * and setVaultFolder write one of these records and remove the other, so the two are not left
 * competing, and restoreDataLocation puts both back. All three end in synced(), which flushes the
 * settings and turns a failure into a message. The folder getters for the database, payload and
 * thumbnails build on vaultFolder() and create what is missing, while the plain path getters leave
 * the disk alone.
 */
#include "vault/ISVaultFolders.h"

#include "platform/ISApplicationInfo.h"
#include "platform/ISPrivateFiles.h"
#include "vault/ISFileReference.h"
#include "vault/ISVaultErrors.h"
#include "vault/ISVaultLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

const QString kDataLocationKey = u"IS_DATA_LOCATION"_s;
const QString kVaultFolderKey = u"IS_VAULT_FOLDER"_s;

QString recordedPath(const QString &key)
{
    // A relative path would change meaning with the working folder.
    const QString recorded = QSettings().value(key).toString();
    // An unset key gives an empty string, which is not absolute, so "no record" and "unusable
    // record" both come back empty and callers test only isEmpty().
    return QDir::isAbsolutePath(recorded) ? QDir::cleanPath(recorded) : QString();
}

bool synced(QSettings &settings, QString *error)
{
    settings.sync();
    // This comes before the status check on purpose: other QSettings objects in the process
    // already see the new values even when the file could not be written, so the old place must be
    // forgotten either way.
    ISFileReference::forgetVaultFolder();
    if (settings.status() != QSettings::NoError) {
        if (error)
            *error = qtTrId("IDS_SETTINGS_WRITE_FAILED");
        return false;
    }
    return true;
}

QString vaultFolderPath()
{
    return ISVaultFolders::vaultFolder();
}

// The vault folder, made and marked when missing; empty when it cannot be made.
QString makeVaultFolder(const QString &path)
{
    bool created = false;
    if (!ISPrivateFiles::makeFolder(path, &created))
        return QString();
    // Only a folder made by this call is marked; an existing one keeps the ".directory" file it
    // has.
    if (created)
        ISVaultFolders::setBundleBit(true, path);
    return path;
}

QString vaultSubfolder(const QString &name)
{
    const QString vault = vaultFolderPath();
    if (vault.isEmpty())
        return QString();
    // The vault folder is made first so that it also gets its mark. Its result is not checked,
    // because the path is answered whatever happens.
    makeVaultFolder(vault);
    const QString path = vault + u'/' + name;
    // A folder that cannot be made fails the first write into it, with its reason.
    (void)ISPrivateFiles::makeFolder(path);
    return path;
}

void logOSError(int errorNumber)
{
    qCWarning(lcVault, "OSError %i in ISUserManager::setBundleBit", errorNumber);
}

} // namespace

// --- Support folder ---

QString ISVaultFolders::applicationFilesDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           ISApplicationInfo::bundleIdentifier();
}

QString ISVaultFolders::userStorage(const QString &fileName)
{
    const QString folder = applicationFilesDirectory();
    // As in vaultSubfolder: the write into it reports the failure.
    (void)ISPrivateFiles::makeFolder(folder);
    return folder + u'/' + fileName;
}

// --- Vault folder ---

QString ISVaultFolders::dataLocation()
{
    const QString vault = recordedVaultFolder();
    // The vault folder may have any name, so only its parent is answered: a record of
    // "/media/disk/Copy" gives "/media/disk".
    if (!vault.isEmpty())
        return QFileInfo(vault).path();
    const QString recorded = recordedDataLocation();
    if (!recorded.isEmpty())
        return recorded;
    // The user's data folder: unlike the caches folder, nothing clears it behind the user's back.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString ISVaultFolders::vaultFolder()
{
    // Asked here directly and not through dataLocation(), which knows only the parent: adding the
    // bundle identifier to that would lose the name of a vault folder opened where it is.
    const QString vault = recordedVaultFolder();
    if (!vault.isEmpty())
        return vault;
    const QString location = dataLocation();
    if (location.isEmpty())
        return QString();
    return location + u'/' + ISApplicationInfo::bundleIdentifier();
}

QString ISVaultFolders::moveVaultFolderAside(QString *error, const QString &folder)
{
    const QString vault = folder.isEmpty() ? vaultFolder() : folder;
    ISPrivateFiles::Status status;
    int errorNumber = 0;
    // The entry itself is examined, so a link in the vault's place counts as existing and is what
    // gets renamed.
    if (vault.isEmpty() || !ISPrivateFiles::statNoFollow(vault, &status, &errorNumber) ||
        !status.exists) {
        // An error number still at 0 means there was simply nothing to move; the caller tells that
        // from a failure by the message staying unset.
        if (errorNumber != 0 && error)
            *error =
                qtTrId("IDS_VAULT_MOVE_ASIDE_FAILED")
                    .arg(QDir::toNativeSeparators(vault), ISPrivateFiles::errorText(errorNumber));
        return QString();
    }
    const QString stem =
        vault + u".old-"_s + QDateTime::currentDateTime().toString(u"yyyy-MM-dd-HHmmss"_s);
    // Never over an earlier one: a second in the same second gets a number.
    for (int number = 1; number <= 100; ++number) {
        // The names tried are the stem, then the stem with "-2", "-3" and so on up to "-100".
        const QString kept = number == 1 ? stem : stem + u'-' + QString::number(number);
        if (ISPrivateFiles::renameNoReplace(vault, kept, &errorNumber))
            return kept;
        // Only a taken name is worth another try. Any other error would meet the next name as
        // well, and breaking out keeps its number for the message below.
        if (errorNumber != EEXIST)
            break;
    }
    if (error)
        *error = qtTrId("IDS_VAULT_MOVE_ASIDE_FAILED")
                     .arg(QDir::toNativeSeparators(vault), ISPrivateFiles::errorText(errorNumber));
    return QString();
}

QString ISVaultFolders::defaultVaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' +
           ISApplicationInfo::bundleIdentifier();
}

QString ISVaultFolders::recordedDataLocation()
{
    return recordedPath(kDataLocationKey);
}

QString ISVaultFolders::recordedVaultFolder()
{
    return recordedPath(kVaultFolderKey);
}

QString ISVaultFolders::databaseFilesDirectory()
{
    const QString vault = vaultFolderPath();
    return vault.isEmpty() ? QString() : makeVaultFolder(vault);
}

QString ISVaultFolders::encryptedFileDirectory()
{
    return vaultSubfolder(u"ISF.package"_s);
}

QString ISVaultFolders::encryptedThumbnailDirectory()
{
    return vaultSubfolder(u"IST.package"_s);
}

void ISVaultFolders::setBundleBit(bool flag, const QString &path)
{
    // This platform knows no package flag or custom folder icon; file managers read both from
    // the folder's ".directory" file. An earlier one is replaced: a link in its place is
    // removed, never written through.
    const QString marker = path + u"/.directory"_s;
    // Removal comes first in both cases: it is the whole job when unmarking, and when marking it
    // clears the name for the exclusive creation below.
    int errorNumber = 0;
    if (!ISPrivateFiles::removeFile(marker, &errorNumber)) {
        logOSError(errorNumber);
        return;
    }
    if (!flag)
        return;
    // The icon by the name it is installed under.
    const QByteArray entry =
        "[Desktop Entry]\nIcon=" + ISApplicationInfo::bundleIdentifier().toUtf8() + '\n';
    ISPrivateFiles::File file;
    // The steps run left to right and stop at the first failure, so the number logged belongs to
    // the step that failed. Closing is checked too, since a write error may show only then.
    if (!ISPrivateFiles::createExclusive(marker, 0600, &file, &errorNumber) ||
        !ISPrivateFiles::writeComplete(file, entry, &errorNumber) || !file.close(&errorNumber))
        logOSError(errorNumber);
}

// --- A folder the user chose ---

bool ISVaultFolders::setDataLocation(const QString &folderPath, QString *error)
{
    QString bookmarkError;
    // The call returns nothing, so a message that is no longer null is the only sign of failure.
    bookmarkDataWithPath(folderPath, true, &bookmarkError);
    if (!bookmarkError.isNull()) {
        if (error)
            *error = bookmarkError;
        return false;
    }
    // The bookmark and the folder come before the location records: if either fails, the function
    // returns with both records as they were and the vault is still looked for in its old place.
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
    // Stored absolute and cleaned because recordedPath() ignores relative paths: "/data/a/../b/"
    // is kept as "/data/b".
    settings.setValue(kDataLocationKey, QDir::cleanPath(QDir(folderPath).absolutePath()));
    // The vault moved into the folder: a vault folder opened where it was is no longer used.
    settings.remove(kVaultFolderKey);
    return synced(settings, error);
}

bool ISVaultFolders::setVaultFolder(const QString &vaultFolderPath, ISError *error)
{
    QSettings settings;
    // Only the place is recorded; unlike setDataLocation, nothing is bookmarked, created or marked
    // here.
    settings.setValue(kVaultFolderKey, QDir::cleanPath(QDir(vaultFolderPath).absolutePath()));
    settings.remove(kDataLocationKey);
    QString message;
    if (synced(settings, &message))
        return true;
    // The plain text from synced() becomes the description of a coded error, so callers can tell
    // this failure from other vault errors by its code.
    if (error)
        *error = ISErrors::vaultError(ISErrors::VaultNotRecorded, message);
    return false;
}

bool ISVaultFolders::restoreDataLocation(const QString &recordedFolder, QString *error,
                                         const QString &recordedVaultFolder)
{
    QSettings settings;
    // Both records are handled before the single flush, so the pair is put back together. An empty
    // value removes its key, which returns the lookup to the next choice in line.
    for (const auto &[key, value] : {std::pair{kDataLocationKey, recordedFolder},
                                     std::pair{kVaultFolderKey, recordedVaultFolder}}) {
        if (value.isEmpty())
            settings.remove(key);
        else
            settings.setValue(key, value);
    }
    return synced(settings, error);
}

void ISVaultFolders::bookmarkDataWithPath(const QString &path, bool isDirectory, QString *error)
{
    // Only its failure matters here, and that is in *error.
    (void)saveBookmark(path, error, isDirectory);
}

std::optional<QByteArray> ISVaultFolders::saveBookmark(const QString &path, QString *error,
                                                       bool isDirectory)
{
    const QFileInfo info(path);
    // With isDirectory false, any existing item will do; with it true, a plain file is refused
    // like a missing one.
    if (path.isEmpty() || !info.exists() || (isDirectory && !info.isDir())) {
        if (error)
            *error = qtTrId("IDS_BOOKMARK_NO_FOLDER").arg(QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    // The bookmark is just the path as text, so it does not follow an item that is later moved or
    // renamed.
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

QString ISVaultFolders::bookmarkSettingsKey(const QString &path)
{
    QString key = path;
    // '%' must be encoded first, or the percent signs added for the slashes would be encoded
    // again. "/a%b" becomes "/a%25b" and then "%2Fa%25b"; in the other order it would end as
    // "%252Fa%25b".
    key.replace(u'%', u"%25"_s).replace(u'/', u"%2F"_s).replace(u'\\', u"%5C"_s);
    return key;
}

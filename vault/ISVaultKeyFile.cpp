/*
 * Reads, writes and puts back the vault's key record on disk. Reading runs through a chain of
 * checks, from presence to size-limited bytes, property list and record, and stops at the first
 * that fails with a status and a reason. Writing goes the other way, from record to dictionary to
 * bytes to an atomic replacement. A caller that may need to undo a change takes readBytes() before
 * write() and hands the result to restore().
 */
#include "vault/ISVaultKeyFile.h"

#include "platform/ISPrivateFiles.h"
#include "platform/ISPropertyList.h"
#include "vault/ISVaultFolders.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {
// Far more than a record takes; a larger file is not read into memory.
constexpr qint64 kMaximumLength = 64 * 1024;
} // namespace

QString ISVaultKeyFile::fileName()
{
    return u"vault.key"_s;
}

QString ISVaultKeyFile::path(const QString &vaultFolder)
{
    return (vaultFolder.isEmpty() ? ISVaultFolders::vaultFolder() : vaultFolder) + u'/' +
           fileName();
}

bool ISVaultKeyFile::exists(const QString &vaultFolder)
{
    // The entry itself is examined, not what a link points to, so a dangling link also counts as
    // something there.
    ISPrivateFiles::Status status;
    return ISPrivateFiles::statNoFollow(path(vaultFolder), &status, nullptr) && status.exists;
}

std::optional<QByteArray> ISVaultKeyFile::readBytes(const QString &vaultFolder)
{
    QFile file(path(vaultFolder));
    if (!ISPrivateFiles::openRegularForReading(file, nullptr) || file.size() > kMaximumLength)
        return std::nullopt;
    // One byte more than the limit is asked for, so a file that grew after the size check shows up
    // as 65537 bytes and is refused, not silently cut off.
    QByteArray bytes = file.read(kMaximumLength + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaximumLength)
        return std::nullopt;
    return bytes;
}

std::optional<ISWrappedKey> ISVaultKeyFile::read(Status *status, QString *reason,
                                                 const QString &vaultFolder)
{
    // Each failing exit goes through this helper, so status and reason are set together; either
    // pointer may be null.
    auto answer = [&](Status found, const QString &why) {
        if (status)
            *status = found;
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    // Asked separately because readBytes() gives the same empty answer for a missing file and an
    // unreadable one, which callers must be able to tell apart.
    if (!exists(vaultFolder))
        return answer(Status::Missing, QString());
    const std::optional<QByteArray> bytes = readBytes(vaultFolder);
    if (!bytes)
        return answer(Status::Damaged, u"cannot be read"_s);
    const std::optional<QVariantMap> dictionary = ISPropertyList::parse(*bytes);
    if (!dictionary)
        return answer(Status::Damaged, u"not a property list"_s);
    QString why;
    std::optional<ISWrappedKey> record = ISWrappedKey::fromDictionary(*dictionary, &why);
    if (!record)
        return answer(Status::Damaged, why);
    // On success the reason is left untouched, so it means something only when no record is
    // returned.
    if (status)
        *status = Status::Read;
    return record;
}

bool ISVaultKeyFile::write(const ISWrappedKey &record, QString *error)
{
    // Asking for this directory also creates it. The answer is empty on failure, which is why the
    // message takes the path from vaultFolder() instead.
    const QString folder = ISVaultFolders::databaseFilesDirectory();
    if (folder.isEmpty()) {
        if (error)
            *error = qtTrId("IDS_FOLDER_CREATE_FAILED")
                         .arg(QDir::toNativeSeparators(ISVaultFolders::vaultFolder()));
        return false;
    }
    const std::optional<QByteArray> bytes = ISPropertyList::binaryData(record.dictionary());
    if (!bytes) {
        if (error)
            *error = ISPrivateFiles::writeError(path(), QString());
        return false;
    }
    return ISPrivateFiles::writeAtomically(folder + u'/' + fileName(), *bytes, error);
}

bool ISVaultKeyFile::restore(const std::optional<QByteArray> &bytes, QString *error)
{
    // The bytes go back exactly as given, without being parsed, so even a file that read() calls
    // damaged can be restored.
    if (bytes)
        return ISPrivateFiles::writeAtomically(path(), *bytes, error);
    int errorNumber = 0;
    if (ISPrivateFiles::removeFile(path(), &errorNumber))
        return true;
    if (error)
        *error = ISPrivateFiles::writeError(path(), ISPrivateFiles::errorText(errorNumber));
    return false;
}

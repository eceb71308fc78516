/*
 * Builds a backup's errors, the write and read variants passing through backupError() so that they
 * share one domain.
 */
#include "operations/ISBackupErrors.h"

#include "platform/ISPrivateFiles.h"

#include <cerrno>

namespace ISErrors {

ISError backupError(BackupCode code, const QString &description)
{
    return ISError{QString::fromUtf16(kBackupDomain), code, description, QString()};
}

ISError backupWriteFailed(const QString &path, int errnoValue)
{
    // An exhausted quota counts as a full disk; another value, such as EACCES, gives
    // BackupWriteFailed.
    const bool full = errnoValue == ENOSPC || errnoValue == EDQUOT;
    return backupError(full ? BackupDiskFull : BackupWriteFailed,
                       ISPrivateFiles::writeError(path, ISPrivateFiles::errorText(errnoValue)));
}

ISError backupReadFailed(const QString &path, const QString &reason)
{
    return backupError(BackupReadFailed, ISPrivateFiles::readError(path, reason));
}

} // namespace ISErrors

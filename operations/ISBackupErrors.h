#pragma once

#include "catalogue/ISError.h"

// Domain and codes of a backup's errors (ISVaultBackup, ISBackupManifest). The description is
// the text the user is shown; a code tells a caller what kind of failure it was.
namespace ISErrors {
inline constexpr char16_t kBackupDomain[] = u"ISBackupErrorDomain";
enum BackupCode : int
{
    BackupCannotBegin = 1,     // one runs, the vault is busy, locked or has no catalogue
    BackupFolderRefused = 2,   // not a folder, the vault's, other files, another vault's backup
    BackupDiskFull = 3,        // the backup's disk or quota is full
    BackupWriteFailed = 4,     // a file in the backup could not be written
    BackupReadFailed = 5,      // a file could not be read
    BackupCatalogueFailed = 6, // the catalogue's snapshot could not be made or read
    BackupOlderFiles = 7,      // the vault holds files of the older cipher
    BackupDamaged = 8,         // the manifest is damaged or of another version
};

ISError backupError(BackupCode code, const QString &description);
// A write into the backup failed with the errno value: full disk or another write failure.
ISError backupWriteFailed(const QString &path, int errnoValue);
ISError backupReadFailed(const QString &path, const QString &reason);
} // namespace ISErrors

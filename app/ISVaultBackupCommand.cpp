/*
 * Runs one backup from start to end and turns its outcome into text and an exit code. The cheap
 * refusals come first (no vault, no catalogue, an unsuitable target), then the lock, and only then
 * the password. Once unlocked, the catalogue is opened and lent to the shared data center, and a
 * local event loop waits for the backup's result. The lock object lives until the function
 * returns, so it covers the unlock and the whole copy.
 */
#include "app/ISVaultBackupCommand.h"

#include "app/ISSingleInstance.h"
#include "app/ISVaultCheckCommand.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISManagedObjectModel.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "operations/ISVaultBackup.h"
#include "platform/ISPrivateFiles.h"
#include "platform/ISTerminal.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultFolders.h"
#include "vault/ISVaultKeyFile.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

namespace {

int notBackedUp(const QString &why)
{
    ISTerminal::writeError(why + u'\n');
    return ISVaultBackupCommand::NotBackedUp;
}

} // namespace

int ISVaultBackupCommand::run(const QString &folder)
{
    const bool registered = ISUserManager::isRegistered();
    // The order of the tests matters: the user manager is not asked for an orphaned vault unless a
    // "vault.key" exists.
    const bool orphaned = !registered && ISVaultKeyFile::exists() &&
                          ISUserManager::sharedISUserManager().hasOrphanedVault();
    if (!registered && !orphaned)
        return notBackedUp(qtTrId("IDS_CLI_NO_VAULT"));
    const QString storePath =
        QDir(ISVaultFolders::vaultFolder())
            .filePath(QString::fromUtf16(ISPersistentStoreCoordinator::kStoreFileName));
    ISPrivateFiles::Status status;
    if (!ISPrivateFiles::statNoFollow(storePath, &status, nullptr) || !status.exists)
        return notBackedUp(qtTrId("IDS_CLI_NO_VAULT"));
    // A relative folder counts from the working directory: "../b" given in /home/a becomes
    // /home/b.
    const QString target = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    ISError folderError;
    if (!ISVaultBackup::checkFolder(target, &folderError))
        return notBackedUp(folderError.description);

    // No running Hollowfern may write the vault while it is copied.
    ISSingleInstance instance(ISSingleInstance::runtimeFolder());
    // No files are handed over, but acquire() still asks a running process to come to the front
    // before this command gives up.
    switch (instance.acquire()) {
    case ISSingleInstance::Result::Primary:
        break;
    case ISSingleInstance::Result::AnotherRunning:
        return notBackedUp(qtTrId("IDS_CLI_RUNNING"));
    case ISSingleInstance::Result::Failed:
        return notBackedUp(qtTrId("IDS_SINGLE_INSTANCE_FAILED").arg(instance.lockFilePath()));
    }
    // unlock() has already written its reason, so only the exit code is translated here.
    if (ISVaultCheckCommand::unlock(orphaned) != ISVaultCheckCommand::Sound)
        return NotBackedUp;

    ISError storeError;
    std::unique_ptr<ISPersistentStoreCoordinator> coordinator =
        ISPersistentStoreCoordinator::addStore(ISManagedObjectModel::hollowfernModel(), storePath,
                                               &storeError);
    if (!coordinator)
        return notBackedUp(qtTrId("IDS_CLI_CATALOGUE_FAILED")
                               .arg(storeError.failureReason.isEmpty() ? storeError.description
                                                                       : storeError.failureReason));
    ISManagedObjectContext main(coordinator.get());
    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    // The data center is shared and outlives this function, while the context is a local: each
    // return from here on must first take the pointer back.
    dataCenter->setMainManagedObjectContext(&main);

    ISVaultBackupResult result;
    {
        ISVaultBackup backup;
        QEventLoop loop;
        // The result is copied out because the backup is destroyed at the end of this block. The
        // signal has to arrive while the loop runs, since a quit() before exec() has no effect.
        QObject::connect(&backup, &ISVaultBackup::finished, &loop,
                         [&](const ISVaultBackupResult &finished) {
                             result = finished;
                             loop.quit();
                         });
        ISError error;
        if (!backup.start(target, &error)) {
            dataCenter->setMainManagedObjectContext(nullptr);
            return notBackedUp(error.description);
        }
        loop.exec();
    }
    dataCenter->setMainManagedObjectContext(nullptr);

    using Outcome = ISVaultBackupResult::Outcome;
    switch (result.outcome) {
    case Outcome::Done:
    case Outcome::DoneWithProblems: {
        // The photo count goes in as the number that selects the plural form; the three arg()
        // calls then fill the remaining places in order: copied, kept, removed.
        QString text = qtTrId("IDS_BACKUP_DONE", int(result.photoCount))
                           .arg(result.filesCopied)
                           .arg(result.filesKept)
                           .arg(result.filesRemoved) +
                       u'\n';
        if (result.outcome == Outcome::DoneWithProblems) {
            text += qtTrId("IDS_BACKUP_DONE_WITH_PROBLEMS") + u'\n';
            for (const QString &problem : std::as_const(result.problems))
                text += QStringLiteral("  ") + problem + u'\n';
        }
        ISTerminal::writeOutput(text);
        return result.outcome == Outcome::Done ? Done : DoneWithProblems;
    }
    case Outcome::Stopped:
        return notBackedUp(qtTrId("IDS_BACKUP_STOPPED"));
    // Failed is the outcome that carries an error to show, so it leaves the switch for the message
    // below.
    case Outcome::Failed:
        break;
    }
    return notBackedUp(qtTrId("IDS_BACKUP_FAILED").arg(result.error.description));
}

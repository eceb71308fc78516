#include "app/ISVaultCheckCommand.h"

#include "app/ISAppLog.h"
#include "app/ISSingleInstance.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISManagedObjectModel.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "operations/ISVaultCheck.h"
#include "platform/ISPrivateFiles.h"
#include "platform/ISTerminal.h"
#include "vault/ISSecretBytes.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultKeyFile.h"
#include "vault/ISWrappedKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

int notChecked(const QString &why)
{
    ISTerminal::writeError(why + u'\n');
    return ISVaultCheckCommand::NotChecked;
}

// The password, read and checked as the lock screen does (or, when the key file is missing or
// damaged, as the application opens such a vault: with "vault.key"), writing nothing; every copy
// of it is wiped before this returns.
int unlock(bool orphaned)
{
    QByteArray line;
    const bool read = ISTerminal::readSecretLine(qtTrId("IDS_CLI_PASSWORD_PROMPT"), &line);
    QString password = QString::fromUtf8(line);
    ISSecretBytes::wipe(line);
    if (!read || password.isEmpty()) {
        ISSecretBytes::wipe(password);
        return notChecked(qtTrId("IDS_CLI_NO_PASSWORD"));
    }
    ISUserManager &users = ISUserManager::sharedISUserManager();
    if (orphaned) {
        QString error;
        const ISUserManager::OpenResult result = users.unlockFromVaultKeyFile(password, &error);
        ISSecretBytes::wipe(password);
        if (result == ISUserManager::OpenResult::WrongPassword)
            return notChecked(qtTrId("IDS_CLI_WRONG_PASSWORD"));
        if (result != ISUserManager::OpenResult::Opened)
            return notChecked(error);
        return ISVaultCheckCommand::Sound;
    }
    // The check changes nothing: a "vault.key" to mend is reported, not written.
    users.setRepairsAtUnlock(false);
    bool isCorrect = false;
    const bool checked = users.verifyPassword(password, &isCorrect);
    users.setRepairsAtUnlock(true);
    ISSecretBytes::wipe(password);
    if (!checked)
        return notChecked(qtTrId("IDS_CLI_KEY_FILE_UNREADABLE"));
    if (!isCorrect)
        return notChecked(qtTrId("IDS_CLI_WRONG_PASSWORD"));
    return ISVaultCheckCommand::Sound;
}

// What the two copies of the vault key say, as findings: the unlock that would mend them is
// the application's.
QList<ISVaultCheckFinding> keyFindings(bool orphaned)
{
    const QString written = qtTrId("IDS_CHECK_WRITTEN_AT_UNLOCK");
    if (orphaned) {
        const QString keyFile = ISUserManager::userStorage(u"Hollowfern.USD"_s);
        return {{ISVaultCheckFinding::KeyFileMissing, {}, {}, {}, keyFile, written}};
    }
    if (!ISUserManager::sharedISUserManager().hasVaultKey())
        return {}; // a vault of the older kind has no "vault.key"
    ISVaultKeyFile::Status status = ISVaultKeyFile::Status::Missing;
    QString problem;
    const std::optional<ISWrappedKey> onDisk = ISVaultKeyFile::read(&status, &problem);
    if (status == ISVaultKeyFile::Status::Missing)
        problem = qtTrId("IDS_CHECK_MISSING");
    if (onDisk) {
        // Out of step with the key file (a password change cut off between its two writes).
        const std::optional<QVariantMap> info = ISUserManager::sharedISUserManager().userKeyInfo();
        const std::optional<ISWrappedKey> keyFile =
            info ? ISWrappedKey::fromDictionary(*info, nullptr) : std::nullopt;
        if (!keyFile || onDisk->samePassword(*keyFile))
            return {};
        problem = qtTrId("IDS_CHECK_OUT_OF_STEP");
    }
    return {{ISVaultCheckFinding::VaultKeyDamaged,
             {},
             {},
             {},
             ISVaultKeyFile::path(),
             problem + u"; "_s + written}};
}

int printed(const ISVaultCheckReport &report)
{
    ISTerminal::writeOutput(report.text());
    if (report.isSound())
        return ISVaultCheckCommand::Sound;
    return report.isChecked() ? ISVaultCheckCommand::ProblemsFound
                              : ISVaultCheckCommand::NotChecked;
}

} // namespace

int ISVaultCheckCommand::run(QCoreApplication &application)
{
    (void)application;
    // As the application finds a vault: by its key file, or by "vault.key" when the key file is
    // missing or damaged.
    const bool registered = ISUserManager::isRegistered();
    // Loading the key file makes its folder: not where there is no vault at all.
    const bool orphaned = !registered && ISVaultKeyFile::exists() &&
                          ISUserManager::sharedISUserManager().hasOrphanedVault();
    if (!registered && !orphaned)
        return notChecked(qtTrId("IDS_CLI_NO_VAULT"));
    const QString vaultFolder = ISVaultFolders::vaultFolder();
    const QString storePath =
        QDir(vaultFolder)
            .filePath(QString::fromUtf16(ISPersistentStoreCoordinator::kStoreFileName));
    ISPrivateFiles::Status status;
    if (!ISPrivateFiles::statNoFollow(storePath, &status, nullptr) || !status.exists)
        return notChecked(qtTrId("IDS_CLI_NO_VAULT"));

    // No running Hollowfern may write the vault while it is read.
    ISSingleInstance instance(ISSingleInstance::runtimeFolder());
    switch (instance.acquire()) {
    case ISSingleInstance::Result::Primary:
        break;
    case ISSingleInstance::Result::AnotherRunning:
        return notChecked(qtTrId("IDS_CLI_RUNNING"));
    case ISSingleInstance::Result::Failed:
        return notChecked(qtTrId("IDS_SINGLE_INSTANCE_FAILED").arg(instance.lockFilePath()));
    }

    if (const int unlocked = unlock(orphaned); unlocked != Sound)
        return unlocked;
    const QList<ISVaultCheckFinding> keyProblems = keyFindings(orphaned);

    // The catalogue as it is: unlike a start of the application, no import journal is dealt
    // with, so the check changes nothing.
    ISError storeError;
    std::unique_ptr<ISPersistentStoreCoordinator> coordinator =
        ISPersistentStoreCoordinator::addStore(ISManagedObjectModel::hollowfernModel(), storePath,
                                               &storeError);
    if (!coordinator) {
        if (storeError.code == ISErrors::StoreDamaged) {
            ISVaultCheckReport report;
            report.checkDate = QDate::currentDate();
            QStringList problems;
            QString checkError;
            // Known damaged, so the answer is false; the list is what is wanted, and a read error
            // only loses its detail.
            if (!ISPersistentStoreCoordinator::checkIntegrity(storePath, &problems, &checkError) &&
                !checkError.isEmpty())
                qCWarning(lcApp, "ISVaultCheckCommand: the damage could not be listed: %s",
                          qPrintable(checkError));
            report.findings.append({ISVaultCheckFinding::CatalogueDamaged,
                                    {},
                                    {},
                                    {},
                                    storePath,
                                    problems.join(u"; "_s)});
            report.findings.append(keyProblems);
            return printed(report);
        }
        // A full disk or a folder that cannot be written: the check could not be made.
        return notChecked(qtTrId("IDS_CLI_CATALOGUE_FAILED")
                              .arg(storeError.failureReason.isEmpty() ? storeError.description
                                                                      : storeError.failureReason));
    }
    ISManagedObjectContext main(coordinator.get());
    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    dataCenter->setMainManagedObjectContext(&main);

    ISVaultCheck::Folders folders;
    folders.storePath = storePath;
    folders.vaultFolder = vaultFolder;
    folders.payloadFolder = QDir(vaultFolder).filePath(u"ISF.package"_s);
    folders.thumbnailFolder = QDir(vaultFolder).filePath(u"IST.package"_s);

    ISVaultCheck check;
    ISVaultCheckReport report;
    QEventLoop loop;
    QObject::connect(&check, &ISVaultCheck::checkFinished, &loop,
                     [&](const ISVaultCheckReport &finished) {
                         report = finished;
                         loop.quit();
                     });
    QString error;
    if (!check.start(folders, &error)) {
        dataCenter->setMainManagedObjectContext(nullptr);
        return notChecked(error);
    }
    loop.exec();
    dataCenter->setMainManagedObjectContext(nullptr);
    if (report.isChecked())
        report.findings.append(keyProblems);
    return printed(report);
}

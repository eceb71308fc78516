/*
 * Checks a vault from the terminal, either the user's own or one in another folder, and prints a
 * report. The own vault is found through the user manager, locked against a running process and
 * opened by unlock(), which the backup command uses too. A vault elsewhere takes no lock and is
 * opened by unlockFolder() from the "vault.key" inside it. Both ways then meet: the catalogue is
 * opened, the check runs in a local event loop, and findings about the key files are added to its
 * report. Helpers write their own error text, so callers just pass the code on.
 */
#include "app/ISVaultCheckCommand.h"

#include "app/ISAppLog.h"
#include "app/ISSingleInstance.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISManagedObjectModel.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "operations/ISVaultCheck.h"
#include "platform/ISPrivateFiles.h"
#include "platform/ISPropertyList.h"
#include "platform/ISTerminal.h"
#include "vault/ISMediaKey.h"
#include "vault/ISSecretBytes.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultFolders.h"
#include "vault/ISVaultKeyFile.h"
#include "vault/ISWrappedKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

int notChecked(const QString &why)
{
    ISTerminal::writeError(why + u'\n');
    return ISVaultCheckCommand::NotChecked;
}

} // namespace

// Answers Sound once the vault is open, or NotChecked with the reason already written. The caller
// decides beforehand whether the vault is orphaned, as that selects which file the password is
// tried on.
int ISVaultCheckCommand::unlock(bool orphaned)
{
    QByteArray line;
    const bool read = ISTerminal::readSecretLine(qtTrId("IDS_CLI_PASSWORD_PROMPT"), &line);
    QString password = QString::fromUtf8(line);
    // The raw line is wiped as soon as it is decoded; the decoded password is wiped on each path
    // below, before the result is looked at.
    ISSecretBytes::wipe(line);
    if (!read || password.isEmpty()) {
        ISSecretBytes::wipe(password);
        return notChecked(qtTrId("IDS_CLI_NO_PASSWORD"));
    }
    ISUserManager &users = ISUserManager::sharedISUserManager();
    // Without a usable key file the password is tried on "vault.key". A wrong password has its own
    // message; any other failure brings its text in error.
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
    // Two answers come back: the return value says whether the password could be tested at all,
    // isCorrect whether it matched. An unreadable key file is thus not reported as a wrong
    // password.
    const bool checked = users.verifyPassword(password, &isCorrect);
    // The user manager is shared, so repairs are switched on again before either failure can
    // return.
    users.setRepairsAtUnlock(true);
    ISSecretBytes::wipe(password);
    if (!checked)
        return notChecked(qtTrId("IDS_CLI_KEY_FILE_UNREADABLE"));
    if (!isCorrect)
        return notChecked(qtTrId("IDS_CLI_WRONG_PASSWORD"));
    return ISVaultCheckCommand::Sound;
}

// The password of a vault folder of its own (a backup, a copy), checked against its "vault.key"
// and its vault key installed; writes nothing.
int ISVaultCheckCommand::unlockFolder(const QString &vaultFolder)
{
    const QString keyPath = QDir(vaultFolder).filePath(ISVaultKeyFile::fileName());
    QFile file(keyPath);
    QByteArray bytes;
    QString reason;
    int errorNumber = 0;
    std::optional<ISWrappedKey> record;
    // The record is set only if opening, reading, parsing and decoding all succeed. A failure at
    // any step ends with the same message, before a password is asked for.
    if (ISPrivateFiles::openRegularForReading(file, nullptr, &reason) &&
        ISPrivateFiles::readAll(file, &bytes, &errorNumber))
        if (const std::optional<QVariantMap> dictionary = ISPropertyList::parse(bytes))
            record = ISWrappedKey::fromDictionary(*dictionary, &reason);
    if (!record)
        return notChecked(qtTrId("IDS_CLI_NO_VAULT_KEY").arg(QDir::toNativeSeparators(keyPath)));
    QByteArray line;
    const bool read = ISTerminal::readSecretLine(qtTrId("IDS_CLI_PASSWORD_PROMPT"), &line);
    if (!read || line.isEmpty()) {
        ISSecretBytes::wipe(line);
        return notChecked(qtTrId("IDS_CLI_NO_PASSWORD"));
    }
    // The record is opened with the bytes as read, without the decoding to a QString that unlock()
    // does. No keys means that the password did not fit.
    const std::optional<ISWrappedKey::Keys> keys = record->open(line);
    ISSecretBytes::wipe(line);
    if (!keys)
        return notChecked(qtTrId("IDS_CLI_WRONG_PASSWORD"));
    // The requirement is set before the key is installed and stays set afterwards, so it also
    // holds for the check that follows.
    ISMediaKey::setVaultKeyRequired(true);
    if (!ISMediaKey::install(keys->vaultKey))
        return notChecked(qtTrId("IDS_VAULT_NOT_UNLOCKED"));
    return Sound;
}

namespace {

// What the two copies of the vault key say, as findings: the unlock that would mend them is
// the application's.
QList<ISVaultCheckFinding> keyFindings(bool orphaned)
{
    const QString written = qtTrId("IDS_CHECK_WRITTEN_AT_UNLOCK");
    // Here "vault.key" has just opened the vault, so the one thing to report is the key file.
    if (orphaned) {
        const QString keyFile = ISUserManager::userStorage(u"Hollowfern.USD"_s);
        return {{ISVaultCheckFinding::KeyFileMissing, {}, {}, {}, keyFile, written}};
    }
    if (!ISUserManager::sharedISUserManager().hasVaultKey())
        return {}; // a vault of the older kind has no "vault.key"
    ISVaultKeyFile::Status status = ISVaultKeyFile::Status::Missing;
    QString problem;
    const std::optional<ISWrappedKey> onDisk = ISVaultKeyFile::read(&status, &problem);
    // The text for a missing file is set here; for a file that is there but unusable, the text
    // from read() is kept.
    if (status == ISVaultKeyFile::Status::Missing)
        problem = qtTrId("IDS_CHECK_MISSING");
    if (onDisk) {
        // Out of step with the key file (a password change cut off between its two writes).
        const std::optional<QVariantMap> info = ISUserManager::sharedISUserManager().userKeyInfo();
        const std::optional<ISWrappedKey> keyFile =
            info ? ISWrappedKey::fromDictionary(*info, nullptr) : std::nullopt;
        // With no record in the key file there is nothing to compare, and no finding is made.
        // After a password change that reached only one of the two files, samePassword() is false
        // and the finding below is reported.
        if (!keyFile || onDisk->samePassword(*keyFile))
            return {};
        problem = qtTrId("IDS_CHECK_OUT_OF_STEP");
    }
    // A missing, an unreadable and an out-of-step "vault.key" share this kind of finding; the
    // problem text tells them apart.
    return {{ISVaultCheckFinding::VaultKeyDamaged,
             {},
             {},
             {},
             ISVaultKeyFile::path(),
             problem + u"; "_s + written}};
}

// Soundness is asked first, so what remains is either a completed check that found problems or one
// that could not be completed.
int printed(const ISVaultCheckReport &report)
{
    ISTerminal::writeOutput(report.text());
    if (report.isSound())
        return ISVaultCheckCommand::Sound;
    return report.isChecked() ? ISVaultCheckCommand::ProblemsFound
                              : ISVaultCheckCommand::NotChecked;
}

} // namespace

int ISVaultCheckCommand::run(QCoreApplication &application, const QString &folder)
{
    (void)application;
    const QString ownVault = QDir::cleanPath(ISVaultFolders::vaultFolder());
    // An empty folder means the user's own vault. Canonical paths are compared below, so a
    // symbolic link to the own vault still counts as the own vault and gets the lock. A folder
    // that does not exist has an empty canonical path; beside an existing own vault it counts as
    // another folder and is refused when its catalogue is not found.
    const QString given =
        folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Another vault folder (a backup, a copy) opens with its own "vault.key".
    const bool elsewhere = !given.isEmpty() && QFileInfo(given).canonicalFilePath() !=
                                                   QFileInfo(ownVault).canonicalFilePath();
    // As the application finds a vault: by its key file, or by "vault.key" when the key file is
    // missing or damaged.
    const bool registered = !elsewhere && ISUserManager::isRegistered();
    // Loading the key file makes its folder: not where there is no vault at all.
    const bool orphaned = !elsewhere && !registered && ISVaultKeyFile::exists() &&
                          ISUserManager::sharedISUserManager().hasOrphanedVault();
    if (!elsewhere && !registered && !orphaned)
        return notChecked(qtTrId("IDS_CLI_NO_VAULT"));
    const QString vaultFolder = elsewhere ? given : ownVault;
    const QString storePath =
        QDir(vaultFolder)
            .filePath(QString::fromUtf16(ISPersistentStoreCoordinator::kStoreFileName));
    ISPrivateFiles::Status status;
    // Tested before the lock and the password, so a folder without a catalogue is refused without
    // a prompt.
    if (!ISPrivateFiles::statNoFollow(storePath, &status, nullptr) || !status.exists)
        return notChecked(
            elsewhere
                ? qtTrId("IDS_CLI_NO_VAULT_IN_FOLDER").arg(QDir::toNativeSeparators(vaultFolder))
                : qtTrId("IDS_CLI_NO_VAULT"));

    // No running Hollowfern may write the vault while it is read.
    ISSingleInstance instance(ISSingleInstance::runtimeFolder());
    // For a folder elsewhere acquire() is not called: the lock guards the user's own vault, and a
    // running application does not stand in the way of checking a copy.
    switch (elsewhere ? ISSingleInstance::Result::Primary : instance.acquire()) {
    case ISSingleInstance::Result::Primary:
        break;
    case ISSingleInstance::Result::AnotherRunning:
        return notChecked(qtTrId("IDS_CLI_RUNNING"));
    case ISSingleInstance::Result::Failed:
        return notChecked(qtTrId("IDS_SINGLE_INSTANCE_FAILED").arg(instance.lockFilePath()));
    }

    if (elsewhere) {
        if (const int unlocked = unlockFolder(vaultFolder); unlocked != Sound)
            return unlocked;
    } else if (const int unlocked = unlock(orphaned); unlocked != Sound) {
        return unlocked;
    }
    // A vault elsewhere is not compared with the user's key file, which belongs to the own vault.
    const QList<ISVaultCheckFinding> keyProblems =
        elsewhere ? QList<ISVaultCheckFinding>() : keyFindings(orphaned);

    // The catalogue as it is: unlike a start of the application, no import journal is dealt
    // with, so the check changes nothing.
    ISError storeError;
    std::unique_ptr<ISPersistentStoreCoordinator> coordinator =
        ISPersistentStoreCoordinator::addStore(ISManagedObjectModel::hollowfernModel(), storePath,
                                               &storeError);
    if (!coordinator) {
        // A damaged catalogue is itself a result of the check, so a report is put together by hand
        // instead of giving up.
        if (storeError.code == ISErrors::StoreDamaged) {
            ISVaultCheckReport report;
            report.checkDate = QDate::currentDate();
            QStringList problems;
            QString checkError;
            // If the damage cannot be listed, that is only logged; the finding is still reported,
            // with whatever problems were collected.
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
    // The data center keeps a pointer to a local context, so it is reset both when the check does
    // not start and when it has finished.
    dataCenter->setMainManagedObjectContext(&main);

    ISVaultCheck::Folders folders;
    folders.storePath = storePath;
    folders.vaultFolder = vaultFolder;
    folders.payloadFolder = QDir(vaultFolder).filePath(u"ISF.package"_s);
    folders.thumbnailFolder = QDir(vaultFolder).filePath(u"IST.package"_s);

    ISVaultCheck check;
    ISVaultCheckReport report;
    QEventLoop loop;
    // The report is copied before the loop ends. The signal must come while exec() runs, because
    // an earlier quit() would be lost.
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
    // Key findings join only a completed check; an incomplete one is printed as it came and
    // answers NotChecked.
    if (report.isChecked())
        report.findings.append(keyProblems);
    return printed(report);
}

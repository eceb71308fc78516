#include "app/ISVaultCheckCommand.h"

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

// The password, read and checked; every copy of it is wiped before this returns.
int unlock()
{
    QByteArray line;
    const bool read = ISTerminal::readSecretLine(qtTrId("IDS_CLI_PASSWORD_PROMPT"), &line);
    QString password = QString::fromUtf8(line);
    ISSecretBytes::wipe(line);
    if (!read || password.isEmpty()) {
        ISSecretBytes::wipe(password);
        return notChecked(qtTrId("IDS_CLI_NO_PASSWORD"));
    }
    bool isCorrect = false;
    const bool checked = ISUserManager::sharedISUserManager().verifyPassword(password, &isCorrect);
    ISSecretBytes::wipe(password);
    if (!checked)
        return notChecked(qtTrId("IDS_CLI_KEY_FILE_UNREADABLE"));
    if (!isCorrect)
        return notChecked(qtTrId("IDS_CLI_WRONG_PASSWORD"));
    return ISVaultCheckCommand::Sound;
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
    if (!ISUserManager::isRegisted())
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

    if (const int unlocked = unlock(); unlocked != Sound)
        return unlocked;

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
            ISPersistentStoreCoordinator::checkIntegrity(storePath, &problems);
            report.findings.append({ISVaultCheckFinding::CatalogueDamaged,
                                    {},
                                    {},
                                    {},
                                    storePath,
                                    problems.join(u"; "_s)});
            return printed(report);
        }
        return notChecked(qtTrId("IDS_CLI_CATALOGUE_FAILED").arg(storeError.description));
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
    return printed(report);
}

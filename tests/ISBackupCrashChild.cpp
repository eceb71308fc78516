// The child process of tst_ISVaultBackup: backs the vault of its environment, opened as the
// application opens it, up into a folder, and dies on the spot (no destructor, no flush, like a
// kill) the count-th time the backup reaches the given step.
//
// Usage: ISBackupCrashChild <snapshot|copy|verify|place-catalogue|write-manifest|remove-deleted|
//                            finish|never> <count> <folder>; the password on standard input.
// Exit code: ISCrashPoint::kCrashed when it died at the step, 0 when the backup ended done, 4
// when it ended otherwise, 3 when the vault could not be opened.

#include "ISCrashPoint.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISStoreStack.h"
#include "operations/ISVaultBackup.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISStringTable.h"
#include "vault/ISUserManager.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTextStream>

#include <memory>

using Step = ISVaultBackup::Step;
using Crash = ISCrashPoint::At<Step>;

int main(int argc, char *argv[])
{
    if (argc != 4)
        return 2;
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    ISStringTable::install();
    const QByteArray name = argv[1];
    const std::pair<const char *, Step> steps[] = {
        {"snapshot", Step::Snapshot},
        {"copy", Step::Copy},
        {"verify", Step::Verify},
        {"place-catalogue", Step::PlaceCatalogue},
        {"write-manifest", Step::WriteManifest},
        {"remove-deleted", Step::RemoveDeleted},
        {"finish", Step::Finish},
    };
    std::optional<Step> dieAt;
    for (const auto &[text, step] : steps)
        if (name == text)
            dieAt = step;
    Crash::choose(dieAt, QByteArray(argv[2]).toInt());
    ISVaultBackup::setStepHook(&Crash::reach);

    QTextStream in(stdin);
    const QString password = in.readLine();
    bool isCorrect = false;
    if (!ISUserManager::sharedISUserManager().verifyPassword(password, &isCorrect) || !isCorrect)
        return 3;
    auto stack = std::make_unique<ISStoreStack>(ISUserManager::databaseFilesDirectory(),
                                                ISUserManager::applicationFilesDirectory());
    if (!stack->managedObjectContext())
        return 3;
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(stack->managedObjectContext());

    bool done = false;
    {
        ISVaultBackup backup;
        QEventLoop loop;
        QObject::connect(&backup, &ISVaultBackup::finished, &loop,
                         [&](const ISVaultBackupResult &result) {
                             done = result.outcome == ISVaultBackupResult::Outcome::Done;
                             loop.quit();
                         });
        ISError error;
        if (!backup.start(QString::fromLocal8Bit(argv[3]), &error)) {
            qWarning("%s", qPrintable(error.description));
            return 4;
        }
        loop.exec();
    }
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    return done ? 0 : 4;
}

// The child process of tst_ISVaultMoveCrash: moves the vault of its environment, opened as the
// application opens it, into a folder, and dies on the spot (no destructor, no flush, like a
// kill) as the move begins the given step.
//
// Usage: ISVaultMoveCrashChild <copy|verify|rewrite|record|switch|remove-old|finish|never> <folder>
//        ISVaultMoveCrashChild <copy|verify|rewrite|commit|finish|never> <vault folder> copy-in
// The second form copies the vault folder given into the default place instead (copyIn).
// Exit code: ISCrashPoint::kCrashed when it died at the step, 0 when the move ended with the vault
// moved, 4 when it ended otherwise.

#include "ISCrashPoint.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISStoreStack.h"
#include "operations/ISVaultMover.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISStringTable.h"
#include "vault/ISUserManager.h"

#include <QEventLoop>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>

int main(int argc, char *argv[])
{
    if (argc != 3 && argc != 4)
        return 2;
    const bool copyIn = argc == 4 && QByteArray(argv[3]) == "copy-in";
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    ISStringTable::install();
    using Step = ISVaultMover::Step;
    const QByteArray name = argv[1];
    std::optional<Step> dieAt;
    const std::pair<const char *, Step> steps[] = {
        {"copy", Step::Copy},     {"verify", Step::Verify}, {"rewrite", Step::Rewrite},
        {"record", Step::Record}, {"switch", Step::Switch}, {"remove-old", Step::RemoveOld},
        {"finish", Step::Finish}, {"commit", Step::Commit},
    };
    for (const auto &[text, step] : steps)
        if (name == text)
            dieAt = step;

    // A copy in comes before any catalogue is open.
    std::unique_ptr<ISStoreStack> stack;
    if (!copyIn) {
        stack = std::make_unique<ISStoreStack>(ISUserManager::databaseFilesDirectory(),
                                               ISUserManager::applicationFilesDirectory());
        if (!stack->managedObjectContext())
            return 3;
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(
            stack->managedObjectContext());
    }

    bool moved = false;
    {
        ISVaultMover mover;
        mover.setSwitcher([&stack](const QString &vaultFolder, QString *error) {
            auto next = std::make_unique<ISStoreStack>(vaultFolder,
                                                       ISUserManager::applicationFilesDirectory());
            QList<ISError> errors;
            ISManagedObjectContext *context = next->managedObjectContext(&errors);
            if (!context) {
                *error = errors.value(0).description;
                return false;
            }
            ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(context);
            stack = std::move(next);
            return true;
        });
        mover.setStepHook([dieAt](Step step) {
            if (step == dieAt)
                std::_Exit(ISCrashPoint::kCrashed);
        });
        QEventLoop loop;
        QObject::connect(&mover, &ISVaultMover::finished, &loop,
                         [&](bool hasMoved, bool, const QString &) {
                             moved = hasMoved;
                             loop.quit();
                         });
        QString error;
        const QString folder = QString::fromLocal8Bit(argv[2]);
        ISError copyError;
        if (!(copyIn ? mover.copyIn(folder, &copyError) : mover.moveTo(folder, &error))) {
            qWarning("%s", qPrintable(copyIn ? copyError.description : error));
            return 4;
        }
        loop.exec();
    }
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    return moved ? 0 : 4;
}

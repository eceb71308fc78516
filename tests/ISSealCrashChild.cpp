// The child process of tst_ISVaultSealer: seals the older photos of the vault of its
// environment, opened as the application opens it, under the vault key given in hex, and dies
// on the spot (no destructor, no flush, like a kill) when sealing reaches the given step for the
// given time.
//
// Usage: ISSealCrashChild <journal|copy|switched|removed|references|values|
//        compacted> <count>
//        <vault key in hex>
// Exit code: ISCrashPoint::kCrashed when it died at the step, 0 when sealing ended without reaching
// it.

#include "ISCrashPoint.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISStoreStack.h"
#include "operations/ISVaultSealer.h"
#include "platform/ISApplicationInfo.h"
#include "vault/ISMediaKey.h"
#include "vault/ISUserManager.h"

#include <QGuiApplication>

#include <cstdlib>

namespace {

using Crash = ISCrashPoint::At<ISVaultSealer::Step>;

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4)
        return 2;
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    using Step = ISVaultSealer::Step;
    const QByteArray step = argv[1];
    std::optional<ISVaultSealer::Step> point;
    if (step == "journal")
        point = Step::JournalWritten;
    else if (step == "copy")
        point = Step::CopyWritten;
    else if (step == "switched")
        point = Step::RecordsSwitched;
    else if (step == "removed")
        point = Step::OldFilesRemoved;
    else if (step == "references")
        point = Step::ReferencesStored;
    else if (step == "values")
        point = Step::ValuesSealed;
    else if (step == "compacted")
        point = Step::Compacted;
    Crash::choose(point, std::atoi(argv[2]));
    ISVaultSealer::setStepHook(Crash::reach);

    ISMediaKey::setVaultKeyRequired(true);
    if (!ISMediaKey::install(ISSecretBytes(QByteArray::fromHex(argv[3]))))
        return 3;
    ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                       ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    if (!main)
        return 3;
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    int result = 5;
    {
        ISVaultSealer sealer;
        QObject::connect(&sealer, &ISVaultSealer::finished, &app, [&](qint64 failures) {
            result = failures == 0 ? 0 : 4;
            app.exit(result);
        });
        sealer.start();
        if (sealer.isRunning())
            result = app.exec();
    }
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    return result;
}

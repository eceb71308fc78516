// The child process of tst_ISDeleteCrash: deletes the first photos of the vault of its
// environment, opened as the application opens it, and dies on the spot (no destructor, no
// flush, like a kill) when the deletion reaches the given milestone for the given time.
//
// Usage: ISDeleteCrashChild <journal|saved|removed|never> <count> <photos to delete>
// Exit code: ISCrashPoint::kCrashed when it died at the milestone, 0 when the deletion ended
// without reaching it.

#include "ISCrashPoint.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "operations/ISBatchProcessController.h"
#include "platform/ISApplicationInfo.h"
#include "vault/ISUserManager.h"

#include <QEventLoop>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>

namespace {

using Crash = ISCrashPoint::At<ISBatchProcessController::Milestone>;

class Delegate : public ISBatchProcessControllerDelegate
{
public:
    void processFinished(ISBatchProcessController *, int, const ISBatchProcessed &) override
    {
        loop.quit();
    }
    QEventLoop loop;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4)
        return 2;
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    using Milestone = ISBatchProcessController::Milestone;
    const QByteArray milestone = argv[1];
    std::optional<ISBatchProcessController::Milestone> point;
    if (milestone == "journal")
        point = Milestone::JournalWritten;
    else if (milestone == "saved")
        point = Milestone::RecordsSaved;
    else if (milestone == "removed")
        point = Milestone::FileRemoved;
    Crash::choose(point, std::atoi(argv[2]));
    ISBatchProcessController::setMilestoneHook(Crash::reach);

    ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                       ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    if (!main)
        return 3;
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    QStringList ids;
    for (const ISPhotoFile *record : main->fetch<ISPhotoFile>())
        ids.append(record->fileID());
    std::sort(ids.begin(), ids.end());
    {
        Delegate delegate;
        ISBatchProcessController controller(&delegate);
        controller.batchProcess(ids.mid(0, std::atoi(argv[3])),
                                ISBatchProcessController::DeleteFiles);
        delegate.loop.exec();
    }
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    return 0;
}

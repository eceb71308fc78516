// The child process of tst_ISDeleteCrash: deletes the first photos of the vault of its
// environment, opened as the application opens it, and dies on the spot (no destructor, no
// flush, like a kill) when the deletion reaches the given milestone for the given time.
//
// Usage: ISDeleteCrashChild <journal|saved|removed|never> <count> <photos to delete>
// Exit code: kCrashed when it died at the milestone, 0 when the deletion ended without reaching
// it.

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
#include <atomic>
#include <cstdlib>

namespace {

constexpr int kCrashed = 86;

std::optional<ISBatchProcessController::Milestone> g_milestone;
int g_count = 0;
std::atomic<int> g_reached{0};

void dieAtMilestone(ISBatchProcessController::Milestone milestone)
{
    if (milestone == g_milestone && ++g_reached == g_count)
        std::_Exit(kCrashed);
}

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
    if (milestone == "journal")
        g_milestone = Milestone::JournalWritten;
    else if (milestone == "saved")
        g_milestone = Milestone::RecordsSaved;
    else if (milestone == "removed")
        g_milestone = Milestone::FileRemoved;
    g_count = std::atoi(argv[2]);
    ISBatchProcessController::setMilestoneHook(dieAtMilestone);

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

// The child process of tst_ISImportCrash: imports every photo of a folder into the vault of its
// environment, opened as the application opens it, and dies on the spot (no destructor, no
// flush, like a kill) when the import reaches the given milestone for the given time.
//
// Usage: ISImportCrashChild <payload|will-save|saved|never> <count> <folder>
// Exit code: kCrashed when it died at the milestone, 0 when the import ended without reaching it.

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISStoreStack.h"
#include "operations/ISImportController.h"
#include "operations/ISImportOperation.h"
#include "platform/ISApplicationInfo.h"
#include "vault/ISUserManager.h"

#include <QDir>
#include <QGuiApplication>

#include <atomic>
#include <cstdlib>

namespace {

constexpr int kCrashed = 86;

std::optional<ISImportOperation::Milestone> g_milestone;
int g_count = 0;
std::atomic<int> g_reached{0};

void dieAtMilestone(ISImportOperation::Milestone milestone)
{
    if (milestone == g_milestone && ++g_reached == g_count)
        std::_Exit(kCrashed);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4)
        return 2;
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    using Milestone = ISImportOperation::Milestone;
    const QByteArray milestone = argv[1];
    if (milestone == "payload")
        g_milestone = Milestone::PayloadWritten;
    else if (milestone == "will-save")
        g_milestone = Milestone::BatchWillSave;
    else if (milestone == "saved")
        g_milestone = Milestone::BatchSaved;
    g_count = std::atoi(argv[2]);
    ISImportOperation::setMilestoneHook(dieAtMilestone);

    ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                       ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    if (!main)
        return 3;
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    QList<QUrl> items;
    for (const QFileInfo &info :
         QDir(QString::fromLocal8Bit(argv[3])).entryInfoList(QDir::Files, QDir::Name))
        items.append(QUrl::fromLocalFile(info.filePath()));
    {
        ISImportController controller;
        controller.import(items, false);
    }
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    return 0;
}

// The child process of tst_ISImportCrash: imports every photo of a folder into the vault of its
// environment, opened as the application opens it, and dies on the spot (no destructor, no
// flush, like a kill) when the import reaches the given milestone for the given time.
//
// Usage: ISImportCrashChild <payload|will-save|saved|never> <count> <folder>
// Exit code: ISCrashPoint::kCrashed when it died at the milestone, 0 when the import ended without
// reaching it.

#include "ISCrashPoint.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISStoreStack.h"
#include "operations/ISImportController.h"
#include "operations/ISImportOperation.h"
#include "platform/ISApplicationInfo.h"
#include "vault/ISUserManager.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdlib>

namespace {

using Crash = ISCrashPoint::At<ISImportOperation::Milestone>;

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4)
        return 2;
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    using Milestone = ISImportOperation::Milestone;
    const QByteArray milestone = argv[1];
    std::optional<ISImportOperation::Milestone> point;
    if (milestone == "payload")
        point = Milestone::PayloadWritten;
    else if (milestone == "will-save")
        point = Milestone::BatchWillSave;
    else if (milestone == "saved")
        point = Milestone::BatchSaved;
    Crash::choose(point, std::atoi(argv[2]));
    ISImportOperation::setMilestoneHook(Crash::reach);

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

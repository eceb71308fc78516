#include "operations/ISImportOperation.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISImportJournal.h"
#include "catalogue/ISPhotoFile.h"
#include "platform/ISThumbnailService.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISUserManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

using namespace Qt::StringLiterals;

void ISImportOperation::setDidSaveObserver(ISManagedObjectContext::DidSaveObserver observer)
{
    m_didSaveObserver = std::move(observer);
}

void ISImportOperation::main()
{
    if (isCancelled())
        return;
    // The data center merges this context's save into the main context on the main thread.
    std::unique_ptr<ISManagedObjectContext> context =
        ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
    if (!context)
        return;
    if (m_didSaveObserver)
        context->addDidSaveObserver(m_didSaveObserver);

    const QString thumbnailFolder = ISUserManager::encrypedThumbnailDirectory();
    const QString payloadFolder = ISUserManager::encrypedFileDirectory();
    if (thumbnailFolder.isEmpty() || payloadFolder.isEmpty())
        return;
    // Every name is known, and in the journal, before the first file is written.
    const QString storage = ISUserManager::dataLocation();
    QList<VaultFiles> planned;
    QStringList names;
    for (const QString &sourcePath : std::as_const(m_importMediaArray)) {
        ISMediaObject media = ISMediaObject::mediaObject(sourcePath);
        if (media.mediaID().isEmpty())
            continue;
        media.setMediaStorage(storage);
        const QString id = media.mediaID();
        planned.append({std::move(media), QDir(payloadFolder).filePath(u"%1.ISF"_s.arg(id)),
                        QDir(thumbnailFolder).filePath(u"%1.IST"_s.arg(id))});
        names << planned.constLast().payloadPath << planned.constLast().thumbnailPath;
    }
    if (planned.isEmpty())
        return;
    QString error;
    m_journalPath = ISImportJournal::begin(ISUserManager::databaseFilesDirectory(), names, &error);
    if (m_journalPath.isEmpty()) {
        qWarning("ISImportOperation: batch not imported: %s", qPrintable(error));
        return;
    }

    // The vault files of a batch are written on a pool that every batch shares (decoding the
    // thumbnail is most of the work): a small import spreads over the machine, and however many
    // batches run, no more files are in flight than the import's memory allows. Records follow in
    // batch order.
    const QList<std::optional<VaultFiles>> written =
        QtConcurrent::blockingMapped(vaultFilePool(), planned, [this](const VaultFiles &files) {
            filesInFlight().acquire();
            const QSemaphoreReleaser release(filesInFlight());
            return writeVaultFiles(files);
        });
    for (const std::optional<VaultFiles> &files : written) {
        if (!files)
            continue;
        if (insertRecord(*files, context.get()))
            m_importedMediaArray.append(files->media);
        else
            removeVaultFiles(*files);
    }
    // One save for the whole batch; a child's save only hands its changes to the main context.
    context->save();
}

namespace {
std::atomic<ISImportOperation::MilestoneHook> g_milestoneHook{nullptr};
}

void ISImportOperation::setMilestoneHook(MilestoneHook hook)
{
    g_milestoneHook.store(hook);
}

void ISImportOperation::reachMilestone(Milestone milestone)
{
    if (const MilestoneHook hook = g_milestoneHook.load())
        hook(milestone);
}

namespace {

// Each file in flight holds its decoded picture: the import's memory is bounded by as many as four
// operations with one per four cores (at most two) each had, whatever the batches.
int maximumFilesInFlight()
{
    return 4 * std::clamp(QThread::idealThreadCount() / 4, 1, 2);
}

} // namespace

QThreadPool *ISImportOperation::vaultFilePool()
{
    static QThreadPool *const pool = [] {
        auto *shared = new QThreadPool;
        shared->setMaxThreadCount(maximumFilesInFlight());
        return shared;
    }();
    return pool;
}

QSemaphore &ISImportOperation::filesInFlight()
{
    static QSemaphore files(maximumFilesInFlight());
    return files;
}
std::optional<ISImportOperation::VaultFiles>
ISImportOperation::writeVaultFiles(VaultFiles files) const
{
    // Cancelled: files not started yet are left for good.
    if (isCancelled())
        return std::nullopt;
    const QString sourcePath = files.media.mediaPath();
    // A folder with an image's name, or a file gone since it was collected.
    if (!QFileInfo(sourcePath).isFile())
        return std::nullopt;

    QString error;
    // Never null: the decoded picture within 512 by 512, or the icon of the file's type.
    const QImage thumbnail = ISThumbnailService::thumbnail(sourcePath);
    const std::optional<QByteArray> tiff = ISThumbnailService::tiffData(thumbnail);
    if (!tiff)
        files.thumbnailPath.clear();
    else if (!ISMediaCipher::encipherDataToFile(*tiff, files.thumbnailPath, &error))
        return std::nullopt;
    // Both writes are complete or leave nothing; a failed payload takes its thumbnail along.
    if (!ISMediaCipher::encipherFile(sourcePath, files.payloadPath, &error)) {
        if (!files.thumbnailPath.isEmpty())
            QFile::remove(files.thumbnailPath);
        return std::nullopt;
    }
    reachMilestone(Milestone::PayloadWritten);
    // The item now stands for the vault copy; mediaOriginalPath keeps the source.
    files.media.setMediaPath(files.payloadPath);
    files.media.setMediaThumbnail(files.thumbnailPath);
    return files;
}

bool ISImportOperation::insertRecord(const VaultFiles &files, ISManagedObjectContext *context) const
{
    const ISMediaObject &media = files.media;
    auto *record = context->insertNewObject<ISPhotoFile>();
    if (!record)
        return false;
    record->setFileID(media.mediaID());
    record->setFileModificationDate(media.mediaModificationDate());
    record->setFileSize(qint64(media.mediaSize()));
    record->setFileDisplayName(media.mediaName());
    record->setFileUTI(media.mediaUTI());
    record->setFileRating(0);
    record->setFileStorage(m_location);
    record->setFileOriginalPath(media.mediaOriginalPath());
    if (!files.thumbnailPath.isEmpty())
        record->setFileThumbnail(files.thumbnailPath);
    record->setFilePath(media.mediaPath());
    return true;
}

void ISImportOperation::removeVaultFiles(const VaultFiles &files)
{
    QFile::remove(files.payloadPath);
    if (!files.thumbnailPath.isEmpty())
        QFile::remove(files.thumbnailPath);
}

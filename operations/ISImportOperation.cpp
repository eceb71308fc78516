#include "operations/ISImportOperation.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISImportJournal.h"
#include "catalogue/ISPhotoFile.h"
#include "platform/ISCaptureDate.h"
#include "platform/ISDateFormatter.h"
#include "platform/ISPrivateFiles.h"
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
    if (!context) {
        failAll(qtTrId("IDS_IMPORT_NO_CATALOGUE"));
        return;
    }
    if (m_didSaveObserver)
        context->addDidSaveObserver(m_didSaveObserver);

    const QString thumbnailFolder = ISUserManager::encrypedThumbnailDirectory();
    const QString payloadFolder = ISUserManager::encrypedFileDirectory();
    if (thumbnailFolder.isEmpty() || payloadFolder.isEmpty()) {
        failAll(qtTrId("IDS_IMPORT_NO_VAULT_FOLDER"));
        return;
    }
    // Every name is known, and in the journal, before the first file is written.
    const QString storage = ISUserManager::dataLocation();
    QList<VaultFiles> planned;
    QStringList names;
    for (const QString &sourcePath : std::as_const(m_importMediaArray)) {
        ISMediaObject media = ISMediaObject::mediaObject(sourcePath);
        if (media.mediaID().isEmpty()) {
            m_failures.append({sourcePath, ISPrivateFiles::errorText(ENOENT)});
            continue;
        }
        media.setMediaStorage(storage);
        const QString id = media.mediaID();
        planned.append({std::move(media), QDir(payloadFolder).filePath(u"%1.ISF"_s.arg(id)),
                        QDir(thumbnailFolder).filePath(u"%1.IST"_s.arg(id)), QDateTime(),
                        QString()});
        names << planned.constLast().payloadPath << planned.constLast().thumbnailPath;
    }
    if (planned.isEmpty())
        return;
    QString error;
    QString reason;
    m_journalPath =
        ISImportJournal::begin(ISUserManager::databaseFilesDirectory(), names, &error, &reason);
    if (m_journalPath.isEmpty()) {
        qWarning("ISImportOperation: batch not imported: %s", qPrintable(error));
        for (const VaultFiles &files : std::as_const(planned))
            m_failures.append({files.media.mediaPath(), reason.isEmpty() ? error : reason});
        return;
    }

    // The vault files of a batch are written on a pool that every batch shares (decoding the
    // thumbnail is most of the work): a small import spreads over the machine, and however many
    // batches run, no more files are in flight than the import's memory allows. Records follow in
    // batch order.
    using Outcome = std::pair<std::optional<VaultFiles>, QString>;
    const QList<Outcome> written =
        QtConcurrent::blockingMapped(vaultFilePool(), planned, [this](const VaultFiles &files) {
            filesInFlight().acquire();
            const QSemaphoreReleaser release(filesInFlight());
            QString why;
            std::optional<VaultFiles> done = writeVaultFiles(files, &why);
            return Outcome{std::move(done), why};
        });
    QList<VaultFiles> inserted;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const auto &[files, why] = written.at(i);
        if (!files) {
            // Files not started after a stop are no failure.
            if (!why.isEmpty())
                m_failures.append({planned.at(i).media.mediaPath(), why});
            continue;
        }
        if (insertRecord(*files, context.get())) {
            inserted.append(*files);
        } else {
            removeVaultFiles(*files);
            m_failures.append(
                {files->media.mediaOriginalPath(), qtTrId("IDS_IMPORT_NO_CATALOGUE")});
        }
    }
    // One save for the whole batch; a child's save only hands its changes to the main context.
    ISError saveError;
    if (context->hasChanges() && !context->save(&saveError)) {
        qWarning("ISImportOperation: batch not imported: %s", qPrintable(saveError.description));
        for (const VaultFiles &files : std::as_const(inserted)) {
            removeVaultFiles(files);
            m_failures.append({files.media.mediaOriginalPath(), saveError.description});
        }
        return;
    }
    for (const VaultFiles &files : std::as_const(inserted))
        m_importedMediaArray.append(files.media);
}

void ISImportOperation::failAll(const QString &reason)
{
    for (const QString &path : std::as_const(m_importMediaArray))
        m_failures.append({path, reason});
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
ISImportOperation::writeVaultFiles(VaultFiles files, QString *reason) const
{
    // Cancelled: files not started yet are left for good.
    if (isCancelled())
        return std::nullopt;
    const QString sourcePath = files.media.mediaPath();
    // A folder with an image's name, or a file gone since it was collected.
    ISPrivateFiles::Status status;
    int errorNumber = 0;
    if (!ISPrivateFiles::statFollowingLinks(sourcePath, &status, &errorNumber)) {
        *reason = ISPrivateFiles::errorText(errorNumber);
        return std::nullopt;
    }
    if (!status.isRegular) {
        *reason = !status.exists    ? ISPrivateFiles::errorText(ENOENT)
                  : status.isFolder ? ISPrivateFiles::errorText(EISDIR)
                                    : qtTrId("IDS_FILE_NOT_REGULAR");
        return std::nullopt;
    }

    QString error;
    // Never null: the decoded picture within 512 by 512, or the icon of the file's type.
    const QImage thumbnail = ISThumbnailService::thumbnail(sourcePath);
    const std::optional<QByteArray> tiff = ISThumbnailService::tiffData(thumbnail);
    ISMediaCipher::File thumbnailFile = files.media.thumbnailFile();
    if (!tiff)
        files.thumbnailPath.clear();
    else if (!ISMediaCipher::encipherDataToFile(*tiff, files.thumbnailPath, thumbnailFile, &error,
                                                reason))
        return std::nullopt;
    // Both writes are complete or leave nothing; a failed payload takes its thumbnail along.
    ISMediaCipher::File payloadFile = files.media.payloadFile();
    if (!ISMediaCipher::encipherFile(sourcePath, files.payloadPath, payloadFile, &error, reason)) {
        if (!files.thumbnailPath.isEmpty())
            QFile::remove(files.thumbnailPath);
        return std::nullopt;
    }
    files.media.setMediaFormat(payloadFile.format);
    files.media.setMediaThumbnailFormat(thumbnailFile.format);
    reachMilestone(Milestone::PayloadWritten);
    // The grid shows and sorts by the date the photo was taken, where it has one.
    files.fileDate = files.media.mediaModificationDate();
    const QDateTime taken = ISCaptureDate::readFile(sourcePath);
    files.captureDate = ISCaptureDate::toText(taken);
    if (taken.isValid()) {
        files.media.setMediaModificationDate(taken);
        files.media.setMediaDesc(
            ISDateFormatter::mediumDateString(ISCaptureDate::wallClock(taken)));
    }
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
    record->setFileModificationDate(files.fileDate);
    record->setFileCaptureDate(files.captureDate);
    record->setFileSize(qint64(media.mediaSize()));
    record->setFileDisplayName(media.mediaName());
    record->setFileUTI(media.mediaUTI());
    record->setFileRating(0);
    record->setFileStorage(m_location);
    record->setFileOriginalPath(media.mediaOriginalPath());
    if (!files.thumbnailPath.isEmpty())
        record->setFileThumbnail(files.thumbnailPath);
    record->setFilePath(media.mediaPath());
    record->setFileFormat(media.mediaFormat());
    if (!files.thumbnailPath.isEmpty())
        record->setFileThumbnailFormat(media.mediaThumbnailFormat());
    return true;
}

void ISImportOperation::removeVaultFiles(const VaultFiles &files)
{
    QFile::remove(files.payloadPath);
    if (!files.thumbnailPath.isEmpty())
        QFile::remove(files.thumbnailPath);
}

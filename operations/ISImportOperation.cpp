#include "operations/ISImportOperation.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISPhotoFile.h"
#include "platform/ISThumbnailService.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISUserManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

    // The vault files of a batch are written a few at a time where the machine has the cores
    // for it (decoding the thumbnail is most of the work); records follow in batch order.
    QThreadPool pool;
    pool.setMaxThreadCount(filesInFlight());
    const QString storage = ISUserManager::dataLocation();
    const QList<std::optional<WrittenFile>> written = QtConcurrent::blockingMapped(
        &pool, m_importMediaArray, [this, &storage](const QString &sourcePath) {
            return writeVaultFiles(sourcePath, storage);
        });
    for (const std::optional<WrittenFile> &file : written) {
        if (!file)
            continue;
        if (insertRecord(*file, context.get()))
            m_importedMediaArray.append(file->media);
        else
            removeVaultFiles(*file);
    }
    // One save for the whole batch; a child's save only hands its changes to the main context.
    context->save();
}

int ISImportOperation::filesInFlight()
{
    // At most four operations run at once; beyond them, one file in flight per four cores.
    return std::clamp(QThread::idealThreadCount() / 4, 1, 2);
}

std::optional<ISImportOperation::WrittenFile>
ISImportOperation::writeVaultFiles(const QString &sourcePath, const QString &storage) const
{
    // Cancelled: files not started yet are left for good.
    if (isCancelled())
        return std::nullopt;
    ISMediaObject media = ISMediaObject::mediaObject(sourcePath);
    media.setMediaStorage(storage);
    // A folder with an image's name, or a file gone since it was collected.
    if (!QFileInfo(sourcePath).isFile() || media.mediaID().isEmpty())
        return std::nullopt;
    const QString thumbnailFolder = ISUserManager::encrypedThumbnailDirectory();
    const QString payloadFolder = ISUserManager::encrypedFileDirectory();
    if (thumbnailFolder.isEmpty() || payloadFolder.isEmpty())
        return std::nullopt;
    const QString thumbnailPath = QDir(thumbnailFolder).filePath(u"%1.IST"_s.arg(media.mediaID()));
    const QString payloadPath = QDir(payloadFolder).filePath(u"%1.ISF"_s.arg(media.mediaID()));

    QString error;
    // Never null: the decoded picture within 512 by 512, or the icon of the file's type.
    const QImage thumbnail = ISThumbnailService::thumbnail(sourcePath);
    const std::optional<QByteArray> tiff = ISThumbnailService::tiffData(thumbnail);
    QString writtenThumbnail;
    if (tiff) {
        if (!ISMediaCipher::encipherDataToFile(*tiff, thumbnailPath, &error))
            return std::nullopt;
        writtenThumbnail = thumbnailPath;
    }
    // Both writes are complete or leave nothing; a failed payload takes its thumbnail along.
    if (!ISMediaCipher::encipherFile(sourcePath, payloadPath, &error)) {
        if (!writtenThumbnail.isEmpty())
            QFile::remove(writtenThumbnail);
        return std::nullopt;
    }
    // The item now stands for the vault copy; mediaOriginalPath keeps the source.
    media.setMediaPath(payloadPath);
    return WrittenFile{std::move(media), writtenThumbnail};
}

bool ISImportOperation::insertRecord(const WrittenFile &file, ISManagedObjectContext *context) const
{
    const ISMediaObject &media = file.media;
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
    if (!file.thumbnailPath.isEmpty())
        record->setFileThumbnail(file.thumbnailPath);
    record->setFilePath(media.mediaPath());
    return true;
}

void ISImportOperation::removeVaultFiles(const WrittenFile &file)
{
    QFile::remove(file.media.mediaPath());
    if (!file.thumbnailPath.isEmpty())
        QFile::remove(file.thumbnailPath);
}

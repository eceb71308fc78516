#include "operations/ISImportOperation.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISPhotoFile.h"
#include "platform/ISThumbnailService.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISUserManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

    const QString storage = ISUserManager::dataLocation();
    for (const QString &sourcePath : std::as_const(m_importMediaArray)) {
        if (isCancelled())
            break;
        ISMediaObject media = ISMediaObject::mediaObject(sourcePath);
        media.setMediaStorage(storage);
        if (importFile(sourcePath, &media, context.get()))
            m_importedMediaArray.append(media);
    }
    // One save for the whole batch; a child's save only hands its changes to the main context.
    context->save();
}

bool ISImportOperation::importFile(const QString &sourcePath, ISMediaObject *media,
                                   ISManagedObjectContext *context) const
{
    // A folder with an image's name, or a file gone since it was collected.
    if (!QFileInfo(sourcePath).isFile() || media->mediaID().isEmpty())
        return false;
    const QString thumbnailFolder = ISUserManager::encrypedThumbnailDirectory();
    const QString payloadFolder = ISUserManager::encrypedFileDirectory();
    if (thumbnailFolder.isEmpty() || payloadFolder.isEmpty())
        return false;
    const QString thumbnailPath = QDir(thumbnailFolder).filePath(u"%1.IST"_s.arg(media->mediaID()));
    const QString payloadPath = QDir(payloadFolder).filePath(u"%1.ISF"_s.arg(media->mediaID()));

    QString error;
    // Never null: the decoded picture within 512 by 512, or the icon of the file's type.
    const QImage thumbnail = ISThumbnailService::thumbnail(media->mediaPath());
    const std::optional<QByteArray> tiff = ISThumbnailService::tiffData(thumbnail);
    bool hasThumbnail = false;
    if (tiff) {
        if (!ISMediaCipher::encipherDataToFile(*tiff, thumbnailPath, &error))
            return false;
        hasThumbnail = true;
    }
    // Both writes are complete or leave nothing; a failed payload takes its thumbnail along.
    if (!ISMediaCipher::encipherFile(media->mediaPath(), payloadPath, &error)) {
        if (hasThumbnail)
            QFile::remove(thumbnailPath);
        return false;
    }

    auto *record = context->insertNewObject<ISPhotoFile>();
    if (!record) {
        QFile::remove(payloadPath);
        if (hasThumbnail)
            QFile::remove(thumbnailPath);
        return false;
    }
    record->setFileID(media->mediaID());
    record->setFileModificationDate(media->mediaModificationDate());
    record->setFileSize(qint64(media->mediaSize()));
    record->setFileDisplayName(media->mediaName());
    record->setFileUTI(media->mediaUTI());
    record->setFileRating(0);
    record->setFileStorage(m_location);
    record->setFileOriginalPath(sourcePath);
    if (hasThumbnail)
        record->setFileThumbnail(thumbnailPath);
    record->setFilePath(payloadPath);
    // The item now stands for the vault copy; mediaOriginalPath keeps the source.
    media->setMediaPath(payloadPath);
    return true;
}

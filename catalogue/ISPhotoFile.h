#pragma once

#include "catalogue/ISManagedObject.h"

#include <QDateTime>

// Record of one photo in the vault. Thread: that of its context.
class ISPhotoFile final : public ISManagedObject
{
public:
    enum Attribute
    {
        FileID,
        FileModificationDate,
        FilePath,
        FileRating,
        FileSize,
        FileThumbnail,
        FileDisplayName,
        FileUTI,
        FileStorage,
        FileOriginalPath,
        FileAngel,
        FileDeletionDate,
        FileCaptureDate,
        FileFormat,
        FileThumbnailFormat,
        // Must stay last: it counts the entries above, 11, and sizes m_storage.
        AttributeCount
    };

    ISPhotoFile();
    static const ISEntityDescription &entityDescription();
    static QString entityName();

    QString fileID() const { return stringAt(FileID); }
    void setFileID(const QString &value) { setValueAt(FileID, value); }
    QDateTime fileModificationDate() const { return dateAt(FileModificationDate); }
    void setFileModificationDate(const QDateTime &value);
    // The payload file's absolute path under the open vault folder's payload folder; stored as
    // its file name (ISFileReference).
    QString filePath() const;
    void setFilePath(const QString &value);
    QString storedFilePath() const { return stringAt(FilePath); }
    int fileRating() const { return int(integerAt(FileRating)); }
    void setFileRating(int value) { setValueAt(FileRating, value); }
    qint64 fileSize() const { return integerAt(FileSize); }
    void setFileSize(qint64 value) { setValueAt(FileSize, value); }
    // Null when no thumbnail was encoded at import.
    QString fileThumbnail() const;
    void setFileThumbnail(const QString &value);
    QString storedFileThumbnail() const { return stringAt(FileThumbnail); }
    QString fileDisplayName() const { return stringAt(FileDisplayName); }
    void setFileDisplayName(const QString &value) { setValueAt(FileDisplayName, value); }
    QString fileUTI() const { return stringAt(FileUTI); }
    void setFileUTI(const QString &value) { setValueAt(FileUTI, value); }
    QString fileStorage() const { return stringAt(FileStorage); }
    void setFileStorage(const QString &value) { setValueAt(FileStorage, value); }
    QString fileOriginalPath() const { return stringAt(FileOriginalPath); }
    void setFileOriginalPath(const QString &value) { setValueAt(FileOriginalPath, value); }
    // Rotation in degrees; unset reads as 0.
    int fileAngel() const { return int(integerAt(FileAngel)); }
    void setFileAngel(int value) { setValueAt(FileAngel, value); }
    // When the photo was moved to Recently Deleted; invalid for a photo in the library.
    QDateTime fileDeletionDate() const { return dateAt(FileDeletionDate); }
    void setFileDeletionDate(const QDateTime &value);
    // When the photo was taken, as ISCaptureDate::toText wrote it: null when not looked for yet,
    // empty when the file records none.
    QString fileCaptureDate() const { return stringAt(FileCaptureDate); }
    void setFileCaptureDate(const QString &value) { setValueAt(FileCaptureDate, value); }

    // The format of the photo's payload file and of its thumbnail file (ISMediaCipher::Format);
    // unset reads as 0, the vault's older format.
    int fileFormat() const { return int(integerAt(FileFormat)); }
    void setFileFormat(int value) { setValueAt(FileFormat, value); }
    int fileThumbnailFormat() const { return int(integerAt(FileThumbnailFormat)); }
    void setFileThumbnailFormat(int value) { setValueAt(FileThumbnailFormat, value); }

    // Attributes by name, plus the derived, read-only "fileGroupType".
    QVariant value(const QString &key) const override;

private:
    ISRecordValues<8, 2, 5> m_storage;
};

/*
 * Defines the stored columns of a photo record and converts between stored values and those
 * callers use. The path setters store what ISFileReference::stored makes of a path, and the
 * getters turn that into a payload or thumbnail file path again. The date setters store an invalid
 * date as null, and value() adds one derived key.
 */
#include "catalogue/ISPhotoFile.h"

#include "catalogue/MMUtility.h"
#include "vault/ISFileReference.h"

using namespace Qt::StringLiterals;

ISPhotoFile::ISPhotoFile() : ISManagedObject(entityDescription(), m_storage) {}

const ISEntityDescription &ISPhotoFile::entityDescription()
{
    using T = ISAttributeType;
    // The order must match the Attribute enum, whose numbers the accessors use as indexes. The
    // eight String, two Date and five integer attributes also agree with ISRecordValues<8, 2, 5>.
    static const ISEntityDescription entity(
        entityName(),
        {{u"fileID"_s, T::String},
         {u"fileModificationDate"_s, T::Date},
         {u"filePath"_s, T::String},
         {u"fileRating"_s, T::Integer32},
         {u"fileSize"_s, T::Integer64},
         {u"fileThumbnail"_s, T::String},
         {u"fileDisplayName"_s, T::String, false, 1, true},
         {u"fileUTI"_s, T::String, true, 1, true},
         {u"fileStorage"_s, T::String, true},
         {u"fileOriginalPath"_s, T::String, false, 1, true},
         {u"fileAngel"_s, T::Integer32},
         {u"fileDeletionDate"_s, T::Date, false, 2},
         {u"fileCaptureDate"_s, T::String, false, 2},
         {u"fileFormat"_s, T::Integer32, false, 3},
         {u"fileThumbnailFormat"_s, T::Integer32, false, 3}},
        []() -> std::unique_ptr<ISManagedObject> { return std::make_unique<ISPhotoFile>(); });
    return entity;
}

QString ISPhotoFile::entityName()
{
    return u"ISPhotoFile"_s;
}

QString ISPhotoFile::filePath() const
{
    return ISFileReference::payloadFile(stringAt(FilePath));
}

void ISPhotoFile::setFilePath(const QString &value)
{
    setValueAt(FilePath, ISFileReference::stored(value));
}

QString ISPhotoFile::fileThumbnail() const
{
    return ISFileReference::thumbnailFile(stringAt(FileThumbnail));
}

void ISPhotoFile::setFileThumbnail(const QString &value)
{
    setValueAt(FileThumbnail, ISFileReference::stored(value));
}

void ISPhotoFile::setFileModificationDate(const QDateTime &value)
{
    setValueAt(FileModificationDate, value.isValid() ? QVariant(value) : QVariant());
}

void ISPhotoFile::setFileDeletionDate(const QDateTime &value)
{
    // Clearing the date leaves the attribute null, so an isSet predicate on it rejects the photo.
    setValueAt(FileDeletionDate, value.isValid() ? QVariant(value) : QVariant());
}

QVariant ISPhotoFile::value(const QString &key) const
{
    // Computed from fileUTI on each call and absent from the entity, so a predicate cannot test
    // it.
    if (key == u"fileGroupType")
        return MMUtility::fileGroupType(fileUTI());
    return ISManagedObject::value(key);
}

/*
 * Describes the record that links a photo to an album through one static schema of two text
 * attributes.
 */
#include "catalogue/ISAlbumFile.h"

using namespace Qt::StringLiterals;

ISAlbumFile::ISAlbumFile() : ISManagedObject(entityDescription(), m_storage) {}

const ISEntityDescription &ISAlbumFile::entityDescription()
{
    using T = ISAttributeType;
    // Keep this order equal to the Attribute enum, since accessors address values by index.
    static const ISEntityDescription entity(
        entityName(), {{u"fileID"_s, T::String}, {u"albumID"_s, T::String, true}},
        []() -> std::unique_ptr<ISManagedObject> { return std::make_unique<ISAlbumFile>(); });
    return entity;
}

QString ISAlbumFile::entityName()
{
    return u"ISAlbumFile"_s;
}

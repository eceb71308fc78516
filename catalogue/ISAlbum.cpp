/*
 * Describes the album record to the store through one static schema, built on first use and shared
 * by every instance, and normalises its creation date.
 */
#include "catalogue/ISAlbum.h"

using namespace Qt::StringLiterals;

ISAlbum::ISAlbum() : ISManagedObject(entityDescription(), m_storage) {}

const ISEntityDescription &ISAlbum::entityDescription()
{
    using T = ISAttributeType;
    // The attributes stand in the order of the Attribute enum, whose values are used as indexes.
    static const ISEntityDescription entity(
        entityName(),
        {{u"albumID"_s, T::String},
         {u"albumName"_s, T::String, false, 1, true},
         {u"albumCreationDate"_s, T::Date},
         {u"albumPassword"_s, T::String}},
        []() -> std::unique_ptr<ISManagedObject> { return std::make_unique<ISAlbum>(); });
    return entity;
}

QString ISAlbum::entityName()
{
    return u"ISAlbum"_s;
}

void ISAlbum::setAlbumCreationDate(const QDateTime &value)
{
    // An invalid date is stored as null, so clearing the date leaves it unset.
    setValueAt(AlbumCreationDate, value.isValid() ? QVariant(value) : QVariant());
}

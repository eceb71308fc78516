#pragma once

#include "catalogue/ISManagedObject.h"

#include <QDateTime>

// Record of one album. Thread: that of its context.
class ISAlbum final : public ISManagedObject
{
public:
    // These values index the storage, so their order must match the attribute list in
    // entityDescription(). AttributeCount stays last because it sizes the array.
    enum Attribute
    {
        AlbumID,
        AlbumName,
        AlbumCreationDate,
        AlbumPassword,
        AttributeCount
    };

    ISAlbum();
    static const ISEntityDescription &entityDescription();
    static QString entityName();

    QString albumID() const { return stringAt(AlbumID); }
    void setAlbumID(const QString &value) { setValueAt(AlbumID, value); }
    QString albumName() const { return stringAt(AlbumName); }
    void setAlbumName(const QString &value) { setValueAt(AlbumName, value); }
    QDateTime albumCreationDate() const { return dateAt(AlbumCreationDate); }
    void setAlbumCreationDate(const QDateTime &value);
    // Part of the schema only; nothing reads or writes it.
    QString albumPassword() const { return stringAt(AlbumPassword); }

private:
    ISRecordValues<3, 1, 0> m_storage;
};

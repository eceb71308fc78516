#pragma once

#include "catalogue/ISManagedObject.h"

// Record of one photo's membership in one album, by their identifier texts. Thread: that of its
// context.
class ISAlbumFile final : public ISManagedObject
{
public:
    enum Attribute
    {
        FileID,
        AlbumID,
        AttributeCount
    };

    ISAlbumFile();
    static const ISEntityDescription &entityDescription();
    static QString entityName();

    QString fileID() const { return stringAt(FileID); }
    void setFileID(const QString &value) { setValueAt(FileID, value); }
    QString albumID() const { return stringAt(AlbumID); }
    void setAlbumID(const QString &value) { setValueAt(AlbumID, value); }

private:
    ISRecordValues<2, 0, 0> m_storage;
};

#pragma once

#include "catalogue/ISEntityDescription.h"

// The catalogue's object model: the entities ISPhotoFile, ISAlbum and ISAlbumFile. It is built into
// the program, so it is always there. One shared, immutable instance; thread-safe.
class ISManagedObjectModel
{
public:
    static const ISManagedObjectModel &hollowfernModel();

    // Null when the model has no entity of that name.
    const ISEntityDescription *entityForName(const QString &name) const;
    QList<const ISEntityDescription *> entities() const;
    // Version of the store schema built from this model (PRAGMA user_version).
    static constexpr int kSchemaVersion = 3;

private:
    ISManagedObjectModel() = default;
};

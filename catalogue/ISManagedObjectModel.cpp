/*
 * Holds the catalogue's fixed list of three entity descriptions and looks one up by scanning it
 * for an exact, case-sensitive name match.
 */
#include "catalogue/ISManagedObjectModel.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISPhotoFile.h"

const ISManagedObjectModel &ISManagedObjectModel::hollowfernModel()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const ISManagedObjectModel model;
    return model;
}

const ISEntityDescription *ISManagedObjectModel::entityForName(const QString &name) const
{
    for (const ISEntityDescription *entity : entities()) {
        if (entity->name() == name)
            return entity;
    }
    return nullptr;
}

QList<const ISEntityDescription *> ISManagedObjectModel::entities() const
{
    return {&ISPhotoFile::entityDescription(), &ISAlbum::entityDescription(),
            &ISAlbumFile::entityDescription()};
}

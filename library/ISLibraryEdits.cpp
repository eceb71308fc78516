/*
 * Plans and carries out the library's changes to photos and albums. A removal takes two steps: a
 * planning function fixes the kind of change and the question to ask, then carryOut performs that
 * kind. The question has to be settled between the two, because carryOut does not look at it.
 * Store changes go through the shared ISDataCenter, and a Result tells the caller which items to
 * take off the grid, which to re-mark and which files are still to be deleted.
 */
#include "library/ISLibraryEdits.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISRecentlyDeleted.h"
#include "catalogue/MMUtility.h"
#include "library/ISLibraryLoader.h"
#include "vault/ISUserSetting.h"

namespace {

ISLibraryEdits::Result failed(const ISError &error)
{
    ISLibraryEdits::Result result;
    // A change that fails always says why; an empty error would read as success.
    result.error = error.isNull() ? ISErrors::storeSaveFailed() : error;
    return result;
}

} // namespace

ISManagedObjectContext *ISLibraryEdits::context() const
{
    // Without a context of its own the object works on the data center's main one.
    return m_context ? m_context : ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
}

// An empty selection or an unknown source type comes back with its kind untouched and no question,
// and carryOut then has nothing to do.
ISLibraryEdits::Deletion ISLibraryEdits::deletion(const Selection &selection, bool removeFiles)
{
    Deletion deletion;
    deletion.selection = selection;
    const int type = selection.sourceType;
    // Albums hold no files of their own here; clearing the flag also keeps them out of the
    // Recently Deleted branch below.
    removeFiles = removeFiles && type != ISLibraryLoader::AllAlbumsSource;
    if (selection.mediaIDs.isEmpty())
        return deletion;
    // Recently Deleted can be undone: no question.
    if (removeFiles && type != ISLibraryLoader::RecentlyDeletedSource &&
        ISUserSetting::keepDeletedPhotos()) {
        // Items already in Recently Deleted never get here, so deleting them there is final even
        // when the user keeps deleted photos.
        if (type == ISLibraryLoader::AllMediaSource || type == ISLibraryLoader::FavoritesSource ||
            type == ISLibraryLoader::AlbumSource)
            deletion.kind = Kind::MoveToRecentlyDeleted;
        return deletion;
    }
    switch (type) {
    case ISLibraryLoader::AllMediaSource:
    case ISLibraryLoader::RecentlyDeletedSource:
        deletion.kind = Kind::DeleteFiles;
        break;
    case ISLibraryLoader::FavoritesSource:
        deletion.kind = removeFiles ? Kind::DeleteFiles : Kind::RemoveFromFavorites;
        break;
    case ISLibraryLoader::AlbumSource:
        deletion.kind = removeFiles ? Kind::DeleteFiles : Kind::RemoveFromAlbum;
        break;
    case ISLibraryLoader::AllAlbumsSource:
        deletion.kind = Kind::RemoveAlbums;
        break;
    default:
        return deletion;
    }
    // Uses the adjusted flag, so the question matches the kind chosen above.
    deletion.question =
        ISLibraryConfirmation::forDeletion(type, removeFiles, selection.mediaIDs.size());
    return deletion;
}

ISLibraryEdits::Deletion ISLibraryEdits::favoriteRemoval(const Selection &selection)
{
    // In the favorites view an unmarked photo must also leave the grid, which RemoveFromFavorites
    // reports. Elsewhere UnmarkFavorites makes the same rating change but the photo stays in view.
    if (selection.sourceType == ISLibraryLoader::FavoritesSource)
        return deletion(selection, false);
    Deletion deletion;
    deletion.selection = selection;
    if (selection.mediaIDs.isEmpty())
        return deletion;
    deletion.kind = Kind::UnmarkFavorites;
    // Asked as if from the favorites view, since the real source type would bring up the delete or
    // album question.
    deletion.question = ISLibraryConfirmation::forDeletion(ISLibraryLoader::FavoritesSource, false,
                                                           selection.mediaIDs.size());
    return deletion;
}

ISLibraryEdits::Deletion ISLibraryEdits::albumRemoval(const QString &albumID)
{
    Deletion deletion;
    if (albumID.isEmpty())
        return deletion;
    deletion.kind = Kind::RemoveAlbums;
    // The album's ID travels in mediaIDs, where carryOut looks for the IDs of any kind.
    deletion.selection.mediaIDs = {albumID};
    deletion.question = ISLibraryConfirmation::forAlbumRemoval();
    return deletion;
}

QStringList ISLibraryEdits::newAlbumPhotos(const Selection &selection)
{
    // Photos in Recently Deleted and entries of the albums section are not taken into a new album,
    // so those sources give an empty list.
    switch (selection.sourceType) {
    case ISLibraryLoader::AllMediaSource:
    case ISLibraryLoader::FavoritesSource:
    case ISLibraryLoader::AlbumSource:
        return selection.mediaIDs;
    default:
        return {};
    }
}

ISLibraryEdits::Result ISLibraryEdits::carryOut(const Deletion &deletion) const
{
    const QStringList &ids = deletion.selection.mediaIDs;
    if (ids.isEmpty())
        return {};
    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    ISError error;
    Result result;
    // The kind was settled at planning time; the user's settings are not read again here.
    switch (deletion.kind) {
    case Kind::None:
        return {};
    case Kind::MoveToRecentlyDeleted:
        if (!center->setDeletionDate(ids, ISRecentlyDeleted::now(), context(), &error))
            return failed(error);
        result.removedIDs = ids;
        return result;
    case Kind::DeleteFiles:
        // Nothing is stored for this kind. The IDs go back to the caller as files still to be
        // deleted, and removedIDs stays empty because nothing is gone yet.
        result.filesToDelete = ids;
        return result;
    case Kind::RemoveFromFavorites:
        if (!center->setRating(ids, 0, context(), &error))
            return failed(error);
        result.removedIDs = ids;
        return result;
    case Kind::UnmarkFavorites:
        return setFavorite(ids, false);
    case Kind::RemoveFromAlbum:
        if (!center->removeMediaFromAlbum(deletion.selection.albumID, ids, context(), &error))
            return failed(error);
        result.removedIDs = ids;
        return result;
    case Kind::RemoveAlbums:
        if (!center->removeAlbum(ids, context(), &error))
            return failed(error);
        // The albums leave the grid only where it shows them.
        if (deletion.selection.sourceType == ISLibraryLoader::AllAlbumsSource)
            result.removedIDs = ids;
        // Reported whatever the source, so a removal planned by albumRemoval is announced too.
        result.removedAlbumIDs = ids;
        return result;
    }
    return {};
}

ISLibraryEdits::Result ISLibraryEdits::setFavorite(const QStringList &mediaIDs, bool favorite) const
{
    ISError error;
    // The favorite mark is stored as a rating, 1 for marked and 0 for not.
    if (!ISDataCenter::sharedISDataCenter()->setRating(mediaIDs, favorite ? 1 : 0, context(),
                                                       &error))
        return failed(error);
    Result result;
    result.favoriteIDs = mediaIDs;
    result.favorite = favorite;
    return result;
}

ISLibraryEdits::Result ISLibraryEdits::restore(const QStringList &mediaIDs) const
{
    ISError error;
    // The record keeps its favorite mark and its albums; it only leaves Recently Deleted.
    if (!ISDataCenter::sharedISDataCenter()->setDeletionDate(mediaIDs, QDateTime(), context(),
                                                             &error))
        return failed(error);
    Result result;
    result.removedIDs = mediaIDs;
    return result;
}

ISLibraryEdits::Result ISLibraryEdits::addToAlbum(const QString &albumID,
                                                  const QStringList &mediaIDs) const
{
    if (albumID.isEmpty())
        return {};
    ISError error;
    const std::optional<int> added =
        ISDataCenter::sharedISDataCenter()->addMediaToAlbum(albumID, mediaIDs, context(), &error);
    // An empty optional means failure; a stored zero is a success that added nothing.
    if (!added)
        return failed(error);
    Result result;
    result.added = *added;
    return result;
}

ISLibraryEdits::Result ISLibraryEdits::newAlbum(const QString &name,
                                                const QStringList &mediaIDs) const
{
    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    // Made before the album is stored, because the photos are then added under the same ID.
    const QString albumID = MMUtility::createUUID();
    ISError error;
    if (!center->addAlbum(name, albumID, context(), &error))
        return failed(error);
    Result result;
    // The album is stored from here on, whatever happens to its photos.
    result.albumID = albumID;
    if (mediaIDs.isEmpty())
        return result;
    const std::optional<int> added = center->addMediaToAlbum(albumID, mediaIDs, context(), &error);
    if (!added) {
        // Only the error is taken from failed, so the result carries both the new album's ID and
        // the reason its photos are missing. Returning failed directly would lose the ID.
        result.error = failed(error).error;
        return result;
    }
    result.added = *added;
    return result;
}

ISLibraryEdits::Result ISLibraryEdits::renameAlbum(const QString &albumID,
                                                   const QString &name) const
{
    ISError error;
    if (!ISDataCenter::sharedISDataCenter()->setAlbumName(albumID, name, context(), &error))
        return failed(error);
    // An empty result means success; the caller already knows the new name.
    return {};
}

/*
 * Chooses the alert for a deletion or removal and links it to the user setting that can silence
 * it. forDeletion tests the special cases first and lets what remains fall through to the
 * permanent delete question. The setting stored in the result is what isShown and setShown take,
 * and these pass it on to ISUserSetting. Choosing a question does not check whether it is switched
 * off, so that takes a separate call to isShown.
 */
#include "library/ISLibraryConfirmation.h"

#include "library/ISLibraryLoader.h"
#include "vault/ISUserSetting.h"

std::optional<ISLibraryConfirmation>
ISLibraryConfirmation::forDeletion(int sourceType, bool removeFiles, qsizetype count)
{
    // Zero takes the singular texts too.
    const bool one = count < 2;
    if (sourceType == ISLibraryLoader::AllAlbumsSource)
        return ISLibraryConfirmation{one ? "IDS_REMOVE_ALBUM_FROM_LIBRARY_MESSAGE"
                                         : "IDS_REMOVE_ALBUMS_FROM_LIBRARY_MESSAGE",
                                     one ? "IDS_REMOVE_ALBUM" : "IDS_REMOVE_ALBUMS",
                                     one ? "IDS_REMOVE_ALBUM_INFORM" : "IDS_REMOVE_ALBUMS_INFORM",
                                     Setting::RemoveAlbums};
    // With removeFiles set, favorites and albums skip their own branches and reach the delete
    // question further down.
    if (sourceType == ISLibraryLoader::FavoritesSource && !removeFiles)
        return ISLibraryConfirmation{one ? "IDS_REMOVE_PHOTO_FROM_FAVORITES_MESSAGE"
                                         : "IDS_REMOVE_PHOTOS_FROM_FAVORITES_MESSAGE",
                                     one ? "IDS_REMOVE_PHOTO" : "IDS_REMOVE_PHOTOS",
                                     one ? "IDS_REMOVE_PHOTO_FAVORITES_INFORM"
                                         : "IDS_REMOVE_PHOTOS_FAVORITES_INFORM",
                                     Setting::RemoveFromFavorites};
    // The informative text has one key for any count, the same one as for removing a single album.
    if (sourceType == ISLibraryLoader::AlbumSource && !removeFiles)
        return ISLibraryConfirmation{one ? "IDS_REMOVE_PHOTO_FROM_ALBUM_MESSAGE"
                                         : "IDS_REMOVE_PHOTOS_FROM_ALBUM_MESSAGE",
                                     one ? "IDS_REMOVE_PHOTO" : "IDS_REMOVE_PHOTOS",
                                     "IDS_REMOVE_ALBUM_INFORM", Setting::RemoveFromAlbum};
    // All photos and Recently Deleted come here whatever the flag says, as neither has a removal
    // that spares the files.
    if (sourceType == ISLibraryLoader::AllMediaSource ||
        sourceType == ISLibraryLoader::FavoritesSource ||
        sourceType == ISLibraryLoader::AlbumSource ||
        sourceType == ISLibraryLoader::RecentlyDeletedSource)
        return ISLibraryConfirmation{one ? "IDS_DELETE_PHOTO_MESSAGE" : "IDS_DELETE_PHOTOS_MESSAGE",
                                     one ? "IDS_DELETE_PHOTO" : "IDS_DELETE_PHOTOS",
                                     "IDS_CANNOT_UNDO", Setting::DeleteFiles};
    return std::nullopt;
}

ISLibraryConfirmation ISLibraryConfirmation::forAlbumRemoval()
{
    // The same values as forDeletion gives for one item of the albums section, so both routes
    // share one setting.
    return ISLibraryConfirmation{"IDS_REMOVE_ALBUM_FROM_LIBRARY_MESSAGE", "IDS_REMOVE_ALBUM",
                                 "IDS_REMOVE_ALBUM_INFORM", Setting::RemoveAlbums};
}

bool ISLibraryConfirmation::isShown(Setting setting)
{
    switch (setting) {
    case Setting::DeleteFiles:
        return ISUserSetting::isShowDeleteFileMessage();
    case Setting::RemoveFromFavorites:
        return ISUserSetting::isShowRemoveFromFavoritesMessage();
    case Setting::RemoveAlbums:
        return ISUserSetting::isShowRemoveAlbumMessage();
    case Setting::RemoveFromAlbum:
        return ISUserSetting::isShowRemoveFromAlbumMessage();
    }
    // Reached only by a value outside the enumerators; the question is then shown rather than
    // skipped.
    return true;
}

void ISLibraryConfirmation::setShown(Setting setting, bool shown)
{
    switch (setting) {
    case Setting::DeleteFiles:
        ISUserSetting::setShowDeleteFileMessage(shown);
        return;
    case Setting::RemoveFromFavorites:
        ISUserSetting::setShowRemoveFromFavoritesMessage(shown);
        return;
    case Setting::RemoveAlbums:
        ISUserSetting::setShowRemoveAlbumMessage(shown);
        return;
    case Setting::RemoveFromAlbum:
        ISUserSetting::setShowRemoveFromAlbumMessage(shown);
        return;
    }
}

#pragma once

#include "catalogue/ISError.h"
#include "library/ISLibraryConfirmation.h"

#include <QString>
#include <QStringList>

#include <optional>

class ISManagedObjectContext;

// What the library's edits mean for the source shown: Delete, Delete Now, Remove from Favorites,
// Remove from Album, Remove Album, Restore, the favorite mark, Add to Album, New Album and an
// album's new name. Each edit changes the catalogue through the data center and answers what it
// did, so that the view only asks its questions and shows the outcome. No widgets.
//
// A deletion is planned first (which edit, and which question to ask before it) and carried out
// once the user has answered; the plan holds the items chosen when it was asked for. Photos whose
// files leave the vault are not deleted here: the result names them for the batch operation,
// which removes the records and then the files.
//
// Works in the context it is given (by default the data center's main context, read at each
// call) and must be called on that context's thread: the main thread for the library.
class ISLibraryEdits
{
public:
    // The source shown and the items chosen in it (photo or album identifiers).
    struct Selection
    {
        int sourceType = -1;
        QString albumID; // the album shown, for ISLibraryLoader::AlbumSource
        QStringList mediaIDs;
    };

    enum class Kind
    {
        None,                  // nothing to do here
        MoveToRecentlyDeleted, // the photos leave the library for Recently Deleted
        DeleteFiles,           // the photos and their files leave the vault (a batch operation)
        RemoveFromFavorites,   // the favorite mark goes; in Favorites the photos leave the grid
        UnmarkFavorites,       // the favorite mark goes; the photos stay in the grid
        RemoveFromAlbum,       // the photos leave the album shown
        RemoveAlbums,          // the albums go, not their photos
    };

    // A deletion or removal as it was asked for.
    struct Deletion
    {
        Kind kind = Kind::None;
        Selection selection;
        // Asked before it is carried out, unless the user has turned the question off.
        std::optional<ISLibraryConfirmation> question;
    };

    // What an edit did. With an error, the catalogue on disk holds what it held before and
    // nothing is to change on the screen, except where a field below says otherwise.
    struct [[nodiscard]] Result
    {
        ISError error;
        QStringList removedIDs;      // leave the grid
        QStringList removedAlbumIDs; // leave the sidebar
        QStringList filesToDelete;   // for the batch operation that deletes photos and files
        QStringList favoriteIDs;     // stay, with their favorite mark set to `favorite`
        bool favorite = false;
        QString albumID; // the album made; set even when adding its photos then failed
        int added = 0;   // memberships added

        bool isOk() const { return error.isNull(); }
    };

    explicit ISLibraryEdits(ISManagedObjectContext *context = nullptr) : m_context(context) {}

    // Delete (removeFiles) or Remove in the source: which edit and which question. In the albums
    // section the files never go; outside Recently Deleted a deletion moves the photos there,
    // without a question, while the user keeps deleted photos.
    [[nodiscard]] static Deletion deletion(const Selection &selection, bool removeFiles);
    // Remove from Favorites: in Favorites a removal from the source; elsewhere the photos keep
    // their place and lose the mark, after the question Favorites asks.
    [[nodiscard]] static Deletion favoriteRemoval(const Selection &selection);
    // The sidebar's removal of one album.
    [[nodiscard]] static Deletion albumRemoval(const QString &albumID);
    // The photos a new album made from the source gets: the chosen ones in a source of photos.
    [[nodiscard]] static QStringList newAlbumPhotos(const Selection &selection);

    Result carryOut(const Deletion &deletion) const;
    Result setFavorite(const QStringList &mediaIDs, bool favorite) const;
    // Out of Recently Deleted, with their favorite marks and albums.
    Result restore(const QStringList &mediaIDs) const;
    Result addToAlbum(const QString &albumID, const QStringList &mediaIDs) const;
    // Makes an album (a new identifier) and adds the photos to it.
    Result newAlbum(const QString &name, const QStringList &mediaIDs) const;
    Result renameAlbum(const QString &albumID, const QString &name) const;

private:
    ISManagedObjectContext *context() const;

    ISManagedObjectContext *m_context;
};

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class ISAlbum;
class ISAlbumFile;
class ISManagedObjectContext;
class ISPhotoFile;
struct ISError;
struct ISSaveNotification;

// The one access object to the catalogue: holds the main context, makes child contexts for
// background work, merges their saves into the main context, and answers the shared queries and
// changes. Every query and change works in the context it is given (after the values) and must be
// called on that context's thread; a failed fetch reads as no records.
//
// A change that fails answers its failure (false, or none) with *error when asked: no context,
// a fetch that could not read the records to change, or a failed save. What the change had made
// by then is undone in the context, so that no later save writes what the caller was told failed;
// what others left pending there stays.
//
// The main context is not owned (the store stack owns it and outlives every use); the pointer is
// atomic and may be read from any thread.
class ISDataCenter
{
public:
    static ISDataCenter *sharedISDataCenter();
    ISDataCenter(const ISDataCenter &) = delete;
    ISDataCenter &operator=(const ISDataCenter &) = delete;

    void initMainMOC(ISManagedObjectContext *context);
    ISManagedObjectContext *mainManagedObjectContext() const;
    void setMainManagedObjectContext(ISManagedObjectContext *context);
    // A new child of the main context, owned by the caller; null while there is no main context.
    // Its saves are merged into the main context on the main thread, in order.
    std::unique_ptr<ISManagedObjectContext> threadManagedObjectContext();
    // Main thread: merges a child's save (and any earlier one not yet merged). Idempotent.
    [[nodiscard]] bool mergeCoreData(const ISSaveNotification &notification);

    // Sets fileDeletionDate of every photo with one of the ids (an invalid date clears it: the
    // photos are back in the library) and saves when there are changes; false with *error when
    // the fetch or the save failed.
    [[nodiscard]] bool setDeletionDate(const QStringList &ids, const QDateTime &date,
                                       ISManagedObjectContext *context, ISError *error);
    // Sets fileRating of every photo with one of the ids and saves when there are changes; an
    // empty list changes nothing and succeeds.
    [[nodiscard]] bool setRating(const QStringList &ids, int rating,
                                 ISManagedObjectContext *context, ISError *error = nullptr);
    // The album with the id (a null id: every album).
    QList<ISAlbum *> queryAlbums(const QString &albumID, ISManagedObjectContext *context);
    // The first album with the name (a null name: the first album); null when there is none.
    ISAlbum *queryAlbum(const QString &albumName, ISManagedObjectContext *context);
    // Inserts an album made now and saves.
    [[nodiscard]] bool addAlbum(const QString &albumName, const QString &albumID,
                                ISManagedObjectContext *context, ISError *error = nullptr);
    // Deletes the albums and their memberships (not the photos) and saves.
    [[nodiscard]] bool removeAlbum(const QStringList &albumIDs, ISManagedObjectContext *context,
                                   ISError *error = nullptr);
    // Deletes the memberships of the photos in the album and saves.
    [[nodiscard]] bool removeMediaFromAlbum(const QString &albumID, const QStringList &ids,
                                            ISManagedObjectContext *context,
                                            ISError *error = nullptr);
    // Adds the memberships that are missing (each photo once) and saves when it added any; how
    // many were added.
    [[nodiscard]] std::optional<int> addMediaToAlbum(const QString &albumID, const QStringList &ids,
                                                     ISManagedObjectContext *context,
                                                     ISError *error = nullptr);
    // The photo's record; null when no record has the id.
    ISPhotoFile *queryPhotoFile(const QString &fileID, ISManagedObjectContext *context);
    // The album's memberships in store order.
    QList<ISAlbumFile *> queryAlbumMedia(const QString &albumID, ISManagedObjectContext *context);
    // Renames the album and saves; fails (StoreRecordMissing) when there is no such album.
    [[nodiscard]] bool setAlbumName(const QString &albumID, const QString &albumName,
                                    ISManagedObjectContext *context, ISError *error = nullptr);
    // Sets the photo's fileAngel (degrees) and saves when there are changes; fails
    // (StoreRecordMissing) when there is no such photo.
    [[nodiscard]] bool setAngle(const QString &fileID, int angle, ISManagedObjectContext *context,
                                ISError *error = nullptr);

private:
    ISDataCenter() = default;

    std::atomic<ISManagedObjectContext *> m_mainContext{nullptr};
};

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class ISAlbum;
class ISAlbumFile;
class ISManagedObjectContext;
class ISPhotoFile;
struct ISSaveNotification;

// The one access object to the catalogue: holds the main context, makes child contexts for
// background work, merges their saves into the main context, and answers the shared queries and
// changes. Every query and change works in the context given as its last argument and must be
// called on that context's thread; a failed fetch reads as no records.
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
    bool mergeCoreDate(const ISSaveNotification &notification);

    // Sets fileRating of every photo with one of the ids; saves when there are changes (a save
    // error is ignored); true.
    bool setRating(const QStringList &ids, int rating, ISManagedObjectContext *context);
    // The album with the id (a null id: every album).
    QList<ISAlbum *> queryAlbums(const QString &albumID, ISManagedObjectContext *context);
    // The first album with the name (a null name: the first album); null when there is none.
    ISAlbum *queryAlbum(const QString &albumName, ISManagedObjectContext *context);
    // Inserts an album made now and saves; the save's result.
    bool addAlbum(const QString &albumName, const QString &albumID,
                  ISManagedObjectContext *context);
    // Deletes the albums and their memberships (not the photos) and saves; the save's result.
    bool removeAlbum(const QStringList &albumIDs, ISManagedObjectContext *context);
    // Deletes the memberships of the photos in the album and saves; the save's result.
    bool removeMediaFromAlbum(const QString &albumID, const QStringList &ids,
                              ISManagedObjectContext *context);
    // Adds the memberships that are missing (each photo once) and saves when it added any (a
    // save error is ignored); how many were added.
    int addMediaToAlbum(const QString &albumID, const QStringList &ids,
                        ISManagedObjectContext *context);
    // The photo's record; null when no record has the id.
    ISPhotoFile *queryPhotoFile(const QString &fileID, ISManagedObjectContext *context);
    // The album's memberships in store order.
    QList<ISAlbumFile *> queryAlbumMedia(const QString &albumID, ISManagedObjectContext *context);
    // Renames the album and saves; the save's result (false when there is no such album).
    bool setAlbumName(const QString &albumID, const QString &albumName,
                      ISManagedObjectContext *context);

private:
    ISDataCenter() = default;

    std::atomic<ISManagedObjectContext *> m_mainContext{nullptr};
};

/*
 * Answers queries on albums, photos and memberships, and carries out changes to them, in whichever
 * context the caller passes. A change follows one pattern: open a ChangeScope, fetch the records
 * with fetchForChange(), edit them, then save; leaving early at any step lets the scope undo the
 * edits. Queries skip the error reporting and give back an empty list or null instead. Child
 * contexts made here report their saves through an observer, which carries them to the main thread
 * and into the main context.
 */
#include "catalogue/ISDataCenter.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISCatalogueLog.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPhotoFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Callers may pass a null error when they only need the result.
void fail(ISError *error, ISError value)
{
    if (error)
        *error = std::move(value);
}

// The records a change works on; none with *error when they cannot be read, so that a change
// never reports success for records it did not see.
template <class T>
std::optional<QList<T *>> fetchForChange(ISManagedObjectContext *context,
                                         const ISPredicate &predicate, ISError *error,
                                         int fetchLimit = 0)
{
    const auto objects =
        context->executeFetchRequest({T::entityName(), predicate, fetchLimit}, error);
    if (!objects)
        return std::nullopt;
    QList<T *> records;
    records.reserve(objects->size());
    for (ISManagedObject *object : *objects)
        records.append(static_cast<T *>(object));
    return records;
}

// Sets one value on the photos of the identifiers and saves; nothing to do for none.
template <class Change>
bool changePhotos(const QStringList &ids, ISManagedObjectContext *context, ISError *error,
                  Change change)
{
    // Checked before the context, so an empty list succeeds even without one.
    if (ids.isEmpty())
        return true;
    if (!context) {
        fail(error, ISErrors::noContext());
        return false;
    }
    // Undone unless saved: a refused save is not written by the next save of something else.
    const ISManagedObjectContext::ChangeScope changes(context);
    const auto photos =
        fetchForChange<ISPhotoFile>(context, ISPredicate::in(u"fileID"_s, ids), error);
    if (!photos)
        return false;
    // Identifiers that match no photo are passed over without an error, unlike in setAngle(),
    // which changes a single photo and reports a missing one.
    for (ISPhotoFile *photo : *photos)
        change(photo);
    // hasChanges() looks at the whole context, not just these photos. With no match and nothing
    // else pending, the call succeeds without a save. The save runs before the scope ends, so the
    // scope can tell whether the edits were kept.
    return !context->hasChanges() || context->save(error);
}

} // namespace

ISDataCenter *ISDataCenter::sharedISDataCenter()
{
    // Construction of a function-local static is thread-safe, so the first call may come from any
    // thread.
    static ISDataCenter instance;
    return &instance;
}

void ISDataCenter::initMainMOC(ISManagedObjectContext *context)
{
    setMainManagedObjectContext(context);
}

ISManagedObjectContext *ISDataCenter::mainManagedObjectContext() const
{
    return m_mainContext.load();
}

void ISDataCenter::setMainManagedObjectContext(ISManagedObjectContext *context)
{
    m_mainContext.store(context);
}

std::unique_ptr<ISManagedObjectContext> ISDataCenter::threadManagedObjectContext()
{
    ISManagedObjectContext *main = mainManagedObjectContext();
    // A child needs a parent, so the main context must be set before background work asks for one.
    if (!main)
        return nullptr;
    auto child = std::make_unique<ISManagedObjectContext>(main);
    // Every child's save is merged on the main thread, in the order of the posts; a merge that
    // finds its save already applied (by another merge or the main context's save) does nothing.
    child->addDidSaveObserver([this](const ISSaveNotification &notification) {
        QCoreApplication *app = QCoreApplication::instance();
        // Without an application object there is no main thread to post to, so the notification is
        // dropped.
        if (!app)
            return;
        // The notification is captured by copy because a queued merge runs after this observer has
        // returned, when the child context may already be gone.
        auto merge = [this, notification] {
            // The saved rows are in the store; the main context shows them after its next fetch.
            if (!mergeCoreData(notification))
                qCWarning(lcCatalogue, "ISDataCenter: a child context's save was not merged");
        };
        // A save made on the main thread is merged at once and may overtake merges still queued
        // from other threads.
        if (QThread::currentThread() == app->thread())
            merge();
        else
            QMetaObject::invokeMethod(app, merge, Qt::QueuedConnection);
    });
    return child;
}

bool ISDataCenter::mergeCoreData(const ISSaveNotification &notification)
{
    // The main context is looked up anew for each merge, since it may have been replaced or
    // cleared after the child was made; with none set the result is false.
    ISManagedObjectContext *main = mainManagedObjectContext();
    return main && main->mergeChangesFromContextDidSaveNotification(notification);
}

bool ISDataCenter::setRating(const QStringList &ids, int rating, ISManagedObjectContext *context,
                             ISError *error)
{
    return changePhotos(ids, context, error,
                        [rating](ISPhotoFile *photo) { photo->setFileRating(rating); });
}

bool ISDataCenter::setDeletionDate(const QStringList &ids, const QDateTime &date,
                                   ISManagedObjectContext *context, ISError *error)
{
    // Capturing the date by reference is fine here because changePhotos() calls the function only
    // before it returns.
    return changePhotos(ids, context, error,
                        [&date](ISPhotoFile *photo) { photo->setFileDeletionDate(date); });
}

QList<ISAlbum *> ISDataCenter::queryAlbums(const QString &albumID, ISManagedObjectContext *context)
{
    if (!context)
        return {};
    // Only a null identifier asks for all albums; an empty but non-null one is looked up like any
    // other and yields at most one album.
    if (albumID.isNull())
        return context->fetch<ISAlbum>();
    return context->fetch<ISAlbum>(ISPredicate::equal(u"albumID"_s, albumID), 1);
}

ISAlbum *ISDataCenter::queryAlbum(const QString &albumName, ISManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    if (albumName.isNull()) {
        const QList<ISAlbum *> albums = context->fetch<ISAlbum>({}, 1);
        return albums.isEmpty() ? nullptr : albums.constFirst();
    }
    // Compared in memory, not in SQL: album names are to be stored sealed, where no query can
    // see them.
    const QList<ISAlbum *> albums = context->fetch<ISAlbum>();
    // When several albums share the name, the first in fetch order wins.
    const auto found = std::find_if(albums.cbegin(), albums.cend(), [&albumName](const ISAlbum *a) {
        return a->albumName() == albumName;
    });
    return found == albums.cend() ? nullptr : *found;
}

bool ISDataCenter::addAlbum(const QString &albumName, const QString &albumID,
                            ISManagedObjectContext *context, ISError *error)
{
    if (!context) {
        fail(error, ISErrors::noContext());
        return false;
    }
    // Opened before the insert, so that a failed save also takes the new album out of the context.
    const ISManagedObjectContext::ChangeScope changes(context);
    ISAlbum *album = context->insertNewObject<ISAlbum>();
    album->setAlbumName(albumName);
    album->setAlbumID(albumID);
    // Taken in UTC, so the stored moment does not depend on the machine's time zone.
    album->setAlbumCreationDate(QDateTime::currentDateTimeUtc());
    return context->save(error);
}

bool ISDataCenter::removeAlbum(const QStringList &albumIDs, ISManagedObjectContext *context,
                               ISError *error)
{
    if (!context) {
        fail(error, ISErrors::noContext());
        return false;
    }
    const ISManagedObjectContext::ChangeScope changes(context);
    const auto albums =
        fetchForChange<ISAlbum>(context, ISPredicate::in(u"albumID"_s, albumIDs), error);
    if (!albums)
        return false;
    // All albums go in one save. If the memberships of the second of two albums cannot be read,
    // the deletions already made for the first are undone too. Identifiers without an album are
    // skipped.
    for (ISAlbum *album : *albums) {
        // Memberships refer to the album by identifier text, so they are looked up by that text
        // before the album itself is deleted.
        const auto members = fetchForChange<ISAlbumFile>(
            context, ISPredicate::equal(u"albumID"_s, album->albumID()), error);
        // Deleting the album without all its memberships would leave them behind.
        if (!members)
            return false;
        for (ISAlbumFile *member : *members)
            context->deleteObject(member);
        context->deleteObject(album);
    }
    return context->save(error);
}

bool ISDataCenter::removeMediaFromAlbum(const QString &albumID, const QStringList &ids,
                                        ISManagedObjectContext *context, ISError *error)
{
    if (!context) {
        fail(error, ISErrors::noContext());
        return false;
    }
    const ISManagedObjectContext::ChangeScope changes(context);
    // Both conditions must hold, so the same photos keep their memberships in other albums. Photos
    // that are not in this album are simply not found, which is no error.
    const auto members = fetchForChange<ISAlbumFile>(
        context, ISPredicate::equal(u"albumID"_s, albumID) && ISPredicate::in(u"fileID"_s, ids),
        error);
    if (!members)
        return false;
    for (ISAlbumFile *member : *members)
        context->deleteObject(member);
    return context->save(error);
}

std::optional<int> ISDataCenter::addMediaToAlbum(const QString &albumID, const QStringList &ids,
                                                 ISManagedObjectContext *context, ISError *error)
{
    if (!context) {
        fail(error, ISErrors::noContext());
        return std::nullopt;
    }
    const ISManagedObjectContext::ChangeScope changes(context);
    int added = 0;
    // With ids p1, p2, p1 and p2 already in the album, the first p1 is inserted, p2 is skipped,
    // and the second p1 finds the new membership: the answer is 1.
    for (const QString &fileID : ids) {
        // The fetch sees the memberships inserted by this loop, so a repeated id is added once.
        const auto existing = fetchForChange<ISAlbumFile>(
            context,
            ISPredicate::equal(u"albumID"_s, albumID) && ISPredicate::equal(u"fileID"_s, fileID),
            error, 1);
        // An unreadable membership must not count as absent, or a duplicate could be inserted.
        // Leaving here also undoes the members added earlier in the loop.
        if (!existing)
            return std::nullopt;
        if (!existing->isEmpty())
            continue;
        ISAlbumFile *member = context->insertNewObject<ISAlbumFile>();
        member->setAlbumID(albumID);
        member->setFileID(fileID);
        ++added;
    }
    // When every photo was already a member there is nothing to save and the answer is 0, which
    // callers must tell apart from none, the failure.
    if (added > 0 && !context->save(error))
        return std::nullopt;
    return added;
}

ISPhotoFile *ISDataCenter::queryPhotoFile(const QString &fileID, ISManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    const QList<ISPhotoFile *> photos =
        context->fetch<ISPhotoFile>(ISPredicate::equal(u"fileID"_s, fileID), 1);
    // Null covers a missing photo as well as a fetch that failed; a caller that must tell them
    // apart cannot do so from this result.
    return photos.isEmpty() ? nullptr : photos.constFirst();
}

QList<ISAlbumFile *> ISDataCenter::queryAlbumMedia(const QString &albumID,
                                                   ISManagedObjectContext *context)
{
    if (!context)
        return {};
    return context->fetch<ISAlbumFile>(ISPredicate::equal(u"albumID"_s, albumID));
}

bool ISDataCenter::setAlbumName(const QString &albumID, const QString &albumName,
                                ISManagedObjectContext *context, ISError *error)
{
    if (!context) {
        fail(error, ISErrors::noContext());
        return false;
    }
    const ISManagedObjectContext::ChangeScope changes(context);
    const auto albums =
        fetchForChange<ISAlbum>(context, ISPredicate::equal(u"albumID"_s, albumID), error, 1);
    if (!albums)
        return false;
    // A successful fetch with no match is a failure of its own, so a rename never reports success
    // for an album that is not there.
    if (albums->isEmpty()) {
        fail(error, ISErrors::recordMissing());
        return false;
    }
    albums->constFirst()->setAlbumName(albumName);
    return context->save(error);
}

bool ISDataCenter::setAngle(const QString &fileID, int angle, ISManagedObjectContext *context,
                            ISError *error)
{
    if (!context) {
        fail(error, ISErrors::noContext());
        return false;
    }
    const ISManagedObjectContext::ChangeScope changes(context);
    const auto photos =
        fetchForChange<ISPhotoFile>(context, ISPredicate::equal(u"fileID"_s, fileID), error, 1);
    if (!photos)
        return false;
    // Reported separately from a failed fetch: here the store was read and holds no such photo.
    if (photos->isEmpty()) {
        fail(error, ISErrors::recordMissing());
        return false;
    }
    photos->constFirst()->setFileAngel(angle);
    // The save is skipped when the context has nothing pending, and that counts as success.
    return !context->hasChanges() || context->save(error);
}

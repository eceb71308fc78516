#include "catalogue/ISDataCenter.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPhotoFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

using namespace Qt::StringLiterals;

ISDataCenter *ISDataCenter::sharedISDataCenter()
{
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
    if (!main)
        return nullptr;
    auto child = std::make_unique<ISManagedObjectContext>(main);
    // Every child's save is merged on the main thread, in the order of the posts; a merge that
    // finds its save already applied (by another merge or the main context's save) does nothing.
    child->addDidSaveObserver([this](const ISSaveNotification &notification) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        if (QThread::currentThread() == app->thread())
            mergeCoreDate(notification);
        else
            QMetaObject::invokeMethod(
                app, [this, notification] { mergeCoreDate(notification); }, Qt::QueuedConnection);
    });
    return child;
}

bool ISDataCenter::mergeCoreDate(const ISSaveNotification &notification)
{
    ISManagedObjectContext *main = mainManagedObjectContext();
    return main && main->mergeChangesFromContextDidSaveNotification(notification);
}

bool ISDataCenter::setRating(const QStringList &ids, int rating, ISManagedObjectContext *context)
{
    if (!context || ids.isEmpty())
        return true;
    const QList<ISPhotoFile *> photos =
        context->fetch<ISPhotoFile>(ISPredicate::in(u"fileID"_s, ids));
    for (ISPhotoFile *photo : photos)
        photo->setFileRating(rating);
    if (context->hasChanges())
        context->save();
    return true;
}

QList<ISAlbum *> ISDataCenter::queryAlbums(const QString &albumID, ISManagedObjectContext *context)
{
    if (!context)
        return {};
    if (albumID.isNull())
        return context->fetch<ISAlbum>();
    return context->fetch<ISAlbum>(ISPredicate::equal(u"albumID"_s, albumID), 1);
}

ISAlbum *ISDataCenter::queryAlbum(const QString &albumName, ISManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    const QList<ISAlbum *> albums =
        albumName.isNull()
            ? context->fetch<ISAlbum>({}, 1)
            : context->fetch<ISAlbum>(ISPredicate::equal(u"albumName"_s, albumName), 1);
    return albums.isEmpty() ? nullptr : albums.constFirst();
}

bool ISDataCenter::addAlbum(const QString &albumName, const QString &albumID,
                            ISManagedObjectContext *context)
{
    if (!context)
        return false;
    ISAlbum *album = context->insertNewObject<ISAlbum>();
    album->setAlbumName(albumName);
    album->setAlbumID(albumID);
    album->setAlbumCreationDate(QDateTime::currentDateTimeUtc());
    return context->save();
}

bool ISDataCenter::removeAlbum(const QStringList &albumIDs, ISManagedObjectContext *context)
{
    if (!context)
        return false;
    const QList<ISAlbum *> albums =
        context->fetch<ISAlbum>(ISPredicate::in(u"albumID"_s, albumIDs));
    for (ISAlbum *album : albums) {
        const QList<ISAlbumFile *> members =
            context->fetch<ISAlbumFile>(ISPredicate::equal(u"albumID"_s, album->albumID()));
        for (ISAlbumFile *member : members)
            context->deleteObject(member);
        context->deleteObject(album);
    }
    return context->save();
}

bool ISDataCenter::removeMediaFromAlbum(const QString &albumID, const QStringList &ids,
                                        ISManagedObjectContext *context)
{
    if (!context)
        return false;
    const QList<ISAlbumFile *> members = context->fetch<ISAlbumFile>(
        ISPredicate::equal(u"albumID"_s, albumID) && ISPredicate::in(u"fileID"_s, ids));
    for (ISAlbumFile *member : members)
        context->deleteObject(member);
    return context->save();
}

int ISDataCenter::addMediaToAlbum(const QString &albumID, const QStringList &ids,
                                  ISManagedObjectContext *context)
{
    if (!context)
        return 0;
    int added = 0;
    for (const QString &fileID : ids) {
        // The fetch sees the memberships inserted by this loop, so a repeated id is added once.
        const QList<ISAlbumFile *> existing = context->fetch<ISAlbumFile>(
            ISPredicate::equal(u"albumID"_s, albumID) && ISPredicate::equal(u"fileID"_s, fileID),
            1);
        if (!existing.isEmpty())
            continue;
        ISAlbumFile *member = context->insertNewObject<ISAlbumFile>();
        member->setAlbumID(albumID);
        member->setFileID(fileID);
        ++added;
    }
    if (added > 0)
        context->save();
    return added;
}

ISPhotoFile *ISDataCenter::queryPhotoFile(const QString &fileID, ISManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    const QList<ISPhotoFile *> photos =
        context->fetch<ISPhotoFile>(ISPredicate::equal(u"fileID"_s, fileID), 1);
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
                                ISManagedObjectContext *context)
{
    if (!context)
        return false;
    const QList<ISAlbum *> albums =
        context->fetch<ISAlbum>(ISPredicate::equal(u"albumID"_s, albumID), 1);
    if (albums.isEmpty())
        return false;
    albums.constFirst()->setAlbumName(albumName);
    return context->save();
}

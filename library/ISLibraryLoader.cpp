#include "library/ISLibraryLoader.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISError.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISRecordBatch.h"
#include "library/ISLibraryLog.h"
#include "platform/ISDateFormatter.h"

#include <QMutex>
#include <QWaitCondition>
#include <QtDebug>

using namespace Qt::StringLiterals;

namespace {

// Records per batch: each batch is turned into items on a thread of the global pool, and the
// loader looks at its cancel flag between batches.
constexpr qsizetype kBatchSize = 2048;

// The photos in the library, not in Recently Deleted.
ISPredicate inLibrary()
{
    return ISPredicate::equal(u"fileDeletionDate"_s, QVariant());
}

bool loadPhotos(ISManagedObjectContext *context, const ISPredicate &predicate,
                const ISLibraryLoader::CancelFlag &cancelled, ISMediaContent *content,
                ISError *error, const ISLibraryLoader::KeyWait &waitForKey)
{
    // Reading the rows is all this thread does: each batch of rows becomes items, straight from
    // the rows and without a record kept per photo, on other threads, with the items' keys.
    ISMediaContent::Collector items;
    const auto makeItems = [&items](const ISRecordBatch &batch) {
        items.appendSlice(batch.size(), [batch](QList<ISMediaObject> &made) {
            const ISDateFormatter::Batch dates;
            batch.forEach<ISPhotoFile>([&made](const ISPhotoFile &record) {
                made.append(ISMediaObject::photoObject(record));
                return true;
            });
        });
    };
    // Before the key the rows wait as they were read, their sealed values unopened.
    QList<ISRecordBatch> held;
    const bool read = context->enumerateInBatches<ISPhotoFile>(
        kBatchSize,
        [&](const ISRecordBatch &batch) {
            if (waitForKey)
                held.append(batch);
            else
                makeItems(batch);
            return !cancelled.load();
        },
        predicate, error);
    if (waitForKey) {
        if (cancelled.load() || !waitForKey()) {
            for (ISRecordBatch &batch : held)
                batch.wipe();
            return read;
        }
        for (const ISRecordBatch &batch : std::as_const(held))
            makeItems(batch);
        held.clear();
    }
    if (!cancelled.load())
        *content = items.take();
    return read;
}

} // namespace

// Holds a prefetched load back until the key is installed or the load is given up.
struct ISLibraryLoader::KeyGate
{
    QMutex mutex;
    QWaitCondition changed;
    bool open = false;
    bool cancelled = false;

    void settle(bool opened)
    {
        const QMutexLocker locker(&mutex);
        open = opened;
        cancelled = !opened;
        changed.wakeAll();
    }
    // True once opened, false once cancelled.
    bool wait()
    {
        QMutexLocker locker(&mutex);
        while (!open && !cancelled)
            changed.wait(&mutex);
        return open;
    }
};

ISLibraryLoader::ISLibraryLoader(QObject *parent) : QObject(parent)
{
    // A superseded load stops within a few records; room for it and the current one.
    m_pool.setMaxThreadCount(4);
}

ISLibraryLoader::~ISLibraryLoader()
{
    cancel();
    m_pool.waitForDone();
}

bool ISLibraryLoader::reload(int sourceType, const QString &albumID)
{
    return start(sourceType, albumID, false);
}

bool ISLibraryLoader::prefetch(int sourceType, const QString &albumID)
{
    return start(sourceType, albumID, true);
}

void ISLibraryLoader::keyInstalled()
{
    if (m_gate)
        m_gate->settle(true);
    m_gate.reset();
}

bool ISLibraryLoader::start(int sourceType, const QString &albumID, bool waitsForKey)
{
    if (sourceType < AllMediaSource || sourceType > RecentlyDeletedSource)
        return false;
    cancel();
    auto cancelled = std::make_shared<CancelFlag>(false);
    m_cancelled = cancelled;
    std::shared_ptr<KeyGate> gate = waitsForKey ? std::make_shared<KeyGate>() : nullptr;
    m_gate = gate;
    const quint64 generation = m_generation;
    m_loading = true;
    m_sourceType = sourceType;

    m_pool.start([this, sourceType, albumID, cancelled, gate, generation, hook = m_deliveryHook] {
        ISMediaContent content;
        ISError error;
        bool complete = false;
        const KeyWait waitForKey = gate ? KeyWait([&gate] { return gate->wait(); }) : KeyWait();
        if (std::unique_ptr<ISManagedObjectContext> context =
                ISDataCenter::sharedISDataCenter()->threadManagedObjectContext()) {
            switch (sourceType) {
            case AllMediaSource:
                complete = loadAllMedia(context.get(), *cancelled, &content, &error, waitForKey);
                break;
            case FavoritesSource:
                complete = loadFavorites(context.get(), *cancelled, &content, &error, waitForKey);
                break;
            case AllAlbumsSource:
                complete = loadAllAlbums(context.get(), *cancelled, &content, &error, waitForKey);
                break;
            case AlbumSource:
                complete =
                    loadAlbum(albumID, context.get(), *cancelled, &content, &error, waitForKey);
                break;
            case RecentlyDeletedSource:
                complete =
                    loadRecentlyDeleted(context.get(), *cancelled, &content, &error, waitForKey);
                break;
            }
        } else {
            error = ISErrors::noContext();
        }
        if (cancelled->load())
            return;
        if (!complete)
            qCWarning(lcLibrary, "ISLibraryLoader: source %d could not be read fully (%s)",
                      sourceType, qPrintable(error.description));
        if (hook)
            hook(sourceType);
        QMetaObject::invokeMethod(
            this,
            [this, generation, sourceType, content = std::move(content)] {
                updateMedia(generation, sourceType, content);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void ISLibraryLoader::cancel()
{
    if (m_cancelled)
        m_cancelled->store(true);
    m_cancelled.reset();
    if (m_gate)
        m_gate->settle(false);
    m_gate.reset();
    ++m_generation;
    m_loading = false;
}

void ISLibraryLoader::updateMedia(quint64 generation, int sourceType, const ISMediaContent &content)
{
    // A load that was superseded while it was already posting its result.
    if (generation != m_generation)
        return;
    m_loading = false;
    m_cancelled.reset();
    emit mediaLoaded(sourceType, content);
}

bool ISLibraryLoader::loadAllMedia(ISManagedObjectContext *context, const CancelFlag &cancelled,
                                   ISMediaContent *content, ISError *error,
                                   const KeyWait &waitForKey)
{
    return loadPhotos(context, inLibrary(), cancelled, content, error, waitForKey);
}

bool ISLibraryLoader::loadFavorites(ISManagedObjectContext *context, const CancelFlag &cancelled,
                                    ISMediaContent *content, ISError *error,
                                    const KeyWait &waitForKey)
{
    return loadPhotos(context, ISPredicate::equal(u"fileRating"_s, 1) && inLibrary(), cancelled,
                      content, error, waitForKey);
}

bool ISLibraryLoader::loadRecentlyDeleted(ISManagedObjectContext *context,
                                          const CancelFlag &cancelled, ISMediaContent *content,
                                          ISError *error, const KeyWait &waitForKey)
{
    return loadPhotos(context, ISPredicate::isSet(u"fileDeletionDate"_s), cancelled, content, error,
                      waitForKey);
}

// The albums and their memberships are read with the data center's queries, through the context
// itself so that a failed read is told apart from an empty one.
bool ISLibraryLoader::loadAllAlbums(ISManagedObjectContext *context, const CancelFlag &cancelled,
                                    ISMediaContent *content, ISError *error,
                                    const KeyWait &waitForKey)
{
    if (waitForKey && !waitForKey())
        return true;
    const auto albums = context->executeFetchRequest({ISAlbum::entityName(), {}, 0}, error);
    if (!albums)
        return false;
    // An album counts the photos of its own that are in the library.
    QSet<QString> deleted;
    if (!context->enumerate<ISPhotoFile>(
            [&deleted](const ISPhotoFile &photo) {
                deleted.insert(photo.fileID());
                return true;
            },
            ISPredicate::isSet(u"fileDeletionDate"_s), error))
        return false;
    for (const ISManagedObject *record : *albums) {
        if (cancelled.load())
            return true;
        const auto *album = static_cast<const ISAlbum *>(record);
        qint64 photos = 0;
        if (!context->enumerate<ISAlbumFile>(
                [&photos, &deleted](const ISAlbumFile &membership) {
                    if (!deleted.contains(membership.fileID()))
                        ++photos;
                    return true;
                },
                ISPredicate::equal(u"albumID"_s, album->albumID()), error))
            return false;
        content->append(ISMediaObject::albumObject(*album, photos));
    }
    return true;
}

bool ISLibraryLoader::loadAlbum(const QString &albumID, ISManagedObjectContext *context,
                                const CancelFlag &cancelled, ISMediaContent *content,
                                ISError *error, const KeyWait &waitForKey)
{
    // No identifier names no album (and must not match memberships without one).
    if (albumID.isEmpty())
        return true;
    QStringList ids;
    if (!context->enumerate<ISAlbumFile>(
            [&ids](const ISAlbumFile &membership) {
                ids.append(membership.fileID());
                return true;
            },
            ISPredicate::equal(u"albumID"_s, albumID), error))
        return false;
    if (ids.isEmpty() || cancelled.load())
        return true;
    return loadPhotos(context, ISPredicate::in(u"fileID"_s, ids) && inLibrary(), cancelled, content,
                      error, waitForKey);
}

#pragma once

#include "catalogue/ISMediaObject.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QSize>
#include <QThreadPool>

#include <functional>

// Decodes the thumbnails the views show, off the main thread, and keeps them in memory (never on
// disk). A view tells it which rows it wants, most wanted first (the visible ones, then a margin
// ahead); each request replaces the last, so rows that scrolled away are dropped before their
// decode starts. At most maximumJobs() decodes run at once, on a thread pool of the loader's
// own. Images are kept in a cache costed in bytes and keyed by the item's mediaID and
// imageVersion, so a rotated photo is decoded again and two paths never share an entry.
//
// Ownership: the loader owns its pool and cache; views and models are not owned. The decode
// function runs on the pool's threads and gets its own copy of the item; it must not touch the
// loader, any model or any widget. Every other member is main-thread only. Destroying the loader
// waits for the decodes in flight.
class ISThumbnailLoader : public QObject
{
    Q_OBJECT

public:
    // Answers the item's thumbnail fitted into the size; a null image when the item has none.
    // Called on the pool's threads.
    using DecodeFunction = std::function<QImage(const ISMediaObject &item, const QSize &size)>;

    enum class State
    {
        // Nothing decoded yet: the view shows the waiting icon.
        Pending,
        // An image is at hand (possibly decoded for another size while the new one is made).
        Ready,
        // The decode gave no image: the view shows none.
        Invalid
    };
    struct Thumbnail
    {
        State state = State::Pending;
        QImage image;
    };

    explicit ISThumbnailLoader(QObject *parent = nullptr);
    ~ISThumbnailLoader() override;

    // The item's own thread-safe decode, ISMediaObject::thumbnailImage.
    static QImage defaultDecode(const ISMediaObject &item, const QSize &size);
    // Takes effect for the decodes that start from now on.
    void setDecodeFunction(DecodeFunction decode);

    int maximumJobs() const { return m_maximumJobs; }
    void setMaximumJobs(int jobs);
    // The cache's budget in bytes; lowering it evicts the least recently used images at once.
    qint64 cacheLimit() const { return m_cache.maxCost(); }
    void setCacheLimit(qint64 bytes);
    // The bytes the cached images take now.
    qint64 cacheCost() const { return m_cache.totalCost(); }

    // What to draw for the item now; no decode is started here.
    Thumbnail thumbnail(const ISMediaObject &item) const;

    // Replaces the wanted rows: the items (read from ISMediaRoles::ItemRole) of `indexes`, most
    // wanted first, to be decoded at `size` (device pixels). Rows already cached at that size
    // or being decoded are skipped; queued rows not named again are dropped.
    void request(const QList<QModelIndex> &indexes, const QSize &size);
    // Drops the queue and every cached image; decodes in flight finish unseen.
    void clear();

    // Decodes waiting to start, and running now.
    int queuedCount() const { return int(m_queue.size()); }
    int runningCount() const { return int(m_running.size()); }

signals:
    // The thumbnail of the row at `index` came in: that one row needs drawing again.
    void thumbnailChanged(const QModelIndex &index);

private:
    struct Key
    {
        QString mediaID;
        qint64 version = 0;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.mediaID, key.version);
    }
    struct Entry
    {
        QImage image;
        QSize size;
    };
    struct Job
    {
        Key key;
        QSize size;
        bool operator==(const Job &) const = default;
    };
    friend size_t qHash(const Job &job, size_t seed) noexcept
    {
        return qHashMulti(seed, job.key.mediaID, job.key.version, job.size.width(),
                          job.size.height());
    }
    struct Request
    {
        QPersistentModelIndex index;
        ISMediaObject item;
    };

    static Key keyOf(const ISMediaObject &item);
    void startJobs();
    void finished(const Job &job, const QImage &image);

    DecodeFunction m_decode;
    int m_maximumJobs;
    QSize m_size;
    QList<Request> m_queue;
    // Rows waiting for each running decode.
    QHash<Job, QList<QPersistentModelIndex>> m_running;
    QCache<Key, Entry> m_cache;
    int m_generation = 0;
    QThreadPool m_pool;
};

#include "catalogue/MMImageCache.h"

#include <QSet>

#include <algorithm>
#include <utility>

MMImageCache::MMImageCache(Decoder decoder)
    : m_decoder(decoder ? std::move(decoder)
                        : Decoder([](const ISMediaObject &item) { return item.mediaImage(); }))
{
}

MMImageCache::~MMImageCache()
{
    cancelThread();
    for (const std::unique_ptr<DecodeJob> &job : m_cancelledJobs)
        job->thread.join();
}

QImage MMImageCache::imageForMediaObject(const ISMediaObject &item)
{
    return lookUp(item, nullptr);
}

QImage MMImageCache::imageForMediaObject(const ISMediaObject &item,
                                         const std::atomic<bool> &abandoned)
{
    return lookUp(item, &abandoned);
}

QImage MMImageCache::cachedImageForMediaObject(const ISMediaObject &item)
{
    const std::lock_guard locker(m_lock);
    const QImage image = m_cacheDictionary.value(item.mediaPath());
    if (!image.isNull())
        noteLookup(item.mediaPath());
    return image;
}

QImage MMImageCache::lookUp(const ISMediaObject &item, const std::atomic<bool> *abandoned)
{
    const auto givenUp = [abandoned] { return abandoned && abandoned->load(); };
    const QString &path = item.mediaPath();
    std::unique_lock locker(m_lock);
    QImage image;
    for (;;) {
        if (const auto found = m_cacheDictionary.constFind(path);
            found != m_cacheDictionary.cend()) {
            image = *found;
            break;
        }
        if (givenUp())
            return {};
        if (!m_inDecode.contains(path)) {
            m_inDecode.insert(path);
            locker.unlock();
            image = m_decoder(item);
            locker.lock();
            endDecode(path);
            if (image.isNull())
                return image;
            // Read under the lock: whoever gives up sets the flag before emptying the cache, so
            // an image decoded for nobody never outlives that.
            if (givenUp()) {
                if (isStillWanted(path))
                    m_cacheDictionary.insert(path, image);
                return {};
            }
            m_cacheDictionary.insert(path, image);
            break;
        }
        // Being decoded by the thread: wait for its image rather than decode it again.
        m_waiters[path].append(abandoned);
        m_decodeEnded.wait(locker);
        // Looked up again: the hash may have grown meanwhile.
        QList<const std::atomic<bool> *> &waiters = m_waiters[path];
        waiters.removeOne(abandoned);
        if (waiters.isEmpty())
            m_waiters.remove(path);
    }
    if (givenUp())
        return {};
    noteLookup(path);
    return image;
}

void MMImageCache::noteLookup(const QString &path)
{
    if (m_wanted.contains(path))
        return;
    // One looked-up image at most beyond the named ones.
    if (!m_lookedUp.isEmpty() && m_lookedUp != path && !m_wanted.contains(m_lookedUp))
        m_cacheDictionary.remove(m_lookedUp);
    m_lookedUp = path;
}

void MMImageCache::cacheMediaItems(const QList<ISMediaObject> &items)
{
    cancelThread();

    QList<ISMediaObject> toDecode;
    QHash<QString, QImage> previous;
    // Read under the lock: a cancelled thread may still insert into the map.
    bool dropsImages = false;
    {
        const std::lock_guard locker(m_lock);
        QHash<QString, QImage> kept;
        QSet<QString> queued;
        m_wanted.clear();
        m_lookedUp.clear();
        for (const ISMediaObject &item : items) {
            const QString &path = item.mediaPath();
            m_wanted.insert(path);
            if (const auto found = m_cacheDictionary.constFind(path);
                found != m_cacheDictionary.cend()) {
                kept.insert(path, *found);
            } else if (!path.isEmpty() && !queued.contains(path)) {
                // Items sharing a path share one image: decode it once. An item without a path
                // has no image to decode.
                queued.insert(path);
                toDecode.append(item);
            }
        }
        previous = std::exchange(m_cacheDictionary, std::move(kept));
        dropsImages = previous.size() > m_cacheDictionary.size();
    }

    reapFinishedJobs();
    // Dropped images go on the thread: returning a photo's memory takes milliseconds that the
    // caller, about to paint the next one, does not have.
    if (toDecode.isEmpty() && !dropsImages)
        return;
    auto job = std::make_unique<DecodeJob>();
    DecodeJob *const running = job.get();
    job->thread = std::thread(
        [this, running, toDecode = std::move(toDecode), previous = std::move(previous)]() mutable {
            previous = {};
            decode(running, toDecode);
        });
    m_decodeJob = std::move(job);
}

void MMImageCache::cancelThread()
{
    if (!m_decodeJob)
        return;
    m_decodeJob->cancelled.store(true);
    m_cancelledJobs.push_back(std::move(m_decodeJob));
}

void MMImageCache::clearCache()
{
    {
        const std::lock_guard locker(m_lock);
        m_cacheDictionary.clear();
        m_wanted.clear();
        m_lookedUp.clear();
    }
    cancelThread();
}

QStringList MMImageCache::cachedMediaPaths() const
{
    const std::lock_guard locker(m_lock);
    return m_cacheDictionary.keys();
}

void MMImageCache::decode(DecodeJob *job, const QList<ISMediaObject> &items)
{
    for (const ISMediaObject &item : items) {
        if (job->cancelled.load())
            break;
        const QString &path = item.mediaPath();
        {
            // Looked up meanwhile, or being looked up: nothing left to do for this one.
            const std::lock_guard locker(m_lock);
            if (m_cacheDictionary.contains(path) || m_inDecode.contains(path))
                continue;
            m_inDecode.insert(path);
        }
        // The deciphered bytes live only inside the decoder call, so each item's temporary
        // memory is gone before the next one.
        QImage image = m_decoder(item);
        const std::lock_guard locker(m_lock);
        endDecode(path);
        // A cancelled thread's image may no longer be wanted: then it is kept only for a lookup
        // that waits for it.
        if (!image.isNull() && isStillWanted(path))
            m_cacheDictionary.emplace(path, std::move(image));
    }
    job->finished.store(true);
}

bool MMImageCache::isStillWanted(const QString &path) const
{
    if (m_wanted.contains(path))
        return true;
    const QList<const std::atomic<bool> *> waiters = m_waiters.value(path);
    return std::any_of(waiters.cbegin(), waiters.cend(), [](const std::atomic<bool> *abandoned) {
        return !abandoned || !abandoned->load();
    });
}

void MMImageCache::endDecode(const QString &path)
{
    m_inDecode.remove(path);
    m_decodeEnded.notify_all();
}

void MMImageCache::reapFinishedJobs()
{
    const auto finished = std::stable_partition(
        m_cancelledJobs.begin(), m_cancelledJobs.end(),
        [](const std::unique_ptr<DecodeJob> &job) { return !job->finished.load(); });
    for (auto it = finished; it != m_cancelledJobs.end(); ++it)
        (*it)->thread.join();
    m_cancelledJobs.erase(finished, m_cancelledJobs.end());
}

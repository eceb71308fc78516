#include "catalogue/MMImageCache.h"

#include <QMutexLocker>
#include <QSet>

#include <algorithm>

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
    const QMutexLocker locker(&m_lock);
    if (const auto found = m_cacheDictionary.constFind(item.mediaPath());
        found != m_cacheDictionary.cend())
        return *found;
    // Decoding under the lock keeps the decode thread from storing meanwhile, as it should: the
    // caller needs this image now.
    QImage image = m_decoder(item);
    if (!image.isNull())
        m_cacheDictionary.insert(item.mediaPath(), image);
    return image;
}

void MMImageCache::cacheMediaItems(const QList<ISMediaObject> &items)
{
    cancelThread();

    QList<ISMediaObject> toDecode;
    {
        const QMutexLocker locker(&m_lock);
        QHash<QString, QImage> kept;
        QSet<QString> queued;
        for (const ISMediaObject &item : items) {
            const QString &path = item.mediaPath();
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
        m_cacheDictionary = std::move(kept);
    }

    reapFinishedJobs();
    if (toDecode.isEmpty())
        return;
    auto job = std::make_unique<DecodeJob>();
    DecodeJob *const running = job.get();
    job->thread =
        std::thread([this, running, toDecode = std::move(toDecode)] { decode(running, toDecode); });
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
        const QMutexLocker locker(&m_lock);
        m_cacheDictionary.clear();
    }
    cancelThread();
}

QStringList MMImageCache::cachedMediaPaths() const
{
    const QMutexLocker locker(&m_lock);
    return m_cacheDictionary.keys();
}

void MMImageCache::decode(DecodeJob *job, const QList<ISMediaObject> &items)
{
    for (const ISMediaObject &item : items) {
        if (job->cancelled.load())
            break;
        {
            // Looked up on demand meanwhile: nothing left to do for this one.
            const QMutexLocker locker(&m_lock);
            if (m_cacheDictionary.contains(item.mediaPath()))
                continue;
        }
        // The deciphered bytes live only inside the decoder call, so each item's temporary
        // memory is gone before the next one.
        QImage image = m_decoder(item);
        if (!image.isNull()) {
            const QMutexLocker locker(&m_lock);
            m_cacheDictionary.insert(item.mediaPath(), std::move(image));
        }
    }
    job->finished.store(true);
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

#pragma once

#include "catalogue/ISMediaObject.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Decoded full images of a few media items, keyed by their mediaPath, so that the preview and the
// slideshows move from photo to photo without waiting: `cacheMediaItems` keeps the images of the
// items it is given and decodes the missing ones ahead of use on a background thread.
//
// The cache owns its images and its decode threads. The map is guarded by one lock; a lookup
// that has to decode holds it while decoding. Cancelling a decode thread is cooperative: the
// thread looks for it before each item, and an item it was decoding when cancelled is still
// stored. A cancelled thread is not waited for; the cache joins every thread it started when it
// is destroyed, so no thread outlives it.
//
// Thread: one owner thread (normally the main thread) calls every operation; the lookups
// (`imageForMediaObject`, `cachedMediaPaths`) may also be called from other threads.
class MMImageCache
{
public:
    // How an item's full image is made; by default the item's mediaImage.
    using Decoder = std::function<QImage(const ISMediaObject &)>;

    explicit MMImageCache(Decoder decoder = {});
    ~MMImageCache();
    MMImageCache(const MMImageCache &) = delete;
    MMImageCache &operator=(const MMImageCache &) = delete;

    // The cached image for the item's mediaPath, decoded at once (and cached) when missing;
    // null when it does not decode, which is not cached, so the next lookup tries again.
    QImage imageForMediaObject(const ISMediaObject &item);
    // Keeps only these items' images and decodes the missing ones, in order, on a new
    // background thread; the running decode thread is cancelled first.
    void cacheMediaItems(const QList<ISMediaObject> &items);
    // Cancels the decode thread, if any, before its next item, and forgets it.
    void cancelThread();
    // Empties the map and cancels the decode thread.
    void clearCache();

    // The paths that have an image, in no particular order.
    QStringList cachedMediaPaths() const;

private:
    struct DecodeJob
    {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> finished{false};
        std::thread thread;
    };

    void decode(DecodeJob *job, const QList<ISMediaObject> &items);
    void reapFinishedJobs();

    const Decoder m_decoder;
    mutable QMutex m_lock;
    QHash<QString, QImage> m_cacheDictionary;
    // Owner thread only.
    std::unique_ptr<DecodeJob> m_decodeJob;
    std::vector<std::unique_ptr<DecodeJob>> m_cancelledJobs; // still running, or not yet joined
};

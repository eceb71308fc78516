#pragma once

#include "catalogue/ISMediaObject.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Decoded full images of a few media items, keyed by their mediaPath, so that the preview and the
// slideshows move from photo to photo without waiting: `cacheMediaItems` keeps the images of the
// items it is given and decodes the missing ones ahead of use on a background thread.
//
// The cache owns its images and its decode threads, and holds no more than the images of the
// items last named plus one looked up beyond them: an image that a cancelled thread finishes is
// kept only while its item is still named, and a lookup's image replaces the previous lookup's
// unless that one is named. An item is decoded by one party at a time: a lookup for an item that
// the thread is decoding waits for it (and the thread skips an item a lookup is decoding), so
// nothing is decoded twice. Decoding runs outside the lock, which guards the map and what is in
// decode. Cancelling a decode thread is cooperative: the thread looks for it before each item.
// A cancelled thread is not waited for; the cache joins every thread it started when it is
// destroyed, so no thread outlives it.
//
// Thread: one owner thread (normally the main thread) calls every operation; the lookups
// (`imageForMediaObject`, `cachedImageForMediaObject`, `cachedMediaPaths`) may also be called
// from other threads.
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
    // The same lookup for a caller that may give up on it (a load on a worker thread for a photo
    // the user has stepped past): once `abandoned` is set, no decode begins for it, a wait for the
    // thread's decode is not counted as one that keeps its image, and an image decoded meanwhile
    // is kept only while its item is named, as a cancelled thread's is. Null whenever it was
    // abandoned. Whoever sets `abandoned` and then empties the cache leaves no image behind.
    QImage imageForMediaObject(const ISMediaObject &item, const std::atomic<bool> &abandoned);
    // The cached image for the item's mediaPath, or null; never decodes and never waits (an image
    // being decoded is not there yet).
    QImage cachedImageForMediaObject(const ISMediaObject &item);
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

    QImage lookUp(const ISMediaObject &item, const std::atomic<bool> *abandoned);
    // Under the lock: a lookup found or made the path's image.
    void noteLookup(const QString &path);
    void decode(DecodeJob *job, const QList<ISMediaObject> &items);
    void reapFinishedJobs();
    // Under the lock: whether an image of the path is named, or waited for by a lookup that has
    // not given up.
    bool isStillWanted(const QString &path) const;
    // Under the lock: a decode of the path has ended.
    void endDecode(const QString &path);

    const Decoder m_decoder;
    // Standard primitives, so that the thread sanitizer sees every wait.
    mutable std::mutex m_lock;
    std::condition_variable m_decodeEnded;
    QHash<QString, QImage> m_cacheDictionary;
    // Under the lock: the paths of the items last named, the one image looked up beyond them,
    // the paths being decoded now (by a lookup or the thread) and the lookups waiting for each
    // (by their flag of giving up; null for one that never does).
    QSet<QString> m_wanted;
    QString m_lookedUp;
    QSet<QString> m_inDecode;
    QHash<QString, QList<const std::atomic<bool> *>> m_waiters;
    // Owner thread only.
    std::unique_ptr<DecodeJob> m_decodeJob;
    std::vector<std::unique_ptr<DecodeJob>> m_cancelledJobs; // still running, or not yet joined
};

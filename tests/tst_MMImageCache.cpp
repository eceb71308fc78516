/*
 * Exercises an image cache keyed by media path, which is filled in two ways: by a lookup that
 * hands back the image, and by a list of named items decoded on a background thread. The tests
 * pass in their own decoders, which record, count or hold the calls, so what was decoded can be
 * compared with what is cached. Tests that depend on timing hold a decode at a semaphore, act on
 * the cache meanwhile, then let it go. The setup writes one enciphered image per colour, and the
 * tests share these without changing them.
 */
#include "ISTestSandbox.h"

#include "catalogue/ISMediaObject.h"
#include "catalogue/MMImageCache.h"
#include "catalogue/MMUtility.h"
#include "vault/ISMediaCipher.h"

#include <QBuffer>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

class TestMMImageCache : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots and runs none of them if it fails, so they can rely
    // on the photos being there.
    void initTestCase();

    void lookupDecodesAtOnceAndCaches();
    void undecodableImageIsNotCached();
    void neighboursAreDecodedInBackground();
    void refillKeepsOnlyTheNamedItems();
    void itemsSharingAPathShareOneImage();
    void cancelStopsBeforeTheNextItem();
    void cancelledImageNoLongerNamedIsDropped();
    void oneLookedUpImageBeyondTheNamedOnes();
    void lookupWaitsForTheItemInDecode();
    void abandonedLookup_data();
    void abandonedLookup();
    void cachedLookupNeverDecodes();
    void clearCacheEmptiesTheMap();
    void destroyingTheCacheJoinsItsThread();

private:
    // Hands out a copy, so a test may change its item freely. The index must be 0 to 4, one per
    // colour.
    ISMediaObject photo(int index) const { return m_photos.at(index); }

    // Lives as long as the test object, so the files stay in place for all tests and are removed
    // with it.
    QTemporaryDir m_dir;
    // Filled once, in the order of kColours: photo(i) must decode to kColours[i].
    QList<ISMediaObject> m_photos;
};

namespace {

// The colours differ, so one pixel tells which file an image came from. qRgb sets full alpha,
// which is also what pixel() returns for an RGB32 image.
const QRgb kColours[] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(200, 200, 0),
                         qRgb(0, 200, 200)};

// Counts the decodes by path and forwards to the item's own decoding.
struct CountingDecoder
{
    // Guards calls, which the cache's thread may append to while the test reads it.
    QMutex mutex;
    QStringList calls;

    MMImageCache::Decoder decoder()
    {
        // The returned function keeps a pointer to this object, so the counter must outlive the
        // cache. The tests declare it first for that reason.
        return [this](const ISMediaObject &item) {
            {
                // Held for the append alone, so a slow decode blocks neither another decode nor
                // snapshot().
                const QMutexLocker locker(&mutex);
                calls.append(item.mediaPath());
            }
            return item.mediaImage();
        };
    }
    QStringList snapshot()
    {
        const QMutexLocker locker(&mutex);
        return calls;
    }
};

// Used where a test expects a set of paths and not an order. It sorts its own copy.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QStringList pathsOf(const QList<ISMediaObject> &items)
{
    QStringList paths;
    for (const ISMediaObject &item : items)
        paths.append(item.mediaPath());
    return paths;
}

} // namespace

void TestMMImageCache::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (int i = 0; i < int(std::size(kColours)); ++i) {
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(kColours[i]);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // PNG is lossless, so the tests can compare pixels for exact equality.
        QVERIFY(image.save(&buffer, "PNG"));

        ISMediaObject item;
        item.setMediaID(MMUtility::createUUID());
        // A fresh UUID gives each photo its own path, and with it its own cache entry.
        item.setMediaPath(m_dir.filePath(item.mediaID() + u".ISF"_s));
        item.setMediaStorage(m_dir.path());
        QString error;
        // The file holds the enciphered PNG, so a correct colour later shows that reading it back
        // through mediaImage() works as well.
        QVERIFY2(ISMediaCipher::encipherOlderDataToFile(png, item.mediaPath(), &error),
                 qPrintable(error));
        m_photos.append(item);
    }
}

void TestMMImageCache::lookupDecodesAtOnceAndCaches()
{
    CountingDecoder counter;
    MMImageCache cache(counter.decoder());
    const QImage image = cache.imageForMediaObject(photo(1));
    QCOMPARE(image.pixel(3, 3), kColours[1]);
    QCOMPARE(cache.cachedMediaPaths(), QStringList{photo(1).mediaPath()});
    // Copies of a QImage share their cacheKey until one is changed. Equal keys mean that the
    // stored image came back, not a second decode with the same pixels.
    QCOMPARE(cache.imageForMediaObject(photo(1)).cacheKey(), image.cacheKey());
    QCOMPARE(counter.snapshot(), QStringList{photo(1).mediaPath()});
}

void TestMMImageCache::undecodableImageIsNotCached()
{
    CountingDecoder counter;
    MMImageCache cache(counter.decoder());
    ISMediaObject broken;
    // Nothing was written under this name, so the decoder returns a null image.
    broken.setMediaPath(m_dir.filePath(u"missing.ISF"_s));
    QVERIFY(cache.imageForMediaObject(broken).isNull());
    QVERIFY(cache.imageForMediaObject(broken).isNull());
    QVERIFY(cache.cachedMediaPaths().isEmpty());
    // Each lookup tried again.
    QCOMPARE(counter.snapshot().size(), 2);
}

void TestMMImageCache::neighboursAreDecodedInBackground()
{
    CountingDecoder counter;
    // Held by pointer so that the test can destroy the cache before it reads the recorded calls.
    auto cache = std::make_unique<MMImageCache>(counter.decoder());
    // Deliberately out of index order, so that the last check can tell the given order from a
    // sorted one.
    const QList<ISMediaObject> neighbours = {photo(2), photo(3), photo(1), photo(4), photo(0)};
    cache->cacheMediaItems(neighbours);
    // Polls while the event loop runs, since the decodes finish on another thread.
    QTRY_COMPARE(sorted(cache->cachedMediaPaths()), sorted(pathsOf(neighbours)));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(cache->imageForMediaObject(photo(i)).pixel(5, 5), kColours[i]);
    // Destruction waits for the background thread, so the list of calls is final after this.
    cache.reset();
    // Decoded once each, in the order given; the lookups found them cached.
    QCOMPARE(counter.snapshot(), pathsOf(neighbours));
}

void TestMMImageCache::refillKeepsOnlyTheNamedItems()
{
    CountingDecoder counter;
    auto cache = std::make_unique<MMImageCache>(counter.decoder());
    cache->cacheMediaItems({photo(0), photo(1), photo(2)});
    QTRY_COMPARE(cache->cachedMediaPaths().size(), 3);
    const QImage kept = cache->imageForMediaObject(photo(1));

    // All named items are cached already: nothing is decoded, the others are dropped.
    cache->cacheMediaItems({photo(1), photo(0)});
    // Compared without polling: photo 2 must be gone by the time cacheMediaItems returns.
    QCOMPARE(sorted(cache->cachedMediaPaths()),
             sorted({photo(0).mediaPath(), photo(1).mediaPath()}));
    QCOMPARE(cache->imageForMediaObject(photo(1)).cacheKey(), kept.cacheKey());

    // A new neighbour is decoded; the dropped one is decoded again when named again.
    cache->cacheMediaItems({photo(1), photo(3), photo(2)});
    // Photo 1 stays and photo 0 goes, so the size reaches 3 only when both 3 and 2 have been
    // decoded.
    QTRY_COMPARE(cache->cachedMediaPaths().size(), 3);
    QVERIFY(!cache->cachedMediaPaths().contains(photo(0).mediaPath()));
    cache.reset();
    // Five decodes: 0, 1, 2 for the first list, none for the second, then 3 and 2. Photo 1 was
    // named all along and is decoded once.
    QCOMPARE(counter.snapshot(), pathsOf({photo(0), photo(1), photo(2), photo(3), photo(2)}));
}

void TestMMImageCache::itemsSharingAPathShareOneImage()
{
    CountingDecoder counter;
    auto cache = std::make_unique<MMImageCache>(counter.decoder());
    ISMediaObject twin = photo(2);
    // The twin gets another ID and name but keeps the path, which is the only thing the cache may
    // tell items apart by.
    twin.setMediaID(MMUtility::createUUID());
    twin.setMediaName(u"another item"_s);
    // Three entries with one path must lead to a single decode and a single cached image.
    cache->cacheMediaItems({photo(2), twin, photo(2)});
    QTRY_COMPARE(cache->cachedMediaPaths(), QStringList{photo(2).mediaPath()});
    QCOMPARE(cache->imageForMediaObject(twin).cacheKey(),
             cache->imageForMediaObject(photo(2)).cacheKey());
    cache.reset();
    QCOMPARE(counter.snapshot(), QStringList{photo(2).mediaPath()});
}

void TestMMImageCache::cancelStopsBeforeTheNextItem()
{
    QSemaphore started;
    QSemaphore gate;
    QMutex mutex;
    QStringList calls;
    const QString first = photo(0).mediaPath();
    // The decoder captures the locals above by reference. The cache is declared after them, so it
    // is destroyed, and its thread joined, before they go.
    auto cache = std::make_unique<MMImageCache>([&](const ISMediaObject &item) {
        {
            const QMutexLocker locker(&mutex);
            calls.append(item.mediaPath());
        }
        // Only the first item is held. The others would run straight through and be recorded if
        // the cancel failed to stop them.
        if (item.mediaPath() == first) {
            started.release();
            gate.acquire();
        }
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    });

    cache->cacheMediaItems({photo(0), photo(1), photo(2)});
    QVERIFY(started.tryAcquire(1, 30000));
    // Must return while the decode is still held, because the gate is opened by this same thread
    // on the next line.
    cache->cancelThread();
    gate.release();
    // The item being decoded when the cancel came is still stored.
    QTRY_VERIFY(cache->cachedMediaPaths().contains(first));
    cache.reset(); // joins the thread
    // Read without the mutex, which is fine once the thread has been joined. Photos 1 and 2 were
    // never started.
    QCOMPARE(calls, QStringList{first});
}

namespace {

// A decoder whose first decode of one path waits at a gate; every call is counted by path.
struct GatedDecoder
{
    explicit GatedDecoder(QString gatedPath) : gated(std::move(gatedPath)) {}
    MMImageCache::Decoder decoder()
    {
        return [this](const ISMediaObject &item) {
            {
                const QMutexLocker locker(&mutex);
                calls.append(item.mediaPath());
            }
            // The exchange lets just the first decode of the gated path wait; a later one passes.
            // The path is tested first, so other items do not use up that one wait.
            if (item.mediaPath() == gated && !passed.exchange(true)) {
                started.release();
                gate.acquire();
            }
            QImage image = item.mediaImage();
            // Signals that the decode is done, but before the cache receives the image. A test
            // that checks what was stored must therefore still wait a little after acquiring it.
            if (item.mediaPath() == gated)
                returned.release();
            return image;
        };
    }
    QStringList snapshot()
    {
        const QMutexLocker locker(&mutex);
        return calls;
    }

    // Set once and constant, so the decoding threads can read it without the mutex.
    const QString gated;
    std::atomic<bool> passed{false};
    QSemaphore started;
    QSemaphore gate;
    QSemaphore returned;
    QMutex mutex;
    QStringList calls;
};

} // namespace

void TestMMImageCache::cancelledImageNoLongerNamedIsDropped()
{
    GatedDecoder decoder(photo(0).mediaPath());
    auto cache = std::make_unique<MMImageCache>(decoder.decoder());
    cache->cacheMediaItems({photo(0), photo(1)});
    QVERIFY(decoder.started.tryAcquire(1, 30000));
    // The user moved on: photo 0 is no longer wanted while its decode runs.
    cache->cacheMediaItems({photo(2)});
    // Photo 2 arrives while photo 0 is still held at the gate, so a new list does not wait for the
    // old thread's decode.
    QTRY_COMPARE(cache->cachedMediaPaths(), QStringList{photo(2).mediaPath()});
    decoder.gate.release();
    QVERIFY(decoder.returned.tryAcquire(1, 30000));
    QTest::qWait(50); // the old thread stores right after its decode returns, if it does
    QCOMPARE(cache->cachedMediaPaths(), QStringList{photo(2).mediaPath()});
    cache.reset();
    // Photo 1 is absent: naming a new list also cancelled what was left of the old one.
    QCOMPARE(sorted(decoder.snapshot()), sorted({photo(0).mediaPath(), photo(2).mediaPath()}));
}

void TestMMImageCache::oneLookedUpImageBeyondTheNamedOnes()
{
    CountingDecoder counter;
    MMImageCache cache(counter.decoder());
    cache.cacheMediaItems({photo(0)});
    QTRY_COMPARE(cache.cachedMediaPaths(), QStringList{photo(0).mediaPath()});
    // Indexes of the photos to look up in turn. Named images stay, and beside them there is room
    // for one image that was only looked up. Photo 2 replaces 1, looking up the named 0 leaves 2
    // alone, then 3 replaces 2.
    const QStringList lookups = {u"1"_s, u"2"_s, u"0"_s, u"3"_s, u"3"_s};
    const QList<QStringList> expected = {{photo(0).mediaPath(), photo(1).mediaPath()},
                                         {photo(0).mediaPath(), photo(2).mediaPath()},
                                         {photo(0).mediaPath(), photo(2).mediaPath()},
                                         {photo(0).mediaPath(), photo(3).mediaPath()},
                                         {photo(0).mediaPath(), photo(3).mediaPath()}};
    for (int step = 0; step < lookups.size(); ++step) {
        QVERIFY(!cache.imageForMediaObject(photo(lookups.at(step).toInt())).isNull());
        QCOMPARE(sorted(cache.cachedMediaPaths()), sorted(expected.at(step)));
    }
    // The named one was decoded once, each looked-up one once.
    QCOMPARE(counter.snapshot().size(), 4);
}

void TestMMImageCache::lookupWaitsForTheItemInDecode()
{
    GatedDecoder decoder(photo(1).mediaPath());
    MMImageCache cache(decoder.decoder());
    cache.cacheMediaItems({photo(1)});
    QVERIFY(decoder.started.tryAcquire(1, 30000));
    QImage looked;
    // Needs its own thread, because the lookup blocks until this one opens the gate.
    std::thread lookup([&] { looked = cache.imageForMediaObject(photo(1)); });
    QTest::qWait(50); // the lookup reaches the item in decode
    decoder.gate.release();
    // Joining first makes it sound to read looked here.
    lookup.join();
    QCOMPARE(looked.pixel(2, 2), kColours[1]);
    // One decode served both the background thread and the lookup. This also holds if the lookup
    // starts late and finds the image already stored.
    QCOMPARE(decoder.snapshot(), QStringList{photo(1).mediaPath()});
    QCOMPARE(cache.imageForMediaObject(photo(1)).cacheKey(), looked.cacheKey());
}

void TestMMImageCache::abandonedLookup_data()
{
    // The columns say when the caller gives up, whether the item is named at the end, and whether
    // its image should then be cached. A finished lookup is kept without being named; an abandoned
    // one is kept only if the item is named.
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("cached");

    QTest::newRow("not given up") << u"never"_s << false << true;
    QTest::newRow("given up before") << u"before"_s << false << false;
    QTest::newRow("given up in its decode") << u"decoding"_s << false << false;
    QTest::newRow("given up in its decode, named") << u"decoding"_s << true << true;
    // The lock: the lookup gives up, then the cache is emptied while the thread still decodes.
    QTest::newRow("given up waiting, cache emptied") << u"waiting"_s << false << false;
    QTest::newRow("given up waiting, still named") << u"waiting"_s << true << true;
}

void TestMMImageCache::abandonedLookup()
{
    QFETCH(QString, when);
    QFETCH(bool, named);
    QFETCH(bool, cached);

    GatedDecoder decoder(photo(0).mediaPath());
    MMImageCache cache(decoder.decoder());
    std::atomic<bool> abandoned{when == "before"_L1};
    if (when == "before"_L1) {
        // The decoder must not be entered here: with nobody to open the gate, the call would never
        // return.
        QVERIFY(cache.imageForMediaObject(photo(0), abandoned).isNull());
        QVERIFY(decoder.snapshot().isEmpty());
        QVERIFY(cache.cachedMediaPaths().isEmpty());
        return;
    }
    if (when == "waiting"_L1) {
        // The thread decodes it; the lookup waits for that.
        cache.cacheMediaItems({photo(0)});
        QVERIFY(decoder.started.tryAcquire(1, 30000));
    }
    QImage looked;
    std::thread lookup([&] { looked = cache.imageForMediaObject(photo(0), abandoned); });
    if (when == "waiting"_L1) {
        QTest::qWait(50); // the lookup reaches the item in decode
    } else {
        // No background thread is at work in these rows, so it is the lookup that started this
        // decode.
        QVERIFY(decoder.started.tryAcquire(1, 30000));
        // Naming the item while the lookup decodes it must not start a second decode; the last
        // check allows only one.
        if (named)
            cache.cacheMediaItems({photo(0)});
    }
    if (when != "never"_L1)
        abandoned = true;
    // Emptying the cache also withdraws the item's name, so the thread's result must be dropped
    // when it arrives.
    if (when == "waiting"_L1 && !named)
        cache.clearCache();
    decoder.gate.release();
    lookup.join();
    QVERIFY(decoder.returned.tryAcquire(1, 30000));
    QTest::qWait(50); // the thread stores right after its decode returns, if it does
    // A lookup that was given up returns a null image even in the rows where the image ends up
    // cached.
    QCOMPARE(looked.isNull(), when != "never"_L1);
    QCOMPARE(cache.cachedMediaPaths().contains(photo(0).mediaPath()), cached);
    QCOMPARE(decoder.snapshot(), QStringList{photo(0).mediaPath()});
}

void TestMMImageCache::cachedLookupNeverDecodes()
{
    GatedDecoder decoder(photo(1).mediaPath());
    MMImageCache cache(decoder.decoder());
    QVERIFY(cache.cachedImageForMediaObject(photo(1)).isNull());
    QVERIFY(decoder.snapshot().isEmpty());
    cache.cacheMediaItems({photo(1)});
    QVERIFY(decoder.started.tryAcquire(1, 30000));
    // In decode: not there yet, and not waited for.
    QVERIFY(cache.cachedImageForMediaObject(photo(1)).isNull());
    // Opened only after the check above, so a cached lookup that waited for the decode would hang
    // the test.
    decoder.gate.release();
    QTRY_VERIFY(!cache.cachedImageForMediaObject(photo(1)).isNull());
    QCOMPARE(cache.cachedImageForMediaObject(photo(1)).pixel(2, 2), kColours[1]);
    QCOMPARE(decoder.snapshot(), QStringList{photo(1).mediaPath()});
}

void TestMMImageCache::clearCacheEmptiesTheMap()
{
    CountingDecoder counter;
    auto cache = std::make_unique<MMImageCache>(counter.decoder());
    cache->cacheMediaItems({photo(0), photo(1)});
    // Both decodes must be finished before the clearing, or the total at the end would not be
    // certain.
    QTRY_COMPARE(cache->cachedMediaPaths().size(), 2);
    cache->clearCache();
    QVERIFY(cache->cachedMediaPaths().isEmpty());
    // Looked up again, it is decoded again.
    QCOMPARE(cache->imageForMediaObject(photo(0)).pixel(1, 1), kColours[0]);
    cache.reset();
    // Two decodes for the named list and one for the lookup after clearing.
    QCOMPARE(counter.snapshot().size(), 3);
}

void TestMMImageCache::destroyingTheCacheJoinsItsThread()
{
    // inFlight is the number of decodes running at the moment; afterDestruction counts those that
    // begin once the cache is gone.
    std::atomic<int> inFlight{0};
    std::atomic<int> afterDestruction{0};
    std::atomic<bool> destroyed{false};
    const MMImageCache::Decoder decoder = [&](const ISMediaObject &item) {
        ++inFlight;
        if (destroyed.load())
            ++afterDestruction;
        QImage image = item.mediaImage();
        --inFlight;
        return image;
    };
    // The rounds cycle through three ways to end: straight after naming, after a second list
    // replaced the first, and after clearing. Repeating them varies how far the thread has got
    // when the destructor runs.
    for (int round = 0; round < 30; ++round) {
        destroyed = false;
        {
            MMImageCache cache(decoder);
            cache.cacheMediaItems(m_photos);
            if (round % 3 == 1)
                cache.cacheMediaItems({photo(4), photo(3)}); // a cancelled thread as well
            if (round % 3 == 2)
                cache.clearCache();
        }
        // Set once the cache's scope has closed, so only a thread that outlived the destructor
        // could see it.
        destroyed = true;
        QCOMPARE(inFlight.load(), 0);
    }
    QCOMPARE(afterDestruction.load(), 0);
}

// The moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp.
HF_GUITEST_MAIN(TestMMImageCache)
#include "tst_MMImageCache.moc"

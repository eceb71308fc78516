/*
 * Drives ISThumbnailLoader with a fake decode function in place of real image decoding, so that
 * the tests decide when a decode finishes and can see what was asked for. A test fills a model,
 * sets the loader's limits and decode function, requests rows, and waits until the loader is idle
 * or a decode is held. The fake runs outside the test's thread and shares a DecodeLog with it,
 * whose semaphore holds decodes at a known point while the test scrolls, sorts or clears.
 */
#include "ISTestMediaModel.h"
#include "ISTestSandbox.h"
#include "library/ISThumbnailLoader.h"

#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Records every decode and can hold them until released.
struct DecodeLog
{
    // Guards the three lists below, which decodes append to. names() copies under this lock and
    // may be called at any time; the tests read items and sizes directly only after the loader has
    // gone idle.
    QMutex mutex;
    QStringList decoded;
    QList<ISMediaObject> items;
    QList<QSize> sizes;
    std::atomic<int> inFlight = 0;
    // The highest value inFlight has reached, which still shows a broken job limit after all
    // decodes have ended.
    std::atomic<int> mostInFlight = 0;
    QSemaphore gate;
    // A plain bool, so it is changed only while no decode is running: before the first request, or
    // once the loader is idle.
    bool gated = false;

    QStringList names()
    {
        QMutexLocker lock(&mutex);
        return decoded;
    }
};

// Images whose size tells the angle they were made for: wide at 0, tall otherwise.
ISThumbnailLoader::DecodeFunction loggingDecode(const std::shared_ptr<DecodeLog> &log)
{
    // The log is captured as a shared pointer by value, so it stays alive for as long as the
    // decode function does, even past the end of the test that made it.
    return [log](const ISMediaObject &item, const QSize &size) {
        const int now = ++log->inFlight;
        int most = log->mostInFlight;
        // Raises the maximum without a lock. If another decode changes it first, the failed
        // exchange reloads most and the loop tests again: with now = 2 and most reloaded as 3 it
        // stops, so the maximum never goes down.
        while (now > most && !log->mostInFlight.compare_exchange_weak(most, now)) {
        }
        // Waiting comes after the inFlight count and before the log entry. A test that sees
        // inFlight at 1 knows a decode has started, and while it is held its name is not yet in
        // the log.
        if (log->gated)
            log->gate.acquire();
        {
            QMutexLocker lock(&log->mutex);
            log->decoded.append(item.mediaName());
            log->items.append(item);
            log->sizes.append(size);
        }
        // Lowered after the lists are filled, so once inFlight is back at 0 each started decode
        // has its entry.
        --log->inFlight;
        QImage image(item.mediaAngle() == 0 ? QSize(20, 10) : QSize(10, 20),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return image;
    };
}

QStringList rowNames(int count)
{
    QStringList names;
    for (int row = 0; row < count; ++row)
        names.append(u"r%1"_s.arg(row));
    return names;
}

// Both ends are included: 50 to 54 gives five indexes.
QList<QModelIndex> rows(const QAbstractItemModel &model, int first, int last)
{
    QList<QModelIndex> indexes;
    for (int row = first; row <= last; ++row)
        indexes.append(model.index(row, 0));
    return indexes;
}

bool idle(const ISThumbnailLoader &loader)
{
    // Both counts are needed: the queue is already empty while the last jobs still run.
    return loader.queuedCount() == 0 && loader.runningCount() == 0;
}

} // namespace

class TestISThumbnailLoader : public QObject
{
    Q_OBJECT

private slots:
    void skipsRequestsThatScrolledAway();
    void boundsTheJobsInFlight();
    void decodesARotatedItemAgain();
    void newSizeKeepsTheOldImageMeanwhile();
    void keepsItsByteBudget_data();
    void keepsItsByteBudget();
    void reportsTheRowWhereTheItemIsNow();
    void clearDropsWhatIsInFlight();
    void destroyedWhileDecoding();
};

void TestISThumbnailLoader::skipsRequestsThatScrolledAway()
{
    ISTestMediaModel model;
    model.setItems(ISTestMediaModel::itemsNamed(rowNames(100)));
    auto log = std::make_shared<DecodeLog>();
    log->gated = true;
    ISThumbnailLoader loader;
    // A single job makes the decode order predictable, so the names can be compared as a list.
    loader.setMaximumJobs(1);
    loader.setDecodeFunction(loggingDecode(log));

    loader.request(rows(model, 0, 9), QSize(32, 32));
    // Row 0 must have started before the second request, or it would be dropped from the queue
    // along with rows 1 to 9.
    QTRY_COMPARE(log->inFlight.load(), 1);
    // The user scrolls on while row 0 decodes: rows 1 to 9 are no longer wanted.
    loader.request(rows(model, 50, 54), QSize(32, 32));
    // More permits than the six decodes need, so that a wrongly kept row would run and show up in
    // the log instead of hanging at the gate.
    log->gate.release(100);
    QTRY_VERIFY(idle(loader));

    QCOMPARE(log->names(),
             QStringList({u"r0"_s, u"r50"_s, u"r51"_s, u"r52"_s, u"r53"_s, u"r54"_s}));
    // What was decoded before the scroll is kept.
    QCOMPARE(loader.thumbnail(model.item(0)).state, ISThumbnailLoader::State::Ready);
    QCOMPARE(loader.thumbnail(model.item(1)).state, ISThumbnailLoader::State::Pending);
}

void TestISThumbnailLoader::boundsTheJobsInFlight()
{
    ISTestMediaModel model;
    model.setItems(ISTestMediaModel::itemsNamed(rowNames(12)));
    auto log = std::make_shared<DecodeLog>();
    log->gated = true;
    ISThumbnailLoader loader;
    loader.setMaximumJobs(3);
    loader.setDecodeFunction(loggingDecode(log));

    loader.request(rows(model, 0, 11), QSize(32, 32));
    // With twelve rows and three jobs, three decodes wait at the gate and nine stay queued. The
    // maximum checked at the end covers the time after the release, when finished jobs are
    // replaced by queued ones.
    QTRY_COMPARE(log->inFlight.load(), 3);
    QCOMPARE(loader.runningCount(), 3);
    QCOMPARE(loader.queuedCount(), 9);
    log->gate.release(12);
    QTRY_VERIFY(idle(loader));
    QCOMPARE(log->names().size(), 12);
    QCOMPARE(log->mostInFlight.load(), 3);
}

void TestISThumbnailLoader::decodesARotatedItemAgain()
{
    ISTestMediaModel model;
    model.setItems(ISTestMediaModel::itemsNamed(rowNames(3)));
    auto log = std::make_shared<DecodeLog>();
    ISThumbnailLoader loader;
    loader.setDecodeFunction(loggingDecode(log));

    loader.request(rows(model, 1, 1), QSize(32, 32));
    QTRY_VERIFY(idle(loader));
    loader.request(rows(model, 1, 1), QSize(32, 32));
    // Checked at once, without waiting: a repeated request for the same item and size must not
    // even queue a job.
    QVERIFY(idle(loader));
    QCOMPARE(log->names().size(), 1);

    ISMediaObject turned = model.item(1);
    turned.setMediaAngle(90);
    model.setItem(1, turned);
    // The image made at angle 0 must not be offered for the turned item, although it is the same
    // row and name.
    QCOMPARE(loader.thumbnail(turned).state, ISThumbnailLoader::State::Pending);
    loader.request(rows(model, 1, 1), QSize(32, 32));
    QTRY_VERIFY(idle(loader));

    QCOMPARE(log->names().size(), 2);
    QCOMPARE(log->items.last().mediaAngle(), 90);
    const ISThumbnailLoader::Thumbnail thumbnail = loader.thumbnail(turned);
    QCOMPARE(thumbnail.state, ISThumbnailLoader::State::Ready);
    // The fake makes 20 x 10 images at angle 0 and 10 x 20 otherwise, so this size proves the new
    // decode is the one returned.
    QCOMPARE(thumbnail.image.size(), QSize(10, 20));
}

void TestISThumbnailLoader::newSizeKeepsTheOldImageMeanwhile()
{
    ISTestMediaModel model;
    model.setItems(ISTestMediaModel::itemsNamed(rowNames(2)));
    auto log = std::make_shared<DecodeLog>();
    ISThumbnailLoader loader;
    loader.setDecodeFunction(loggingDecode(log));
    loader.request(rows(model, 0, 0), QSize(32, 32));
    QTRY_VERIFY(idle(loader));

    // The gate closes only now, so the small image is in the cache and just the larger one is
    // held.
    log->gated = true;
    loader.request(rows(model, 0, 0), QSize(64, 64));
    QTRY_COMPARE(log->inFlight.load(), 1);
    // The cell grew: until the larger image is in, the smaller one is drawn, not the spinner.
    QCOMPARE(loader.thumbnail(model.item(0)).state, ISThumbnailLoader::State::Ready);
    log->gate.release(1);
    QTRY_VERIFY(idle(loader));
    QCOMPARE(log->sizes, QList<QSize>({QSize(32, 32), QSize(64, 64)}));
}

void TestISThumbnailLoader::keepsItsByteBudget_data()
{
    QTest::addColumn<int>("imagesAllowed");
    QTest::addColumn<int>("expectedCached");

    // A budget of zero must keep nothing and still let every request finish; a budget for twenty
    // must keep all ten.
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("three of ten") << 3 << 3;
    QTest::newRow("all ten") << 20 << 10;
}

void TestISThumbnailLoader::keepsItsByteBudget()
{
    QFETCH(int, imagesAllowed);
    QFETCH(int, expectedCached);

    ISTestMediaModel model;
    model.setItems(ISTestMediaModel::itemsNamed(rowNames(10)));
    // 100 x 100 pixels of 4 bytes make 40,000 bytes, so the row with three images sets a limit of
    // 120,000.
    const qint64 imageBytes = QImage(100, 100, QImage::Format_ARGB32_Premultiplied).sizeInBytes();
    ISThumbnailLoader loader;
    // With one job the rows are decoded in order, which makes row 9 the newest image.
    loader.setMaximumJobs(1);
    loader.setCacheLimit(imagesAllowed * imageBytes);
    loader.setDecodeFunction([](const ISMediaObject &, const QSize &size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::blue);
        return image;
    });

    loader.request(rows(model, 0, 9), QSize(100, 100));
    QTRY_VERIFY(idle(loader));

    QVERIFY(loader.cacheCost() <= loader.cacheLimit());
    int cached = 0;
    for (int row = 0; row < 10; ++row)
        if (loader.thumbnail(model.item(row)).state == ISThumbnailLoader::State::Ready)
            ++cached;
    QCOMPARE(cached, expectedCached);
    // The most recently made images are the ones kept.
    if (expectedCached > 0)
        QCOMPARE(loader.thumbnail(model.item(9)).state, ISThumbnailLoader::State::Ready);
}

void TestISThumbnailLoader::reportsTheRowWhereTheItemIsNow()
{
    ISTestMediaModel model;
    model.setItems(ISTestMediaModel::itemsNamed(rowNames(5)));
    auto log = std::make_shared<DecodeLog>();
    log->gated = true;
    ISThumbnailLoader loader;
    loader.setDecodeFunction(loggingDecode(log));
    // The spy has to be connected before the request to catch the first signal.
    QSignalSpy changed(&loader, &ISThumbnailLoader::thumbnailChanged);

    loader.request(rows(model, 1, 1), QSize(32, 32));
    QTRY_COMPARE(log->inFlight.load(), 1);
    // Sorting moves the item while it decodes.
    model.moveToEnd(1);
    log->gate.release(1);
    QTRY_COMPARE(changed.size(), 1);

    // Requested at row 1, the item is at row 4 of five rows after the move. The signal must carry
    // the new position, and the name shows that the index points at the same item.
    const QModelIndex index = changed.first().first().toModelIndex();
    QCOMPARE(index.row(), 4);
    QCOMPARE(index.data().toString(), u"r1"_s);
}

void TestISThumbnailLoader::clearDropsWhatIsInFlight()
{
    ISTestMediaModel model;
    model.setItems(ISTestMediaModel::itemsNamed(rowNames(3)));
    auto log = std::make_shared<DecodeLog>();
    log->gated = true;
    ISThumbnailLoader loader;
    loader.setMaximumJobs(1);
    loader.setDecodeFunction(loggingDecode(log));
    QSignalSpy changed(&loader, &ISThumbnailLoader::thumbnailChanged);

    loader.request(rows(model, 0, 2), QSize(32, 32));
    QTRY_COMPARE(log->inFlight.load(), 1);
    // At this moment row 0 is held in its decode and rows 1 and 2 are queued.
    loader.clear();
    // Three permits, one for each requested row: if a queued decode did start, it would finish and
    // be counted below.
    log->gate.release(3);
    QTRY_COMPARE(log->inFlight.load(), 0);
    // The event loop gets time to deliver a late result. inFlight at 0 says only that the decode
    // is ending, not that the loader has dealt with its image.
    QTest::qWait(50);

    // Nothing decoded before the clear comes back, and nothing queued then starts.
    QCOMPARE(log->names().size(), 1);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(loader.thumbnail(model.item(0)).state, ISThumbnailLoader::State::Pending);
    QCOMPARE(loader.cacheCost(), 0);
}

// The gate stays open here, because the destructor waits for running decodes and one held at the
// gate would block it for good.
void TestISThumbnailLoader::destroyedWhileDecoding()
{
    ISTestMediaModel model;
    model.setItems(ISTestMediaModel::itemsNamed(rowNames(8)));
    auto log = std::make_shared<DecodeLog>();
    auto loader = std::make_unique<ISThumbnailLoader>();
    loader->setDecodeFunction([log](const ISMediaObject &item, const QSize &size) {
        // The delay stretches each job, so the loader is destroyed while work is still under way.
        // It passes before inFlight is raised, and the count is then up only briefly, which is why
        // the wait below also accepts a finished name.
        QThread::msleep(20);
        return loggingDecode(log)(item, size);
    });
    loader->request(rows(model, 0, 7), QSize(32, 32));
    QTRY_VERIFY(log->inFlight.load() > 0 || !log->names().isEmpty());
    loader.reset();
    // The decodes in flight were waited for; none of them runs or posts any more.
    const int decoded = int(log->names().size());
    QVERIFY(decoded >= 1);
    QCOMPARE(log->inFlight.load(), 0);
    QTest::qWait(50);
    // An unchanged count after the pause shows that rows still queued at destruction were never
    // started.
    QCOMPARE(log->names().size(), decoded);
}

HF_GUITEST_MAIN(TestISThumbnailLoader)
#include "tst_ISThumbnailLoader.moc"

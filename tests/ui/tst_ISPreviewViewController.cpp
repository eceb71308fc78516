/*
 * Exercises the photo preview on its own, without the application window. Arithmetic such as zoom
 * steps, fit and warm indexes is tested through static functions and data rows; loading, stepping
 * and sorting run on made-up photos whose path names their size, so a decoded image tells which
 * photo it came from. A gated decoder holds reads back to fix the order in which they end, and a
 * vault fixture supplies real enciphered files for turning, export and mail. The host is replaced
 * by a recorder. Reads end on another thread, so tests wait for loading to finish before they look
 * at pixels, zoom or the size line.
 */
#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISError.h"
#include "catalogue/ISStoreStack.h"
#include "library/ui/MMListImageBrowserView.h"
#include "operations/ui/ISBatchProcessSheet.h"
#include "operations/ui/ISProgressWindowController.h"
#include "platform/ISDateFormatter.h"
#include "platform/ISMailComposer.h"
#include "platform/ui/MLColoredButton.h"
#include "vault/ISMediaKey.h"
#include "vault/ISUserSetting.h"
#include "vault/ui/ISPasswordController.h"
#include "viewer/ISPreviewMediaModel.h"
#include "viewer/MMImageView.h"
#include "viewer/ui/ISPreviewViewController.h"

#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// What the preview tells the host.
class HostRecorder : public ISPreviewViewControllerDelegate
{
public:
    void lockPreviewViewController(ISPreviewScreen *) override { ++locks; }
    void leavePreviewViewController(ISPreviewScreen *) override { ++leaves; }
    void previewDidChangeMedia(ISPreviewScreen *, const ISMediaObject &item) override
    {
        changed.append(item);
    }
    int locks = 0;
    int leaves = 0;
    // Appended in call order, so constLast() is the latest report and the size is the number of
    // reports.
    QList<ISMediaObject> changed;
};

// Items whose "decoded" image has the size their path names; "broken" ones decode to nothing.
ISMediaObject sized(const QString &name, QSize size, quint64 bytes = 0, QDateTime date = {})
{
    // For name "a" and 400 by 300 the path becomes "400x300/a" and the ID "id-a". The ID comes
    // from the name alone, so names within one list must differ.
    ISMediaObject item;
    item.setMediaID(u"id-"_s + name);
    item.setMediaName(name);
    item.setMediaPath(u"%1x%2/%3"_s.arg(size.width()).arg(size.height()).arg(name));
    item.setMediaSize(bytes);
    item.setMediaModificationDate(date);
    item.setMediaUTI(u"public.jpeg"_s);
    return item;
}

ISMediaObject broken(const QString &name)
{
    // The default size is invalid and would give a path with -1 in it; the path is replaced at
    // once, and its "broken/" prefix is what decodeSized() looks for.
    ISMediaObject item = sized(name, {});
    item.setMediaPath(u"broken/"_s + name);
    return item;
}

QImage decodeSized(const ISMediaObject &item)
{
    const QString &path = item.mediaPath();
    if (path.startsWith("broken/"_L1))
        return {};
    // "4000x3000/a" gives "4000x3000", then 4000 and 3000. A missing or unreadable number counts
    // as 0, which makes a null image, the same answer as for a broken item. The function touches
    // no shared state, so it can run on a reading thread.
    const QStringList size = path.section(u'/', 0, 0).split(u'x');
    QImage image(size.value(0).toInt(), size.value(1).toInt(), QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    return image;
}

QList<ISMediaObject> photos(int count, QSize size = {400, 300})
{
    QList<ISMediaObject> items;
    // Numbered from 0, so the photo at row 2 is "photo 2".
    for (int i = 0; i < count; ++i)
        items.append(sized(u"photo %1"_s.arg(i), size));
    return items;
}

QStringList names(const QList<ISMediaObject> &items)
{
    QStringList result;
    for (const ISMediaObject &item : items)
        result.append(item.mediaName());
    return result;
}

// For comparing sets of photos whose order does not matter; the other side of the comparison must
// be sorted too.
QStringList sortedPaths(const QList<ISMediaObject> &items)
{
    QStringList paths;
    for (const ISMediaObject &item : items)
        paths.append(item.mediaPath());
    paths.sort();
    return paths;
}

// Runs the event loop until the photo shown has been read.
bool loaded(const ISPreviewViewController &preview)
{
    // True as soon as nothing is being read, so a cached photo passes at once and one that failed
    // to open passes too. False if the read is still going after the default five seconds.
    return QTest::qWaitFor([&] { return !preview.isLoading(); });
}

// A preview over sized items that is never shown, so its image area keeps the size given.
struct Fixture
{
    // In an area of 1000 by 600 a 4000 by 3000 photo fits at 0.2, the starting point of the zoom
    // tests. As the preview is never shown, isVisible() is false for its children; tests ask
    // isHidden() or isVisibleTo() instead.
    explicit Fixture(QSize area = {1000, 600}) : preview(nullptr, decodeSized)
    {
        preview.setPreviewDelegate(&host);
        preview.imageClip()->resize(area);
    }
    // Declared before the preview, so it is destroyed after the preview that points to it.
    HostRecorder host;
    ISPreviewViewController preview;
};

// A decoder that holds each photo until the test lets it through, or a few seconds pass (so that
// a preview decoding on the main thread fails its test rather than hangs).
class DecoderGate
{
public:
    // Runs on the reading thread. It notes the name before it waits, so hasStarted() sees a read
    // that is being held, and it decodes after the lock is released, so photos do not hold each
    // other up.
    QImage decode(const ISMediaObject &item)
    {
        const QString &name = item.mediaName();
        {
            std::unique_lock locker(m_lock);
            m_started.append(name);
            // The wait gives up the lock while it sleeps, or release() could never get in. The
            // condition is tested before sleeping, so a photo released early passes straight
            // through. When the five seconds run out the photo is decoded all the same.
            m_passed.wait_for(locker, std::chrono::seconds(5),
                              [&] { return m_all || m_released.contains(name); });
        }
        return decodeSized(item);
    }
    void release(const QString &name)
    {
        const std::lock_guard locker(m_lock);
        m_released.insert(name);
        // Wakes all waiting reads, since each waits for its own name and waking a single one could
        // pick the wrong photo.
        m_passed.notify_all();
    }
    void releaseAll()
    {
        const std::lock_guard locker(m_lock);
        // Stays set, so reads that begin later pass as well.
        m_all = true;
        m_passed.notify_all();
    }
    // Polls while the event loop turns and holds the lock just for the lookup. Names are not
    // removed, so the answer stays true after the photo has been decoded.
    bool hasStarted(const QString &name)
    {
        return QTest::qWaitFor([&] {
            const std::lock_guard locker(m_lock);
            return m_started.contains(name);
        });
    }

private:
    // Guards the started and released names and m_all, which the reading threads and the test's
    // thread share.
    std::mutex m_lock;
    std::condition_variable m_passed;
    QStringList m_started;
    QSet<QString> m_released;
    bool m_all = false;
};

// A preview whose photos wait at the gate.
struct GatedFixture
{
    GatedFixture()
        : preview(nullptr, [this](const ISMediaObject &item) { return gate.decode(item); })
    {
        preview.setPreviewDelegate(&host);
        preview.imageClip()->resize(1000, 600);
    }
    // Opens the gate before the members are destroyed; a read still held would otherwise keep its
    // thread waiting until the five seconds are up.
    ~GatedFixture() { gate.releaseAll(); }
    // Until the reads given up (and the one for the photo shown, if any) have ended and their
    // answers reached this thread.
    bool readsEnded(int stillRunning = 0)
    {
        // Waits for exactly stillRunning busy threads. With "a" released and "b" still held,
        // readsEnded(1) returns once the read of "a" is over.
        if (!QTest::qWaitFor(
                [&] { return preview.loadPool()->activeThreadCount() == stillRunning; }))
            return false;
        // Answers arrive as posted events, so they are delivered here; without this a check that a
        // stale answer changes nothing could pass because it had not come yet.
        QCoreApplication::sendPostedEvents();
        return true;
    }
    // Declared first, so the gate exists before the preview that calls it and is destroyed after
    // it.
    DecoderGate gate;
    HostRecorder host;
    ISPreviewViewController preview;
};

// A preview over photos of a vault, shown in its own window.
struct VaultFixture
{
    // No decoder is passed, so the preview reads the vault's files itself. It is only resized
    // here; tests that need real visibility or layout call show().
    VaultFixture()
    {
        preview.setPreviewDelegate(&host);
        preview.resize(900, 700);
    }
    QList<ISMediaObject> items(const QStringList &ids)
    {
        QList<ISMediaObject> result;
        for (const QString &id : ids) {
            // An ID without a record is left out, so the list can be shorter than the IDs asked
            // for.
            if (const ISPhotoFile *record =
                    ISDataCenter::sharedISDataCenter()->queryPhotoFile(id, vault.main()))
                result.append(ISMediaObject::photoObject(*record));
        }
        return result;
    }
    QStringList storedAngles() const
    {
        // Reads the store file with SQL instead of asking the context, so a turn that was not
        // saved does not show up. A null angle reads as 0, and sorting by key puts the photos in
        // the order the tests added them.
        return ISStoreTest::query(vault.storeFilePath(),
                                  u"SELECT ifnull(fileAngel, 0) FROM ISPhotoFile ORDER BY pk"_s);
    }
    ISVaultFixture vault;
    HostRecorder host;
    ISPreviewViewController preview;
};

} // namespace

// A slot ending in _data supplies the rows for the test of the same name; initTestCase() runs once
// and cleanup() after every test, failed ones included.
class TestISPreviewViewController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void zoomSteps_data();
    void zoomSteps();
    void fitZoom_data();
    void fitZoom();
    void zoomCommands_data();
    void zoomCommands();
    void aNewPhotoFitsAndAResizeRefits();
    void panoramaFitsAtTheSmallestZoom();
    void warmIndexes_data();
    void warmIndexes();
    void warmedItemsReachTheCache_data();
    void warmedItemsReachTheCache();
    void startIndex_data();
    void startIndex();
    void navigationWraps_data();
    void navigationWraps();
    void stripSelectionShowsThePhoto();
    void sizeLine();
    void anUncachedPhotoIsReadOffTheMainThread();
    void steppingOnDuringAReadShowsTheRightPhoto_data();
    void steppingOnDuringAReadShowsTheRightPhoto();
    void aReadUnderWayAtTheLockIsDropped();
    void photoThatDoesNotOpen();
    void damagedPhotoSaysSo_data();
    void damagedPhotoSaysSo();
    void aLargePhotoOpensReducedAndZoomReadsItWhole();
    void sortingKeepsThePhoto_data();
    void sortingKeepsThePhoto();
    void keysWorkAnywhereInThePreview();
    void turnAngles_data();
    void turnAngles();
    void fourLeftTurnsAreSavedAndKept();
    void failedSaveShowsAnAlert();
    void backLeavesWithTheTurnedItems();
    void lockAndSlideshowReachTheirReceivers();
    void exportWritesTheUnturnedBytes();
    void dismissedFolderPanelLetsTheNextExportRun();
    void exportAtTheHighLevelAsksFirst();
    void mailAtTheHighLevelSendsOneNamedImage();

private:
    // The script that stands in for the mail program, and the file its arguments end up in.
    QString m_composer;
    QString m_composerRecord;
};

void TestISPreviewViewController::initTestCase()
{
    // A stand-in mail program that records its arguments; never the real one.
    m_composer = QDir::home().filePath(u"fake-composer"_s);
    m_composerRecord = QDir::home().filePath(u"composer-arguments"_s);
    // The script writes one argument per line to a temporary file and then renames it. A test
    // waiting for the record to exist therefore finds it complete and never half written.
    QVERIFY(ISVaultFixture::writeFile(
        m_composer, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\n"
                    "mv \"$0.part\" \"" +
                        QFile::encodeName(m_composerRecord) + "\"\n"));
    QVERIFY(
        QFile::setPermissions(m_composer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ISMailComposer::setComposerProgram(m_composer);
}

void TestISPreviewViewController::cleanup()
{
    // Some tests raise the level to 1; putting it back here also covers a test that stopped at a
    // failed check. The record goes too, so that a mail test cannot read an earlier one's
    // arguments.
    ISUserSetting::setSecurityLevel(0);
    ISMailComposer::cleanup();
    QFile::remove(m_composerRecord);
}

void TestISPreviewViewController::zoomSteps_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");

    QTest::newRow("0.2") << 0.2 << 0.3 << 0.15;
    // A factor between two steps moves to its nearest neighbour in the direction asked: from 0.25
    // up to 0.3 or down to 0.2.
    QTest::newRow("between steps") << 0.25 << 0.3 << 0.2;
    QTest::newRow("smallest") << 0.01 << 0.02 << 0.01;
    QTest::newRow("largest") << 100.0 << 100.0 << 70.0;
    QTest::newRow("1.0") << 1.0 << 1.5 << 0.7;
    // Below the smallest step, zooming out keeps the factor; moving to 0.01 would make the picture
    // larger.
    QTest::newRow("below every step") << 0.005 << 0.01 << 0.005;
}

void TestISPreviewViewController::zoomSteps()
{
    QFETCH(double, factor);
    QFETCH(double, in);
    QFETCH(double, out);
    // Adding or removing a zoom step means changing this count and the neighbouring values in the
    // rows.
    QCOMPARE(ISPreviewViewController::zoomSteps().size(), 23);
    QCOMPARE(ISPreviewViewController::zoomInStep(factor), in);
    QCOMPARE(ISPreviewViewController::zoomOutStep(factor), out);
}

void TestISPreviewViewController::fitZoom_data()
{
    QTest::addColumn<QSizeF>("image");
    QTest::addColumn<QSizeF>("bounds");
    QTest::addColumn<double>("factor");

    // The smaller ratio decides: 1000 / 4000 = 0.25 and 600 / 3000 = 0.2, so the height sets the
    // zoom to 0.2.
    QTest::newRow("4000x3000 in 1000x600") << QSizeF(4000, 3000) << QSizeF(1000, 600) << 0.2;
    QTest::newRow("300x200 is not enlarged") << QSizeF(300, 200) << QSizeF(1000, 600) << 1.0;
    QTest::newRow("exactly the bounds") << QSizeF(1000, 600) << QSizeF(1000, 600) << 1.0;
    QTest::newRow("width decides") << QSizeF(2000, 600) << QSizeF(1000, 600) << 0.5;
    // 500 / 60000 is about 0.0083, below the smallest zoom, so 0.01 is used and the photo is still
    // wider than its area.
    QTest::newRow("panorama, clamped") << QSizeF(60000, 500) << QSizeF(500, 400) << 0.01;
    // An empty image gives 1.0, so nothing is divided by zero.
    QTest::newRow("no image") << QSizeF(0, 0) << QSizeF(500, 400) << 1.0;
}

void TestISPreviewViewController::fitZoom()
{
    QFETCH(QSizeF, image);
    QFETCH(QSizeF, bounds);
    QFETCH(double, factor);
    QCOMPARE(ISPreviewViewController::fitZoom(image, bounds), factor);
}

void TestISPreviewViewController::zoomCommands_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("mode");

    // In the mode column 0 stands for fitted, 1 for actual size and 2 for free. The fit in the
    // fixture's area is 0.2, and each row's commands start from there.
    const QSize large(4000, 3000);
    QTest::newRow("fit") << large << QStringList{} << 0.2 << 0;
    QTest::newRow("in from the fit") << large << QStringList{u"in"_s} << 0.3 << 2;
    QTest::newRow("out from the fit") << large << QStringList{u"out"_s} << 0.15 << 2;
    QTest::newRow("actual") << large << QStringList{u"actual"_s} << 1.0 << 1;
    QTest::newRow("actual, then fit") << large << QStringList{u"actual"_s, u"fit"_s} << 0.2 << 0;
    QTest::newRow("out stays at 0.01")
        << large << QStringList(12, u"out"_s) << MMImageView::kMinimumZoom << 2;
    // 30 presses are more than the 23 steps on the whole scale, so the end is reached and pressed
    // against.
    QTest::newRow("in stays at 100")
        << large << QStringList(30, u"in"_s) << MMImageView::kMaximumZoom << 2;
    QTest::newRow("double click: actual") << large << QStringList{u"dclick"_s} << 1.0 << 1;
    QTest::newRow("double click twice: fit")
        << large << QStringList{u"dclick"_s, u"dclick"_s} << 0.2 << 0;
    QTest::newRow("double click from free: fit")
        << large << QStringList{u"in"_s, u"dclick"_s} << 0.2 << 0;
    QTest::newRow("magnify") << large << QStringList{u"magnify"_s} << 0.3 << 2;
    // Two steps from the fit: 0.2 to 0.3 to 0.5.
    QTest::newRow("ctrl+wheel steps") << large << QStringList{u"wheel2"_s} << 0.5 << 2;
    QTest::newRow("300x200 fits at 1.0") << QSize(300, 200) << QStringList{} << 1.0 << 0;
    // An invalid size makes the test use a photo that does not decode; factor and mode must stay
    // as they are for an empty view.
    QTest::newRow("no image: nothing changes")
        << QSize() << QStringList{u"in"_s, u"actual"_s, u"dclick"_s} << 1.0 << 0;
}

void TestISPreviewViewController::zoomCommands()
{
    QFETCH(QSize, image);
    QFETCH(QStringList, commands);
    QFETCH(double, factor);
    QFETCH(int, mode);

    Fixture fixture;
    ISPreviewViewController &preview = fixture.preview;
    preview.setMedia({image.isValid() ? sized(u"a"_s, image) : broken(u"a"_s)}, 0);
    QVERIFY(loaded(preview));
    for (const QString &command : std::as_const(commands)) {
        if (command == "in"_L1)
            preview.zoomIn(nullptr);
        else if (command == "out"_L1)
            preview.zoomOut(nullptr);
        else if (command == "actual"_L1)
            preview.zoomActual(nullptr);
        else if (command == "fit"_L1)
            preview.zoomFit(nullptr);
        else if (command == "dclick"_L1)
            preview.imageClipDoubleClick(preview.imageClip());
        else if (command == "magnify"_L1)
            preview.imageClipMagnify(preview.imageClip(), 0.5);
        else if (command == "wheel2"_L1)
            preview.imageClipZoomSteps(preview.imageClip(), 2);
    }
    QCOMPARE(preview.zoomFactor(), factor);
    QCOMPARE(preview.zoomMode(), mode);
    if (image.isValid())
        QCOMPARE(preview.imageView()->zoom(), factor);
}

void TestISPreviewViewController::aNewPhotoFitsAndAResizeRefits()
{
    // Shown for real, unlike Fixture, because the layout has to give the image area its size.
    HostRecorder host;
    ISPreviewViewController preview(nullptr, decodeSized);
    preview.setPreviewDelegate(&host);
    preview.resize(900, 700);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    const QSizeF image(4000, 3000);
    preview.setMedia({sized(u"a"_s, image.toSize()), sized(u"b"_s, {2000, 1000})}, 0);
    MMImageClip *clip = preview.imageClip();
    QTRY_COMPARE(preview.zoomFactor(), ISPreviewViewController::fitZoom(image, clip->size()));

    // A fit follows the area's size.
    const QSize before = clip->size();
    preview.resize(600, 500);
    QTRY_VERIFY(clip->size() != before);
    // Compared without waiting once the area has its new size: the new fit has to come with the
    // resize itself.
    QCOMPARE(preview.zoomFactor(), ISPreviewViewController::fitZoom(image, clip->size()));
    QCOMPARE(preview.imageView()->zoom(), preview.zoomFactor());
    // A free zoom survives a resize.
    preview.zoomIn(nullptr);
    // The larger window would fit the photo at another factor, so an unchanged value shows that no
    // fit was made.
    const double free = preview.zoomFactor();
    preview.resize(900, 700);
    QTRY_COMPARE(clip->size(), before);
    QCOMPARE(preview.zoomFactor(), free);

    // The next photo starts fitted and centred.
    preview.zoomActual(nullptr);
    // The zoom and the centre are both moved away first, so the checks below cannot pass on values
    // left over.
    clip->setCenter(QPointF(100, 900));
    preview.right();
    QVERIFY(loaded(preview));
    QCOMPARE(preview.zoomMode(), int(ISPreviewViewController::ZoomFit));
    QCOMPARE(preview.zoomFactor(), ISPreviewViewController::fitZoom({2000, 1000}, clip->size()));
    QCOMPARE(clip->center(), QPointF(500, 500));
}

void TestISPreviewViewController::panoramaFitsAtTheSmallestZoom()
{
    Fixture fixture(QSize(500, 400));
    ISPreviewViewController &preview = fixture.preview;
    // The first photo fits 500 by 400 at 0.5. That differs from the panorama's 0.01, so a zoom
    // carried over from the first would be noticed.
    preview.setMedia({sized(u"a"_s, {1000, 800}), sized(u"panorama"_s, {60000, 500})}, 0);
    QVERIFY(loaded(preview));
    QCOMPARE(preview.imageView()->zoom(), 0.5);
    preview.right();
    QVERIFY(loaded(preview));
    // Not the previous photo's zoom: the smallest there is.
    QCOMPARE(preview.zoomFactor(), 0.01);
    QCOMPARE(preview.imageView()->zoom(), 0.01);
    // 60000 * 0.01 = 600 and 500 * 0.01 = 5; the frame is wider than the area of 500 because the
    // zoom goes no lower.
    QCOMPARE(preview.imageView()->frameSize(), QSizeF(600, 5));
}

void TestISPreviewViewController::warmIndexes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("indexes");

    // The photo shown comes first, then the next, the previous, the next but one and the previous
    // but one.
    QTest::newRow("middle of 10") << 5 << 10 << QList<int>{5, 6, 4, 7, 3};
    QTest::newRow("first of 10") << 0 << 10 << QList<int>{0, 1, 9, 2, 8};
    QTest::newRow("last of 10") << 9 << 10 << QList<int>{9, 0, 8, 1, 7};
    // Neighbours wrap around: 1 - 2 = -1 becomes 4.
    QTest::newRow("second of 5") << 1 << 5 << QList<int>{1, 2, 0, 3, 4};
    // Two steps on from 0 is 2 and two steps back is 1, both listed already; an index is not
    // repeated, so short lists give fewer than five.
    QTest::newRow("of 3") << 0 << 3 << QList<int>{0, 1, 2};
    QTest::newRow("of 2") << 1 << 2 << QList<int>{1, 0};
    QTest::newRow("of 1") << 0 << 1 << QList<int>{0};
    // With no photo shown nothing is warmed.
    QTest::newRow("none shown") << -1 << 4 << QList<int>{};
}

void TestISPreviewViewController::warmIndexes()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QList<int>, indexes);
    QCOMPARE(ISPreviewViewController::warmIndexes(index, count), indexes);
}

void TestISPreviewViewController::warmedItemsReachTheCache_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<int>>("cached");

    QTest::newRow("1 photo") << 1 << 0 << QList<int>{0};
    QTest::newRow("2 photos") << 2 << 0 << QList<int>{0, 1};
    // At 6 of 7 the neighbours are 0 and 5, then 1 and 4; 2 and 3 stay out of the cache.
    QTest::newRow("7 photos, at 6") << 7 << 6 << QList<int>{6, 0, 5, 1, 4};
}

void TestISPreviewViewController::warmedItemsReachTheCache()
{
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(QList<int>, cached);

    Fixture fixture;
    const QList<ISMediaObject> items = photos(count);
    // Start elsewhere, so the cache held other photos before.
    fixture.preview.setMedia(items, (index + count / 2) % count);
    // For 7 photos and index 6 the list was opened at (6 + 3) % 7 = 2, whose neighbours include 3.
    // Moving to 6 must bring in 5 and 6 and drop 2 and 3.
    fixture.preview.viewMedia(index);
    QList<ISMediaObject> expected;
    for (int row : cached)
        expected.append(items.at(row));
    // Warming goes on after the photo is shown, so the cache is given time to reach the expected
    // size before its paths are compared.
    QTRY_COMPARE(fixture.preview.imageCache()->cachedMediaPaths().size(), expected.size());
    QStringList paths = fixture.preview.imageCache()->cachedMediaPaths();
    paths.sort();
    QCOMPARE(paths, sortedPaths(expected));
}

void TestISPreviewViewController::startIndex_data()
{
    QTest::addColumn<qint64>("index");
    QTest::addColumn<qint64>("shown");

    QTest::newRow("the third") << qint64(2) << qint64(2);
    // NotFound, a negative index and one past the end all open the list at its first photo.
    QTest::newRow("no clicked item") << ISPreviewScreen::NotFound << qint64(0);
    QTest::newRow("past the end") << qint64(5) << qint64(0);
    QTest::newRow("negative") << qint64(-1) << qint64(0);
}

void TestISPreviewViewController::startIndex()
{
    QFETCH(qint64, index);
    QFETCH(qint64, shown);

    Fixture fixture;
    // A list shown before, at the same index: the new list still shows its photo.
    fixture.preview.setMedia(photos(5, {300, 300}), shown);
    const QList<ISMediaObject> items = photos(5);
    fixture.preview.setMedia(items, index);
    QCOMPARE(fixture.preview.currentIndex(), shown);
    QCOMPARE(fixture.preview.nameField()->text(), items.at(shown).mediaName());
    QVERIFY(loaded(fixture.preview));
    // The list shown before held photos of 300 by 300, so 400 by 300 can come only from the new
    // one, even though the index is the same.
    QCOMPARE(fixture.preview.imageView()->image().size(), QSize(400, 300));
    const QModelIndexList selected =
        fixture.preview.imageBrowserView()->selectionModel()->selectedIndexes();
    // The strip has to follow the start index, with one row selected and none left from the
    // earlier list.
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.constFirst().row(), int(shown));
}

void TestISPreviewViewController::navigationWraps_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("moves"); // R right, L left
    QTest::addColumn<QList<qint64>>("shown");
    QTest::addColumn<bool>("strip");

    // With a single photo both arrows lead back to it, and there is no strip.
    QTest::newRow("1 photo") << 1 << 0 << u"RL"_s << QList<qint64>{0, 0} << false;
    QTest::newRow("2 photos") << 2 << 1 << u"RRL"_s << QList<qint64>{0, 1, 0} << true;
    // Right from 4 wraps to 0 and then goes on to 1.
    QTest::newRow("5, past the last") << 5 << 4 << u"RR"_s << QList<qint64>{0, 1} << true;
    QTest::newRow("5, before the first") << 5 << 0 << u"LLR"_s << QList<qint64>{4, 3, 4} << true;
}

void TestISPreviewViewController::navigationWraps()
{
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(QString, moves);
    QFETCH(QList<qint64>, shown);
    QFETCH(bool, strip);

    Fixture fixture;
    fixture.preview.setMedia(photos(count), start);
    // isVisibleTo() asks whether the strip would show if the preview did; isVisible() would be
    // false for every row here.
    QCOMPARE(fixture.preview.listView()->isVisibleTo(&fixture.preview), strip);
    // No arrows where there is nowhere to step to.
    QCOMPARE(fixture.preview.leftButn()->isVisibleTo(&fixture.preview), strip);
    QCOMPARE(fixture.preview.rightButn()->isVisibleTo(&fixture.preview), strip);
    QList<qint64> seen;
    for (QChar move : moves) {
        if (move == u'R')
            fixture.preview.rightButn()->click();
        else
            fixture.preview.leftButn()->click();
        seen.append(fixture.preview.currentIndex());
    }
    QCOMPARE(seen, shown);
}

void TestISPreviewViewController::stripSelectionShowsThePhoto()
{
    Fixture fixture;
    const QList<ISMediaObject> items = photos(4);
    fixture.preview.setMedia(items, 0);
    MMListImageBrowserView *strip = fixture.preview.imageBrowserView();
    // Selecting a row is all the test does; the preview has to follow the selection model without
    // being told to view the photo.
    strip->selectionModel()->select(fixture.preview.mediaArrayController()->index(2),
                                    QItemSelectionModel::ClearAndSelect);
    QCOMPARE(fixture.preview.currentIndex(), qint64(2));
    QCOMPARE(fixture.preview.nameField()->text(), items.at(2).mediaName());
    // Nothing selected: the photo stays.
    strip->selectionModel()->clearSelection();
    QCOMPARE(fixture.preview.currentIndex(), qint64(2));
}

void TestISPreviewViewController::sizeLine()
{
    Fixture fixture;
    const QDateTime date(QDate(2024, 3, 5), QTime(14, 30));
    QSignalSpy changed(&fixture.preview, &ISPreviewViewController::imageDescChanged);
    fixture.preview.setMedia({sized(u"a"_s, {4000, 3000}, 10, date)}, 0);
    QVERIFY(loaded(fixture.preview));
    const QString expected = u"4000 x 3000, "_s + ISDateFormatter::mediumDateString(date);
    QCOMPARE(fixture.preview.imageDesc(), expected);
    QCOMPARE(fixture.preview.descField()->text(), expected);
    // One signal for the whole load, so a listener is not called again for the same text.
    QCOMPARE(changed.size(), 1);
    QVERIFY(!ISDateFormatter::mediumDateString(date).isEmpty());

    // A photo taken at 01:00 in Tokyo: the day of the camera's clock, as in the grid.
    const QDateTime taken(QDate(2019, 5, 6), QTime(1, 0), Qt::OffsetFromUTC, 9 * 3600);
    fixture.preview.setMedia({sized(u"b"_s, {40, 30}, 10, taken)}, 0);
    QVERIFY(loaded(fixture.preview));
    // 01:00 at nine hours ahead of UTC is 16:00 UTC on the day before, so converting the time
    // could show 5 May. The expected text uses the same clock time without an offset.
    QCOMPARE(fixture.preview.imageDesc(),
             u"40 x 30, "_s +
                 ISDateFormatter::mediumDateString(QDateTime(QDate(2019, 5, 6), QTime(1, 0))));
}

void TestISPreviewViewController::anUncachedPhotoIsReadOffTheMainThread()
{
    GatedFixture fixture;
    ISPreviewViewController &preview = fixture.preview;
    MMImageView *view = preview.imageView();
    preview.setMedia({sized(u"a"_s, {4000, 3000}, 10), sized(u"b"_s, {2000, 1000}, 10)}, 0);
    // Back at once, with the name and nothing decoded yet.
    QVERIFY(preview.isLoading());
    // setMedia() must return before anything is decoded; the gate still holds "a", so an image
    // here would have come from somewhere else.
    QVERIFY(view->image().isNull());
    QCOMPARE(preview.nameField()->text(), u"a"_s);
    // Its decode runs elsewhere while this thread turns its event loop.
    QVERIFY(fixture.gate.hasStarted(u"a"_s));
    QVERIFY(preview.isLoading());
    // Until this call the read cannot end unless its time runs out, so the checks above see the
    // preview in the middle of a read.
    fixture.gate.release(u"a"_s);
    QTRY_VERIFY(!preview.isLoading());
    QCOMPARE(view->image().size(), QSize(4000, 3000));
    QCOMPARE(preview.zoomFactor(),
             ISPreviewViewController::fitZoom({4000, 3000}, preview.imageClip()->size()));
    QVERIFY(preview.imageDesc().startsWith("4000 x 3000, "_L1));

    // The next photo: its name at once; the last photo's frame until it is decoded, which the
    // zoom waits for.
    const qint64 shown = view->image().cacheKey();
    preview.right();
    QCOMPARE(preview.nameField()->text(), u"b"_s);
    QVERIFY(preview.isLoading());
    // An equal cache key means the same pixels: the picture of "a" stays up while the name is
    // already that of "b".
    QCOMPARE(view->image().cacheKey(), shown);
    // Zooming and turning during a read must be dropped. Applied now, they would act on the old
    // picture or mark the wrong photo as turned.
    preview.zoomIn(nullptr);
    preview.rotateLeft(nullptr);
    QCOMPARE(preview.zoomMode(), int(ISPreviewViewController::ZoomFit));
    QVERIFY(fixture.host.changed.isEmpty());
    fixture.gate.release(u"b"_s);
    QTRY_VERIFY(!preview.isLoading());
    QCOMPARE(view->image().size(), QSize(2000, 1000));
    QCOMPARE(view->angle(), 0);
    QVERIFY(preview.imageDesc().startsWith("2000 x 1000, "_L1));

    // Cached now: the step back shows in the same turn.
    preview.left();
    // Not waited for: a photo from the cache has to be in place when left() returns.
    QVERIFY(!preview.isLoading());
    QCOMPARE(view->image().size(), QSize(4000, 3000));
}

void TestISPreviewViewController::steppingOnDuringAReadShowsTheRightPhoto_data()
{
    QTest::addColumn<bool>("staleFirst");
    // Whichever read ends first, the answer for "a" must not replace "b": it comes before the
    // right picture in one row and after it in the other.
    QTest::newRow("the photo stepped past decoded first") << true;
    QTest::newRow("the photo stepped past decoded last") << false;
}

void TestISPreviewViewController::steppingOnDuringAReadShowsTheRightPhoto()
{
    QFETCH(bool, staleFirst);

    GatedFixture fixture;
    ISPreviewViewController &preview = fixture.preview;
    MMImageView *view = preview.imageView();
    preview.setMedia(
        {sized(u"a"_s, {400, 300}), sized(u"b"_s, {500, 300}), sized(u"c"_s, {600, 300})}, 0);
    // Makes sure that "a" is already in the decoder, so stepping on leaves a read that will still
    // deliver an answer.
    QVERIFY(fixture.gate.hasStarted(u"a"_s));
    preview.right();
    QCOMPARE(preview.currentIndex(), qint64(1));
    if (staleFirst) {
        fixture.gate.release(u"a"_s);
        // The read for "b" still runs.
        QVERIFY(fixture.readsEnded(1));
        QVERIFY(preview.isLoading());
        // The answer for "a" has arrived by now, yet it may neither fill the view nor end the
        // loading of "b".
        QVERIFY(view->image().isNull());
        QCOMPARE(preview.nameField()->text(), u"b"_s);
        QVERIFY(preview.imageDesc().isEmpty());
        fixture.gate.release(u"b"_s);
        QTRY_VERIFY(!preview.isLoading());
    } else {
        fixture.gate.release(u"b"_s);
        QTRY_VERIFY(!preview.isLoading());
        fixture.gate.release(u"a"_s);
        // Waits until the answer for "a" has been delivered, otherwise the checks below would run
        // before it could do harm.
        QVERIFY(fixture.readsEnded());
    }
    // The three photos differ in width, so 500 identifies "b".
    QCOMPARE(view->image().size(), QSize(500, 300));
    QVERIFY(preview.imageDesc().startsWith("500 x 300, "_L1));
    QCOMPARE(preview.nameField()->text(), u"b"_s);
    QVERIFY(preview.failedField()->isHidden());
}

void TestISPreviewViewController::aReadUnderWayAtTheLockIsDropped()
{
    GatedFixture fixture;
    ISPreviewViewController &preview = fixture.preview;
    const ISMediaObject photo = sized(u"a"_s, {400, 300});
    preview.setMedia({photo}, 0);
    QVERIFY(fixture.gate.hasStarted(u"a"_s));
    preview.forget();
    // Loading ends with forget() itself, although the decoder is still held at the gate.
    QVERIFY(!preview.isLoading());
    fixture.gate.releaseAll();
    // The late answer gets its chance to arrive first; without this wait the empty view and cache
    // below would prove nothing.
    QVERIFY(fixture.readsEnded());
    // Neither shown nor kept.
    QVERIFY(preview.imageView()->image().isNull());
    QVERIFY(preview.imageDesc().isEmpty());
    QVERIFY(!preview.imageCache()->cachedMediaPaths().contains(photo.mediaPath()));
}

void TestISPreviewViewController::damagedPhotoSaysSo_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    // An empty message marks the case in which the photo must open.
    QTest::newRow("sound") << u"none"_s << QString();
    QTest::newRow("a byte flipped") << u"flip"_s << u"IDS_PHOTO_FILE_DAMAGED"_s;
    QTest::newRow("another photo's file") << u"swap"_s << u"IDS_PHOTO_FILE_DAMAGED"_s;
    // A file that cannot be read is no damage.
    QTest::newRow("file missing") << u"missing"_s << u"IDS_OPEN_FAILED"_s;
}

void TestISPreviewViewController::damagedPhotoSaysSo()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    // Called for its effect alone: the shared manager exists before the key is set up.
    ISUserManager::sharedISUserManager();
    ISMediaKey::setVaultKeyRequired(true);
    QVERIFY(ISMediaKey::install(ISSecretBytes(QByteArray(ISMediaKey::kLength, 'v'))));
    // The key belongs to the whole process, so it is cleared even when a check fails and returns
    // early.
    const auto clearKey = qScopeGuard([] { ISMediaKey::clear(); });
    VaultFixture fixture;
    ISVaultFixture::Photo photo{ISVaultFixture::jpeg(40, 20), u"/p/a.jpg"_s, u"a.jpg"_s};
    photo.sealed = true;
    const QString id = fixture.vault.addPhoto(photo);
    // Both photos hold the same JPEG, so in the swap case the picture inside is sound and only its
    // belonging to another photo can give it away.
    const QString other = fixture.vault.addPhoto(photo);
    QVERIFY(!id.isEmpty() && !other.isEmpty());
    ISDataCenter *data = ISDataCenter::sharedISDataCenter();
    ISPhotoFile *record = data->queryPhotoFile(id, fixture.vault.main());
    const QString payload = record->filePath();
    if (damage == "flip"_L1) {
        QVERIFY(ISVaultFixture::flipByte(payload));
    } else if (damage == "swap"_L1) {
        // QFile::copy() does not overwrite, so the old payload has to go first.
        QVERIFY(QFile::remove(payload));
        QVERIFY(
            QFile::copy(data->queryPhotoFile(other, fixture.vault.main())->filePath(), payload));
    } else if (damage == "missing"_L1) {
        QVERIFY(QFile::remove(payload));
    }

    // The payload is changed before the photo is first shown, so the preview reads the changed
    // file and not a cached picture.
    fixture.preview.setMedia({ISMediaObject::photoObject(*record)}, 0);
    QVERIFY(loaded(fixture.preview));
    // An empty message expects an image and no failure text, any other message the reverse.
    QCOMPARE(fixture.preview.imageView()->image().isNull(), !message.isEmpty());
    QCOMPARE(!fixture.preview.failedField()->isHidden(), !message.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(fixture.preview.failedField()->text(), qtTrId(message.toLatin1().constData()));
}

void TestISPreviewViewController::photoThatDoesNotOpen()
{
    Fixture fixture;
    ISPreviewViewController &preview = fixture.preview;
    // The broken photo stands between two good ones, so the failure text has to appear on the way
    // in and go away again on the way out.
    preview.setMedia({sized(u"a"_s, {400, 300}), broken(u"damaged"_s), sized(u"c"_s, {40, 30})}, 0);
    QVERIFY(loaded(preview));
    QVERIFY(preview.failedField()->isHidden());
    preview.right();
    QCOMPARE(preview.currentIndex(), qint64(1));
    QVERIFY(loaded(preview));
    QVERIFY(!preview.failedField()->isHidden());
    QCOMPARE(preview.failedField()->text(), qtTrId("IDS_OPEN_FAILED"));
    QCOMPARE(preview.nameField()->text(), u"damaged"_s);
    QVERIFY(preview.imageDesc().isEmpty());
    QVERIFY(preview.imageView()->image().isNull());
    // Nothing to turn or zoom.
    preview.rotateLeft(nullptr);
    preview.zoomIn(nullptr);
    QCOMPARE(preview.imageView()->angle(), 0);
    // The view, the item and the host must all miss the turn; an angle stored here would belong to
    // a photo the user never saw.
    QCOMPARE(preview.media().at(1).mediaAngle(), 0);
    QVERIFY(fixture.host.changed.isEmpty());
    QCOMPARE(preview.zoomMode(), int(ISPreviewViewController::ZoomFit));
    // Stepping on works.
    preview.right();
    QVERIFY(loaded(preview));
    QVERIFY(preview.failedField()->isHidden());
    QVERIFY(preview.imageDesc().startsWith("40 x 30, "_L1));
}

void TestISPreviewViewController::sortingKeepsThePhoto_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("order");

    // Case is ignored: compared by character code, "Berry" would come before "apple".
    QTest::newRow("name") << 0 << QStringList{u"apple"_s, u"Berry"_s, u"cherry"_s, u"date"_s};
    // "apple" and "date" have the same day, the newest, and "apple" stays in front.
    QTest::newRow("date, newest first")
        << 1 << QStringList{u"apple"_s, u"date"_s, u"cherry"_s, u"Berry"_s};
    // The types sort as heic, png, tiff, and the two heic photos then go by name.
    QTest::newRow("type, then name")
        << 2 << QStringList{u"Berry"_s, u"date"_s, u"apple"_s, u"cherry"_s};
    // "cherry" and "date" both have size 100 and are told apart by name.
    QTest::newRow("size, then name")
        << 3 << QStringList{u"cherry"_s, u"date"_s, u"apple"_s, u"Berry"_s};
    // A tag that stands for no order leaves the list as it was given.
    QTest::newRow("no order") << 7 << QStringList{u"cherry"_s, u"apple"_s, u"date"_s, u"Berry"_s};
}

void TestISPreviewViewController::sortingKeepsThePhoto()
{
    QFETCH(int, tag);
    QFETCH(QStringList, order);

    const QDateTime day(QDate(2023, 1, 1), QTime(12, 0));
    QList<ISMediaObject> items = {sized(u"cherry"_s, {30, 20}, 100, day.addDays(1)),
                                  sized(u"apple"_s, {30, 20}, 300, day.addDays(3)),
                                  sized(u"date"_s, {30, 20}, 100, day.addDays(3)),
                                  sized(u"Berry"_s, {30, 20}, 900, day)};
    items[1].setMediaUTI(u"public.png"_s);
    items[2].setMediaUTI(u"public.heic"_s);
    items[3].setMediaUTI(u"public.heic"_s);
    items[0].setMediaUTI(u"public.tiff"_s);

    Fixture fixture;
    ISPreviewViewController &preview = fixture.preview;
    preview.setMedia(items, 2); // "date"
    QVERIFY(loaded(preview));
    preview.zoomIn(nullptr);
    // Kept to show that sorting moves the photo without reading it again: the same pixels have the
    // same key.
    const qint64 shownImage = preview.imageView()->image().cacheKey();
    // The order is taken from the action's data, so a bare action can play the menu item.
    QAction sender;
    sender.setData(tag);
    preview.orderBy(&sender);

    QCOMPARE(names(preview.media()), order);
    // The index follows the photo: sorted by name, "date" moves from 2 to 3.
    QCOMPARE(preview.currentIndex(), qint64(order.indexOf(u"date"_s)));
    QCOMPARE(preview.nameField()->text(), u"date"_s);
    QCOMPARE(preview.imageView()->image().cacheKey(), shownImage);
    QCOMPARE(preview.zoomMode(), int(ISPreviewViewController::ZoomFree));
    const QModelIndexList selected =
        preview.imageBrowserView()->selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.constFirst().row(), int(preview.currentIndex()));
    QCOMPARE(preview.imageBrowserView()->currentIndex().row(), int(preview.currentIndex()));
    // Stepping follows the new order.
    preview.right();
    // When "date" is last the lookup runs past the end and falls back to the first name, which is
    // where stepping right wraps to.
    QCOMPARE(preview.nameField()->text(), order.value(order.indexOf(u"date"_s) + 1, order.at(0)));
}

void TestISPreviewViewController::keysWorkAnywhereInThePreview()
{
    HostRecorder host;
    ISPreviewViewController preview(nullptr, decodeSized);
    preview.setPreviewDelegate(&host);
    preview.resize(900, 700);
    preview.show();
    QApplication::setActiveWindow(&preview);
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    preview.setMedia(photos(3, {4000, 3000}), 0);
    preview.setFocus();
    // With several photos the strip takes the focus given to the preview, so the keys below reach
    // it through the strip.
    QTRY_COMPARE(QApplication::focusWidget(), preview.imageBrowserView());

    QWidget *strip = preview.imageBrowserView();
    // From 0, Right gives 1, Space 2, Space wraps to 0, Shift+Space wraps back to 2 and Left gives
    // 1.
    const QList<std::pair<QKeyCombination, qint64>> steps = {{Qt::Key_Right, 1},
                                                             {Qt::Key_Space, 2},
                                                             {Qt::Key_Space, 0},
                                                             {Qt::SHIFT | Qt::Key_Space, 2},
                                                             {Qt::Key_Left, 1}};
    for (const auto &[key, shown] : steps) {
        QTest::keyClick(strip, key.key(), key.keyboardModifiers());
        QCOMPARE(preview.currentIndex(), shown);
    }
    QVERIFY(loaded(preview));
    const double fit = preview.zoomFactor();
    QTest::keyClick(strip, Qt::Key_Plus);
    QCOMPARE(preview.zoomFactor(), ISPreviewViewController::zoomInStep(fit));
    // The equals key zooms in like plus, so two steps from the fit are expected; one minus then
    // leaves a single step.
    QTest::keyClick(strip, Qt::Key_Equal);
    QCOMPARE(preview.zoomFactor(),
             ISPreviewViewController::zoomInStep(ISPreviewViewController::zoomInStep(fit)));
    QTest::keyClick(strip, Qt::Key_Minus);
    QCOMPARE(preview.zoomFactor(), ISPreviewViewController::zoomInStep(fit));
    QTest::keyClick(strip, Qt::Key_0);
    QCOMPARE(preview.zoomMode(), int(ISPreviewViewController::ZoomActual));

    // One photo: no strip, the keys still work.
    preview.setMedia(photos(1, {4000, 3000}), 0);
    QVERIFY(loaded(preview));
    preview.setFocus();
    // Without a strip the preview keeps the focus itself.
    QTRY_COMPARE(QApplication::focusWidget(), &preview);
    QTest::keyClick(&preview, Qt::Key_Plus);
    QCOMPARE(preview.zoomMode(), int(ISPreviewViewController::ZoomFree));
    QTest::keyClick(&preview, Qt::Key_Escape);
    QCOMPARE(host.leaves, 1);
}

void TestISPreviewViewController::turnAngles_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("left");
    QTest::addColumn<int>("angle");

    // Angles count counter-clockwise: a left turn adds 90 and a right turn takes 90 away, within 0
    // to 359, so right from 0 gives 270.
    QTest::newRow("0, left") << 0 << true << 90;
    QTest::newRow("0, right") << 0 << false << 270;
    QTest::newRow("270, left") << 270 << true << 0;
    QTest::newRow("90, right") << 90 << false << 0;
    // Stored angles may lie outside the circle: -90 counts as 270, and 270 + 90 comes back to 0.
    QTest::newRow("-90, left") << -90 << true << 0;
    QTest::newRow("450, right") << 450 << false << 0;
    QTest::newRow("720, left") << 720 << true << 90;
}

void TestISPreviewViewController::turnAngles()
{
    QFETCH(int, stored);
    QFETCH(bool, left);
    QFETCH(int, angle);

    VaultFixture fixture;
    QVERIFY(fixture.vault.isValid());
    const QString id =
        fixture.vault.addPhoto({ISVaultFixture::jpeg(40, 20), u"/p/a.jpg"_s, u"a.jpg"_s, stored});
    fixture.preview.setMedia(fixture.items({id}), 0);
    QVERIFY(loaded(fixture.preview));
    // The remainder of a negative number is negative in C++, so 360 is added before the second
    // remainder: -90 becomes 270 and 450 becomes 90.
    QCOMPARE(fixture.preview.imageView()->angle(), ((stored % 360) + 360) % 360);
    if (left)
        fixture.preview.rotateLeft(nullptr);
    else
        fixture.preview.rotateRight(nullptr);
    QCOMPARE(fixture.preview.imageView()->angle(), angle);
    QCOMPARE(fixture.preview.media().constFirst().mediaAngle(), angle);
    // The file receives the reduced angle, not the old value plus or minus 90.
    QCOMPARE(fixture.storedAngles(), QStringList{QString::number(angle)});
}

void TestISPreviewViewController::aLargePhotoOpensReducedAndZoomReadsItWhole()
{
    VaultFixture fixture;
    QVERIFY(fixture.vault.isValid());
    const QString id =
        fixture.vault.addPhoto({ISVaultFixture::jpeg(3200, 1600), u"/p/a.jpg"_s, u"a.jpg"_s});
    ISPreviewViewController &preview = fixture.preview;
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    preview.setMedia(fixture.items({id}), 0);
    QVERIFY(loaded(preview));
    MMImageView *view = preview.imageView();
    const qreal ratio = preview.imageClip()->devicePixelRatioF();

    // Read for the image area: fewer pixels than the photo, the zoom and size line of the photo.
    const QSizeF area = QSizeF(preview.imageClip()->size()) * ratio;
    // The photo is twice as wide as high, so its fitted width is the smaller of the area's width
    // and twice its height, in device pixels. The reduced image must reach that, less one pixel
    // for rounding, or it would look soft.
    QVERIFY(view->image().width() < 3200);
    QVERIFY(view->image().width() >= qMin(area.width(), area.height() * 2) - 1);
    // The original size stays that of the photo, however few pixels were decoded; zoom and size
    // line are worked out from it.
    QCOMPARE(view->originalSize(), QSizeF(3200, 1600));
    QCOMPARE(preview.zoomFactor(),
             ISPreviewViewController::fitZoom({3200, 1600}, preview.imageClip()->size()));
    QVERIFY(preview.imageDesc().startsWith(u"3200 x 1600, "_s));
    QVERIFY(!view->needsWholePicture(ratio));

    // Actual size needs every pixel: the whole photo replaces the reduced one, same zoom.
    preview.zoomActual(nullptr);
    // The whole photo is read in the background, so its size is waited for. The zoom must not jump
    // when it replaces the reduced one.
    QTRY_COMPARE(view->image().size(), QSize(3200, 1600));
    QCOMPARE(view->zoom(), 1.0);
    QCOMPARE(view->originalSize(), QSizeF(3200, 1600));
    QVERIFY(!view->needsWholePicture(ratio));
}

void TestISPreviewViewController::fourLeftTurnsAreSavedAndKept()
{
    VaultFixture fixture;
    QVERIFY(fixture.vault.isValid());
    const QString first =
        fixture.vault.addPhoto({ISVaultFixture::jpeg(40, 20), u"/p/a.jpg"_s, u"a.jpg"_s});
    const QString second =
        fixture.vault.addPhoto({ISVaultFixture::jpeg(30, 30), u"/p/b.jpg"_s, u"b.jpg"_s});
    ISPreviewViewController &preview = fixture.preview;
    preview.setMedia(fixture.items({first, second}), 0);
    QVERIFY(loaded(preview));
    QCOMPARE(preview.imageView()->originalSize(), QSizeF(40, 20));

    // Four quarter turns come back to 0, which has to be saved like the others.
    const QList<int> angles = {90, 180, 270, 0};
    for (int turn = 0; turn < 4; ++turn) {
        preview.rotateLeft(nullptr);
        const int angle = angles.at(turn);
        QCOMPARE(preview.imageView()->angle(), angle);
        // 90 and 270 leave a remainder with 180, so the sides swap there; 180 and 0 keep 40 by 20.
        QCOMPARE(preview.imageView()->originalSize(),
                 angle % 180 ? QSizeF(20, 40) : QSizeF(40, 20));
        QCOMPARE(preview.media().constFirst().mediaAngle(), angle);
        // On disk at once, not at the next save.
        QCOMPARE(fixture.storedAngles(), (QStringList{QString::number(angle), u"0"_s}));
        QCOMPARE(fixture.host.changed.size(), turn + 1);
        QCOMPARE(fixture.host.changed.constLast().mediaID(), first);
        QCOMPARE(fixture.host.changed.constLast().mediaAngle(), angle);
        if (turn == 0) {
            // A store opened afresh on the same files sees the turn.
            ISStoreStack reopened(fixture.vault.path(u"store"_s), fixture.vault.root());
            ISManagedObjectContext *context = reopened.managedObjectContext();
            QVERIFY(context);
            const ISPhotoFile *record =
                ISDataCenter::sharedISDataCenter()->queryPhotoFile(first, context);
            QVERIFY(record);
            QCOMPARE(record->fileAngel(), 90);
        }
    }
    // Nothing may be left waiting for a later save.
    QVERIFY(!fixture.vault.main()->hasChanges());
    QVERIFY(!preview.findChild<QMessageBox *>(u"saveAlert"_s));
}

void TestISPreviewViewController::failedSaveShowsAnAlert()
{
    // No catalogue to save into: the turn shows, and the failure is told.
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    Fixture fixture;
    fixture.preview.setMedia({sized(u"a"_s, {40, 20})}, 0);
    QVERIFY(loaded(fixture.preview));
    fixture.preview.rotateRight(nullptr);
    // The turn stays on screen although it could not be saved, and the host is still told once.
    QCOMPARE(fixture.preview.imageView()->angle(), 270);
    auto *alert = fixture.preview.findChild<QMessageBox *>(u"saveAlert"_s);
    // The alert exists as soon as the turn returns, so it has to open without holding up the
    // caller.
    QVERIFY(alert);
    QCOMPARE(alert->text(), ISErrors::noContext().description);
    QCOMPARE(alert->windowModality(), Qt::WindowModal);
    QCOMPARE(fixture.host.changed.size(), 1);
}

void TestISPreviewViewController::backLeavesWithTheTurnedItems()
{
    VaultFixture fixture;
    QVERIFY(fixture.vault.isValid());
    const QString first =
        fixture.vault.addPhoto({ISVaultFixture::jpeg(40, 20), u"/p/a.jpg"_s, u"a.jpg"_s});
    const QString second =
        fixture.vault.addPhoto({ISVaultFixture::jpeg(30, 30), u"/p/b.jpg"_s, u"b.jpg"_s});
    ISPreviewViewController &preview = fixture.preview;
    preview.show();
    preview.setMedia(fixture.items({first, second}), 1);
    QVERIFY(loaded(preview));
    preview.rotateRight(nullptr);
    // The cache is filled first, or finding it empty after leaving would show nothing.
    QTRY_VERIFY(!preview.imageCache()->cachedMediaPaths().isEmpty());
    preview.backButn()->click();
    QCOMPARE(fixture.host.leaves, 1);
    // Leaving forgets the position, the picture and the cached images, but keeps the list of items
    // that is read back below.
    QCOMPARE(preview.currentIndex(), qint64(-1));
    QVERIFY(preview.imageView()->image().isNull());
    QVERIFY(preview.imageCache()->cachedMediaPaths().isEmpty());
    QVERIFY(!preview.listView()->isVisible());
    // The host copies the items back by identity.
    const QList<ISMediaObject> media = preview.media();
    QCOMPARE(media.size(), 2);
    QCOMPARE(media.at(1).mediaID(), second);
    QCOMPARE(media.at(1).mediaAngle(), 270);
    QCOMPARE(media.at(0).mediaAngle(), 0);
}

void TestISPreviewViewController::lockAndSlideshowReachTheirReceivers()
{
    Fixture fixture;
    ISPreviewViewController &preview = fixture.preview;
    QList<qint64> started;
    // Records where a slideshow would start instead of opening one. A failing QCOMPARE in here
    // returns from the lambda, not from the test.
    preview.setSlideshowStarter([&](ISPreviewViewController *from) {
        QCOMPARE(from, &preview);
        started.append(from->currentIndex());
    });
    preview.slideshow(nullptr);
    QVERIFY(started.isEmpty()); // nothing to show
    preview.setMedia(photos(4), 2);
    preview.slideshow(nullptr);
    // The start with an empty list left no entry, so the only one is index 2, the photo shown.
    QCOMPARE(started, QList<qint64>{2});
    QCOMPARE(preview.arrangedObjects().size(), 4);
    preview.lockButn()->click();
    QCOMPARE(fixture.host.locks, 1);
}

void TestISPreviewViewController::exportWritesTheUnturnedBytes()
{
    VaultFixture fixture;
    QVERIFY(fixture.vault.isValid());
    // The photo is given an angle, a camera file name and a different display name, so the export
    // shows which of them it uses.
    const QByteArray bytes = ISVaultFixture::jpeg(40, 20, Qt::darkRed);
    const QString id =
        fixture.vault.addPhoto({bytes, u"/camera/IMG_0001.jpg"_s, u"Holiday.jpg"_s, 90});
    const QString folder = fixture.vault.path(u"export"_s);
    QVERIFY(QDir().mkpath(folder));
    ISPreviewViewController &preview = fixture.preview;
    preview.show();
    preview.setMedia(fixture.items({id}), 0);
    QVERIFY(loaded(preview));
    preview.rotateLeft(nullptr); // 180 now: still never applied to the bytes

    preview.exportButn()->click();
    QVERIFY(!preview.passwordController());
    ISBatchProcessController *batch = preview.batchProcessController();
    QVERIFY(batch);
    auto *sheet = dynamic_cast<ISBatchProcessSheet *>(batch->modalWindow());
    QVERIFY(sheet);
    QFileDialog *panel = sheet->folderPanel();
    QVERIFY(panel);
    panel->setDirectory(folder);
    panel->selectFile(folder);
    // accept() is protected in QFileDialog but public in QDialog, hence the cast.
    static_cast<QDialog *>(panel)->accept();
    // The controller is dropped when the export ends, which makes its absence the sign that the
    // files are written.
    QTRY_VERIFY_WITH_TIMEOUT(!preview.batchProcessController(), 30000);
    // The file is named after the original path, not after the display name "Holiday.jpg".
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{u"IMG_0001.jpg"_s});
    QCOMPARE(ISVaultFixture::readFile(QDir(folder).filePath(u"IMG_0001.jpg"_s)), bytes);
}

void TestISPreviewViewController::dismissedFolderPanelLetsTheNextExportRun()
{
    VaultFixture fixture;
    QVERIFY(fixture.vault.isValid());
    const QString id =
        fixture.vault.addPhoto({ISVaultFixture::jpeg(40, 20), u"/p/a.jpg"_s, u"a.jpg"_s});
    ISPreviewViewController &preview = fixture.preview;
    preview.show();
    preview.setMedia(fixture.items({id}), 0);
    // The second round fails if the first leaves its controller behind.
    for (int attempt = 0; attempt < 2; ++attempt) {
        preview.exportButn()->click();
        ISBatchProcessController *batch = preview.batchProcessController();
        QVERIFY(batch);
        auto *sheet = dynamic_cast<ISBatchProcessSheet *>(batch->modalWindow());
        QVERIFY(sheet);
        QFileDialog *panel = sheet->folderPanel();
        QVERIFY(panel);
        // No folder, no export; and nothing is left holding the next one back.
        panel->reject();
        QVERIFY(!preview.batchProcessController());
    }
}

void TestISPreviewViewController::exportAtTheHighLevelAsksFirst()
{
    ISUserSetting::setSecurityLevel(1);
    VaultFixture fixture;
    QVERIFY(fixture.vault.isValid());
    const QString id =
        fixture.vault.addPhoto({ISVaultFixture::jpeg(40, 20), u"/p/a.jpg"_s, u"a.jpg"_s});
    ISPreviewViewController &preview = fixture.preview;
    preview.show();
    preview.setMedia(fixture.items({id}), 0);
    preview.exportMedia();
    // A QPointer because the request is released at once but deleted later: the preview forgets it
    // in the same call, and the object disappears once the event loop has run.
    QPointer<ISPasswordController> request = preview.passwordController();
    QVERIFY(request);
    // The tag tells the preview which action to carry on with when the password is right.
    QCOMPARE(request->passwordTag(), qint64(ISPreviewViewController::ExportTag));
    QVERIFY(request->passwordWindowController());
    QVERIFY(!preview.batchProcessController());
    // Cancelled: nothing starts, the request goes.
    request->delegate()->passwordCancel(request);
    QVERIFY(!preview.passwordController());
    QVERIFY(!preview.batchProcessController());
    QTRY_VERIFY(!request);
}

void TestISPreviewViewController::mailAtTheHighLevelSendsOneNamedImage()
{
    ISUserSetting::setSecurityLevel(1);
    VaultFixture fixture;
    QVERIFY(fixture.vault.isValid());
    const QString id =
        fixture.vault.addPhoto({ISVaultFixture::jpeg(40, 20), u"/p/a.jpg"_s, u"Beach.jpg"_s});
    const QString other =
        fixture.vault.addPhoto({ISVaultFixture::jpeg(30, 30), u"/p/b.jpg"_s, u"Other.jpg"_s});
    ISPreviewViewController &preview = fixture.preview;
    preview.show();
    // Opened on the second photo, so sending the first of the list or the whole list would be
    // noticed.
    preview.setMedia(fixture.items({other, id}), 1);
    QVERIFY(loaded(preview));
    preview.rotateLeft(nullptr);

    preview.mailButn()->click();
    ISPasswordController *request = preview.passwordController();
    QVERIFY(request);
    QCOMPARE(request->passwordTag(), qint64(ISPreviewViewController::MailTag));
    QVERIFY(request->passwordWindowController());
    // The dialog's answer for the right password.
    request->delegate()->passwordCorrect(request);
    QVERIFY(!preview.passwordController());
    QVERIFY(preview.batchProcessController());
    QTRY_VERIFY_WITH_TIMEOUT(!preview.batchProcessController(), 30000);
    // The mail program is a process of its own and may write its record after the batch has ended,
    // so the file is waited for separately.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_composerRecord), 30000);
    const QStringList arguments = QString::fromUtf8(ISVaultFixture::readFile(m_composerRecord))
                                      .split(u'\n', Qt::SkipEmptyParts);
    // One option and one path, so just one picture is attached. It takes the display name, where
    // an export takes the original file name.
    QCOMPARE(arguments.size(), 2);
    QCOMPARE(arguments.at(0), u"--attach"_s);
    QCOMPARE(QFileInfo(arguments.at(1)).fileName(), u"Beach.jpg"_s);
    // Turned as shown.
    QCOMPARE(QImageReader(arguments.at(1)).size(), QSize(20, 40));
    QVERIFY(!preview.window()->findChild<QMessageBox *>(u"mailAlert"_s));
}

// The .moc below is generated from this source because the class with Q_OBJECT is declared here
// and not in a header.
HF_WIDGETTEST_MAIN(TestISPreviewViewController)
#include "tst_ISPreviewViewController.moc"

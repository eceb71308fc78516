/*
 * Runs real slideshows over small enciphered photos and checks what the window shows, when it
 * moves on and what is left after it ends. A runner starts the window and owns the image cache;
 * the window makes its slides asynchronously, so tests wait for currentIndex() before looking at
 * the picture. Photos are single colours chosen by index, so the colour in the middle of the
 * screen tells which one is displayed. Most tests get the window through driven(), which cuts the
 * slide timer off and leaves advance() to the test. The settings are shared by all tests, so
 * init() puts them back before each one.
 */
#include "ISTestSandbox.h"

#include "app/GuideWindowController.h"
#include "app/ISWindow.h"
#include "catalogue/ISMediaObject.h"
#include "catalogue/MMUtility.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISUserSetting.h"
#include "viewer/ISSlideshowRunner.h"
#include "viewer/ui/ISSlideshowWindow.h"

#include <QBuffer>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVariantAnimation>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Photo i of Photos::plain() gets colour i. Any two entries differ by 200 in at least one channel,
// far beyond the tolerance of near(), so no slide can pass for another.
const QRgb kColours[] = {qRgb(200, 0, 0),   qRgb(0, 200, 0),   qRgb(0, 0, 200),
                         qRgb(200, 200, 0), qRgb(0, 200, 200), qRgb(200, 0, 200)};

// Leaves room for small shifts from scaling and painting: against 200, a channel of 180 passes and
// one of 176 does not. Alpha is ignored.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 24 && qAbs(qGreen(a) - qGreen(b)) < 24 &&
           qAbs(qBlue(a) - qBlue(b)) < 24;
}

// PNG loses nothing, so the colours read back from a slide can be compared with those drawn here.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Photos as the vault keeps them: enciphered payload files in a temporary folder.
class Photos
{
public:
    ISMediaObject add(const QByteArray &bytes, const QString &name, int angle = 0)
    {
        ISMediaObject item;
        // The file is named after the fresh id, not the name, so photos of the same name can share
        // the folder.
        item.setMediaID(MMUtility::createUUID());
        item.setMediaName(name);
        item.setMediaPath(m_dir.filePath(item.mediaID() + u".ISF"_s));
        item.setMediaStorage(m_dir.path());
        item.setMediaAngle(angle);
        QString error;
        // A failure is only reported as a warning and the item is returned all the same; the test
        // then fails later, when the slide has no picture.
        if (!ISMediaCipher::encipherOlderDataToFile(bytes, item.mediaPath(), &error))
            qWarning("%s", qPrintable(error));
        return item;
    }
    // `count` plain photos, each of one colour.
    QList<ISMediaObject> plain(int count)
    {
        QList<ISMediaObject> items;
        for (int i = 0; i < count; ++i) {
            QImage image(24, 16, QImage::Format_RGB32);
            // There are six colours, so `count` may be at most 6; a larger one would read past the
            // array.
            image.fill(kColours[i]);
            items.append(add(png(image), u"photo %1.png"_s.arg(i)));
        }
        return items;
    }

private:
    // Removed together with the Photos object. Tests therefore declare Photos before the runner:
    // locals go in reverse order, and the files outlast the runner and the window that read them.
    QTemporaryDir m_dir;
};

// Sorted because only the set of photos matters, not the order. An item listed twice counts once
// here, whereas sortedCached() keeps doubles, so a photo cached twice would show up as a
// difference.
QStringList sortedPaths(const QList<ISMediaObject> &items)
{
    QStringList paths;
    for (const ISMediaObject &item : items)
        paths.append(item.mediaPath());
    paths.sort();
    paths.removeDuplicates();
    return paths;
}

// No cache gives an empty list, so it can be polled without a check for null.
QStringList sortedCached(const MMImageCache *cache)
{
    QStringList paths = cache ? cache->cachedMediaPaths() : QStringList();
    paths.sort();
    return paths;
}

QTimer *slideTimer(ISSlideshowWindow *window)
{
    // Found by object name, as are the buttons and labels below; renaming them in the window
    // breaks these tests.
    return window->findChild<QTimer *>(u"slideTimer"_s);
}

// The running slideshow, its delays turned by the test alone: the timer still runs, but only
// advance() moves on.
ISSlideshowWindow *driven()
{
    // Null when no slideshow runs. Passing no slot to disconnect() removes every connection from
    // timeout to the window, yet the timer itself goes on, so isActive() and interval() still tell
    // what the window asked for. Call it right after the start, before a delay can run out.
    ISSlideshowWindow *window = ISSlideshowWindow::runningSlideshow();
    if (window)
        QObject::disconnect(slideTimer(window), &QTimer::timeout, window, nullptr);
    return window;
}

// The colour in the middle of the slide on screen.
QRgb centreColour(ISSlideshowWindow *window)
{
    // Without a picture the result is 0, which near() takes for black; no entry of kColours is
    // near that, so a missing slide fails the comparison.
    const QImage slide = window->currentSlide();
    return slide.isNull() ? 0 : slide.pixel(slide.width() / 2, slide.height() / 2);
}

} // namespace

// Each test builds its own photos and runner; the one slideshow that can be running and the user
// settings are shared state, tidied by init() and cleanup().
class TestISSlideshowWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nothingToShow();
    void startIndex_data();
    void startIndex();
    void fullScreenAndBlack();
    void stepping_data();
    void stepping();
    void delays_data();
    void delays();
    void timerTurnsSlidesAndFades();
    void pause();
    void turnedSlide_data();
    void turnedSlide();
    void undecodableSlide();
    void leavingDropsTheCache_data();
    void leavingDropsTheCache();
    void startingEndsTheRunningOne();
    void destroyingTheRunnerEndsIt();
    void barFollowsTheMouse();
    void lockEndsTheSlideshow();
};

void TestISSlideshowWindow::init()
{
    ISSlideshowWindow::install(nullptr);
    // stepping() and delays() change these settings, and Qt Test calls init() before every data
    // row, so each row starts with looping on and the one-second delay.
    ISUserSetting::setSlideshowLoop(true);
    ISUserSetting::setSlideshowDurationIndex(1);
}

void TestISSlideshowWindow::cleanup()
{
    // Also runs after a failed check, so a slideshow left open by one test cannot reach the next.
    ISSlideshowWindow::stopAll();
    // qWait() delivers deferred deletions even for 0 ms, so a window that is to be deleted later
    // is gone before the next test.
    QTest::qWait(0);
}

void TestISSlideshowWindow::nothingToShow()
{
    ISSlideshowRunner runner;
    QVERIFY(!runner.slideshow({}, 0));
    QVERIFY(!runner.isRunning());
    // A refused start leaves no trace: no window, and no cache that would hold deciphered
    // pictures.
    QVERIFY(!runner.slideshowCache());
    QVERIFY(!ISSlideshowWindow::runningSlideshow());

    // A data source without slides is never shown or told anything.
    struct Empty : ISSlideshowDataSource
    {
        // Both callbacks raise the same counter, so a count of 0 shows that neither was called.
        // The other functions keep the base class's answers, which amount to having no slides.
        void slideshowWillStart() override { ++calls; }
        void slideshowDidStop() override { ++calls; }
        int calls = 0;
    } empty;
    QVERIFY(!ISSlideshowWindow::runSlideshowWithDataSource(&empty, {}));
    QCOMPARE(empty.calls, 0);
}

void TestISSlideshowWindow::startIndex_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("shown");

    QTest::newRow("library: the first") << 5 << qint64(0) << qint64(0);
    QTest::newRow("preview on the third") << 5 << qint64(2) << qint64(2);
    QTest::newRow("preview on the last") << 5 << qint64(4) << qint64(4);
    // Five photos have the indexes 0 to 4, so 5 is the first value out of range. It is not clamped
    // to 4 but starts from the beginning, as a negative one does.
    QTest::newRow("past the end: the first") << 5 << qint64(5) << qint64(0);
    QTest::newRow("negative: the first") << 5 << qint64(-1) << qint64(0);
    QTest::newRow("one photo") << 1 << qint64(0) << qint64(0);
}

void TestISSlideshowWindow::startIndex()
{
    QFETCH(int, count);
    QFETCH(qint64, start);
    QFETCH(qint64, shown);

    Photos photos;
    const QList<ISMediaObject> items = photos.plain(count);
    ISSlideshowRunner runner;
    QVERIFY(runner.slideshow(items, start));
    ISSlideshowWindow *window = driven();
    QVERIFY(window);
    // The index changes when the slide is on screen, not when it is asked for, so the colour and
    // the name below are read only after this wait.
    QTRY_COMPARE(window->currentIndex(), shown);
    QVERIFY(near(centreColour(window), kColours[shown]));
    QCOMPARE(window->findChild<QLabel *>(u"nameLabel"_s)->text(), u"photo %1.png"_s.arg(shown));
    // The cache holds the photos around the start, and only those.
    QTRY_COMPARE(sortedCached(runner.slideshowCache()),
                 sortedPaths(ISSlideshowRunner::itemsAround(items, shown)));
}

void TestISSlideshowWindow::fullScreenAndBlack()
{
    Photos photos;
    ISSlideshowRunner runner;
    QVERIFY(runner.slideshow(photos.plain(2), 0));
    ISSlideshowWindow *window = driven();
    QTRY_COMPARE(window->currentIndex(), qint64(0));
    QVERIFY(window->isVisible());
    QVERIFY(window->isFullScreen());
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window->geometry(), window->screen()->geometry());

    // A 24 x 16 photo fills the width of a 4:3 screen; above and below it the screen is black.
    const QSize screen = window->size();
    // On an 800 x 600 screen the 24 x 16 photo becomes 800 wide and 800 * 16 / 24 = 533 high,
    // which leaves about 33 black rows above and below. The samples two rows in from the edges
    // fall inside those bands.
    QCOMPARE(window->currentSlide().width(), screen.width());
    QVERIFY(window->currentSlide().height() < screen.height());
    // currentSlide() is the scaled photo alone; the bands exist only in the painted window, so
    // that is what is grabbed.
    const QImage drawn = window->grab().toImage();
    QCOMPARE(drawn.pixel(screen.width() / 2, 2), qRgb(0, 0, 0));
    QCOMPARE(drawn.pixel(screen.width() / 2, screen.height() - 3), qRgb(0, 0, 0));
    QVERIFY(near(drawn.pixel(screen.width() / 2, screen.height() / 2), kColours[0]));
}

void TestISSlideshowWindow::stepping_data()
{
    QTest::addColumn<bool>("loop");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("start");
    // a: the delay is over; n, p: Right and Left; N: the next button
    QTest::addColumn<QString>("actions");
    // Every slide announced, the starting one included; a step that goes nowhere adds nothing to
    // the list.
    QTest::addColumn<QList<qint64>>("shown");
    // Whether the delay is still counting at the end, which it does only while there is another
    // slide to turn to.
    QTest::addColumn<bool>("timing");

    using L = QList<qint64>;
    QTest::newRow("loop: last to first") << true << 3 << qint64(1) << u"aa"_s << L{1, 2, 0} << true;
    // From 1, the first delay shows 2, the last of three. The other two find no next slide, so
    // nothing is announced and the timer rests.
    QTest::newRow("no loop: stays on the last")
        << false << 3 << qint64(1) << u"aaa"_s << L{1, 2} << false;
    QTest::newRow("no loop: Right on the last")
        << false << 3 << qint64(2) << u"n"_s << L{2} << false;
    // Left has nowhere to go, but the timer keeps running because the slides 1 and 2 are still
    // ahead.
    QTest::newRow("no loop: Left on the first")
        << false << 3 << qint64(0) << u"p"_s << L{0} << true;
    QTest::newRow("loop: Left on the first") << true << 3 << qint64(0) << u"p"_s << L{0, 2} << true;
    QTest::newRow("loop: Right on the last") << true << 3 << qint64(2) << u"n"_s << L{2, 0} << true;
    // 0, right to 1, right to 2, left to 1, and the delay's end goes on from there to 2.
    QTest::newRow("steps both ways")
        << true << 5 << qint64(0) << u"nnpa"_s << L{0, 1, 2, 1, 2} << true;
    QTest::newRow("the next button") << true << 4 << qint64(1) << u"NN"_s << L{1, 2, 3} << true;
    // With looping the next photo would be the same one, so all three actions leave it standing,
    // without a new announcement, a fade or a running timer.
    QTest::newRow("one photo, loop: never fades into itself")
        << true << 1 << qint64(0) << u"anp"_s << L{0} << false;
    QTest::newRow("one photo, no loop") << false << 1 << qint64(0) << u"anp"_s << L{0} << false;
    QTest::newRow("two photos, loop") << true << 2 << qint64(1) << u"aa"_s << L{1, 0, 1} << true;
}

void TestISSlideshowWindow::stepping()
{
    QFETCH(bool, loop);
    QFETCH(int, count);
    QFETCH(qint64, start);
    QFETCH(QString, actions);
    QFETCH(QList<qint64>, shown);
    QFETCH(bool, timing);

    ISUserSetting::setSlideshowLoop(loop);
    Photos photos;
    const QList<ISMediaObject> items = photos.plain(count);
    ISSlideshowRunner runner;
    QVERIFY(runner.slideshow(items, start));
    ISSlideshowWindow *window = driven();
    // No event has been handled since the start, so the spy is in time for the first slide, with
    // which every expected list begins.
    QSignalSpy spy(window, &ISSlideshowWindow::slideShown);
    QTRY_COMPARE(window->currentIndex(), start);

    for (const QChar action : actions) {
        if (action == u'a')
            window->advance();
        else if (action == u'n')
            QTest::keyClick(window, Qt::Key_Right);
        else if (action == u'p')
            QTest::keyClick(window, Qt::Key_Left);
        else if (action == u'N')
            window->findChild<QToolButton *>(u"nextButton"_s)->click();
        // Each step is let finish before the next; otherwise a second one could overtake a slide
        // still being made and the announced list would depend on timing.
        QTRY_VERIFY(!window->isWaitingForSlide());
        if (count == 1)
            QVERIFY(!window->isFading());
    }

    QList<qint64> seen;
    for (const QList<QVariant> &signal : std::as_const(spy))
        seen.append(signal.at(0).toLongLong());
    QCOMPARE(seen, shown);
    QCOMPARE(window->currentIndex(), shown.last());
    QVERIFY(near(centreColour(window), kColours[shown.last()]));
    // The timer is read after the last step has settled, because showing a slide is what starts
    // the next delay.
    QCOMPARE(slideTimer(window)->isActive(), timing);
    // Each slide shown warmed the cache around itself.
    QTRY_COMPARE(sortedCached(runner.slideshowCache()),
                 sortedPaths(ISSlideshowRunner::itemsAround(items, shown.last())));
}

void TestISSlideshowWindow::delays_data()
{
    QTest::addColumn<int>("durationIndex");
    QTest::addColumn<int>("interval");

    // The delay is 500 ms times the index plus one: 0 gives 500, 4 gives 2500 and 9 gives 5000.
    QTest::newRow("shortest") << 0 << 500;
    QTest::newRow("default") << 1 << 1000;
    QTest::newRow("middle") << 4 << 2500;
    QTest::newRow("longest") << 9 << 5000;
    // An index outside 0 to 9 gives the default of 1000 ms, not the nearest step: -1 does not
    // become 500, nor 10 become 5000.
    QTest::newRow("below the steps") << -1 << 1000;
    QTest::newRow("above the steps") << 10 << 1000;
}

void TestISSlideshowWindow::delays()
{
    QFETCH(int, durationIndex);
    QFETCH(int, interval);

    ISUserSetting::setSlideshowDurationIndex(durationIndex);
    Photos photos;
    ISSlideshowRunner runner;
    QVERIFY(runner.slideshow(photos.plain(3), 0));
    ISSlideshowWindow *window = driven();
    QTRY_COMPARE(window->currentIndex(), qint64(0));
    QTimer *timer = slideTimer(window);
    // Single shot, so the delay is counted from each slide's appearance and a slow slide does not
    // lose time on screen.
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), interval);
    QVERIFY(timer->isActive());
    // The fade is inside the delay.
    QCOMPARE(window->findChild<QVariantAnimation *>(u"fade"_s)->duration(), 250);

    // A step counts the delay anew: the timer, stopped here, runs again from the new slide.
    timer->stop();
    // Since the timer was stopped by hand, finding it active again can only be the work of this
    // step.
    window->next();
    QTRY_COMPARE(window->currentIndex(), qint64(1));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), interval);
}

// The real timer, at the shortest delay: the slides turn on their own, faded in.
void TestISSlideshowWindow::timerTurnsSlidesAndFades()
{
    ISUserSetting::setSlideshowDurationIndex(0);
    Photos photos;
    ISSlideshowRunner runner;
    QVERIFY(runner.slideshow(photos.plain(3), 1));
    // Not taken from driven(), which would cut the connection this test is about.
    ISSlideshowWindow *window = ISSlideshowWindow::runningSlideshow();
    QTRY_COMPARE(window->currentIndex(), qint64(1));
    // The first slide has nothing to fade from and stands at once.
    QVERIFY(!window->isFading());
    QSignalSpy shown(window, &ISSlideshowWindow::slideShown);
    // The spy was made after the first slide, so the signal awaited is the one the timer causes.
    // Five seconds is ten times the delay, as room for a slow machine.
    QVERIFY(shown.wait(5000));
    QCOMPARE(shown.last().at(0).toLongLong(), qint64(2));
    // Checked straight after the signal: the fade has begun by the time the slide is announced.
    QVERIFY(window->isFading());
    QTRY_VERIFY(!window->isFading());
    // Reads the painted window rather than currentSlide(), so a fade that stopped short of the new
    // picture would be noticed.
    QVERIFY(near(window->grab().toImage().pixel(window->width() / 2, window->height() / 2),
                 kColours[2]));
    // init() turned looping on, so the last of the three is followed by the first.
    QTRY_COMPARE(window->currentIndex(), qint64(0));
}

void TestISSlideshowWindow::pause()
{
    Photos photos;
    ISSlideshowRunner runner;
    QVERIFY(runner.slideshow(photos.plain(3), 0));
    ISSlideshowWindow *window = driven();
    QTRY_COMPARE(window->currentIndex(), qint64(0));
    QToolButton *button = window->findChild<QToolButton *>(u"pauseButton"_s);
    // The tip names what a click will do, not the present state: Pause while running, Play while
    // paused.
    QCOMPARE(button->toolTip(), qtTrId("IDS_SLIDESHOW_PAUSE"));

    QTest::keyClick(window, Qt::Key_Space);
    QVERIFY(window->isPaused());
    QVERIFY(!slideTimer(window)->isActive());
    QCOMPARE(button->toolTip(), qtTrId("IDS_SLIDESHOW_PLAY"));
    // Stepping while paused shows the photo and stays paused.
    QTest::keyClick(window, Qt::Key_Right);
    QTRY_COMPARE(window->currentIndex(), qint64(1));
    QVERIFY(!slideTimer(window)->isActive());

    // The button undoes a pause made with the space bar, so both act on the same state, and the
    // delay starts again at once without a new slide.
    button->click();
    QVERIFY(!window->isPaused());
    QVERIFY(slideTimer(window)->isActive());
}

void TestISSlideshowWindow::turnedSlide_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<bool>("portrait");
    // Colours at the first and second quarter of the long side: left/right or top/bottom.
    QTest::addColumn<QRgb>("first");
    QTest::addColumn<QRgb>("second");

    const QRgb red = qRgb(220, 0, 0);
    const QRgb blue = qRgb(0, 0, 220);
    // Turned counter-clockwise on screen: a quarter turn takes the left edge to the bottom.
    QTest::newRow("0") << 0 << false << red << blue;
    // The red left half moves to the bottom, so the top quarter is blue and the lower one red.
    QTest::newRow("90") << 90 << true << blue << red;
    QTest::newRow("180") << 180 << false << blue << red;
    QTest::newRow("270") << 270 << true << red << blue;
    // Angles count modulo 360: 450 - 360 = 90 and -90 + 360 = 270, so these two rows repeat the
    // expectations of 90 and 270.
    QTest::newRow("450 is 90") << 450 << true << blue << red;
    QTest::newRow("-90 is 270") << -90 << true << red << blue;
}

void TestISSlideshowWindow::turnedSlide()
{
    QFETCH(int, angle);
    QFETCH(bool, portrait);
    QFETCH(QRgb, first);
    QFETCH(QRgb, second);

    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 220));
    // Paints the left 20 of the 40 columns red over the blue, so the two halves show which way the
    // photo was turned.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixel(x, y, qRgb(220, 0, 0));
    Photos photos;
    const ISMediaObject turned = photos.add(png(image), u"turned.png"_s, angle);

    ISSlideshowRunner runner;
    QVERIFY(runner.slideshow({turned}, 0));
    ISSlideshowWindow *window = driven();
    QTRY_COMPARE(window->currentIndex(), qint64(0));
    const QImage slide = window->currentSlide();
    QVERIFY(!slide.isNull());
    // Twice as wide as high, the photo stands upright after a quarter turn; this catches a turn
    // done after the size was worked out.
    QCOMPARE(slide.height() > slide.width(), portrait);
    // Fitted to the screen either way.
    QVERIFY(slide.width() == window->width() || slide.height() == window->height());
    // The samples lie at one and three quarters of the long side, well off the seam between the
    // colours. A slide of 800 x 400 is read at (200, 200) and (600, 200), an upright one of 300 x
    // 600 at (150, 150) and (150, 450).
    const QPoint a = portrait ? QPoint(slide.width() / 2, slide.height() / 4)
                              : QPoint(slide.width() / 4, slide.height() / 2);
    const QPoint b = portrait ? QPoint(slide.width() / 2, slide.height() * 3 / 4)
                              : QPoint(slide.width() * 3 / 4, slide.height() / 2);
    QVERIFY(near(slide.pixel(a), first));
    QVERIFY(near(slide.pixel(b), second));
}

void TestISSlideshowWindow::undecodableSlide()
{
    Photos photos;
    QList<ISMediaObject> items = photos.plain(4);
    // This file deciphers properly and fails only as a picture, unlike the shortened one below, so
    // the two must give different messages.
    items[1] = photos.add(QByteArrayLiteral("not an image at all"), u"damaged.jpg"_s);
    // A file that no longer deciphers is damaged, and its slide says so.
    QFile cut(items[3].mediaPath());
    // One byte less is enough for the file to be refused. It is cut before the slideshow starts,
    // as the cache reads ahead and might already hold the whole photo.
    QVERIFY(cut.open(QIODevice::ReadWrite) && cut.resize(cut.size() - 1));
    cut.close();
    ISSlideshowRunner runner;
    QVERIFY(runner.slideshow(items, 1));
    ISSlideshowWindow *window = driven();
    QTRY_COMPARE(window->currentIndex(), qint64(1));
    // The index moves to the damaged photo although there is no picture; a wait on the picture
    // instead would never end.
    QVERIFY(window->currentSlide().isNull());
    QLabel *failure = window->findChild<QLabel *>(u"failureLabel"_s);
    QVERIFY(failure->isVisible());
    QVERIFY(failure->text().contains(u"damaged.jpg"_s));
    QVERIFY(failure->text().contains(qtTrId("IDS_OPEN_FAILED")));

    QCOMPARE(window->findChild<QLabel *>(u"nameLabel"_s)->text(), u"damaged.jpg"_s);
    // It keeps its time on screen like any slide, and the next one shows.
    QVERIFY(slideTimer(window)->isActive());
    window->advance();
    QTRY_COMPARE(window->currentIndex(), qint64(2));
    // The label is one widget reused for all slides, so it has to be hidden again when a good one
    // follows.
    QVERIFY(!failure->isVisible());
    QVERIFY(near(centreColour(window), kColours[2]));
    window->advance();
    QTRY_COMPARE(window->currentIndex(), qint64(3));
    QVERIFY(failure->isVisible());
    QVERIFY(failure->text().contains(qtTrId("IDS_PHOTO_FILE_DAMAGED")));
}

void TestISSlideshowWindow::leavingDropsTheCache_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << u"escape"_s;
    QTest::newRow("the close button") << u"button"_s;
    QTest::newRow("the window closed") << u"close"_s;
    QTest::newRow("the runner") << u"runner"_s;
}

void TestISSlideshowWindow::leavingDropsTheCache()
{
    QFETCH(QString, how);

    Photos photos;
    ISSlideshowRunner runner;
    QVERIFY(runner.slideshow(photos.plain(5), 2));
    // A guarded pointer, because the window deletes itself after closing and the test has to see
    // that without touching a dead object.
    QPointer<ISSlideshowWindow> window = driven();
    QTRY_COMPARE(window->currentIndex(), qint64(2));
    // Waits until something is cached; dropping an empty cache would prove nothing.
    QTRY_VERIFY(!runner.slideshowCache()->cachedMediaPaths().isEmpty());

    if (how == u"escape")
        QTest::keyClick(window, Qt::Key_Escape);
    else if (how == u"button")
        window->findChild<QToolButton *>(u"closeButton"_s)->click();
    else if (how == u"close")
        window->close();
    else
        runner.stop();

    // These three hold at once, without waiting, whichever way was taken. Only the window object
    // may live on until the event loop deletes it.
    QVERIFY(!runner.isRunning());
    QVERIFY(!runner.slideshowCache());
    QVERIFY(!ISSlideshowWindow::runningSlideshow());
    QTRY_VERIFY(window.isNull());
    // A new slideshow gets a new, empty cache.
    QVERIFY(runner.slideshow(photos.plain(2), 0));
    QVERIFY(runner.slideshowCache());
}

void TestISSlideshowWindow::startingEndsTheRunningOne()
{
    Photos photos;
    ISSlideshowRunner library;
    ISSlideshowRunner preview;
    QVERIFY(library.slideshow(photos.plain(3), 0));
    // Taken without driven(), since this window is about to be ended by the second start.
    QPointer<ISSlideshowWindow> first = ISSlideshowWindow::runningSlideshow();
    QVERIFY(preview.slideshow(photos.plain(2), 1));
    ISSlideshowWindow *second = driven();
    // The first runner is told by the time the second start returns, so it never reports a
    // slideshow that another runner has replaced, nor keeps its cache.
    QVERIFY(!library.isRunning());
    QVERIFY(!library.slideshowCache());
    QVERIFY(preview.isRunning());
    QVERIFY(second != first);
    QTRY_VERIFY(first.isNull());
    QTRY_COMPARE(second->currentIndex(), qint64(1));
}

void TestISSlideshowWindow::destroyingTheRunnerEndsIt()
{
    Photos photos;
    auto runner = std::make_unique<ISSlideshowRunner>();
    QVERIFY(runner->slideshow(photos.plain(4), 0));
    QPointer<ISSlideshowWindow> window = driven();
    // Gone while a slide is being made: the worker is waited for, nothing is left behind.
    window->next();
    runner.reset();
    // No waiting here: the runner's destructor must take the window with it, as the photos' folder
    // is deleted soon afterwards.
    QVERIFY(window.isNull());
    QVERIFY(!ISSlideshowWindow::runningSlideshow());
}

void TestISSlideshowWindow::barFollowsTheMouse()
{
    Photos photos;
    ISSlideshowRunner runner;
    QVERIFY(runner.slideshow(photos.plain(2), 0));
    ISSlideshowWindow *window = driven();
    QTRY_COMPARE(window->currentIndex(), qint64(0));
    QWidget *bar = window->findChild<QWidget *>(u"controlBar"_s);
    QTimer *barTimer = window->findChild<QTimer *>(u"barTimer"_s);
    // Bar and cursor go together: both are hidden until the mouse moves, and both leave again when
    // the bar's timer ends.
    QVERIFY(!bar->isVisible());
    QCOMPARE(window->cursor().shape(), Qt::BlankCursor);

    QTest::mouseMove(window, QPoint(window->width() / 2, window->height() / 3));
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(window->cursor().shape() != Qt::BlankCursor);
    // The real two seconds are checked before the test shortens them to 10 ms further down.
    QCOMPARE(barTimer->interval(), 2000);
    QVERIFY(barTimer->isActive());
    QVERIFY(bar->geometry().bottom() < window->height());
    for (const QString &name :
         {u"previousButton"_s, u"pauseButton"_s, u"nextButton"_s, u"closeButton"_s, u"nameLabel"_s})
        QVERIFY2(bar->findChild<QWidget *>(name)->isVisible(), qPrintable(name));

    // Without moving the mouse, bar and cursor go.
    barTimer->setInterval(10);
    // start() begins the count again with the short interval, so the test need not sit out the two
    // seconds.
    barTimer->start();
    QTRY_VERIFY(!bar->isVisible());
    QCOMPARE(window->cursor().shape(), Qt::BlankCursor);
}

void TestISSlideshowWindow::lockEndsTheSlideshow()
{
    GuideWindowController::setShowGuide(false);
    ISWindow main;
    main.show();
    main.enter(false);
    QVERIFY(!main.isLocked());

    Photos photos;
    ISSlideshowRunner runner;
    QVERIFY(runner.slideshow(photos.plain(3), 0));
    QPointer<ISSlideshowWindow> window = driven();
    // The slideshow opens on the screen where the main window is, not simply on the primary one.
    QCOMPARE(window->screen(), main.screen());
    QTRY_COMPARE(window->currentIndex(), qint64(0));

    main.lock();
    QVERIFY(main.isLocked());
    // Immediately after lock() the window may still exist, waiting for its deletion, but it must
    // not be visible, and the cache with its pictures must be gone.
    QVERIFY(!window || !window->isVisible());
    QVERIFY(!runner.isRunning());
    QVERIFY(!runner.slideshowCache());
    QTRY_VERIFY(window.isNull());
}

HF_WIDGETTEST_MAIN(TestISSlideshowWindow)
#include "tst_ISSlideshowWindow.moc"

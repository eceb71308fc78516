/*
 * Sends made-up mouse, wheel and gesture events to an MMImageClip that shows an MMImageView, and
 * renders the clip into an image to compare pixels. Fixture joins the two and attaches a
 * ClipRecorder; results are read from the recorder, from the clip's center() and from the view's
 * frame(). The centre is given in thousandths of the document, so (500, 500) is its middle, while
 * the frame is in clip pixels. Tests that check positions set the image and call centerImage()
 * first, so that the expected numbers start from a known place.
 */
#include "ISTestSandbox.h"

#include "platform/ImageAdditions.h"
#include "viewer/MMImageView.h"
#include "viewer/ui/MMImageClip.h"

#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Records what the clip tells its delegate.
class ClipRecorder : public MMImageClipDelegate
{
public:
    void imageClipDoubleClick(MMImageClip *) override { ++doubleClicks; }
    void imageClipMagnify(MMImageClip *, double value) override { magnifications.append(value); }
    void imageClipScrollWheel(MMImageClip *, double delta) override { wheels.append(delta); }
    void imageClipZoomSteps(MMImageClip *, int steps) override { zoomSteps.append(steps); }
    void imageClipDidResize(MMImageClip *) override { ++resizes; }

    int doubleClicks = 0;
    // Values are kept as they arrive, so comparing a list checks their number, order and sign at
    // once.
    QList<double> magnifications;
    QList<double> wheels;
    QList<int> zoomSteps;
    int resizes = 0;
};

// Quadrants red, green (top), blue, yellow (bottom), so every turn and mirror shows.
QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    // The right and lower parts take the remainder, so an odd size leaves no unpainted line: a
    // width of 5 gives 2 and 3. A new QImage is not initialised, so the four parts must cover it.
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return image;
}

bool near(QRgb a, QRgb b, int tolerance = 24)
{
    // Each channel is compared on its own and alpha is ignored. The quadrant colours differ by 255
    // in at least one channel, so a tolerance of 24 allows for smoothing without confusing them.
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

struct Fixture
{
    explicit Fixture(QSize size = {200, 200})
    {
        view = new MMImageView;
        // The view gets the clip's own grey, so transparent parts of an image should look the same
        // as the area around it.
        view->setBackgroundColor(MMImageClip::clipBackgroundColor());
        clip.setDocument(view);
        clip.setClipDelegate(&recorder);
        clip.resize(size);
        clip.show();
    }
    QImage paint()
    {
        // The frame is exactly as large as the clip, so a point taken from view->frame() can be
        // used as a pixel position.
        QImage frame(clip.size(), QImage::Format_ARGB32_Premultiplied);
        clip.render(&frame);
        return frame;
    }
    void wheel(int delta, ulong timestamp, Qt::KeyboardModifiers modifiers = {})
    {
        // The pixel delta is left empty and there is no scroll phase, as with a plain mouse wheel;
        // only the angle delta carries the movement.
        QWheelEvent event(QPointF(50, 50), clip.mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        // The time is set by hand, so the throttle can be tested without waiting. This works only
        // while the clip reads the event's time and not the clock.
        event.setTimestamp(timestamp);
        QApplication::sendEvent(&clip, &event);
    }

    MMImageClip clip;
    MMImageView *view = nullptr;
    ClipRecorder recorder;
};

} // namespace

class TestMMImageClip : public QObject
{
    Q_OBJECT

private slots:
    void frameSize_data();
    void frameSize();
    void zoomOutsideTheRangeIsIgnored_data();
    void zoomOutsideTheRangeIsIgnored();
    void smallDocumentIsCentred();
    void dragMovesTheImageWithTheMouse();
    void farDragStopsAtTheEdge();
    void doubleClickGoesToTheDelegateAndStartsNoDrag();
    void wheelIsThrottled_data();
    void wheelIsThrottled();
    void controlWheelGivesWholeZoomSteps_data();
    void controlWheelGivesWholeZoomSteps();
    void magnifyGestureReachesTheDelegate();
    void paintsLikeTheTurnedThumbnail_data();
    void paintsLikeTheTurnedThumbnail();
    void transparentImageShowsTheBackground_data();
    void transparentImageShowsTheBackground();
    void resizeIsLiveUntilItSettles();
};

void TestMMImageClip::frameSize_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QSizeF>("frame");

    // A quarter turn swaps the sides: 400x300 at 0.5 is 200x150, which turned by 90 becomes
    // 150x200.
    QTest::newRow("400x300 at 0.5, 90") << QSize(400, 300) << 0.5 << 90 << QSizeF(150, 200);
    QTest::newRow("400x300 at 0.5, 0") << QSize(400, 300) << 0.5 << 0 << QSizeF(200, 150);
    QTest::newRow("400x300 at 2, 180") << QSize(400, 300) << 2.0 << 180 << QSizeF(800, 600);
    QTest::newRow("400x300 at 0.25, 270") << QSize(400, 300) << 0.25 << 270 << QSizeF(75, 100);
    // 3 x 0.3 = 0.9 and 7 x 0.3 = 2.1: the frame keeps its fractions, so repeated zooming does not
    // gather rounding errors.
    QTest::newRow("3x7 at 0.3, 0 (no rounding)") << QSize(3, 7) << 0.3 << 0 << QSizeF(0.9, 2.1);
}

void TestMMImageClip::frameSize()
{
    QFETCH(QSize, image);
    QFETCH(double, zoom);
    QFETCH(int, angle);
    QFETCH(QSizeF, frame);

    MMImageView view;
    QImage picture(image, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    view.setImage(picture, angle);
    QVERIFY(view.setZoom(zoom));
    QCOMPARE(view.frameSize(), frame);
    // originalSize() is already turned but not zoomed. In the first row that is 150x200 / 0.5 =
    // 300x400, not the 400x300 of the image passed in.
    QCOMPARE(view.originalSize(), frame / zoom);
}

void TestMMImageClip::zoomOutsideTheRangeIsIgnored_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("0.005") << 0.005 << false;
    QTest::newRow("150") << 150.0 << false;
    QTest::newRow("0") << 0.0 << false;
    QTest::newRow("negative") << -1.0 << false;
    // Every comparison with NaN is false, so a check that only rejects values below the minimum or
    // above the maximum would let it through.
    QTest::newRow("not a number") << qQNaN() << false;
    // Both limits belong to the range.
    QTest::newRow("0.01") << 0.01 << true;
    QTest::newRow("100") << 100.0 << true;
}

void TestMMImageClip::zoomOutsideTheRangeIsIgnored()
{
    QFETCH(double, factor);
    QFETCH(bool, accepted);

    MMImageView view;
    view.setImage(QImage(40, 30, QImage::Format_RGB32), 0);
    // Starts from a value that no row uses, so a refused factor shows as 0.5 left unchanged.
    QVERIFY(view.setZoom(0.5));
    QCOMPARE(view.setZoom(factor), accepted);
    QCOMPARE(view.zoom(), accepted ? factor : 0.5);
    QCOMPARE(view.frameSize(), QSizeF(40, 30) * view.zoom());
}

void TestMMImageClip::smallDocumentIsCentred()
{
    Fixture fixture(QSize(300, 200));
    fixture.view->setImage(quadrants(100, 60), 0);
    // Moves the centre away first, so that centerImage() has something to correct.
    fixture.clip.setCenter(QPointF(0, 1000));
    fixture.clip.centerImage();
    QCOMPARE(fixture.clip.center(), QPointF(500, 500));
    // The space left over is halved: (300 - 100) / 2 = 100 and (200 - 60) / 2 = 70.
    QCOMPARE(fixture.view->frame(), QRectF(100, 70, 100, 60));
    // A zoom keeps the centre point in the middle.
    QVERIFY(fixture.view->setZoom(0.5));
    // At half size the margins grow to (300 - 50) / 2 = 125 and (200 - 30) / 2 = 85.
    QCOMPARE(fixture.view->frame(), QRectF(125, 85, 50, 30));
}

void TestMMImageClip::dragMovesTheImageWithTheMouse()
{
    Fixture fixture;
    fixture.view->setImage(quadrants(400, 300), 0);
    fixture.clip.centerImage();
    const QPointF before = fixture.view->frame().topLeft();
    QTest::mousePress(&fixture.clip, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&fixture.clip, QPoint(140, 70));
    QTest::mouseRelease(&fixture.clip, Qt::LeftButton, {}, QPoint(140, 70));
    QCOMPARE(fixture.view->frame().topLeft(), before + QPointF(40, -30));
    // The centre moves against the image: 40 of 400 pixels to the right takes 100 thousandths off
    // x, and 30 of 300 pixels upwards adds 100 to y.
    QCOMPARE(fixture.clip.center(), QPointF(500 - 100, 600));
}

void TestMMImageClip::farDragStopsAtTheEdge()
{
    Fixture fixture;
    fixture.view->setImage(quadrants(400, 300), 0);
    fixture.clip.centerImage();
    QTest::mousePress(&fixture.clip, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&fixture.clip, QPoint(-5000, 100));
    QTest::mouseRelease(&fixture.clip, Qt::LeftButton, {}, QPoint(-5000, 100));
    // 5100 pixels to the left would be 12750 thousandths of a 400 pixel width, so x is held at
    // 1000. The mouse did not move vertically, so y stays at 500.
    QCOMPARE(fixture.clip.center(), QPointF(1000, 500));
    // The document's right edge is in the middle of the clip.
    QCOMPARE(fixture.view->frame().right(), 100.0);
}

void TestMMImageClip::doubleClickGoesToTheDelegateAndStartsNoDrag()
{
    Fixture fixture;
    fixture.view->setImage(quadrants(400, 300), 0);
    fixture.clip.centerImage();
    // A plain click comes first, as it does before a real double click, and must not be counted as
    // one.
    QTest::mouseClick(&fixture.clip, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseDClick(&fixture.clip, Qt::LeftButton, {}, QPoint(100, 100));
    // The button is still down after the double click: moving it does not drag.
    QTest::mouseMove(&fixture.clip, QPoint(20, 10));
    QTest::mouseRelease(&fixture.clip, Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(fixture.recorder.doubleClicks, 1);
    // Had the move been taken as a drag, 80 of 400 pixels to the left would have brought x to 700.
    QCOMPARE(fixture.clip.center(), QPointF(500, 500));
}

void TestMMImageClip::wheelIsThrottled_data()
{
    QTest::addColumn<QList<int>>("times"); // ms
    QTest::addColumn<int>("reached");

    QTest::newRow("0.1 s apart") << QList<int>{1000, 1100} << 1;
    // Exactly 0.3 s is still too soon; the next row shows that a little more gets through.
    QTest::newRow("0.3 s apart") << QList<int>{1000, 1300} << 1;
    QTest::newRow("0.31 s apart") << QList<int>{1000, 1310} << 2;
    // The gap is measured from the last event that got through, not from the last one received:
    // 1400 is only 110 ms after 1290 but 400 ms after 1000.
    QTest::newRow("a burst, then later") << QList<int>{1000, 1050, 1200, 1290, 1400} << 2;
    // 1000 gets through, 1200 is dropped, 1400 is 400 ms after 1000 and gets through, and 1600 is
    // dropped again.
    QTest::newRow("each 0.2 s") << QList<int>{1000, 1200, 1400, 1600} << 2;
}

void TestMMImageClip::wheelIsThrottled()
{
    QFETCH(QList<int>, times);
    QFETCH(int, reached);

    Fixture fixture;
    for (int time : times)
        fixture.wheel(-120, ulong(time));
    QCOMPARE(fixture.recorder.wheels.size(), reached);
    // A delta of -120, one notch, reaches the delegate as -1. value(0) gives 0 for an empty list,
    // so a lost event fails the comparison and does not crash the test.
    QCOMPARE(fixture.recorder.wheels.value(0), -1.0);
    QVERIFY(fixture.recorder.zoomSteps.isEmpty());
}

void TestMMImageClip::controlWheelGivesWholeZoomSteps_data()
{
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<QList<int>>("steps");

    QTest::newRow("one notch") << QList<int>{120} << QList<int>{1};
    QTest::newRow("two halves") << QList<int>{60, 60} << QList<int>{1};
    // Small deltas add up: 3 x 40 = 120 makes one step and leaves nothing over, so -120 is a full
    // step back.
    QTest::newRow("fine, then back") << QList<int>{40, 40, 40, -120} << QList<int>{1, -1};
    QTest::newRow("two notches at once") << QList<int>{240} << QList<int>{2};
    QTest::newRow("not yet a step") << QList<int>{-120, 60} << QList<int>{-1};
    // A plain sum would reach 90 - 30 + 90 = 150 and give a step. Each change of direction starts
    // again from the new delta, so 120 is not reached.
    QTest::newRow("direction change drops the rest") << QList<int>{90, -30, 90} << QList<int>{};
}

void TestMMImageClip::controlWheelGivesWholeZoomSteps()
{
    QFETCH(QList<int>, deltas);
    QFETCH(QList<int>, steps);

    Fixture fixture;
    ulong time = 1000;
    // The events are only 10 ms apart, so the steps arrive just as long as the 0.3 s throttle is
    // not applied to a wheel turned with Control.
    for (int delta : deltas)
        fixture.wheel(delta, time += 10, Qt::ControlModifier);
    QCOMPARE(fixture.recorder.zoomSteps, steps);
    // A wheel turned with Control must not also count as plain scrolling.
    QVERIFY(fixture.recorder.wheels.isEmpty());
}

void TestMMImageClip::magnifyGestureReachesTheDelegate()
{
    Fixture fixture;
    const QPointingDevice *device = QPointingDevice::primaryPointingDevice();
    // The begin and end events carry no zoom and must not reach the delegate; the two values
    // between them have to arrive unchanged.
    for (const auto &[type, value] :
         {std::pair{Qt::BeginNativeGesture, 0.0}, std::pair{Qt::ZoomNativeGesture, 0.25},
          std::pair{Qt::ZoomNativeGesture, -0.1}, std::pair{Qt::EndNativeGesture, 0.0}}) {
        QNativeGestureEvent event(type, device, 2, QPointF(50, 50), QPointF(50, 50),
                                  fixture.clip.mapToGlobal(QPointF(50, 50)), value, QPointF());
        QApplication::sendEvent(&fixture.clip, &event);
    }
    QCOMPARE(fixture.recorder.magnifications, (QList<double>{0.25, -0.1}));
}

void TestMMImageClip::paintsLikeTheTurnedThumbnail_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<double>("zoom");

    for (int angle : {0, 90, 180, 270}) {
        QTest::addRow("%d at 1.0", angle) << angle << 1.0;
        // Zoomed out, the scaled copy made off the paint path is what shows.
        QTest::addRow("%d at 0.5", angle) << angle << 0.5;
    }
}

void TestMMImageClip::paintsLikeTheTurnedThumbnail()
{
    QFETCH(int, angle);
    QFETCH(double, zoom);

    Fixture fixture(QSize(240, 240));
    // The image is twice as wide as high, so a wrong quarter turn shows in the size as well. It
    // fits into the 240 pixel clip either way, which leaves grey at the edges for the last check.
    const QImage image = quadrants(160, 80);
    fixture.view->setImage(image, angle);
    QVERIFY(fixture.view->setZoom(zoom));
    fixture.clip.centerImage();
    QImage frame = fixture.paint();
    if (zoom < 1.0) {
        // The scaled copy is not ready at once. Painting again after it exists makes sure the
        // pixels compared are the ones it gives.
        QTRY_VERIFY(fixture.view->hasScaledCopy(1.0));
        frame = fixture.paint();
    }

    // The expected picture comes from the helper that turns images, so the view's own painting is
    // held to the same direction of rotation.
    const QImage turned = ImageAdditions::imageRotatedByDegrees(image, angle);
    const QRectF shown = fixture.view->frame();
    QCOMPARE(shown.size(), QSizeF(turned.size()) * zoom);
    // The middle of each quadrant of what shows, against the turned thumbnail's.
    for (double fx : {0.25, 0.75}) {
        for (double fy : {0.25, 0.75}) {
            // Points at a quarter and three quarters lie in the middle of a quadrant, far from the
            // borders where smoothing mixes colours. At 0 degrees and zoom 0.5 the first is (80 +
            // 20, 100 + 10) on screen and (40, 20) in the turned image.
            const QPoint onScreen(int(shown.left() + fx * shown.width()),
                                  int(shown.top() + fy * shown.height()));
            const QPoint inTurned(int(fx * turned.width()), int(fy * turned.height()));
            QVERIFY2(near(frame.pixel(onScreen), turned.pixel(inTurned)),
                     qPrintable(u"at %1,%2: %3 instead of %4"_s.arg(fx)
                                    .arg(fy)
                                    .arg(frame.pixel(onScreen), 8, 16)
                                    .arg(turned.pixel(inTurned), 8, 16)));
        }
    }
    // Outside the document: the clip's grey.
    QVERIFY(near(frame.pixel(2, 2), MMImageClip::clipBackgroundColor().rgb(), 2));
}

void TestMMImageClip::transparentImageShowsTheBackground_data()
{
    QTest::addColumn<int>("angle");
    QTest::newRow("0") << 0;
    QTest::newRow("90") << 90;
}

void TestMMImageClip::transparentImageShowsTheBackground()
{
    QFETCH(int, angle);

    Fixture fixture(QSize(200, 200));
    QImage image(120, 60, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // One opaque corner, so the image is drawn at all.
    QPainter(&image).fillRect(0, 0, 10, 10, Qt::white);
    fixture.view->setImage(image, angle);
    fixture.clip.centerImage();
    const QImage frame = fixture.paint();
    const QRgb grey = MMImageClip::clipBackgroundColor().rgb();
    const QPointF middle = fixture.view->frame().center();
    QVERIFY(near(frame.pixel(middle.toPoint()), grey, 2));
    // Still inside the image at both angles, since its shorter side reaches 30 pixels from the
    // middle, and well away from the white corner.
    QVERIFY(near(frame.pixel((middle + QPointF(20, 20)).toPoint()), grey, 2));
}

void TestMMImageClip::resizeIsLiveUntilItSettles()
{
    Fixture fixture;
    // Showing the clip may itself count as a resize, so the test waits for quiet and then compares
    // with the count reached so far.
    QTRY_VERIFY(!fixture.clip.isLiveInteraction());
    const int before = fixture.recorder.resizes;
    fixture.clip.resize(260, 180);
    // The clip is already visible, so resize() delivers its event before it returns and the
    // delegate must know by now.
    QCOMPARE(fixture.recorder.resizes, before + 1);
    QVERIFY(fixture.clip.isLiveInteraction());
    // Nothing more is sent to the clip, so the live state has to end by itself while the event
    // loop runs.
    QTRY_VERIFY(!fixture.clip.isLiveInteraction());
}

HF_WIDGETTEST_MAIN(TestMMImageClip)
#include "tst_MMImageClip.moc"

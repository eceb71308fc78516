/*
 * Shows a horizontal slider with the cell style installed, asks that style where groove and handle
 * lie, and compares single pixels of a grabbed picture with the red values expected there.
 */
#include "ISTestSandbox.h"
#include "library/ui/MMZoomSlideCell.h"

#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>

class TestMMZoomSlideCell : public QObject
{
    Q_OBJECT

private slots:
    void drawsBarAndKnob();
};

void TestMMZoomSlideCell::drawsBarAndKnob()
{
    QSlider slider(Qt::Horizontal);
    slider.setRange(30, 100);
    slider.setValue(30);
    MMZoomSlideCell::install(&slider);
    slider.resize(200, 24);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));

    // QSlider's initStyleOption() is protected, so the option is filled by hand. It must mirror
    // the slider's range and value, or the rectangles would not match the picture.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.value();
    option.sliderValue = slider.value();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    QStyle *style = slider.style();
    const QRect groove =
        style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, &slider);
    const QRect handle =
        style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
    const QImage shot = slider.grab().toImage();

    // The knob sits at the left end; the middle of the bar is far from it.
    const QRectF bar = MMZoomSlideCell::barRect(groove, handle, Qt::Horizontal);
    QCOMPARE(shot.pixelColor(handle.center()).red(), 242);
    QCOMPARE(shot.pixelColor(bar.center().toPoint()).red(), 191);
    // Reads the bar's top row at its middle column; int() cuts fractions off, so a top of 9.5
    // reads row 9.
    QVERIFY(shot.pixelColor(QPoint(int(bar.center().x()), int(bar.top()))).red() < 120);
}

HF_WIDGETTEST_MAIN(TestMMZoomSlideCell)
#include "tst_MMZoomSlideCell.moc"

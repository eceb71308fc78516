/*
 * Checks where a popover is placed, what its delegate hears and how it closes. The placement rows
 * call the static function with plain rectangles and need no window. The other tests show a real
 * popover on a button and compare the recorder's list, in which order and count are both visible:
 * willShow, didShow, shouldClose, didClose. didShow comes through the event loop, so a popover
 * closed before the loop turns goes without it. A closed popover deletes itself, so the tests hold
 * it by QPointer.
 */
#include "ISTestSandbox.h"

#include "platform/ui/ISPopover.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

class Recorder : public ISPopoverDelegate
{
public:
    void popoverWillShow(ISPopover *popover) override
    {
        calls.append(u"willShow"_s);
        visibleAtWillShow = popover->isVisible();
    }
    void popoverDidShow(ISPopover *) override { calls.append(u"didShow"_s); }
    bool popoverShouldClose(ISPopover *) override
    {
        // Noted before the answer is given, so a refused close leaves its trace too.
        calls.append(u"shouldClose"_s);
        return agree;
    }
    void popoverDidClose(ISPopover *) override { calls.append(u"didClose"_s); }

    QStringList calls;
    bool agree = true;
    // Starts as true so that a willShow that never came fails the check for false.
    bool visibleAtWillShow = true;
};

} // namespace

// The popover: where it goes, what its delegate hears and in which order, how it closes.
class TestISPopover : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void showAndClose_data();
    void showAndClose();
    void refusedCloseKeepsItOpen();
    void hiddenWithItsWindow();
};

void TestISPopover::placement_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");

    // The first row worked out: x = 300 + 20/2 - 200/2 = 210, y = 100 + 20 + 4 = 124.
    const QSize size(200, 100);
    // Screen 0,0 to 799,599; a gap of 4 between the anchor and the popover.
    QTest::newRow("room below: below, centred")
        << QRect(300, 100, 20, 20) << size << QPoint(210, 124);
    // Below would start at 544 and end at 644, past 600, so it goes above: 520 - 4 - 100 = 416.
    QTest::newRow("no room below: above") << QRect(300, 520, 20, 20) << size << QPoint(210, 416);
    // 476 + 20 + 4 = 500, and 100 more ends exactly at the screen's 600, which still counts as
    // room.
    QTest::newRow("just fits below") << QRect(300, 476, 20, 20) << size << QPoint(210, 500);
    // Centred it would start at 10 + 10 - 100 = -80, so x is held at 0.
    QTest::newRow("near the left edge: kept on screen")
        << QRect(10, 100, 20, 20) << size << QPoint(0, 124);
    // Centred it would start at 690 and end at 890; the last x that fits is 800 - 200 = 600.
    QTest::newRow("near the right edge: kept on screen")
        << QRect(780, 100, 20, 20) << size << QPoint(600, 124);
    // Below ends at 74 + 580 = 654 and above starts at 50 - 4 - 580 = -534, so neither fits.
    QTest::newRow("no room either side: the top")
        << QRect(300, 50, 20, 20) << QSize(200, 580) << QPoint(210, 0);
}

void TestISPopover::placement()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QCOMPARE(ISPopover::placement(anchor, size, QRect(0, 0, 800, 600)), expected);
}

void TestISPopover::showAndClose_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << u"escape"_s;
    QTest::newRow("a click outside") << u"outside"_s;
    QTest::newRow("close()") << u"close"_s;
}

void TestISPopover::showAndClose()
{
    QFETCH(QString, how);

    QWidget window;
    window.resize(600, 400);
    auto *button = new QPushButton(u"i"_s, &window);
    button->setGeometry(100, 40, 30, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Recorder recorder;
    // Made without a parent: the popover takes it as its child, which is checked below.
    auto *content = new QLabel(u"content"_s);
    content->setMinimumSize(120, 80);
    QPointer<ISPopover> popover = new ISPopover(content, button);
    popover->setDelegate(&recorder);
    popover->showRelativeToWidget(button);
    QVERIFY(!recorder.visibleAtWillShow);
    QVERIFY(popover->isVisible());
    QVERIFY(popover->windowFlags().testFlag(Qt::Popup));
    QCOMPARE(content->parentWidget(), popover.data());
    // Below the button, which has room under it.
    QVERIFY(popover->geometry().top() > button->mapToGlobal(QPoint(0, button->height())).y());
    // didShow comes from the event loop, once shown.
    QCOMPARE(recorder.calls, QStringList{u"willShow"_s});
    QTRY_COMPARE(recorder.calls, (QStringList{u"willShow"_s, u"didShow"_s}));
    // A second show while shown does nothing.
    popover->showRelativeToWidget(button);
    QCOMPARE(recorder.calls.size(), 2);

    // A popup holds the mouse, so a click outside reaches it with a position outside its own
    // rectangle, here 50 pixels up and left of its corner.
    if (how == u"escape")
        QTest::keyClick(popover, Qt::Key_Escape);
    else if (how == u"outside")
        QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(-50, -50));
    else
        popover->close();
    QTRY_VERIFY(!popover || !popover->isVisible());
    QCOMPARE(recorder.calls,
             (QStringList{u"willShow"_s, u"didShow"_s, u"shouldClose"_s, u"didClose"_s}));
    // It goes by itself.
    QTRY_VERIFY(popover.isNull());
}

void TestISPopover::refusedCloseKeepsItOpen()
{
    QWidget window;
    auto *button = new QPushButton(u"i"_s, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Recorder recorder;
    recorder.agree = false;
    QPointer<ISPopover> popover = new ISPopover(new QLabel(u"content"_s), button);
    popover->setDelegate(&recorder);
    popover->showRelativeToWidget(button);
    // Sent before didShow has come; a popover that has only just been shown must ask all the same.
    QTest::keyClick(popover, Qt::Key_Escape);
    QVERIFY(popover && popover->isVisible());
    QCOMPARE(recorder.calls.count(u"shouldClose"_s), 1);
    QVERIFY(!recorder.calls.contains(u"didClose"_s));
    // A refusal holds for one attempt: the next close asks again and goes through.
    recorder.agree = true;
    popover->close();
    QVERIFY(recorder.calls.contains(u"didClose"_s));
}

void TestISPopover::hiddenWithItsWindow()
{
    // Closed before it was on screen long enough to hear didShow; its owner still hears it go.
    QWidget window;
    auto *button = new QPushButton(u"i"_s, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Recorder recorder;
    QPointer<ISPopover> popover = new ISPopover(new QLabel(u"content"_s), button);
    popover->setDelegate(&recorder);
    popover->showRelativeToWidget(button);
    // No turn of the event loop lies between show and hide, so didShow is still outstanding here
    // and must be dropped.
    popover->hide();
    QCOMPARE(recorder.calls, (QStringList{u"willShow"_s, u"shouldClose"_s, u"didClose"_s}));
    QTRY_VERIFY(popover.isNull());
    QCOMPARE(recorder.calls.count(u"didShow"_s), 0);
}

HF_WIDGETTEST_MAIN(TestISPopover)
#include "tst_ISPopover.moc"

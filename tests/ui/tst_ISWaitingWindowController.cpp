/*
 * Runs the waiting panel's controller inside real event loops. startAnimation() blocks in a nested
 * loop until endAnimation() is called, so tests that enter it first queue a timer, which looks at
 * the state from within the loop and then ends the wait; what it saw is asserted after the return.
 * The other tests need no loop and call cancel(), animate() and the static centring function
 * directly.
 */
#include "ISTestSandbox.h"

#include "operations/ui/ISWaitingBorderlessWindow.h"
#include "operations/ui/ISWaitingWindowController.h"
#include "platform/ui/MMSpinnerView.h"

#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;

class TestISWaitingWindowController : public QObject
{
    Q_OBJECT

private slots:
    void modalLoopRunsUntilEnd();
    void endBeforeStartReturnsAtOnce();
    void destroyedInsideLoopReturns();
    void escapeCancelsOtherKeysDoNot_data();
    void escapeCancelsOtherKeysDoNot();
    void clearedActionIsNotCalled();
    void spinnerTurnsInTwelfths();
    void centredOrigin_data();
    void centredOrigin();
    void centresOnParentOrScreen();
};

void TestISWaitingWindowController::modalLoopRunsUntilEnd()
{
    QWidget parent;
    parent.setGeometry(100, 80, 800, 600);
    parent.show();
    // The parent needs a native window here: with a null handle, the transient-parent comparison
    // below would also hold for a panel that has no owner.
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    ISWaitingWindowController controller;
    QCOMPARE(controller.waitingLabel()->text(), qtTrId("IDS_LOADING"));
    QCOMPARE(controller.waitingLabel()->objectName(), u"waitingLabel"_s);
    QCOMPARE(controller.waitingIndicator()->objectName(), u"waitingIndicator"_s);

    // Overwritten on each poll, so the assertions after the loop judge the last poll.
    bool wasModal = false;
    bool wasAboveParent = false;
    int polls = 0;
    // Ends the wait once the spinner has turned by itself; gives up (and fails) after many polls.
    QTimer poll;
    // Polling every 10 ms against a spinner step of about 83 ms gives several looks before the
    // first turn; 2000 polls cap the wait at roughly 20 seconds.
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, &controller, [&] {
        ++polls;
        wasModal = QApplication::activeModalWidget() == controller.window() &&
                   controller.window()->isVisible() && controller.isRunning();
        const QWindow *handle = controller.window()->windowHandle();
        wasAboveParent = handle && handle->transientParent() == parent.windowHandle();
        if (controller.waitingIndicator()->value() != 0 || polls > 2000)
            controller.endAnimation();
    });
    poll.start();
    controller.startAnimation(&parent);
    poll.stop();

    // The 2001st poll ends the wait by itself, so a spinner that stands still fails here instead
    // of hanging the run.
    QVERIFY(polls <= 2000);
    QVERIFY(wasModal);
    QVERIFY(wasAboveParent);
    // Integer division: 83 ms.
    QCOMPARE(controller.animationTimer()->interval(), 1000 / 12);
    QVERIFY(!controller.isRunning());
    QVERIFY(!controller.animationTimer()->isActive());
    QVERIFY(!controller.window()->isVisible());
    // The panel keeps its native window after the wait, but must let go of the parent.
    QCOMPARE(controller.window()->windowHandle()->transientParent(), nullptr);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestISWaitingWindowController::endBeforeStartReturnsAtOnce()
{
    ISWaitingWindowController controller;
    controller.endAnimation();
    // The earlier endAnimation() has to be remembered. No timer is queued to end this wait, so a
    // start that forgot it would block the test.
    controller.startAnimation(nullptr);
    QVERIFY(!controller.window()->isVisible());
    QVERIFY(!controller.animationTimer()->isActive());
}

void TestISWaitingWindowController::destroyedInsideLoopReturns()
{
    // A completion handler may drop the controller while its loop still runs.
    QPointer<ISWaitingWindowController> controller = new ISWaitingWindowController;
    // The lambda deletes its own context object and touches nothing afterwards. The loop then
    // unwinds into startAnimation() of a destroyed controller, so the code behind that loop must
    // not use members.
    QTimer::singleShot(0, controller, [&controller] {
        controller->endAnimation();
        delete controller;
    });
    controller->startAnimation(nullptr);
    QVERIFY(controller.isNull());
}

void TestISWaitingWindowController::escapeCancelsOtherKeysDoNot_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // The expected number of calls, compared directly with the counter.
    QTest::addColumn<int>("cancels");
    QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << 1;
    QTest::newRow("shift escape") << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << 1;
    QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 0;
    QTest::newRow("letter") << int(Qt::Key_Q) << int(Qt::ControlModifier) << 0;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << 0;
}

void TestISWaitingWindowController::escapeCancelsOtherKeysDoNot()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, cancels);
    ISWaitingWindowController controller;
    int calls = 0;
    controller.setCancelAction([&calls] { ++calls; });
    bool wasRunning = false;
    // Fires once the nested loop runs, which wasRunning confirms. The cancel action here just
    // counts, so the wait has to be ended separately.
    QTimer::singleShot(0, &controller, [&] {
        wasRunning = controller.isRunning();
        QTest::keyClick(controller.window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        controller.endAnimation();
    });
    controller.startAnimation(nullptr);
    QVERIFY(wasRunning);
    QCOMPARE(calls, cancels);
}

void TestISWaitingWindowController::clearedActionIsNotCalled()
{
    ISWaitingWindowController controller;
    int calls = 0;
    controller.setCancelAction([&calls] { ++calls; });
    controller.cancel();
    // With an empty action, both cancel() and Escape do nothing and the count stays at 1.
    controller.setCancelAction({});
    controller.cancel();
    QTest::keyClick(controller.window(), Qt::Key_Escape);
    QCOMPARE(calls, 1);
}

void TestISWaitingWindowController::spinnerTurnsInTwelfths()
{
    ISWaitingWindowController controller;
    QObject::connect(controller.animationTimer(), &QTimer::timeout, &controller,
                     &ISWaitingWindowController::animate);
    QCOMPARE(controller.waitingIndicator()->value(), 0.0);
    // 25 steps cover two full turns and one more: step 3 gives 0.25, step 12 wraps to exactly 0,
    // step 25 gives 1/12 again.
    for (int tick = 1; tick <= 25; ++tick) {
        controller.animate();
        QCOMPARE(controller.waitingIndicator()->value(), double(tick % 12) / 12);
        QCOMPARE(controller.waitingIndicator()->step(), tick % 12);
    }
}

void TestISWaitingWindowController::centredOrigin_data()
{
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("origin");
    QTest::newRow("window") << QRectF(0, 0, 800, 600) << QSizeF(200, 100) << QPointF(300, 250);
    // Halves are kept, not rounded: 10 + (301 - 100) / 2 = 110.5 and 20 + (201 - 100) / 2 = 70.5.
    QTest::newRow("offset, odd sizes")
        << QRectF(10, 20, 301, 201) << QSizeF(100, 100) << QPointF(110.5, 70.5);
    // The overhang is shared by both sides, so the origin lies outside the frame: -500 + (400 -
    // 500) / 2 = -550.
    QTest::newRow("larger than frame")
        << QRectF(-500, 0, 400, 300) << QSizeF(500, 400) << QPointF(-550, -50);
    QTest::newRow("empty frame at origin") << QRectF() << QSizeF(160, 100) << QPointF(-80, -50);
}

void TestISWaitingWindowController::centredOrigin()
{
    QFETCH(QRectF, frame);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, origin);
    QCOMPARE(ISWaitingBorderlessWindow::centredOrigin(frame, size), origin);
}

void TestISWaitingWindowController::centresOnParentOrScreen()
{
    QWidget parent;
    parent.setGeometry(240, 160, 640, 480);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QWidget child(&parent);

    ISWaitingBorderlessWindow window;
    window.resize(160, 100);
    window.center(&child); // a widget inside a window centres on that window
    const QRect frame = parent.frameGeometry();
    // Measured on the frame, title bar included. Without decorations this gives 240 + (640 - 160)
    // / 2 = 480 and 160 + (480 - 100) / 2 = 350.
    QCOMPARE(window.pos(),
             QPoint(frame.x() + (frame.width() - 160) / 2, frame.y() + (frame.height() - 100) / 2));

    window.center(nullptr);
    // The whole screen counts, not the area left free by task bars.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(window.pos(), QPoint(screen.x() + (screen.width() - 160) / 2,
                                  screen.y() + (screen.height() - 100) / 2));
}

HF_WIDGETTEST_MAIN(TestISWaitingWindowController)
#include "tst_ISWaitingWindowController.moc"

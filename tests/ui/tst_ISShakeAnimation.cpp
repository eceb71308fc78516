/*
 * Checks the shake first as pure geometry, then as a running animation on real widgets. The path
 * test compares each point computed from a frame with the expected swing. The running test starts
 * a shake on a window or a child, restarts it in some rows while the widget is displaced, and uses
 * signal spies to confirm one finish, a return to the start and movement to both sides.
 */
#include "ISTestSandbox.h"

#include "platform/ui/ISShakeAnimation.h"

#include <QApplication>
#include <QPropertyAnimation>
#include <QWidget>
#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;

class TestISShakeAnimation : public QObject
{
    Q_OBJECT

private slots:
    void path_data();
    void path();
    void shakeEndsAtStart_data();
    void shakeEndsAtStart();
    void nothingToShake();
};

void TestISShakeAnimation::path_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<qreal>("dx");

    // The factor stays a float widened to qreal because 0.01f is not exactly 0.01. The difference
    // is larger than the tolerance QCOMPARE allows for doubles, so writing 0.01 here would fail
    // the comparison.
    QTest::newRow("400 wide") << QRect(100, 50, 400, 300) << qreal(400) * qreal(0.01f);
    QTest::newRow("1000 wide") << QRect(-20, 7, 1000, 10) << qreal(1000) * qreal(0.01f);
    QTest::newRow("odd width") << QRect(0, 0, 333, 1) << qreal(333) * qreal(0.01f);
}

void TestISShakeAnimation::path()
{
    QFETCH(QRect, frame);
    QFETCH(qreal, dx);

    const QPainterPath path = ISShakeAnimation::shakePath(frame);
    const qreal x = frame.x();
    // Three swings left and right around the starting x, then home. With x 100 and a width of 400
    // the points alternate between about 96 and 104.
    const QList<qreal> expectedX{x, x - dx, x + dx, x - dx, x + dx, x - dx, x + dx, x};
    QCOMPARE(path.elementCount(), expectedX.size());
    for (int i = 0; i < path.elementCount(); ++i) {
        QCOMPARE(path.elementAt(i).x, expectedX.at(i));
        QCOMPARE(path.elementAt(i).y, qreal(frame.y()));
    }
}

void TestISShakeAnimation::shakeEndsAtStart_data()
{
    QTest::addColumn<bool>("childWidget");
    QTest::addColumn<int>("shakes");

    QTest::newRow("window, one shake") << false << 1;
    QTest::newRow("window, restarted") << false << 2;
    QTest::newRow("content widget, one shake") << true << 1;
    QTest::newRow("content widget, restarted") << true << 3;
}

void TestISShakeAnimation::shakeEndsAtStart()
{
    QFETCH(bool, childWidget);
    QFETCH(int, shakes);

    QWidget window;
    window.setGeometry(200, 150, 500, 300);
    auto *content = new QWidget(&window);
    content->setGeometry(10, 20, 400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QWidget *moved = childWidget ? content : &window;
    const QPoint start = moved->pos();
    QPropertyAnimation *animation =
        childWidget ? ISShakeAnimation::shakeWidget(content) : ISShakeAnimation::shake(&window);
    QVERIFY(animation);
    QCOMPARE(animation->duration(), ISShakeAnimation::durationMs);
    QSignalSpy finished(animation, &QAbstractAnimation::finished);
    QSignalSpy positions(animation, &QVariantAnimation::valueChanged);
    // A new shake while one runs starts over from the same place.
    for (int i = 1; i < shakes; ++i) {
        // Waiting until the widget is off its start ensures the next call interrupts a shake in
        // progress, where taking the current position as the new start would make the widget
        // drift.
        QTRY_VERIFY(moved->pos() != start);
        // A restart must hand back the same animation object, otherwise the two spies above would
        // be listening to the wrong one.
        QCOMPARE(ISShakeAnimation::shakeWidget(moved), animation);
    }
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(moved->pos(), start);
    int minX = start.x();
    int maxX = start.x();
    for (const QList<QVariant> &arguments : std::as_const(positions)) {
        minX = std::min(minX, arguments.at(0).toPoint().x());
        maxX = std::max(maxX, arguments.at(0).toPoint().x());
    }
    // For the content widget, 400 wide at x 10, dx is 4, so positions must stay within 6 to 14.
    // The animation is sampled over time and may skip the exact extremes, so the checks ask only
    // for some movement on each side within that range.
    const int dx = qRound(moved->frameGeometry().width() * 0.01f);
    QVERIFY(minX >= start.x() - dx && minX < start.x());
    QVERIFY(maxX <= start.x() + dx && maxX > start.x());
}

void TestISShakeAnimation::nothingToShake()
{
    QCOMPARE(ISShakeAnimation::shake(nullptr), nullptr);
    QCOMPARE(ISShakeAnimation::shakeWidget(nullptr), nullptr);
}

HF_WIDGETTEST_MAIN(TestISShakeAnimation)
#include "tst_ISShakeAnimation.moc"

/*
 * Drives a progress sheet through its public calls and checks the bar position, then each way the
 * sheet can end. The progress rows pair a fraction with a bar value out of 1000. The ending rows
 * begin a real sheet on a shown window, end it by button, key, close or owner, and count what the
 * end handler receives.
 */
#include "ISTestSandbox.h"

#include "operations/ui/ISProgressWindowController.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <limits>

using namespace Qt::StringLiterals;

class TestISProgressWindowController : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row of the slot with the same name plus _data, so the two
    // names must change together.
    void progressMovesTheBar_data();
    void progressMovesTheBar();
    void sheetEndsOnceWithItsCode_data();
    void sheetEndsOnceWithItsCode();
};

void TestISProgressWindowController::progressMovesTheBar_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("bar");
    QTest::newRow("none") << 0.0 << 0;
    QTest::newRow("a quarter") << 0.25 << 250;
    // 3/7 of 1000 is 428.57, so this row passes only if the bar rounds to the nearest step;
    // truncation would give 428.
    QTest::newRow("three of seven") << 3.0 / 7 << 429;
    QTest::newRow("all") << 1.0 << 1000;
    QTest::newRow("above") << 1.7 << 1000;
    QTest::newRow("below") << -0.5 << 0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
}

void TestISProgressWindowController::progressMovesTheBar()
{
    QFETCH(double, fraction);
    QFETCH(int, bar);
    ISProgressWindowController sheet;
    // Moving to the middle first means the rows that expect 0 prove the bar was set back, not
    // merely left at its initial value.
    sheet.setProgress(0.5);
    sheet.setProgress(fraction);
    QCOMPARE(sheet.progressIndicator()->value(), bar);
    // The progress read back is the clamped and rounded one: 1.7 comes back as 1.0, and 3/7 as
    // 0.429.
    QCOMPARE(sheet.progress(), bar / 1000.0);
}

void TestISProgressWindowController::sheetEndsOnceWithItsCode_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("code");
    QTest::newRow("stop button") << u"stop"_s << 0;
    QTest::newRow("escape key") << u"escape"_s << 0;
    QTest::newRow("closed") << u"close"_s << 0;
    // Only the owner supplies a code of its own; the three ways open to the user all report 0.
    QTest::newRow("owner ends it") << u"owner"_s << 1;
}

void TestISProgressWindowController::sheetEndsOnceWithItsCode()
{
    QFETCH(QString, how);
    QFETCH(int, code);
    QWidget window;
    window.setGeometry(200, 150, 900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *sheet = new ISProgressWindowController(&window);
    QList<int> ends;
    sheet->setEndHandler([&ends](int returnCode) { ends.append(returnCode); });
    sheet->beginSheet(&window);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->parentWidget(), &window);
    // Centred on the window, give or take the rounding of odd sizes.
    const QPoint offset = sheet->frameGeometry().center() - window.frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(u"%1,%2"_s.arg(offset.x()).arg(offset.y())));
    QCOMPARE(sheet->descField()->text(), qtTrId("IDS_PROCESSING"));
    QCOMPARE(sheet->stopButn()->text(), qtTrId("IDS_STOP"));
    QCOMPARE(sheet->findChild<QPushButton *>(u"stopButn"_s), sheet->stopButn());
    QVERIFY(ends.isEmpty());

    if (how == u"stop"_s)
        QTest::mouseClick(sheet->stopButn(), Qt::LeftButton);
    else if (how == u"escape"_s)
        QTest::keyClick(sheet, Qt::Key_Escape);
    else if (how == u"close"_s)
        sheet->close();
    else
        sheet->endSheet(code);
    // There is no waiting here, so the handler must have run before the click, key press, close or
    // endSheet call returned.
    QCOMPARE(ends, QList<int>{code});
    QVERIFY(!sheet->isVisible());
    QVERIFY(sheet->isEnded());

    // The completion step ends the sheet again after a stop; the handler hears of it only once.
    sheet->endSheet(1);
    sheet->cancel();
    QCOMPARE(ends, QList<int>{code});
}

HF_WIDGETTEST_MAIN(TestISProgressWindowController)
#include "tst_ISProgressWindowController.moc"

/*
 * Checks a register of open sheets: lookup by role number, ending them all through their own
 * callbacks, and deleting them all without calling any. Plain objects serve as sheets except for
 * one dialog, which has no callback and must be closed instead.
 */
#include "ISTestSandbox.h"

#include "platform/ui/ISOpenSheets.h"

#include <QDialog>
#include <QPointer>

#include <memory>

using namespace Qt::StringLiterals;

// The open sheets of a screen: found by role, and all ended by one call.
class TestISOpenSheets : public QObject
{
    Q_OBJECT

private slots:
    void newestLivingSheetOfTheRole();
    void endAllEndsEachOnceAndForgetsThem();
    void deleteAllGivesNoAnswer();
};

void TestISOpenSheets::newestLivingSheetOfTheRole()
{
    ISOpenSheets sheets;
    auto first = std::make_unique<QObject>();
    auto second = std::make_unique<QObject>();
    sheets.add(1, first.get());
    sheets.add(1, second.get());
    QCOMPARE(sheets.sheet(1), second.get());
    QVERIFY(!sheets.sheet(2));
    // Destroyed without release(): the register has to notice by itself and fall back to the older
    // sheet.
    second.reset();
    QCOMPARE(sheets.sheet(1), first.get());
    sheets.release(first.get());
    QVERIFY(!sheets.sheet(1));
}

void TestISOpenSheets::endAllEndsEachOnceAndForgetsThem()
{
    ISOpenSheets sheets;
    QStringList ended;
    QObject question;
    QObject released;
    QObject gone;
    QDialog dialog;
    dialog.show();
    auto endAs = [&ended](const QString &name) {
        return [&ended, name](QObject *) { ended.append(name); };
    };
    sheets.add(1, &question, endAs(u"question"_s));
    sheets.add(2, &released, endAs(u"released"_s));
    auto *destroyed = new QObject;
    sheets.add(3, destroyed, endAs(u"destroyed"_s));
    delete destroyed;
    sheets.add(4, &dialog); // a widget without its own way: closed
    // Calls back into the register while endAll() is still running, for a sheet that was ended
    // just before.
    sheets.add(1, &gone, [&](QObject *) {
        ended.append(u"gone"_s);
        // Ending one may touch the others.
        sheets.release(&question);
    });
    sheets.release(&released);

    sheets.endAll();
    // In the order of adding; the released and the destroyed sheet give no entry.
    QCOMPARE(ended, (QStringList{u"question"_s, u"gone"_s}));
    QVERIFY(!dialog.isVisible());
    QVERIFY(!sheets.sheet(1) && !sheets.sheet(4));
    sheets.endAll();
    QCOMPARE(ended.size(), 2);
}

void TestISOpenSheets::deleteAllGivesNoAnswer()
{
    ISOpenSheets sheets;
    bool answered = false;
    // The guarded pointer turns null on deletion, which is how the test sees that the sheet is
    // gone.
    QPointer<QObject> sheet = new QObject;
    sheets.add(1, sheet, [&answered](QObject *) { answered = true; });
    sheets.deleteAll();
    QVERIFY(!sheet);
    QVERIFY(!answered);
    QVERIFY(!sheets.sheet(1));
}

HF_WIDGETTEST_MAIN(TestISOpenSheets)
#include "tst_ISOpenSheets.moc"

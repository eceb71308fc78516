/*
 * Checks the state object that tells the rest of the program what the library window is showing:
 * screen, source, selection and running activities. The central test is table-driven: each row
 * holds one setter call and the signal it must cause, and the test applies that call twice to a
 * fresh context. The other tests cover the initial values, the favorite mark when nothing is
 * selected, and activities that overlap.
 */
#include "ISTestSandbox.h"
#include "library/ISLibraryContext.h"

#include <QSignalSpy>

#include <functional>

using namespace Qt::StringLiterals;

class TestISLibraryContext : public QObject
{
    Q_OBJECT

private slots:
    void standsForAnUnlockedLibrary();
    void eachChangeIsSignalledOnce_data();
    void eachChangeIsSignalledOnce();
    void noFavoriteMarkWithoutASelection();
    void activitiesAreKeptApart();
};

void TestISLibraryContext::standsForAnUnlockedLibrary()
{
    const ISLibraryContext context;
    QVERIFY(!context.isLocked());
    QVERIFY(context.isLibraryShown());
    QVERIFY(!context.isPreviewActive());
    // A context that was given no source reports -1, not the number of some source.
    QCOMPARE(context.sourceType(), -1);
    QVERIFY(!context.hasSelection());
    QVERIFY(!context.activities());
}

using Change = std::function<void(ISLibraryContext &)>;
// QTest stores column values as QVariant, so the function type must be known to the meta-type
// system before it can be a column.
Q_DECLARE_METATYPE(Change)

void TestISLibraryContext::eachChangeIsSignalledOnce_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QByteArray>("signal");

    // Every row has to move a value away from its initial one. Setting the library to unlocked
    // here, for instance, would be no change and would give no signal.
    QTest::newRow("lock") << Change([](ISLibraryContext &c) { c.setLocked(true); })
                          << QByteArray(SIGNAL(screenChanged()));
    QTest::newRow("wizard") << Change([](ISLibraryContext &c) { c.setLibraryShown(false); })
                            << QByteArray(SIGNAL(screenChanged()));
    QTest::newRow("preview") << Change([](ISLibraryContext &c) { c.setPreviewActive(true); })
                             << QByteArray(SIGNAL(screenChanged()));
    QTest::newRow("source") << Change([](ISLibraryContext &c) { c.setSource(3, u"A"_s); })
                            << QByteArray(SIGNAL(sourceChanged()));
    QTest::newRow("loading") << Change([](ISLibraryContext &c) { c.setLoading(true); })
                             << QByteArray(SIGNAL(sourceChanged()));
    QTest::newRow("selection") << Change([](ISLibraryContext &c) { c.setSelection(5, 2, true); })
                               << QByteArray(SIGNAL(selectionChanged()));
    // With nothing selected, the item count alone (0 to 5) must still count as a change of the
    // selection.
    QTest::newRow("items only") << Change([](ISLibraryContext &c) { c.setSelection(5, 0, false); })
                                << QByteArray(SIGNAL(selectionChanged()));
    QTest::newRow("import") << Change([](ISLibraryContext &c) {
        c.setBusy(ISLibraryContext::Importing, true);
    }) << QByteArray(SIGNAL(activitiesChanged()));
}

void TestISLibraryContext::eachChangeIsSignalledOnce()
{
    QFETCH(Change, change);
    QFETCH(QByteArray, signal);
    ISLibraryContext context;
    // The signal comes from the row as text made by SIGNAL(), so this spy uses the string form.
    // The second spy watches the general changed(), which must accompany each particular signal
    // exactly once.
    QSignalSpy particular(&context, signal.constData());
    QSignalSpy changed(&context, &ISLibraryContext::changed);
    change(context);
    QCOMPARE(particular.size(), 1);
    QCOMPARE(changed.size(), 1);
    // The same value again is no change: nothing is recomputed for it.
    change(context);
    QCOMPARE(particular.size(), 1);
    QCOMPARE(changed.size(), 1);
}

void TestISLibraryContext::noFavoriteMarkWithoutASelection()
{
    ISLibraryContext context;
    context.setSelection(4, 2, true);
    QVERIFY(context.isEverySelectedFavorite());
    // Created after the first setSelection, so it counts only the step from two selected to none.
    QSignalSpy changed(&context, &ISLibraryContext::selectionChanged);
    // The caller still passes true for the favorite mark; with 0 selected the context must answer
    // false all the same, while the item count stays 4.
    context.setSelection(4, 0, true);
    QVERIFY(!context.isEverySelectedFavorite());
    QVERIFY(!context.hasSelection());
    QCOMPARE(context.itemCount(), 4);
    QCOMPARE(changed.size(), 1);
}

void TestISLibraryContext::activitiesAreKeptApart()
{
    ISLibraryContext context;
    context.setBusy(ISLibraryContext::Importing, true);
    context.setBusy(ISLibraryContext::Checking, true);
    // Activities are a set of flags: ending the import must clear its own flag and leave the check
    // running. A single busy value would be lost here.
    context.setBusy(ISLibraryContext::Importing, false);
    QVERIFY(!context.isBusy(ISLibraryContext::Importing));
    QVERIFY(context.isBusy(ISLibraryContext::Checking));
    QCOMPARE(context.activities(), ISLibraryContext::Activities(ISLibraryContext::Checking));
}

HF_GUITEST_MAIN(TestISLibraryContext)
#include "tst_ISLibraryContext.moc"

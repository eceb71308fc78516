/*
 * Tests how a list model orders its rows: how each sort key breaks ties, that persistent indexes
 * travel with their items, and that the order as given can be restored. The tests share one
 * fixture with the rows b, A, c, a, B, small enough to work out each expected order by hand. Where
 * Qt's model tester is attached, it checks the model's signals and indexes while the test drives
 * the model.
 */
#include "ISTestSandbox.h"

#include "library/ISMediaRoles.h"
#include "viewer/ISPreviewMediaModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// The id is derived from the name, so b becomes id-b, and the lookups by id below rely on it. The
// day falls in January 2024, always at 09:00, so equal days give equal dates.
ISMediaObject item(const QString &name, quint64 size, int day, const QString &type)
{
    ISMediaObject result;
    result.setMediaID(u"id-"_s + name);
    result.setMediaName(name);
    result.setMediaSize(size);
    result.setMediaModificationDate(QDateTime(QDate(2024, 1, day), QTime(9, 0)));
    result.setMediaUTI(type);
    return result;
}

// Ties on every first key: the second key, and then the order given, decide.
QList<ISMediaObject> fixture()
{
    return {item(u"b"_s, 20, 2, u"public.png"_s), item(u"A"_s, 10, 3, u"public.jpeg"_s),
            item(u"c"_s, 10, 2, u"public.jpeg"_s), item(u"a"_s, 30, 1, u"public.png"_s),
            item(u"B"_s, 20, 3, u"public.jpeg"_s)};
}

QStringList names(const QList<ISMediaObject> &items)
{
    QStringList result;
    for (const ISMediaObject &entry : items)
        result.append(entry.mediaName());
    return result;
}

} // namespace

class TestISPreviewMediaModel : public QObject
{
    Q_OBJECT

private slots:
    void sortOrders_data();
    void sortOrders();
    void rowsFollowTheirItemsThroughASort();
    void aNewListHasNoOrder();
    void replacedItemKeepsItsRow();
};

void TestISPreviewMediaModel::sortOrders_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("names");

    // Names in natural order: lower case beside its capital.
    QTest::newRow("name") << 0 << QStringList{u"a"_s, u"A"_s, u"b"_s, u"B"_s, u"c"_s};
    // A and B share day 3, b and c share day 2, and a has day 1, so the order inside a day shows
    // the second key.
    QTest::newRow("date, newest first") << 1 << QStringList{u"A"_s, u"B"_s, u"b"_s, u"c"_s, u"a"_s};
    // public.jpeg sorts before public.png, which gives A, B, c and then a, b.
    QTest::newRow("type, then name") << 2 << QStringList{u"A"_s, u"B"_s, u"c"_s, u"a"_s, u"b"_s};
    // The sizes are 10 for A and c, 20 for b and B, and 30 for a; b comes before B as in the order
    // by name.
    QTest::newRow("size, then name") << 3 << QStringList{u"A"_s, u"c"_s, u"b"_s, u"B"_s, u"a"_s};
    QTest::newRow("any other: as given")
        << 4 << QStringList{u"b"_s, u"A"_s, u"c"_s, u"a"_s, u"B"_s};
    QTest::newRow("negative: as given")
        << -3 << QStringList{u"b"_s, u"A"_s, u"c"_s, u"a"_s, u"B"_s};
}

void TestISPreviewMediaModel::sortOrders()
{
    QFETCH(int, order);
    QFETCH(QStringList, names);

    ISPreviewMediaModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setItems(fixture());
    model.sortBy(0); // a previous order is replaced, not refined
    model.sortBy(order);
    // The leading colons reach the helper function, since QFETCH has declared a local variable
    // called names.
    QCOMPARE(::names(model.items()), names);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        QCOMPARE(index.data().toString(), names.at(row));
        QCOMPARE(index.data(ISMediaRoles::ItemRole).value<ISMediaObject>(), model.item(row));
    }
}

void TestISPreviewMediaModel::rowsFollowTheirItemsThroughASort()
{
    ISPreviewMediaModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setItems(fixture());
    // The model has to update persistent indexes itself when rows move. By size the order is A, c,
    // b, B, a, so c goes from row 2 to 1 and a from row 3 to 4.
    const QPersistentModelIndex c(model.index(2));
    const QPersistentModelIndex a(model.index(3));
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    model.sortBy(3);
    QCOMPARE(layout.size(), 1);
    QCOMPARE(c.row(), 1);
    QCOMPARE(a.row(), 4);
    QCOMPARE(model.item(c.row()).mediaName(), u"c"_s);
    // A negative order brings back the sequence as given, so the model has to remember it through
    // a sort.
    model.sortBy(-1);
    QCOMPARE(c.row(), 2);
    QCOMPARE(a.row(), 3);
}

void TestISPreviewMediaModel::aNewListHasNoOrder()
{
    ISPreviewMediaModel model;
    model.setItems(fixture());
    model.sortBy(0);
    // Setting the list again drops the sort by name, which puts a back at row 3.
    model.setItems(fixture());
    QCOMPARE(model.sortOrder(), int(ISPreviewMediaModel::Unsorted));
    QCOMPARE(names(model.items()), names(fixture()));
    QCOMPARE(model.rowOf(u"id-a"_s), 3);
    QCOMPARE(model.rowOf(u"id-none"_s), -1);
    // Five items fill rows 0 to 4, so row 5 is out of range and yields an object with an empty id.
    QVERIFY(model.item(5).mediaID().isEmpty());
}

void TestISPreviewMediaModel::replacedItemKeepsItsRow()
{
    ISPreviewMediaModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setItems(fixture());
    model.sortBy(0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ISMediaObject turned = model.item(2); // "b"
    turned.setMediaAngle(90);
    model.replaceItem(2, turned);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.constFirst().at(0).toModelIndex().row(), 2);
    QCOMPARE(model.item(2).mediaAngle(), 90);
    // The turn stays with the item when the order changes.
    model.sortBy(-1);
    // In the given order b is at row 0 and no longer at row 2, so it is looked up by id.
    QCOMPARE(model.item(model.rowOf(u"id-b"_s)).mediaAngle(), 90);
}

HF_GUITEST_MAIN(TestISPreviewMediaModel)
#include "tst_ISPreviewMediaModel.moc"

/*
 * Checks a list model of media items by feeding it small hand-made contents, changing the sort
 * mode, search text, selection or content, and comparing the resulting rows with expected ids.
 * Contents are written as short text rows and turned into items, and the sort and search tests
 * repeat every case with items that have gone through a store and back. Rows are read back through
 * the model's own data roles, so the comparisons cover what a view would see. Selection is checked
 * from two sides, the controller's lists and its shared selection model, which have to agree after
 * every change. Signal spies are created after the setup steps, so their counts cover just the
 * changes under test.
 */
#include "ISTestSandbox.h"

#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISRecordBatch.h"
#include "library/ISMediaArrayController.h"
#include "library/ISMediaRoles.h"
#include "vault/ISMediaKey.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

// The list of media items behind the library grid: sort orders, search, selection by identity,
// and changes to the content.
class TestISMediaArrayController : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test and pairs a slot with its table by the "_data"
    // suffix, so the two names of a pair have to change together.
    void sortOrders_data();
    void sortOrders();
    void search_data();
    void search();
    void filterOutlivesNewContent();
    void selectionFollowsItemsThroughSorting();
    void filterDropsHiddenItemsFromSelection();
    void selectionModelAndControllerAgree();
    void newContentClearsSelection();
    void addedItemsTakeTheirSortedPlaces();
    void addedItemsSortAsIfLoaded();
    void namesOrderedInSlicesSortAsOne();
    void removedItemsLeaveRowsAndSelection();
    void removingScatteredItemsKeepsTheRest();
    void replacedItemReachesItsRow();
    void manyReplacedItemsInOnePass();
    void countText_data();
    void countText();

private:
    // Where the items come from: made in memory, or read from a store that keeps their names
    // and types plain (an older vault) or sealed (a vault with a vault key), as the library
    // loads them.
    enum class Kept
    {
        InMemory,
        PlainStore,
        SealedStore
    };
    // Looped over by the sort and search tests. The other tests build their items in memory, since
    // what they check lies in the list and not in how an item was loaded.
    static constexpr Kept kEveryWay[] = {Kept::InMemory, Kept::PlainStore, Kept::SealedStore};
    // One item per "id|name|uti|size|date" (date in ISO form, "-" for none).
    static QList<ISMediaObject> items(const QStringList &rows, Kept kept = Kept::InMemory);
    // Writes the items to a temporary store and builds new ones from the records read back. Any
    // failure gives an empty list and reports nothing itself, so callers compare the size with
    // what they put in.
    static QList<ISMediaObject> stored(const QList<ISMediaObject> &made, bool sealed);
    // Gives the ids in row order, read through the model roles.
    static QStringList arrangedIDs(const ISMediaArrayController &controller);
    // The tester listens to the model's signals and turns a broken model rule into a test failure,
    // but just while it lives. Keep the returned pointer in a local declared after the controller,
    // so that it also goes away before the controller does.
    static std::unique_ptr<QAbstractItemModelTester> tester(ISMediaArrayController *controller)
    {
        return std::make_unique<QAbstractItemModelTester>(
            controller, QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    static QStringList selectionModelIDs(ISMediaArrayController &controller);
};

// Fields left out take defaults: "1|c.jpg" becomes id 1, named c.jpg, of type public.jpeg, with
// size 0 and no date. A name cannot contain "|", as the row is split there.
QList<ISMediaObject> TestISMediaArrayController::items(const QStringList &rows, Kept kept)
{
    QList<ISMediaObject> result;
    for (const QString &row : rows) {
        const QStringList fields = row.split(u'|');
        ISMediaObject item;
        item.setMediaID(fields.value(0));
        item.setMediaName(fields.value(1));
        item.setMediaUTI(fields.value(2, u"public.jpeg"_s));
        item.setMediaSize(fields.value(3, u"0"_s).toULongLong());
        const QString date = fields.value(4, u"-"_s);
        // Without a date the item keeps its default, which the date order treats as undated and
        // puts last.
        if (date != u"-")
            item.setMediaModificationDate(QDateTime::fromString(date, Qt::ISODate));
        result.append(item);
    }
    return kept == Kept::InMemory ? result : stored(result, kept == Kept::SealedStore);
}

QList<ISMediaObject> TestISMediaArrayController::stored(const QList<ISMediaObject> &made,
                                                        bool sealed)
{
    // The key is state shared by the whole process, so it is cleared before each store is made.
    // Otherwise a sealed round could leak its key into a plain one.
    ISMediaKey::clear();
    if (sealed) {
        ISMediaKey::setVaultKeyRequired(true);
        // The key has to be in place before the store is opened and stay there until the last
        // record is read. A fixed key of the required length is enough, as the store lives no
        // longer than this call.
        if (!ISMediaKey::install(ISSecretBytes(QByteArray(ISMediaKey::kLength, '\x5a'))))
            return {};
    }
    // Declared before the coordinator and so destroyed after it: the store is closed before its
    // directory is deleted.
    QTemporaryDir dir;
    ISError error;
    const std::unique_ptr<ISPersistentStoreCoordinator> coordinator =
        ISPersistentStoreCoordinator::addStore(ISManagedObjectModel::hollowfernModel(),
                                               dir.filePath(u"Hollowfern3.storedata"_s), &error);
    QList<ISMediaObject> result;
    // A store that did not open leaves the result empty, which the callers' size checks report.
    if (coordinator) {
        ISManagedObjectContext main(coordinator.get());
        for (const ISMediaObject &item : made) {
            auto *record = main.insertNewObject<ISPhotoFile>();
            record->setFileID(item.mediaID());
            record->setFileDisplayName(item.mediaName());
            record->setFileUTI(item.mediaUTI());
            record->setFileSize(qint64(item.mediaSize()));
            record->setFileModificationDate(item.mediaModificationDate());
        }
        // Reading goes through a second context on top of the saving one, so the items are built
        // from fetched records and not from the objects filled in above. With batches of 4, the
        // nine items of the search test need more than one batch, which also checks that order
        // holds across batches.
        ISManagedObjectContext child(&main);
        if (main.save()) {
            const bool read =
                child.enumerateInBatches<ISPhotoFile>(4, [&result](const ISRecordBatch &batch) {
                    return batch.forEach<ISPhotoFile>([&result](const ISPhotoFile &record) {
                        result.append(ISMediaObject::photoObject(record));
                        return true;
                    });
                });
            // A read that stops halfway may already have added items. Dropping them makes the
            // failure show as a wrong size instead of a puzzling difference in order.
            if (!read)
                result.clear();
        }
    }
    // Comes after the last read, which may still need the key, and leaves later tests without one.
    ISMediaKey::clear();
    return result;
}

// Also checks that each row's display text is the name of the item in that row. A mismatch adds an
// extra entry to the list, so the caller's comparison fails and shows at which row it happened.
QStringList TestISMediaArrayController::arrangedIDs(const ISMediaArrayController &controller)
{
    QStringList ids;
    for (int row = 0; row < controller.rowCount(); ++row) {
        const QModelIndex index = controller.index(row);
        const auto item = index.data(ISMediaRoles::ItemRole).value<ISMediaObject>();
        ids.append(item.mediaID());
        if (index.data(Qt::DisplayRole).toString() != item.mediaName())
            ids.append(u"<display text is not the name>"_s);
    }
    return ids;
}

QStringList TestISMediaArrayController::selectionModelIDs(ISMediaArrayController &controller)
{
    QModelIndexList rows = controller.selectionModel()->selectedRows();
    // The selection model returns rows in the order of its ranges, not from top to bottom. Model
    // indexes compare by row first, so sorting them gives the order in which the controller lists
    // its selection.
    std::sort(rows.begin(), rows.end());
    QStringList ids;
    for (const QModelIndex &index : std::as_const(rows))
        ids.append(index.data(ISMediaRoles::ItemRole).value<ISMediaObject>().mediaID());
    return ids;
}

void TestISMediaArrayController::sortOrders_data()
{
    QTest::addColumn<QStringList>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("expected");

    // Case decides between names that are otherwise equal, lower case first: a.jpg, A.jpg, then
    // b.JPG before B.jpg because their first letters already differ in case, then c.jpg.
    const QStringList names{u"1|c.jpg"_s, u"2|B.jpg"_s, u"3|a.jpg"_s, u"4|A.jpg"_s, u"5|b.JPG"_s};
    QTest::newRow("name, lower case beside its capital")
        << names << 0 << QStringList{u"3"_s, u"4"_s, u"5"_s, u"2"_s, u"1"_s};
    // The shared beginning is long, so the order depends on the ends. The bare "2019" is a prefix
    // and comes first, "1.jpeg" precedes "1.jpg" since e is before g, the three spellings of
    // "1.jpg" follow by case, and 10 comes after 1 as a number.
    QTest::newRow("name, long shared beginnings and prefixes")
        << QStringList{u"1|Holiday in Paris 2019 - 10.jpg"_s, u"2|Holiday in Paris 2019 - 1.jpg"_s,
                       u"3|holiday in paris 2019 - 1.JPG"_s,  u"4|Holiday in Paris 2019"_s,
                       u"5|Holiday in Paris 2019 - 1.jpeg"_s, u"6|HOLIDAY IN PARIS 2019 - 1.jpg"_s}
        << 0 << QStringList{u"4"_s, u"5"_s, u"3"_s, u"2"_s, u"6"_s, u"1"_s};
    // Accents, like case, decide only between names that otherwise match, so all three spellings
    // of "ete" stay together ahead of zoo.jpg.
    QTest::newRow("name, accented letters beside the plain ones")
        << QStringList{u"1|Été.jpg"_s, u"2|zoo.jpg"_s, u"3|ete.jpg"_s, u"4|ÉTÉ.jpg"_s} << 0
        << QStringList{u"3"_s, u"1"_s, u"4"_s, u"2"_s};
    // Names that end exactly at eight or sixteen letters have to sort before longer ones that go
    // on from there. ABCDEFGH also precedes abcdefghi.jpg in spite of its capitals, because case
    // counts only when the letters are otherwise the same.
    QTest::newRow("name, one ending where eight or sixteen letters do")
        << QStringList{u"1|abcdefgh"_s, u"2|abcdefghi.jpg"_s,    u"3|ABCDEFGH"_s,
                       u"4|abcdefga"_s, u"5|0123456789abcdef"_s, u"6|0123456789ABCDEF0"_s}
        << 0 << QStringList{u"5"_s, u"6"_s, u"4"_s, u"1"_s, u"3"_s, u"2"_s};
    // IMG_010 and IMG_10 hold the same number, and the one with the leading zero goes first. It
    // comes later in the content, so this result cannot come from fetch order.
    QTest::newRow("name, digits as numbers, leading zeros")
        << QStringList{u"1|IMG_10.jpg"_s,  u"2|img_9.jpg"_s,   u"3|IMG_1.jpg"_s,
                       u"4|IMG_010.jpg"_s, u"5|photo_2.jpg"_s, u"6|photo_10.jpg"_s}
        << 0 << QStringList{u"3"_s, u"2"_s, u"4"_s, u"1"_s, u"5"_s, u"6"_s};

    // Items 1 and 3 share a date and fall back to the name, which puts a.jpg ahead of B.jpg. The
    // two undated items are ordered by name as well, "Another" before "undated".
    const QStringList dates{
        u"1|B.jpg|public.jpeg|0|2024-03-01T10:00:00Z"_s,
        u"2|old.jpg|public.jpeg|0|2020-01-01T10:00:00Z"_s,
        u"3|a.jpg|public.jpeg|0|2024-03-01T10:00:00Z"_s,
        u"4|undated.jpg|public.jpeg|0|-"_s,
        u"5|new.jpg|public.jpeg|0|2025-06-01T10:00:00Z"_s,
        u"6|Another undated.jpg|public.jpeg|0|-"_s,
    };
    QTest::newRow("date, newest first, a.jpg before B.jpg, undated last")
        << dates << 1 << QStringList{u"5"_s, u"3"_s, u"1"_s, u"2"_s, u"6"_s, u"4"_s};

    // Types are compared with their case, so public.TIFF precedes public.jpeg: a capital T has a
    // lower code than a small j. Within public.jpeg the name order applies, giving a.jpg, b.jpg,
    // B.jpg, z.jpg.
    const QStringList types{
        u"1|b.png|public.png"_s,  u"2|z.jpg|public.jpeg"_s, u"3|B.jpg|public.jpeg"_s,
        u"4|a.jpg|public.jpeg"_s, u"5|x.tif|public.TIFF"_s, u"6|b.jpg|public.jpeg"_s,
    };
    QTest::newRow("type as it is, then name, then fetch order")
        << types << 2 << QStringList{u"5"_s, u"4"_s, u"6"_s, u"3"_s, u"2"_s, u"1"_s};

    // Three items of 300 bytes test the fallback to names, giving a.jpg, A.jpg, b.jpg. The size of
    // 5000000000 does not fit in 32 bits, so a truncated size would put item 5 in the wrong place.
    const QStringList sizes{
        u"1|b.jpg|public.jpeg|300"_s,        u"2|c.jpg|public.jpeg|100"_s,
        u"3|A.jpg|public.jpeg|300"_s,        u"4|a.jpg|public.jpeg|300"_s,
        u"5|z.jpg|public.jpeg|5000000000"_s,
    };
    QTest::newRow("size, smallest first, then name, then fetch order")
        << sizes << 3 << QStringList{u"2"_s, u"4"_s, u"3"_s, u"1"_s, u"5"_s};

    QTest::newRow("any other mode keeps the content's order")
        << names << 7 << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s};
}

// Each table row runs for every way of keeping the items, and each time through three controllers
// that reach the same state by different routes. All three have to agree with the one expected
// list.
void TestISMediaArrayController::sortOrders()
{
    QFETCH(QStringList, content);
    QFETCH(int, mode);
    QFETCH(QStringList, expected);

    for (const Kept kept : kEveryWay) {
        const QList<ISMediaObject> made = items(content, kept);
        // Catches a store that failed to open, save or read, before its empty list is taken for a
        // sorting fault.
        QCOMPARE(made.size(), content.size());
        // Set before and after the content: both ways give the same order.
        ISMediaArrayController before;
        const auto checkBefore = tester(&before);
        before.setSortMode(mode);
        before.setContent(made);
        QCOMPARE(arrangedIDs(before), expected);

        ISMediaArrayController after;
        const auto checkAfter = tester(&after);
        QCOMPARE(after.sortMode(), 0);
        after.setContent(made);
        // Goes through a different mode first, so that the last call is a real change: mode 0 is
        // reached from 3, the others from 0. Setting the mode that is already in force would prove
        // nothing about re-sorting.
        after.setSortMode(mode == 0 ? 3 : 0);
        after.setSortMode(mode);
        QCOMPARE(arrangedIDs(after), expected);

        // A content added to one item at a time comes without its names ordered: the list
        // ranks them itself, to the same order.
        ISMediaContent grown;
        for (const ISMediaObject &item : made)
            grown.append(item);
        ISMediaArrayController ranked;
        const auto checkRanked = tester(&ranked);
        ranked.setSortMode(mode);
        ranked.setContent(grown);
        QCOMPARE(arrangedIDs(ranked), expected);
    }
}

void TestISMediaArrayController::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // The text is looked for in the name and in the type. Item 6, named "raw", is found through
    // public.jpeg-2000, while "JPG" in the next row misses the items that have just "jpeg".
    QTest::newRow("jp in names and types, any case")
        << u"jp"_s << QStringList{u"1"_s, u"2"_s, u"3"_s, u"6"_s};
    QTest::newRow("upper case text") << u"JPG"_s << QStringList{u"1"_s, u"2"_s};
    // Most of these match through the e in their type. Item 9 is the one left out, as neither
    // doll.bmp nor com.microsoft.bmp has an e.
    QTest::newRow("é finds e") << u"é"_s << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s,
                                                        u"5"_s, u"6"_s, u"7"_s, u"8"_s};
    QTest::newRow("e finds é") << u"cafe.png"_s << QStringList{u"4"_s};
    QTest::newRow("accents on both sides") << u"RÉSUMÉ"_s << QStringList{u"8"_s};
    // The same word typed in its two Unicode forms, é as one character or as e with a combining
    // accent. Both have to find the composed name, the decomposed one and the plain "Cafe
    // bar.png".
    QTest::newRow("composed text") << u"café"_s << QStringList{u"4"_s, u"5"_s, u"7"_s};
    QTest::newRow("decomposed text") << u"CAFE\u0301"_s << QStringList{u"4"_s, u"5"_s, u"7"_s};
    QTest::newRow("type identifier") << u"microsoft"_s << QStringList{u"9"_s};
    QTest::newRow("no match") << u"zebra"_s << QStringList{};
    QTest::newRow("empty text shows all")
        << QString()
        << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s};
}

// Keeps the rows in content order, so a failure here points to the filter and not to sorting.
void TestISMediaArrayController::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    for (const Kept kept : kEveryWay) {
        ISMediaArrayController controller;
        const auto check = tester(&controller);
        controller.setSortMode(7); // content order, so the table lists ids in order
        controller.setContent(items(
            {
                u"1|holiday.JPG|public.jpeg"_s,
                u"2|beach.jpg|public.jpeg"_s,
                u"3|sunset.jpeg|public.jpeg"_s,
                u"4|Café.png|public.png"_s,
                u"5|cafe\u0301 2.png|public.png"_s, // decomposed, as some file systems keep names
                u"6|raw|public.jpeg-2000"_s,
                u"7|Cafe bar.png|public.png"_s,
                u"8|Résumé.tif|public.tiff"_s,
                u"9|doll.bmp|com.microsoft.bmp"_s,
            },
            kept));
        QCOMPARE(controller.content().size(), 9);
        QSignalSpy counts(&controller, &ISMediaArrayController::countChanged);
        // Empties the list first, so each text that matches something has to bring rows back and
        // announce a new count. For texts that match nothing the count is already 0 at that point,
        // which is why the check below lets an expected empty list pass.
        controller.setSearchText(u"zebra"_s);
        controller.setSearchText(text);
        QCOMPARE(controller.searchText(), text);
        QCOMPARE(arrangedIDs(controller), expected);
        QCOMPARE(controller.count(), int(expected.size()));
        QVERIFY(!counts.isEmpty() || expected.isEmpty());
        // The last announced count has to be the one that is now true, however many signals the
        // two changes sent.
        if (!counts.isEmpty())
            QCOMPARE(counts.constLast().at(0).toInt(), int(expected.size()));
        // Clearing the text shows every item again.
        controller.setSearchText(QString());
        QCOMPARE(controller.count(), 9);
    }
}

// The search text belongs to the controller and not to the content: "png" set for the first list
// also filters the second. The content still counts all three new items, while just two of them
// have rows.
void TestISMediaArrayController::filterOutlivesNewContent()
{
    ISMediaArrayController controller;
    const auto check = tester(&controller);
    controller.setContent(items({u"1|a.jpg"_s, u"2|b.png|public.png"_s}));
    controller.setSearchText(u"png"_s);
    controller.setContent(items({u"3|c.png|public.png"_s, u"4|d.jpg"_s, u"5|e.png|public.png"_s}));
    QCOMPARE(arrangedIDs(controller), (QStringList{u"3"_s, u"5"_s}));
    QCOMPARE(controller.content().size(), 5 - 2);
}

// Selection is kept by item and not by row number. Items 4 and 2 are selected at rows 0 and 2, and
// after sorting by size they sit at rows 2 and 3.
void TestISMediaArrayController::selectionFollowsItemsThroughSorting()
{
    ISMediaArrayController controller;
    const auto check = tester(&controller);
    controller.setContent(items({
        u"1|d.jpg|public.jpeg|10"_s,
        u"2|c.jpg|public.jpeg|40"_s,
        u"3|b.jpg|public.jpeg|20"_s,
        u"4|a.jpg|public.jpeg|30"_s,
    }));
    QCOMPARE(arrangedIDs(controller), (QStringList{u"4"_s, u"3"_s, u"2"_s, u"1"_s}));
    controller.setSelectionIndexes({0, 2}); // a and c
    // Moves the current row to item 2 without touching the selection, so the two can be followed
    // separately. It should go from row 2 to row 3 with its item.
    controller.selectionModel()->setCurrentIndex(controller.index(2),
                                                 QItemSelectionModel::NoUpdate);
    QSignalSpy changes(&controller, &ISMediaArrayController::selectionIndexesChanged);

    controller.setSortMode(ISMediaArrayController::SortBySize); // 1 d, 3 b, 4 a, 2 c
    QCOMPARE(arrangedIDs(controller), (QStringList{u"1"_s, u"3"_s, u"4"_s, u"2"_s}));
    QCOMPARE(controller.selectionIndexes(), (QList<int>{2, 3}));
    QCOMPARE(controller.selectedIdentifiers(), (QStringList{u"4"_s, u"2"_s}));
    QCOMPARE(selectionModelIDs(controller), (QStringList{u"4"_s, u"2"_s}));
    QCOMPARE(controller.selectionModel()->currentIndex().row(), 3);
    // Row numbers did change, from 0 and 2 to 2 and 3, yet no signal is due: it tells of a change
    // in which items are selected.
    QVERIFY(changes.isEmpty()); // the same items are selected
}

// Filtering takes b.jpg out of the rows and with it out of the selection. The items that stay
// selected move up, c and d from rows 2 and 3 to rows 1 and 2.
void TestISMediaArrayController::filterDropsHiddenItemsFromSelection()
{
    ISMediaArrayController controller;
    const auto check = tester(&controller);
    controller.setContent(items({
        u"1|a.png|public.png"_s,
        u"2|b.jpg|public.jpeg"_s,
        u"3|c.png|public.png"_s,
        u"4|d.png|public.png"_s,
    }));
    controller.setSelectionIndexes({1, 2, 3}); // b, c, d
    controller.selectionModel()->setCurrentIndex(controller.index(3),
                                                 QItemSelectionModel::NoUpdate);
    QSignalSpy changes(&controller, &ISMediaArrayController::selectionIndexesChanged);

    controller.setSearchText(u"png"_s); // a, c, d
    QCOMPARE(controller.selectionIndexes(), (QList<int>{1, 2}));
    QCOMPARE(controller.selectedIdentifiers(), (QStringList{u"3"_s, u"4"_s}));
    QCOMPARE(selectionModelIDs(controller), (QStringList{u"3"_s, u"4"_s}));
    QCOMPARE(controller.selectionModel()->currentIndex().row(), 2); // still d
    // One signal for the whole filter step, sent because b is no longer selected.
    QCOMPARE(changes.size(), 1);

    // The hidden item does not come back selected.
    controller.setSearchText(QString());
    QCOMPARE(controller.selectedIdentifiers(), (QStringList{u"3"_s, u"4"_s}));
    QCOMPARE(selectionModelIDs(controller), (QStringList{u"3"_s, u"4"_s}));
}

// Tests both directions of the link between the controller and its selection model. By name the
// rows hold items 2, 3, 1 and 4.
void TestISMediaArrayController::selectionModelAndControllerAgree()
{
    ISMediaArrayController controller;
    const auto check = tester(&controller);
    controller.setContent(items({u"1|c"_s, u"2|a"_s, u"3|b"_s, u"4|d"_s}));
    QSignalSpy changes(&controller, &ISMediaArrayController::selectionIndexesChanged);

    // A view selects through the shared selection model.
    QItemSelectionModel *model = controller.selectionModel();
    // The bottom row is selected before the top two, and the ids still come back in row order: 2,
    // 3, 4.
    model->select(controller.index(3), QItemSelectionModel::Select);
    model->select(QItemSelection(controller.index(0), controller.index(1)),
                  QItemSelectionModel::Select);
    QCOMPARE(controller.selectedIdentifiers(), (QStringList{u"2"_s, u"3"_s, u"4"_s}));
    QCOMPARE(controller.selectedObjects().size(), 3);
    QVERIFY(controller.hasSelection());
    model->select(controller.index(1), QItemSelectionModel::Deselect);
    QCOMPARE(controller.selectionIndexes(), (QList<int>{0, 3}));
    // One signal for each step a view takes: two selections and one deselection. The two
    // controller calls below bring the total to 5.
    QCOMPARE(changes.size(), 3);

    // And the controller's changes show in the selection model.
    controller.setSelectionIndexes({2});
    QCOMPARE(selectionModelIDs(controller), QStringList{u"1"_s});
    controller.clearSelection();
    QVERIFY(!model->hasSelection());
    QVERIFY(!controller.hasSelection());
    QCOMPARE(changes.size(), 5);
}

// Item 1 is in both contents and still loses its selection, unlike with sorting or adding.
// Replacing the content starts afresh even for ids that stay, and says so with a single signal.
void TestISMediaArrayController::newContentClearsSelection()
{
    ISMediaArrayController controller;
    const auto check = tester(&controller);
    controller.setContent(items({u"1|a"_s, u"2|b"_s}));
    controller.setSelectionIndexes({0, 1});
    QSignalSpy changes(&controller, &ISMediaArrayController::selectionIndexesChanged);
    controller.setContent(items({u"1|a"_s, u"3|c"_s}));
    QVERIFY(!controller.hasSelection());
    QVERIFY(controller.selectedIdentifiers().isEmpty());
    QVERIFY(!controller.selectionModel()->hasSelection());
    QCOMPARE(changes.size(), 1);
}

// Adding has to respect the sort order, the filter and the selection together. Of the four new
// items, c.png is hidden by the filter and gets no row, but it is kept in the content.
void TestISMediaArrayController::addedItemsTakeTheirSortedPlaces()
{
    ISMediaArrayController controller;
    const auto check = tester(&controller);
    controller.setContent(items({u"1|b.jpg"_s, u"2|d.jpg"_s, u"3|f.png|public.png"_s}));
    controller.setSelectionIndexes({1}); // d
    controller.setSearchText(u"jpg"_s);
    QSignalSpy counts(&controller, &ISMediaArrayController::countChanged);
    QSignalSpy inserted(&controller, &QAbstractItemModel::rowsInserted);

    controller.addObjects(
        items({u"4|e.jpg"_s, u"5|a.jpg"_s, u"6|c.png|public.png"_s, u"7|B.JPG"_s}));
    QCOMPARE(arrangedIDs(controller), (QStringList{u"5"_s, u"1"_s, u"7"_s, u"2"_s, u"4"_s}));
    // The three visible newcomers land in three separate places: a.jpg at the top, B.JPG between
    // b.jpg and d.jpg, e.jpg at the end. A model reset would instead make views lose their scroll
    // position and selection.
    QCOMPARE(inserted.size(), 3); // row by row, not a reset
    QCOMPARE(counts.constLast().at(0).toInt(), 5);
    QCOMPARE(controller.selectedIdentifiers(), QStringList{u"2"_s});
    QCOMPARE(selectionModelIDs(controller), QStringList{u"2"_s});

    // The one the filter hid is there once the filter goes.
    controller.setSearchText(QString());
    QCOMPARE(arrangedIDs(controller),
             (QStringList{u"5"_s, u"1"_s, u"7"_s, u"6"_s, u"2"_s, u"4"_s, u"3"_s}));
}

// Compares two routes with each other instead of with a written list: adding to a sorted list, and
// sorting everything at once. The added items tie with loaded ones in size, date, type or all but
// the case of the name, so the tie-breaking of both routes has to match.
void TestISMediaArrayController::addedItemsSortAsIfLoaded()
{
    const QList<ISMediaObject> loaded = items({
        u"1|Holiday in Paris 2019 - 2.jpg|public.jpeg|300|2024-01-01T10:00:00Z"_s,
        u"2|b.png|public.png|100|-"_s,
        u"3|Été.heic|public.heic|300|2024-01-01T10:00:00Z"_s,
        u"4|a.jpg|public.jpeg|200|2023-05-01T10:00:00Z"_s,
    });
    const QList<ISMediaObject> added = items({
        u"5|holiday in paris 2019 - 2.JPG|public.jpeg|300|2024-01-01T10:00:00Z"_s,
        u"6|A.jpg|public.jpeg|200|-"_s,
        u"7|ete.heic|public.heic|100|2023-05-01T10:00:00Z"_s,
        u"8|Holiday in Paris 2019 - 10.jpg|public.png|300|2024-01-01T10:00:00Z"_s,
        u"9|B.PNG|public.png|100|-"_s,
    });
    for (const int mode : {0, 1, 2, 3}) {
        // Items added one by one land where a sort of everything puts them.
        ISMediaArrayController grown;
        const auto checkGrown = tester(&grown);
        grown.setSortMode(mode);
        grown.setContent(loaded);
        grown.addObjects(added);
        ISMediaArrayController whole;
        whole.setSortMode(mode);
        whole.setContent(loaded + added);
        QCOMPARE(arrangedIDs(grown), arrangedIDs(whole));
        // And a later sort of the grown content changes nothing.
        grown.setSortMode(7);
        grown.setSortMode(mode);
        QCOMPARE(arrangedIDs(grown), arrangedIDs(whole));
    }
}

// Compares a content built from a whole list, which brings an order of names, with one grown item
// by item, which has none and is ranked by the controller.
void TestISMediaArrayController::namesOrderedInSlicesSortAsOne()
{
    // Enough items for many slices, whose name orders are merged: names equal in every slice,
    // names that agree in their first eight units or are a prefix of another, case and
    // diacritics, the empty name.
    const QStringList names = {u"IMG_%1.JPG"_s, u"img_%1.jpg"_s, u"Été à la mer %1"_s,
                               u"abcdefgh"_s,   u"abcdefghi"_s,  u"ABCDEFGH%1"_s,
                               u"a"_s,          QString(),       u"été"_s};
    QList<ISMediaObject> all;
    for (int k = 0; k < 9000; ++k) {
        ISMediaObject item;
        item.setMediaID(QString::number(k));
        const QString &name = names.at(k % names.size());
        // The number repeats with few values, so equal names are spread across the whole content:
        // item 9 is IMG_13.JPG and item 10 is img_20.jpg. Names without a place for the number are
        // used as they are, since Qt warns when there is nothing to fill in.
        item.setMediaName(name.contains(u"%1") ? name.arg(k * 7 % 50) : name);
        item.setMediaUTI(k % 3 ? u"public.jpeg"_s : u"public.png"_s);
        // Eleven sizes, two types and thirteen dates over 9000 items, with every fourth item
        // undated, leave large groups of ties in each mode. Those groups are settled by name and
        // then by content order, which is where a bad merge would show.
        item.setMediaSize(quint64(k % 11));
        if (k % 4)
            item.setMediaModificationDate(QDateTime::fromSecsSinceEpoch(k % 13 * 86400, Qt::UTC));
        all.append(item);
    }
    const ISMediaContent loaded(all);
    // This check and the one on the grown content below make sure that the two really take
    // different routes. If both had an order of names, or neither did, the comparison would test
    // nothing.
    QCOMPARE(loaded.nameOrder().size(), all.size());
    // Added one at a time, the content comes without an order of names.
    ISMediaContent grown;
    for (const ISMediaObject &item : std::as_const(all))
        grown.append(item);
    QVERIFY(grown.nameOrder().isEmpty());
    for (const int mode : {0, 1, 2, 3}) {
        ISMediaArrayController merged;
        merged.setSortMode(mode);
        merged.setContent(loaded);
        ISMediaArrayController ranked;
        ranked.setSortMode(mode);
        ranked.setContent(grown);
        QCOMPARE(arrangedIDs(merged), arrangedIDs(ranked));
    }
}

// Removal goes by id. Item 9 does not exist and is passed over, so the call reports 2, and of the
// selected b, d and e just d and e remain.
void TestISMediaArrayController::removedItemsLeaveRowsAndSelection()
{
    ISMediaArrayController controller;
    const auto check = tester(&controller);
    controller.setContent(items({u"1|a"_s, u"2|b"_s, u"3|c"_s, u"4|d"_s, u"5|e"_s}));
    controller.setSelectionIndexes({1, 3, 4});                  // b, d, e
    controller.setSortMode(ISMediaArrayController::SortByDate); // all undated: by name
    QSignalSpy changes(&controller, &ISMediaArrayController::selectionIndexesChanged);
    QSignalSpy counts(&controller, &ISMediaArrayController::countChanged);

    QCOMPARE(controller.removeObjects({u"2"_s, u"3"_s, u"9"_s}), 2);
    QCOMPARE(arrangedIDs(controller), (QStringList{u"1"_s, u"4"_s, u"5"_s}));
    QCOMPARE(controller.selectedIdentifiers(), (QStringList{u"4"_s, u"5"_s}));
    QCOMPARE(selectionModelIDs(controller), (QStringList{u"4"_s, u"5"_s}));
    // Two items are removed but the selection changes once, so one signal is sent.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(counts.constLast().at(0).toInt(), 3);
    QCOMPARE(controller.content().size(), 3);
    QCOMPARE(controller.removeObjects({u"2"_s}), 0);

    // What is left still sorts and selects by its own identity.
    controller.setSortMode(7);
    QCOMPARE(arrangedIDs(controller), (QStringList{u"1"_s, u"4"_s, u"5"_s}));
    // Named "0", the new item would come first by name. In content order it has to go to the end,
    // after the items that survived the removal.
    controller.addObjects(items({u"6|0"_s}));
    QCOMPARE(arrangedIDs(controller), (QStringList{u"1"_s, u"4"_s, u"5"_s, u"6"_s}));
    QCOMPARE(controller.selectedIdentifiers(), (QStringList{u"4"_s, u"5"_s}));
}

// The names are padded to three digits, so row, id and number are the same at the start.
void TestISMediaArrayController::removingScatteredItemsKeepsTheRest()
{
    // Every other one of 200 items goes: too many runs of rows to remove one by one.
    QStringList entries;
    for (int i = 0; i < 200; ++i)
        entries.append(u"%1|item %2"_s.arg(i).arg(i, 3, 10, QChar(u'0')));
    ISMediaArrayController controller;
    const auto check = tester(&controller);
    controller.setContent(items(entries));
    QList<int> rows;
    // Every third row is selected, even and odd ones alike, so the removal takes part of the
    // selection away and leaves the odd multiples of 3: 3, 9, 15 and so on up to 195.
    for (int row = 0; row < 200; row += 3)
        rows.append(row);
    controller.setSelectionIndexes(rows);
    // An odd row, so its item survives. It ends up at row 75, and the check at the end therefore
    // goes by its text and not by its row.
    controller.selectionModel()->setCurrentIndex(controller.index(151),
                                                 QItemSelectionModel::NoUpdate);
    QStringList gone;
    QStringList kept;
    QStringList keptSelected;
    for (int i = 0; i < 200; ++i) {
        (i % 2 == 0 ? gone : kept).append(QString::number(i));
        if (i % 2 != 0 && i % 3 == 0)
            keptSelected.append(QString::number(i));
    }
    QCOMPARE(controller.removeObjects(gone), 100);
    QCOMPARE(arrangedIDs(controller), kept);
    QCOMPARE(controller.selectedIdentifiers(), keptSelected);
    QCOMPARE(selectionModelIDs(controller), keptSelected);
    QCOMPARE(controller.selectionModel()->currentIndex().data(Qt::DisplayRole).toString(),
             u"item 151"_s);
}

// A background pass hands over many changed items at once: those whose keys stay keep their rows
// (one repaint), a changed key arranges the rows again with the selection kept.
void TestISMediaArrayController::manyReplacedItemsInOnePass()
{
    ISMediaArrayController controller;
    const auto check = tester(&controller);
    controller.setContent(items({u"1|a.jpg"_s, u"2|b.jpg"_s, u"3|c.jpg"_s, u"4|d.jpg"_s}));
    controller.setSelectionIndexes({1});
    QSignalSpy changed(&controller, &QAbstractItemModel::dataChanged);
    QSignalSpy layout(&controller, &QAbstractItemModel::layoutChanged);

    // New files of the same photos (sealed): no row moves, one repaint over rows 0 to 2.
    QList<ISMediaObject> sealed;
    for (const int row : {0, 2})
        sealed.append(controller.arrangedObject(row));
    sealed[0].setMediaPath(u"/v/ISF.package/1.sealed.ISF"_s);
    sealed[1].setMediaPath(u"/v/ISF.package/3.sealed.ISF"_s);
    // An id that the content does not have is neither added nor counted: three items are handed
    // over and 2 are reported.
    ISMediaObject stranger;
    stranger.setMediaID(u"9"_s);
    sealed.append(stranger);
    QCOMPARE(controller.replaceObjects(sealed), 2);
    QCOMPARE(arrangedIDs(controller), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    QCOMPARE(controller.arrangedObject(2).mediaPath(), u"/v/ISF.package/3.sealed.ISF"_s);
    // The single repaint spans from the first changed row to the last, so it also takes in row 1,
    // which did not change.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.constFirst().at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.constFirst().at(1).toModelIndex().row(), 2);
    QVERIFY(layout.isEmpty());

    // Names that change move their rows; the selected item stays selected where it went.
    QList<ISMediaObject> renamed{controller.arrangedObject(0), controller.arrangedObject(1)};
    renamed[0].setMediaName(u"y.jpg"_s);
    renamed[1].setMediaName(u"z.jpg"_s);
    QCOMPARE(controller.replaceObjects(renamed), 2);
    QCOMPARE(arrangedIDs(controller), (QStringList{u"3"_s, u"4"_s, u"1"_s, u"2"_s}));
    QCOMPARE(layout.size(), 1);
    QCOMPARE(controller.selectedIdentifiers(), QStringList{u"2"_s});
    QCOMPARE(controller.selectionIndexes(), QList<int>{3});
    QCOMPARE(controller.replaceObjects({}), 0);
}

// The single-item counterpart: a changed sort key is announced here as one moved row instead of a
// new layout.
void TestISMediaArrayController::replacedItemReachesItsRow()
{
    ISMediaArrayController controller;
    const auto check = tester(&controller);
    controller.setContent(items({u"1|a.jpg"_s, u"2|b.jpg"_s, u"3|c.jpg"_s}));
    controller.setSelectionIndexes({1});
    QSignalSpy changed(&controller, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&controller, &QAbstractItemModel::rowsMoved);

    // A rotation: same place, that one row redrawn, the new angle in the row's item.
    ISMediaObject turned = controller.arrangedObject(1);
    turned.setMediaAngle(90);
    QVERIFY(controller.replaceObject(turned));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.constFirst().at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.constFirst().at(1).toModelIndex().row(), 1);
    QCOMPARE(controller.index(1).data(ISMediaRoles::ItemRole).value<ISMediaObject>().mediaAngle(),
             90);
    QVERIFY(moved.isEmpty());

    // A new name moves the row, and the selection goes with the item.
    ISMediaObject renamed = controller.arrangedObject(1);
    renamed.setMediaName(u"z.jpg"_s);
    QVERIFY(controller.replaceObject(renamed));
    QCOMPARE(arrangedIDs(controller), (QStringList{u"1"_s, u"3"_s, u"2"_s}));
    QCOMPARE(moved.size(), 1);
    QCOMPARE(controller.selectedIdentifiers(), QStringList{u"2"_s});
    QCOMPARE(controller.selectionIndexes(), QList<int>{2});
    QCOMPARE(controller.arrangedObject(2).mediaAngle(), 90);

    // Under a filter it can leave the rows, and come back.
    controller.setSearchText(u".jpg"_s);
    renamed.setMediaName(u"z.tif"_s);
    // The type changes together with the name because the filter looks at both. The call still
    // returns true: the item is in the content even though it has no row.
    renamed.setMediaUTI(u"public.tiff"_s);
    QVERIFY(controller.replaceObject(renamed));
    QCOMPARE(arrangedIDs(controller), (QStringList{u"1"_s, u"3"_s}));
    QVERIFY(!controller.hasSelection());
    // With its old name back the item matches the filter again, though its type is still
    // public.tiff, and it returns to its sorted place between a.jpg and c.jpg.
    renamed.setMediaName(u"b.jpg"_s);
    QVERIFY(controller.replaceObject(renamed));
    QCOMPARE(arrangedIDs(controller), (QStringList{u"1"_s, u"2"_s, u"3"_s}));

    ISMediaObject stranger;
    stranger.setMediaID(u"9"_s);
    QVERIFY(!controller.replaceObject(stranger));
}

void TestISMediaArrayController::countText_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("albums");
    QTest::addColumn<QString>("expected");
    // Zero gives an empty text for photos and albums alike, not "0 photos". The casts are needed
    // because a value has to have exactly the type of its column, and a bare 0 is an int.
    QTest::newRow("none") << qint64(0) << false << QString();
    QTest::newRow("no albums") << qint64(0) << true << QString();
    QTest::newRow("one photo") << qint64(1) << false << u"1 photo"_s;
    QTest::newRow("two photos") << qint64(2) << false << u"2 photos"_s;
    QTest::newRow("one album") << qint64(1) << true << u"1 album"_s;
    QTest::newRow("three albums") << qint64(3) << true << u"3 albums"_s;
    // Digits grouped as the locale groups them.
    QTest::newRow("many photos") << qint64(100000) << false
                                 << QLocale().toString(100000) + u" photos"_s;
}

void TestISMediaArrayController::countText()
{
    QFETCH(qint64, count);
    QFETCH(bool, albums);
    QFETCH(QString, expected);
    QCOMPARE(ISMediaArrayController::countText(count, albums), expected);
}

HF_GUITEST_MAIN(TestISMediaArrayController)
#include "tst_ISMediaArrayController.moc"

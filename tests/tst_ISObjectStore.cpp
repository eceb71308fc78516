/*
 * Exercises the object store against a real SQLite file in a temporary folder. A coordinator opens
 * the file, a main context works on top of it, and child contexts work on top of the main one. A
 * child's save goes to its parent, which takes it in by a merge or at its own next save, and the
 * parent's save writes the file. The tests therefore compare three views of the same records: what
 * a context shows, what a child shows, and what a direct SQL query finds in the file. Triggers and
 * injected faults make saves fail, to show that pending changes survive and can be undone or saved
 * again.
 */
#include "ISFileModesBind.h"
#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISCollectionOperators.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISRecordBatch.h"
#include "platform/ISPrivateFiles.h"

#include <QThread>

#include <memory>

using namespace Qt::StringLiterals;

// Qt Test carries column values in a QVariant, so a type used with addColumn and QFETCH has to be
// known to the meta-type system.
Q_DECLARE_METATYPE(ISPredicate)

// The object store: records and their contexts over the SQLite catalogue file.
class TestISObjectStore : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each test function, and again for each data row,
    // so a row starts with an empty catalogue in a folder of its own.
    void init();
    void cleanup();
    void recordsAreUniquedAndInStoreOrder();
    void valuesKeepTheirTypes_data();
    void valuesKeepTheirTypes();
    void matcherReadsRecordsAsValues_data();
    void matcherReadsRecordsAsValues();
    void fetchLimitCountsUnsavedChanges();
    void predicates_data();
    void predicates();
    void unknownAttributeFailsTheFetch();
    void childSeesParentUnsavedChanges();
    void bigFetchKeepsOrderAndUnsavedChanges();
    void enumerationSeesWhatAFetchSees_data();
    void enumerationSeesWhatAFetchSees();
    void batchesHoldWhatTheStoreHolds();
    void childSaveReachesMainOnlyAfterMerge();
    void mainSaveAppliesUnmergedChildSavesInOrder();
    void concurrentChildSaves();
    void failedSaveLeavesCatalogueIntact();
    void rollbackUndoesTheScopeOnly();
    void nestedScopes();
    void undoDeletionsOfAChildSave_data();
    void undoDeletionsOfAChildSave();
    void undoInsertionsOfAChildSave_data();
    void undoInsertionsOfAChildSave();
    void collectionOperators();

    void saveFailureNamesItsCause_data();
    void saveFailureNamesItsCause();
    void readOnlyFolderIsNoDamage();

private:
    // Many expected values lean on these defaults: rating 0, public.jpeg and size 100. Changing
    // one breaks tests that never mention it.
    ISPhotoFile *addPhoto(ISManagedObjectContext *context, const QString &id, int rating = 0,
                          const QString &uti = u"public.jpeg"_s, qint64 size = 100);
    QStringList ids(const QList<ISPhotoFile *> &photos) const;
    // Reads the file by SQL and bypasses the contexts, so unsaved or unmerged work does not show
    // up in it.
    QStringList storedPhotoIDs() const;

    // Members are destroyed in reverse order of declaration: context, coordinator, then folder.
    // That is the order cleanup uses too, so keep the declarations in this sequence.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::unique_ptr<ISPersistentStoreCoordinator> m_coordinator;
    std::unique_ptr<ISManagedObjectContext> m_main;
};

void TestISObjectStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(u"Hollowfern3.storedata"_s);
    ISError error;
    // On failure the result is null and the error says why; the check below shows that text before
    // a context is built on the coordinator.
    m_coordinator = ISPersistentStoreCoordinator::addStore(ISManagedObjectModel::hollowfernModel(),
                                                           m_path, &error);
    QVERIFY2(m_coordinator, qPrintable(error.description));
    m_main = std::make_unique<ISManagedObjectContext>(m_coordinator.get());
}

void TestISObjectStore::cleanup()
{
    // A test that fails a check returns at once and may leave its injected fault armed, so the
    // faults are cleared here, where they cannot reach the next test.
    ISPrivateFiles::clearFaults();
    // The context was built on the coordinator's raw pointer and the coordinator has a file open
    // in the folder, so they are torn down from the top: context, coordinator, folder.
    m_main.reset();
    m_coordinator.reset();
    m_dir.reset();
}

// Inserts a photo as a pending change of the given context; nothing reaches the file until a save.
// fileAngel, the display name, the thumbnail and the dates stay unset, which several tests rely
// on.
ISPhotoFile *TestISObjectStore::addPhoto(ISManagedObjectContext *context, const QString &id,
                                         int rating, const QString &uti, qint64 size)
{
    ISPhotoFile *photo = context->insertNewObject<ISPhotoFile>();
    photo->setFileID(id);
    photo->setFileRating(rating);
    photo->setFileUTI(uti);
    photo->setFileSize(size);
    // For the ID P1 this gives /vault/ISF.package/P1.ISF. It is just text to store and compare: no
    // such file is created here.
    photo->setFilePath(u"/vault/ISF.package/"_s + id + u".ISF"_s);
    return photo;
}

QStringList TestISObjectStore::ids(const QList<ISPhotoFile *> &photos) const
{
    // The order of the records is kept, so comparing the result with a list of IDs checks their
    // order as well as their presence.
    QStringList result;
    for (const ISPhotoFile *photo : photos)
        result.append(photo->fileID());
    return result;
}

QStringList TestISObjectStore::storedPhotoIDs() const
{
    return ISStoreTest::query(m_path, u"SELECT fileID FROM ISPhotoFile ORDER BY pk"_s);
}

void TestISObjectStore::recordsAreUniquedAndInStoreOrder()
{
    // Inserted out of alphabetical order: the store's order is the order of insertion.
    for (const QString &id : {u"C"_s, u"A"_s, u"B"_s})
        addPhoto(m_main.get(), id);
    QVERIFY(m_main->save());
    QCOMPARE(storedPhotoIDs(), (QStringList{u"C"_s, u"A"_s, u"B"_s}));

    // A second context on the same coordinator has none of the main context's records, so what it
    // shows has come from the store.
    ISManagedObjectContext reader(m_coordinator.get());
    const QList<ISPhotoFile *> first = reader.fetch<ISPhotoFile>();
    QCOMPARE(ids(first), (QStringList{u"C"_s, u"A"_s, u"B"_s}));
    const QList<ISPhotoFile *> again =
        reader.fetch<ISPhotoFile>(ISPredicate::equal(u"fileID"_s, u"A"_s));
    QCOMPARE(again.size(), 1);
    // The comparison is of pointers. A was inserted second, so it stands at index 1 of the first
    // fetch, and a later fetch in the same context must hand out that very record and not a copy.
    QCOMPARE(again.constFirst(), first.at(1));
    QVERIFY(!reader.hasChanges());

    // A photo never rotated reads as 0 and has no thumbnail.
    QCOMPARE(first.constFirst()->fileAngel(), 0);
    // The typed getter turns an unset number into 0, whereas value() below still tells unset from
    // a stored 0.
    QVERIFY(first.constFirst()->fileThumbnail().isNull());
    QVERIFY(!first.constFirst()->value(u"fileAngel"_s).isValid() ||
            first.constFirst()->value(u"fileAngel"_s).isNull());

    // Setting a value marks the context; setting the same value again does not.
    first.at(2)->setFileRating(0);
    // B already holds rating 0 from addPhoto, so this setter call leaves the context without
    // changes.
    QVERIFY(!reader.hasChanges());
    QVERIFY(first.at(2)->setValue(u"fileAngel"_s, 90));
    QVERIFY(reader.hasChanges());
    // setValue returns false for a key the entity does not have and for text that cannot become a
    // number. Neither refusal disturbs the accepted change before it, which the save below writes
    // as 90.
    QVERIFY(!first.at(2)->setValue(u"noSuchKey"_s, 1));
    QVERIFY(!first.at(2)->setValue(u"fileRating"_s, u"not a number"_s));
    QVERIFY(reader.save());
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT fileAngel FROM ISPhotoFile WHERE fileID='B'"_s),
             QStringList{u"90"_s});
}

// Each row sets one attribute and names what must be read back. The expected variant carries the
// attribute's own type, because the test compares type IDs as well as values.
void TestISObjectStore::valuesKeepTheirTypes_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected"); // invalid: reads as unset

    // The moment ends in 456 milliseconds, so a store that kept whole seconds would fail the date
    // row.
    const QDateTime taken = QDateTime::fromMSecsSinceEpoch(1'650'000'123'456LL, Qt::UTC);
    QTest::newRow("text") << u"fileDisplayName"_s << QVariant(u"Café.jpg"_s)
                          << QVariant(u"Café.jpg"_s);
    // Looked for and none found, as against never looked for.
    QTest::newRow("empty text is set")
        << u"fileCaptureDate"_s << QVariant(u""_s) << QVariant(u""_s);
    QTest::newRow("null text is unset")
        << u"fileCaptureDate"_s << QVariant(QString()) << QVariant();
    QTest::newRow("int") << u"fileAngel"_s << QVariant(270) << QVariant(270);
    // The value goes in as a 64-bit integer and must come out as an int, the type of this
    // attribute; the fileSize row given an int checks the opposite direction.
    QTest::newRow("int from a long") << u"fileAngel"_s << QVariant(qint64(-90)) << QVariant(-90);
    QTest::newRow("zero is set") << u"fileAngel"_s << QVariant(0) << QVariant(0);
    // 1 << 40 is 1099511627776, far outside 32 bits, so a narrowing anywhere on the way would
    // show.
    QTest::newRow("int64") << u"fileSize"_s << QVariant(qint64(1) << 40)
                           << QVariant(qint64(1) << 40);
    QTest::newRow("int64 from an int") << u"fileSize"_s << QVariant(7) << QVariant(qint64(7));
    QTest::newRow("unset number") << u"fileFormat"_s << QVariant() << QVariant();
    QTest::newRow("date") << u"fileDeletionDate"_s << QVariant(taken) << QVariant(taken);
    QTest::newRow("invalid date is unset")
        << u"fileDeletionDate"_s << QVariant(QDateTime()) << QVariant();
}

// Follows one value through the places it can be read from: the record it was set on, a fetch from
// the file in another context, and an enumeration in a child context.
void TestISObjectStore::valuesKeepTheirTypes()
{
    QFETCH(QString, attribute);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);

    // The QTest macros return from the function they stand in, here the lambda. A failed check is
    // recorded, but the test body goes on to the next place.
    auto check = [&](const ISManagedObject &record, const char *where) {
        const QVariant read = record.value(attribute);
        QVERIFY2(read.isValid() == expected.isValid(), where);
        // For an unset attribute there is no type or value left to compare.
        if (!expected.isValid())
            return;
        QVERIFY2(read.typeId() == expected.typeId(), where);
        QVERIFY2(read == expected, where);
        // An empty text stays apart from an unset one.
        QVERIFY2(read.isNull() == expected.isNull(), where);
    };

    ISPhotoFile *photo = addPhoto(m_main.get(), u"P1"_s);
    QVERIFY(photo->setValue(attribute, value));
    check(*photo, "in memory");
    QVERIFY(m_main->save());

    ISManagedObjectContext reader(m_coordinator.get());
    const QList<ISPhotoFile *> fetched = reader.fetch<ISPhotoFile>();
    QCOMPARE(fetched.size(), 1);
    check(*fetched.constFirst(), "fetched");
    ISManagedObjectContext child(m_main.get());
    // An enumeration that visits nothing also succeeds, and the check inside it would then not
    // have run; this flag rules that out.
    bool seen = false;
    QVERIFY(child.enumerate<ISPhotoFile>([&](const ISPhotoFile &record) {
        check(record, "enumerated");
        seen = true;
        return true;
    }));
    QVERIFY(seen);

    // Setting the value it holds again changes nothing.
    QVERIFY(fetched.constFirst()->setValue(attribute, value));
    // The comparison has to be made after conversion: in the row that passes the 64-bit number
    // -90, the record holds the int -90, and setting the 64-bit one again must still count as no
    // change.
    QVERIFY(!reader.hasChanges());
    // Nor does the rest of the record lose its values.
    QCOMPARE(fetched.constFirst()->fileID(), u"P1"_s);
    QCOMPARE(fetched.constFirst()->fileUTI(), u"public.jpeg"_s);
    // The rows for fileSize replaced the size itself, for example with 7; in the other rows it
    // must still be the 100 that addPhoto gave.
    QCOMPARE(fetched.constFirst()->fileSize(),
             attribute == u"fileSize" ? expected.toLongLong() : qint64(100));
}

// The rows are written against the one photo the test below creates: ID P1, rating 1, public.png,
// size 100, an empty capture date, a deletion date, and neither an angle nor an original path.
void TestISObjectStore::matcherReadsRecordsAsValues_data()
{
    QTest::addColumn<ISPredicate>("predicate");
    QTest::addColumn<bool>("expected");

    const QDateTime deleted = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);
    QTest::newRow("text =") << ISPredicate::equal(u"fileUTI"_s, u"public.png"_s) << true;
    QTest::newRow("text = other") << ISPredicate::equal(u"fileUTI"_s, u"public.jpeg"_s) << false;
    QTest::newRow("text in") << ISPredicate::in(u"fileID"_s, QStringList{u"X"_s, u"P1"_s}) << true;
    QTest::newRow("text in, not") << ISPredicate::in(u"fileID"_s, QStringList{u"X"_s}) << false;
    // The operand is text and the attribute a number, so the operand has to be converted before
    // comparing: the text 1 matches the rating 1.
    QTest::newRow("number as text") << ISPredicate::equal(u"fileRating"_s, u"1"_s) << true;
    QTest::newRow("number in") << ISPredicate::in(u"fileSize"_s, QVariantList{5, 100}) << true;
    // An equality with null matches an unset value, unlike a plain = NULL in SQL, which is true
    // for no row. The next row shows that unset does not match 0 either.
    QTest::newRow("unset number = null") << ISPredicate::equal(u"fileAngel"_s, QVariant()) << true;
    QTest::newRow("unset number = 0") << ISPredicate::equal(u"fileAngel"_s, 0) << false;
    QTest::newRow("empty text is set") << ISPredicate::isSet(u"fileCaptureDate"_s) << true;
    QTest::newRow("unset text") << ISPredicate::isSet(u"fileOriginalPath"_s) << false;
    QTest::newRow("date =") << ISPredicate::equal(u"fileDeletionDate"_s, deleted) << true;
    // toOffsetFromUtc(3600) shifts the clock reading by one hour but names the same moment, so
    // dates must be compared as moments and not as written.
    QTest::newRow("date = in another zone")
        << ISPredicate::equal(u"fileDeletionDate"_s, deleted.toOffsetFromUtc(3600)) << true;
    QTest::newRow("date, a moment later")
        << ISPredicate::equal(u"fileDeletionDate"_s, deleted.addMSecs(1)) << false;
    // The rating term holds and the type term does not, as the photo is a PNG. Both must hold for
    // a match.
    QTest::newRow("all terms") << (ISPredicate::equal(u"fileRating"_s, 1) &&
                                   ISPredicate::equal(u"fileUTI"_s, u"public.jpeg"_s))
                               << false;
}

void TestISObjectStore::matcherReadsRecordsAsValues()
{
    QFETCH(ISPredicate, predicate);
    QFETCH(bool, expected);

    ISPhotoFile *photo = addPhoto(m_main.get(), u"P1"_s, 1, u"public.png"_s, 100);
    photo->setFileCaptureDate(u""_s);
    photo->setFileDeletionDate(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC));
    QVERIFY(m_main->save());

    // The record as fetched, and its values as a change carries them, match alike; so does the
    // store's SQL.
    ISManagedObjectContext reader(m_coordinator.get());
    const QList<ISPhotoFile *> fetched = reader.fetch<ISPhotoFile>();
    QCOMPARE(fetched.size(), 1);
    const ISPhotoFile &record = *fetched.constFirst();
    QList<QVariant> values;
    // The values are laid out in the entity's attribute order. matches takes them as a bare
    // pointer without a length, so the list needs one entry for each attribute, unset ones
    // included.
    for (int i = 0; i < record.entity().attributeCount(); ++i)
        values.append(record.valueAt(i));
    const ISPredicate::Matcher matcher(predicate, record.entity());
    QCOMPARE(matcher.matches(record), expected);
    QCOMPARE(matcher.matches(values.constData()), expected);
    // The same predicate is now answered by a fetch, so the matcher's two forms and the store must
    // agree on whether the one photo matches.
    QCOMPARE(reader.fetch<ISPhotoFile>(predicate).size(), expected ? 1 : 0);
}

void TestISObjectStore::fetchLimitCountsUnsavedChanges()
{
    for (const QString &id : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
        addPhoto(m_main.get(), id, 1);
    QVERIFY(m_main->save());
    const QList<ISPhotoFile *> all = m_main->fetch<ISPhotoFile>();
    QCOMPARE(all.size(), 4);
    // Unsaved: A deleted, B no longer a favourite, a new favourite E.
    m_main->deleteObject(all.at(0));
    all.at(1)->setFileRating(0);
    addPhoto(m_main.get(), u"E"_s, 1);
    const ISPredicate favourites = ISPredicate::equal(u"fileRating"_s, 1);
    // The file still holds A to D with rating 1. A limit of 2 applied there first would pick A and
    // B, both of which drop out through the unsaved changes, and return nothing. The limit has to
    // count what is left after those changes.
    QCOMPARE(ids(m_main->fetch<ISPhotoFile>(favourites, 2)), (QStringList{u"C"_s, u"D"_s}));
    // E is not saved yet and follows the stored records, so it takes the third place after C and
    // D.
    QCOMPARE(ids(m_main->fetch<ISPhotoFile>(favourites, 3)), (QStringList{u"C"_s, u"D"_s, u"E"_s}));
    QCOMPARE(ids(m_main->fetch<ISPhotoFile>(favourites)), (QStringList{u"C"_s, u"D"_s, u"E"_s}));
    // The empty predicate matches all photos. A is deleted, so the first one is B, whose changed
    // rating does not matter here.
    QCOMPARE(ids(m_main->fetch<ISPhotoFile>({}, 1)), QStringList{u"B"_s});
}

// A row gives a predicate format, the arguments for its %@ placeholders in order, the entity to
// fetch and the names expected back in store order.
void TestISObjectStore::predicates_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QStringList>("expected"); // fileID, or albumName for albums

    // Pasted into SQL between single quotes, this text would end the literal and add a condition
    // that is true for all rows. It must act as plain text throughout.
    const QString hostile = u"x' OR 1=1 --"_s;
    // The arguments name P3 before P1, yet the result is P1, P3: the order comes from the store
    // and not from the list. The unknown ID simply matches nothing.
    QTest::newRow("fileID in") << u"fileID in %@"_s
                               << QVariantList{QStringList{u"P3"_s, u"P1"_s, u"nope"_s}}
                               << u"ISPhotoFile"_s << QStringList{u"P1"_s, u"P3"_s};
    // An empty list is a valid argument that matches no record, not an error.
    QTest::newRow("fileID in, empty list")
        << u"fileID in %@"_s << QVariantList{QStringList{}} << u"ISPhotoFile"_s << QStringList{};
    QTest::newRow("fileID =") << u"fileID = %@"_s << QVariantList{u"P2"_s} << u"ISPhotoFile"_s
                              << QStringList{u"P2"_s};
    QTest::newRow("fileRating = number") << u"fileRating = %@"_s << QVariantList{1}
                                         << u"ISPhotoFile"_s << QStringList{u"P2"_s, u"P3"_s};
    QTest::newRow("fileUTI =") << u"fileUTI = %@"_s << QVariantList{u"public.png"_s}
                               << u"ISPhotoFile"_s << QStringList{u"P3"_s};
    QTest::newRow("hostile fileID")
        << u"fileID = %@"_s << QVariantList{hostile} << u"ISPhotoFile"_s << QStringList{};
    QTest::newRow("hostile fileID in")
        << u"fileID in %@"_s << QVariantList{QStringList{u"\"]') OR 1=1 --"_s, hostile}}
        << u"ISPhotoFile"_s << QStringList{};
    QTest::newRow("albumName =") << u"albumName = %@"_s << QVariantList{u"Holiday"_s}
                                 << u"ISAlbum"_s << QStringList{u"Holiday"_s};
    // Album A2 really has this name, so the row shows that such text is still found when it is
    // equal, and not merely that it does no harm.
    QTest::newRow("albumName hostile, exact")
        << u"albumName = %@"_s << QVariantList{hostile} << u"ISAlbum"_s << QStringList{hostile};
    QTest::newRow("albumName drop table")
        << u"albumName = %@"_s << QVariantList{u"a'); DROP TABLE ISAlbum; --"_s} << u"ISAlbum"_s
        << QStringList{};
    QTest::newRow("albumID =") << u"albumID = %@"_s << QVariantList{u"A2"_s} << u"ISAlbum"_s
                               << QStringList{hostile};
    QTest::newRow("albumID in") << u"albumID in %@"_s << QVariantList{QStringList{u"A2"_s, u"A1"_s}}
                                << u"ISAlbum"_s << QStringList{u"Holiday"_s, hostile};
    QTest::newRow("albumID && fileID in")
        << u"albumID = %@ && fileID in %@"_s << QVariantList{u"A1"_s, QStringList{u"P1"_s, u"P3"_s}}
        << u"ISAlbumFile"_s << QStringList{u"P1"_s, u"P3"_s};
    // P1 is a member of both albums, so a result with P1 once shows that the album term was
    // applied too.
    QTest::newRow("albumID && fileID =")
        << u"albumID = %@ && fileID = %@"_s << QVariantList{u"A2"_s, u"P1"_s} << u"ISAlbumFile"_s
        << QStringList{u"P1"_s};
    QTest::newRow("albumID && hostile fileID")
        << u"albumID = %@ && fileID = %@"_s << QVariantList{u"A1"_s, hostile} << u"ISAlbumFile"_s
        << QStringList{};
}

// Every predicate form in use, against stored rows (SQL) and against unsaved records (evaluated in
// memory): both must give the same answer.
void TestISObjectStore::predicates()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, entity);
    QFETCH(QStringList, expected);

    const std::optional<ISPredicate> predicate = ISPredicate::withFormat(format, arguments);
    QVERIFY(predicate);
    const QString hostile = u"x' OR 1=1 --"_s;
    // In the first pass the records are saved and a new context fetches them, so the store has to
    // find them. In the second they stay pending in the context that inserted them. The expected
    // list is the same for both.
    for (const bool saved : {true, false}) {
        auto context = std::make_unique<ISManagedObjectContext>(m_coordinator.get());
        addPhoto(context.get(), u"P1"_s, 0);
        addPhoto(context.get(), u"P2"_s, 1);
        addPhoto(context.get(), u"P3"_s, 1, u"public.png"_s);
        const QList<std::pair<QString, QString>> albums{{u"A1"_s, u"Holiday"_s},
                                                        {u"A2"_s, hostile}};
        for (const auto &[id, name] : albums) {
            ISAlbum *album = context->insertNewObject<ISAlbum>();
            album->setAlbumID(id);
            album->setAlbumName(name);
        }
        const QList<std::pair<QString, QString>> members{
            {u"A1"_s, u"P1"_s}, {u"A1"_s, u"P2"_s}, {u"A1"_s, u"P3"_s}, {u"A2"_s, u"P1"_s}};
        for (const auto &[album, photo] : members) {
            ISAlbumFile *member = context->insertNewObject<ISAlbumFile>();
            member->setAlbumID(album);
            member->setFileID(photo);
        }
        if (saved) {
            QVERIFY(context->save());
            // Replacing the context drops the records it held in memory; otherwise the fetch could
            // be answered without reading the file.
            context = std::make_unique<ISManagedObjectContext>(m_coordinator.get());
        }
        ISError error;
        // The entity differs from row to row, so the fetch goes by entity name rather than by
        // record type. The 0 means no limit.
        const auto records = context->executeFetchRequest({entity, *predicate, 0}, &error);
        QVERIFY2(records, qPrintable(error.description));
        QStringList actual;
        for (const ISManagedObject *record : *records)
            actual.append(
                record->value(entity == u"ISAlbum"_s ? u"albumName"_s : u"fileID"_s).toString());
        QCOMPARE(actual, expected);
        if (saved) {
            // Nothing the values said was run: every table is whole.
            QCOMPARE(ISStoreTest::query(m_path, u"SELECT count(*) FROM ISAlbum"_s),
                     QStringList{u"2"_s});
            QCOMPARE(ISStoreTest::query(m_path, u"SELECT count(*) FROM ISPhotoFile"_s),
                     QStringList{u"3"_s});
            // Empties the tables between the passes. Without it the second pass would find the
            // stored P1 as well as the pending one and report it twice.
            QVERIFY(ISStoreTest::exec(m_path, u"DELETE FROM ISPhotoFile; DELETE FROM ISAlbum; "
                                              u"DELETE FROM ISAlbumFile;"_s));
        }
    }
}

void TestISObjectStore::unknownAttributeFailsTheFetch()
{
    addPhoto(m_main.get(), u"P1"_s);
    QVERIFY(m_main->save());
    ISError error;
    // The attribute name itself carries SQL here. The fetch must fail with an error of the store's
    // own domain instead of taking the name into a query.
    QVERIFY(!m_main->executeFetchRequest(
        {u"ISPhotoFile"_s, ISPredicate::equal(u"fileID\" OR 1=1 --"_s, u"x"_s), 0}, &error));
    QCOMPARE(error.domain, u"ISObjectStoreErrorDomain"_s);
    QVERIFY(!m_main->executeFetchRequest({u"NoSuchEntity"_s, {}, 0}));
    // The attribute exists but the text one is no number. That fails the whole fetch, rather than
    // quietly matching nothing.
    QVERIFY(!m_main->executeFetchRequest(
        {u"ISPhotoFile"_s, ISPredicate::equal(u"fileRating"_s, u"one"_s), 0}));
    // The typed fetch returns a plain list, so a caller sees just an empty result here, while the
    // result of executeFetchRequest can be tested for failure.
    QVERIFY(m_main->fetch<ISAlbum>(ISPredicate::equal(u"fileID"_s, u"P1"_s)).isEmpty());
    // withFormat gives no predicate for a literal in the format, for OR, or for an in whose
    // argument is not a list. Values come in through %@ alone, and terms are joined by &&.
    QVERIFY(!ISPredicate::withFormat(u"fileID = 'x'"_s, {}));
    QVERIFY(!ISPredicate::withFormat(u"fileID = %@ OR fileID = %@"_s, {u"a"_s, u"b"_s}));
    QVERIFY(!ISPredicate::withFormat(u"fileID in %@"_s, {u"not a list"_s}));
}

void TestISObjectStore::childSeesParentUnsavedChanges()
{
    for (const QString &id : {u"P1"_s, u"P2"_s, u"P3"_s})
        addPhoto(m_main.get(), id);
    QVERIFY(m_main->save());
    const QList<ISPhotoFile *> photos = m_main->fetch<ISPhotoFile>();
    photos.at(0)->setFileAngel(90);     // changed
    m_main->deleteObject(photos.at(1)); // deleted
    photos.at(2)->setFileRating(1);     // now a favourite
    addPhoto(m_main.get(), u"P4"_s);    // inserted

    QStringList all;
    QStringList favourites;
    // The starting values of angle and childHadChanges are the opposite of a pass, so a worker
    // that never got to its reads fails the checks below.
    int angle = -1;
    bool childHadChanges = true;
    // The child is created, used and destroyed on the worker thread. Results are copied out as
    // strings and numbers, since the record pointers belong with the child and must not be used
    // after it.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        ISManagedObjectContext child(m_main.get());
        const QList<ISPhotoFile *> fetched = child.fetch<ISPhotoFile>();
        all = ids(fetched);
        if (!fetched.isEmpty())
            angle = fetched.constFirst()->fileAngel();
        favourites = ids(child.fetch<ISPhotoFile>(ISPredicate::equal(u"fileRating"_s, 1)));
        childHadChanges = child.hasChanges();
    }));
    worker->start();
    // The main thread is blocked here while the child reads, so the child's fetch must not depend
    // on the main thread's event loop. Once wait returns, the results can be read without a lock.
    QVERIFY(worker->wait());
    QCOMPARE(all, (QStringList{u"P1"_s, u"P3"_s, u"P4"_s}));
    QCOMPARE(angle, 90);
    // P3 became a favourite in the main context's memory alone; the file still has its rating as
    // 0. The child must match the predicate against the unsaved value.
    QCOMPARE(favourites, QStringList{u"P3"_s});
    QVERIFY(!childHadChanges);
    // The file itself is unchanged until the main context saves.
    QCOMPARE(storedPhotoIDs(), (QStringList{u"P1"_s, u"P2"_s, u"P3"_s}));
}

void TestISObjectStore::bigFetchKeepsOrderAndUnsavedChanges()
{
    // Enough rows that a fetch fills its records on several threads.
    constexpr int kCount = 20000;
    QStringList expected;
    for (int i = 0; i < kCount; ++i) {
        // The IDs count down from P020000 to P000001, so alphabetical order is the reverse of
        // insertion order. A fetch that sorted by ID, or put the parts of its work together in the
        // wrong order, would not give the expected list.
        const QString id = u"P%1"_s.arg(kCount - i, 6, 10, QChar(u'0'));
        addPhoto(m_main.get(), id, i % 5, u"public.jpeg"_s, 1000 + i);
        expected.append(id);
    }
    QVERIFY(m_main->save());

    ISManagedObjectContext reader(m_coordinator.get());
    const QList<ISPhotoFile *> first = reader.fetch<ISPhotoFile>();
    QCOMPARE(ids(first), expected);
    for (int i = 0; i < kCount; ++i) {
        QCOMPARE(first.at(i)->fileRating(), i % 5);
        QCOMPARE(first.at(i)->fileSize(), qint64(1000 + i));
        QVERIFY(first.at(i)->filePath().endsWith(u"/ISF.package/"_s + expected.at(i) + u".ISF"_s));
    }

    // A changed record keeps its unsaved value, a deleted one is left out, the others are the
    // same records again.
    first.at(15000)->setFileRating(4);
    first.at(14000)->setFileSize(7);
    reader.deleteObject(first.at(12000));
    const QList<ISPhotoFile *> again = reader.fetch<ISPhotoFile>();
    QList<ISPhotoFile *> kept = first;
    kept.removeAt(12000);
    // This compares pointers: the second fetch must return the same record objects, in the same
    // order, less the deleted one.
    QCOMPARE(again, kept);
    // With index 12000 gone, later records move down by one: 15000 is now at 14999, 14000 at
    // 13999, and position 16000 holds the former 16001 with size 17001.
    QCOMPARE(again.at(14999)->fileRating(), 4);
    QCOMPARE(again.at(13999)->fileSize(), qint64(7));
    QCOMPARE(again.at(16000)->fileSize(), qint64(1000 + 16001));
}

// Builds a row for each pairing of a case and a batch size, except those a batch visitor could not
// stop exactly. A limit or stopAfter of 0 means there is none.
void TestISObjectStore::enumerationSeesWhatAFetchSees_data()
{
    QTest::addColumn<bool>("inChild");
    QTest::addColumn<bool>("favouritesOnly");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<int>("batchSize");
    QTest::addColumn<QStringList>("expected");

    // Saved P1..P5; unsaved in the main context: P1 turned, P2 deleted, P3 a favourite, P6 new
    // favourite. A child adds its own: P4 a favourite, P7 new.
    struct Case
    {
        const char *name;
        bool inChild;
        bool favouritesOnly;
        int limit;
        int stopAfter;
        QStringList expected;
    };
    const Case cases[] = {
        {"main, all", false, false, 0, 0, {u"P1"_s, u"P3"_s, u"P4"_s, u"P5"_s, u"P6"_s}},
        {"main, favourites", false, true, 0, 0, {u"P3"_s, u"P6"_s}},
        {"child, all", true, false, 0, 0, {u"P1"_s, u"P3"_s, u"P4"_s, u"P5"_s, u"P6"_s, u"P7"_s}},
        {"child, favourites", true, true, 0, 0, {u"P3"_s, u"P4"_s, u"P6"_s}},
        {"child, limit", true, false, 3, 0, {u"P1"_s, u"P3"_s, u"P4"_s}},
        {"child, stopped", true, false, 0, 2, {u"P1"_s, u"P3"_s}},
    };
    // One record at a time (0), and in batches seen only after the fetch, on another thread
    // than the child's, once the child has gone. A batch visitor stops between batches, so the
    // stopped case takes batches that end where it stops.
    for (const Case &c : cases) {
        // 64 is more than the records of any case, so everything arrives in one batch, while 1 and
        // 2 split the result and test the seams between batches.
        for (const int batchSize : {0, 1, 2, 64}) {
            // The stopped case ends after 2 records. A batch of 64 would hand over the whole
            // result before the visitor could answer, so that pairing is left out.
            if (c.stopAfter > 0 && batchSize > c.stopAfter)
                continue;
            QTest::addRow("%s, batches of %d", c.name, batchSize)
                << c.inChild << c.favouritesOnly << c.limit << c.stopAfter << batchSize
                << c.expected;
        }
    }
}

// Runs one request as an enumeration and then as a plain fetch in the same context, and compares
// both with the expected IDs. Batches are kept and read after the context has done its work.
void TestISObjectStore::enumerationSeesWhatAFetchSees()
{
    QFETCH(bool, inChild);
    QFETCH(bool, favouritesOnly);
    QFETCH(int, limit);
    QFETCH(int, stopAfter);
    QFETCH(int, batchSize);
    QFETCH(QStringList, expected);

    for (const QString &id : {u"P1"_s, u"P2"_s, u"P3"_s, u"P4"_s, u"P5"_s})
        addPhoto(m_main.get(), id);
    QVERIFY(m_main->save());
    const QList<ISPhotoFile *> photos = m_main->fetch<ISPhotoFile>();
    photos.at(0)->setFileAngel(90);
    m_main->deleteObject(photos.at(1));
    photos.at(2)->setFileRating(1);
    addPhoto(m_main.get(), u"P6"_s, 1);

    const ISFetchRequest request{
        ISPhotoFile::entityName(),
        favouritesOnly ? ISPredicate::equal(u"fileRating"_s, 1) : ISPredicate(), limit};
    QStringList seen;
    QStringList fetched;
    QList<int> seenAngles;
    QList<int> fetchedAngles;
    QList<ISRecordBatch> batches;
    bool enumerated = false;
    // Returns false on the record that reaches stopAfter: with 2, the first record gives 1 < 2 and
    // goes on, the second ends the visit.
    auto see = [&](const ISManagedObject &record) {
        const auto &photo = static_cast<const ISPhotoFile &>(record);
        seen.append(photo.fileID());
        seenAngles.append(photo.fileAngel());
        return stopAfter == 0 || seen.size() < stopAfter;
    };
    auto run = [&](ISManagedObjectContext *context) {
        if (batchSize == 0) {
            enumerated = context->enumerateFetchRequest(request, see);
        } else {
            qsizetype records = 0;
            enumerated = context->enumerateFetchRequestInBatches(
                request, batchSize, [&](const ISRecordBatch &batch) {
                    // The batch is kept beyond the callback and, in the child cases, beyond the
                    // child and its thread. It must hold its records' values itself instead of
                    // pointing into the context.
                    batches.append(batch);
                    // Stopping is decided by the number of records received. With batches of 1 and
                    // stopAfter 2, the second batch brings the count to 2 and ends the
                    // enumeration.
                    records += batch.size();
                    return stopAfter == 0 || records < stopAfter;
                });
        }
        if (const auto records = context->executeFetchRequest(request)) {
            for (const ISManagedObject *record : *records) {
                // IDs and angles are copied at once because a child's records are gone when run
                // has returned and the child is destroyed.
                fetched.append(static_cast<const ISPhotoFile *>(record)->fileID());
                fetchedAngles.append(static_cast<const ISPhotoFile *>(record)->fileAngel());
            }
        }
    };
    if (inChild) {
        std::unique_ptr<QThread> worker(QThread::create([&] {
            ISManagedObjectContext child(m_main.get());
            // P4 was saved by the main context and is visible to the child, so the list is not
            // empty and constFirst is valid. This change and P7 exist in the child alone.
            child.fetch<ISPhotoFile>(ISPredicate::equal(u"fileID"_s, u"P4"_s))
                .constFirst()
                ->setFileRating(1);
            addPhoto(&child, u"P7"_s);
            run(&child);
        }));
        worker->start();
        QVERIFY(worker->wait());
    } else {
        run(m_main.get());
    }
    QVERIFY(enumerated);
    for (const ISRecordBatch &batch : std::as_const(batches)) {
        QVERIFY(batch.size() <= batchSize);
        // A visitor's stop ends the batch's records too.
        const bool whole = batch.forEachRecord(see);
        // forEachRecord reports whether it ran to the end. With batches of 1 and stopAfter 2, the
        // first batch reads as whole and the second does not.
        QCOMPARE(whole, stopAfter == 0 || seen.size() < stopAfter);
    }
    QCOMPARE(seen, expected);
    // A stopped enumeration is shorter than the fetch on purpose: the fetch still returns six
    // photos, so the two are compared in the other cases only.
    if (stopAfter == 0) {
        QCOMPARE(seen, fetched);
        QCOMPARE(seenAngles, fetchedAngles);
    }
    // The angle 90 is an unsaved change of the main context to P1. Lists that start with P3 start
    // with an angle that was never set, read as 0.
    QCOMPARE(seenAngles.constFirst(), expected.constFirst() == u"P1"_s ? 90 : 0);
}

void TestISObjectStore::batchesHoldWhatTheStoreHolds()
{
    // Neighbours that share a repetitive text and some that do not, a missing text beside an
    // empty one, texts beyond ASCII, a size beyond 32 bits, dates with milliseconds.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'689'327'000'123, Qt::UTC);
    const struct
    {
        const char *id;
        const char *uti;
        QString name;
        qint64 size;
        bool thumbnail;
    } rows[] = {
        {"P1", "public.jpeg", u"a.jpg"_s, 100, true},
        {"P2", "public.jpeg", QString(), 0, false},
        {"P3", "public.png", u"Été à la mer.png"_s, qint64(5) << 32, true},
        {"P4", "public.jpeg", u""_s, 7, true},
        {"P5", "public.heic", u"写真.heic"_s, 9, false},
    };
    for (const auto &row : rows) {
        ISPhotoFile *photo = addPhoto(m_main.get(), QString::fromLatin1(row.id), 0,
                                      QString::fromLatin1(row.uti), row.size);
        // P2's null name is left unset, while P4's empty name is set. The two must stay
        // distinguishable in the batches.
        if (!row.name.isNull())
            photo->setFileDisplayName(row.name);
        if (row.thumbnail)
            photo->setFileThumbnail(u"/vault/IST.package/"_s + photo->fileID() + u".IST"_s);
        // Adding the size as milliseconds gives each photo a date of its own, so a date taken from
        // a neighbouring record would be noticed.
        photo->setFileModificationDate(date.addMSecs(photo->fileSize()));
    }
    QVERIFY(m_main->save());
    // An unsaved change rides along in the middle.
    m_main->fetch<ISPhotoFile>(ISPredicate::equal(u"fileID"_s, u"P3"_s))
        .constFirst()
        ->setFileUTI(u"public.tiff"_s);

    const QList<ISPhotoFile *> fetched = m_main->fetch<ISPhotoFile>();
    QCOMPARE(fetched.size(), qsizetype(std::size(rows)));
    QList<ISRecordBatch> batches;
    QVERIFY(m_main->enumerateInBatches<ISPhotoFile>(2, [&](const ISRecordBatch &batch) {
        batches.append(batch);
        return true;
    }));
    // Five photos in batches of 2 make batches of 2, 2 and 1.
    QCOMPARE(batches.size(), 3);
    // The index runs on across the batches, so the order between them is checked along with the
    // order within them.
    qsizetype next = 0;
    for (const ISRecordBatch &batch : std::as_const(batches)) {
        QVERIFY(batch.forEach<ISPhotoFile>([&](const ISPhotoFile &record) {
            const auto &row = rows[next];
            // Index 2 is P3, whose type was changed to public.tiff after the save. The batch must
            // carry that unsaved value in place of the stored public.png.
            const QString uti = next == 2 ? u"public.tiff"_s : QString::fromLatin1(row.uti);
            if (record.fileID() != QString::fromLatin1(row.id) || record.fileUTI() != uti ||
                record.fileDisplayName() != row.name ||
                record.fileDisplayName().isNull() != row.name.isNull() ||
                record.fileSize() != row.size || record.fileThumbnail().isNull() == row.thumbnail ||
                record.fileModificationDate() != date.addMSecs(row.size)) {
                qWarning("%s is not as saved", row.id);
                // On failure the QTest macros return without a value, which a visitor returning
                // bool cannot do. It prints the reason and returns false, and forEach then fails
                // the surrounding QVERIFY.
                return false;
            }
            const ISPhotoFile *expected = fetched.at(next++);
            // After the attributes with known values, the rest are compared with the fetched
            // record one by one, so those left unset are covered too.
            for (int i = 0; i < record.entity().attributeCount(); ++i) {
                const QVariant &value = record.valueAt(i);
                const QVariant &wanted = expected->valueAt(i);
                if (value.isValid() != wanted.isValid() || value != wanted) {
                    qWarning("%s of %s: %s, not %s",
                             qPrintable(record.entity().attributes().at(i).name),
                             qPrintable(expected->fileID()), qPrintable(value.toString()),
                             qPrintable(wanted.toString()));
                    return false;
                }
            }
            return true;
        }));
    }
    // Reaching 5 shows that no record was skipped: missing batches or records would otherwise pass
    // without a failed comparison.
    QCOMPARE(next, fetched.size());
}

// Separates three steps: the child's save hands its changes to the main context, the merge makes
// them visible there, and the main context's save writes them to the file.
void TestISObjectStore::childSaveReachesMainOnlyAfterMerge()
{
    addPhoto(m_main.get(), u"P1"_s);
    QVERIFY(m_main->save());
    ISPhotoFile *p1 = m_main->fetch<ISPhotoFile>().constFirst();
    p1->setFileAngel(180); // the main context's own unsaved change must survive the merge

    QList<ISSaveNotification> notifications;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        ISManagedObjectContext child(m_main.get());
        child.addDidSaveObserver(
            [&](const ISSaveNotification &notification) { notifications.append(notification); });
        addPhoto(&child, u"P2"_s);
        // The child changes the rating of the same photo whose angle is pending in the main
        // context. The merge must join the two changes attribute by attribute.
        child.fetch<ISPhotoFile>(ISPredicate::equal(u"fileID"_s, u"P1"_s))
            .constFirst()
            ->setFileRating(1);
        if (!child.save())
            return; // no notification: the count below fails
        // After its save the child still sees what it saved.
        if (ids(child.fetch<ISPhotoFile>()) != QStringList{u"P1"_s, u"P2"_s})
            notifications.clear();
    }));
    worker->start();
    QVERIFY(worker->wait());
    // The list is filled on the worker thread and read after wait has returned, so it needs no
    // mutex.
    QCOMPARE(notifications.size(), 1);
    QCOMPARE(notifications.constFirst().insertedObjects.size(), 1);
    QCOMPARE(notifications.constFirst().updatedObjects.size(), 1);

    // Not merged yet: the main context does not show the child's work.
    QCOMPARE(ids(m_main->fetch<ISPhotoFile>()), QStringList{u"P1"_s});
    QCOMPARE(p1->fileRating(), 0);
    QVERIFY(m_main->hasChanges());

    QVERIFY(m_main->mergeChangesFromContextDidSaveNotification(notifications.constFirst()));
    // The second merge of the same notification must succeed and change nothing; in particular P2
    // must not appear twice below.
    QVERIFY(m_main->mergeChangesFromContextDidSaveNotification(notifications.constFirst()));
    QCOMPARE(ids(m_main->fetch<ISPhotoFile>()), (QStringList{u"P1"_s, u"P2"_s}));
    QCOMPARE(p1->fileRating(), 1);
    QCOMPARE(p1->fileAngel(), 180);
    // Merging works in memory alone, so the file still holds just P1.
    QCOMPARE(storedPhotoIDs(), QStringList{u"P1"_s});

    QVERIFY(m_main->save());
    QCOMPARE(storedPhotoIDs(), (QStringList{u"P1"_s, u"P2"_s}));
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT fileRating, fileAngel FROM ISPhotoFile "
                                        u"WHERE fileID = 'P1'"_s),
             QStringList{u"1|180"_s});

    // A notification of another parent is refused.
    ISSaveNotification foreign = notifications.constFirst();
    // A notification names the context its child belongs to. With a different parentID the merge
    // returns false.
    foreign.parentID += 1000;
    QVERIFY(!m_main->mergeChangesFromContextDidSaveNotification(foreign));
}

void TestISObjectStore::mainSaveAppliesUnmergedChildSavesInOrder()
{
    addPhoto(m_main.get(), u"P1"_s);
    QVERIFY(m_main->save());
    // Two children change the same photo one after the other; the later save wins, whichever
    // notification is merged first, and only the attributes a child changed are carried over.
    // The main context's save applies what was not merged.
    QList<ISSaveNotification> notifications;
    // The first child sets rating 1 and angle 90, the second sets the angle to 270 and leaves the
    // rating alone. The file must end up with 1 and 270, one value from each.
    for (const int angle : {90, 270}) {
        ISManagedObjectContext child(m_main.get());
        child.addDidSaveObserver(
            [&](const ISSaveNotification &notification) { notifications.append(notification); });
        ISPhotoFile *photo = child.fetch<ISPhotoFile>().constFirst();
        if (angle == 90)
            photo->setFileRating(1);
        photo->setFileAngel(angle);
        QVERIFY(child.save());
    }
    {
        ISManagedObjectContext child(m_main.get());
        addPhoto(&child, u"P2"_s);
        QVERIFY(child.save()); // never merged explicitly
    }
    QCOMPARE(notifications.size(), 2);
    QVERIFY(notifications.at(0).sequence < notifications.at(1).sequence);
    // The merges are made in the wrong order deliberately. If the last merge won, the angle would
    // end as 90.
    QVERIFY(m_main->mergeChangesFromContextDidSaveNotification(notifications.at(1)));
    QVERIFY(m_main->mergeChangesFromContextDidSaveNotification(notifications.at(0)));
    QVERIFY(m_main->save());
    // A queried row comes back as one string, with its columns joined by a bar and NULL written as
    // <null>. P2's angle was never set.
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT fileID, fileRating, fileAngel FROM ISPhotoFile "
                                        u"ORDER BY pk"_s),
             (QStringList{u"P1|1|270"_s, u"P2|0|<null>"_s}));
    QVERIFY(!m_main->hasChanges());
}

void TestISObjectStore::concurrentChildSaves()
{
    // Four workers import at once while the main thread rates and saves; nothing is lost twice
    // or kept twice.
    addPhoto(m_main.get(), u"MAIN"_s);
    QVERIFY(m_main->save());
    constexpr int kWorkers = 4;
    constexpr int kPerWorker = 40;
    QList<ISSaveNotification> notifications;
    QMutex notificationsMutex;
    std::vector<std::unique_ptr<QThread>> workers;
    for (int w = 0; w < kWorkers; ++w) {
        // w is captured by value because the loop changes it while the threads are running. The
        // rest is captured by reference and outlives the threads' work, as the test waits for them
        // before it ends normally.
        workers.emplace_back(QThread::create([&, w] {
            ISManagedObjectContext child(m_main.get());
            child.addDidSaveObserver([&](const ISSaveNotification &notification) {
                // Four workers append to the same list, so the observer takes a lock around it.
                QMutexLocker locker(&notificationsMutex);
                notifications.append(notification);
            });
            for (int i = 0; i < kPerWorker; ++i) {
                addPhoto(&child, u"W%1-%2"_s.arg(w).arg(i));
                // Saves come at i = 9, 19, 29 and 39, so each worker makes 4 saves and the four
                // together send 16 notifications.
                if (i % 10 == 9) {
                    if (!child.save())
                        return; // a notification short: the count below fails
                    // The result is not used. The fetch is there to read through the main context
                    // while the main thread changes the rating and saves.
                    child.fetch<ISPhotoFile>(ISPredicate::equal(u"fileRating"_s, 1));
                }
            }
        }));
        workers.back()->start();
    }
    ISPhotoFile *mainPhoto = m_main->fetch<ISPhotoFile>().constFirst();
    for (int i = 0; i < 20; ++i) {
        mainPhoto->setFileRating(i % 2);
        // A main save may also take in child saves that have arrived by then, so how many it
        // writes varies from run to run. The checks wait until everything is merged and saved.
        QVERIFY(m_main->save());
    }
    for (auto &worker : workers)
        QVERIFY(worker->wait());
    for (const ISSaveNotification &notification : std::as_const(notifications))
        QVERIFY(m_main->mergeChangesFromContextDidSaveNotification(notification));
    QVERIFY(m_main->save());
    QCOMPARE(notifications.size(), kWorkers * kPerWorker / 10);
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT count(*), count(DISTINCT fileID) FROM "
                                        u"ISPhotoFile"_s),
             QStringList{u"%1|%1"_s.arg(kWorkers * kPerWorker + 1)});
    QCOMPARE(m_main->fetch<ISPhotoFile>().size(), kWorkers * kPerWorker + 1);
}

void TestISObjectStore::failedSaveLeavesCatalogueIntact()
{
    for (const QString &id : {u"P1"_s, u"P2"_s, u"P3"_s})
        addPhoto(m_main.get(), id);
    QVERIFY(m_main->save());
    // A save that fails midway: the fourth of its statements is refused.
    QVERIFY(ISStoreTest::exec(m_path, u"CREATE TRIGGER poison BEFORE INSERT ON ISPhotoFile WHEN "
                                      u"NEW.fileID = 'POISON' BEGIN SELECT RAISE(ABORT, 'no'); "
                                      u"END;"_s));
    const QList<ISPhotoFile *> photos = m_main->fetch<ISPhotoFile>();
    photos.at(0)->setFileRating(1);
    m_main->deleteObject(photos.at(1));
    addPhoto(m_main.get(), u"P4"_s);
    addPhoto(m_main.get(), u"POISON"_s);
    ISError error;
    QVERIFY(!m_main->save(&error));
    QCOMPARE(error.domain, u"ISObjectStoreErrorDomain"_s);
    QCOMPARE(error.code, int(ISErrors::StoreSaveFailed));
    QVERIFY(!error.description.isEmpty());

    QCOMPARE(ISStoreTest::query(m_path, u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});
    // P1's rating is still 0, P2 is still there and P4 is not: the statements that went through
    // were taken back with the refused one.
    QCOMPARE(
        ISStoreTest::query(m_path, u"SELECT fileID, fileRating FROM ISPhotoFile ORDER BY pk"_s),
        (QStringList{u"P1|0"_s, u"P2|0"_s, u"P3|0"_s}));
    // The context must go on treating its changes as unsaved, or the next save would have nothing
    // to write.
    QVERIFY(m_main->hasChanges());

    // The changes are kept and go in whole once the obstacle is gone.
    QVERIFY(ISStoreTest::exec(m_path, u"DROP TRIGGER poison;"_s));
    QVERIFY(m_main->save(&error));
    QCOMPARE(
        ISStoreTest::query(m_path, u"SELECT fileID, fileRating FROM ISPhotoFile ORDER BY pk"_s),
        (QStringList{u"P1|1"_s, u"P3|0"_s, u"P4|0"_s, u"POISON|0"_s}));
    QVERIFY(!m_main->hasChanges());
}

// A refused save's changes undone by their scope: the records read as stored again, at the same
// addresses, and a later save writes nothing of them; what was pending before the scope and what
// a child saved meanwhile are written.
void TestISObjectStore::rollbackUndoesTheScopeOnly()
{
    for (const QString &id : {u"P1"_s, u"P2"_s, u"P3"_s, u"P4"_s})
        addPhoto(m_main.get(), id);
    QVERIFY(m_main->save());
    QList<ISPhotoFile *> photos = m_main->fetch<ISPhotoFile>();
    QCOMPARE(photos.size(), 4);
    ISPhotoFile *p1 = photos.at(0);
    ISPhotoFile *p2 = photos.at(1);
    ISPhotoFile *p3 = photos.at(2);
    ISPhotoFile *p4 = photos.at(3);
    // Pending before the scope: a saved record changed, a new one inserted.
    p4->setFileSize(400);
    ISPhotoFile *earlier = addPhoto(m_main.get(), u"E1"_s);

    auto child = std::make_unique<ISManagedObjectContext>(m_main.get());
    // The trigger refuses any update, so the later save fails on a changed photo although its
    // insertions and deletions would be accepted.
    QVERIFY(ISStoreTest::exec(m_path, u"CREATE TRIGGER refuse BEFORE UPDATE ON ISPhotoFile "
                                      u"BEGIN SELECT RAISE(ABORT, 'no'); END;"_s));
    // From here on the scope has to remember how each record stood before its first change within
    // it.
    ISManagedObjectContext::ChangeScope scope(m_main.get());
    p1->setFileRating(1);
    p1->setFileSize(111);
    m_main->deleteObject(p2);
    p3->setFileRating(1);
    // P3 is changed and then deleted inside the scope, so the rollback has to undo both: the
    // record returns, and with rating 0.
    m_main->deleteObject(p3);
    p4->setFileRating(1);
    // The size was pending as 400 and is now 444. Undoing must give 400, not the stored 100.
    p4->setFileSize(444);
    earlier->setFileRating(1);
    // E1 exists nowhere but in this context, so bringing it back means making it a pending
    // insertion again.
    m_main->deleteObject(earlier);
    ISPhotoFile *inserted = addPhoto(m_main.get(), u"N1"_s);
    // A child's save reaches the main context within the scope: not the scope's to undo.
    {
        const QList<ISPhotoFile *> seen =
            child->fetch<ISPhotoFile>(ISPredicate::equal(u"fileID"_s, u"P1"_s));
        QCOMPARE(seen.size(), 1);
        seen.at(0)->setFileAngel(90);
        addPhoto(child.get(), u"C1"_s);
        QVERIFY(child->save());
        // The notification is built by hand, with empty object lists and the highest possible
        // sequence number. That the child's angle arrives all the same, as checked below, means
        // the merge draws on the saves the main context has received and not on these lists.
        QVERIFY(m_main->mergeChangesFromContextDidSaveNotification(
            {child->contextID(), m_main->contextID(), ~quint64(0), {}, {}, {}}));
    }
    QCOMPARE(p1->fileAngel(), 90);
    // The refused save leaves the changes pending, the state in which a caller would roll back.
    QVERIFY(!m_main->save());
    scope.rollback();

    QCOMPARE(p1->fileRating(), 0);
    QCOMPARE(p1->fileSize(), qint64(100));
    // P1 mixes both sources: its rating and size return to the stored values, while the angle
    // saved by the child stays.
    QCOMPARE(p1->fileAngel(), 90);
    QVERIFY(!p2->isDeleted());
    QVERIFY(!p3->isDeleted());
    QCOMPARE(p3->fileRating(), 0);
    QCOMPARE(p4->fileRating(), 0);
    QCOMPARE(p4->fileSize(), qint64(400));
    // P4 still counts as updated, because its size of 400 has not been written yet.
    QVERIFY(p4->isUpdated());
    QVERIFY(earlier->isInserted());
    QCOMPARE(earlier->fileRating(), 0);
    // The record inserted in the scope is taken out by marking it deleted, and its pointer can
    // still be asked afterwards.
    QVERIFY(inserted->isDeleted());
    photos = m_main->fetch<ISPhotoFile>();
    QCOMPARE(ids(photos), (QStringList{u"P1"_s, u"P2"_s, u"P3"_s, u"P4"_s, u"E1"_s, u"C1"_s}));
    // Pointers taken before the scope must go on naming the live records after the rollback, so
    // addresses are compared and not just IDs.
    QCOMPARE(photos.mid(0, 5), (QList<ISPhotoFile *>{p1, p2, p3, p4, earlier}));

    QVERIFY(ISStoreTest::exec(m_path, u"DROP TRIGGER refuse;"_s));
    ISError error;
    QVERIFY2(m_main->save(&error), qPrintable(error.description));
    QVERIFY(!m_main->hasChanges());
    // coalesce shows an unset angle as 0, which leaves the child's 90 on P1 as the one angle that
    // stands out.
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT fileID, fileRating, fileSize, "
                                        u"coalesce(fileAngel, 0) FROM ISPhotoFile ORDER BY pk"_s),
             (QStringList{u"P1|0|100|90"_s, u"P2|0|100|0"_s, u"P3|0|100|0"_s, u"P4|0|400|0"_s,
                          u"E1|0|100|0"_s, u"C1|0|100|0"_s}));
    // Nothing is left to undo once saved, and a record deleted by that save stays deleted.
    ISManagedObjectContext::ChangeScope later(m_main.get());
    m_main->deleteObject(p3);
    QVERIFY(m_main->save());
    // P3 was already removed from the file by the save above. Deleting it again inside the same
    // scope must not give the rollback a reason to bring it back.
    m_main->deleteObject(p3);
    later.rollback();
    QVERIFY(p3->isDeleted());
    // The first scope is rolled back a second time, after its remaining changes were saved. P4's
    // size of 400 must survive this.
    scope.rollback();
    QVERIFY(!m_main->hasChanges());
    QCOMPARE(p4->fileSize(), qint64(400));
    QCOMPARE(storedPhotoIDs(), (QStringList{u"P1"_s, u"P2"_s, u"P4"_s, u"E1"_s, u"C1"_s}));
}

// An inner scope's rollback undoes its own changes; the outer one's are undone when it ends.
void TestISObjectStore::nestedScopes()
{
    addPhoto(m_main.get(), u"P1"_s);
    QVERIFY(m_main->save());
    ISPhotoFile *p1 = m_main->fetch<ISPhotoFile>().value(0);
    QVERIFY(p1);
    {
        // The outer scope is const and is not rolled back by a call; leaving its block is what
        // undoes the rating.
        const ISManagedObjectContext::ChangeScope outer(m_main.get());
        p1->setFileRating(1);
        {
            ISManagedObjectContext::ChangeScope inner(m_main.get());
            p1->setFileSize(5);
            addPhoto(m_main.get(), u"P2"_s);
            // Undoes the size and the insertion of P2 but not the rating set in the outer scope.
            // The inner scope's destructor then runs at the end of its block and must find nothing
            // left to undo.
            inner.rollback();
            QCOMPARE(p1->fileSize(), qint64(100));
            QCOMPARE(p1->fileRating(), 1);
            QCOMPARE(ids(m_main->fetch<ISPhotoFile>()), QStringList{u"P1"_s});
        }
        QVERIFY(p1->isUpdated());
    }
    QCOMPARE(p1->fileRating(), 0);
    QVERIFY(!m_main->hasChanges());
    // Nothing is pending any more, so this save must leave the row as it was first written, with
    // rating 0 and size 100.
    QVERIFY(m_main->save());
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT fileID, fileRating, fileSize FROM ISPhotoFile"_s),
             QStringList{u"P1|0|100"_s});
}

void TestISObjectStore::undoDeletionsOfAChildSave_data()
{
    QTest::addColumn<bool>("merged"); // before the refused save, or by it
    QTest::newRow("merged") << true;
    QTest::newRow("queued") << false;
}

// A child's deletions that the main save could not write are undone, of a stored record and of
// one the main context has not saved yet; the child's insertion stays pending.
void TestISObjectStore::undoDeletionsOfAChildSave()
{
    QFETCH(bool, merged);
    addPhoto(m_main.get(), u"P1"_s);
    addPhoto(m_main.get(), u"P2"_s);
    QVERIFY(m_main->save());
    ISPhotoFile *p1 = m_main->fetch<ISPhotoFile>().value(0);
    QVERIFY(p1);
    p1->setFileRating(1); // pending before, kept after
    addPhoto(m_main.get(), u"E1"_s);

    ISManagedObjectContext child(m_main.get());
    ISSaveNotification saved;
    child.addDidSaveObserver([&saved](const ISSaveNotification &n) { saved = n; });
    // E1 is pending in the main context and not in the file, yet the child can fetch and delete
    // it. The save thus carries two kinds of deletion, one of a stored row and one of an insertion
    // not written so far.
    for (ISPhotoFile *photo :
         child.fetch<ISPhotoFile>(ISPredicate::in(u"fileID"_s, QStringList{u"P1"_s, u"E1"_s})))
        child.deleteObject(photo);
    addPhoto(&child, u"C1"_s);
    QVERIFY(child.save());
    QCOMPARE(saved.deletedObjects.size(), 2);
    if (merged)
        QVERIFY(m_main->mergeChangesFromContextDidSaveNotification(saved));

    // Refuses deletions alone. P1's deletion needs such a statement, so the save fails as a whole,
    // and with it the changes the trigger would let through.
    QVERIFY(ISStoreTest::exec(m_path, u"CREATE TRIGGER refuse BEFORE DELETE ON ISPhotoFile "
                                      u"BEGIN SELECT RAISE(ABORT, 'no'); END;"_s));
    QVERIFY(!m_main->save());
    // The notification of the child's save tells which deletions to take back, so a caller has to
    // keep it until the main save has succeeded.
    QVERIFY(m_main->undoDeletions(saved));
    QVERIFY(!p1->isDeleted());
    // E1 returns as a pending insertion in its old place, ahead of C1, which the same child save
    // inserted and which is not touched.
    QCOMPARE(ids(m_main->fetch<ISPhotoFile>()), (QStringList{u"P1"_s, u"P2"_s, u"E1"_s, u"C1"_s}));

    QVERIFY(ISStoreTest::exec(m_path, u"DROP TRIGGER refuse;"_s));
    QVERIFY(m_main->save());
    // P1 is written with rating 1: the change pending before the child deleted it came back with
    // the record.
    QCOMPARE(
        ISStoreTest::query(m_path, u"SELECT fileID, fileRating FROM ISPhotoFile ORDER BY pk"_s),
        (QStringList{u"P1|1"_s, u"P2|0"_s, u"E1|0"_s, u"C1|0"_s}));
    // Once written, a deletion is not undone.
    m_main->deleteObject(p1);
    QVERIFY(m_main->save());
    // The call returns true although there is nothing for it to undo. P1 stays deleted because
    // that deletion is already in the file.
    QVERIFY(m_main->undoDeletions(saved));
    QVERIFY(!m_main->hasChanges());
    QCOMPARE(storedPhotoIDs(), (QStringList{u"P2"_s, u"E1"_s, u"C1"_s}));
}

void TestISObjectStore::undoInsertionsOfAChildSave_data()
{
    QTest::addColumn<bool>("merged"); // before the refused save, or by it
    QTest::newRow("merged") << true;
    QTest::newRow("queued") << false;
}

// A child's insertions that the main save could not write are dropped; the main context's own
// insertion and another child's stay pending and are written by the next save.
void TestISObjectStore::undoInsertionsOfAChildSave()
{
    QFETCH(bool, merged);
    addPhoto(m_main.get(), u"P1"_s);
    QVERIFY(m_main->save());
    addPhoto(m_main.get(), u"M1"_s);

    // Saves the given IDs through a child that is destroyed on return. What it saved stays with
    // the main context, and the notification is all the caller needs later.
    const auto childSave = [this](const QStringList &fileIDs) {
        ISManagedObjectContext child(m_main.get());
        ISSaveNotification saved;
        child.addDidSaveObserver([&saved](const ISSaveNotification &n) { saved = n; });
        for (const QString &fileID : fileIDs)
            addPhoto(&child, fileID);
        if (!child.save())
            return ISSaveNotification();
        return saved;
    };
    const ISSaveNotification refused = childSave({u"C1"_s, u"C2"_s});
    QCOMPARE(refused.insertedObjects.size(), 2);
    const ISSaveNotification other = childSave({u"C3"_s});
    QCOMPARE(other.insertedObjects.size(), 1);
    if (merged)
        QVERIFY(m_main->mergeChangesFromContextDidSaveNotification(other));

    // Refuses all insertions, so M1 and C3 are held up together with C1 and C2. They must still be
    // pending after the undo.
    QVERIFY(ISStoreTest::exec(m_path, u"CREATE TRIGGER refuse BEFORE INSERT ON ISPhotoFile "
                                      u"BEGIN SELECT RAISE(ABORT, 'no'); END;"_s));
    QVERIFY(!m_main->save());
    QVERIFY(m_main->undoInsertions(refused));
    // Only the insertions named in the given notification go. M1 belongs to the main context and
    // C3 to the other child's save.
    QCOMPARE(ids(m_main->fetch<ISPhotoFile>()), (QStringList{u"P1"_s, u"M1"_s, u"C3"_s}));

    QVERIFY(ISStoreTest::exec(m_path, u"DROP TRIGGER refuse;"_s));
    QVERIFY(m_main->save());
    QCOMPARE(storedPhotoIDs(), (QStringList{u"P1"_s, u"M1"_s, u"C3"_s}));
    // Once written, an insertion is not undone.
    QVERIFY(m_main->undoInsertions(other));
    QVERIFY(!m_main->hasChanges());
    QCOMPARE(storedPhotoIDs(), (QStringList{u"P1"_s, u"M1"_s, u"C3"_s}));
}

void TestISObjectStore::collectionOperators()
{
    addPhoto(m_main.get(), u"P1"_s, 0, u"public.png"_s, 10);
    // The size is beyond 32 bits, so the sum has to be made in 64 bits: 10 + 5000000000 + 7 =
    // 5000000017.
    addPhoto(m_main.get(), u"P2"_s, 0, u"public.jpeg"_s, 5'000'000'000);
    addPhoto(m_main.get(), u"P3"_s, 0, u"public.png"_s, 7);
    // Inserted without addPhoto, which would set a size and a type. The sum must skip the missing
    // size.
    m_main->insertNewObject<ISPhotoFile>()->setFileID(u"P4"_s); // no size, no type
    QVERIFY(m_main->save());
    ISManagedObjectContext reader(m_coordinator.get());
    const auto records = reader.executeFetchRequest({u"ISPhotoFile"_s, {}, 0});
    QVERIFY(records);
    QCOMPARE(ISCollectionOperators::valueForKeyPath(*records, u"@sum.fileSize"_s).toLongLong(),
             5'000'000'017LL);
    // Each type appears once, in the order it is first met, and P4's unset type adds no entry.
    QCOMPARE(ISCollectionOperators::valueForKeyPath(*records, u"@distinctUnionOfObjects.fileUTI"_s)
                 .toStringList(),
             (QStringList{u"public.png"_s, u"public.jpeg"_s}));
    // An operator that is not supported gives an invalid variant, which a caller can tell from a
    // result of 0.
    QVERIFY(!ISCollectionOperators::valueForKeyPath(*records, u"@avg.fileSize"_s).isValid());
}

// Pairs a failing file operation and its error number with the text the user should see. A full
// disk and a read-only file system have messages of their own; the sync failure falls back on the
// general text for its number.
void TestISObjectStore::saveFailureNamesItsCause_data()
{
    QTest::addColumn<ISPrivateFiles::Call>("call");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<QString>("cause");

    using Call = ISPrivateFiles::Call;
    QTest::newRow("disk full") << Call::Write << ENOSPC << qtTrId("IDS_DISK_FULL");
    QTest::newRow("read-only file system")
        << Call::Write << EROFS << qtTrId("IDS_VAULT_FOLDER_NOT_WRITABLE");
    QTest::newRow("sync fails") << Call::Sync << EIO << ISPrivateFiles::errorText(EIO);
}

void TestISObjectStore::saveFailureNamesItsCause()
{
    QFETCH(ISPrivateFiles::Call, call);
    QFETCH(int, errorNumber);
    QFETCH(QString, cause);

    addPhoto(m_main.get(), u"P1"_s);
    // P1 is saved before the fault is set, so the file exists in good order and the failure
    // strikes a later save.
    QVERIFY(m_main->save());
    addPhoto(m_main.get(), u"P2"_s);
    // The catalogue's own writes and syncs, through SQLite.
    ISPrivateFiles::injectFault({call, 1, errorNumber, true, m_path});
    ISError error;
    QVERIFY(!m_main->save(&error));
    QCOMPARE(error.code, int(ISErrors::StoreSaveFailed));
    // The description may say more than the cause, so it is searched for the text and not compared
    // whole.
    QVERIFY2(error.description.contains(cause), qPrintable(error.description));
    QVERIFY(m_main->hasChanges());

    // Nothing half-written: the disk back, the same changes go in whole.
    ISPrivateFiles::clearFaults();
    QVERIFY(m_main->save(&error));
    // The save made after the fault is cleared writes the same pending P2, without inserting it
    // anew.
    QCOMPARE(storedPhotoIDs(), (QStringList{u"P1"_s, u"P2"_s}));
    QCOMPARE(ISStoreTest::query(m_path, u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});
}

void TestISObjectStore::readOnlyFolderIsNoDamage()
{
    addPhoto(m_main.get(), u"P1"_s);
    QVERIFY(m_main->save());
    // The context and then the coordinator are closed so that addStore has to open an existing
    // catalogue afresh, now in a folder it cannot write to.
    m_main.reset();
    m_coordinator.reset();
    ISFileModesBind modesBind;
    // Where the superuser can write regardless of file modes, the folder would not really be
    // read-only, so the test is skipped rather than failed.
    if (!modesBind.isBinding())
        QSKIP("File modes do not bind the superuser here");
    // The owner may list and enter the folder but not create files in it. The catalogue file is
    // present and whole.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ISError error;
    const auto coordinator = ISPersistentStoreCoordinator::addStore(
        ISManagedObjectModel::hollowfernModel(), m_path, &error);
    // The folder is made writable again before the result is checked. A failed check returns at
    // once, and the temporary folder could then not be emptied and removed.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner));
    QVERIFY(!coordinator);
    // The error has to say that the store could not be opened and blame the folder, so that a
    // sound catalogue is not reported as damaged.
    QCOMPARE(error.code, int(ISErrors::StoreCannotOpen));
    QCOMPARE(error.failureReason, qtTrId("IDS_VAULT_FOLDER_NOT_WRITABLE"));
}

// The .moc include after this line brings in the meta-object code for the test class, needed
// because its Q_OBJECT stands in a .cpp file and not in a header.
HF_GUITEST_MAIN(TestISObjectStore)
#include "tst_ISObjectStore.moc"

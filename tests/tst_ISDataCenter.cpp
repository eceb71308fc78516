/*
 * Runs the shared data center's queries and changes on a real SQLite store and compares what the
 * contexts show with what the store file holds. init() gives the singleton a main context over an
 * empty store, and cleanup() takes it away before the store goes. Raw SQL through stored()
 * bypasses the contexts, so a change that was made but not saved shows up as a difference between
 * the two. The failure tests send the operations named in kChanges through change(), first with a
 * store that refuses them and then with no context at all.
 */
#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"

#include <QThread>

#include <memory>

using namespace Qt::StringLiterals;

// The data center's queries and changes, in the main context and in child contexts.
class TestISDataCenter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sharedInstance();
    void photoRecordAnswersGroupType();
    void addMediaToAlbum_data();
    void addMediaToAlbum();
    void removeAlbumKeepsPhotos();
    void removeMediaFromAlbum();
    void queries();
    void setRating_data();
    void setRating();
    void setAlbumName();
    void setAngle();
    void childContextSaveIsMergedOnMainThread();
    void failedChangeIsReported_data();
    void failedChangeIsReported();
    void changeWithoutContextFails_data();
    void changeWithoutContextFails();

private:
    // Reads the store file directly, so changes pending in a context do not appear. Values come
    // back as text, which is why counts and ratings are compared with strings such as "1".
    QStringList stored(const QString &sql) const { return ISStoreTest::query(m_store, sql); }
    void addPhotos(const QStringList &ids);
    QStringList storedCatalogue() const;
    bool change(const QString &operation, ISManagedObjectContext *context, ISError *error);

    // Declared before m_stack and therefore destroyed after it: the stack's store lies in this
    // directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ISStoreStack> m_stack;
    QString m_store;
    // Borrowed from m_stack and fetched anew by init(); not to be used once the stack is reset.
    ISManagedObjectContext *m_main = nullptr;
    ISDataCenter *m_center = ISDataCenter::sharedISDataCenter();
};

// Qt Test calls this before each test function and again before each data row, so a row can count
// on an empty store. The data center is a singleton that outlives the fixture and has to be
// pointed at the new context each time.
void TestISDataCenter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_stack = std::make_unique<ISStoreStack>(m_dir->path(), QString());
    m_main = m_stack->managedObjectContext();
    QVERIFY(m_main);
    m_store = m_stack->storeFilePath();
    m_center->initMainMOC(m_main);
}

// The order matters: the shared data center lets go of the context first, then the stack closes,
// and the directory holding its store is removed last.
void TestISDataCenter::cleanup()
{
    m_center->setMainManagedObjectContext(nullptr);
    m_stack.reset();
    m_dir.reset();
}

// Inserts the photos in the order of ids and saves them together. The rating is set to 0
// explicitly because the tests read fileRating as it is stored. The angle is left unset, so
// queries on fileAngel wrap it in ifnull(). A failed QVERIFY in here returns from this helper
// alone, not from the test that called it.
void TestISDataCenter::addPhotos(const QStringList &ids)
{
    for (const QString &id : ids) {
        ISPhotoFile *photo = m_main->insertNewObject<ISPhotoFile>();
        photo->setFileID(id);
        photo->setFileRating(0);
    }
    QVERIFY(m_main->save());
}

// The group type is never set here; value() derives it from the current fileUTI. Replacing the raw
// image type with the SVG type therefore changes the answer from public.camera-raw-image to
// public.image. An unknown key gives an invalid QVariant.
void TestISDataCenter::photoRecordAnswersGroupType()
{
    ISPhotoFile *record = m_main->insertNewObject<ISPhotoFile>();
    record->setFileUTI(u"com.canon.cr2-raw-image"_s);
    QCOMPARE(record->value(u"fileGroupType"_s).toString(), u"public.camera-raw-image"_s);
    record->setFileUTI(u"public.svg-image"_s);
    QCOMPARE(record->value(u"fileGroupType"_s).toString(), u"public.image"_s);
    QCOMPARE(record->value(u"fileUTI"_s).toString(), u"public.svg-image"_s);
    QVERIFY(!record->value(u"noSuchKey"_s).isValid());
}

void TestISDataCenter::sharedInstance()
{
    QCOMPARE(ISDataCenter::sharedISDataCenter(), m_center);
    QCOMPARE(m_center->mainManagedObjectContext(), m_main);
    auto child = m_center->threadManagedObjectContext();
    QVERIFY(child);
    QCOMPARE(child->parentContext(), m_main);
    // The first child is still held while the second is made, so different addresses prove two
    // separate contexts; a freed one could have had its address reused.
    QVERIFY(m_center->threadManagedObjectContext().get() != child.get());
    m_center->setMainManagedObjectContext(nullptr);
    QVERIFY(!m_center->threadManagedObjectContext());
    // Without a context every operation answers "nothing" instead of crashing.
    QVERIFY(!m_center->queryPhotoFile(u"P1"_s, nullptr));
    QVERIFY(!m_center->addMediaToAlbum(u"A"_s, {u"P1"_s}, nullptr));
    QVERIFY(!m_center->addAlbum(u"N"_s, u"A"_s, nullptr));
}

// The expected count covers new memberships, not ids passed in. An id already in the album, or
// repeated within the list, adds nothing: P1 and P2 against an album holding P1 give 1, and P2
// twice against an empty album gives 1.
void TestISDataCenter::addMediaToAlbum_data()
{
    QTest::addColumn<QStringList>("existing"); // already in the album (saved)
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("added");
    QTest::addColumn<QStringList>("members"); // stored afterwards, in store order

    QTest::newRow("one of two already present")
        << QStringList{u"P1"_s} << QStringList{u"P1"_s, u"P2"_s} << 1
        << QStringList{u"P1"_s, u"P2"_s};
    QTest::newRow("empty list") << QStringList{u"P1"_s} << QStringList{} << 0
                                << QStringList{u"P1"_s};
    QTest::newRow("same id twice")
        << QStringList{} << QStringList{u"P2"_s, u"P2"_s} << 1 << QStringList{u"P2"_s};
    QTest::newRow("all new, order kept") << QStringList{} << QStringList{u"P3"_s, u"P1"_s, u"P2"_s}
                                         << 3 << QStringList{u"P3"_s, u"P1"_s, u"P2"_s};
    QTest::newRow("all present") << QStringList{u"P1"_s, u"P2"_s} << QStringList{u"P2"_s, u"P1"_s}
                                 << 0 << QStringList{u"P1"_s, u"P2"_s};
    QTest::newRow("unknown photo ids are not looked up")
        << QStringList{} << QStringList{u"NOT-A-PHOTO"_s} << 1 << QStringList{u"NOT-A-PHOTO"_s};
}

void TestISDataCenter::addMediaToAlbum()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, ids);
    QFETCH(int, added);
    QFETCH(QStringList, members);

    addPhotos({u"P1"_s, u"P2"_s, u"P3"_s});
    QVERIFY(m_center->addAlbum(u"Album"_s, u"A"_s, m_main));
    QVERIFY(m_center->addAlbum(u"Other"_s, u"B"_s, m_main));
    // Album B also holds P1, so the check for existing members has to look at one album at a time:
    // P1 in B must not keep P1 out of A. The last query confirms that B still has its single
    // member.
    QCOMPARE(m_center->addMediaToAlbum(u"B"_s, {u"P1"_s}, m_main).value_or(-1), 1);
    // The answer is an optional. value_or(-1) keeps a failure, -1, apart from a success that added
    // nothing, 0, which is what an empty list gives.
    QCOMPARE(m_center->addMediaToAlbum(u"A"_s, existing, m_main).value_or(-1),
             int(existing.size()));

    // An unrelated unsaved change shows whether the operation saved.
    m_center->queryPhotoFile(u"P3"_s, m_main)->setFileAngel(90);
    QCOMPARE(m_center->addMediaToAlbum(u"A"_s, ids, m_main).value_or(-1), added);
    // With nothing to add the call returns without saving and the turned photo stays pending. With
    // one or more additions the save covers the whole context, so the unrelated angle is written
    // along with them.
    QCOMPARE(m_main->hasChanges(), added == 0);
    QCOMPARE(stored(u"SELECT fileID FROM ISAlbumFile WHERE albumID = 'A' ORDER BY pk"_s), members);
    QCOMPARE(stored(u"SELECT count(*) FROM ISAlbumFile WHERE albumID = 'B'"_s),
             QStringList{u"1"_s});
}

void TestISDataCenter::removeAlbumKeepsPhotos()
{
    addPhotos({u"P1"_s, u"P2"_s});
    QVERIFY(m_center->addAlbum(u"One"_s, u"A1"_s, m_main));
    QVERIFY(m_center->addAlbum(u"Two"_s, u"A2"_s, m_main));
    QVERIFY(m_center->addAlbum(u"Three"_s, u"A3"_s, m_main));
    QCOMPARE(m_center->addMediaToAlbum(u"A1"_s, {u"P1"_s, u"P2"_s}, m_main).value_or(-1), 2);
    QCOMPARE(m_center->addMediaToAlbum(u"A2"_s, {u"P1"_s}, m_main).value_or(-1), 1);
    QCOMPARE(m_center->addMediaToAlbum(u"A3"_s, {u"P2"_s}, m_main).value_or(-1), 1);

    // An unknown album id is passed over and the call still succeeds, unlike setAlbumName(), which
    // reports a missing record. Memberships go with their albums: A1 and A3 take three of the four
    // rows with them, leaving A2:P1, while P2 stays as a photo that belongs to no album.
    QVERIFY(m_center->removeAlbum({u"A1"_s, u"A3"_s, u"NO-SUCH-ALBUM"_s}, m_main));
    QCOMPARE(stored(u"SELECT albumID FROM ISAlbum"_s), QStringList{u"A2"_s});
    QCOMPARE(stored(u"SELECT albumID || ':' || fileID FROM ISAlbumFile"_s),
             QStringList{u"A2:P1"_s});
    QCOMPARE(stored(u"SELECT count(*) FROM ISPhotoFile"_s), QStringList{u"2"_s});
    QCOMPARE(m_center->queryAlbums(QString(), m_main).size(), 1);
    QVERIFY(m_center->queryAlbumMedia(u"A1"_s, m_main).isEmpty());
    QVERIFY(!m_main->hasChanges());
}

void TestISDataCenter::removeMediaFromAlbum()
{
    addPhotos({u"P1"_s, u"P2"_s, u"P3"_s});
    QVERIFY(m_center->addAlbum(u"One"_s, u"A1"_s, m_main));
    QVERIFY(m_center->addAlbum(u"Two"_s, u"A2"_s, m_main));
    QCOMPARE(m_center->addMediaToAlbum(u"A1"_s, {u"P1"_s, u"P2"_s, u"P3"_s}, m_main).value_or(-1),
             3);
    QCOMPARE(m_center->addMediaToAlbum(u"A2"_s, {u"P1"_s}, m_main).value_or(-1), 1);
    // P1 is in both albums, so the removal has to match album and file together. Matching the file
    // alone would also take A2:P1.
    QVERIFY(m_center->removeMediaFromAlbum(u"A1"_s, {u"P3"_s, u"P1"_s}, m_main));
    QCOMPARE(stored(u"SELECT albumID || ':' || fileID FROM ISAlbumFile ORDER BY pk"_s),
             (QStringList{u"A1:P2"_s, u"A2:P1"_s}));
}

void TestISDataCenter::queries()
{
    QVERIFY(!m_center->queryAlbum(QString(), m_main)); // no album yet
    QVERIFY(m_center->queryAlbums(QString(), m_main).isEmpty());
    addPhotos({u"P1"_s, u"P2"_s});
    // Pasted into a statement, the quote and the comment sign would change its meaning. Here the
    // text has to behave as a plain value: it is found as an album name and matches nothing as an
    // id.
    const QString hostile = u"x' OR 1=1 --"_s;
    QVERIFY(m_center->addAlbum(u"Holiday"_s, u"A1"_s, m_main));
    QVERIFY(m_center->addAlbum(hostile, u"A2"_s, m_main));

    // An empty name means no filter, and the first album is the answer. queryAlbum() filters by
    // name and queryAlbums() by album id, which is why the calls below pass the name to one and
    // "A2" to the other.
    ISAlbum *first = m_center->queryAlbum(QString(), m_main);
    QVERIFY(first);
    QCOMPARE(first->albumName(), u"Holiday"_s);
    QVERIFY(first->albumCreationDate().isValid());
    QCOMPARE(m_center->queryAlbum(hostile, m_main)->albumID(), u"A2"_s);
    QVERIFY(!m_center->queryAlbum(u"Nothing"_s, m_main));
    QCOMPARE(m_center->queryAlbums(u"A2"_s, m_main).size(), 1);
    // Compares pointers: two different queries in one context must give the same object for the
    // same record. With two copies, an edit to one would be missed by the other.
    QCOMPARE(m_center->queryAlbums(u"A2"_s, m_main).constFirst(),
             m_center->queryAlbum(hostile, m_main));
    QCOMPARE(m_center->queryAlbums(QString(), m_main).size(), 2);
    QVERIFY(m_center->queryAlbums(hostile, m_main).isEmpty());

    QCOMPARE(m_center->queryPhotoFile(u"P2"_s, m_main)->fileID(), u"P2"_s);
    QVERIFY(!m_center->queryPhotoFile(u"P9"_s, m_main));
    QVERIFY(!m_center->queryPhotoFile(hostile, m_main));
    QCOMPARE(m_center->queryAlbumMedia(u"A1"_s, m_main).size(), 0);
}

// An empty list succeeds without saving, while a list of unknown ids alone also succeeds but does
// save. Unknown ids are no error here, and the known ones beside them are still rated.
void TestISDataCenter::setRating_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("rating");
    QTest::addColumn<QStringList>("ratings"); // stored, P1..P3
    QTest::addColumn<bool>("saved");          // the context, which has other changes, was saved

    QTest::newRow("empty list") << QStringList{} << 1 << QStringList{u"0"_s, u"0"_s, u"0"_s}
                                << false;
    QTest::newRow("two of three") << QStringList{u"P3"_s, u"P1"_s} << 1
                                  << QStringList{u"1"_s, u"0"_s, u"1"_s} << true;
    QTest::newRow("unknown id only")
        << QStringList{u"P9"_s} << 1 << QStringList{u"0"_s, u"0"_s, u"0"_s} << true;
    QTest::newRow("with an unknown id")
        << QStringList{u"P9"_s, u"P2"_s} << 1 << QStringList{u"0"_s, u"1"_s, u"0"_s} << true;
}

void TestISDataCenter::setRating()
{
    QFETCH(QStringList, ids);
    QFETCH(int, rating);
    QFETCH(QStringList, ratings);
    QFETCH(bool, saved);

    addPhotos({u"P1"_s, u"P2"_s, u"P3"_s});
    // An album added without saving shows whether setRating saved the context.
    m_main->insertNewObject<ISAlbum>()->setAlbumID(u"UNSAVED"_s);
    QVERIFY(m_center->setRating(ids, rating, m_main));
    QCOMPARE(stored(u"SELECT fileRating FROM ISPhotoFile ORDER BY pk"_s), ratings);
    // The pending album reaches the store only if setRating() saved the context, so the count is 1
    // for a saved row and 0 for the empty list.
    QCOMPARE(stored(u"SELECT count(*) FROM ISAlbum"_s), QStringList{saved ? u"1"_s : u"0"_s});
    QCOMPARE(m_main->hasChanges(), !saved);
}

void TestISDataCenter::setAlbumName()
{
    QVERIFY(m_center->addAlbum(u"Old"_s, u"A1"_s, m_main));
    const QString name = u"Robert'); DROP TABLE ISAlbum; --"_s;
    QVERIFY(m_center->setAlbumName(u"A1"_s, name, m_main));
    QCOMPARE(stored(u"SELECT albumName FROM ISAlbum"_s), QStringList{name});
    ISError error;
    // A rename addresses one record, so an id that matches nothing is a failure with
    // StoreRecordMissing, and the stored name stays as it was.
    QVERIFY(!m_center->setAlbumName(u"NO-SUCH-ALBUM"_s, u"New"_s, m_main, &error));
    QCOMPARE(error.code, int(ISErrors::StoreRecordMissing));
    QVERIFY(!error.description.isEmpty());
    QCOMPARE(stored(u"SELECT albumName FROM ISAlbum"_s), QStringList{name});
}

void TestISDataCenter::setAngle()
{
    addPhotos({u"P1"_s, u"P2"_s});
    QVERIFY(m_center->setAngle(u"P2"_s, 270, m_main));
    // P1 was never turned and may hold NULL; ifnull() makes it read as 0, so the list shows that
    // just P2 changed.
    QCOMPARE(stored(u"SELECT ifnull(fileAngel, 0) FROM ISPhotoFile ORDER BY pk"_s),
             (QStringList{u"0"_s, u"270"_s}));
    QVERIFY(!m_main->hasChanges());
    ISError error;
    QVERIFY(!m_center->setAngle(u"NO-SUCH-PHOTO"_s, 90, m_main, &error));
    QCOMPARE(error.code, int(ISErrors::StoreRecordMissing));
    QVERIFY(!error.description.isEmpty());
    QCOMPARE(stored(u"SELECT ifnull(fileAngel, 0) FROM ISPhotoFile ORDER BY pk"_s),
             (QStringList{u"0"_s, u"270"_s}));
}

void TestISDataCenter::childContextSaveIsMergedOnMainThread()
{
    addPhotos({u"P1"_s, u"P2"_s});
    QVERIFY(m_center->addAlbum(u"Album"_s, u"A"_s, m_main));
    // Unsaved in the main context: the worker's fetches must see it.
    m_center->queryPhotoFile(u"P2"_s, m_main)->setFileRating(1);

    int added = -1;
    bool rated = false;
    QStringList favourites;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // The child context is made and destroyed inside the worker. By the time the main thread
        // handles the posted merges it no longer exists, so they cannot depend on it.
        auto context = m_center->threadManagedObjectContext();
        added = m_center->addMediaToAlbum(u"A"_s, {u"P1"_s, u"P2"_s, u"P1"_s}, context.get())
                    .value_or(-1);
        // Finds P2 through its rating of 1, which is pending in the main context and not yet in
        // the file. P1 is missing from the list because it is rated only after this fetch.
        for (const ISPhotoFile *photo :
             context->fetch<ISPhotoFile>(ISPredicate::equal(u"fileRating"_s, 1)))
            favourites.append(photo->fileID());
        rated = m_center->setRating({u"P1"_s}, 1, context.get());
    }));
    worker->start();
    // wait() blocks the main thread without running its event loop. The merges therefore stay
    // queued until processEvents() below, and the worker's calls must not need the main loop to
    // answer, or both threads would hang.
    QVERIFY(worker->wait());
    QVERIFY(rated);
    QCOMPARE(added, 2);
    QCOMPARE(favourites, QStringList{u"P2"_s});

    // The merges are posted to the main thread; until they run, the main context has not seen
    // the work.
    QVERIFY(m_center->queryAlbumMedia(u"A"_s, m_main).isEmpty());
    QCOMPARE(m_center->queryPhotoFile(u"P1"_s, m_main)->fileRating(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(m_center->queryAlbumMedia(u"A"_s, m_main).size(), 2);
    QCOMPARE(m_center->queryPhotoFile(u"P1"_s, m_main)->fileRating(), 1);
    // Saving a child context goes one level up, into the main context. The file has no memberships
    // until the main context saves; then the ratings read 1 and 1, P1's from the worker and P2's
    // from the main thread.
    QVERIFY(stored(u"SELECT fileID FROM ISAlbumFile"_s).isEmpty());
    QVERIFY(m_main->save());
    QCOMPARE(stored(u"SELECT fileID FROM ISAlbumFile ORDER BY pk"_s),
             (QStringList{u"P1"_s, u"P2"_s}));
    QCOMPARE(stored(u"SELECT fileRating FROM ISPhotoFile ORDER BY pk"_s),
             (QStringList{u"1"_s, u"1"_s}));
}

QStringList TestISDataCenter::storedCatalogue() const
{
    // Gives one line of text per record, such as "member A1 P1" or "photo P2 0 turned 90"; an
    // angle of 0 or NULL adds nothing. ORDER BY 1 sorts the whole union, so the result can be
    // compared with the sorted list from catalogueWith().
    return stored(u"SELECT 'photo ' || fileID || ' ' || fileRating || CASE ifnull(fileAngel, 0) "
                  u"WHEN 0 THEN '' ELSE ' turned ' || fileAngel END FROM ISPhotoFile "
                  u"UNION ALL SELECT 'album ' || albumID || ' ' || albumName FROM ISAlbum "
                  u"UNION ALL SELECT 'member ' || albumID || ' ' || fileID FROM ISAlbumFile "
                  u"ORDER BY 1"_s);
}

// Runs one changing operation of the data center on the fixture of failedChangeIsReported.
bool TestISDataCenter::change(const QString &operation, ISManagedObjectContext *context,
                              ISError *error)
{
    // The arguments are picked so that the fixture leaves each operation something to do: P2 is
    // unrated, A1 holds P1 and A2 is empty. Otherwise an operation might return early and never
    // meet the refused save.
    if (operation == "setRating"_L1)
        return m_center->setRating({u"P2"_s}, 1, context, error);
    if (operation == "addAlbum"_L1)
        return m_center->addAlbum(u"New"_s, u"A3"_s, context, error);
    if (operation == "removeAlbum"_L1)
        return m_center->removeAlbum({u"A1"_s}, context, error);
    if (operation == "removeMediaFromAlbum"_L1)
        return m_center->removeMediaFromAlbum(u"A1"_s, {u"P1"_s}, context, error);
    if (operation == "addMediaToAlbum"_L1)
        return m_center->addMediaToAlbum(u"A2"_s, {u"P1"_s, u"P2"_s}, context, error).has_value();
    if (operation == "setAlbumName"_L1)
        return m_center->setAlbumName(u"A1"_s, u"Holiday"_s, context, error);
    if (operation == "setAngle"_L1)
        return m_center->setAngle(u"P2"_s, 90, context, error);
    // qFatal() ends the program and does not return, so no value is needed after it.
    qFatal("unknown operation");
}

namespace {

// Both failure tests build their rows from this list. A new operation needs its name here and a
// branch in change(); a name without a branch ends in qFatal().
const QStringList kChanges = {
    u"setRating"_s,       u"addAlbum"_s,     u"removeAlbum"_s, u"removeMediaFromAlbum"_s,
    u"addMediaToAlbum"_s, u"setAlbumName"_s, u"setAngle"_s};

// The fixture's catalogue with the lines a change removes and adds.
QStringList catalogueWith(const QStringList &removed, const QStringList &added)
{
    // The records that failedChangeIsReported() creates, as storedCatalogue() words them. Sorting
    // comes last so that added lines land where the SQL order would put them.
    QStringList lines = {u"album A1 Trip"_s, u"album A2 Empty"_s, u"member A1 P1"_s,
                         u"photo P1 0"_s, u"photo P2 0"_s};
    for (const QString &line : removed)
        lines.removeAll(line);
    lines += added;
    lines.sort();
    return lines;
}

} // namespace

void TestISDataCenter::failedChangeIsReported_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("readable"); // false: the records to change cannot be read either
    QTest::addColumn<int>("code");

    const int saveFailed = ISErrors::StoreSaveFailed;
    const int fetchFailed = ISErrors::StoreFetchFailed;
    for (const QString &operation : kChanges)
        QTest::addRow("%s, save refused", qPrintable(operation)) << operation << true << saveFailed;
    // With the tables hidden, an operation that looks up its records first fails in that fetch.
    // addAlbum just inserts, so it does not notice until the save and reports the save error
    // instead.
    for (const QString &operation : kChanges)
        QTest::addRow("%s, unreadable", qPrintable(operation))
            << operation << false << (operation == "addAlbum"_L1 ? saveFailed : fetchFailed);
}

void TestISDataCenter::failedChangeIsReported()
{
    QFETCH(QString, operation);
    QFETCH(bool, readable);
    QFETCH(int, code);

    addPhotos({u"P1"_s, u"P2"_s});
    QVERIFY(m_center->addAlbum(u"Trip"_s, u"A1"_s, m_main));
    QVERIFY(m_center->addAlbum(u"Empty"_s, u"A2"_s, m_main));
    QCOMPARE(m_center->addMediaToAlbum(u"A1"_s, {u"P1"_s}, m_main).value_or(-1), 1);
    const QStringList before = storedCatalogue();
    QCOMPARE(before, catalogueWith({}, {}));

    // Behind the store's back: every write refused, or every table out of sight.
    const QStringList tables = {u"ISPhotoFile"_s, u"ISAlbum"_s, u"ISAlbumFile"_s};
    for (const QString &table : tables) {
        // arg() replaces each %1, so for ISAlbum the first trigger becomes refuse_insert_ISAlbum.
        // RAISE(ABORT) fails the write while reads still work, so the operation finds its records
        // and breaks off at the save. Renaming the table makes reads fail as well.
        const QString sql =
            readable ? u"CREATE TRIGGER refuse_insert_%1 BEFORE INSERT ON %1 BEGIN SELECT "
                       u"RAISE(ABORT, 'refused'); END; "
                       u"CREATE TRIGGER refuse_update_%1 BEFORE UPDATE ON %1 BEGIN SELECT "
                       u"RAISE(ABORT, 'refused'); END; "
                       u"CREATE TRIGGER refuse_delete_%1 BEFORE DELETE ON %1 BEGIN SELECT "
                       u"RAISE(ABORT, 'refused'); END;"_s.arg(table)
                     : u"ALTER TABLE %1 RENAME TO hidden_%1;"_s.arg(table);
        QVERIFY(ISStoreTest::exec(m_store, sql));
    }

    ISError error;
    QVERIFY(!change(operation, m_main, &error));
    QCOMPARE(error.domain, QString::fromUtf16(ISErrors::kStoreDomain));
    QCOMPARE(error.code, code);
    QVERIFY(!error.description.isEmpty());

    // The store has to be restored before the checks: storedCatalogue() needs the real table
    // names, and the later save must be able to write, or a leftover change would be refused again
    // instead of showing up in the comparison.
    for (const QString &table : tables) {
        const QString sql = readable
                                ? u"DROP TRIGGER refuse_insert_%1; DROP TRIGGER "
                                  u"refuse_update_%1; DROP TRIGGER refuse_delete_%1;"_s.arg(table)
                                : u"ALTER TABLE hidden_%1 RENAME TO %1;"_s.arg(table);
        QVERIFY(ISStoreTest::exec(m_store, sql));
    }
    // Nothing reached the file, and nothing of the change is left for a later save to write.
    QCOMPARE(storedCatalogue(), before);
    // A failed operation has to undo its pending changes in the context too. The save that follows
    // then succeeds with nothing to write, and the catalogue stays equal to the one taken before.
    QVERIFY(!m_main->hasChanges());
    QVERIFY(m_main->save());
    QCOMPARE(storedCatalogue(), before);
}

void TestISDataCenter::changeWithoutContextFails_data()
{
    QTest::addColumn<QString>("operation");
    for (const QString &operation : kChanges)
        QTest::newRow(qPrintable(operation)) << operation;
}

void TestISDataCenter::changeWithoutContextFails()
{
    QFETCH(QString, operation);
    ISError error;
    // No records are created for this test: the missing context has to be reported before any
    // lookup, with a code of its own rather than as a fetch failure or a missing record.
    QVERIFY(!change(operation, nullptr, &error));
    QCOMPARE(error.code, int(ISErrors::StoreNoContext));
    QVERIFY(!error.description.isEmpty());
    // Without an error wanted the failure is still answered.
    QVERIFY(!change(operation, nullptr, nullptr));
}

HF_GUITEST_MAIN(TestISDataCenter)
#include "tst_ISDataCenter.moc"

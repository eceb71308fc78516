#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISPhotoFile.h"
#include "library/ISLibraryLoader.h"
#include "library/ISMediaArrayController.h"
#include "platform/ISDateFormatter.h"
#include "vault/ISMediaKey.h"
#include "vault/ISSecretBytes.h"

#include <QSemaphore>
#include <QSignalSpy>

#include <memory>

using namespace Qt::StringLiterals;

// The library's source loaders: what each source holds, one current load at a time, and loads
// that never outlive their loader.
class TestISLibraryLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sources_data();
    void sources();
    void photoItemsCarryTheirRecords();
    void largeSourcesKeepStoreOrder();
    void supersededLoadNeverShows_data();
    void supersededLoadNeverShows();
    void otherNodeTypesChangeNothing();
    void takenDatesOrderByDate();
    void loaderGoesAwayWhileLoading();
    void prefetchOpensNamesOnlyWithTheKey_data();
    void prefetchOpensNamesOnlyWithTheKey();
    void loadBodyMakesNothingWhenTheKeyNeverComes();

private:
    // Adds a saved photo record and returns its ID, or an empty string if saving fails. A rating
    // of 1 makes it a favorite.
    QString addRecord(const QString &name, int rating, const QDateTime &date = {},
                      qint64 size = 1000, const QString &uti = u"public.jpeg"_s, int angle = 0);
    // The photos must have been added by addRecord() before, as their names are looked up in
    // m_photoIDs.
    QString addAlbum(const QString &name, const QStringList &photoNames);
    // Waits for the loader's next delivery.
    static ISMediaContent load(ISLibraryLoader *loader, int type, const QString &albumID = {});

    std::unique_ptr<ISVaultFixture> m_vault;
    // Names must differ within a test, since a second record of the same name would replace the
    // first one's ID.
    QHash<QString, QString> m_photoIDs; // name -> fileID
};

void TestISLibraryLoader::init()
{
    m_vault = std::make_unique<ISVaultFixture>();
    QVERIFY(m_vault->isValid());
    m_photoIDs.clear();
}

void TestISLibraryLoader::cleanup()
{
    m_vault.reset();
    ISMediaKey::clear();
}

QString TestISLibraryLoader::addRecord(const QString &name, int rating, const QDateTime &date,
                                       qint64 size, const QString &uti, int angle)
{
    const QString id = MMUtility::createUUID();
    ISPhotoFile *record = m_vault->main()->insertNewObject<ISPhotoFile>();
    record->setFileID(id);
    record->setFileDisplayName(name);
    record->setFileRating(rating);
    record->setFileModificationDate(date);
    record->setFileSize(size);
    record->setFileUTI(uti);
    record->setFileAngel(angle);
    // These two lines record paths under the vault's folders; no payload or thumbnail is written
    // here.
    record->setFilePath(m_vault->payloadFolder() + u'/' + id + u".ISF"_s);
    record->setFileThumbnail(m_vault->thumbnailFolder() + u'/' + id + u".IST"_s);
    record->setFileStorage(m_vault->root());
    record->setFileOriginalPath(u"/home/someone/Pictures/"_s + name);
    if (!m_vault->main()->save())
        return {};
    // Entered after the save, so the map holds only IDs of records that were stored.
    m_photoIDs.insert(name, id);
    return id;
}

QString TestISLibraryLoader::addAlbum(const QString &name, const QStringList &photoNames)
{
    const QString id = MMUtility::createUUID();
    if (!ISDataCenter::sharedISDataCenter()->addAlbum(name, id, m_vault->main()))
        return {};
    for (const QString &photo : photoNames) {
        if (!m_vault->addMembership(m_photoIDs.value(photo), id))
            return {};
    }
    return id;
}

ISMediaContent TestISLibraryLoader::load(ISLibraryLoader *loader, int type, const QString &albumID)
{
    // The spy has to exist before reload(), or the delivery could not be counted. A refused
    // reload, ten seconds without a signal or more than one delivery all give empty content.
    QSignalSpy loaded(loader, &ISLibraryLoader::mediaLoaded);
    if (!loader->reload(type, albumID) || !loaded.wait(10'000) || loaded.size() != 1)
        return {};
    // The signal carries the source type first and the content second.
    return loaded.constFirst().at(1).value<ISMediaContent>();
}

void TestISLibraryLoader::sources_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("album");
    QTest::addColumn<QStringList>("expected");

    // Photos in store order: P1 (favorite), P2, P3 (favorite), P4. Albums: Trip holds P4 and P1
    // (added in that order), Empty holds none, One holds P2.
    QTest::newRow("all photos") << 0 << QString()
                                << QStringList{u"P1"_s, u"P2"_s, u"P3"_s, u"P4"_s};
    QTest::newRow("favorites") << 1 << QString() << QStringList{u"P1"_s, u"P3"_s};
    QTest::newRow("albums section")
        << 2 << QString()
        << QStringList{u"Trip: 2 photos"_s, u"Empty: 0 photos"_s, u"One: 1 photo"_s};
    // The photos joined the album as P4, P1 but are expected as P1, P4: the store decides the
    // order, not the membership.
    QTest::newRow("an album, in store order") << 3 << u"Trip"_s << QStringList{u"P1"_s, u"P4"_s};
    QTest::newRow("an empty album") << 3 << u"Empty"_s << QStringList{};
    QTest::newRow("no such album") << 3 << u"Gone"_s << QStringList{};
}

void TestISLibraryLoader::sources()
{
    QFETCH(int, type);
    QFETCH(QString, album);
    QFETCH(QStringList, expected);

    QVERIFY(!addRecord(u"P1"_s, 1).isEmpty());
    QVERIFY(!addRecord(u"P2"_s, 0).isEmpty());
    QVERIFY(!addRecord(u"P3"_s, 1).isEmpty());
    QVERIFY(!addRecord(u"P4"_s, 0).isEmpty());
    QHash<QString, QString> albumIDs;
    albumIDs.insert(u"Trip"_s, addAlbum(u"Trip"_s, {u"P4"_s, u"P1"_s}));
    albumIDs.insert(u"Empty"_s, addAlbum(u"Empty"_s, {}));
    albumIDs.insert(u"One"_s, addAlbum(u"One"_s, {u"P2"_s}));
    // A fresh ID that no album was given, standing for an album that does not exist; its load must
    // deliver an empty list.
    albumIDs.insert(u"Gone"_s, MMUtility::createUUID());

    ISLibraryLoader loader;
    // Rows without an album name find nothing in the hash and so pass an empty ID.
    const ISMediaContent content = load(&loader, type, albumIDs.value(album));
    QStringList actual;
    for (const ISMediaObject &item : content.items()) {
        // An album item carries its photo count as description, so name and description together
        // form texts such as "One: 1 photo". Photo items are compared by name, with the ID checked
        // against the record.
        if (type == ISLibraryLoader::AllAlbumsSource) {
            QCOMPARE(item.mediaType(), int(ISMediaObject::AlbumMedia));
            QCOMPARE(item.mediaUTI(), u"public.album"_s);
            QCOMPARE(item.mediaID(), albumIDs.value(item.mediaName()));
            QVERIFY(item.mediaModificationDate().isValid());
            actual.append(item.mediaName() + u": "_s + item.mediaDesc());
        } else {
            QCOMPARE(item.mediaType(), int(ISMediaObject::PhotoMedia));
            QCOMPARE(item.mediaID(), m_photoIDs.value(item.mediaName()));
            actual.append(item.mediaName());
        }
    }
    QCOMPARE(actual, expected);
    QVERIFY(!loader.isLoading());
    QCOMPARE(loader.sourceType(), type);
}

void TestISLibraryLoader::photoItemsCarryTheirRecords()
{
    const QDateTime date = QDateTime::fromString(u"2023-07-14T09:30:00Z"_s, Qt::ISODate);
    const QString id = addRecord(u"Été.heic"_s, 1, date, qint64(5) << 32, u"public.heic"_s, 270);
    QVERIFY(!id.isEmpty());
    // A change the main context has not saved yet is part of what a load sees.
    ISPhotoFile *record = ISDataCenter::sharedISDataCenter()->queryPhotoFile(id, m_vault->main());
    QVERIFY(record);
    record->setFileRating(0);

    ISLibraryLoader loader;
    const ISMediaContent all = load(&loader, ISLibraryLoader::AllMediaSource);
    QCOMPARE(all.size(), 1);
    const ISMediaObject &item = all.at(0);
    QCOMPARE(item.mediaID(), id);
    QCOMPARE(item.mediaName(), u"Été.heic"_s);
    QCOMPARE(item.mediaUTI(), u"public.heic"_s);
    QCOMPARE(item.mediaSize(), quint64(5) << 32);
    QCOMPARE(item.mediaModificationDate(), date);
    QCOMPARE(item.mediaPath(), record->filePath());
    QCOMPARE(item.mediaStorage(), m_vault->root());
    QCOMPARE(item.mediaAngle(), 270);
    QCOMPARE(item.mediaDesc(), ISDateFormatter::mediumDateString(date));
    QVERIFY(!item.mediaDesc().isEmpty());
    // The keys are made at load: searching and sorting find the item without working them out.
    QCOMPARE(all.keyAt(0).searchName, u"ete.heic"_s);
    QCOMPARE(all.keyAt(0).date, date.toMSecsSinceEpoch());

    QCOMPARE(load(&loader, ISLibraryLoader::FavoritesSource).size(), 0);
}

void TestISLibraryLoader::largeSourcesKeepStoreOrder()
{
    // Enough photos for several batches of rows, made into items on several threads; two in
    // three are favourites, and one has an unsaved new name.
    constexpr int kPhotos = 5000;
    constexpr int kRenamed = 3001;
    const QDateTime first = QDateTime::fromString(u"2020-01-01T12:00:00Z"_s, Qt::ISODate);
    QStringList allIDs;
    QStringList favouriteIDs;
    QList<ISPhotoFile *> records;
    for (int k = 0; k < kPhotos; ++k) {
        const QString id = MMUtility::createUUID();
        ISPhotoFile *record = m_vault->main()->insertNewObject<ISPhotoFile>();
        record->setFileID(id);
        record->setFileDisplayName((k % 5 == 0 ? u"Été %1.jpg"_s : u"IMG_%1.JPG"_s).arg(k));
        record->setFileRating(k % 3 == 0 ? 0 : 1);
        record->setFileModificationDate(first.addDays(k % 400));
        record->setFileSize(k);
        record->setFileUTI(k % 7 == 0 ? u"public.png"_s : u"public.jpeg"_s);
        record->setFilePath(m_vault->payloadFolder() + u'/' + id + u".ISF"_s);
        record->setFileStorage(m_vault->root());
        allIDs.append(id);
        if (k % 3 != 0)
            favouriteIDs.append(id);
        records.append(record);
    }
    QVERIFY(m_vault->main()->save());
    records.at(kRenamed)->setFileDisplayName(u"Renamed.jpg"_s);

    ISLibraryLoader loader;
    const ISMediaContent all = load(&loader, ISLibraryLoader::AllMediaSource);
    QCOMPARE(all.size(), qsizetype(kPhotos));
    QStringList ids;
    for (qsizetype k = 0; k < all.size(); ++k) {
        const ISMediaObject &item = all.at(k);
        ids.append(item.mediaID());
        const QString name = k == kRenamed ? u"Renamed.jpg"_s : records.at(k)->fileDisplayName();
        QCOMPARE(item.mediaName(), name);
        QCOMPARE(item.mediaSize(), quint64(k));
        QCOMPARE(item.mediaDesc(), ISDateFormatter::mediumDateString(first.addDays(k % 400)));
        // Each item keeps its own keys.
        QCOMPARE(all.keyAt(k).searchName, ISMediaContent::searchText(name));
        QCOMPARE(all.keyAt(k).uti, item.mediaUTI());
        QCOMPARE(all.keyAt(k).size, quint64(k));
    }
    QCOMPARE(ids, allIDs);

    ids.clear();
    const ISMediaContent favourites = load(&loader, ISLibraryLoader::FavoritesSource);
    for (const ISMediaObject &item : favourites.items())
        ids.append(item.mediaID());
    QCOMPARE(ids, favouriteIDs);
}

void TestISLibraryLoader::supersededLoadNeverShows_data()
{
    QTest::addColumn<bool>("byCancel");
    QTest::newRow("a newer source") << false;
    QTest::newRow("a cancel") << true;
}

void TestISLibraryLoader::supersededLoadNeverShows()
{
    QFETCH(bool, byCancel);
    // Only photo 7 is a favorite, so the two sources give 1 and 50 items and cannot be mistaken
    // for each other.
    for (int i = 0; i < 50; ++i)
        QVERIFY(!addRecord(u"photo %1.jpg"_s.arg(i), i == 7 ? 1 : 0).isEmpty());

    ISLibraryLoader loader;
    ISMediaArrayController controller;
    // The controller takes whatever the loader announces, so a stale result that got through would
    // show in its count.
    connect(&loader, &ISLibraryLoader::mediaLoaded, &controller,
            [&controller](int, const ISMediaContent &content) { controller.setContent(content); });
    QSignalSpy loaded(&loader, &ISLibraryLoader::mediaLoaded);

    // The all-photos load is held just before it posts its result: it has already passed its
    // last look at the cancel flag.
    QSemaphore reachedDelivery;
    QSemaphore gate;
    // The hook runs on the loading thread; on the test's own thread acquire() would block for
    // good. It holds only the all-photos load, so the favorites load can pass while the other
    // waits.
    loader.setDeliveryHookForTesting([&](int type) {
        if (type == ISLibraryLoader::AllMediaSource) {
            reachedDelivery.release();
            gate.acquire();
        }
    });
    QVERIFY(loader.reload(ISLibraryLoader::AllMediaSource));
    // From here on the old load is known to stand at the gate, with its result ready to post.
    QVERIFY(reachedDelivery.tryAcquire(1, 10'000));

    if (byCancel) {
        loader.cancel();
    } else {
        QVERIFY(loader.reload(ISLibraryLoader::FavoritesSource));
        QVERIFY(loaded.wait(10'000));
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.constFirst().at(0).toInt(), int(ISLibraryLoader::FavoritesSource));
    }
    // False although the old load's thread is still held: the state follows the current load, not
    // the running threads.
    QVERIFY(!loader.isLoading());

    // Now the old load posts; its result must be dropped when it arrives.
    gate.release();
    // Waiting for the thread comes first, so that the old result has been posted before the events
    // are processed. In the other order the test could end before the result had a chance to
    // arrive.
    QVERIFY(loader.waitForDone(10'000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The favorites delivery stays the only one, and after a cancel there is none. A stale
    // delivery would raise the number by one and leave 50 items in the controller.
    QCOMPARE(loaded.size(), byCancel ? 0 : 1);
    QVERIFY(!loader.isLoading());
    QCOMPARE(controller.count(), byCancel ? 0 : 1);
    if (!byCancel)
        QCOMPARE(controller.arrangedObject(0).mediaName(), u"photo 7.jpg"_s);
}

// The date a photo was taken decides where Sort By Date puts it; the file's date where it has
// none (looked for and none, or not looked for yet).
void TestISLibraryLoader::takenDatesOrderByDate()
{
    const QDateTime day(QDate(2026, 1, 2), QTime(12, 0), Qt::UTC);
    addRecord(u"file date only"_s, 0, day.addDays(-10));
    addRecord(u"not looked at"_s, 0, day.addDays(-20));
    const QString taken = addRecord(u"taken in 2019"_s, 0, day);
    const QString later = addRecord(u"taken in 2024"_s, 0, day.addDays(-30));
    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    center->queryPhotoFile(taken, m_vault->main())
        ->setFileCaptureDate(u"2019-05-06T01:00:00+09:00"_s);
    center->queryPhotoFile(later, m_vault->main())->setFileCaptureDate(u"2024-02-03T04:05:06"_s);
    center->queryPhotoFile(m_photoIDs.value(u"file date only"_s), m_vault->main())
        ->setFileCaptureDate(u""_s);
    QVERIFY(m_vault->main()->save());

    ISLibraryLoader loader;
    ISMediaArrayController media;
    media.setContent(load(&loader, ISLibraryLoader::AllMediaSource));
    media.setSortMode(ISMediaArrayController::SortByDate);
    QStringList names;
    for (const ISMediaObject &item : media.arrangedObjects())
        names.append(item.mediaName());
    // By their file dates "taken in 2019" would come first and "taken in 2024" last.
    QCOMPARE(names, (QStringList{u"file date only"_s, u"not looked at"_s, u"taken in 2024"_s,
                                 u"taken in 2019"_s}));
    const ISMediaObject first = media.arrangedObject(3);
    QCOMPARE(first.mediaDesc(),
             ISDateFormatter::mediumDateString(QDateTime(QDate(2019, 5, 6), QTime(1, 0))));
    // The day of the camera's clock, not that of the moment here (5 May, west of Tokyo).
    QCOMPARE(first.mediaModificationDate(), QDateTime(QDate(2019, 5, 5), QTime(16, 0), Qt::UTC));
}

void TestISLibraryLoader::otherNodeTypesChangeNothing()
{
    QVERIFY(!addRecord(u"P1"_s, 0).isEmpty());
    ISLibraryLoader loader;
    QCOMPARE(load(&loader, ISLibraryLoader::AllMediaSource).size(), 1);
    QSignalSpy loaded(&loader, &ISLibraryLoader::mediaLoaded);
    QVERIFY(!loader.reload(5));
    QVERIFY(!loader.reload(-1));
    QVERIFY(!loader.isLoading());
    QCOMPARE(loader.sourceType(), int(ISLibraryLoader::AllMediaSource));
    QVERIFY(loader.waitForDone(10'000));
    QCoreApplication::processEvents();
    QVERIFY(loaded.isEmpty());
}

void TestISLibraryLoader::loaderGoesAwayWhileLoading()
{
    for (int i = 0; i < 20; ++i)
        QVERIFY(!addRecord(u"photo %1.jpg"_s.arg(i), 0).isEmpty());
    // The counter, semaphore and flag are declared outside the block because the hook uses them by
    // reference and runs until the loader's end. The flag is atomic as it is written on the
    // loading thread.
    int deliveries = 0;
    QSemaphore reachedDelivery;
    std::atomic<bool> loadEnded{false};
    {
        ISLibraryLoader loader;
        // The receiver is the test object, which outlives the loader, so it is not the receiver's
        // end that prevents a delivery.
        connect(&loader, &ISLibraryLoader::mediaLoaded, this, [&deliveries] { ++deliveries; });
        // Slow at the very end: the loader goes away while its load is about to post.
        loader.setDeliveryHookForTesting([&](int) {
            reachedDelivery.release();
            QThread::msleep(200);
            loadEnded = true;
        });
        QVERIFY(loader.reload(ISLibraryLoader::AllMediaSource));
        // Leaving the block right after this destroys the loader during the hook's 200 ms sleep.
        // The destructor therefore has to wait for the load, which the flag proves afterwards.
        QVERIFY(reachedDelivery.tryAcquire(1, 10'000));
    }
    // The load ended before the loader did, and what it posted went with the loader.
    QVERIFY(loadEnded);
    // Gives a result still in the queue the chance to arrive, without which a count of 0 would
    // prove nothing.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(deliveries, 0);
}

namespace {

ISSecretBytes testVaultKey()
{
    ISSecretBytes key(ISMediaKey::kLength);
    for (qsizetype i = 0; i < key.size(); ++i)
        key.data()[i] = static_cast<unsigned char>(i * 5 + 3);
    return key;
}

QStringList names(const ISMediaContent &content)
{
    QStringList found;
    for (const ISMediaObject &item : content.items())
        found.append(item.mediaName());
    return found;
}

} // namespace

void TestISLibraryLoader::prefetchOpensNamesOnlyWithTheKey_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("keyComes");
    QTest::addColumn<QStringList>("expected");

    const QStringList all{u"Lisbon 1.jpg"_s, u"Lisbon 2.jpg"_s, u"Lisbon 3.jpg"_s};
    QTest::newRow("all photos, the key comes") << 0 << true << all;
    QTest::newRow("an album, the key comes")
        << 3 << true << QStringList{u"Lisbon 1.jpg"_s, u"Lisbon 3.jpg"_s};
    QTest::newRow("albums section, the key comes") << 2 << true << QStringList{u"Trip"_s};
    QTest::newRow("all photos, a wrong password") << 0 << false << QStringList{};
    QTest::newRow("an album, a wrong password") << 3 << false << QStringList{};
    QTest::newRow("albums section, a wrong password") << 2 << false << QStringList{};
}

// A load begun while the password is checked reads the rows but opens no sealed value until the
// key is there; given up, it never delivers and its thread is free again.
void TestISLibraryLoader::prefetchOpensNamesOnlyWithTheKey()
{
    QFETCH(int, type);
    QFETCH(bool, keyComes);
    QFETCH(QStringList, expected);

    ISMediaKey::setVaultKeyRequired(true);
    QVERIFY(ISMediaKey::install(testVaultKey()));
    for (const QString &name : {u"Lisbon 1.jpg"_s, u"Lisbon 2.jpg"_s, u"Lisbon 3.jpg"_s})
        QVERIFY(!addRecord(name, 0).isEmpty());
    const QString album = addAlbum(u"Trip"_s, {u"Lisbon 1.jpg"_s, u"Lisbon 3.jpg"_s});
    QVERIFY(!album.isEmpty());
    // Locked: the key is gone, and still required.
    ISMediaKey::wipeWhenUnheld();
    QVERIFY(!ISMediaKey::isInstalled());

    ISLibraryLoader loader;
    QSignalSpy loaded(&loader, &ISLibraryLoader::mediaLoaded);
    QVERIFY(loader.prefetch(type, type == ISLibraryLoader::AlbumSource ? album : QString()));
    QVERIFY(loader.isLoading());
    QVERIFY(loader.isWaitingForKey());
    // However long the check takes, nothing is delivered before the key.
    QVERIFY(!loaded.wait(300));

    if (keyComes) {
        QVERIFY(ISMediaKey::install(testVaultKey()));
        loader.keyInstalled();
        QVERIFY(!loader.isWaitingForKey());
        QVERIFY(loaded.wait(10'000));
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(names(loaded.constFirst().at(1).value<ISMediaContent>()), expected);
    } else {
        loader.cancel();
        QVERIFY(!loader.isWaitingForKey());
        QVERIFY(loader.waitForDone(10'000));
        QCoreApplication::processEvents();
        QCOMPARE(loaded.size(), 0);
    }
    QVERIFY(!loader.isLoading());
}

// The load body asks for the key once, after the rows are read and before any value is opened:
// a key installed while it waits opens every name; none coming makes no item.
void TestISLibraryLoader::loadBodyMakesNothingWhenTheKeyNeverComes()
{
    ISMediaKey::setVaultKeyRequired(true);
    QVERIFY(ISMediaKey::install(testVaultKey()));
    for (int i = 0; i < 3000; ++i) // more than one batch
        QVERIFY(!addRecord(u"Lisbon %1.jpg"_s.arg(i), 0).isEmpty());
    ISMediaKey::wipeWhenUnheld();

    for (const bool keyComes : {true, false}) {
        std::unique_ptr<ISManagedObjectContext> context =
            ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
        QVERIFY(context);
        int asked = 0;
        const ISLibraryLoader::CancelFlag cancelled{false};
        ISMediaContent content;
        ISError error;
        QVERIFY2(ISLibraryLoader::loadAllMedia(context.get(), cancelled, &content, &error,
                                               [&] {
                                                   ++asked;
                                                   return keyComes &&
                                                          ISMediaKey::install(testVaultKey());
                                               }),
                 qPrintable(error.description));
        QCOMPARE(asked, 1);
        QCOMPARE(content.size(), keyComes ? qsizetype(3000) : qsizetype(0));
        if (keyComes) {
            QCOMPARE(content.at(0).mediaName(), u"Lisbon 0.jpg"_s);
            QCOMPARE(content.at(2999).mediaName(), u"Lisbon 2999.jpg"_s);
        }
        ISMediaKey::wipeWhenUnheld();
    }
}

HF_GUITEST_MAIN(TestISLibraryLoader)
#include "tst_ISLibraryLoader.moc"

#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISCatalogueSeal.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISRecordBatch.h"
#include "catalogue/ISSQLiteConnection.h"
#include "vault/ISMediaKey.h"
#include "vault/ISSealedValue.h"
#include "vault/ISSecretBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrentMap>
#include <QtConcurrentRun>

#include <sqlite3.h>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kName = u"Trip to Lisbon 014.jpg"_s;
const QString kPath = u"/home/someone/Pictures/Trip to Lisbon/Trip to Lisbon 014.jpg"_s;
const QString kType = u"public.jpeg"_s;
const QString kAlbum = u"Divorce Evidence"_s;

// The committed catalogue of sealed values: two photos and one album holding both, sealed under
// the vault key of 32 bytes of 0x5a.
struct FixturePhoto
{
    QString id;
    QString name;
    QString path;
    QString type;
    int rating;
};
const QList<FixturePhoto> kFixturePhotos{
    {u"5A5A0001-1C2D-4E3F-8A4B-5C6D7E8F9A0B"_s, u"Harbour at dusk.jpg"_s,
     u"/home/robin/Pictures/Porto/Harbour at dusk.jpg"_s, u"public.jpeg"_s, 4},
    {u"5A5A0002-1C2D-4E3F-8A4B-5C6D7E8F9A0B"_s, u"Caf\u00e9 fa\u00e7ade \u2013 n\u00ba 7.heic"_s,
     u"/home/robin/Pictures/Porto/Caf\u00e9 fa\u00e7ade \u2013 n\u00ba 7.heic"_s, u"public.heic"_s,
     2},
};
const QString kFixtureAlbumID = u"5A5A00A1-1C2D-4E3F-8A4B-5C6D7E8F9A0B"_s;
const QString kFixtureAlbum = u"Porto, mar\u00e7o de 2026"_s;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A blob column read or written behind the store's back.
QByteArray storedBlob(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    QByteArray result;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        result = QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, 0)),
                            sqlite3_column_bytes(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

bool storeBlob(const QString &path, const QString &sql, const QByteArray &blob)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    const bool ok =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_bind_blob(statement, 1, blob.constData(), int(blob.size()), SQLITE_TRANSIENT) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

} // namespace

// The catalogue's sealed columns: what reaches the store file, what a fetch opens, what a damaged
// value does, and the upgrade of values stored plain.
class TestISSealedCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sealedColumnsHoldNoText_data();
    void sealedColumnsHoldNoText();
    void everyFetchOpensTheValues();
    void batchesOpenOnEveryPoolThreadAtOnce();
    void damagedValueIsRefusedAndTheRestLoads_data();
    void damagedValueIsRefusedAndTheRestLoads();
    void changeLeavesOtherSealedValuesAsStored();
    void lockedVaultWritesNoValue();
    void noSqlOnSealedColumns();
    void plainValuesAreSealedInBatches();
    void sealingOnAConnectionOfItsOwnBesideSaves();
    void textsAreRewrittenInBatches();
    void rewriteRefusesColumnsNotPlainText_data();
    void rewriteRefusesColumnsNotPlainText();
    void cancelledCompactionChangesNothing();
    void savesDuringTheCompactionAreKept();
    void committedSealedCatalogueOpens_data();
    void committedSealedCatalogueOpens();

private:
    void useVaultKey();
    static void useKeyOfByte(unsigned char byte);
    void addRecords(ISManagedObjectContext *context, int photos);
    ISPhotoFile *photo(const QString &id);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::unique_ptr<ISPersistentStoreCoordinator> m_coordinator;
    std::unique_ptr<ISManagedObjectContext> m_main;
};

void TestISSealedCatalogue::init()
{
    ISMediaKey::clear();
    ISCatalogueSeal::clearFailures();
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(u"Hollowfern3.storedata"_s);
    ISError error;
    m_coordinator = ISPersistentStoreCoordinator::addStore(ISManagedObjectModel::hollowfernModel(),
                                                           m_path, &error);
    QVERIFY2(m_coordinator, qPrintable(error.description));
    m_main = std::make_unique<ISManagedObjectContext>(m_coordinator.get());
}

void TestISSealedCatalogue::cleanup()
{
    m_main.reset();
    m_coordinator.reset();
    m_dir.reset();
    ISMediaKey::clear();
}

void TestISSealedCatalogue::useVaultKey()
{
    ISMediaKey::setVaultKeyRequired(true);
    ISSecretBytes key(ISMediaKey::kLength);
    for (qsizetype i = 0; i < key.size(); ++i)
        key.data()[i] = static_cast<unsigned char>(i * 7 + 1);
    QVERIFY(ISMediaKey::install(key));
}

void TestISSealedCatalogue::useKeyOfByte(unsigned char byte)
{
    ISMediaKey::setVaultKeyRequired(true);
    ISSecretBytes key(ISMediaKey::kLength);
    for (qsizetype i = 0; i < key.size(); ++i)
        key.data()[i] = byte;
    QVERIFY(ISMediaKey::install(key));
}

void TestISSealedCatalogue::addRecords(ISManagedObjectContext *context, int photos)
{
    for (int i = 0; i < photos; ++i) {
        ISPhotoFile *record = context->insertNewObject<ISPhotoFile>();
        record->setFileID(u"P%1"_s.arg(i));
        record->setFileDisplayName(i == 0 ? kName : u"other %1.jpg"_s.arg(i));
        record->setFileOriginalPath(i == 0 ? kPath : u"/tmp/other %1.jpg"_s.arg(i));
        record->setFileUTI(kType);
        record->setFileRating(i % 3);
    }
    ISAlbum *album = context->insertNewObject<ISAlbum>();
    album->setAlbumID(u"A1"_s);
    album->setAlbumName(kAlbum);
}

ISPhotoFile *TestISSealedCatalogue::photo(const QString &id)
{
    const QList<ISPhotoFile *> found =
        m_main->fetch<ISPhotoFile>(ISPredicate::equal(u"fileID"_s, id));
    return found.size() == 1 ? found.constFirst() : nullptr;
}

void TestISSealedCatalogue::sealedColumnsHoldNoText_data()
{
    QTest::addColumn<bool>("vaultKey");
    QTest::newRow("vault with a vault key") << true;
    QTest::newRow("older vault, plain values") << false;
}

// What the file holds: the four columns as blobs under a vault key, as text without one; the
// plain columns as they were.
void TestISSealedCatalogue::sealedColumnsHoldNoText()
{
    QFETCH(bool, vaultKey);
    if (vaultKey)
        useVaultKey();
    addRecords(m_main.get(), 3);
    QVERIFY(m_main->save());

    const QString kind = vaultKey ? u"blob"_s : u"text"_s;
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT DISTINCT typeof(fileDisplayName), "
                                        u"typeof(fileOriginalPath), typeof(fileUTI) "
                                        u"FROM ISPhotoFile"_s),
             QStringList(kind + u'|' + kind + u'|' + kind));
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT typeof(albumName) FROM ISAlbum"_s),
             QStringList{kind});
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT fileID, fileRating FROM ISPhotoFile "
                                        u"ORDER BY pk"_s),
             (QStringList{u"P0|0"_s, u"P1|1"_s, u"P2|2"_s}));
    const QByteArray bytes = fileBytes(m_path) + fileBytes(m_path + u"-wal"_s);
    for (const QString &text : {kName, u"Lisbon"_s, kType, kAlbum})
        QCOMPARE(bytes.contains(text.toUtf8()), !vaultKey);

    // Read back by a new context, as the next launch does.
    m_main = std::make_unique<ISManagedObjectContext>(m_coordinator.get());
    ISPhotoFile *first = photo(u"P0"_s);
    QVERIFY(first);
    QCOMPARE(first->fileDisplayName(), kName);
    QCOMPARE(first->fileOriginalPath(), kPath);
    QCOMPARE(first->fileUTI(), kType);
    QCOMPARE(ISCatalogueSeal::failureCount(), 0);
}

// The fetch of records, the streamed fetch of batches on other threads, a child's fetch and a
// single row loaded for a merge all see the opened texts.
void TestISSealedCatalogue::everyFetchOpensTheValues()
{
    useVaultKey();
    addRecords(m_main.get(), 300);
    QVERIFY(m_main->save());
    m_main = std::make_unique<ISManagedObjectContext>(m_coordinator.get());

    ISManagedObjectContext child(m_main.get());
    QStringList names;
    QVERIFY(child.enumerateInBatches<ISPhotoFile>(128, [&names](const ISRecordBatch &batch) {
        return batch.forEach<ISPhotoFile>([&names](const ISPhotoFile &record) {
            names.append(record.fileDisplayName());
            return true;
        });
    }));
    QCOMPARE(names.size(), 300);
    QCOMPARE(names.constFirst(), kName);
    QCOMPARE(names.constLast(), u"other 299.jpg"_s);

    const QList<ISAlbum *> albums = child.fetch<ISAlbum>();
    QCOMPARE(albums.size(), 1);
    QCOMPARE(albums.constFirst()->albumName(), kAlbum);

    // A child's change of a stored row reaches the main context, which loads the row to apply it.
    ISPhotoFile *changed =
        child.fetch<ISPhotoFile>(ISPredicate::equal(u"fileID"_s, u"P0"_s)).constFirst();
    changed->setFileRating(5);
    QVERIFY(child.save());
    QVERIFY(m_main->save());
    m_main = std::make_unique<ISManagedObjectContext>(m_coordinator.get());
    ISPhotoFile *reloaded = photo(u"P0"_s);
    QVERIFY(reloaded);
    QCOMPARE(reloaded->fileRating(), 5);
    QCOMPARE(reloaded->fileOriginalPath(), kPath);
    QCOMPARE(ISCatalogueSeal::failureCount(), 0);
}

// A load turns its batches into items on every thread of the global pool at once; each batch's
// values open in parallel too, without waiting for threads that are all busy.
void TestISSealedCatalogue::batchesOpenOnEveryPoolThreadAtOnce()
{
    useVaultKey();
    addRecords(m_main.get(), 400); // 1200 sealed values in one batch: opened in parallel
    QVERIFY(m_main->save());
    QList<ISRecordBatch> batches;
    QVERIFY(m_main->enumerateInBatches<ISPhotoFile>(400, [&batches](const ISRecordBatch &batch) {
        batches.append(batch);
        return true;
    }));
    QCOMPARE(batches.size(), 1);
    batches = QList<ISRecordBatch>(2 * QThreadPool::globalInstance()->maxThreadCount(),
                                   batches.constFirst());
    std::atomic<int> named{0};
    QtConcurrent::blockingMap(batches, [&named](const ISRecordBatch &batch) {
        batch.forEach<ISPhotoFile>([&named](const ISPhotoFile &record) {
            named += !record.fileDisplayName().isEmpty();
            return true;
        });
    });
    QCOMPARE(named.load(), int(batches.size()) * 400);
}

void TestISSealedCatalogue::damagedValueIsRefusedAndTheRestLoads_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("swapped with another row") << u"row"_s;
    QTest::newRow("swapped with another column") << u"column"_s;
    QTest::newRow("truncated") << u"truncated"_s;
    QTest::newRow("a flipped bit") << u"bit"_s;
    QTest::newRow("an unknown version") << u"version"_s;
}

// One damaged value: that value reads as unset, the failure names its place, and every other
// record and value loads.
void TestISSealedCatalogue::damagedValueIsRefusedAndTheRestLoads()
{
    QFETCH(QString, damage);
    useVaultKey();
    addRecords(m_main.get(), 3);
    QVERIFY(m_main->save());
    m_main.reset();

    const QString select = u"SELECT %1 FROM ISPhotoFile WHERE fileID = '%2'"_s;
    const QString update = u"UPDATE ISPhotoFile SET fileDisplayName = ?1 WHERE fileID = 'P1'"_s;
    QByteArray blob = storedBlob(m_path, select.arg(u"fileDisplayName"_s, u"P1"_s));
    QVERIFY(blob.size() > ISSealedValue::overhead());
    if (damage == u"row")
        blob = storedBlob(m_path, select.arg(u"fileDisplayName"_s, u"P2"_s));
    else if (damage == u"column")
        blob = storedBlob(m_path, select.arg(u"fileOriginalPath"_s, u"P1"_s));
    else if (damage == u"truncated")
        blob.chop(5);
    else if (damage == u"bit")
        blob[blob.size() / 2] = char(blob.at(blob.size() / 2) ^ 0x10);
    else if (damage == u"version")
        blob[0] = char(ISSealedValue::kVersion + 1);
    QVERIFY(storeBlob(m_path, update, blob));

    m_main = std::make_unique<ISManagedObjectContext>(m_coordinator.get());
    const QList<ISPhotoFile *> photos = m_main->fetch<ISPhotoFile>();
    QCOMPARE(photos.size(), 3);
    QCOMPARE(photos.at(0)->fileDisplayName(), kName);
    QVERIFY(photos.at(1)->fileDisplayName().isEmpty());
    QCOMPARE(photos.at(1)->fileOriginalPath(), u"/tmp/other 1.jpg"_s);
    QCOMPARE(photos.at(1)->fileUTI(), kType);
    QCOMPARE(photos.at(2)->fileDisplayName(), u"other 2.jpg"_s);
    QCOMPARE(m_main->fetch<ISAlbum>().constFirst()->albumName(), kAlbum);
    QCOMPARE(ISCatalogueSeal::failureCount(), 1);
    QVERIFY2(ISCatalogueSeal::failures().constFirst().startsWith(
                 u"ISPhotoFile.fileDisplayName of record P1: "_s),
             qPrintable(ISCatalogueSeal::failures().constFirst()));
}

// A save writes the columns it changed: the blob of a value that did not open stays for a repair,
// and a rating changes without the other values sealed again.
void TestISSealedCatalogue::changeLeavesOtherSealedValuesAsStored()
{
    useVaultKey();
    addRecords(m_main.get(), 2);
    QVERIFY(m_main->save());
    const QString select = u"SELECT %1 FROM ISPhotoFile WHERE fileID = 'P1'"_s;
    QByteArray damaged = storedBlob(m_path, select.arg(u"fileDisplayName"_s));
    damaged.chop(1);
    QVERIFY(storeBlob(m_path, u"UPDATE ISPhotoFile SET fileDisplayName = ?1 WHERE fileID = 'P1'"_s,
                      damaged));
    const QByteArray path = storedBlob(m_path, select.arg(u"fileOriginalPath"_s));

    m_main = std::make_unique<ISManagedObjectContext>(m_coordinator.get());
    ISPhotoFile *record = photo(u"P1"_s);
    QVERIFY(record);
    record->setFileRating(4);
    QVERIFY(m_main->save());
    QCOMPARE(storedBlob(m_path, select.arg(u"fileDisplayName"_s)), damaged);
    QCOMPARE(storedBlob(m_path, select.arg(u"fileOriginalPath"_s)), path);
    QCOMPARE(ISStoreTest::query(m_path, select.arg(u"fileRating"_s)), QStringList{u"4"_s});
}

// While the key is wiped a value of a sealed column cannot be written sealed: the save fails and
// writes nothing rather than a plain name.
void TestISSealedCatalogue::lockedVaultWritesNoValue()
{
    ISMediaKey::setVaultKeyRequired(true);
    addRecords(m_main.get(), 1);
    ISError error;
    QVERIFY(!m_main->save(&error));
    QVERIFY(!error.description.isEmpty());
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT count(*) FROM ISPhotoFile"_s),
             QStringList{u"0"_s});
    QVERIFY(!fileBytes(m_path + u"-wal"_s).contains(kName.toUtf8()));
}

// No SQL is made of a term on a sealed column; the fetch matches it in memory, limits included.
void TestISSealedCatalogue::noSqlOnSealedColumns()
{
    const ISEntityDescription &photos = ISPhotoFile::entityDescription();
    QVariantList bindings;
    QVERIFY(!ISPredicate::equal(u"fileUTI"_s, kType).sqlWhere(photos, 1, &bindings));
    QVERIFY(!ISPredicate::isSet(u"fileDisplayName"_s).sqlWhere(photos, 1, &bindings));
    QVERIFY(!ISPredicate::equal(u"albumName"_s, kAlbum)
                 .sqlWhere(ISAlbum::entityDescription(), 1, &bindings));
    QVERIFY(ISPredicate::equal(u"fileRating"_s, 1).sqlWhere(photos, 1, &bindings));

    useVaultKey();
    addRecords(m_main.get(), 5);
    QVERIFY(m_main->save());
    m_main = std::make_unique<ISManagedObjectContext>(m_coordinator.get());
    const ISPredicate byName =
        ISPredicate::in(u"fileDisplayName"_s, QStringList{u"other 2.jpg"_s, u"other 4.jpg"_s}) &&
        ISPredicate::equal(u"fileRating"_s, 1);
    QCOMPARE(m_main->fetch<ISPhotoFile>(byName).size(), 1);
    const QList<ISPhotoFile *> limited =
        m_main->fetch<ISPhotoFile>(ISPredicate::equal(u"fileUTI"_s, kType), 2);
    QCOMPARE(limited.size(), 2);
    QStringList seen;
    QVERIFY(m_main->enumerateFetchRequest(
        {ISPhotoFile::entityName(),
         ISPredicate::in(u"fileDisplayName"_s, QStringList{u"other 3.jpg"_s, u"other 4.jpg"_s}), 1},
        [&seen](const ISManagedObject &record) {
            seen.append(record.value(u"fileID"_s).toString());
            return true;
        }));
    QCOMPARE(seen, QStringList{u"P3"_s});
    QCOMPARE(m_main->fetch<ISAlbum>(ISPredicate::equal(u"albumName"_s, kAlbum)).size(), 1);
}

// An older vault that gained a vault key: its plain values are sealed a batch of records at a
// time, each batch durable, and after the compaction no plain name is left in the store's files.
void TestISSealedCatalogue::plainValuesAreSealedInBatches()
{
    addRecords(m_main.get(), 5);
    QVERIFY(m_main->save());
    // A name replaced before the upgrade leaves its old text in a free page or the log.
    photo(u"P0"_s)->setFileDisplayName(u"Renamed.jpg"_s);
    QVERIFY(m_main->save());
    useVaultKey();

    int sealed = -1;
    QString error;
    ISPersistentStoreCoordinator::RowCursor cursor;
    QVERIFY2(m_coordinator->sealPlainValues(2, &cursor, &sealed, &error), qPrintable(error));
    QCOMPARE(sealed, 2);
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT count(*) FROM ISPhotoFile "
                                        u"WHERE typeof(fileDisplayName) = 'text'"_s),
             QStringList{u"3"_s});
    // What is left is found again, as after a crash and a new start.
    int total = sealed;
    ISPersistentStoreCoordinator::RowCursor again;
    do {
        QVERIFY2(m_coordinator->sealPlainValues(2, &again, &sealed, &error), qPrintable(error));
        total += sealed;
    } while (!again.done);
    QCOMPARE(total, 6); // five photos, one album
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT count(*) FROM ISPhotoFile WHERE "
                                        u"typeof(fileDisplayName) = 'text' OR "
                                        u"typeof(fileOriginalPath) = 'text' OR "
                                        u"typeof(fileUTI) = 'text'"_s),
             QStringList{u"0"_s});

    m_main = std::make_unique<ISManagedObjectContext>(m_coordinator.get());
    QCOMPARE(photo(u"P0"_s)->fileDisplayName(), u"Renamed.jpg"_s);
    QCOMPARE(photo(u"P0"_s)->fileOriginalPath(), kPath);
    QCOMPARE(m_main->fetch<ISAlbum>().constFirst()->albumName(), kAlbum);
    QCOMPARE(ISCatalogueSeal::failureCount(), 0);

    QVERIFY2(m_coordinator->compact(&error), qPrintable(error));
    QCOMPARE(QFileInfo(m_path + u"-wal"_s).size(), 0);
    const QByteArray bytes =
        fileBytes(m_path) + fileBytes(m_path + u"-wal"_s) + fileBytes(m_path + u"-shm"_s);
    for (const QString &text : {kName, u"Renamed"_s, u"Lisbon"_s, kType, kAlbum})
        QVERIFY2(!bytes.contains(text.toUtf8()), qPrintable(text));
}

// The upgrade's batches run on a worker through a connection of their own while the main
// context saves: each save waits for a batch, none fails, and every change is kept.
void TestISSealedCatalogue::sealingOnAConnectionOfItsOwnBesideSaves()
{
    addRecords(m_main.get(), 300);
    QVERIFY(m_main->save());
    useVaultKey();

    std::atomic<int> sealed{0};
    QFuture<bool> sealing = QtConcurrent::run([this, &sealed] {
        QString error;
        const std::unique_ptr<ISSQLiteConnection> connection =
            m_coordinator->openWriteConnection(&error);
        ISPersistentStoreCoordinator::RowCursor cursor;
        while (connection && !cursor.done) {
            int rows = 0;
            if (!m_coordinator->sealPlainValues(7, &cursor, &rows, &error, connection.get()))
                return false;
            sealed += rows;
        }
        return connection != nullptr;
    });
    for (int i = 0; i < 20; ++i) {
        photo(u"P%1"_s.arg(i * 10))->setFileRating(5);
        photo(u"P%1"_s.arg(i * 10 + 1))->setFileDisplayName(u"Renamed %1.jpg"_s.arg(i));
        ISError error;
        QVERIFY2(m_main->save(&error), qPrintable(error.description));
    }
    QVERIFY(sealing.result());
    QVERIFY(sealed.load() > 0);
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT count(*) FROM ISPhotoFile WHERE "
                                        u"typeof(fileDisplayName) = 'text' OR "
                                        u"typeof(fileOriginalPath) = 'text' OR "
                                        u"typeof(fileUTI) = 'text'"_s),
             QStringList{u"0"_s});
    m_main = std::make_unique<ISManagedObjectContext>(m_coordinator.get());
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(photo(u"P%1"_s.arg(i * 10))->fileRating(), 5);
        QCOMPARE(photo(u"P%1"_s.arg(i * 10 + 1))->fileDisplayName(), u"Renamed %1.jpg"_s.arg(i));
        QCOMPARE(photo(u"P%1"_s.arg(i * 10 + 2))->fileOriginalPath(),
                 u"/tmp/other %1.jpg"_s.arg(i * 10 + 2));
    }
    QCOMPARE(ISCatalogueSeal::failureCount(), 0);
}

// Rows are looked at a batch at a time in the order of their numbers; only what the rewrite
// changes is written, and the cursor says when every row was seen.
void TestISSealedCatalogue::textsAreRewrittenInBatches()
{
    for (int i = 0; i < 5; ++i) {
        ISPhotoFile *record = m_main->insertNewObject<ISPhotoFile>();
        record->setFileID(u"P%1"_s.arg(i));
        record->setFilePath(u"P%1.ISF"_s.arg(i));
    }
    QVERIFY(m_main->save());
    QVERIFY(ISStoreTest::exec(m_path, u"UPDATE ISPhotoFile SET filePath = '/old/' || filePath "
                                      u"WHERE fileID IN ('P1', 'P3', 'P4')"_s));
    const ISPersistentStoreCoordinator::TextRewrite toName =
        [](const QString &text) -> std::optional<QString> {
        if (!text.startsWith(u"/old/"_s))
            return std::nullopt;
        return text.mid(5);
    };
    ISPersistentStoreCoordinator::RowCursor cursor;
    QList<int> changes;
    QString error;
    while (!cursor.done) {
        int changed = -1;
        QVERIFY2(m_coordinator->rewriteTexts(ISPhotoFile::entityName(), {u"filePath"_s}, toName, 2,
                                             &cursor, &changed, &error),
                 qPrintable(error));
        changes.append(changed);
        QVERIFY(changes.size() < 10);
    }
    // Rows 1 and 2, 3 and 4, then 5 and the end.
    QCOMPARE(changes, (QList<int>{1, 1, 1}));
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT filePath FROM ISPhotoFile ORDER BY pk"_s),
             (QStringList{u"P0.ISF"_s, u"P1.ISF"_s, u"P2.ISF"_s, u"P3.ISF"_s, u"P4.ISF"_s}));
    // A walk that has ended changes nothing more.
    int changed = -1;
    QVERIFY(m_coordinator->rewriteTexts(ISPhotoFile::entityName(), {u"filePath"_s}, toName, 2,
                                        &cursor, &changed, &error));
    QCOMPARE(changed, 0);
}

void TestISSealedCatalogue::rewriteRefusesColumnsNotPlainText_data()
{
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QString>("column");
    QTest::newRow("sealed column") << ISPhotoFile::entityName() << u"fileDisplayName"_s;
    QTest::newRow("number column") << ISPhotoFile::entityName() << u"fileRating"_s;
    QTest::newRow("unknown column") << ISPhotoFile::entityName() << u"filePath\" = 1 --"_s;
    QTest::newRow("unknown entity") << u"sqlite_schema"_s << u"name"_s;
}

void TestISSealedCatalogue::rewriteRefusesColumnsNotPlainText()
{
    QFETCH(QString, entity);
    QFETCH(QString, column);
    addRecords(m_main.get(), 2);
    QVERIFY(m_main->save());
    const QStringList before = ISStoreTest::query(m_path, u"SELECT * FROM ISPhotoFile"_s);
    ISPersistentStoreCoordinator::RowCursor cursor;
    int changed = -1;
    QString error;
    QVERIFY(!m_coordinator->rewriteTexts(
        entity, {column}, [](const QString &) { return std::optional(u"x"_s); }, 10, &cursor,
        &changed, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(changed, 0);
    QVERIFY(!cursor.done);
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT * FROM ISPhotoFile"_s), before);
}

// A compaction given up (the vault locked meanwhile) leaves the store as it was, and a later one
// still takes the free pages away.
void TestISSealedCatalogue::cancelledCompactionChangesNothing()
{
    addRecords(m_main.get(), 50);
    QVERIFY(m_main->save());
    photo(u"P0"_s)->setFileDisplayName(u"Renamed.jpg"_s);
    QVERIFY(m_main->save());
    useVaultKey();
    ISPersistentStoreCoordinator::RowCursor cursor;
    QString error;
    while (!cursor.done) {
        int sealed = 0;
        QVERIFY2(m_coordinator->sealPlainValues(20, &cursor, &sealed, &error), qPrintable(error));
    }
    const QStringList before = ISStoreTest::query(m_path, u"SELECT * FROM ISPhotoFile"_s);
    const std::atomic<bool> cancel{true};
    QVERIFY(!m_coordinator->compact(&error, &cancel));
    QVERIFY(!error.isEmpty());
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT * FROM ISPhotoFile"_s), before);
    QCOMPARE(ISStoreTest::query(m_path, u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});

    const std::atomic<bool> goOn{false};
    QVERIFY2(m_coordinator->compact(&error, &goOn), qPrintable(error));
    QCOMPARE(QFileInfo(m_path + u"-wal"_s).size(), 0);
    const QByteArray bytes =
        fileBytes(m_path) + fileBytes(m_path + u"-wal"_s) + fileBytes(m_path + u"-shm"_s);
    QVERIFY(!bytes.contains("Renamed"));
    QVERIFY(!bytes.contains(kName.toUtf8()));
    QCOMPARE(ISStoreTest::query(m_path, u"SELECT * FROM ISPhotoFile"_s), before);
}

// The compaction runs on a worker while the main context saves: every save waits for it rather
// than failing, and what they wrote is in the compacted store.
void TestISSealedCatalogue::savesDuringTheCompactionAreKept()
{
    addRecords(m_main.get(), 2000);
    QVERIFY(m_main->save());
    useVaultKey();
    QFuture<QString> compacting = QtConcurrent::run([this] {
        QString error;
        return m_coordinator->compact(&error) ? QString() : error;
    });
    for (int i = 0; i < 30; ++i) {
        photo(u"P%1"_s.arg(i))->setFileRating(4);
        ISError error;
        QVERIFY2(m_main->save(&error), qPrintable(error.description));
    }
    // Saved after the rewrite or before it: a checkpoint may have to wait for them.
    const QString error = compacting.result();
    QVERIFY2(error.isEmpty() || error.contains(u"still being read"_s), qPrintable(error));
    QCOMPARE(ISStoreTest::query(m_path, u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});
    m_main = std::make_unique<ISManagedObjectContext>(m_coordinator.get());
    for (int i = 0; i < 30; ++i)
        QCOMPARE(photo(u"P%1"_s.arg(i))->fileRating(), 4);
    QCOMPARE(photo(u"P1999"_s)->fileDisplayName(), u"other 1999.jpg"_s);
}

void TestISSealedCatalogue::committedSealedCatalogueOpens_data()
{
    QTest::addColumn<bool>("sameKey");
    QTest::newRow("the key it was sealed under") << true;
    QTest::newRow("another key") << false;
}

// A committed catalogue whose four columns were sealed under a fixed vault key (how it was made:
// tests/data/catalogue-sealed/README.md): with that key every value opens as it was stored; with
// another, each sealed value is refused and reads as unset while the records, ratings and
// memberships load.
void TestISSealedCatalogue::committedSealedCatalogueOpens()
{
    QFETCH(bool, sameKey);
    const QString store = m_dir->filePath(u"committed/Hollowfern3.storedata"_s);
    QVERIFY(QDir().mkpath(QFileInfo(store).path()));
    QVERIFY(QFile::copy(
        QStringLiteral(HF_TEST_DATA_DIR) + u"/catalogue-sealed/Hollowfern3.storedata"_s, store));
    QVERIFY(QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(!QFileInfo::exists(store + u"-wal"_s));

    // As committed: blobs, no text of any sealed value.
    QCOMPARE(ISStoreTest::query(store, u"SELECT DISTINCT typeof(fileDisplayName), "
                                       u"typeof(fileOriginalPath), typeof(fileUTI) "
                                       u"FROM ISPhotoFile"_s),
             QStringList{u"blob|blob|blob"_s});
    QCOMPARE(ISStoreTest::query(store, u"SELECT typeof(albumName) FROM ISAlbum"_s),
             QStringList{u"blob"_s});
    const QByteArray bytes = fileBytes(store);
    for (const FixturePhoto &expected : kFixturePhotos)
        for (const QString &text : {expected.name, expected.path})
            QVERIFY2(!bytes.contains(text.toUtf8()), qPrintable(text));
    QVERIFY(!bytes.contains(kFixtureAlbum.toUtf8()));
    QVERIFY(!bytes.contains("public.heic"));

    useKeyOfByte(sameKey ? 0x5a : 0x5b);
    ISError error;
    auto coordinator = ISPersistentStoreCoordinator::addStore(
        ISManagedObjectModel::hollowfernModel(), store, &error);
    QVERIFY2(coordinator, qPrintable(error.description));
    ISManagedObjectContext context(coordinator.get());

    const QList<ISPhotoFile *> photos = context.fetch<ISPhotoFile>();
    QCOMPARE(photos.size(), kFixturePhotos.size());
    for (qsizetype i = 0; i < photos.size(); ++i) {
        const FixturePhoto &expected = kFixturePhotos.at(i);
        const ISPhotoFile *photo = photos.at(i);
        QCOMPARE(photo->fileID(), expected.id);
        QCOMPARE(photo->fileRating(), expected.rating);
        if (sameKey) {
            QCOMPARE(photo->fileDisplayName().toUtf8(), expected.name.toUtf8());
            QCOMPARE(photo->fileOriginalPath().toUtf8(), expected.path.toUtf8());
            QCOMPARE(photo->fileUTI().toUtf8(), expected.type.toUtf8());
        } else {
            QVERIFY(photo->fileDisplayName().isNull());
            QVERIFY(photo->fileOriginalPath().isNull());
            QVERIFY(photo->fileUTI().isNull());
        }
    }

    const QList<ISAlbum *> albums = context.fetch<ISAlbum>();
    QCOMPARE(albums.size(), 1);
    QCOMPARE(albums.constFirst()->albumID(), kFixtureAlbumID);
    if (sameKey)
        QCOMPARE(albums.constFirst()->albumName().toUtf8(), kFixtureAlbum.toUtf8());
    else
        QVERIFY(albums.constFirst()->albumName().isNull());

    QStringList members;
    for (const ISAlbumFile *membership : context.fetch<ISAlbumFile>()) {
        QCOMPARE(membership->albumID(), kFixtureAlbumID);
        members.append(membership->fileID());
    }
    members.sort();
    QCOMPARE(members, (QStringList{kFixturePhotos.at(0).id, kFixturePhotos.at(1).id}));

    QCOMPARE(ISCatalogueSeal::failureCount(), sameKey ? 0 : 3 * int(kFixturePhotos.size()) + 1);
}

HF_GUITEST_MAIN(TestISSealedCatalogue)

#include "tst_ISSealedCatalogue.moc"

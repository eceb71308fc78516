/*
 * Starts ISStoreStack on prepared folders, asks it for a context, and then looks at the SQLite
 * file from outside, by queries, digests, permissions and times. Stores the stack should meet as
 * they are get written with plain sqlite3 calls or copied from committed fixtures. Where the file
 * is examined or stamped after a stack has used it, that stack often lives in an inner scope, so
 * that its connection is gone by then. A failed start reports the cause first and a general error
 * second, and the tests rely on that order.
 */
#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISManagedObjectModel.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISVaultFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <utime.h>

using namespace Qt::StringLiterals;

// The store stack: folder checks, opening or creating the store file, errors, save and quit.
class TestISStoreStack : public QObject
{
    Q_OBJECT

private slots:
    void firstStartMakesFolderAndStore();
    void fallbackFolderWhenNoVaultFolder();
    void versionOneStoreGainsTheNewColumns();
    void committedCataloguesOpen_data();
    void committedCataloguesOpen();
    void unusableStoreFileIsLeftUntouched_data();
    void unusableStoreFileIsLeftUntouched();
    void unusableStoreWithUncheckpointedLogIsLeftUntouched_data();
    void unusableStoreWithUncheckpointedLogIsLeftUntouched();
    void folderProblems_data();
    void folderProblems();
    void failedSetUpIsRetried();
    void quitWithoutChangesWritesNothing();
    void quitWithChangesSaves();
    void quitWhenSaveFails();
    void quitWhenEditingCannotBeCommitted();
};

// An unreadable file gives an empty array, while an empty file still has a 32-byte digest. Two
// unreadable files would compare equal, so a caller has to know that the file is there.
static QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Puts the access and modification times far in the past, so even a write in the same second as
// the test's own setup shows as a changed time. A failing QVERIFY in here returns only from this
// helper, not from the test that called it.
static void setOldTime(const QString &path)
{
    const utimbuf times{1'000'000'000, 1'000'000'000};
    QVERIFY(::utime(QFile::encodeName(path).constData(), &times) == 0);
}

// Gives -1 when the file can't be examined, which never equals the time that setOldTime() sets.
static qint64 modificationTime(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_mtime) : -1;
}

void TestISStoreStack::firstStartMakesFolderAndStore()
{
    QTemporaryDir dir;
    // Neither "caches" nor "vault" exists yet, so the stack has to make the whole path and not
    // just the last folder.
    const QString vault = dir.filePath(u"caches/vault"_s);
    ISStoreStack stack(vault, dir.filePath(u"support"_s));
    QList<ISError> errors;
    ISManagedObjectContext *context = stack.managedObjectContext(&errors);
    QVERIFY(context);
    QVERIFY(errors.isEmpty());
    QCOMPARE(stack.managedObjectContext(), context); // made once, then kept
    const QString store = vault + u"/Hollowfern3.storedata"_s;
    QCOMPARE(stack.storeFilePath(), store);
    QVERIFY(QFileInfo(store).isFile());
    struct stat info;
    QVERIFY(::stat(QFile::encodeName(store).constData(), &info) == 0);
    // The mask leaves only the permission bits: the owner may read and write, and no one else has
    // access, whatever the umask of the test run.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QCOMPARE(ISStoreTest::query(store, u"PRAGMA user_version"_s), QStringList{u"3"_s});
    QCOMPARE(ISStoreTest::query(store, u"PRAGMA journal_mode"_s), QStringList{u"wal"_s});
    // group_concat folds the index names into one row without sorting them, so the expected text
    // also fixes the order in which SQLite lists the indexes.
    const QStringList indexes = ISStoreTest::query(
        store, u"SELECT tbl_name || ':' || group_concat(name, ',') FROM pragma_index_list("
               u"'ISPhotoFile') JOIN sqlite_schema USING (name) GROUP BY tbl_name"_s);
    QCOMPARE(indexes, QStringList{u"ISPhotoFile:ISPhotoFile_fileRating,ISPhotoFile_fileID"_s});
    // The order of columns matters: with albumID first, the index also serves a search by album
    // alone.
    QCOMPARE(ISStoreTest::query(store, u"SELECT group_concat(name, ',') FROM pragma_index_info("
                                       u"'ISAlbumFile_albumID_fileID')"_s),
             QStringList{u"albumID,fileID"_s});
    QVERIFY(!stack.persistentStoreCoordinator()->storePath().isEmpty());
}

// A catalogue written before the deletion date existed opens as it was: its photos stay in the
// library, and the store gains the column, unset.
void TestISStoreStack::versionOneStoreGainsTheNewColumns()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(u"Hollowfern3.storedata"_s);
    // Written out by hand, not through the model, so the starting point stays the first schema
    // however the model changes. It has no deletion date, capture date or format columns, and its
    // user_version is 1.
    const char *const versionOne =
        "CREATE TABLE \"ISPhotoFile\" (pk INTEGER PRIMARY KEY AUTOINCREMENT, \"fileID\" TEXT, "
        "\"fileModificationDate\" INTEGER, \"filePath\" TEXT, \"fileRating\" INTEGER, "
        "\"fileSize\" INTEGER, \"fileThumbnail\" TEXT, \"fileDisplayName\" TEXT, \"fileUTI\" "
        "TEXT, \"fileStorage\" TEXT, \"fileOriginalPath\" TEXT, \"fileAngel\" INTEGER);"
        "CREATE TABLE \"ISAlbum\" (pk INTEGER PRIMARY KEY AUTOINCREMENT, \"albumID\" TEXT, "
        "\"albumName\" TEXT, \"albumCreationDate\" INTEGER, \"albumPassword\" TEXT);"
        "CREATE TABLE \"ISAlbumFile\" (pk INTEGER PRIMARY KEY AUTOINCREMENT, \"fileID\" TEXT, "
        "\"albumID\" TEXT);"
        "INSERT INTO ISPhotoFile (fileID, fileRating, fileDisplayName) VALUES ('P1', 1, 'a.jpg');"
        "PRAGMA user_version = 1;";
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(store).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, versionOne, nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the stack opens the file, so the upgrade meets no other connection.
    sqlite3_close(db);

    {
        ISStoreStack stack(dir.path(), QString());
        QList<ISError> errors;
        ISManagedObjectContext *context = stack.managedObjectContext(&errors);
        QVERIFY(context);
        QVERIFY(errors.isEmpty());
        // An invalid QVariant asks for rows whose value is unset, so the upgraded photo is found
        // only if the new column holds NULL and not some default date.
        const QList<ISPhotoFile *> photos =
            context->fetch<ISPhotoFile>(ISPredicate::equal(u"fileDeletionDate"_s, QVariant()));
        QCOMPARE(photos.size(), 1);
        QCOMPARE(photos.constFirst()->fileID(), u"P1"_s);
        QCOMPARE(photos.constFirst()->fileRating(), 1);
        QVERIFY(!photos.constFirst()->fileDeletionDate().isValid());
    }
    // Read after the stack is gone: the upgrade must be in the file, not just in the objects in
    // memory.
    QCOMPARE(ISStoreTest::query(store, u"PRAGMA user_version"_s), QStringList{u"3"_s});
    // The helper joins columns with "|" and writes NULL as "<null>".
    QCOMPARE(ISStoreTest::query(store, u"SELECT fileID, fileDeletionDate FROM ISPhotoFile"_s),
             QStringList{u"P1|<null>"_s});
    // Nor does it name a file format: its files are of the vault's older kind.
    QCOMPARE(ISStoreTest::query(
                 store, u"SELECT ifnull(fileFormat, 'unset') || ifnull(fileThumbnailFormat, "
                        u"'unset') FROM ISPhotoFile"_s),
             QStringList{u"unsetunset"_s});
    // Opened again, it is up to date and stays as it is.
    ISStoreStack again(dir.path(), QString());
    QVERIFY(again.managedObjectContext());
    // The second opening must not have copied or dropped the row.
    QCOMPARE(ISStoreTest::query(store, u"SELECT count(*) FROM ISPhotoFile"_s), QStringList{u"1"_s});
}

void TestISStoreStack::committedCataloguesOpen_data()
{
    QTest::addColumn<QString>("fixture");
    // Decides whether the values that the first version has no columns for are expected to be set
    // or unset.
    QTest::addColumn<bool>("current"); // of this schema version, else of the first
    QTest::newRow("first version, another home's absolute paths") << u"catalogue-v1"_s << false;
    QTest::newRow("this version, file names, sealed") << u"catalogue-v3"_s << true;
}

// Committed catalogues, written by another program, open with every value as it was stored; their
// files resolve under this vault folder, whatever folder an older catalogue named.
void TestISStoreStack::committedCataloguesOpen()
{
    QFETCH(QString, fixture);
    QFETCH(bool, current);
    // The sandbox's own vault folder and not a temporary one, because the photo's paths below are
    // expected under it.
    const QString vault = ISVaultFolders::vaultFolder();
    QVERIFY(QDir().mkpath(vault));
    const QString store = vault + u"/Hollowfern3.storedata"_s;
    // QFile::copy() does not overwrite, so the catalogue left by the row before has to go first.
    QFile::remove(store);
    QVERIFY(QFile::copy(
        QStringLiteral(HF_TEST_DATA_DIR) + u'/' + fixture + u"/Hollowfern3.storedata"_s, store));
    // The copy takes over the fixture's permissions, which may be read-only in a source tree,
    // while an upgrade has to write to the file.
    QVERIFY(QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner));
    const QString id = u"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"_s;
    {
        ISStoreStack stack(vault, QString());
        QList<ISError> errors;
        ISManagedObjectContext *context = stack.managedObjectContext(&errors);
        QVERIFY(context);
        QVERIFY(errors.isEmpty());
        const QList<ISPhotoFile *> photos = context->fetch<ISPhotoFile>(ISPredicate());
        // Checked before constFirst(), which must not be called on an empty list.
        QCOMPARE(photos.size(), 1);
        const ISPhotoFile *photo = photos.constFirst();
        QCOMPARE(photo->fileID(), id);
        QCOMPARE(photo->fileDisplayName(), u"beach.jpg"_s);
        QCOMPARE(photo->fileOriginalPath(), u"/home/robin/Pictures/beach.jpg"_s);
        QCOMPARE(photo->fileUTI(), u"public.jpeg"_s);
        QCOMPARE(photo->fileRating(), 1);
        QCOMPARE(photo->fileAngel(), 90);
        QCOMPARE(photo->fileSize(), qint64(1234));
        QCOMPARE(photo->fileModificationDate().toMSecsSinceEpoch(), qint64(1557151380000));
        // Both fixtures must give this same path: the older one stores an absolute path in another
        // home, the newer one a bare file name.
        QCOMPARE(photo->filePath(), vault + u"/ISF.package/"_s + id + u".ISF"_s);
        QCOMPARE(photo->fileThumbnail(), vault + u"/IST.package/"_s + id + u".IST"_s);
        if (current) {
            QCOMPARE(photo->fileDeletionDate().toMSecsSinceEpoch(), qint64(1767225600000));
            // Compared as text, so the offset +09:00 has to survive; a conversion to UTC would
            // lose the local time of the capture.
            QCOMPARE(photo->fileCaptureDate(), u"2019-05-06T14:03:00+09:00"_s);
            QCOMPARE(photo->fileFormat(), int(ISMediaCipher::Sealed));
            QCOMPARE(photo->fileThumbnailFormat(), int(ISMediaCipher::Sealed));
        } else {
            QVERIFY(!photo->fileDeletionDate().isValid());
            QVERIFY(photo->fileCaptureDate().isNull());
        }
        const QList<ISAlbumFile *> memberships = context->fetch<ISAlbumFile>(ISPredicate());
        QCOMPARE(memberships.size(), 1);
        QCOMPARE(memberships.constFirst()->fileID(), id);
        const QList<ISAlbum *> albums = context->fetch<ISAlbum>(ISPredicate());
        QCOMPARE(albums.size(), 1);
        QCOMPARE(albums.constFirst()->albumName(), u"Holiday"_s);
        // The membership is tied to the album by an equal ID, so the two are compared with each
        // other.
        QCOMPARE(albums.constFirst()->albumID(), memberships.constFirst()->albumID());
    }
    // Holds for both rows: the older catalogue has been raised to this version, the newer one was
    // there already.
    QCOMPARE(ISStoreTest::query(store, u"PRAGMA user_version"_s),
             QStringList{QString::number(ISManagedObjectModel::kSchemaVersion)});
}

void TestISStoreStack::fallbackFolderWhenNoVaultFolder()
{
    QTemporaryDir dir;
    // An empty vault folder is what selects the second one, which does not exist yet and has to be
    // made.
    ISStoreStack stack(QString(), dir.filePath(u"support"_s));
    QVERIFY(stack.managedObjectContext());
    QVERIFY(QFileInfo::exists(dir.filePath(u"support/Hollowfern3.storedata"_s)));
}

void TestISStoreStack::unusableStoreFileIsLeftUntouched_data()
{
    QTest::addColumn<QByteArray>("setupSql"); // empty: write the bytes below instead
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");

    // 8192 bytes without the SQLite signature, the first 12 of them replaced by readable text of
    // the same length, so the size stays as it was.
    QByteArray garbage(8192, 'x');
    garbage.replace(0, 12, "not a store!");
    QTest::newRow("not a database") << QByteArray() << garbage << int(ISErrors::StoreDamaged);
    // The 15 characters and the NUL, which the constructor leaves out, make the 16-byte SQLite
    // signature; 84 more bytes fill the 100-byte header. The file thus looks like a database until
    // the other header fields are read.
    QByteArray truncatedHeader("SQLite format 3");
    truncatedHeader.append('\0');
    truncatedHeader.append(QByteArray(84, '\x7f'));
    QTest::newRow("damaged header")
        << QByteArray() << truncatedHeader << int(ISErrors::StoreDamaged);
    // A sound database, but without the catalogue's tables; treating it as an empty store would
    // add ours to someone else's data.
    QTest::newRow("another program's database")
        << QByteArray("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me');")
        << QByteArray() << int(ISErrors::StoreDamaged);
    // Version 7 is above the current one, so the code says incompatible and not damaged, although
    // columns are lacking here too.
    QTest::newRow("newer catalogue")
        << QByteArray("CREATE TABLE ISPhotoFile (pk INTEGER PRIMARY KEY); PRAGMA user_version = 7;")
        << QByteArray() << int(ISErrors::StoreIncompatible);
    // Claims a version that could be upgraded, but lacks columns which that version has; the stack
    // must notice this before it changes anything.
    QTest::newRow("catalogue missing a column")
        << QByteArray("CREATE TABLE ISPhotoFile (pk INTEGER PRIMARY KEY, fileID TEXT); "
                      "CREATE TABLE ISAlbum (pk INTEGER PRIMARY KEY); "
                      "CREATE TABLE ISAlbumFile (pk INTEGER PRIMARY KEY); "
                      "PRAGMA user_version = 2;")
        << QByteArray() << int(ISErrors::StoreDamaged);
}

// A store that cannot be used is reported and never rewritten: the user's catalogue must survive
// for repair.
void TestISStoreStack::unusableStoreFileIsLeftUntouched()
{
    QFETCH(QByteArray, setupSql);
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);

    QTemporaryDir dir;
    const QString store = dir.filePath(u"Hollowfern3.storedata"_s);
    // A file of raw bytes or a real database, depending on the row; both are closed before the
    // digest is taken.
    if (setupSql.isEmpty()) {
        QFile file(store);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    } else {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(store).constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, setupSql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Group read is set on purpose: a new store gets 0600, so a stack that tightened the
    // permissions before refusing the file would be caught below.
    QVERIFY(QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // Has to come after the last write of the setup, which would set the time to now.
    setOldTime(store);
    const QByteArray before = fileDigest(store);
    // An empty digest would mean that the file could not be read, and the comparison after the
    // attempts would prove nothing.
    QVERIFY(!before.isEmpty());

    // The second attempt shows that the first left nothing behind that changes the outcome or the
    // error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ISStoreStack stack(dir.path(), QString());
        QList<ISError> errors;
        QVERIFY(!stack.managedObjectContext(&errors));
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors.at(0).domain, u"ISObjectStoreErrorDomain"_s);
        QCOMPARE(errors.at(0).code, code);
        QVERIFY(errors.at(0).description.contains(store));
        QCOMPARE(errors.at(1).domain, u"YOUR_ERROR_DOMAIN"_s);
        QCOMPARE(errors.at(1).code, 9999);
        QCOMPARE(errors.at(1).description, u"Failed to initialize the store"_s);
        QCOMPARE(errors.at(1).failureReason, u"There was an error building up the data file."_s);
        // There is no context and so nothing to save, and quitting must not be held up by the
        // failed start.
        QCOMPARE(stack.applicationShouldTerminate(), ISStoreStack::TerminateReply::TerminateNow);
    }
    QCOMPARE(fileDigest(store), before);
    QCOMPARE(modificationTime(store), qint64(1'000'000'000));
    // Qt also reports the rights of the user running the test, who owns the file, so the two User
    // flags join those that were set.
    QCOMPARE(QFile::permissions(store), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::ReadUser | QFile::WriteUser);
    // Opening the file for writing could leave these beside it even with the file itself
    // unchanged.
    QVERIFY(!QFileInfo::exists(store + u"-wal"_s));
    QVERIFY(!QFileInfo::exists(store + u"-journal"_s));
}

// A database in WAL mode whose last changes are still only in its log: looking at it must not
// fold the log into the file (closing a writable connection would).
void TestISStoreStack::unusableStoreWithUncheckpointedLogIsLeftUntouched_data()
{
    QTest::addColumn<QByteArray>("setupSql");
    QTest::addColumn<int>("code");

    // The tables and the version number are only in the log, so the expected code is reached only
    // by a check that reads the log along with the file.
    QTest::newRow("newer catalogue")
        << QByteArray("CREATE TABLE ISPhotoFile (pk INTEGER PRIMARY KEY, fileID TEXT); "
                      "INSERT INTO ISPhotoFile (fileID) VALUES ('A'); PRAGMA user_version = 7;")
        << int(ISErrors::StoreIncompatible);
    QTest::newRow("another program's database")
        << QByteArray("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me');")
        << int(ISErrors::StoreDamaged);
}

void TestISStoreStack::unusableStoreWithUncheckpointedLogIsLeftUntouched()
{
    QFETCH(QByteArray, setupSql);
    QFETCH(int, code);

    QTemporaryDir dir;
    const QString store = dir.filePath(u"Hollowfern3.storedata"_s);
    const QString log = store + u"-wal"_s;
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(store).constData(), &db), SQLITE_OK);
        // Without automatic checkpoints the commits that follow stay in the log instead of moving
        // into the main file.
        QCOMPARE(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, setupSql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        // Closing the last connection would normally fold the log into the file and delete it, so
        // this has to be set before the close.
        QCOMPARE(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Proves that the setup worked; with an empty or absent log the test would not cover its case.
    QVERIFY(QFileInfo(log).size() > 0);
    const QByteArray storeBefore = fileDigest(store);
    const QByteArray logBefore = fileDigest(log);

    ISStoreStack stack(dir.path(), QString());
    QList<ISError> errors;
    QVERIFY(!stack.managedObjectContext(&errors));
    QVERIFY(!errors.isEmpty());
    QCOMPARE(errors.at(0).code, code);
    // Both files are compared: folding the log in would change the store, and starting a new one
    // would change the log.
    QCOMPARE(fileDigest(store), storeBefore);
    QCOMPARE(fileDigest(log), logBefore);
}

void TestISStoreStack::folderProblems_data()
{
    // A kind and a name, joined by a colon: "file:caches" puts a file called caches in the way,
    // "link:caches" a dangling link.
    QTest::addColumn<QString>("setup");  // what stands in the way
    QTest::addColumn<QString>("folder"); // relative to the temporary folder
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("code");

    // Code 101 is the stack's own error for a file in the folder's place; the other rows expect
    // the errno of the failed system call.
    QTest::newRow("a file where the folder should be")
        << u"file:vault"_s << u"vault"_s << u"YOUR_ERROR_DOMAIN"_s << 101;
    QTest::newRow("a file where a parent folder should be")
        << u"file:caches"_s << u"caches/vault"_s << u"ISFileSystemErrorDomain"_s << int(ENOTDIR);
    QTest::newRow("folder cannot be made (dangling link on the way)")
        << u"link:caches"_s << u"caches/vault"_s << u"ISFileSystemErrorDomain"_s << int(ENOENT);
}

void TestISStoreStack::folderProblems()
{
    QFETCH(QString, setup);
    QFETCH(QString, folder);
    QFETCH(QString, domain);
    QFETCH(int, code);

    QTemporaryDir dir;
    // Takes everything after the first colon, so "file:vault" gives "vault".
    const QString obstacle = dir.filePath(setup.section(u':', 1));
    if (setup.startsWith(u"file:"_s)) {
        QFile file(obstacle);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
    } else {
        QVERIFY(QFile::link(dir.filePath(u"nowhere/at/all"_s), obstacle));
    }
    const QString path = dir.filePath(folder);
    // A usable fallback folder is offered, yet an error is expected: the fallback stands in for an
    // absent vault folder setting, not for a vault folder that fails.
    ISStoreStack stack(path, dir.filePath(u"support"_s));
    ISError error;
    // Asked directly, the coordinator gives just the cause; the context below reports the same
    // cause and adds the general error 9999.
    QVERIFY(!stack.persistentStoreCoordinator(&error));
    QCOMPARE(error.domain, domain);
    QCOMPARE(error.code, code);
    if (code == 101)
        QCOMPARE(error.description,
                 u"Expected a folder to store application data, found a file (%1)."_s.arg(path));
    else
        QVERIFY(error.description.contains(path));
    QList<ISError> errors;
    QVERIFY(!stack.managedObjectContext(&errors));
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors.at(0).code, code);
    QCOMPARE(errors.at(1).code, 9999);
    // The file in the way may be the user's, so its contents must still be there after both
    // attempts.
    if (setup.startsWith(u"file:"_s)) {
        QFile file(obstacle);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep"));
    }
    // The application goes on without a store: nothing to save at quit.
    QCOMPARE(stack.applicationShouldTerminate(), ISStoreStack::TerminateReply::TerminateNow);
}

void TestISStoreStack::failedSetUpIsRetried()
{
    QTemporaryDir dir;
    const QString vault = dir.filePath(u"vault"_s);
    {
        QFile file(vault);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // One stack for both attempts: a context that was made is kept, but a failure must not be, so
    // removing the obstacle is enough without a restart.
    ISStoreStack stack(vault, QString());
    QVERIFY(!stack.managedObjectContext());
    QVERIFY(QFile::remove(vault));
    QList<ISError> errors;
    QVERIFY(stack.managedObjectContext(&errors));
    QVERIFY(errors.isEmpty());
}

void TestISStoreStack::quitWithoutChangesWritesNothing()
{
    QTemporaryDir dir;
    {
        ISStoreStack stack(dir.path(), QString());
        ISManagedObjectContext *context = stack.managedObjectContext();
        QVERIFY(context);
        ISPhotoFile *photo = context->insertNewObject<ISPhotoFile>();
        photo->setFileID(u"P1"_s);
        photo->setFileRating(0);
        // Quitting saves the new photo, so the store has a row for the second stack to fetch.
        QCOMPARE(stack.applicationShouldTerminate(), ISStoreStack::TerminateReply::TerminateNow);
    }
    const QString store = dir.filePath(u"Hollowfern3.storedata"_s);
    // Comes after the scope has closed the first stack, since closing may still write to the file
    // and would undo the old time.
    setOldTime(store);
    const QByteArray before = fileDigest(store);
    {
        ISStoreStack stack(dir.path(), QString());
        ISManagedObjectContext *context = stack.managedObjectContext();
        QVERIFY(context);
        ISPhotoFile *photo = context->fetch<ISPhotoFile>().constFirst();
        photo->setFileRating(0); // the value it has: no change
        QVERIFY(!context->hasChanges());
        QCOMPARE(stack.applicationShouldTerminate(), ISStoreStack::TerminateReply::TerminateNow);
        // Having nothing to save counts as success.
        QVERIFY(stack.saveAction());
    }
    // The time shows a write even if it put back the same bytes; the digest shows a change even if
    // the time was kept.
    QCOMPARE(modificationTime(store), qint64(1'000'000'000));
    QCOMPARE(fileDigest(store), before);
}

void TestISStoreStack::quitWithChangesSaves()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(u"Hollowfern3.storedata"_s);
    {
        ISStoreStack stack(dir.path(), QString());
        ISManagedObjectContext *context = stack.managedObjectContext();
        QVERIFY(context);
        ISPhotoFile *photo = context->insertNewObject<ISPhotoFile>();
        photo->setFileID(u"P1"_s);
        photo->setFileAngel(90);
        // Never quitting before this point must not lose the child's work either.
        ISManagedObjectContext child(context);
        // The child is saved before the quit, so its photo must reach the file together with the
        // parent's own unsaved one.
        child.insertNewObject<ISPhotoFile>()->setFileID(u"P2"_s);
        QVERIFY(child.save());
        QCOMPARE(stack.applicationShouldTerminate(), ISStoreStack::TerminateReply::TerminateNow);
        QVERIFY(!context->hasChanges());
    }
    // An angle that was not set stays NULL and does not become 0. The list is in parentheses
    // because QCOMPARE is a macro and would take the comma between the braces for one between its
    // arguments.
    QCOMPARE(ISStoreTest::query(store, u"SELECT fileID, fileAngel FROM ISPhotoFile ORDER BY pk"_s),
             (QStringList{u"P1|90"_s, u"P2|<null>"_s}));
}

void TestISStoreStack::quitWhenSaveFails()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(u"Hollowfern3.storedata"_s);
    ISStoreStack stack(dir.path(), QString());
    ISManagedObjectContext *context = stack.managedObjectContext();
    QVERIFY(context);
    // Added through a separate connection once the stack is open, so opening works and only the
    // insert is refused.
    QVERIFY(ISStoreTest::exec(store, u"CREATE TRIGGER refuse BEFORE INSERT ON ISPhotoFile BEGIN "
                                     u"SELECT RAISE(ABORT, 'refused'); END;"_s));
    context->insertNewObject<ISPhotoFile>()->setFileID(u"P1"_s);
    ISError error;
    QCOMPARE(stack.applicationShouldTerminate(&error), ISStoreStack::TerminateReply::SaveFailed);
    QCOMPARE(error.code, int(ISErrors::StoreSaveFailed));
    QVERIFY(context->hasChanges()); // "Cancel" keeps the changes in memory
    // The trigger is still there, so a second try must fail as well and not report success for a
    // save already attempted.
    QVERIFY(!stack.saveAction(&error));
    QVERIFY(ISStoreTest::exec(store, u"DROP TRIGGER refuse;"_s));
    QVERIFY(stack.saveAction(&error));
    // Exactly one row: the two failed tries left nothing in the file, and the insert kept in
    // memory was written once.
    QCOMPARE(ISStoreTest::query(store, u"SELECT fileID FROM ISPhotoFile"_s), QStringList{u"P1"_s});
}

void TestISStoreStack::quitWhenEditingCannotBeCommitted()
{
    QTemporaryDir dir;
    ISStoreStack stack(dir.path(), QString());
    ISManagedObjectContext *context = stack.managedObjectContext();
    QVERIFY(context);
    context->insertNewObject<ISPhotoFile>()->setFileID(u"P1"_s);
    // Stands for an editor that can't give up its input; a quit has to ask it before saving, or
    // the text still being edited would be lost.
    stack.setCommitEditingHandler([] { return false; });
    // Has to be registered before the call that logs it, and the test fails if the message does
    // not come.
    QTest::ignoreMessage(QtWarningMsg,
                         "ISStoreStack:applicationShouldTerminate unable to commit editing to "
                         "terminate");
    QCOMPARE(stack.applicationShouldTerminate(), ISStoreStack::TerminateReply::TerminateCancel);
    // A cancelled quit saves nothing, so the new photo is still pending.
    QVERIFY(context->hasChanges());
}

HF_GUITEST_MAIN(TestISStoreStack)
#include "tst_ISStoreStack.moc"

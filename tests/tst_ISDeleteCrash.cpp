/*
 * Runs a deletion in a child process that stops at a chosen point, then opens the vault in this
 * process and checks that records, files and journals agree. init() builds a full vault before
 * each data row, the row says where the child stops and what must be left, and verifyVault() does
 * the opening and the checks. The order of the rows matters: the uninterrupted one measures the
 * time from which the random kills are worked out.
 */
#include "ISCrashPoint.h"
#include "ISImportTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISImportJournal.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/MMUtility.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>

using namespace Qt::StringLiterals;
using namespace ISImportTest;

namespace {

// Each photo has a payload and a thumbnail, so 60 photos are 120 files; with 50 deleted, 10
// records and 20 files remain.
constexpr int kPhotos = 60;
constexpr int kDeleted = 50;
using ISCrashPoint::kCrashed;

QString vaultFolder()
{
    return ISUserManager::databaseFilesDirectory();
}

QStringList journals()
{
    return entries(QDir(vaultFolder()).filePath(QString::fromUtf16(ISImportJournal::kFolderName)));
}

// Derived from the file's name alone, so verifyVault() can work out the expected bytes from a
// path, and a file holding another's content is noticed.
QByteArray contentOf(const QString &path)
{
    return "the bytes of " + QFileInfo(path).fileName().toUtf8();
}

int fileCount()
{
    return int(entries(Vault::payloadFolder()).size() + entries(Vault::thumbnailFolder()).size());
}

} // namespace

// A deletion killed at its most telling moments, and at random ones: opening the vault
// afterwards leaves no record without its files, no file without a record and no journal.
class TestISDeleteCrash : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void crashLeavesNoHalfDeletedPhoto_data();
    void crashLeavesNoHalfDeletedPhoto();

private:
    // Checks the opened vault both ways; the number of records.
    int verifyVault();

    // Set by the "uninterrupted" row and kept for the rows after it. While it is 0, a row that
    // kills at random fails instead of killing at once.
    qint64 m_uninterruptedMs = 0;
};

void TestISDeleteCrash::init()
{
    QDir(vaultFolder()).removeRecursively();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    // A vault of photos, each in an album, as an import leaves it.
    ISStoreStack stack(vaultFolder(), ISUserManager::applicationFilesDirectory());
    // The stack is local to init(), so it is destroyed before the child process starts on the same
    // vault.
    ISManagedObjectContext *main = stack.managedObjectContext();
    QVERIFY(main);
    for (int i = 0; i < kPhotos; ++i) {
        const QString id = MMUtility::createUUID();
        const QString payload = Vault::payloadFolder() + u'/' + id + u".ISF"_s;
        const QString thumbnail = Vault::thumbnailFolder() + u'/' + id + u".IST"_s;
        QVERIFY(writeBytes(payload, contentOf(payload)));
        QVERIFY(writeBytes(thumbnail, contentOf(thumbnail)));
        auto *record = main->insertNewObject<ISPhotoFile>();
        record->setFileID(id);
        record->setFilePath(payload);
        record->setFileThumbnail(thumbnail);
        auto *membership = main->insertNewObject<ISAlbumFile>();
        membership->setFileID(id);
        membership->setAlbumID(u"ALBUM"_s);
    }
    QVERIFY(main->save());
}

void TestISDeleteCrash::crashLeavesNoHalfDeletedPhoto_data()
{
    QTest::addColumn<QString>("milestone");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("killAt");    // permille of an uninterrupted run, instead of a milestone
    QTest::addColumn<int>("filesLeft"); // before the vault is opened again; -1: any
    QTest::addColumn<int>("records");   // after; -1: either all or none deleted

    const int left = kPhotos - kDeleted;
    QTest::newRow("the files named, no record gone")
        << u"journal"_s << 1 << -1 << 2 * kPhotos << kPhotos;
    QTest::newRow("the deletion saved, no file gone")
        << u"saved"_s << 1 << -1 << 2 * kPhotos << left;
    QTest::newRow("after the first file") << u"removed"_s << 1 << -1 << 2 * kPhotos - 1 << left;
    // 50 of the 100 files to be removed are gone: 120 - 50 = 70 remain, though the records are
    // already down to 10.
    QTest::newRow("after half of the files")
        << u"removed"_s << kDeleted << -1 << 2 * kPhotos - kDeleted << left;
    QTest::newRow("after the last file, before the journal goes")
        << u"removed"_s << 2 * kDeleted << -1 << 2 * left << left;
    QTest::newRow("uninterrupted") << u"never"_s << 0 << -1 << 2 * left << left;
    // Up to 1199 permille, so a moment may also fall after the usual end of a run, when there may
    // be nothing left to kill.
    for (int i = 0; i < 6; ++i)
        QTest::addRow("killed at random, %d", i)
            << u"never"_s << 0 << int(QRandomGenerator::global()->bounded(1200)) << -1 << -1;
}

void TestISDeleteCrash::crashLeavesNoHalfDeletedPhoto()
{
    QFETCH(QString, milestone);
    QFETCH(int, count);
    QFETCH(int, killAt);
    QFETCH(int, filesLeft);
    QFETCH(int, records);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral(HF_DELETE_CRASH_CHILD),
                {milestone, QString::number(count), QString::number(kDeleted)});
    QElapsedTimer clock;
    clock.start();
    QVERIFY(child.waitForStarted());
    if (killAt >= 0) {
        QVERIFY(m_uninterruptedMs > 0);
        // A run of 400 ms and a killAt of 250 give 100 ms.
        const int killAfterMs = int(m_uninterruptedMs * killAt / 1000);
        qInfo("killed after %d ms", killAfterMs);
        if (!child.waitForFinished(killAfterMs)) {
            child.kill(); // SIGKILL
            QVERIFY(child.waitForFinished(60000));
        }
    } else {
        QVERIFY(child.waitForFinished(60000));
        // At a milestone the child ends itself with the exit code kCrashed; a real crash by a
        // signal would not count as a normal exit.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        if (milestone == u"never"_s) {
            QCOMPARE(child.exitCode(), 0);
            QCOMPARE(journals(), QStringList());
            m_uninterruptedMs = clock.elapsed();
        } else {
            QCOMPARE(child.exitCode(), kCrashed);
            QVERIFY(!journals().isEmpty());
        }
    }
    // Counted before verifyVault(), because opening the vault changes it: after "saved" there are
    // 120 files here, but only the 20 with records may be left afterwards.
    if (filesLeft >= 0)
        QCOMPARE(fileCount(), filesLeft);
    else
        qInfo("left by the kill: %d files, %d journals", fileCount(), int(journals().size()));

    const int found = verifyVault();
    // A failed check inside verifyVault() only leaves that function, so the failure is picked up
    // here.
    QVERIFY(!QTest::currentTestFailed());
    // After a random kill either 60 or 10 records are right; a number between would mean that the
    // deletion was saved in parts.
    if (records >= 0)
        QCOMPARE(found, records);
    else
        QVERIFY2(found == kPhotos || found == kPhotos - kDeleted,
                 qPrintable(QString::number(found)));
}

// Goes from the records to their files, then from the files back to the records; either way alone
// would miss half of the mismatches. Gives -1 as soon as a check has failed.
int TestISDeleteCrash::verifyVault()
{
    // Opened as the application opens it.
    ISStoreStack stack(vaultFolder(), ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    // The QtTest macros return without a value, which does not compile in a function returning
    // int. They therefore run in lambdas called on the spot, and currentTestFailed() tells whether
    // to go on.
    [&] {
        QVERIFY(main);
        QCOMPARE(journals(), QStringList());
    }();
    if (QTest::currentTestFailed())
        return -1;
    QSet<QString> referenced;
    QSet<QString> ids;
    const QList<ISPhotoFile *> photos = main->fetch<ISPhotoFile>();
    for (const ISPhotoFile *record : photos) {
        ids.insert(record->fileID());
        for (const QString &path : {record->filePath(), record->fileThumbnail()}) {
            referenced.insert(path);
            [&] { QCOMPARE(readBytes(path), contentOf(path)); }();
            if (QTest::currentTestFailed())
                return -1;
        }
    }
    for (const QString &folder : {Vault::payloadFolder(), Vault::thumbnailFolder()}) {
        for (const QString &name : entries(folder)) {
            [&] {
                // Compares whole paths as text, so init() has to store them in the form that
                // QDir::filePath() gives: folder, slash, name.
                QVERIFY2(referenced.contains(QDir(folder).filePath(name)),
                         qPrintable(name + u" has no record"_s));
            }();
            if (QTest::currentTestFailed())
                return -1;
        }
    }
    // A photo and its album membership go in the same save.
    const QList<ISAlbumFile *> memberships = main->fetch<ISAlbumFile>();
    // Equal numbers alone would let a membership of a deleted photo stand in for a lost one, so
    // each fileID is looked up too.
    [&] {
        QCOMPARE(memberships.size(), photos.size());
        for (const ISAlbumFile *membership : memberships)
            QVERIFY(ids.contains(membership->fileID()));
    }();
    return QTest::currentTestFailed() ? -1 : int(photos.size());
}

HF_GUITEST_MAIN(TestISDeleteCrash)
#include "tst_ISDeleteCrash.moc"

/*
 * Imports a folder of photos in a child process that ends itself at a chosen milestone, then opens
 * the vault it left behind in this process and checks that records and files agree. Each data row
 * names the milestone, how often it must be reached, and the bounds for payloads and records
 * afterwards. Opening the store stack has to clear the journals before the first check. A second
 * import of the same sources then runs on the recovered vault, and both checks are repeated.
 */
#include "ISCrashPoint.h"
#include "ISImportTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISImportJournal.h"
#include "catalogue/ISPhotoFile.h"
#include "operations/ISImportController.h"
#include "operations/ISImportControllerDelegate.h"
#include "vault/ISMediaCipher.h"

#include <QProcess>
#include <QSet>

using namespace Qt::StringLiterals;
using namespace ISImportTest;

namespace {

constexpr int kPhotos = 100; // five batches, four at a time
using ISCrashPoint::kCrashed;

class Delegate : public ISImportControllerDelegate
{
public:
    void importFinished(ISImportController *controller) override
    {
        imported = int(controller->result().size());
    }
    // Stays at -1 until the callback arrives, so an import that never reports can't pass for one
    // that imported nothing.
    int imported = -1;
};

QString vaultFolder()
{
    return ISUserManager::databaseFilesDirectory();
}

QStringList journals()
{
    return entries(QDir(vaultFolder()).filePath(QString::fromUtf16(ISImportJournal::kFolderName)));
}

} // namespace

// An import killed at its most telling moments: opening the vault afterwards leaves no file
// without a record and no record without its files, and the next import works.
class TestISImportCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void crashLeavesNothingBehind_data();
    void crashLeavesNothingBehind();

private:
    // Checks the opened vault both ways; the number of records.
    int verifyVault(ISManagedObjectContext *main);

    // Shared by all rows and by the child process, and read again by verifyVault through each
    // record's original path, so it must last as long as the test object.
    QTemporaryDir m_sources;
};

void TestISImportCrash::initTestCase()
{
    QVERIFY(m_sources.isValid());
    for (int i = 0; i < kPhotos; ++i)
        QVERIFY(
            writeJpeg(m_sources.filePath(u"p%1.jpg"_s.arg(i, 3, 10, QLatin1Char('0'))), 24, 16, i));
}

// The record bounds are absolute numbers, so each row has to start without the vault of the row
// before.
void TestISImportCrash::init()
{
    QDir(vaultFolder()).removeRecursively();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
}

void TestISImportCrash::crashLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("milestone");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("payloadsLeft"); // at least, before the vault is opened again
    QTest::addColumn<int>("minRecords");
    QTest::addColumn<int>("maxRecords");

    QTest::newRow("after the third payload") << u"payload"_s << 3 << 3 << 0 << 0;
    QTest::newRow("a batch's files written, not saved") << u"will-save"_s << 1 << 20 << 0 << 0;
    // Three batches of 20 have written their files by then, hence 60 payloads. Batches overlap, so
    // the number already saved is only known as a range.
    QTest::newRow("the third batch not saved") << u"will-save"_s << 3 << 60 << 20 << kPhotos;
    QTest::newRow("after a batch's save") << u"saved"_s << 1 << 20 << 20 << kPhotos;
    QTest::newRow("after the last batch's save")
        << u"saved"_s << 5 << kPhotos << kPhotos << kPhotos;
}

void TestISImportCrash::crashLeavesNothingBehind()
{
    QFETCH(QString, milestone);
    QFETCH(int, count);
    QFETCH(int, payloadsLeft);
    QFETCH(int, minRecords);
    QFETCH(int, maxRecords);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral(HF_IMPORT_CRASH_CHILD),
                {milestone, QString::number(count), m_sources.path()});
    QVERIFY(child.waitForFinished(120000));
    // The child ends with its own exit code, not by a signal. An import that runs to its end, or a
    // real fault in the child, therefore fails here instead of passing for the planned crash.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), kCrashed);
    // What the crash left: files of the batches in flight, and their journals.
    QVERIFY(!journals().isEmpty());
    QVERIFY(entries(Vault::payloadFolder()).size() >= payloadsLeft);

    // Opened as the application opens it.
    ISStoreStack stack(vaultFolder(), ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    QVERIFY(main);
    QCOMPARE(journals(), QStringList());
    const int records = verifyVault(main);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY2(records >= minRecords && records <= maxRecords, qPrintable(QString::number(records)));
    // Each batch is saved whole or not at all.
    QCOMPARE(records % ISImportController::kBatchSize, 0);

    // The next import works, and clears its journals as it goes.
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    Delegate delegate;
    {
        ISImportController controller;
        controller.setDelegate(&delegate);
        QList<QUrl> items;
        for (const QFileInfo &info : QDir(m_sources.path()).entryInfoList(QDir::Files))
            items.append(QUrl::fromLocalFile(info.filePath()));
        controller.import(items, false);
    }
    QCoreApplication::sendPostedEvents();
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    QCOMPARE(delegate.imported, kPhotos);
    QCOMPARE(journals(), QStringList());
    const int afterImport = verifyVault(main);
    QVERIFY(!QTest::currentTestFailed());
    // Sources that survived the crash are imported again as new records: 20 records left by the
    // crash become 120.
    QCOMPARE(afterImport, records + kPhotos);
}

// Returns -1 once a check has failed. The test macros return without a value, which an int
// function can't do, so they sit in lambdas and the failure is picked up afterwards with
// currentTestFailed().
int TestISImportCrash::verifyVault(ISManagedObjectContext *main)
{
    QSet<QString> referenced;
    const QList<ISPhotoFile *> records = main->fetch<ISPhotoFile>();
    for (const ISPhotoFile *record : records) {
        referenced.insert(record->filePath());
        referenced.insert(record->fileThumbnail());
        // The record's files are complete: the payload deciphers to the source's bytes.
        const std::optional<QByteArray> payload = ISMediaObject::photoObject(*record).payloadData();
        [&] {
            QVERIFY2(payload, qPrintable(record->filePath()));
            QCOMPARE(*payload, readBytes(record->fileOriginalPath()));
            QVERIFY2(QFileInfo(record->fileThumbnail()).isFile(),
                     qPrintable(record->fileThumbnail()));
        }();
        if (QTest::currentTestFailed())
            return -1;
    }
    // The other direction: every file in both folders must be named by a record. Paths are
    // compared as text, so records must spell them as QDir::filePath does.
    for (const QString &folder : {Vault::payloadFolder(), Vault::thumbnailFolder()}) {
        for (const QString &name : entries(folder)) {
            [&] {
                QVERIFY2(referenced.contains(QDir(folder).filePath(name)),
                         qPrintable(name + u" has no record"_s));
            }();
            if (QTest::currentTestFailed())
                return -1;
        }
    }
    return int(records.size());
}

HF_GUITEST_MAIN(TestISImportCrash)
#include "tst_ISImportCrash.moc"

/*
 * Qt Test cases that run ISVaultSealer over small vaults built on disk and compare the catalogue
 * with the files afterwards. init() gives a test empty folders and a known key. A test then opens
 * an ISStoreStack, fills it with records, saves, and publishes its context through the shared
 * ISDataCenter before a sealer starts, because the sealer is handed no context of its own. Most
 * runs happen in this process. The crash tests close the store, let a child process stop at a
 * named step, then reopen the store and finish the work here. The context is withdrawn from
 * ISDataCenter before its stack goes out of scope.
 */
#include "ISCrashPoint.h"
#include "ISImportTestHelpers.h"
#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISMediaObject.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "catalogue/MMUtility.h"
#include "operations/ISVaultActivity.h"
#include "operations/ISVaultCheck.h"
#include "operations/ISVaultSealer.h"
#include "vault/ISMediaKey.h"

#include <QProcess>
#include <QSet>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace ISImportTest;

namespace {

using ISCrashPoint::kCrashed;
// With batches of eight this gives 8 + 8 + 4, so the crash rows can name a first, a second and a
// last, partly filled batch. Changing it means revisiting the counts in
// crashLeavesOldOrNew_data().
constexpr int kPhotos = 20; // three batches

QString vaultFolder()
{
    return ISUserManager::databaseFilesDirectory();
}

// The same key on each call, as hex text because the crash tests pass it to the child on its
// command line. What the child sealed must open here, so both sides have to derive the key from
// this one function.
QByteArray keyHex()
{
    QByteArray key(ISMediaKey::kLength, Qt::Uninitialized);
    // Fills the whole uninitialized array, one distinct step per byte: 0x31, 0x34, 0x37 and so on.
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(0x31 + 3 * i);
    return key.toHex();
}

// QVERIFY returns from this helper only, so a caller goes on after a failed install, although the
// test is already marked as failed.
void installKey()
{
    ISMediaKey::clear();
    ISMediaKey::setVaultKeyRequired(true);
    QVERIFY(ISMediaKey::install(ISSecretBytes(QByteArray::fromHex(keyHex()))));
}

// Length and tail both depend on i, so swapped or truncated files show up in a comparison. Photo 0
// has 3000 + 100 = 3100 bytes, photo 1 has 3000 + 1097 = 4097, and photo 10 repeats two digits
// 10070 times for 23140.
QByteArray photoBytes(int i)
{
    // Photos of one camera: a long common start, then their own bytes.
    return QByteArray(3000, 'J') + QByteArray::number(i).repeated(100 + i * 997);
}

} // namespace

// The background sealing of older vaults: every photo ends sealed with its bytes, records
// changed meanwhile keep what they have, and a crash at any step leaves every record with a
// file that opens and, after the next run, no stray file.
class TestISVaultSealer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and for data-driven
    // tests around each row, so no row sees the vault of the row before.
    void init();
    void cleanup();
    void sealsEveryOlderPhoto();
    void pauseHoldsAndResumeFinishes();
    void photoThatDoesNotOpenStaysAsItIs();
    void waitsWhileTheVaultMustHoldStill();
    void checkFindsAndRepairsSealedCopies();
    void pathsOfAnotherPlaceBecomeFileNames();
    // Qt Test finds the rows of a test by this name: the test's own name with _data appended.
    // Renaming one of the pair without the other breaks the link.
    void crashLeavesOldOrNew_data();
    void crashLeavesOldOrNew();
    void crashWhileSealingValues_data();
    void crashWhileSealingValues();

private:
    // Adds an older photo (payload and thumbnail in the in-place cipher) to the context.
    static QString addOlderPhoto(ISManagedObjectContext *context, int i, int format)
    {
        // Returns the new record's id, or an empty string when a file could not be written. The
        // record is only inserted, so the caller has to save the context before a sealer or
        // another process can rely on it.
        const QString id = MMUtility::createUUID();
        const QString payload = Vault::payloadFolder() + u'/' + id + u".ISF"_s;
        const QString thumbnail = Vault::thumbnailFolder() + u'/' + id + u".IST"_s;
        QString error;
        // The sealed form is written for a given id and purpose, so payload and thumbnail each
        // need their own File. The older form takes the bytes alone.
        if (format == ISMediaCipher::Sealed) {
            ISMediaCipher::File p{id, ISMediaCipher::Purpose::Payload};
            ISMediaCipher::File t{id, ISMediaCipher::Purpose::Thumbnail};
            if (!ISMediaCipher::encipherDataToFile(photoBytes(i), payload, p, &error) ||
                !ISMediaCipher::encipherDataToFile("thumb " + QByteArray::number(i), thumbnail, t,
                                                   &error))
                return {};
        } else if (!ISMediaCipher::encipherOlderDataToFile(photoBytes(i), payload, &error) ||
                   !ISMediaCipher::encipherOlderDataToFile("thumb " + QByteArray::number(i),
                                                           thumbnail, &error)) {
            return {};
        }
        // Inserted only after both files are written, so a failed write leaves no record that
        // points to a missing file.
        auto *record = context->insertNewObject<ISPhotoFile>();
        record->setFileID(id);
        record->setFilePath(payload);
        record->setFileThumbnail(thumbnail);
        record->setFileSize(photoBytes(i).size());
        // The number in the name is how verifyVault() later knows which bytes the photo must have.
        record->setFileDisplayName(u"p%1.jpg"_s.arg(i));
        // Older photos keep the default format, which the tests expect to read back as 0.
        if (format == ISMediaCipher::Sealed) {
            record->setFileFormat(format);
            record->setFileThumbnailFormat(format);
        }
        return id;
    }
    // Every record's files open to its photo's bytes, and no other file is in the vault. The
    // number of sealed records; -1 on a failure.
    static int verifyVault(ISManagedObjectContext *main)
    {
        QSet<QString> referenced;
        int sealed = 0;
        const QList<ISPhotoFile *> records = main->fetch<ISPhotoFile>();
        for (const ISPhotoFile *record : records) {
            referenced << record->filePath() << record->fileThumbnail();
            const ISMediaObject item = ISMediaObject::photoObject(*record);
            // Takes the index from the display name, so the check does not depend on fetch order:
            // "p12.jpg" loses its first letter, the part before the dot is "12", and i is 12.
            const int i = record->fileDisplayName().mid(1).section(u'.', 0, 0).toInt();
            // QCOMPARE leaves its function with a plain return, which an int function cannot have.
            // The lambda absorbs that return, and currentTestFailed() then turns it into -1.
            [&] {
                QCOMPARE(item.payloadData(), std::optional(photoBytes(i)));
                QCOMPARE(item.thumbnailData(), std::optional("thumb " + QByteArray::number(i)));
            }();
            if (QTest::currentTestFailed())
                return -1;
            // Adds 1 only when payload and thumbnail are both sealed; a record with just one of
            // them sealed counts as 0.
            sealed += record->fileFormat() == ISMediaCipher::Sealed &&
                      record->fileThumbnailFormat() == ISMediaCipher::Sealed;
        }
        // The opposite direction: each file on disk must belong to a record. Paths are compared as
        // text, so a record has to give its path inside the current vault folder, not merely a
        // path that opens.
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
        return sealed;
    }
    // Runs a sealer to its end; the failures it reported, -1 when it did not finish.
    static qint64 runSealer()
    {
        // The spy must exist before start(), since finished can be emitted before start() returns.
        // wait() looks for a further emission, so it is tried only while nothing has arrived and
        // the sealer is still running; otherwise it would sit out the full 30 seconds.
        ISVaultSealer sealer;
        QSignalSpy finished(&sealer, &ISVaultSealer::finished);
        sealer.start();
        // Nothing left to seal ends at once.
        if (finished.isEmpty() && (!sealer.isRunning() || !finished.wait(30000)))
            return -1;
        return finished.at(0).at(0).toLongLong();
    }
    static void emptyVault()
    {
        // Removes the store and any journal an earlier test left. The media folders are made last,
        // because the removals may take them along and addOlderPhoto() writes straight into them.
        QDir(vaultFolder()).removeRecursively();
        QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
        QDir().mkpath(Vault::payloadFolder());
        QDir().mkpath(Vault::thumbnailFolder());
    }
};

void TestISVaultSealer::init()
{
    emptyVault();
    installKey();
}

void TestISVaultSealer::cleanup()
{
    // The hook and the key are static and would outlive the test. Qt Test runs cleanup() after a
    // failed test as well.
    ISVaultSealer::setStepHook(nullptr);
    ISMediaKey::clear();
}

void TestISVaultSealer::sealsEveryOlderPhoto()
{
    ISStoreStack stack(vaultFolder(), ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    QVERIFY(main);
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    // Of the indexes 0 to 10, only 3 and 7 leave a remainder of 3, so two photos start sealed and
    // nine are left for the sealer.
    for (int i = 0; i < 11; ++i)
        QVERIFY(!addOlderPhoto(main, i, i % 4 == 3 ? ISMediaCipher::Sealed : 0).isEmpty());
    QVERIFY(main->save());
    // Counts on the fetch returning records in the order they were added: index 3 is then one of
    // the two photos sealed from the start.
    const QString alreadySealed = main->fetch<ISPhotoFile>().at(3)->filePath();

    {
        ISVaultSealer sealer;
        QSignalSpy progress(&sealer, &ISVaultSealer::progressChanged);
        QSignalSpy finished(&sealer, &ISVaultSealer::finished);
        sealer.start();
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.at(0).at(0).toLongLong(), 0);
        // Nine older photos: a batch of eight, then the last.
        QCOMPARE(progress.size(), 3);
        // The emission at index 0 comes once the catalogue is read, before any batch, so the first
        // batch's count of 8 is at index 1.
        QCOMPARE(progress.at(1).at(0).toLongLong(), 8);
        QCOMPARE(progress.last().at(0).toLongLong(), 9);
        QCOMPARE(progress.last().at(1).toLongLong(), 9);
    }
    QCOMPARE(verifyVault(main), 11);
    QVERIFY(!QFileInfo::exists(ISVaultSealer::journalPath(vaultFolder())));
    // A sealed photo keeps its file; the others' copies took new names beside the old ones.
    QCOMPARE(main->fetch<ISPhotoFile>().at(3)->filePath(), alreadySealed);
    QVERIFY(main->fetch<ISPhotoFile>().at(0)->filePath().endsWith(u".sealed.ISF"_s));
    // A sealed vault has nothing more to do.
    QCOMPARE(runSealer(), 0);
    // Withdrawn while the stack still exists, so that later code does not reach a context whose
    // stack is gone.
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
}

void TestISVaultSealer::pauseHoldsAndResumeFinishes()
{
    ISStoreStack stack(vaultFolder(), ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    QVERIFY(main);
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    for (int i = 0; i < kPhotos; ++i)
        QVERIFY(!addOlderPhoto(main, i, 0).isEmpty());
    QVERIFY(main->save());

    ISVaultSealer sealer;
    QSignalSpy progress(&sealer, &ISVaultSealer::progressChanged);
    QSignalSpy finished(&sealer, &ISVaultSealer::finished);
    sealer.start();
    // The catalogue is read first, then the first batch starts.
    QVERIFY(progress.wait(30000));
    QCOMPARE(progress.size(), 1);
    sealer.pause();
    QVERIFY(sealer.isPaused());
    // The batch in flight ends; no other starts.
    QTRY_COMPARE(progress.size(), 2);
    // Leaves time for a wrongly started batch to report itself; without the wait the next
    // comparison would pass trivially.
    QTest::qWait(100);
    QCOMPARE(progress.size(), 2);
    QCOMPARE(sealer.sealedCount(), qint64(ISVaultSealer::kBatchSize));
    QVERIFY(finished.isEmpty());
    // More than a count: verifyVault() also rejects stray files, so a paused sealer must already
    // have removed the old files of its finished batch. The other 12 photos still open in their
    // older form.
    QVERIFY(verifyVault(main) == ISVaultSealer::kBatchSize);

    sealer.resume();
    QVERIFY(finished.wait(30000));
    QCOMPARE(verifyVault(main), kPhotos);
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
}

void TestISVaultSealer::photoThatDoesNotOpenStaysAsItIs()
{
    ISStoreStack stack(vaultFolder(), ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    QVERIFY(main);
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    QVERIFY(!addOlderPhoto(main, 1, 0).isEmpty());
    const QString id = addOlderPhoto(main, 2, 0);
    QVERIFY(main->save());
    ISPhotoFile *damaged = ISDataCenter::sharedISDataCenter()->queryPhotoFile(id, main);
    const QString payload = damaged->filePath();
    // Overwritten after the save, so the record looks like any other older photo and the damage
    // shows only when the sealer reads the payload.
    QVERIFY(writeBytes(payload, "not enciphered at all"));

    // One failure is reported, yet the run finishes and the healthy photo beside it is sealed, as
    // the format check below confirms.
    QCOMPARE(runSealer(), 1);
    // Left for Check Vault to report; nothing of it was removed.
    QCOMPARE(damaged->filePath(), payload);
    QCOMPARE(damaged->fileFormat(), 0);
    QCOMPARE(readBytes(payload), "not enciphered at all"_ba);
    QCOMPARE(main->fetch<ISPhotoFile>().at(0)->fileFormat(), int(ISMediaCipher::Sealed));
    QVERIFY(!QFileInfo::exists(ISVaultSealer::journalPath(vaultFolder())));
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
}

void TestISVaultSealer::waitsWhileTheVaultMustHoldStill()
{
    ISStoreStack stack(vaultFolder(), ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    QVERIFY(main);
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!addOlderPhoto(main, i, 0).isEmpty());
    QVERIFY(main->save());

    ISVaultSealer sealer;
    QSignalSpy finished(&sealer, &ISVaultSealer::finished);
    QSignalSpy sealed(&sealer, &ISVaultSealer::photosSealed);
    bool previewShown = true;
    // Captured by reference, so the sealer sees the later assignment when it asks again.
    sealer.setWaitCondition([&previewShown] { return previewShown; });
    // Held by a pointer so the exclusive activity can end in the middle of the test. Two reasons
    // to wait exist at first; after the reset only the shown preview is left, which tests each
    // stage of the release.
    auto check = std::make_unique<ISVaultActivity::Exclusive>();
    sealer.start();
    QTest::qWait(700);
    // Not a file written while a check or a move runs, or a photo is on screen.
    check.reset();
    QTest::qWait(700);
    QVERIFY(finished.isEmpty());
    QCOMPARE(sealer.sealedCount(), qint64(0));
    QCOMPARE(verifyVault(main), 0);
    // Nothing notifies the sealer of this change. It has to ask the condition again by itself for
    // finished to arrive.
    previewShown = false;
    QVERIFY(finished.wait(30000));
    // Three photos fit into one batch, hence the single photosSealed emission below.
    QCOMPARE(verifyVault(main), 3);
    // The library learns where its items' files went.
    QCOMPARE(sealed.size(), 1);
    const QList<ISMediaObject> items = sealed.at(0).at(0).value<QList<ISMediaObject>>();
    QCOMPARE(items.size(), 3);
    for (const ISMediaObject &item : items) {
        QVERIFY(item.mediaPath().endsWith(u".sealed.ISF"_s));
        QCOMPARE(item.mediaFormat(), int(ISMediaCipher::Sealed));
        QVERIFY(item.payloadData());
    }
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
}

void TestISVaultSealer::checkFindsAndRepairsSealedCopies()
{
    ISStoreStack stack(vaultFolder(), ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    QVERIFY(main);
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    for (int i = 0; i < 2; ++i)
        QVERIFY(!addOlderPhoto(main, i, 0).isEmpty());
    QVERIFY(main->save());
    QCOMPARE(runSealer(), 0);
    const ISVaultCheck::Folders folders{stack.storeFilePath(), Vault::payloadFolder(),
                                        Vault::thumbnailFolder(), vaultFolder()};

    // A thumbnail that fails its authentication is made again in its place.
    ISPhotoFile *record = main->fetch<ISPhotoFile>().at(0);
    QFile thumbnail(record->fileThumbnail());
    // One missing byte at the end is enough to make the sealed thumbnail fail its authentication.
    QVERIFY(thumbnail.open(QIODevice::ReadWrite) && thumbnail.resize(thumbnail.size() - 1));
    thumbnail.close();
    const ISVaultCheckReport report = ISVaultCheck::check(folders, {});
    // The other one's test thumbnail is no picture: made again as well.
    QCOMPARE(report.count(ISVaultCheckFinding::ThumbnailDamaged), 2);
    // No other kind of finding may appear: the sealed payloads and the store itself have to pass.
    QCOMPARE(report.findings.size(), 2);
    // Only one of the two findings has to carry this detail, and its position in the list is left
    // open.
    QVERIFY(std::any_of(report.findings.cbegin(), report.findings.cend(),
                        [](const ISVaultCheckFinding &finding) {
                            return finding.detail == qtTrId("IDS_CHECK_NOT_AUTHENTIC");
                        }));
    const ISVaultRepairResult repaired = ISVaultCheck::repair(folders, report, {}, {});
    QCOMPARE(repaired.thumbnailsRebuilt, 2);
    // Delivers events already posted to this thread, so record changes that arrive that way are
    // part of the save below.
    QCoreApplication::sendPostedEvents();
    QVERIFY(main->save());
    // Two records, two files: a rebuilt thumbnail must not leave the damaged one beside it.
    QCOMPARE(entries(Vault::thumbnailFolder()).size(), 2);
    QVERIFY(ISVaultCheck::check(folders, {}).isSound());
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
}

void TestISVaultSealer::crashLeavesOldOrNew_data()
{
    // The child stops when it reaches the named step for the count-th time. With 20 photos, "copy"
    // 4 falls in the middle of the first batch of eight, and "switched" 3 is the last batch of
    // four.
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("count");
    QTest::newRow("journal of the first batch written") << u"journal"_s << 1;
    QTest::newRow("first copy written") << u"copy"_s << 1;
    QTest::newRow("half a batch of copies written") << u"copy"_s << 4;
    QTest::newRow("records of the first batch switched") << u"switched"_s << 1;
    QTest::newRow("old files of the first batch removed") << u"removed"_s << 1;
    QTest::newRow("journal of the second batch written") << u"journal"_s << 2;
    QTest::newRow("records of the last batch switched") << u"switched"_s << 3;
}

void TestISVaultSealer::crashLeavesOldOrNew()
{
    QFETCH(QString, step);
    QFETCH(int, count);
    {
        // The inner scope closes the store before the child opens it. No sealer runs here yet, so
        // the context is not published.
        ISStoreStack stack(vaultFolder(), ISUserManager::applicationFilesDirectory());
        ISManagedObjectContext *main = stack.managedObjectContext();
        QVERIFY(main);
        for (int i = 0; i < kPhotos; ++i)
            QVERIFY(!addOlderPhoto(main, i, 0).isEmpty());
        QVERIFY(main->save());
    }

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral(HF_SEAL_CRASH_CHILD),
                {step, QString::number(count), QString::fromLatin1(keyHex())});
    QVERIFY(child.waitForFinished(60000));
    // The simulated crash ends the child with an exit code of its own, not a signal. Any other
    // code means the child failed or never reached the step, and the row would prove nothing.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), kCrashed);

    ISStoreStack stack(vaultFolder(), ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    QVERIFY(main);
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    // Straight after the crash every record opens, with its old file or its new one.
    for (const ISPhotoFile *record : main->fetch<ISPhotoFile>()) {
        // verifyVault() cannot be used yet: right after the crash, copies or old files without a
        // record are allowed, and it would reject them.
        QVERIFY2(ISMediaObject::photoObject(*record).payloadData(), qPrintable(record->filePath()));
        QVERIFY(ISMediaObject::photoObject(*record).thumbnailData());
    }
    // The next run clears what the crash left and finishes.
    QCOMPARE(runSealer(), 0);
    QCOMPARE(verifyVault(main), kPhotos);
    QVERIFY(!QFileInfo::exists(ISVaultSealer::journalPath(vaultFolder())));
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
}

void TestISVaultSealer::crashWhileSealingValues_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("count");
    // "references" counts batches of rewritten paths and "values" batches of sealed values. The
    // catalogue below fills three batches, so 1 and 3 are the first and the last.
    QTest::newRow("first batch of paths stored") << u"references"_s << 1;
    QTest::newRow("last batch of paths stored") << u"references"_s << 3;
    QTest::newRow("first batch of values sealed") << u"values"_s << 1;
    QTest::newRow("last batch of values sealed") << u"values"_s << 3;
    QTest::newRow("store compacted") << u"compacted"_s << 1;
}

// An older vault's catalogue with absolute paths and plain names: a crash after any durable step
// of their upgrade leaves a catalogue that opens with every name and file, and the next run
// rewrites and seals the rest and leaves no plain name in the store's files.
void TestISVaultSealer::crashWhileSealingValues()
{
    QFETCH(QString, step);
    QFETCH(int, count);
    // Two full batches and ten records more, so the third batch is a partial one whatever the
    // batch size is.
    static constexpr int kRecords = 2 * ISVaultSealer::kValueBatchSize + 10; // three batches
    const QString secret = u"Trip to Lisbon"_s;
    QString store;
    ISMediaKey::clear(); // written as a vault without a vault key writes them
    {
        ISStoreStack stack(vaultFolder(), ISUserManager::applicationFilesDirectory());
        ISManagedObjectContext *main = stack.managedObjectContext();
        QVERIFY(main);
        for (int i = 0; i < kRecords; ++i) {
            auto *record = main->insertNewObject<ISPhotoFile>();
            // A predictable id lets the SQL below build a path from it and lets everyNameOpens()
            // compute the expected one.
            record->setFileID(u"R%1"_s.arg(i));
            record->setFileDisplayName(u"%1 %2.jpg"_s.arg(secret).arg(i));
            record->setFileOriginalPath(u"/home/someone/%1/%2.jpg"_s.arg(secret).arg(i));
            record->setFileUTI(u"public.jpeg"_s);
            // No media files are written for these records. Marked as sealed, their payloads are
            // not taken for older files, and the run is about catalogue values.
            record->setFileFormat(ISMediaCipher::Sealed);
        }
        QVERIFY(main->save());
        store = stack.storeFilePath();
    }
    // As an older vault stored them, from the home the vault folder was copied from.
    QVERIFY(ISStoreTest::exec(store, u"UPDATE ISPhotoFile SET filePath = "
                                     u"'/home/before/ISF.package/' || fileID || '.ISF'"_s));
    // Only now, after the plain values are on disk; installed earlier, the key would have been in
    // place while they were saved.
    installKey();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral(HF_SEAL_CRASH_CHILD),
                {step, QString::number(count), QString::fromLatin1(keyHex())});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), kCrashed);

    ISStoreStack stack(vaultFolder(), ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    QVERIFY(main);
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    // Called before and after the finishing run, as names and paths must read the same whether
    // their row is upgraded or not. It samples every 97th record and counts on fetch order
    // matching i. A failed comparison leaves only the lambda, but the test still fails.
    auto everyNameOpens = [main, secret] {
        const QList<ISPhotoFile *> records = main->fetch<ISPhotoFile>();
        QCOMPARE(records.size(), kRecords);
        for (int i = 0; i < kRecords; i += 97) {
            QCOMPARE(records.at(i)->fileDisplayName(), u"%1 %2.jpg"_s.arg(secret).arg(i));
            // The foreign folder must never show: record 97 reads as R97.ISF in this vault's
            // payload folder, even while its row may still hold the old absolute path.
            QCOMPARE(records.at(i)->filePath(), Vault::payloadFolder() + u"/R%1.ISF"_s.arg(i));
        }
    };
    everyNameOpens();
    QCOMPARE(runSealer(), 0);
    everyNameOpens();
    // Asks SQLite for the storage class in the file itself, since the record getters return opened
    // values and would hide a plain one.
    QCOMPARE(ISStoreTest::query(store, u"SELECT count(*) FROM ISPhotoFile WHERE "
                                       u"typeof(fileDisplayName) = 'text' OR "
                                       u"typeof(fileOriginalPath) = 'text' OR "
                                       u"typeof(fileUTI) = 'text'"_s),
             QStringList{u"0"_s});
    QCOMPARE(ISStoreTest::query(store, u"SELECT count(*) FROM ISPhotoFile WHERE filePath LIKE "
                                       u"'%/%'"_s),
             QStringList{u"0"_s});
    QVERIFY(!QFileInfo::exists(ISVaultSealer::valuesJournalPath(vaultFolder())));
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    QByteArray bytes;
    // Queries cannot see what is left in free pages or in the write-ahead log, so the raw bytes of
    // the store and its side files are searched. A side file that does not exist is skipped.
    for (const QString &suffix : {QString(), u"-wal"_s, u"-shm"_s}) {
        QFile file(store + suffix);
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    // Guards the two searches below, which would pass on nothing if no file could be read.
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!bytes.contains(secret.toUtf8()));
    QVERIFY(!bytes.contains("public.jpeg"));
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included after the
// declaration, as the next line does.
HF_GUITEST_MAIN(TestISVaultSealer)
#include "tst_ISVaultSealer.moc"

void TestISVaultSealer::pathsOfAnotherPlaceBecomeFileNames()
{
    QString store;
    {
        ISStoreStack stack(vaultFolder(), ISUserManager::applicationFilesDirectory());
        ISManagedObjectContext *main = stack.managedObjectContext();
        QVERIFY(main);
        // Only photo 0 starts sealed, so verifyVault() must return 1 before the run and 3 after
        // it.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!addOlderPhoto(main, i, i == 0 ? ISMediaCipher::Sealed : 0).isEmpty());
        QVERIFY(main->save());
        store = stack.storeFilePath();
    }
    // As an older vault stored them, from the home the vault folder was copied from.
    const QString old = u"/home/before/.local/share/org.hollowfern.Hollowfern"_s;
    // Counts on the save having stored bare file names: the prefix then gives a full path under
    // the old home. The adjacent literals form one string before arg() runs, so both %1 marks are
    // replaced.
    QVERIFY(ISStoreTest::exec(store, u"UPDATE ISPhotoFile SET filePath = '%1/ISF.package/' || "
                                     u"filePath, fileThumbnail = '%1/IST.package/' || "
                                     u"fileThumbnail"_s.arg(old)));

    ISStoreStack stack(vaultFolder(), ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    QVERIFY(main);
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    // They resolve in this vault folder before the upgrade, and are file names after it.
    QCOMPARE(verifyVault(main), 1);
    QCOMPARE(runSealer(), 0);
    QCOMPARE(verifyVault(main), 3);
    // Read past the context, because filePath() gives the resolved path and would not show what
    // the column holds.
    const QStringList stored =
        ISStoreTest::query(store, u"SELECT filePath, fileThumbnail FROM ISPhotoFile"_s);
    QCOMPARE(stored.size(), 3);
    // A row holds both columns in one string, so a single test covers the payload and the
    // thumbnail.
    for (const QString &row : stored)
        QVERIFY2(!row.contains(u'/'), qPrintable(row));
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
}

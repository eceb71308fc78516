/*
 * Runs the pass that fills in missing capture dates over a vault of three photos: one with a date,
 * one without, and one whose file is gone. Results are checked in two places, the dates the pass
 * reports by signal and the column in the store file. That column tells three states apart: a null
 * means not yet looked at, an empty text means looked at without finding a date, and any other
 * text is the date. The pass works through signals, so the tests have to run the event loop before
 * they check.
 */
#include "ISCameraFixtures.h"
#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "catalogue/ISPhotoFile.h"
#include "operations/ISCaptureDatePass.h"
#include "vault/ISFileReference.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

// A vault from before capture dates: its records have none, and the pass reads them.
class TestISCaptureDatePass : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oldVaultGainsItsDates();
    void stoppedPassGoesOnNextTime();

private:
    QString captureDate(const QString &fileID) const;
    // Returns true if the pass finished once and in time. The dates it reported are added to what
    // the hash already holds.
    bool runPass(QHash<QString, QString> *found);

    std::unique_ptr<ISVaultFixture> m_vault;
    QString m_taken;   // EXIF with an offset
    QString m_plain;   // no EXIF
    QString m_missing; // its file gone
};

// Builds the three records afresh for each test and makes sure that none has a date yet, since
// otherwise the pass would have nothing to prove.
void TestISCaptureDatePass::init()
{
    m_vault = std::make_unique<ISVaultFixture>();
    QVERIFY(m_vault->isValid());
    const QImage picture = ISCameraFixture::scene(QSize(32, 24), Qt::red, Qt::blue);
    ISVaultFixture::Photo photo;
    photo.displayName = u"taken.jpg"_s;
    photo.bytes = ISCameraFixture::jpegWithExif(
        picture, ISCameraFixture::exifBlock("2019:05:06 14:03:00", "+09:00"));
    m_taken = m_vault->addPhoto(photo);
    photo.displayName = u"plain.jpg"_s;
    photo.bytes = ISCameraFixture::jpegWithExif(picture, {});
    m_plain = m_vault->addPhoto(photo);
    // The bytes are still those of the plain photo. Only the file's absence, brought about below,
    // sets this record apart.
    photo.displayName = u"missing.jpg"_s;
    m_missing = m_vault->addPhoto(photo);
    QVERIFY(!m_taken.isEmpty() && !m_plain.isEmpty() && !m_missing.isEmpty());
    // The store knows where the payload lies, so the path is asked for there. Only the file is
    // removed; the record stays and still counts as undated.
    const QString payload = ISFileReference::payloadFile(
        ISStoreTest::query(m_vault->storeFilePath(),
                           u"SELECT filePath FROM ISPhotoFile WHERE fileID = '%1'"_s.arg(m_missing))
            .value(0));
    QVERIFY(QFile::remove(payload));
    for (const QString &id : {m_taken, m_plain, m_missing})
        QCOMPARE(captureDate(id), u"<null>"_s);
}

void TestISCaptureDatePass::cleanup()
{
    m_vault.reset();
}

// Asks the store file itself and not a context, so a date that was set but not saved would not
// show up.
QString TestISCaptureDatePass::captureDate(const QString &fileID) const
{
    return ISStoreTest::query(
               m_vault->storeFilePath(),
               u"SELECT fileCaptureDate FROM ISPhotoFile WHERE fileID = '%1'"_s.arg(fileID))
        .value(0);
}

bool TestISCaptureDatePass::runPass(QHash<QString, QString> *found)
{
    ISCaptureDatePass pass;
    // The dates may come in several signals, so each is merged into the hash. The caller's hash
    // must outlive the pass.
    QObject::connect(&pass, &ISCaptureDatePass::datesFound, &pass,
                     [found](const QHash<QString, QString> &dates) { found->insert(dates); });
    // The spy has to be in place before the start, or an early finish would go uncounted.
    QSignalSpy finished(&pass, &ISCaptureDatePass::finished);
    pass.start();
    pass.start(); // one at a time
    // wait() runs the event loop for up to ten seconds. The count of one shows that the second
    // start() did not lead to a second finish.
    return finished.wait(10'000) && finished.size() == 1 && !pass.isRunning();
}

void TestISCaptureDatePass::oldVaultGainsItsDates()
{
    QHash<QString, QString> found;
    QVERIFY(runPass(&found));
    // On disk, through the main context's save.
    QCOMPARE(captureDate(m_taken), u"2019-05-06T14:03:00+09:00"_s);
    // An empty text, not a null: the photo was read and has no date, so later passes can leave it
    // alone.
    QCOMPARE(captureDate(m_plain), QString());
    // Unreadable now: left for the next pass.
    QCOMPARE(captureDate(m_missing), u"<null>"_s);
    // Only real dates are reported; the plain photo's empty result is saved but not announced.
    QCOMPARE(found, (QHash<QString, QString>{{m_taken, u"2019-05-06T14:03:00+09:00"_s}}));

    // What was read is not read again.
    found.clear();
    // The missing photo is still undated and is tried again, but with its file gone it adds
    // nothing.
    QVERIFY(runPass(&found));
    QVERIFY(found.isEmpty());
}

void TestISCaptureDatePass::stoppedPassGoesOnNextTime()
{
    const std::unique_ptr<ISManagedObjectContext> context =
        ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
    QStringList ids;
    QVERIFY(ISCaptureDatePass::undatedIDs(context.get(), &ids));
    QCOMPARE(ids.size(), 3);
    // The flag is set before reading starts, so readDates gives up without a date. It still
    // returns true, as being stopped is no failure.
    const std::atomic<bool> stopped(true);
    QHash<QString, QString> found;
    QVERIFY(ISCaptureDatePass::readDates(context.get(), ids, stopped, &found));
    QVERIFY(found.isEmpty());
    // Lets anything still queued run first, so that a late save would be seen by the next check.
    QCoreApplication::processEvents();
    QCOMPARE(captureDate(m_taken), u"<null>"_s);

    // The stopped run left the records null, so a later pass still finds them and completes the
    // work.
    QVERIFY(runPass(&found));
    QCOMPARE(captureDate(m_taken), u"2019-05-06T14:03:00+09:00"_s);
}

HF_GUITEST_MAIN(TestISCaptureDatePass)
#include "tst_ISCaptureDatePass.moc"

/*
 * Runs ISVaultCheck's check and repair against photos imported for the test, most often after
 * spoiling a chosen file or record, and compares the report or the repair result with what was
 * spoilt. The fixture builds a new vault in a temporary folder before each test, and folders()
 * hands its paths to the check. Checks mostly run synchronously through the static check(); one
 * test goes through start() and its signals instead. A repair takes the report of an earlier
 * check, and the tests that repair and save dispatch posted events before they save the main
 * context. Injected read faults stay set until they are cleared, so cleanup() clears them whatever
 * the test did.
 */
#include "ISCheckTestVault.h"
#include "ISTestSandbox.h"
#include "catalogue/ISAlbum.h"
#include "catalogue/ISMediaObject.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "operations/ISVaultCheck.h"
#include "platform/ISPrivateFiles.h"
#include "platform/ISThumbnailService.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISMediaKey.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using Finding = ISVaultCheckFinding;

namespace {

// Every file under the folder with a digest of its bytes: what "changes nothing" compares.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and system files are listed too, so a file left behind under a dot name also shows as
    // a difference. Empty folders do not show, since only files are listed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(u"-shm"_s) || path.endsWith(u"-wal"_s))
            continue; // SQLite's own, touched by any reader
        // With the full path as key, comparing two maps reveals added, removed and renamed files
        // as well as altered bytes.
        files.insert(path, QCryptographicHash::hash(ISImportTest::readBytes(path),
                                                    QCryptographicHash::Sha256));
    }
    return files;
}

// Reduces a report to sorted pairs, by kind and then by ID, so that comparisons do not depend on
// the order of the findings. Duplicates are kept: a damage reported twice makes the list longer
// than expected and fails the comparison.
QList<std::pair<Finding::Kind, QString>> kindsAndIDs(const ISVaultCheckReport &report)
{
    QList<std::pair<Finding::Kind, QString>> found;
    for (const Finding &finding : report.findings)
        found.append({finding.kind, finding.fileID});
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

// The vault's health check over a real catalogue and real vault files.
class TestISVaultCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init() and cleanup() around every test function, and for data-driven tests
    // around every row, so each row of oneDamage() starts with its own vault.
    void init();
    void cleanup();
    void soundVault();
    void listsEachDamageOnce();
    // Qt Test pairs a test with its rows by name: the function with the _data suffix runs first
    // and fills the table that QFETCH reads.
    void oneDamage_data();
    void oneDamage();
    void repairMendsWhatItMay();
    void readErrorsAreNoDamage_data();
    void readErrorsAreNoDamage();
    void stopEndsTheCheck();
    void runsOnItsThread();
    void integrityOfTheCatalogueFile();

private:
    ISVaultCheck::Folders folders() const;

    // Declared before m_vault so that it is destroyed after it: the folder must outlast the
    // catalogue that is open inside it.
    std::unique_ptr<QTemporaryDir> m_vaultDir;
    std::unique_ptr<ISCheckTestVault> m_vault;
};

void TestISVaultCheck::initTestCase()
{
    QVERIFY(ISCheckTestVault::installVaultKey());
}

void TestISVaultCheck::init()
{
    m_vaultDir = std::make_unique<QTemporaryDir>();
    m_vault = std::make_unique<ISCheckTestVault>(m_vaultDir->path());
    QVERIFY(m_vault->main());
}

void TestISVaultCheck::cleanup()
{
    // Done first and unconditionally: a failing QCOMPARE or QVERIFY returns from the test at once,
    // and a fault set by it would otherwise still be active in the next test.
    ISPrivateFiles::clearFaults();
    m_vault.reset();
    m_vaultDir.reset();
}

ISVaultCheck::Folders TestISVaultCheck::folders() const
{
    // The order follows the fields of Folders: store file, payloads, thumbnails, and last the
    // vault folder, under which repair creates its folder for damaged files.
    return {m_vault->storeFilePath(), ISCheckTestVault::payloadFolder(),
            ISCheckTestVault::thumbnailFolder(), m_vaultDir->path()};
}

void TestISVaultCheck::soundVault()
{
    const QStringList ids = m_vault->importPhotos(3);
    QCOMPARE(ids.size(), 3);
    const QString album = MMUtility::createUUID();
    QVERIFY(m_vault->addAlbum(u"Trips"_s, album));
    QVERIFY(m_vault->addMembership(ids[0], album));
    // A photo in Recently Deleted is still the vault's, and counted.
    QVERIFY(ISDataCenter::sharedISDataCenter()->setDeletionDate(
        {ids[1]}, QDateTime::currentDateTimeUtc(), m_vault->main(), nullptr));

    // The empty worker has neither a progress nor a cancel callback; the check runs to its end in
    // this thread and returns its report directly.
    const ISVaultCheckReport report = ISVaultCheck::check(folders(), {});
    // On failure the report's own text is printed, so the log shows which findings were
    // unexpected.
    QVERIFY2(report.isSound(), qPrintable(report.text()));
    QCOMPARE(report.photoCount, 3);
    QCOMPARE(report.albumCount, 1);
    QCOMPARE(report.membershipCount, 1);
    QCOMPARE(report.payloadFileCount, 3);
    QCOMPARE(report.thumbnailFileCount, 3);
}

void TestISVaultCheck::listsEachDamageOnce()
{
    const ISCheckTestVault::Damage damage = m_vault->damage();
    QVERIFY(!damage.soundPhoto.isEmpty());
    // Both places are recorded before the check, the user's data location and the folder of the
    // store, because the check reads from both and may write to neither.
    const QMap<QString, QByteArray> before = snapshot(ISUserManager::dataLocation());
    const QMap<QString, QByteArray> storeBefore = snapshot(m_vaultDir->path());

    const ISVaultCheckReport report = ISVaultCheck::check(folders(), {});

    QList<std::pair<Finding::Kind, QString>> expected{
        {Finding::PayloadMissing, damage.missingPayload},
        {Finding::PayloadDamaged, damage.truncatedPayload},
        {Finding::ThumbnailMissing, damage.missingThumbnail},
        {Finding::OrphanPayload, damage.orphanPayload},
        {Finding::MembershipPhotoMissing, damage.missingMember},
    };
    // kindsAndIDs() sorts as well, so the two lists can be compared element by element although
    // the IDs differ from run to run.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(kindsAndIDs(report), expected);
    QVERIFY(report.isChecked());
    QVERIFY(!report.isSound());
    QCOMPARE(report.count(Finding::OrphanPayload), 1);
    // The five findings split by remedy. The missing and the damaged payload can only be dealt
    // with by removing their records, which makes 2; the missing thumbnail, the orphan payload and
    // the dangling membership can be mended, which makes 3.
    QCOMPARE(report.removableCount(), 2);
    QCOMPARE(report.repairableCount(), 3);
    // The text names every photo concerned, on one line each.
    const QStringList lines = report.text().split(u'\n');
    for (const auto &[kind, id] : std::as_const(expected))
        QCOMPARE(lines.filter(id).size(), 1);

    // The check changed nothing.
    QCOMPARE(snapshot(ISUserManager::dataLocation()), before);
    QCOMPARE(snapshot(m_vaultDir->path()), storeBefore);
}

void TestISVaultCheck::oneDamage_data()
{
    // The string selects the branch in oneDamage() and must match it exactly. A row that matches
    // no branch spoils nothing, so the check finds nothing and the test fails on the number of
    // findings.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("kind");
    QTest::newRow("payload missing") << u"payload missing"_s << int(Finding::PayloadMissing);
    QTest::newRow("payload of another size") << u"payload size"_s << int(Finding::PayloadDamaged);
    QTest::newRow("payload under another key") << u"payload key"_s << int(Finding::PayloadDamaged);
    QTest::newRow("payload not a picture")
        << u"payload undecodable"_s << int(Finding::PayloadUndecodable);
    QTest::newRow("payload with a byte flipped")
        << u"payload flipped"_s << int(Finding::PayloadDamaged);
    QTest::newRow("payloads swapped") << u"payloads swapped"_s << int(Finding::PayloadDamaged);
    QTest::newRow("thumbnail missing") << u"thumbnail missing"_s << int(Finding::ThumbnailMissing);
    QTest::newRow("thumbnail not a picture")
        << u"thumbnail undecodable"_s << int(Finding::ThumbnailDamaged);
    QTest::newRow("thumbnail cut") << u"thumbnail cut"_s << int(Finding::ThumbnailDamaged);
    QTest::newRow("thumbnail with a byte flipped")
        << u"thumbnail flipped"_s << int(Finding::ThumbnailDamaged);
    QTest::newRow("orphan thumbnail") << u"orphan thumbnail"_s << int(Finding::OrphanThumbnail);
    QTest::newRow("membership of a missing album")
        << u"missing album"_s << int(Finding::MembershipAlbumMissing);
}

void TestISVaultCheck::oneDamage()
{
    QFETCH(QString, damage);
    QFETCH(int, kind);
    // Only the second photo is spoilt. The first stays whole, so a single finding also shows that
    // the damage is not blamed on a neighbour; it also supplies the file for the swapped payload.
    const QStringList ids = m_vault->importPhotos(2);
    QCOMPARE(ids.size(), 2);
    const QString &id = ids[1];
    // The ID the finding must carry. It is the photo's own, except for the orphan thumbnail, whose
    // new ID has no record.
    QString concerned = id;
    // The photo's files as the import sealed them.
    ISMediaCipher::File payloadFile{id, ISMediaCipher::Purpose::Payload, ISMediaCipher::Sealed};
    if (damage == "payload missing"_L1) {
        QVERIFY(QFile::remove(ISCheckTestVault::payloadPath(id)));
    } else if (damage == "payload size"_L1) {
        // Deciphers, padding and all, but not to the size the record holds.
        std::optional<QByteArray> bytes =
            ISMediaCipher::decipherFile(ISCheckTestVault::payloadPath(id), payloadFile);
        QVERIFY(bytes);
        bytes->chop(40);
        // Sealed again for the same photo and purpose, so the file itself is consistent and only
        // its length is wrong: 40 bytes less than the catalogue's file size.
        QVERIFY(ISMediaCipher::encipherDataToFile(*bytes, ISCheckTestVault::payloadPath(id),
                                                  payloadFile, nullptr));
    } else if (damage == "payload key"_L1) {
        // Random bytes of a cipher's length: the padding does not come out.
        QByteArray noise(4096, Qt::Uninitialized);
        // 1024 values of four bytes each fill the 4096 bytes exactly. The last byte is then set to
        // a fixed value, so that it does not vary from run to run.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.data()), 1024);
        noise[4095] = char(0x5a);
        QVERIFY(ISImportTest::writeBytes(ISCheckTestVault::payloadPath(id), noise));
    } else if (damage == "payload undecodable"_L1) {
        const QByteArray notJpeg = "not a picture at all";
        QVERIFY(ISMediaCipher::encipherDataToFile(notJpeg, ISCheckTestVault::payloadPath(id),
                                                  payloadFile, nullptr));
        ISPhotoFile *record =
            ISDataCenter::sharedISDataCenter()->queryPhotoFile(id, m_vault->main());
        // The record must agree with the new content, here 20 bytes. Otherwise the size would
        // differ as well, which is reported as PayloadDamaged, and the check would not get as far
        // as PayloadUndecodable.
        record->setFileSize(notJpeg.size());
        // Saved so that the new size is in the store and not just a pending change of this
        // context.
        QVERIFY(m_vault->main()->save());
    } else if (damage == "payload flipped"_L1 || damage == "thumbnail flipped"_L1) {
        // Deep inside the file, where nothing but its authentication notices.
        const QString path = damage == "payload flipped"_L1 ? ISCheckTestVault::payloadPath(id)
                                                            : ISCheckTestVault::thumbnailPath(id);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Flips the lowest bit of the middle byte. The length stays the same, so a comparison of
        // sizes cannot notice it.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
        // readAll() leaves the position at the end, and without the seek the bytes would be
        // appended. The file is closed when it goes out of scope with this branch, so everything
        // is written before the check reads it.
        QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
    } else if (damage == "payloads swapped"_L1) {
        // The other photo's whole, sound file under this photo's name.
        QVERIFY(QFile::remove(ISCheckTestVault::payloadPath(id)));
        QVERIFY(
            QFile::copy(ISCheckTestVault::payloadPath(ids[0]), ISCheckTestVault::payloadPath(id)));
    } else if (damage == "thumbnail missing"_L1) {
        QVERIFY(QFile::remove(ISCheckTestVault::thumbnailPath(id)));
    } else if (damage == "thumbnail undecodable"_L1) {
        ISMediaCipher::File thumbnailFile{id, ISMediaCipher::Purpose::Thumbnail};
        QVERIFY(ISMediaCipher::encipherDataToFile("no TIFF", ISCheckTestVault::thumbnailPath(id),
                                                  thumbnailFile, nullptr));
    } else if (damage == "thumbnail cut"_L1) {
        QVERIFY(ISCheckTestVault::truncate(ISCheckTestVault::thumbnailPath(id)));
    } else if (damage == "orphan thumbnail"_L1) {
        // The copy gets an ID no photo has, while the photo keeps its own thumbnail; the orphan is
        // therefore the one thing wrong.
        concerned = MMUtility::createUUID();
        QVERIFY(QFile::copy(ISCheckTestVault::thumbnailPath(id),
                            ISCheckTestVault::thumbnailPath(concerned)));
    } else if (damage == "missing album"_L1) {
        // The album ID is made up here and no album is added for it. The finding is expected to
        // name the photo, not the album.
        QVERIFY(m_vault->addMembership(id, MMUtility::createUUID()));
    }

    const ISVaultCheckReport report = ISVaultCheck::check(folders(), {});
    QCOMPARE(report.findings.size(), 1);
    QCOMPARE(int(report.findings[0].kind), kind);
    QCOMPARE(report.findings[0].fileID, concerned);
    // PayloadDamaged and ThumbnailDamaged have several causes, so the kind alone would not show
    // that authentication caught these. The detail does.
    if (damage.endsWith("flipped"_L1) || damage == "payloads swapped"_L1)
        QCOMPARE(report.findings[0].detail, qtTrId("IDS_CHECK_NOT_AUTHENTIC"));
}

void TestISVaultCheck::repairMendsWhatItMay()
{
    const ISCheckTestVault::Damage damage = m_vault->damage();
    QVERIFY(!damage.soundPhoto.isEmpty());
    const ISVaultCheckReport report = ISVaultCheck::check(folders(), {});
    QCOMPARE(report.findings.size(), 5);
    // Read before any repair, to be compared at the end with the copy that repair sets aside.
    const QByteArray truncated =
        ISImportTest::readBytes(ISCheckTestVault::payloadPath(damage.truncatedPayload));
    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();

    // Not confirmed: the photos without a readable payload stay.
    const ISVaultRepairResult first = ISVaultCheck::repair(folders(), report, {}, {});
    // No event loop runs in this test, so events posted during the repair are dispatched here by
    // hand, before the context is saved.
    QCoreApplication::sendPostedEvents();
    QVERIFY(m_vault->main()->save());
    QVERIFY2(first.failures.isEmpty(), qPrintable(first.failures.join(u'\n')));
    QCOMPARE(first.thumbnailsRebuilt, 1);
    QCOMPARE(first.restoredFileIDs, QStringList{damage.orphanPayload});
    QCOMPARE(first.membershipsRemoved, 1);
    QVERIFY(first.removedFileIDs.isEmpty());
    // The album is named after the date of the check the report came from, not after the moment of
    // the repair.
    QCOMPARE(first.albumName, report.checkDate.toString(Qt::ISODate));

    // The thumbnail is back and decodes.
    ISPhotoFile *mended = dataCenter->queryPhotoFile(damage.missingThumbnail, m_vault->main());
    QVERIFY(mended);
    const ISMediaObject mendedItem = ISMediaObject::photoObject(*mended);
    const std::optional<QByteArray> tiff = ISMediaObject::photoObject(*mended).thumbnailData();
    QVERIFY(tiff);
    QVERIFY(!ISThumbnailService::imageFromTiffData(*tiff).isNull());
    // The orphan is a photo again that opens, in the album of the day.
    ISPhotoFile *restored = dataCenter->queryPhotoFile(damage.orphanPayload, m_vault->main());
    QVERIFY(restored);
    // The restored photo keeps the orphan's ID, and its record points to the file where it already
    // lay.
    QCOMPARE(restored->filePath(), ISCheckTestVault::payloadPath(damage.orphanPayload));
    QCOMPARE(restored->fileUTI(), u"public.jpeg"_s);
    const QImage opened = ISMediaObject::photoObject(*restored).mediaImage();
    QVERIFY(!opened.isNull());
    QCOMPARE(opened.height(), 48);
    ISAlbum *album = dataCenter->queryAlbum(first.albumName, m_vault->main());
    QVERIFY(album);
    QCOMPARE(album->albumID(), first.albumID);
    // Only the restored orphan is in this album; the photo whose thumbnail was rebuilt had its
    // record all along and is not added.
    QCOMPARE(dataCenter->queryAlbumMedia(first.albumID, m_vault->main()).size(), 1);
    QVERIFY(dataCenter->queryPhotoFile(damage.missingPayload, m_vault->main()));

    const ISVaultCheckReport second = ISVaultCheck::check(folders(), {});
    // Of the five findings three were mended, which leaves the missing and the truncated payload,
    // both waiting for confirmation.
    QCOMPARE(second.findings.size(), 2);
    QCOMPARE(second.removableCount(), 2);

    // Confirmed: the records go; the damaged payload is kept aside, unchanged.
    ISVaultCheck::RepairRequest confirmed;
    confirmed.removeRecords = true;
    // Repair works from the findings it is given, so it gets the second report: the first still
    // lists the three damages already mended.
    const ISVaultRepairResult removal = ISVaultCheck::repair(folders(), second, confirmed, {});
    QCoreApplication::sendPostedEvents();
    QVERIFY(m_vault->main()->save());
    QVERIFY2(removal.failures.isEmpty(), qPrintable(removal.failures.join(u'\n')));
    // Compared as sets, because the order in which the records are removed does not matter.
    QCOMPARE(QSet<QString>(removal.removedFileIDs.cbegin(), removal.removedFileIDs.cend()),
             (QSet<QString>{damage.missingPayload, damage.truncatedPayload}));
    QVERIFY(!dataCenter->queryPhotoFile(damage.missingPayload, m_vault->main()));
    QVERIFY(!dataCenter->queryPhotoFile(damage.truncatedPayload, m_vault->main()));
    const QString kept =
        m_vaultDir->filePath(QString::fromUtf16(ISVaultCheck::kDamagedFolderName)) + u'/' +
        damage.truncatedPayload + u".ISF"_s;
    QCOMPARE(ISImportTest::readBytes(kept), truncated);
    // So are the thumbnails of the photos removed.
    for (const QString &id : {damage.missingPayload, damage.truncatedPayload}) {
        // The thumbnails must have left their folder and turned up beside the kept payload: moved,
        // not deleted. This holds too for the photo whose payload was missing from the start.
        QVERIFY(!QFileInfo::exists(ISCheckTestVault::thumbnailPath(id)));
        QVERIFY(QFileInfo::exists(QFileInfo(kept).absolutePath() + u'/' + id + u".IST"_s));
    }
    // The sound photo and its album were left as they were.
    QVERIFY(dataCenter->queryPhotoFile(damage.soundPhoto, m_vault->main()));
    // The album had a membership for a photo that does not exist. That one is gone and the sound
    // photo's remains, hence 1.
    QCOMPARE(dataCenter->queryAlbumMedia(damage.albumID, m_vault->main()).size(), 1);

    const ISVaultCheckReport last = ISVaultCheck::check(folders(), {});
    QVERIFY2(last.isSound(), qPrintable(last.text()));
    // Four photos had records at first. Two were removed and the orphan gained one, so 4 - 2 + 1 =
    // 3: the sound photo, the one with the rebuilt thumbnail and the restored orphan.
    QCOMPARE(last.photoCount, 3);
}

void TestISVaultCheck::readErrorsAreNoDamage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("kind");
    QTest::newRow("payload") << u".ISF"_s << int(Finding::PayloadUnreadable);
    QTest::newRow("thumbnail") << u".IST"_s << int(Finding::ThumbnailUnreadable);
}

void TestISVaultCheck::readErrorsAreNoDamage()
{
    QFETCH(QString, file);
    QFETCH(int, kind);
    const QStringList ids = m_vault->importPhotos(2);
    QCOMPARE(ids.size(), 2);
    const QString &id = ids[1];
    // The fault is tied to the second photo's ID and the suffix of the row, so its other file and
    // the first photo still read normally.
    ISPrivateFiles::injectFault({ISPrivateFiles::Call::Read, 1, EIO, true, id + file});
    const ISVaultCheckReport report = ISVaultCheck::check(folders(), {});
    QCOMPARE(kindsAndIDs(report),
             (QList<std::pair<Finding::Kind, QString>>{{Finding::Kind(kind), id}}));
    QCOMPARE(report.findings[0].detail,
             qtTrId("IDS_CHECK_NOT_READ").arg(ISPrivateFiles::errorText(EIO)));
    QVERIFY(report.findings[0].text().contains(u"could not be read: Input/output error"_s));
    QCOMPARE(report.count(Finding::Kind(kind)), 1);
    // A read error says nothing about the bytes on disk, so the finding counts neither as
    // removable nor as repairable, and repair has no ground to touch the file.
    QCOMPARE(report.removableCount(), 0);
    QCOMPARE(report.repairableCount(), 0);

    // Repair, even confirmed, leaves the file and its photo where they are.
    const auto everything = [this] {
        return std::make_tuple(snapshot(m_vaultDir->path()),
                               snapshot(ISCheckTestVault::payloadFolder()),
                               snapshot(ISCheckTestVault::thumbnailFolder()));
    };
    const auto before = everything();
    // Guards the comparison below: two snapshots of an empty or wrong folder would be equal too
    // and prove nothing.
    QCOMPARE(std::get<1>(before).size(), 2);
    ISVaultCheck::RepairRequest confirmed;
    confirmed.removeRecords = true;
    const ISVaultRepairResult result = ISVaultCheck::repair(folders(), report, confirmed, {});
    QCoreApplication::sendPostedEvents();
    QVERIFY(result.removedFileIDs.isEmpty());
    QCOMPARE(result.thumbnailsRebuilt, 0);
    QVERIFY(ISDataCenter::sharedISDataCenter()->queryPhotoFile(id, m_vault->main()));
    // Nothing is saved in this test before this line, so a record that repair had changed or
    // deleted in this context would still show as pending.
    QVERIFY(!m_vault->main()->hasChanges());
    QVERIFY(everything() == before);

    // The catalogue itself unreadable: no verdict, and no damage claimed.
    ISPrivateFiles::clearFaults();
    ISPrivateFiles::injectFault(
        {ISPrivateFiles::Call::Read, 1, EIO, true, m_vault->storeFilePath()});
    const ISVaultCheckReport unread = ISVaultCheck::check(folders(), {});
    // An unreadable catalogue ends in the report's error field instead of a finding, so
    // isChecked() is false and CatalogueDamaged is counted 0 times.
    QVERIFY(!unread.isChecked());
    QCOMPARE(unread.error,
             qtTrId("IDS_CHECK_CATALOGUE_UNREADABLE").arg(ISPrivateFiles::errorText(EIO)));
    QCOMPARE(unread.count(Finding::CatalogueDamaged), 0);

    // Once the disk reads again, the photo is sound.
    ISPrivateFiles::clearFaults();
    const ISVaultCheckReport again = ISVaultCheck::check(folders(), {});
    QVERIFY2(again.isSound(), qPrintable(again.text()));
}

void TestISVaultCheck::stopEndsTheCheck()
{
    QCOMPARE(m_vault->importPhotos(4).size(), 4);
    // Spoils the last photo in fetch order. A check that ran on after being cancelled would reach
    // it and list a finding; the empty list at the end relies on the check taking the photos in
    // that order.
    QVERIFY(QFile::remove(ISCheckTestVault::thumbnailPath(
        m_vault->main()->fetch<ISPhotoFile>().constLast()->fileID())));
    int seen = 0;
    ISVaultCheck::Worker worker;
    // The two callbacks share seen. It is 0 at first, so the check may begin; the first progress
    // report sets it to 1, and the next question about cancelling is answered with yes. Capturing
    // by reference is fine because check() returns before seen goes out of scope.
    worker.progress = [&seen](qint64 done, qint64) { seen = int(done); };
    worker.isCancelled = [&seen] { return seen >= 1; };
    const ISVaultCheckReport report = ISVaultCheck::check(folders(), worker);
    QVERIFY(report.stopped);
    QVERIFY(!report.isChecked());
    QVERIFY(!report.isSound()); // a stopped check never answers "sound"
    QCOMPARE(seen, 1);
    QVERIFY(report.findings.isEmpty()); // the damaged photo came last
}

void TestISVaultCheck::runsOnItsThread()
{
    QCOMPARE(m_vault->importPhotos(3).size(), 3);
    ISVaultCheck check;
    // Both spies are connected before start(), so that no signal from the running check can be
    // missed.
    QSignalSpy progress(&check, &ISVaultCheck::progressChanged);
    QSignalSpy finished(&check, &ISVaultCheck::checkFinished);
    QVERIFY(check.start(folders()));
    QVERIFY(ISVaultActivity::isBusy());
    QString error;
    // While one check runs, a second start is refused and the reason is put into error; the
    // running check goes on undisturbed, as its sound report below shows.
    QVERIFY(!check.start(folders(), &error));
    QVERIFY(!error.isEmpty());
    // wait() runs the event loop, which lets signals from the other thread arrive here; it gives
    // up after 20 seconds.
    QVERIFY(finished.wait(20000));
    QVERIFY(!check.isRunning());
    QVERIFY(!ISVaultActivity::isBusy());
    QVERIFY(finished.at(0).at(0).value<ISVaultCheckReport>().isSound());
    // The last progress signal must report completion, 3 of 3 photos, with the number done first
    // and the total second.
    QCOMPARE(progress.constLast().at(0).toLongLong(), 3);
    QCOMPARE(progress.constLast().at(1).toLongLong(), 3);
}

void TestISVaultCheck::integrityOfTheCatalogueFile()
{
    QStringList problems;
    QVERIFY(ISPersistentStoreCoordinator::checkIntegrity(m_vault->storeFilePath(), &problems));
    // A file that is not a database at all.
    const QString garbage = m_vaultDir->filePath(u"garbage.storedata"_s);
    QVERIFY(ISImportTest::writeBytes(garbage, QByteArray(8192, 'x')));
    QVERIFY(!ISPersistentStoreCoordinator::checkIntegrity(garbage, &problems));
    QVERIFY(!problems.isEmpty());

    // A catalogue, closed (so that all of it is in the file), then scribbled over behind its
    // header.
    QTemporaryDir other;
    {
        ISStoreStack stack(other.path(), other.path());
        QVERIFY(stack.managedObjectContext());
    }
    const QString damagedStore =
        other.filePath(QString::fromUtf16(ISPersistentStoreCoordinator::kStoreFileName));
    // The store must pass while untouched; only then does the failure after the scribbling show
    // that the overwritten bytes were noticed.
    QVERIFY(ISPersistentStoreCoordinator::checkIntegrity(damagedStore, &problems));
    QFile file(damagedStore);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 pageSize = 4096;
    // Requires at least two pages after the first, so that there is enough content to overwrite.
    QVERIFY2(file.size() >= 3 * pageSize, qPrintable(QString::number(file.size())));
    // The first page, with SQLite's header, stays intact, so unlike the garbage above the file
    // still looks like a database. In a file of 12288 bytes, the 8192 from offset 4096 on would be
    // overwritten.
    file.seek(pageSize);
    file.write(QByteArray(int(file.size() - pageSize), char(0x7f)));
    // Closing flushes the buffered bytes; before that the integrity check could still read the old
    // ones.
    file.close();
    QVERIFY(!ISPersistentStoreCoordinator::checkIntegrity(damagedStore, &problems));

    // The check reports it, and still checks the photos of the catalogue it reads.
    QCOMPARE(m_vault->importPhotos(1).size(), 1);
    // Only the store path is exchanged; the payloads and thumbnails remain those of m_vault. The
    // one photo counted below was imported into m_vault, so a damaged file at storePath adds its
    // finding without keeping the photos from being checked.
    ISVaultCheck::Folders damaged = folders();
    damaged.storePath = damagedStore;
    const ISVaultCheckReport report = ISVaultCheck::check(damaged, {});
    QCOMPARE(report.findings.size(), 1);
    QCOMPARE(report.count(Finding::CatalogueDamaged), 1);
    QCOMPARE(report.photoCount, 1);
}

HF_GUITEST_MAIN(TestISVaultCheck)

#include "tst_ISVaultCheck.moc"

/*
 * Copies a backup into the default vault folder, breaks the copy off in a child process or by
 * cancelling it, and checks what finishInterruptedMove() makes of the remains, as at the next
 * start. initTestCase() makes one backup and records its photos and files; the tests measure both
 * the backup and the installed vault against that record. The uninterrupted row has to come first,
 * because the random kills are timed by its duration.
 */
#include "ISCheckTestVault.h"
#include "ISCrashPoint.h"
#include "ISTestSandbox.h"
#include "ISVaultFolderCopy.h"

#include "catalogue/ISMediaObject.h"
#include "operations/ISVaultMover.h"
#include "platform/ISPropertyList.h"
#include "vault/ISMediaKey.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultErrors.h"
#include "vault/ISVaultFolders.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

using ISVaultFolderCopy::copyFolder;
using ISVaultFolderCopy::vaultFiles;

const QString kPassword = u"backup password"_s;
constexpr int kPhotos = 12;
using ISCrashPoint::kCrashed;

} // namespace

// A backup copied into the default place (as the first-run screen does) and killed at each step
// and at random moments: after the next start either no vault is there or a whole one, which
// opens with its password and every photo; the backup is never touched.
class TestISVaultCopyInCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void crashLeavesNoneOrAWholeVault_data();
    void crashLeavesNoneOrAWholeVault();
    void markerKeepsItsFormat();
    void refusalSaysWhy();

private:
    QTemporaryDir m_folders;
    QString m_backup;
    QStringList m_photos;
    // Filled once, right after the backup is made, and not changed later. A whole vault has to
    // match it exactly, and so does the backup after every run.
    QMap<QString, QByteArray> m_backupFiles;
    // Stays zero until the uninterrupted row has passed. The random rows refuse to run on zero,
    // since every kill would then fall at the very start.
    qint64 m_uninterruptedMs = 0;
};

void TestISVaultCopyInCrash::initTestCase()
{
    ISVaultConfig::reset();
    QVERIFY(m_folders.isValid());
    m_backup = m_folders.filePath(u"backup"_s);
    ISUserManager &users = ISUserManager::sharedISUserManager();
    QString error;
    QVERIFY2(users.setUsername(u"someone"_s, kPassword, &error), qPrintable(error));
    {
        // The inner scope destroys the vault object before the folder is copied, so the backup is
        // not taken from a catalogue in use.
        ISCheckTestVault vault(ISUserManager::databaseFilesDirectory());
        m_photos = vault.importPhotos(kPhotos);
        QCOMPARE(m_photos.size(), kPhotos);
    }
    QVERIFY(copyFolder(ISVaultFolders::defaultVaultFolder(), m_backup));
    m_backupFiles = vaultFiles(m_backup);
    // The vault was built in databaseFilesDirectory() but copied from defaultVaultFolder();
    // finding the key file here confirms that the two lead to the same vault.
    QVERIFY(m_backupFiles.contains(u"vault.key"_s));
}

void TestISVaultCopyInCrash::crashLeavesNoneOrAWholeVault_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("killAt"); // permille of an uninterrupted run, instead of a step
    QTest::addColumn<int>("whole");  // 1: a whole copy is there, 0: none, -1: either

    QTest::newRow("uninterrupted") << u"never"_s << -1 << 1;
    QTest::newRow("the copy begun") << u"copy"_s << -1 << 0;
    QTest::newRow("copied") << u"verify"_s << -1 << 0;
    QTest::newRow("verified") << u"rewrite"_s << -1 << 0;
    // All files are in place by now, yet none is expected to survive: a copy that still holds its
    // marker counts as unfinished. In the next row that marker is gone, and the copy is kept.
    QTest::newRow("rewritten, its marker still in it") << u"commit"_s << -1 << 0;
    QTest::newRow("whole, the support marker left") << u"finish"_s << -1 << 1;
    // The rows are made before any of them runs, when no duration is known, so the moment is a
    // share of it. The range 0 to 1099 reaches a little past the measured end, where the child may
    // already be done.
    for (int i = 0; i < 4; ++i)
        QTest::addRow("killed at random, %d", i)
            << u"never"_s << int(QRandomGenerator::global()->bounded(1100)) << -1;
}

void TestISVaultCopyInCrash::crashLeavesNoneOrAWholeVault()
{
    QFETCH(QString, step);
    QFETCH(int, killAt);
    QFETCH(int, whole);

    // A first start on another computer: no key file, no vault.
    const QString vault = ISVaultFolders::defaultVaultFolder();
    QVERIFY(QDir(vault).removeRecursively());
    QFile::remove(ISUserManager::applicationFilesDirectory() + u"/Hollowfern.USD"_s);
    // Deleting the files is not enough. The key held in memory has to go too, or the photos could
    // open later without the password having restored it.
    ISMediaKey::clear();
    ISUserManager &users = ISUserManager::sharedISUserManager();
    users.reload();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(QStringLiteral(HF_VAULT_MOVE_CRASH_CHILD), {step, m_backup, u"copy-in"_s});
    QVERIFY(child.waitForStarted());
    if (killAt >= 0) {
        QVERIFY(m_uninterruptedMs > 0);
        // With 2000 ms measured and killAt at 550, the child gets 1100 ms. One that finishes
        // sooner is not killed, and the row goes on with a complete copy.
        if (!child.waitForFinished(int(m_uninterruptedMs * killAt / 1000))) {
            child.kill(); // SIGKILL
            QVERIFY(child.waitForFinished(60000));
        }
    } else {
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // kCrashed shows that the child really stopped at the named step. A child that ran past it
        // would exit otherwise and fail the row.
        QCOMPARE(child.exitCode(), step == u"never"_s ? 0 : kCrashed);
        if (step == u"never"_s)
            m_uninterruptedMs = clock.elapsed();
    }

    // The next start.
    QString error;
    QVERIFY2(ISVaultMover::finishInterruptedMove(&error), qPrintable(error));
    QVERIFY(!QFileInfo::exists(ISUserManager::applicationFilesDirectory() + u'/' +
                               QString::fromUtf16(ISVaultMover::kMarkerName)));
    QCOMPARE(vaultFiles(m_backup), m_backupFiles);
    // The folder's existence alone decides, because the clean-up must leave no partial copy. The
    // contents are compared further down, whichever way the vault came about.
    const bool isWhole = QFileInfo::exists(vault);
    if (whole >= 0)
        QCOMPARE(isWhole, bool(whole));
    if (!isWhole) {
        // Nothing was installed; the copy runs again from the start.
        ISVaultMover mover;
        // Connected before copyIn() starts, so that the signal cannot be missed.
        QSignalSpy finished(&mover, &ISVaultMover::finished);
        ISError copyError;
        QVERIFY2(mover.copyIn(m_backup, &copyError), qPrintable(copyError.description));
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.constFirst().value(0).toBool(), true);
    }
    QVERIFY(!QFileInfo::exists(vault + u'/' + QString::fromUtf16(ISVaultMover::kMarkerName)));
    QCOMPARE(vaultFiles(vault), m_backupFiles);

    // It opens with its password and every photo.
    users.reload();
    // The vault is there but its key file was deleted above, so the user has to be brought back
    // through openVault() with name and password.
    QVERIFY(users.hasOrphanedVault());
    QCOMPARE(users.openVault(u"someone"_s, kPassword, &error), ISUserManager::OpenResult::Opened);
    ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                       ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    QVERIFY(main);
    for (const QString &id : std::as_const(m_photos)) {
        ISPhotoFile *photo = ISDataCenter::sharedISDataCenter()->queryPhotoFile(id, main);
        QVERIFY2(photo, qPrintable(id));
        // A row in the catalogue is not enough: the photo's payload must be readable too.
        QVERIFY(ISMediaObject::photoObject(*photo).payloadData().has_value());
    }
}

// The marker of a copy in, in the support folder and in the copy, is the committed one's format
// with the copy's folders; the committed one, left by a crash, removes only the copy.
void TestISVaultCopyInCrash::markerKeepsItsFormat()
{
    QFile fixtureFile(QStringLiteral(HF_TEST_DATA_DIR) + u"/vault-move/vault.copying-in"_s);
    QVERIFY(fixtureFile.open(QIODevice::ReadOnly));
    const QByteArray fixtureBytes = fixtureFile.readAll();
    const std::optional<QVariantMap> fixture = ISPropertyList::parse(fixtureBytes);
    QVERIFY(fixture);
    QCOMPARE(fixture->value(u"ISVaultMoveVersion"_s).toLongLong(), 2);

    const QString vault = ISVaultFolders::defaultVaultFolder();
    QVERIFY(QDir(vault).removeRecursively());
    const QString marker = QString::fromUtf16(ISVaultMover::kMarkerName);
    const QString supportMarker = ISUserManager::applicationFilesDirectory() + u'/' + marker;
    ISVaultMover mover;
    QList<std::optional<QVariantMap>> markers;
    // At Verify the copying is over and both markers are still in place, so they can be read
    // before cancel() has the copy removed.
    mover.setStepHook([&](ISVaultMover::Step step) {
        if (step != ISVaultMover::Step::Verify)
            return;
        for (const QString &path : {supportMarker, vault + u'/' + marker}) {
            QFile file(path);
            // A marker that cannot be read is recorded as nullopt, so the list still has two
            // entries and the loop below reports the failure.
            markers.append(file.open(QIODevice::ReadOnly) ? ISPropertyList::parse(file.readAll())
                                                          : std::nullopt);
        }
        mover.cancel();
    });
    QSignalSpy finished(&mover, &ISVaultMover::finished);
    QString error;
    ISError copyError;
    QVERIFY2(mover.copyIn(m_backup, &copyError), qPrintable(copyError.description));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.constFirst().value(1).toBool(), true); // stopped
    QVERIFY(!QFileInfo::exists(vault));
    QCOMPARE(markers.size(), 2);
    for (const std::optional<QVariantMap> &written : std::as_const(markers)) {
        QVERIFY(written);
        // QVariantMap keeps its keys sorted, so this compares the set of keys whatever their order
        // in the file.
        QCOMPARE(written->keys(), fixture->keys());
        QCOMPARE(written->value(u"ISVaultMoveVersion"_s), fixture->value(u"ISVaultMoveVersion"_s));
        QCOMPARE(written->value(u"ISVaultMoveSource"_s).toString(), m_backup);
        QCOMPARE(written->value(u"ISVaultMoveTarget"_s).toString(), vault);
    }

    // The committed marker names this sandbox's folders: the copy holding it goes, the backup
    // stays.
    QVariantMap left = *fixture;
    // Only the two folders are replaced; the version and everything else stay as committed, so the
    // clean-up is tried on the stored format.
    left.insert(u"ISVaultMoveSource"_s, m_backup);
    left.insert(u"ISVaultMoveTarget"_s, vault);
    const QByteArray leftBytes = ISPropertyList::binaryData(left).value();
    // Creates the vault folder as well, with something inside, so that removing it has to cope
    // with contents.
    QVERIFY(QDir().mkpath(vault + u"/ISF.package"_s));
    for (const QString &path : {supportMarker, vault + u'/' + marker}) {
        QFile file(path);
        // The file closes at the end of each pass, which puts the bytes on disk before
        // finishInterruptedMove() reads them.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(leftBytes) == leftBytes.size());
    }
    QVERIFY2(ISVaultMover::finishInterruptedMove(&error), qPrintable(error));
    QVERIFY(!QFileInfo::exists(vault));
    QVERIFY(!QFileInfo::exists(supportMarker));
    QCOMPARE(vaultFiles(m_backup), m_backupFiles);
}

HF_GUITEST_MAIN(TestISVaultCopyInCrash)
void TestISVaultCopyInCrash::refusalSaysWhy()
{
    const QString vault = ISVaultFolders::defaultVaultFolder();
    // After the test before, this makes an empty folder; run alone, the test finds the vault from
    // initTestCase(). The refusal is expected in both cases, so an existing folder is enough to
    // cause it.
    QVERIFY(QDir().mkpath(vault));
    const QStringList before = QDir(vault).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ISVaultMover mover;
    ISError error;
    // The refusal is the return value itself, so there is no signal to wait for.
    QVERIFY(!mover.copyIn(m_backup, &error));
    QCOMPARE(error.domain, QString::fromUtf16(ISErrors::kVaultDomain));
    QCOMPARE(error.code, int(ISErrors::VaultCopyNotBegun));
    QCOMPARE(error.description,
             qtTrId("IDS_VAULT_MOVE_TARGET_HOLDS_VAULT").arg(QDir::toNativeSeparators(vault)));
    // A refused copy must leave the target as it was, without even a marker in it.
    QCOMPARE(QDir(vault).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(vaultFiles(m_backup), m_backupFiles);
}

#include "tst_ISVaultCopyInCrash.moc"

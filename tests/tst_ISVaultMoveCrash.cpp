/*
 * Kills a child process while it moves a vault, either as a named step begins or after a random
 * delay, then recovers with finishInterruptedMove in this process and checks what is left on disk.
 * Before each row init builds a small vault at the default location. The child gets the step and
 * the chosen folder, and checkVault judges the outcome; where the vault did not move, a full move
 * into the same folder follows. The uninterrupted row has to run before the random ones, which
 * scale their delay by its measured time.
 */
#include "ISCrashPoint.h"
#include "ISImportTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISPhotoFile.h"
#include "catalogue/MMUtility.h"
#include "operations/ISVaultMover.h"
#include "platform/ISApplicationInfo.h"
#include "vault/ISVaultConfig.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace ISImportTest;

namespace {

constexpr int kPhotos = 24;
constexpr int kPhotoSize = 256 * 1024;
using ISCrashPoint::kCrashed;

QString bundleFolder(const QString &location)
{
    return location + u'/' + ISApplicationInfo::bundleIdentifier();
}

QString markerIn(const QString &folder)
{
    return folder + u'/' + QString::fromUtf16(ISVaultMover::kMarkerName);
}

// The content follows from the ID alone: the ID's bytes, then 'p' up to 262144 bytes. checkVault
// can so rebuild what a payload must hold without a list kept from init.
QByteArray photoBytes(const QString &id)
{
    QByteArray bytes = id.toUtf8();
    bytes.resize(kPhotoSize, 'p');
    return bytes;
}

} // namespace

// A move of the vault killed as each step begins, and at random moments: after the next start
// one whole vault is where the data location says, nothing of the other folder is left, and
// the vault moves into the same folder again.
class TestISVaultMoveCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void crashLeavesOneVault_data();
    void crashLeavesOneVault();

private:
    // Checks the vault at the data location, opened as the application opens it; empty when
    // all is well.
    QString checkVault(const QString &location, const QString &other);

    const QString m_defaultLocation = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    QTemporaryDir m_folders;
    QString m_chosen;
    // Stays 0 until the uninterrupted row has passed, so a random row run by itself fails its
    // check for a positive value.
    qint64 m_uninterruptedMs = 0;
};

void TestISVaultMoveCrash::initTestCase()
{
    ISVaultConfig::reset();
    QVERIFY(m_folders.isValid());
    m_chosen = m_folders.filePath(u"chosen"_s);
}

void TestISVaultMoveCrash::init()
{
    QString error;
    // The row before may have left the data location at the chosen folder. It goes back to the
    // default first, because the directories asked of ISUserManager below follow it.
    QVERIFY(ISVaultFolders::restoreDataLocation(QString(), &error));
    QDir(bundleFolder(m_defaultLocation)).removeRecursively();
    QDir(m_chosen).removeRecursively();
    QVERIFY(QDir().mkpath(m_chosen));
    QFile::remove(ISUserManager::userStorage(QString::fromUtf16(ISVaultMover::kMarkerName)));

    // A vault of photos as imports leave it.
    ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                       ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    QVERIFY(main);
    for (int i = 0; i < kPhotos; ++i) {
        const QString id = MMUtility::createUUID();
        const QString payload = ISUserManager::encryptedFileDirectory() + u'/' + id + u".ISF"_s;
        const QString thumbnail =
            ISUserManager::encryptedThumbnailDirectory() + u'/' + id + u".IST"_s;
        QVERIFY(writeBytes(payload, photoBytes(id)));
        QVERIFY(writeBytes(thumbnail, id.toUtf8()));
        auto *record = main->insertNewObject<ISPhotoFile>();
        record->setFileID(id);
        record->setFilePath(payload);
        record->setFileThumbnail(thumbnail);
        record->setFileStorage(m_defaultLocation);
    }
    QVERIFY(main->save());
}

void TestISVaultMoveCrash::crashLeavesOneVault_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("killAt");      // permille of an uninterrupted run, instead of a step
    QTest::addColumn<bool>("markerLost"); // the support folder's marker gone before the start
    QTest::addColumn<int>("moved");       // 1: the vault is at the chosen folder, 0: it is not,
                                          // -1: either

    QTest::newRow("the copy begun") << u"copy"_s << -1 << false << 0;
    QTest::newRow("the copy begun, the support marker lost") << u"copy"_s << -1 << true << 0;
    QTest::newRow("copied") << u"verify"_s << -1 << false << 0;
    QTest::newRow("verified") << u"rewrite"_s << -1 << false << 0;
    // A step is named for what is about to begin: a child stopped at record has not written the
    // new location yet, so the vault stays, while one stopped at switch has, so recovery must end
    // at the chosen folder.
    QTest::newRow("rewritten, not recorded") << u"record"_s << -1 << false << 0;
    QTest::newRow("recorded, not switched") << u"switch"_s << -1 << false << 1;
    QTest::newRow("switched, the old folder all there") << u"remove-old"_s << -1 << false << 1;
    QTest::newRow("the old folder removed, the markers not") << u"finish"_s << -1 << false << 1;
    QTest::newRow("uninterrupted") << u"never"_s << -1 << false << 1;
    // The value runs from 0 to 1099 permille, so a kill can fall past the measured time, when the
    // child may have ended already. Either place is then right, as long as the vault is whole.
    for (int i = 0; i < 6; ++i)
        QTest::addRow("killed at random, %d", i)
            << u"never"_s << int(QRandomGenerator::global()->bounded(1100)) << false << -1;
}

void TestISVaultMoveCrash::crashLeavesOneVault()
{
    QFETCH(QString, step);
    QFETCH(int, killAt);
    QFETCH(bool, markerLost);
    QFETCH(int, moved);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(QStringLiteral(HF_VAULT_MOVE_CRASH_CHILD), {step, m_chosen});
    QVERIFY(child.waitForStarted());
    if (killAt >= 0) {
        QVERIFY(m_uninterruptedMs > 0);
        // With a measured 800 ms and killAt 500 this gives 400 ms.
        const int killAfterMs = int(m_uninterruptedMs * killAt / 1000);
        qInfo("killed after %d ms", killAfterMs);
        // A child that ends within the delay is not killed, and its finished move is checked like
        // the others. After a kill the wait makes sure that the process is gone before recovery
        // touches its files.
        if (!child.waitForFinished(killAfterMs)) {
            child.kill(); // SIGKILL
            QVERIFY(child.waitForFinished(60000));
        }
    } else {
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // The child leaves by itself at its step with kCrashed, so a code of 0 in a step row would
        // show that it ran on without stopping there.
        QCOMPARE(child.exitCode(), step == u"never"_s ? 0 : kCrashed);
        if (step == u"never"_s)
            m_uninterruptedMs = clock.elapsed();
    }
    const QString copy = bundleFolder(m_chosen);
    if (killAt >= 0)
        qInfo("left by the kill: %s, the data location %s",
              QFileInfo::exists(copy) ? "a copy" : "no copy",
              ISUserManager::dataLocation() == m_chosen ? "moved" : "not moved");
    if (markerLost)
        QVERIFY(QFile::remove(
            ISUserManager::userStorage(QString::fromUtf16(ISVaultMover::kMarkerName))));

    // The next start.
    QString error;
    QVERIFY2(ISVaultMover::finishInterruptedMove(&error), qPrintable(error));
    const bool isMoved = ISUserManager::dataLocation() == m_chosen;
    if (moved >= 0)
        QCOMPARE(isMoved, bool(moved));
    // With the support marker lost, the copy may stay behind, so no other folder is named and
    // checkVault skips that test. The move below must then cope with the copy.
    const QString problem = isMoved ? checkVault(m_chosen, bundleFolder(m_defaultLocation))
                                    : checkVault(m_defaultLocation, markerLost ? QString() : copy);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    if (isMoved)
        return;

    // The next move into the same folder works, also over a copy whose marker alone is left.
    {
        ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                           ISUserManager::applicationFilesDirectory());
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(
            stack.managedObjectContext());
        ISVaultMover mover;
        QSignalSpy finished(&mover, &ISVaultMover::finished);
        QVERIFY2(mover.moveTo(m_chosen, &error), qPrintable(error));
        QVERIFY(finished.wait(60000));
        // The data centre must let go of the context before the stack it came from is closed at
        // the end of this block.
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
        QCOMPARE(finished.constFirst().value(0).toBool(), true);
    }
    const QString afterMove = checkVault(m_chosen, bundleFolder(m_defaultLocation));
    QVERIFY2(afterMove.isEmpty(), qPrintable(afterMove));
}

QString TestISVaultMoveCrash::checkVault(const QString &location, const QString &other)
{
    if (ISUserManager::dataLocation() != location)
        return u"data location "_s + ISUserManager::dataLocation();
    const QString vault = bundleFolder(location);
    if (!other.isEmpty() && QFileInfo::exists(other))
        return other + u" is still there: "_s + entries(other).join(u", "_s);
    if (QFileInfo::exists(markerIn(vault)) ||
        QFileInfo::exists(ISUserManager::applicationFilesDirectory() + u'/' +
                          QString::fromUtf16(ISVaultMover::kMarkerName)))
        return u"a marker is left"_s;
    ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                       ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    if (!main)
        return u"no store"_s;
    const QList<ISPhotoFile *> records = main->fetch<ISPhotoFile>();
    if (records.size() != kPhotos)
        return u"%1 records"_s.arg(records.size());
    for (const ISPhotoFile *record : records) {
        // For the location /a and the ID X the path must end in ISF.package/X.ISF below the bundle
        // folder of /a, and the storage must be /a itself. A record still naming the old place
        // fails here even if its files were copied.
        if (record->filePath() != vault + u"/ISF.package/"_s + record->fileID() + u".ISF"_s ||
            record->fileStorage() != location)
            return u"record "_s + record->filePath();
        if (readBytes(record->filePath()) != photoBytes(record->fileID()) ||
            readBytes(record->fileThumbnail()) != record->fileID().toUtf8())
            return u"files of "_s + record->fileID();
    }
    // Each record's payload was read above, so a larger count means files that no record names.
    if (entries(vault + u"/ISF.package"_s).size() != kPhotos)
        return u"stray payloads"_s;
    return {};
}

HF_GUITEST_MAIN(TestISVaultMoveCrash)
#include "tst_ISVaultMoveCrash.moc"

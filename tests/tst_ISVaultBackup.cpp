/*
 * Runs ISVaultBackup on a small real vault and checks what is left in the backup folder after
 * success, refusal, a full disk, a stop, damage or a crash. init() builds the vault, backUp()
 * waits for a backup to finish, and the outcome is judged by the reported counts and by reading
 * the folder through catalogueRows() and openablePhotos(). The media key is installed once for all
 * tests, so a test that replaces it must put it back. Trouble comes from faults injected into
 * ISPrivateFiles, from step hooks steered by file-level variables, and from child processes.
 */
#include "ISCheckTestVault.h"
#include "ISCrashPoint.h"
#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISSQLiteConnection.h"
#include "operations/ISBackupErrors.h"
#include "operations/ISBackupManifest.h"
#include "operations/ISVaultBackup.h"
#include "platform/ISPrivateFiles.h"
#include "vault/ISFileReference.h"
#include "vault/ISKeyDerivation.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultKeyFile.h"

#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

using Outcome = ISVaultBackupResult::Outcome;
using Step = ISVaultBackup::Step;

// Protects the vault key made in initTestCase(). Child processes get it on standard input with a
// newline after it.
const QString kPassword = u"fern-backup-2026"_s;

QString storeName()
{
    return QString::fromUtf16(ISPersistentStoreCoordinator::kStoreFileName);
}

// A file that cannot be opened gives the same empty result as an empty file, so a before-and-after
// comparison means something only for a file known to exist at the start.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Changes one bit and keeps the length, so the damage shows only to a reader of the content. XOR
// with a mask that is not zero cannot leave the byte as it was: 0x48 becomes 0x08. False when the
// file has no byte at offset.
bool flipByte(const QString &path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || file.size() <= offset || !file.seek(offset))
        return false;
    char byte = 0;
    // getChar() has moved the position on by one; without the second seek the changed byte would
    // land on its neighbour.
    if (!file.getChar(&byte) || !file.seek(offset))
        return false;
    return file.putChar(char(byte ^ 0x40));
}

// What a vault folder's catalogue holds, as sorted text: photos with their names and ratings,
// albums and memberships.
QStringList catalogueRows(const QString &storePath)
{
    // A query that fails adds a line with the store's path. Two stores at different paths that
    // both fail therefore give different lists, and a comparison cannot pass because both came
    // back empty.
    QStringList rows;
    const auto add = [&](const QString &sql) {
        bool ok = false;
        rows.append(ISStoreTest::query(storePath, sql, &ok));
        if (!ok)
            rows.append(u"not read: "_s + storePath);
    };
    // In SQL, text joined with NULL is NULL, so without IFNULL an unrated photo would lose its ID
    // as well. It is listed with rating 0.
    add(u"SELECT fileID || ' ' || IFNULL(fileRating, 0) FROM ISPhotoFile"_s);
    add(u"SELECT 'album ' || albumID FROM ISAlbum"_s);
    add(u"SELECT 'member ' || fileID || ' ' || albumID FROM ISAlbumFile"_s);
    // SQLite promises no order without ORDER BY, so the lists are sorted before two of them are
    // compared.
    rows.sort();
    return rows;
}

// Every photo the backup's catalogue names opens from the backup's own files: the backup
// opens in full. The number of photos, or -1 when one does not open.
int openablePhotos(const QString &folder)
{
    // Needs the media key of the vault the backup was made from, because each file is really
    // deciphered. That is why neverOverAnotherVaultsBackup puts the first key back before it calls
    // this.
    ISError error;
    const auto coordinator = ISPersistentStoreCoordinator::addStore(
        ISManagedObjectModel::hollowfernModel(), folder + u'/' + storeName(), &error);
    if (!coordinator)
        return -1;
    // The context works on the coordinator through a plain pointer, so it is declared after it and
    // destroyed before it.
    ISManagedObjectContext context(coordinator.get());
    int count = 0;
    bool sound = true;
    const bool read = context.enumerate<ISPhotoFile>([&](const ISPhotoFile &record) {
        // Both paths are resolved against the backup's own package folders, so that a file missing
        // there is not hidden by the one still in the vault.
        const QString payload =
            ISFileReference::resolved(record.storedFilePath(), folder + u"/ISF.package"_s);
        const QString thumbnail =
            ISFileReference::resolved(record.storedFileThumbnail(), folder + u"/IST.package"_s);
        // The ID, purpose and format come from the record, so each file is opened as what the
        // catalogue says it is. The thumbnail is tried only when the payload has opened.
        sound =
            ISMediaCipher::decipherFile(
                payload, {record.fileID(), ISMediaCipher::Purpose::Payload, record.fileFormat()}) &&
            ISMediaCipher::decipherFile(
                thumbnail,
                {record.fileID(), ISMediaCipher::Purpose::Thumbnail, record.fileThumbnailFormat()});
        ++count;
        // Handed back so that the walk can end at the first photo that does not open. sound is set
        // anew for each record, so a later good photo would otherwise cover up an earlier bad one.
        return sound;
    });
    return read && sound ? count : -1;
}

// exitCode stays -1 when the program did not start, did not finish in time or crashed, which
// differs from the codes the tests expect.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Feeds input to the program, waits for it to end and collects both outputs. The default
// environment is read at each call, so a child works with the same folders as this process unless
// a test passes others.
Run runProgram(const QString &program, const QStringList &arguments, const QByteArray &input,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
    if (!child.waitForStarted(20000))
        return {};
    child.write(input);
    // Gives the child an end of input; a program that reads to the end would otherwise sit until
    // the time limit.
    child.closeWriteChannel();
    // After two minutes the call gives up, and the QProcess destructor kills the child that is
    // still running.
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit)
        return {};
    return {child.exitCode(), QString::fromUtf8(child.readAllStandardOutput()),
            QString::fromUtf8(child.readAllStandardError())};
}

// A step hook is told only the step, so the file it works on is passed through these variables.
// While its path is empty, a hook does nothing.
QString s_flipAtVerify;
QString s_logAtPlace;

// Another program opens the backup's catalogue as the new one is about to be placed.
void logAtPlace(Step step)
{
    if (step != Step::PlaceCatalogue || s_logAtPlace.isEmpty())
        return;
    // A file that is not empty, under the name a test gives in s_logAtPlace, plays the other
    // program's write-ahead log. Its bytes do not form a real log.
    QFile log(s_logAtPlace);
    if (log.open(QIODevice::WriteOnly))
        log.write(QByteArray(4096, 'w'));
}
// s_copying reports that a copy step was reached, and s_holdCopy keeps it waiting. They are atomic
// because the hook waits on one thread while others read and change them.
std::atomic<bool> s_copying{false};
std::atomic<bool> s_holdCopy{false};

// Holds the first copy until let go.
void holdCopy(Step step)
{
    if (step != Step::Copy)
        return;
    // Set before the wait, so the test can see that the copy is being held. Once s_holdCopy is
    // false, later copies pass straight through.
    s_copying.store(true);
    while (s_holdCopy.load())
        QThread::msleep(2);
}

void flipAtVerify(Step step)
{
    // The verify step comes after the copying, so the byte changes between the writing of the file
    // and the reading back.
    if (step == Step::Verify && !s_flipAtVerify.isEmpty())
        flipByte(s_flipAtVerify, 40);
}

} // namespace

// Each test gets a fresh catalogue in the user's database folder and an empty temporary folder to
// back up into. The user, the password and the key file stay the same from test to test.
class TestISVaultBackup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void manifestFixture();
    void manifestRefuses_data();
    void manifestRefuses();
    void manifestErrorIsDamaged();
    void firstAndIncrementalBackup();
    void opensElsewhere();
    void refusals_data();
    void refusals();
    void errorsNameWhatFailed_data();
    void errorsNameWhatFailed();
    void plantedLinksAreNeverFollowed_data();
    void plantedLinksAreNeverFollowed();
    void removesOnlyWhatTheBackupWrote();
    void photoDeletedDuringTheBackup();
    void neverOverAnotherVaultsBackup_data();
    void neverOverAnotherVaultsBackup();
    void snapshotUnderSteadySaves();
    void quitDuringTheBackup_data();
    void quitDuringTheBackup();
    void catalogueOpenedDuringTheBackup();
    void fullDiskLeavesThePreviousBackup_data();
    void fullDiskLeavesThePreviousBackup();
    void stopLeavesThePreviousBackup();
    void verificationFindsFlippedBytes();
    void checkVaultFolderFindsFlippedByte();
    void crashAtEachStepLeavesABackupThatOpens_data();
    void crashAtEachStepLeavesABackupThatOpens();

private:
    ISVaultBackupResult backUp(const QString &folder);
    // Neither this folder nor its parent exists when a test begins, so a first backup has to
    // create both.
    QString backupFolder() const { return m_folders->filePath(u"stick/Backup"_s); }

    // Some tests reset this before they start a child process, so that this process no longer has
    // the catalogue open.
    std::unique_ptr<ISCheckTestVault> m_vault;
    std::unique_ptr<QTemporaryDir> m_folders;
};

void TestISVaultBackup::initTestCase()
{
    // The executable accepts only the real cost of the key derivation.
    ISKeyDerivation::setParametersForTesting(std::nullopt);
    // Setting the user name and password once makes the key file and installs the media key. Doing
    // this per test would repeat a derivation that runs at its full cost.
    QString error;
    QVERIFY2(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword, &error),
             qPrintable(error));
    // This process deciphers with the installed key, while the child processes are given only the
    // password; the tests need both the key and the key file.
    QVERIFY(ISMediaKey::isInstalled());
    QVERIFY(QFileInfo::exists(ISVaultKeyFile::path()));
}

void TestISVaultBackup::init()
{
    const QString folder = ISUserManager::databaseFilesDirectory();
    // The log and shared-memory files go with the catalogue. A log left by the previous test would
    // otherwise lie beside a new catalogue that it does not belong to.
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(folder + u'/' + storeName() + suffix);
    m_vault = std::make_unique<ISCheckTestVault>(folder);
    QVERIFY(m_vault->main());
    m_folders = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folders->isValid());
}

// Runs after a failed test as well, so an injected fault or a hook it left behind does not reach
// the next test. The vault and the temporary folder are let go here too, rather than at the next
// init().
void TestISVaultBackup::cleanup()
{
    ISPrivateFiles::clearFaults();
    ISVaultBackup::setStepHook(nullptr);
    s_flipAtVerify.clear();
    m_vault.reset();
    m_folders.reset();
}

// Turns the asynchronous backup into a call that returns its result. A refusal by start() comes
// back as a default result with only the error filled in, so tests can treat it like a failure
// found later.
ISVaultBackupResult TestISVaultBackup::backUp(const QString &folder)
{
    ISVaultBackup backup;
    // Connected before start(), so that no signal can be missed.
    QSignalSpy finished(&backup, &ISVaultBackup::finished);
    ISError error;
    if (!backup.start(folder, &error)) {
        ISVaultBackupResult refused;
        refused.error = error;
        return refused;
    }
    // wait() runs the event loop, which the backup needs to make progress. After a minute a
    // default result is returned, with no error set.
    if (!finished.wait(60000))
        return {};
    return finished.first().first().value<ISVaultBackupResult>();
}

// Reads a manifest kept with the test data and writes it again. The comparison byte for byte fixes
// the format, the order of the entries and the spacing, so a change to any of them shows up here.
void TestISVaultBackup::manifestFixture()
{
    const QByteArray text = readBytes(QFINDTESTDATA("data/backup/backup.manifest"));
    QVERIFY(!text.isEmpty());
    ISError reason;
    const std::optional<ISBackupManifest> manifest = ISBackupManifest::parse(text, &reason);
    QVERIFY2(manifest, qPrintable(reason.description));
    QCOMPARE(manifest->entries().size(), 4);
    const auto key = manifest->entry(u"vault.key"_s);
    QVERIFY(key);
    QCOMPARE(key->size, 412);
    QCOMPARE(key->checksum.toHex(),
             QByteArray("0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0"));
    QVERIFY(manifest->entry(u"ISF.package/5B7C2A4E-0D1F-4C3B-9A8E-7F6D5C4B3A21.ISF"_s));
    // Written again, it is the same file.
    QCOMPARE(manifest->serialized(), text);
}

// Each text breaks one rule: a header of the known version, then lines of size, checksum and path,
// each ended by a newline.
void TestISVaultBackup::manifestRefuses_data()
{
    QTest::addColumn<QByteArray>("text");
    // 64 hex digits are the length of a sound checksum, so a row that uses it is refused for its
    // other fault and not for this one.
    const QByteArray sum(64, 'a');
    QTest::newRow("another version") << QByteArray("Hollowfern backup manifest 2\n");
    QTest::newRow("no header") << QByteArray("12 " + sum + " vault.key\n");
    // The entry is complete but for its newline, which is how a file cut off in writing can look.
    // Accepting it would let a shortened manifest pass for a whole one.
    QTest::newRow("cut short") << QByteArray("Hollowfern backup manifest 1\n12 " + sum +
                                             " vault.key");
    // The path starts in a folder the backup uses and then climbs out, so checking how a path
    // begins is not enough.
    QTest::newRow("path outside") << QByteArray("Hollowfern backup manifest 1\n12 " + sum +
                                                " ISF.package/../../x\n");
    QTest::newRow("absolute path")
        << QByteArray("Hollowfern backup manifest 1\n12 " + sum + " /home/someone/.bashrc\n");
    QTest::newRow("a folder deeper")
        << QByteArray("Hollowfern backup manifest 1\n12 " + sum + " ISF.package/a/b.ISF\n");
    QTest::newRow("short checksum")
        << QByteArray("Hollowfern backup manifest 1\n12 abcd vault.key\n");
    QTest::newRow("negative size")
        << QByteArray("Hollowfern backup manifest 1\n-1 " + sum + " vault.key\n");
    // Refused although both lines agree, so a path has one entry at most.
    QTest::newRow("twice") << QByteArray("Hollowfern backup manifest 1\n1 " + sum +
                                         " vault.key\n1 " + sum + " vault.key\n");
}

void TestISVaultBackup::manifestRefuses()
{
    QFETCH(QByteArray, text);
    ISError reason;
    QVERIFY(!ISBackupManifest::parse(text, &reason));
    QVERIFY(!reason.description.isEmpty());
}

void TestISVaultBackup::firstAndIncrementalBackup()
{
    const QStringList ids = m_vault->importPhotos(4);
    QCOMPARE(ids.size(), 4);
    const QString albumID = MMUtility::createUUID();
    QVERIFY(m_vault->addAlbum(u"Trips"_s, albumID));
    QVERIFY(m_vault->addMembership(ids[0], albumID));
    QVERIFY(m_vault->addMembership(ids[1], albumID));
    QVERIFY(ISDataCenter::sharedISDataCenter()->queryPhotoFile(ids[2], m_vault->main()));
    ISDataCenter::sharedISDataCenter()->queryPhotoFile(ids[2], m_vault->main())->setFileRating(1);
    QVERIFY(m_vault->main()->save());

    const QString folder = backupFolder();
    ISVaultBackupResult first = backUp(folder);
    QCOMPARE(first.outcome, Outcome::Done);
    QCOMPARE(first.photoCount, 4);
    // Four photos have a payload and a thumbnail each, which makes 8 files, and vault.key is the
    // ninth. The catalogue is not in this count.
    QCOMPARE(first.filesCopied, 2 * 4 + 1);
    QCOMPARE(first.filesKept, 0);
    QCOMPARE(catalogueRows(folder + u'/' + storeName()), catalogueRows(m_vault->storeFilePath()));
    QCOMPARE(openablePhotos(folder), 4);
    QCOMPARE(readBytes(folder + u"/vault.key"_s), readBytes(ISVaultKeyFile::path()));
    QVERIFY(!QFileInfo::exists(folder + u'/' + QString::fromUtf16(ISVaultBackup::kSnapshotName)));
    // With a log or journal beside it the catalogue might be complete only together with that
    // second file, and copying the one without the other would lose data.
    for (const QString &suffix : {u"-wal"_s, u"-journal"_s})
        QVERIFY(!QFileInfo::exists(folder + u'/' + storeName() + suffix));
    const auto manifest =
        ISBackupManifest::parse(readBytes(folder + u"/backup.manifest"_s), nullptr);
    QVERIFY(manifest);
    // Ten entries, one more than the 9 files counted as copied.
    QCOMPARE(manifest->entries().size(), 2 * 4 + 2);
    // Only sealed files and the catalogue, each only for the user.
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Hidden files are listed too, so a dot file left behind with wider rights would be noticed.
    // The status is taken without following links, so it describes the entry itself.
    while (files.hasNext()) {
        ISPrivateFiles::Status status;
        QVERIFY(ISPrivateFiles::statNoFollow(files.next(), &status, nullptr));
        QCOMPARE(status.mode, 0600);
    }

    // Two new photos, one deleted as a deletion does it: the record, then the files.
    const QStringList added = m_vault->importPhotos(2);
    QCOMPARE(added.size(), 2);
    QVERIFY(m_vault->forgetRecord(ids[3]));
    QVERIFY(QFile::remove(ISCheckTestVault::payloadPath(ids[3])));
    QVERIFY(QFile::remove(ISCheckTestVault::thumbnailPath(ids[3])));

    // The old backup's files of the kept photos stay as they were.
    const QString keptPayload = folder + u"/ISF.package/"_s + ids[0] + u".ISF"_s;
    const QDateTime keptModified = QFileInfo(keptPayload).lastModified();
    const ISVaultBackupResult second = backUp(folder);
    QCOMPARE(second.outcome, Outcome::Done);
    QCOMPARE(second.photoCount, 5);
    // Of the 5 photos, 2 are new and give 4 copied files. The other 3 give 6 kept files, and the
    // unchanged vault.key makes 7. The payload and thumbnail of the deleted photo are the 2
    // removed.
    QCOMPARE(second.filesCopied, 2 * 2);
    QCOMPARE(second.filesKept, 2 * 3 + 1);
    QCOMPARE(second.filesRemoved, 2);
    // A file copied again with the same content would pass the other checks, but its time would
    // have changed.
    QCOMPARE(QFileInfo(keptPayload).lastModified(), keptModified);
    QVERIFY(!QFileInfo::exists(folder + u"/ISF.package/"_s + ids[3] + u".ISF"_s));
    QVERIFY(!QFileInfo::exists(folder + u"/IST.package/"_s + ids[3] + u".IST"_s));
    QVERIFY(QFileInfo::exists(folder + u"/ISF.package/"_s + added[1] + u".ISF"_s));
    QCOMPARE(catalogueRows(folder + u'/' + storeName()), catalogueRows(m_vault->storeFilePath()));
    QCOMPARE(openablePhotos(folder), 5);
}

void TestISVaultBackup::opensElsewhere()
{
    const QStringList ids = m_vault->importPhotos(3);
    QCOMPARE(ids.size(), 3);
    const QString albumID = MMUtility::createUUID();
    QVERIFY(m_vault->addAlbum(u"Family"_s, albumID));
    QVERIFY(m_vault->addMembership(ids[1], albumID));
    ISDataCenter::sharedISDataCenter()->queryPhotoFile(ids[0], m_vault->main())->setFileRating(1);
    QVERIFY(m_vault->main()->save());
    // Read while the vault is still open, as the state the moved backup has to show at the end.
    const QStringList rows = catalogueRows(m_vault->storeFilePath());

    // Backed up by the command, as a user would from a terminal.
    const QString folder = backupFolder();
    // The command works on this same catalogue in another process, so this one closes it first.
    m_vault.reset();
    const Run run = runProgram(QStringLiteral(HF_APPLICATION), {u"--backup"_s, folder},
                               kPassword.toUtf8() + '\n');
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(run.out.contains(u"3"_s));

    // On another disk under another path, in a home that has never seen the vault.
    const QString moved = m_folders->filePath(u"elsewhere/Photos Backup"_s);
    QVERIFY(QDir().mkpath(QFileInfo(moved).absolutePath()));
    // After the rename nothing is left at the old path, so anything in the backup that still
    // pointed there would fail to open.
    QVERIFY(QDir().rename(folder, moved));
    const QString home = m_folders->filePath(u"home/somebody-else"_s);
    QVERIFY(QDir().mkpath(home));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // All three have to change: the XDG variables take precedence over HOME, and with the old
    // values the child could find the key and files of the vault the backup came from.
    environment.insert(u"HOME"_s, home);
    environment.insert(u"XDG_DATA_HOME"_s, home + u"/.local/share"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
    const Run check = runProgram(QStringLiteral(HF_APPLICATION), {u"--check-vault"_s, moved},
                                 kPassword.toUtf8() + '\n', environment);
    QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
    QCOMPARE(catalogueRows(moved + u'/' + storeName()), rows);
    QCOMPARE(openablePhotos(moved), 3);

    // Exit code 2 is for the wrong password. A damaged file gives 1 and a sound folder 0, so a
    // script can tell the three apart.
    const Run wrong = runProgram(QStringLiteral(HF_APPLICATION), {u"--check-vault"_s, moved},
                                 "not the password\n", environment);
    QCOMPARE(wrong.exitCode, 2);
}

void TestISVaultBackup::refusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("the vault folder") << u"vault"_s;
    QTest::newRow("inside the vault folder") << u"inside"_s;
    QTest::newRow("a folder of other files") << u"others"_s;
    QTest::newRow("a file") << u"file"_s;
    QTest::newRow("older files") << u"older"_s;
    QTest::newRow("the vault moves") << u"exclusive"_s;
}

// Sets up one reason for refusal per row, then expects a failed result with a text. What else is
// checked depends on the row: the other file is still there, nothing was added beside or inside
// the vault, or no catalogue was left behind.
void TestISVaultBackup::refusals()
{
    QFETCH(QString, kind);
    QCOMPARE(m_vault->importPhotos(1).size(), 1);
    QString folder = backupFolder();
    // An optional, so that just the last row takes the exclusive hold. It lasts to the end of the
    // function and so covers the whole backup attempt.
    std::optional<ISVaultActivity::Exclusive> exclusive;
    if (kind == u"vault"_s)
        folder = ISUserManager::databaseFilesDirectory();
    else if (kind == u"inside"_s)
        folder = ISUserManager::databaseFilesDirectory() + u"/Backup"_s;
    else if (kind == u"others"_s) {
        QVERIFY(QDir().mkpath(folder));
        QFile other(folder + u"/letter.txt"_s);
        QVERIFY(other.open(QIODevice::WriteOnly));
    } else if (kind == u"file"_s) {
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == u"older"_s) {
        // Only the record is changed, by SQL, to the format the backup takes for an older file;
        // the file on disk stays sealed. That is why setting the number to 2 further down is
        // enough for the folder to take a full backup.
        QVERIFY(ISStoreTest::exec(m_vault->storeFilePath(),
                                  u"UPDATE ISPhotoFile SET fileFormat = 0"_s));
    } else {
        exclusive.emplace();
    }
    // For the vault itself this lists the folder around it, for a folder inside the vault the
    // vault's own content. A refused backup must leave no new entry in either.
    const QStringList before =
        QDir(QFileInfo(folder).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const ISVaultBackupResult result = backUp(folder);
    QVERIFY(result.outcome == Outcome::Failed);
    QVERIFY(!result.error.description.isEmpty());
    if (kind == u"others"_s)
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{u"letter.txt"_s});
    if (kind == u"older"_s) {
        QVERIFY(result.error.description.contains(u"upgraded"_s));
        QVERIFY(!QFileInfo::exists(folder + u'/' + storeName()));
        QVERIFY(
            !QFileInfo::exists(folder + u'/' + QString::fromUtf16(ISVaultBackup::kSnapshotName)));
        // Once sealed, the same folder takes the backup.
        QVERIFY(ISStoreTest::exec(m_vault->storeFilePath(),
                                  u"UPDATE ISPhotoFile SET fileFormat = 2"_s));
        QCOMPARE(backUp(folder).outcome, Outcome::Done);
        QCOMPARE(openablePhotos(folder), 1);
    }
    if (kind == u"vault"_s || kind == u"inside"_s)
        QCOMPARE(QDir(QFileInfo(folder).absolutePath())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 before);
}

void TestISVaultBackup::errorsNameWhatFailed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::newRow("a folder of other files") << u"others"_s << int(ISErrors::BackupFolderRefused);
    QTest::newRow("older files") << u"older"_s << int(ISErrors::BackupOlderFiles);
    QTest::newRow("the vault moves") << u"exclusive"_s << int(ISErrors::BackupCannotBegin);
    QTest::newRow("a full disk") << u"full"_s << int(ISErrors::BackupDiskFull);
    QTest::newRow("a failing disk") << u"io"_s << int(ISErrors::BackupWriteFailed);
}

// Brings about each failure and checks the domain and code that callers go by, then the text.
// Refusals must match the string table exactly; for disk errors the message has to name the place
// that failed.
void TestISVaultBackup::errorsNameWhatFailed()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QCOMPARE(m_vault->importPhotos(1).size(), 1);
    const QString folder = backupFolder();
    std::optional<ISVaultActivity::Exclusive> exclusive;
    QString text;
    if (kind == u"others"_s) {
        QVERIFY(QDir().mkpath(folder));
        QFile other(folder + u"/letter.txt"_s);
        QVERIFY(other.open(QIODevice::WriteOnly));
        text = qtTrId("IDS_BACKUP_FOLDER_NOT_EMPTY").arg(QDir::toNativeSeparators(folder));
    } else if (kind == u"older"_s) {
        QVERIFY(ISStoreTest::exec(m_vault->storeFilePath(),
                                  u"UPDATE ISPhotoFile SET fileFormat = 0"_s));
        // The 1 is the number of photos for the plural form and matches the single photo imported
        // above.
        text = qtTrId("IDS_BACKUP_OLDER_FILES", 1);
    } else if (kind == u"exclusive"_s) {
        exclusive.emplace();
        text = qtTrId("IDS_BACKUP_VAULT_BUSY");
    } else {
        // Both rows fail the same write and differ only in errno, so the code reported must be
        // chosen from errno and not from the step that failed.
        const int errorNumber = kind == u"full"_s ? ENOSPC : EIO;
        ISPrivateFiles::injectFault(
            {ISPrivateFiles::Call::Write, 1, errorNumber, true, u"ISF.package"_s});
    }
    const ISVaultBackupResult result = backUp(folder);
    // Cleared before the checks, because a check that fails leaves the function at once.
    ISPrivateFiles::clearFaults();
    QCOMPARE(result.outcome, Outcome::Failed);
    QCOMPARE(result.error.domain, QString::fromUtf16(ISErrors::kBackupDomain));
    QCOMPARE(result.error.code, code);
    // The text the user is shown is the string table's.
    if (!text.isEmpty())
        QCOMPARE(result.error.description, text);
    else
        QVERIFY2(result.error.description.contains(u"ISF.package"_s),
                 qPrintable(result.error.description));
}

void TestISVaultBackup::manifestErrorIsDamaged()
{
    ISError error;
    // A version that is not known and a manifest that is damaged share one code, so a caller
    // cannot tell them apart by it.
    QVERIFY(!ISBackupManifest::parse("Hollowfern backup manifest 2\n", &error));
    QCOMPARE(error.domain, QString::fromUtf16(ISErrors::kBackupDomain));
    QCOMPARE(error.code, int(ISErrors::BackupDamaged));
}

// An empty link name marks the row where the folder's parent is the link; the others replace a
// package folder inside the backup. earlierBackup says whether a real backup was there first.
void TestISVaultBackup::plantedLinksAreNeverFollowed_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("earlierBackup");
    QTest::newRow("the payload folder") << u"ISF.package"_s << true;
    QTest::newRow("the thumbnail folder") << u"IST.package"_s << true;
    QTest::newRow("the payload folder, first backup") << u"ISF.package"_s << false;
    QTest::newRow("the chosen folder's parent is a link into the vault") << QString() << false;
}

void TestISVaultBackup::plantedLinksAreNeverFollowed()
{
    QFETCH(QString, link);
    QFETCH(bool, earlierBackup);
    QCOMPARE(m_vault->importPhotos(2).size(), 2);
    const QString vault = ISUserManager::databaseFilesDirectory();
    // Hidden entries count as well, so that a temporary dot file left in the vault would show.
    const QStringList vaultBefore =
        QDir(vault).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QString folder = backupFolder();
    // Someone else's files, which a backup must neither write into nor remove from.
    const QString others = m_folders->filePath(u"pictures"_s);
    QVERIFY(QDir().mkpath(others));
    // AAAA.ISF ends like a payload of the backup, so a cleanup that went by the ending alone would
    // remove it.
    for (const QString &name : {u"holiday.jpg"_s, u"AAAA.ISF"_s}) {
        QFile file(others + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("not the backup's") > 0);
    }
    // The path chosen here looks like one outside the vault but leads into it, so comparing the
    // text of the two paths would not notice.
    if (link.isEmpty()) {
        const QString alias = m_folders->filePath(u"alias"_s);
        QVERIFY(QFile::link(vault, alias));
        folder = alias + u"/Backup"_s;
    } else {
        if (earlierBackup)
            QCOMPARE(backUp(folder).outcome, Outcome::Done);
        else
            QVERIFY(QDir().mkpath(folder));
        // The real package folder gives way to a link of the same name into someone else's
        // pictures. A backup that followed it would write its files there.
        QVERIFY(QDir(folder + u'/' + link).removeRecursively());
        QVERIFY(QFile::link(others, folder + u'/' + link));
        // An empty but valid manifest makes the folder look like a backup. Without it the folder
        // would hold just the link, and could be refused for its other content before the link
        // came into play.
        if (!earlierBackup) {
            QFile manifest(folder + u"/backup.manifest"_s);
            QVERIFY(manifest.open(QIODevice::WriteOnly));
            QVERIFY(manifest.write("Hollowfern backup manifest 1\n") > 0);
        }
    }
    const ISVaultBackupResult result = backUp(folder);
    QCOMPARE(result.outcome, Outcome::Failed);
    QVERIFY(!result.error.description.isEmpty());
    QCOMPARE(QDir(others).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{u"AAAA.ISF"_s, u"holiday.jpg"_s}));
    QCOMPARE(readBytes(others + u"/AAAA.ISF"_s), QByteArray("not the backup's"));
    QCOMPARE(QDir(vault).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             vaultBefore);
}

void TestISVaultBackup::removesOnlyWhatTheBackupWrote()
{
    const QStringList ids = m_vault->importPhotos(3);
    QCOMPARE(ids.size(), 3);
    const QString folder = backupFolder();
    QCOMPARE(backUp(folder).outcome, Outcome::Done);
    // A file the backup never wrote (put there by hand, or a photo imported into the backup
    // opened as a vault): not the backup's to remove.
    const QString foreign = folder + u"/ISF.package/0F0F0F0F-1111-2222-3333-444444444444.ISF"_s;
    {
        // The inner scope closes the file, so its content is written out before the backup looks
        // at the folder.
        QFile file(foreign);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("someone's photo") > 0);
    }
    // What a copy under a temporary name left on a disk without unnamed files is the backup's.
    const QString leftover = folder + u"/IST.package/"_s + ids[1] + u".IST.Xq3vZ9"_s;
    {
        // The photo this name belongs to is still in the vault, so its deletion cannot be the
        // reason the file goes.
        QFile file(leftover);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("half a thumbnail") > 0);
    }
    QVERIFY(m_vault->forgetRecord(ids[0]));
    QVERIFY(QFile::remove(ISCheckTestVault::payloadPath(ids[0])));
    QVERIFY(QFile::remove(ISCheckTestVault::thumbnailPath(ids[0])));
    const ISVaultBackupResult result = backUp(folder);
    QCOMPARE(result.outcome, Outcome::Done);
    // The payload and thumbnail of the forgotten photo and the half-written thumbnail make 3. The
    // foreign payload is neither counted nor touched.
    QCOMPARE(result.filesRemoved, 3);
    QVERIFY(!QFileInfo::exists(leftover));
    QVERIFY(!QFileInfo::exists(folder + u"/ISF.package/"_s + ids[0] + u".ISF"_s));
    QVERIFY(!QFileInfo::exists(folder + u"/IST.package/"_s + ids[0] + u".IST"_s));
    QCOMPARE(readBytes(foreign), QByteArray("someone's photo"));
    QCOMPARE(openablePhotos(folder), 2);
}

void TestISVaultBackup::photoDeletedDuringTheBackup()
{
    const QStringList ids = m_vault->importPhotos(3);
    QCOMPARE(ids.size(), 3);
    const QString folder = backupFolder();
    QCOMPARE(backUp(folder).outcome, Outcome::Done);

    // A deletion saves its records, then removes the files: a snapshot taken between the two
    // still names files that are gone from the vault when they are copied.
    QVERIFY(QFile::remove(ISCheckTestVault::payloadPath(ids[0])));
    QVERIFY(QFile::remove(ISCheckTestVault::thumbnailPath(ids[0])));
    const ISVaultBackupResult during = backUp(folder);
    QCOMPARE(during.outcome, Outcome::DoneWithProblems);
    // One for the payload and one for the thumbnail. The rest of the backup is still completed.
    QCOMPARE(during.problems.size(), 2);
    // The catalogue names no file the backup does not hold: the earlier copies are kept.
    QCOMPARE(openablePhotos(folder), 3);

    // Once the next snapshot no longer names them, they go.
    QVERIFY(m_vault->forgetRecord(ids[0]));
    const ISVaultBackupResult after = backUp(folder);
    QCOMPARE(after.outcome, Outcome::Done);
    // The same two files that were kept a moment ago, as the record that named them is gone now.
    QCOMPARE(after.filesRemoved, 2);
    QVERIFY(!QFileInfo::exists(folder + u"/ISF.package/"_s + ids[0] + u".ISF"_s));
    QVERIFY(!QFileInfo::exists(folder + u"/IST.package/"_s + ids[0] + u".IST"_s));
    QCOMPARE(openablePhotos(folder), 2);
}

void TestISVaultBackup::neverOverAnotherVaultsBackup_data()
{
    QTest::addColumn<bool>("damagedManifest");
    QTest::newRow("its manifest sound") << false;
    QTest::newRow("its manifest damaged") << true;
}

void TestISVaultBackup::neverOverAnotherVaultsBackup()
{
    QFETCH(bool, damagedManifest);
    QCOMPARE(m_vault->importPhotos(2).size(), 2);
    const QString folder = backupFolder();
    QCOMPARE(backUp(folder).outcome, Outcome::Done);
    // Byte 3 lies in the header, where the "l" of "Hollowfern" becomes a comma, so the manifest no
    // longer parses. The folder must still be recognised as another vault's.
    if (damagedManifest)
        QVERIFY(flipByte(folder + u"/backup.manifest"_s, 3));
    // Read after the damage was done, so the later comparison is with exactly what the second
    // vault's backup met.
    const QByteArray store = readBytes(folder + u'/' + storeName());
    const QByteArray manifest = readBytes(folder + u"/backup.manifest"_s);

    // Another vault (another user of the computer, the same stick): its own key and photos.
    std::optional<ISSecretBytes> ours = ISMediaKey::vaultKey();
    QVERIFY(ours);
    // A failed check returns from the function at once, and the tests after this one share the
    // key, so it is put back on every way out. After a full run this repeats the install at the
    // end, which is harmless because the key is cleared first.
    const auto restoreKey = qScopeGuard([&] {
        m_vault.reset();
        ISMediaKey::clear();
        if (!ISMediaKey::install(*ours))
            qWarning("the vault key was not put back; later tests fail");
    });
    // The first vault is closed before its catalogue is deleted and its key replaced, so nothing
    // still works on either.
    m_vault.reset();
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(ISUserManager::databaseFilesDirectory() + u'/' + storeName() + suffix);
    ISMediaKey::clear();
    QVERIFY(ISMediaKey::install(ISSecretBytes(QByteArray(ISMediaKey::kLength, 'o'))));
    m_vault = std::make_unique<ISCheckTestVault>(ISUserManager::databaseFilesDirectory());
    QVERIFY(m_vault->main());
    QCOMPARE(m_vault->importPhotos(1).size(), 1);

    const ISVaultBackupResult result = backUp(folder);
    QCOMPARE(result.outcome, Outcome::Failed);
    // The user has to learn which folder was refused, so the message must contain its path.
    QVERIFY(result.error.description.contains(QDir::toNativeSeparators(folder)));
    QCOMPARE(readBytes(folder + u'/' + storeName()), store);
    QCOMPARE(readBytes(folder + u"/backup.manifest"_s), manifest);
    // The folder still holds the first vault's photos, and they open only with the first key.
    m_vault.reset();
    ISMediaKey::clear();
    QVERIFY(ISMediaKey::install(*ours));
    QCOMPARE(openablePhotos(folder), 2);
}

void TestISVaultBackup::snapshotUnderSteadySaves()
{
    QCOMPARE(m_vault->importPhotos(2).size(), 2);
    // A catalogue of many pages, so that the snapshot takes many turns of the event loop.
    ISSQLiteConnection *connection =
        m_vault->main()->persistentStoreCoordinator()->writeConnection();
    QVERIFY(connection->exec("CREATE TABLE Filler (bytes BLOB)"));
    // 2000 rows of 4000 random bytes make about 8 MB of catalogue.
    QVERIFY(connection->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 2000) INSERT INTO Filler SELECT randomblob(4000) FROM n"));

    // The library saves all the while: an album more at each turn.
    int saved = 0;
    // Stays -1 until the backup first reports progress, then holds the number of albums saved by
    // that moment.
    int savedWhileCopying = -1;
    QTimer saves;
    // With an interval of 0 the timer fires whenever the event loop has nothing else waiting, so
    // saves fall between the turns of the snapshot.
    saves.setInterval(0);
    // saved goes up only after a save that worked, so the numbers in the album names have no gaps
    // in the vault itself. A gap found in the backup is then the snapshot's doing.
    connect(&saves, &QTimer::timeout, this, [&] {
        if (m_vault->addAlbum(u"Album %1"_s.arg(saved, 4, 10, QChar(u'0')),
                              MMUtility::createUUID()))
            ++saved;
    });
    ISVaultBackup backup;
    QSignalSpy finished(&backup, &ISVaultBackup::finished);
    connect(&backup, &ISVaultBackup::progressChanged, this, [&] {
        if (savedWhileCopying < 0)
            savedWhileCopying = saved;
    });
    ISError error;
    saves.start();
    QVERIFY2(backup.start(backupFolder(), &error), qPrintable(error.description));
    QVERIFY(finished.wait(60000));
    saves.stop();
    QCOMPARE(finished.first().first().value<ISVaultBackupResult>().outcome, Outcome::Done);
    // Shows that saves really ran beside the snapshot. With fewer than two, the check for a
    // consistent state would prove little.
    QVERIFY(savedWhileCopying > 1);

    // One state the catalogue was in: the albums saved up to a moment, none missing before it.
    ISError error2;
    const auto coordinator = ISPersistentStoreCoordinator::addStore(
        ISManagedObjectModel::hollowfernModel(), backupFolder() + u'/' + storeName(), &error2);
    QVERIFY(coordinator);
    QStringList albums;
    {
        ISManagedObjectContext context(coordinator.get());
        QVERIFY(context.enumerate<ISAlbum>([&](const ISAlbum &album) {
            albums.append(album.albumName());
            return true;
        }));
    }
    albums.sort();
    // The snapshot must be complete before the first progress signal, so it cannot hold more
    // albums than were counted then.
    QVERIFY(albums.size() >= 1 && albums.size() <= savedWhileCopying);
    // Numbers are padded to four digits, so text order is number order: "Album 0009" comes before
    // "Album 0010". If one were missing, the name at its index would be that of the next.
    for (int i = 0; i < albums.size(); ++i)
        QCOMPARE(albums.at(i), u"Album %1"_s.arg(i, 4, 10, QChar(u'0')));
    QCOMPARE(openablePhotos(backupFolder()), 2);
}

void TestISVaultBackup::quitDuringTheBackup_data()
{
    QTest::addColumn<bool>("whileCopying");
    QTest::newRow("taking the snapshot") << false;
    QTest::newRow("copying") << true;
}

// The application quits: the backup goes away with its window, stopped, the earlier one whole.
void TestISVaultBackup::quitDuringTheBackup()
{
    QFETCH(bool, whileCopying);
    QCOMPARE(m_vault->importPhotos(2).size(), 2);
    const QString folder = backupFolder();
    QCOMPARE(backUp(folder).outcome, Outcome::Done);
    // The catalogue of the finished backup, taken before more photos are imported, is what the
    // interrupted run must leave byte for byte.
    const QByteArray store = readBytes(folder + u'/' + storeName());
    QCOMPARE(m_vault->importPhotos(3).size(), 3);

    // Both flags are set before the hook is installed, so nothing from an earlier row is left when
    // the first step arrives. In the snapshot row the hook never waits.
    s_copying.store(false);
    s_holdCopy.store(whileCopying);
    ISVaultBackup::setStepHook(&holdCopy);
    // Held by pointer so that the test decides when it is destroyed, which here stands for the
    // window closing.
    auto backup = std::make_unique<ISVaultBackup>();
    // Let go before the backup goes, should the test end early.
    const auto letGo = qScopeGuard([] { s_holdCopy.store(false); });
    ISError error;
    QVERIFY2(backup->start(folder, &error), qPrintable(error.description));
    // QTRY_VERIFY runs the event loop while it waits. In the other row no events are handled
    // between start() and the destruction, so the backup is caught at its very beginning.
    if (whileCopying)
        QTRY_VERIFY(s_copying.load());
    QVERIFY(ISVaultActivity::isBusy());
    // The copy goes on a moment after the quit has begun.
    std::thread release([] {
        QThread::msleep(50);
        s_holdCopy.store(false);
    });
    // The check of isBusy() below demands that the backup has stopped when the destructor returns.
    // This thread is therefore held up here while the copy waits in the hook, and only another
    // thread can let that copy go.
    backup.reset();
    // A std::thread that is destroyed without join() ends the program, so no check that could
    // leave the function may stand between its creation and this line.
    release.join();
    QVERIFY(!ISVaultActivity::isBusy());
    QCOMPARE(readBytes(folder + u'/' + storeName()), store);
    QCOMPARE(openablePhotos(folder), 2);
    QVERIFY(!QFileInfo::exists(folder + u'/' + QString::fromUtf16(ISVaultBackup::kSnapshotName)));
    // The next start backs up in full.
    ISVaultBackup::setStepHook(nullptr);
    QCOMPARE(backUp(folder).outcome, Outcome::Done);
    // The 2 photos of the first backup and the 3 that the interrupted run did not bring over.
    QCOMPARE(openablePhotos(folder), 5);
}

void TestISVaultBackup::catalogueOpenedDuringTheBackup()
{
    QCOMPARE(m_vault->importPhotos(2).size(), 2);
    const QString folder = backupFolder();
    QCOMPARE(backUp(folder).outcome, Outcome::Done);
    const QByteArray store = readBytes(folder + u'/' + storeName());
    QCOMPARE(m_vault->importPhotos(1).size(), 1);

    // SQLite keeps its write-ahead log beside the database under the same name with -wal added.
    s_logAtPlace = folder + u'/' + storeName() + u"-wal"_s;
    ISVaultBackup::setStepHook(&logAtPlace);
    const ISVaultBackupResult result = backUp(folder);
    ISVaultBackup::setStepHook(nullptr);
    s_logAtPlace.clear();
    // A new catalogue put next to a log of the old one could be read together with changes that
    // are not its own. The backup has to give up and leave the old catalogue where it is.
    QCOMPARE(result.outcome, Outcome::Failed);
    QVERIFY2(result.error.description.contains(QDir::toNativeSeparators(folder)),
             qPrintable(result.error.description));
    QCOMPARE(readBytes(folder + u'/' + storeName()), store);
}

// Each row names a call, a part of the path and which matching call fails. Together they hit
// different stages: writing a file, syncing one, taking the snapshot, and the rename that puts the
// catalogue in place.
void TestISVaultBackup::fullDiskLeavesThePreviousBackup_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<QString>("pathPart");
    QTest::addColumn<int>("nth");
    QTest::newRow("a photo's file") << int(ISPrivateFiles::Call::Write) << u"ISF.package"_s << 1;
    QTest::newRow("a thumbnail's sync") << int(ISPrivateFiles::Call::Sync) << u"IST.package"_s << 1;
    QTest::newRow("the catalogue snapshot")
        << int(ISPrivateFiles::Call::Write) << u".partial"_s << 1;
    QTest::newRow("the catalogue placed") << int(ISPrivateFiles::Call::Rename) << storeName() << 1;
}

void TestISVaultBackup::fullDiskLeavesThePreviousBackup()
{
    QFETCH(int, call);
    QFETCH(QString, pathPart);
    QFETCH(int, nth);
    QCOMPARE(m_vault->importPhotos(2).size(), 2);
    const QString folder = backupFolder();
    QCOMPARE(backUp(folder).outcome, Outcome::Done);
    const QByteArray store = readBytes(folder + u'/' + storeName());
    const QByteArray manifest = readBytes(folder + u"/backup.manifest"_s);
    // New photos give the second backup files to write; without them the faults on the package
    // folders might never be met.
    QCOMPARE(m_vault->importPhotos(2).size(), 2);

    ISPrivateFiles::injectFault({ISPrivateFiles::Call(call), nth, ENOSPC, true, pathPart});
    const ISVaultBackupResult result = backUp(folder);
    ISPrivateFiles::clearFaults();
    QCOMPARE(result.outcome, Outcome::Failed);
    // A full disk can be met by a plain file call or by SQLite, which reports it with its own
    // code, so either wording is accepted.
    QVERIFY2(
        result.error.description.contains(ISPrivateFiles::errorText(ENOSPC)) ||
            result.error.description.contains(ISErrors::storeFailureCause(SQLITE_FULL, ENOSPC)),
        qPrintable(result.error.description));
    // Catalogue and manifest must both be the old ones, because a new one of either beside an old
    // one of the other would not describe the same set of files.
    QCOMPARE(readBytes(folder + u'/' + storeName()), store);
    QCOMPARE(readBytes(folder + u"/backup.manifest"_s), manifest);
    QCOMPARE(openablePhotos(folder), 2);
    QVERIFY(!QFileInfo::exists(folder + u'/' + QString::fromUtf16(ISVaultBackup::kSnapshotName)));

    // With room again, the next backup is whole.
    const ISVaultBackupResult again = backUp(folder);
    QCOMPARE(again.outcome, Outcome::Done);
    QCOMPARE(openablePhotos(folder), 4);
}

void TestISVaultBackup::stopLeavesThePreviousBackup()
{
    QCOMPARE(m_vault->importPhotos(2).size(), 2);
    const QString folder = backupFolder();
    QCOMPARE(backUp(folder).outcome, Outcome::Done);
    const QByteArray store = readBytes(folder + u'/' + storeName());
    QCOMPARE(m_vault->importPhotos(3).size(), 3);

    ISVaultBackup backup;
    QSignalSpy finished(&backup, &ISVaultBackup::finished);
    ISError error;
    QVERIFY2(backup.start(folder, &error), qPrintable(error.description));
    QVERIFY(backup.isRunning());
    // One at a time.
    ISVaultBackup other;
    // A second object is used on purpose: the limit of one backup at a time must hold across
    // objects and not just within one.
    QVERIFY(!other.start(folder, &error));
    backup.cancel();
    // The spy waits for a signal that comes after this call, so the result must arrive through the
    // event loop and not from within cancel().
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().value<ISVaultBackupResult>().outcome, Outcome::Stopped);
    QCOMPARE(readBytes(folder + u'/' + storeName()), store);
    QCOMPARE(openablePhotos(folder), 2);
}

void TestISVaultBackup::verificationFindsFlippedBytes()
{
    const QStringList ids = m_vault->importPhotos(3);
    QCOMPARE(ids.size(), 3);
    const QString folder = backupFolder();
    QCOMPARE(backUp(folder).outcome, Outcome::Done);

    // A kept copy damaged on the backup's disk: found, and copied again from the vault.
    const QString copy = folder + u"/ISF.package/"_s + ids[0] + u".ISF"_s;
    // The length stays right, so the damage can be found only by reading the kept file.
    QVERIFY(flipByte(copy, 60));
    const ISVaultBackupResult mended = backUp(folder);
    QCOMPARE(mended.outcome, Outcome::Done);
    // Just the damaged file is written again; the sound ones are kept.
    QCOMPARE(mended.filesCopied, 1);
    QCOMPARE(openablePhotos(folder), 3);

    // A copy damaged as it was written: found by reading it back.
    const QString thumbnail = folder + u"/IST.package/"_s + ids[1] + u".IST"_s;
    // Removing the thumbnail forces a fresh copy, so that the hook has a newly written file to
    // damage before it is read back.
    QVERIFY(QFile::remove(thumbnail));
    s_flipAtVerify = thumbnail;
    ISVaultBackup::setStepHook(&flipAtVerify);
    // Done and not DoneWithProblems: a bad copy whose original is sound must be put right within
    // the same run.
    QCOMPARE(backUp(folder).outcome, Outcome::Done);
    ISVaultBackup::setStepHook(nullptr);
    QCOMPARE(openablePhotos(folder), 3);

    // Damaged in the vault itself: no sound copy can be made, and the backup names it.
    const QString payload = ISCheckTestVault::payloadPath(ids[2]);
    QVERIFY(flipByte(payload, 70));
    // The sound copy has to go as well. With it in place the backup could keep it and never need
    // the damaged original.
    QVERIFY(QFile::remove(folder + u"/ISF.package/"_s + ids[2] + u".ISF"_s));
    const ISVaultBackupResult damaged = backUp(folder);
    QCOMPARE(damaged.outcome, Outcome::DoneWithProblems);
    QCOMPARE(damaged.problems.size(), 1);
    QVERIFY2(damaged.problems.first().contains(ids[2]), qPrintable(damaged.problems.first()));
    // Not listed, so that the next backup tries again.
    const auto manifest =
        ISBackupManifest::parse(readBytes(folder + u"/backup.manifest"_s), nullptr);
    QVERIFY(manifest);
    QVERIFY(!manifest->entry(u"ISF.package/"_s + ids[2] + u".ISF"_s));
}

void TestISVaultBackup::checkVaultFolderFindsFlippedByte()
{
    const QStringList ids = m_vault->importPhotos(2);
    QCOMPARE(ids.size(), 2);
    const QString folder = backupFolder();
    QCOMPARE(backUp(folder).outcome, Outcome::Done);
    m_vault.reset();
    const Run sound = runProgram(QStringLiteral(HF_APPLICATION), {u"--check-vault"_s, folder},
                                 kPassword.toUtf8() + '\n');
    QVERIFY2(sound.exitCode == 0, qPrintable(sound.out + sound.err));

    // The damage is in a thumbnail, so a check that read only the payloads would miss it.
    QVERIFY(flipByte(folder + u"/IST.package/"_s + ids[1] + u".IST"_s, 50));
    const Run damaged = runProgram(QStringLiteral(HF_APPLICATION), {u"--check-vault"_s, folder},
                                   kPassword.toUtf8() + '\n');
    QCOMPARE(damaged.exitCode, 1);
    // The report has to name the file, so that the user knows which photo is affected.
    QVERIFY2(damaged.out.contains(ids[1] + u".IST"_s), qPrintable(damaged.out));
}

// The step name is passed to the child on its command line, and count says at which arrival at
// that step it ends: "copy" with 3 lets two copies go through first.
void TestISVaultBackup::crashAtEachStepLeavesABackupThatOpens_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("count");
    QTest::newRow("snapshot") << u"snapshot"_s << 1;
    QTest::newRow("first copy") << u"copy"_s << 1;
    QTest::newRow("third copy") << u"copy"_s << 3;
    QTest::newRow("verify") << u"verify"_s << 1;
    QTest::newRow("place catalogue") << u"place-catalogue"_s << 1;
    QTest::newRow("write manifest") << u"write-manifest"_s << 1;
    QTest::newRow("remove deleted") << u"remove-deleted"_s << 1;
    QTest::newRow("finish") << u"finish"_s << 1;
}

void TestISVaultBackup::crashAtEachStepLeavesABackupThatOpens()
{
    QFETCH(QString, step);
    QFETCH(int, count);
    const QStringList ids = m_vault->importPhotos(3);
    QCOMPARE(ids.size(), 3);
    const QString folder = backupFolder();
    QCOMPARE(backUp(folder).outcome, Outcome::Done);
    // The two states allowed after the crash: before has the 3 old photos, and after has those
    // plus 2 new ones less the deleted one, which is 4.
    const QStringList before = catalogueRows(folder + u'/' + storeName());
    QCOMPARE(m_vault->importPhotos(2).size(), 2);
    QVERIFY(m_vault->forgetRecord(ids[0]));
    QVERIFY(QFile::remove(ISCheckTestVault::payloadPath(ids[0])));
    QVERIFY(QFile::remove(ISCheckTestVault::thumbnailPath(ids[0])));
    const QStringList after = catalogueRows(m_vault->storeFilePath());
    // The child opens the same vault, so this process closes it first.
    m_vault.reset();

    const Run child = runProgram(QStringLiteral(HF_BACKUP_CRASH_CHILD),
                                 {step, QString::number(count), folder}, kPassword.toUtf8() + '\n');
    // This exit code shows that the child ended at the planned step. A child that failed earlier
    // or ran to the end would leave a folder that proves nothing about the crash.
    QVERIFY2(child.exitCode == ISCrashPoint::kCrashed, qPrintable(child.err));

    // The previous backup, or the new one once its catalogue is in place: whole either way.
    const QStringList rows = catalogueRows(folder + u'/' + storeName());
    QVERIFY(rows == before || rows == after);
    // The rows decide which count is right, so a new catalogue placed before its files were there
    // would be caught even though its rows are as expected.
    QCOMPARE(openablePhotos(folder), rows == before ? 3 : 4);

    // The next backup finishes what was cut off.
    const Run next = runProgram(QStringLiteral(HF_BACKUP_CRASH_CHILD), {u"never"_s, u"1"_s, folder},
                                kPassword.toUtf8() + '\n');
    // "never" is none of the step names in the rows, and exit code 0 shows that this run got to
    // its end.
    QVERIFY2(next.exitCode == 0, qPrintable(next.err));
    QCOMPARE(catalogueRows(folder + u'/' + storeName()), after);
    QCOMPARE(openablePhotos(folder), 4);
    // The crash may have come before the deleted photo's files were removed or the snapshot was
    // cleared away; the next run has to catch up on both.
    QVERIFY(!QFileInfo::exists(folder + u"/ISF.package/"_s + ids[0] + u".ISF"_s));
    QVERIFY(!QFileInfo::exists(folder + u'/' + QString::fromUtf16(ISVaultBackup::kSnapshotName)));
}

HF_GUITEST_MAIN(TestISVaultBackup)
#include "tst_ISVaultBackup.moc"

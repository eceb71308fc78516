/*
 * Runs the application with --check-vault as a child process on vaults built in this process, and
 * compares its exit code and output with what was done to the vault. A test gets a new catalogue
 * from freshVault(), fills or damages it, and destroys the vault object before runCheck(), so that
 * this process and the child do not work on the folder at once. The tests share one sandbox, user
 * and password, so a test that alters key files, permissions or folders has to put them back for
 * the tests after it. Exit code 0 stands for a sound vault, 1 for reported problems and 2 for a
 * check that could not be made.
 */
#include "ISCheckTestVault.h"
#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"
#include "ISVaultFolderCopy.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "operations/ISVaultCheck.h"
#include "vault/ISKeyDerivation.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultKeyFile.h"

#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>

#include <linux/capability.h>
#include <sys/prctl.h>

using namespace Qt::StringLiterals;

namespace {

using ISVaultFolderCopy::copyFolder;

// Serves both to make the vault and as the child's input. exitCodes() also searches the child's
// output for it, so it has to be a text that no ordinary message contains.
const QString kPassword = u"fern-check-2026"_s;

// The result of one run. A default Outcome stands for a child that did not start, ran out of time
// or crashed: no test expects -1, so such a run fails at the exit code comparison.
struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

// `hollowfern --check-vault` in this test's sandbox, the password on its standard input. With
// modesBind, file modes bind the child even when it runs as the superuser.
Outcome runCheck(const QByteArray &input,
                 const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                 bool modesBind = false)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    // The modifier runs in the child between fork and exec, where only async-signal-safe calls are
    // allowed. It therefore makes bare system calls and allocates nothing.
    if (modesBind)
        child.setChildProcessModifier([] {
            // A superuser gets capabilities back at exec, but only within the bounding set, so
            // dropping them there lasts into the new program. For an ordinary user the call fails
            // and changes nothing, as file modes already bind that user.
            for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
        });
    child.start(QStringLiteral(HF_APPLICATION), {u"--check-vault"_s});
    if (!child.waitForStarted(20000))
        return {};
    child.write(input);
    // Gives the child an end of file once the input is written. Without it, a child reading a
    // password that has no line end would wait for more until the time limit.
    child.closeWriteChannel();
    // The exit code means nothing after a crash, so only a normal exit is passed on. After a
    // timeout the QProcess destructor kills the child, and no process outlives the call.
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit)
        return {};
    return {child.exitCode(), QString::fromUtf8(child.readAllStandardOutput()),
            QString::fromUtf8(child.readAllStandardError())};
}

} // namespace

// The vault check from the command line, run as the installed executable would be.
class TestISVaultCheckCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exitCodes_data();
    void exitCodes();
    void copyInAnotherHomeIsSound_data();
    void copyInAnotherHomeIsSound();
    void noVault();
    void keyCopiesAreReportedNotWritten_data();
    void keyCopiesAreReportedNotWritten();
    void readOnlyVaultFolderIsNotChecked();
    void copiesOutOfStepAreReportedNotWritten();

private:
    // A catalogue of its own in the vault folder, with its vault files.
    std::unique_ptr<ISCheckTestVault> freshVault();
};

// The order matters: the key derivation parameters are put in force before setUsername() makes the
// key files, because the child has to open those same files later.
void TestISVaultCheckCommand::initTestCase()
{
    // The executable accepts only the real cost of the key derivation.
    ISKeyDerivation::setParametersForTesting(std::nullopt);
    QString error;
    QVERIFY2(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword, &error),
             qPrintable(error));
    QVERIFY(ISUserManager::sharedISUserManager().hasVaultKey());
}

// Removes the last test's catalogue and starts another in the same folder. The key files stay, so
// the password from initTestCase() fits every catalogue made here. The vault object of an earlier
// test must be gone by now, or its store would be deleted while open.
std::unique_ptr<ISCheckTestVault> TestISVaultCheckCommand::freshVault()
{
    const QString folder = ISUserManager::databaseFilesDirectory();
    const QString store =
        QDir(folder).filePath(QString::fromUtf16(ISPersistentStoreCoordinator::kStoreFileName));
    // The three files belong together: SQLite could take a leftover write-ahead log for part of
    // the new database. A file that is not there, as on the first call, is no error.
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(store + suffix);
    return std::make_unique<ISCheckTestVault>(folder);
}

void TestISVaultCheckCommand::exitCodes_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    const QByteArray right = kPassword.toUtf8() + '\n';
    QTest::newRow("sound") << false << right << 0;
    QTest::newRow("sound, no line end") << false << kPassword.toUtf8() << 0;
    QTest::newRow("damaged") << true << right << 1;
    // The vault is damaged here too, yet 2 is expected and not 1: without the right password the
    // damage must not be reported.
    QTest::newRow("wrong password") << true << QByteArray("not the password\n") << 2;
    // Empty input reaches the child as an immediate end of file, which must end the run and not
    // leave it waiting.
    QTest::newRow("no password") << false << QByteArray() << 2;
}

void TestISVaultCheckCommand::exitCodes()
{
    QFETCH(bool, damaged);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);

    std::unique_ptr<ISCheckTestVault> vault = freshVault();
    QVERIFY(vault->main());
    ISCheckTestVault::Damage damage;
    if (damaged) {
        damage = vault->damage();
        QVERIFY(!damage.soundPhoto.isEmpty());
    } else {
        QCOMPARE(vault->importPhotos(3).size(), 3);
    }
    vault.reset();

    const Outcome outcome = runCheck(input);
    QCOMPARE(outcome.exitCode, exitCode);
    // The password is never shown.
    QVERIFY(!outcome.out.contains(kPassword));
    QVERIFY(!outcome.err.contains(kPassword));
    // The expected text is looked up in this process, so the comparison holds only while the child
    // uses the same language as the test.
    if (exitCode == 0)
        QVERIFY2(outcome.out.contains(qtTrId("IDS_CHECK_REPORT_SOUND")), qPrintable(outcome.out));
    if (exitCode == 1) {
        // Each kind of damage has its own id, and all five must be named, so one finding cannot
        // hide the absence of another.
        for (const QString &id :
             {damage.missingPayload, damage.truncatedPayload, damage.missingThumbnail,
              damage.orphanPayload, damage.missingMember})
            QVERIFY2(outcome.out.contains(id), qPrintable(outcome.out));
    }
    // Standard output carries the report alone. When no check was made it stays empty, and the
    // reason goes to standard error.
    if (exitCode == 2)
        QVERIFY(outcome.out.isEmpty());
}

void TestISVaultCheckCommand::noVault()
{
    QTemporaryDir elsewhere;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // All four have to be replaced. The XDG variables take precedence over HOME, so one inherited
    // from the sandbox could lead the child back to the vault there.
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name), elsewhere.path());
    const Outcome outcome = runCheck(kPassword.toUtf8() + '\n', environment);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY(outcome.err.contains(qtTrId("IDS_CLI_NO_VAULT")));
    // Nothing was made where no vault was.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
}

void TestISVaultCheckCommand::keyCopiesAreReportedNotWritten_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("damaged"); // damaged rather than missing
    QTest::addColumn<int>("kind");
    // Damaged and missing share a kind for each file: both "vault.key" rows expect
    // VaultKeyDamaged, both key file rows KeyFileMissing.
    QTest::newRow("vault.key damaged")
        << u"vault.key"_s << true << int(ISVaultCheckFinding::VaultKeyDamaged);
    QTest::newRow("vault.key missing")
        << u"vault.key"_s << false << int(ISVaultCheckFinding::VaultKeyDamaged);
    QTest::newRow("key file damaged")
        << u"Hollowfern.USD"_s << true << int(ISVaultCheckFinding::KeyFileMissing);
    QTest::newRow("key file missing")
        << u"Hollowfern.USD"_s << false << int(ISVaultCheckFinding::KeyFileMissing);
}

// Spoils or removes one of the two copies of the key, runs the check and notes what it left
// behind. The saved copy goes back before the outcome is compared, because a failed comparison
// returns at once and would leave the next row without its key.
void TestISVaultCheckCommand::keyCopiesAreReportedNotWritten()
{
    QFETCH(QString, file);
    QFETCH(bool, damaged);
    QFETCH(int, kind);

    std::unique_ptr<ISCheckTestVault> vault = freshVault();
    QCOMPARE(vault->importPhotos(2).size(), 2);
    vault.reset();
    const QString path =
        file == u"vault.key"_s ? ISVaultKeyFile::path() : ISUserManager::userStorage(file);
    const QDir folder = QFileInfo(path).absoluteDir();
    const QByteArray saved = ISImportTest::readBytes(path);
    QVERIFY(!saved.isEmpty());
    QVERIFY(QFile::remove(path));
    const QByteArray garbage("not a key at all, but bytes that are there");
    if (damaged)
        QVERIFY(ISImportTest::writeBytes(path, garbage));
    // Listed after the damage is done, so in the "missing" rows the file is absent from the list
    // and would show up in the later one if the check made it again.
    const QStringList before = folder.entryList(QDir::Files | QDir::Hidden);

    const Outcome outcome = runCheck(kPassword.toUtf8() + '\n');
    // What is left of the file, wherever the check put it.
    QByteArray left = ISImportTest::readBytes(path);
    // A check that moved the file aside would leave its bytes under a ".damaged-" name; they are
    // looked for there as well. With neither file present, the result stays empty.
    for (const QString &name : folder.entryList({file + u".damaged-*"_s}, QDir::Files))
        left = ISImportTest::readBytes(folder.filePath(name));
    // Has to come before the clean-up below, which would remove the trace of a file set aside.
    const QStringList after = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : folder.entryList({file + u".damaged-*"_s}, QDir::Files))
        QFile::remove(folder.filePath(name));
    QFile::remove(path);
    QVERIFY(ISImportTest::writeBytes(path, saved));

    // Checked, the vault found as the application finds it, and the copy named as a problem.
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(!outcome.err.contains(qtTrId("IDS_CLI_NO_VAULT")), qPrintable(outcome.err));
    QVERIFY2(outcome.out.contains(ISVaultCheckFinding::kindText(ISVaultCheckFinding::Kind(kind))),
             qPrintable(outcome.out));
    // Two photos were imported, so the counts are 2, 0, 2 and 2: a bad key copy is a problem of
    // its own and does not change the figures for the photos.
    QVERIFY(outcome.out.contains(qtTrId("IDS_CHECK_REPORT_COUNTS").arg(2).arg(0).arg(2).arg(2)));
    QVERIFY(!outcome.out.contains(qtTrId("IDS_CHECK_REPORT_SOUND")));
    // Nothing was written: the damaged copy holds what it held, a missing one is still missing.
    QCOMPARE(left, damaged ? garbage : QByteArray());
    // In the key file rows only the contents are compared, so other files in that folder may
    // change.
    if (file == u"vault.key"_s)
        QCOMPARE(after, before);
}

void TestISVaultCheckCommand::readOnlyVaultFolderIsNotChecked()
{
    std::unique_ptr<ISCheckTestVault> vault = freshVault();
    QCOMPARE(vault->importPhotos(2).size(), 2);
    vault.reset();
    const QString folder = ISUserManager::databaseFilesDirectory();
    // Leaves reading and searching but no writing. The child is run with modesBind, since a
    // superuser would otherwise write here in spite of the mode.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const Outcome outcome =
        runCheck(kPassword.toUtf8() + '\n', QProcessEnvironment::systemEnvironment(), true);
    // Writable again before any check of the outcome, as a failing check returns and would leave
    // the folder closed to the later tests.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner));
    QCOMPARE(outcome.exitCode, 2);
    // What it is, not a damaged catalogue.
    const QString expected =
        qtTrId("IDS_CLI_CATALOGUE_FAILED").arg(qtTrId("IDS_VAULT_FOLDER_NOT_WRITABLE"));
    QVERIFY2(outcome.err.contains(expected), qPrintable(outcome.err));
    QVERIFY(outcome.out.isEmpty());
}

// Builds the state by changing the password in full and then putting the old key file back, which
// leaves "vault.key" on the new password and the key file on the old one.
void TestISVaultCheckCommand::copiesOutOfStepAreReportedNotWritten()
{
    std::unique_ptr<ISCheckTestVault> vault = freshVault();
    QCOMPARE(vault->importPhotos(1).size(), 1);
    vault.reset();
    // A password change cut off between its two writes: "vault.key" on the new password.
    const QString keyFile = ISUserManager::userStorage(u"Hollowfern.USD"_s);
    const QByteArray savedKeyFile = ISImportTest::readBytes(keyFile);
    const QByteArray savedVaultKey = ISImportTest::readBytes(ISVaultKeyFile::path());
    ISUserManager &users = ISUserManager::sharedISUserManager();
    QString error;
    QVERIFY2(users.setUsername(u"someone"_s, u"another-pass-2026"_s, &error), qPrintable(error));
    const QByteArray newVaultKey = ISImportTest::readBytes(ISVaultKeyFile::path());
    QVERIFY(QFile::remove(keyFile));
    QVERIFY(ISImportTest::writeBytes(keyFile, savedKeyFile));

    // The old password now fits only the key file. Exit code 1 below shows that this one copy is
    // enough to open the vault and check it.
    const Outcome outcome = runCheck(kPassword.toUtf8() + '\n');
    const QByteArray vaultKeyAfter = ISImportTest::readBytes(ISVaultKeyFile::path());
    const QByteArray keyFileAfter = ISImportTest::readBytes(keyFile);
    QVERIFY(QFile::remove(ISVaultKeyFile::path()));
    QVERIFY(ISImportTest::writeBytes(ISVaultKeyFile::path(), savedVaultKey));
    // Makes this process read the restored files again; it would otherwise go on from the changed
    // password.
    QVERIFY(users.reload());

    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.out.contains(qtTrId("IDS_CHECK_OUT_OF_STEP")), qPrintable(outcome.out));
    // Neither copy was written over.
    QCOMPARE(vaultKeyAfter, newVaultKey);
    QCOMPARE(keyFileAfter, savedKeyFile);
}

void TestISVaultCheckCommand::copyInAnotherHomeIsSound_data()
{
    QTest::addColumn<bool>("absolutePaths");
    QTest::newRow("file names") << false;
    QTest::newRow("absolute paths of an older vault") << true;
}

void TestISVaultCheckCommand::copyInAnotherHomeIsSound()
{
    QFETCH(bool, absolutePaths);
    std::unique_ptr<ISCheckTestVault> vault = freshVault();
    QVERIFY(vault->main());
    QCOMPARE(vault->importPhotos(3).size(), 3);
    const QString store = vault->storeFilePath();
    vault.reset();
    const QString vaultFolder = ISUserManager::databaseFilesDirectory();
    if (absolutePaths) {
        // Puts the folder before each stored name: "abc" becomes "<vault folder>/ISF.package/abc".
        // A single arg() fills both %1, and a NULL name stays NULL, as SQL joins NULL to NULL.
        QVERIFY(ISStoreTest::exec(store, u"UPDATE ISPhotoFile SET filePath = '%1/ISF.package/' || "
                                         u"filePath, fileThumbnail = '%1/IST.package/' || "
                                         u"fileThumbnail"_s.arg(vaultFolder)));
        // Proves that the update took hold; otherwise this row would repeat the "file names" row
        // unnoticed.
        QVERIFY(ISStoreTest::query(store, u"SELECT filePath FROM ISPhotoFile"_s)
                    .value(0)
                    .startsWith(vaultFolder + u'/'));
    }

    // Another user's home at another path: the vault folder and the key file, nothing else.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString home = elsewhere.filePath(u"home/somebody-else"_s);
    const QString support = ISUserManager::applicationFilesDirectory();
    // The folder keeps its last name, because the child looks for that same name below the other
    // home.
    QVERIFY(
        copyFolder(vaultFolder, home + u"/.local/share/"_s + QFileInfo(vaultFolder).fileName()));
    const QString otherSupport = home + u"/.config/"_s + QFileInfo(support).fileName();
    // QFile::copy() does not create folders, so the target has to exist first.
    QVERIFY(QDir().mkpath(otherSupport));
    QVERIFY(QFile::copy(support + u"/Hollowfern.USD"_s, otherSupport + u"/Hollowfern.USD"_s));
    // The original is out of reach meanwhile: the copy alone must do.
    const QString aside = vaultFolder + u".aside"_s;
    // With absolute paths the stored names now lead nowhere, so the check can succeed only by
    // finding the files in the copy's own folder.
    QVERIFY(QDir().rename(vaultFolder, aside));
    // Runs on every way out, failed checks included. Whatever has appeared at the old path is
    // removed first, as the rename does not replace a folder with contents.
    const auto restore = qScopeGuard([&] {
        QDir(vaultFolder).removeRecursively();
        QDir().rename(aside, vaultFolder);
    });

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home);
    environment.insert(u"XDG_DATA_HOME"_s, home + u"/.local/share"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
    environment.insert(u"XDG_CACHE_HOME"_s, home + u"/.cache"_s);
    const Outcome outcome = runCheck(kPassword.toUtf8() + '\n', environment);
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(outcome.out.contains(qtTrId("IDS_CHECK_REPORT_SOUND")), qPrintable(outcome.out));
    // Every photo's files were found and opened in the copy.
    QVERIFY2(outcome.out.contains(qtTrId("IDS_CHECK_REPORT_COUNTS").arg(3).arg(0).arg(3).arg(3)),
             qPrintable(outcome.out));
}

HF_GUITEST_MAIN(TestISVaultCheckCommand)

#include "tst_ISVaultCheckCommand.moc"

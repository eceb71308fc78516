/*
 * Runs the application as a child process with --check-vault, feeds it a password on standard
 * input, and judges it by its exit code and its two output streams. The codes expected are 0 for a
 * sound vault, 1 for a damaged one and 2 when the check could not be made. The user and password
 * are set once for the whole class; each row of exitCodes() then fills a new catalogue in the real
 * database folder and closes it before the child starts. The child finds the same sandbox through
 * the environment it inherits, except in noVault(), which points it elsewhere.
 */
#include "ISCheckTestVault.h"
#include "ISTestSandbox.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "vault/ISKeyDerivation.h"
#include "vault/ISUserManager.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"fern-check-2026"_s;

struct Outcome
{
    // Stays at -1 when the child does not start, crashes or runs out of time. No row expects -1,
    // so such a run fails its test.
    int exitCode = -1;
    QString out;
    QString err;
};

// `hollowfern --check-vault` in this test's sandbox, the password on its standard input.
Outcome runCheck(const QByteArray &input,
                 const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(HF_APPLICATION), {u"--check-vault"_s});
    if (!child.waitForStarted(20000))
        return {};
    child.write(input);
    // Ends the child's input. Without it a child that reads on for more would wait until the
    // timeout, above all in the row that sends nothing.
    child.closeWriteChannel();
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
    void noVault();

private:
    // A catalogue of its own in the vault folder, with its vault files.
    std::unique_ptr<ISCheckTestVault> freshVault();
};

void TestISVaultCheckCommand::initTestCase()
{
    // The executable accepts only the real cost of the key derivation.
    ISKeyDerivation::setParametersForTesting(std::nullopt);
    QString error;
    QVERIFY2(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword, &error),
             qPrintable(error));
    QVERIFY(ISUserManager::sharedISUserManager().hasVaultKey());
}

std::unique_ptr<ISCheckTestVault> TestISVaultCheckCommand::freshVault()
{
    const QString folder = ISUserManager::databaseFilesDirectory();
    const QString store =
        QDir(folder).filePath(QString::fromUtf16(ISPersistentStoreCoordinator::kStoreFileName));
    // The -wal and -shm files must go with the store, for SQLite could otherwise apply the old log
    // to the new database. Files that do not exist are passed over, as the result of remove() is
    // not looked at.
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
    // The vault is damaged here too, yet the code must be 2 and not 1: a wrong password ends the
    // run before any finding is reported.
    QTest::newRow("wrong password") << true << QByteArray("not the password\n") << 2;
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
    // Closes the catalogue so that the child opens files no longer in use by this process. The IDs
    // needed later remain in damage.
    vault.reset();

    const Outcome outcome = runCheck(input);
    QCOMPARE(outcome.exitCode, exitCode);
    // The password is never shown.
    QVERIFY(!outcome.out.contains(kPassword));
    QVERIFY(!outcome.err.contains(kPassword));
    if (exitCode == 0)
        QVERIFY2(outcome.out.contains(qtTrId("IDS_CHECK_REPORT_SOUND")), qPrintable(outcome.out));
    if (exitCode == 1) {
        for (const QString &id :
             {damage.missingPayload, damage.truncatedPayload, damage.missingThumbnail,
              damage.orphanPayload, damage.missingMember})
            QVERIFY2(outcome.out.contains(id), qPrintable(outcome.out));
    }
    // Findings belong on standard output, so a run that never got to the check leaves it empty.
    if (exitCode == 2)
        QVERIFY(outcome.out.isEmpty());
}

void TestISVaultCheckCommand::noVault()
{
    QTemporaryDir elsewhere;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Changed only in the child's environment, so this process keeps its sandbox and the vault
    // made there. All four names lead to the same empty folder, where the child finds no vault.
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name), elsewhere.path());
    const Outcome outcome = runCheck(kPassword.toUtf8() + '\n', environment);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY(outcome.err.contains(qtTrId("IDS_CLI_NO_VAULT")));
    // Nothing was made where no vault was.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
}

HF_GUITEST_MAIN(TestISVaultCheckCommand)

#include "tst_ISVaultCheckCommand.moc"

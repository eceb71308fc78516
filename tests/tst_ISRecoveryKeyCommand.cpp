/*
 * Runs the application as a child process and checks its two recovery key options by exit code,
 * output and the files left behind. Passwords and keys go in as lines on standard input, while the
 * test process reads the same sandbox through its own manager. The vault is made once for the
 * whole class and not reset between tests, so they build on each other: m_password follows each
 * successful recovery, and the test that swaps in an older vault has to run last.
 */
#include "ISImportTestHelpers.h"
#include "ISTestSandbox.h"

#include "vault/ISKeyDerivation.h"
#include "vault/ISRecoveryKey.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultFolders.h"

#include <QProcess>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace ISImportTest;

namespace {

const QString kPassword = u"fern-recovery-2026"_s;

struct Outcome
{
    // Stays at -1 when the child did not start, did not finish in time or crashed, so such a run
    // matches neither the 0 nor the 2 the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

// `hollowfern <option>` in this test's sandbox, the input on its standard input.
Outcome run(const QString &option, const QByteArray &input)
{
    // The option is passed as an argument of its own, without a shell. If a wait below runs out,
    // the QProcess destructor kills the child on return.
    QProcess child;
    child.start(QStringLiteral(HF_APPLICATION), {option});
    if (!child.waitForStarted(20000))
        return {};
    child.write(input);
    // Tells the child that its input has ended. Without it, a command waiting for a missing line
    // would block until the timeout.
    child.closeWriteChannel();
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit)
        return {};
    return {child.exitCode(), QString::fromUtf8(child.readAllStandardOutput()),
            QString::fromUtf8(child.readAllStandardError())};
}

QString keyFilePath()
{
    return ISUserManager::applicationFilesDirectory() + u"/Hollowfern.USD"_s;
}

QString vaultKeyPath()
{
    return ISVaultFolders::vaultFolder() + u"/vault.key"_s;
}

// Reloads first, because the child process may have rewritten the files since the manager last
// read them. The call must succeed and the password be correct; either one alone is not enough.
bool verifies(const QString &password)
{
    ISUserManager &manager = ISUserManager::sharedISUserManager();
    manager.reload();
    bool isCorrect = false;
    return manager.verifyPassword(password, &isCorrect) && isCorrect;
}

} // namespace

// The recovery key's two commands, run as the installed executable would be.
class TestISRecoveryKeyCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void createThenRecover();
    void createRefused_data();
    void createRefused();
    void recoverRefused_data();
    void recoverRefused();
    // Last: it leaves a vault of the older kind.
    void oldVault();

private:
    // Makes a recovery key with the command; its text, empty when that failed.
    QString created();

    // The vault's current password, which created() feeds to the command. A test that changes the
    // password has to update it, or the tests after it are refused.
    QString m_password = kPassword;
};

// Runs once, before all tests. The derivation cost has to be reset before setUsername(), which
// writes the key file that the executable will open.
void TestISRecoveryKeyCommand::initTestCase()
{
    // The executable accepts only the real cost of the key derivation.
    ISKeyDerivation::setParametersForTesting(std::nullopt);
    QString error;
    QVERIFY2(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword, &error),
             qPrintable(error));
}

// Gives an empty string unless the command succeeds and prints exactly one key line of 14 groups.
// The first nine characters, two groups with their hyphen, must not show up on standard error.
// Each call replaces the vault's earlier recovery key.
QString TestISRecoveryKeyCommand::created()
{
    const Outcome outcome = run(u"--create-recovery-key"_s, m_password.toUtf8() + '\n');
    if (outcome.exitCode != 0)
        return QString();
    static const QRegularExpression form(u"^([0-9A-Z]{4}(-[0-9A-Z]{4}){13})\n$"_s);
    const QRegularExpressionMatch match = form.match(outcome.out);
    // Printed once, on standard output alone.
    if (!match.hasMatch() || outcome.err.contains(match.captured(1).left(9)))
        return QString();
    return match.captured(1);
}

void TestISRecoveryKeyCommand::createThenRecover()
{
    const QString first = created();
    QVERIFY(!first.isEmpty());
    QVERIFY(ISRecoveryKey::fromText(first));
    ISUserManager::sharedISUserManager().reload();
    QVERIFY(ISUserManager::sharedISUserManager().hasRecoveryKey());

    // A second key replaces the first, and says so.
    const Outcome again = run(u"--create-recovery-key"_s, m_password.toUtf8() + '\n');
    QCOMPARE(again.exitCode, 0);
    QVERIFY(again.err.contains(qtTrId("IDS_CLI_RECOVERY_KEY_REPLACED")));
    const QString second = again.out.trimmed();
    QVERIFY(ISRecoveryKey::fromText(second));
    QVERIFY(second != first);

    const QByteArray keyFileBefore = readBytes(keyFilePath());
    // The first line is the key, the second the new password. The replaced key is still well
    // formed, but it must be refused without a write to the key file.
    const Outcome stale = run(u"--recover"_s, (first + u"\nnew-fern-1\n"_s).toUtf8());
    QCOMPARE(stale.exitCode, 2);
    QCOMPARE(readBytes(keyFilePath()), keyFileBefore);

    const Outcome recovered = run(u"--recover"_s, (second + u"\nnew-fern-1\n"_s).toUtf8());
    QCOMPARE(recovered.exitCode, 0);
    QVERIFY(recovered.out.contains(qtTrId("IDS_CLI_RECOVERED")));
    // Never printed back, in any form.
    for (const QString &shown : {second, QString(second).remove(u'-'), second.left(14)}) {
        QVERIFY(!recovered.out.contains(shown, Qt::CaseInsensitive));
        QVERIFY(!recovered.err.contains(shown, Qt::CaseInsensitive));
    }
    QVERIFY(!verifies(kPassword));
    QVERIFY(verifies(u"new-fern-1"_s));
    // Kept up to date for the tests that follow on the same vault.
    m_password = u"new-fern-1"_s;

    // Still valid afterwards, and read forgivingly: lower case, spaces.
    const QString typed = second.toLower().replace(u'-', u' ');
    QCOMPARE(run(u"--recover"_s, (typed + u"\nnew-fern-2\n"_s).toUtf8()).exitCode, 0);
    QVERIFY(verifies(u"new-fern-2"_s));
    m_password = u"new-fern-2"_s;
}

void TestISRecoveryKeyCommand::createRefused_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("wrong password") << QByteArray("not the password\n");
    QTest::newRow("no password") << QByteArray();
}

// The second row sends nothing, so the command meets the end of input at once. Both rows must end
// with exit code 2, print no key and leave both files alone.
void TestISRecoveryKeyCommand::createRefused()
{
    QFETCH(QByteArray, input);
    const QByteArray keyFileBefore = readBytes(keyFilePath());
    const QByteArray vaultKeyBefore = readBytes(vaultKeyPath());
    const Outcome outcome = run(u"--create-recovery-key"_s, input);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY(outcome.out.isEmpty());
    QCOMPARE(readBytes(keyFilePath()), keyFileBefore);
    QCOMPARE(readBytes(vaultKeyPath()), vaultKeyBefore);
}

void TestISRecoveryKeyCommand::recoverRefused_data()
{
    QTest::addColumn<QString>("input"); // %1: the right key, %2 a wrong one, %3 one mistyped
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong key") << u"%2\nnew-fern-9\n"_s << u"IDS_RECOVERY_KEY_INCORRECT"_s;
    QTest::newRow("typo") << u"%3\nnew-fern-9\n"_s << u"IDS_RECOVERY_KEY_MISTYPED"_s;
    QTest::newRow("no new password") << u"%1\n"_s << u"IDS_CLI_NO_PASSWORD"_s;
    QTest::newRow("short new password") << u"%1\nfern\n"_s << u"IDS_PASSWORD_LENGTH_1"_s;
    QTest::newRow("nothing") << QString() << u"IDS_CLI_NO_RECOVERY_KEY"_s;
}

// Makes a fresh key for each row, so the files are read only after created() has written them. The
// message has to name the reason, and the current password must still open the vault.
void TestISRecoveryKeyCommand::recoverRefused()
{
    QFETCH(QString, input);
    QFETCH(QString, message);
    const QString key = created();
    QVERIFY(!key.isEmpty());
    QString typo = key;
    // Index 20 is the first letter of the fifth group, since each group takes five characters with
    // its hyphen. Swapping A and B there, or putting A for any other letter, always changes the
    // text.
    typo[20] = typo.at(20) == u'A' ? u'B' : u'A';
    const QString wrong = ISRecoveryKey::generate()->text();
    const QByteArray keyFileBefore = readBytes(keyFilePath());
    const QByteArray vaultKeyBefore = readBytes(vaultKeyPath());

    // The markers are replaced by name because QString::arg() fills the lowest-numbered one
    // present: in a row holding only %2, it would put the right key where the wrong one belongs.
    const Outcome outcome =
        run(u"--recover"_s,
            input.replace(u"%1"_s, key).replace(u"%2"_s, wrong).replace(u"%3"_s, typo).toUtf8());
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.err.contains(qtTrId(message.toLatin1().constData())), qPrintable(outcome.err));
    QVERIFY(outcome.out.isEmpty());
    QVERIFY(!outcome.err.contains(key.left(9)));
    // Nothing written.
    QCOMPARE(readBytes(keyFilePath()), keyFileBefore);
    QCOMPARE(readBytes(vaultKeyPath()), vaultKeyBefore);
    QVERIFY(verifies(m_password));
}

void TestISRecoveryKeyCommand::oldVault()
{
    // A vault made before vault keys (tests/data/old-vault): refused, with the reason.
    QVERIFY(QFile::remove(vaultKeyPath()));
    QVERIFY(writeBytes(keyFilePath(), readBytes(QStringLiteral(HF_TEST_DATA_DIR) +
                                                u"/old-vault/support/Hollowfern.USD"_s)));
    const QByteArray before = readBytes(keyFilePath());
    for (const QString &option : {u"--create-recovery-key"_s, u"--recover"_s}) {
        // The same input serves both options. For creating, the first line is the vault's right
        // password; for recovering, it is read as a key and is none. The old-vault message must
        // still come, so the kind of vault counts before the key's text.
        const Outcome outcome = run(option, "old-fern-1\nnew-fern-3\n");
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY2(outcome.err.contains(qtTrId("IDS_RECOVERY_OLD_VAULT")), qPrintable(outcome.err));
        QVERIFY(outcome.out.isEmpty());
    }
    QCOMPARE(readBytes(keyFilePath()), before);
    QVERIFY(!QFile::exists(vaultKeyPath()));
}

HF_GUITEST_MAIN(TestISRecoveryKeyCommand)
#include "tst_ISRecoveryKeyCommand.moc"

/*
 * Drives the sheet behind "Forgot Password?", which takes a recovery key and a new password and
 * opens the vault. init() builds an account with a recovery key and leaves it locked, openSheet()
 * brings up the sheet as a user would, and each test then fills it in, cancels it or ends it
 * early. Storing finishes after the click has returned, so the tests wait for the outcome. Success
 * shows in three places: the lock screen's delegate, the installed media key and the key file.
 */
#include "ISTestSandbox.h"

#include "vault/ISMediaKey.h"
#include "vault/ISRecoveryKey.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISLockViewController.h"
#include "vault/ui/ISRecoveryWindowController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Counts the reports of success, so a test can tell none from one and one from two.
struct RecordingDelegate : ISLockViewControllerDelegate
{
    void passwordCorrect(ISLockViewController *) override { ++correct; }
    int correct = 0;
};

// Gives an empty array if the file cannot be opened.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// "Forgot Password?" on the lock screen: the recovery key and a new password.
class TestISRecoveryWindowController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void newPasswordOpensTheVault();
    void refused_data();
    void refused();
    void cancelTellsNothing();
    void endedWhileStoringEndsWithTheOutcome();
    void oldVaultSaysWhy();

private:
    ISUserManager &manager() { return ISUserManager::sharedISUserManager(); }
    // The lock screen of a locked vault with a recovery key, shown; the sheet opened on it.
    ISRecoveryWindowController *openSheet(ISLockViewController &lock);
    static QString keyFilePath()
    {
        return ISUserManager::applicationFilesDirectory() + u"/Hollowfern.USD"_s;
    }

    // The text of the key that init() stored, as the user would have it on paper.
    QString m_key;
};

void TestISRecoveryWindowController::init()
{
    ISVaultConfig::reset();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    manager().reload();
    QVERIFY(manager().setUsername(u"someone"_s, u"old password"_s));
    std::optional<ISRecoveryKey> key = ISRecoveryKey::generate();
    QVERIFY(manager().setRecoveryKey(*key, nullptr));
    m_key = key->text();
    // Reloads after everything is stored; the check below makes sure that each test starts with no
    // media key installed.
    manager().reload();
    QVERIFY(!ISMediaKey::isInstalled());
}

// Returns null as soon as one step fails, so a caller's QVERIFY covers the button, its text, and
// the sheet's visibility and modality. The caller owns the lock screen and must keep it alive
// while it uses the sheet.
ISRecoveryWindowController *TestISRecoveryWindowController::openSheet(ISLockViewController &lock)
{
    lock.resize(640, 480);
    lock.show();
    if (!QTest::qWaitForWindowExposed(&lock))
        return nullptr;
    if (!lock.forgotPasswordButn()->isVisible() ||
        lock.forgotPasswordButn()->text() != qtTrId("IDS_FORGOT_PASSWORD"))
        return nullptr;
    lock.forgotPasswordButn()->click();
    ISRecoveryWindowController *sheet = lock.recoveryWindowController();
    if (!sheet || !sheet->isVisible() || sheet->windowModality() != Qt::WindowModal)
        return nullptr;
    return sheet;
}

void TestISRecoveryWindowController::newPasswordOpensTheVault()
{
    ISLockViewController lock;
    RecordingDelegate delegate;
    lock.setDelegate(&delegate);
    ISRecoveryWindowController *sheet = openSheet(lock);
    QVERIFY(sheet);
    // Typed as from paper: lower case, spaces between the groups.
    sheet->recoveryKeyField()->setText(m_key.toLower().replace(u'-', u' '));
    sheet->passwordSecureField()->setText(u"new password"_s);
    sheet->verifyPasswordSecureField()->setText(u"new password"_s);
    sheet->setPasswordButn()->click();
    // The work is still under way when the click returns, and the disabled button keeps it from
    // being started twice.
    QVERIFY(sheet->isBusy());
    QVERIFY(!sheet->setPasswordButn()->isEnabled());
    // Cancel waits for the outcome.
    sheet->cancelButn()->click();
    // Reaches 1 although Cancel was clicked in the meantime: storing that has begun is carried
    // through.
    QTRY_COMPARE(delegate.correct, 1);
    QVERIFY(!lock.recoveryWindowController());
    QVERIFY(ISMediaKey::isInstalled());

    manager().reload();
    // Starts as true so that the false below must come from the call. The return value says
    // whether the check could be made, and isCorrect says whether the password matched.
    bool isCorrect = true;
    QVERIFY(manager().verifyPassword(u"old password"_s, &isCorrect));
    QVERIFY(!isCorrect);
    QVERIFY(manager().verifyPassword(u"new password"_s, &isCorrect));
    QVERIFY(isCorrect);
}

void TestISRecoveryWindowController::refused_data()
{
    // A tag rather than a key, because init() makes a new key for each row; refused() turns the
    // tag into text.
    QTest::addColumn<QString>("key"); // "right", "wrong", "typo"
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("verification");
    QTest::addColumn<QString>("message");
    const QString password = u"new password"_s;
    QTest::newRow("wrong key") << u"wrong"_s << password << password
                               << u"IDS_RECOVERY_KEY_INCORRECT"_s;
    QTest::newRow("typo") << u"typo"_s << password << password << u"IDS_RECOVERY_KEY_MISTYPED"_s;
    // Both entries agree, so the length is the only thing wrong.
    QTest::newRow("short password")
        << u"right"_s << u"fern"_s << u"fern"_s << u"IDS_PASSWORD_LENGTH_1"_s;
    // The entries differ in the last letter alone.
    QTest::newRow("passwords differ")
        << u"right"_s << password << u"new passwort"_s << u"IDS_PASSWORD_NOTMATCH"_s;
}

void TestISRecoveryWindowController::refused()
{
    QFETCH(QString, key);
    QFETCH(QString, password);
    QFETCH(QString, verification);
    QFETCH(QString, message);

    // Kept so the end of the test can show that a refusal does not change a single byte of the key
    // file.
    const QByteArray before = fileBytes(keyFilePath());
    ISLockViewController lock;
    RecordingDelegate delegate;
    lock.setDelegate(&delegate);
    ISRecoveryWindowController *sheet = openSheet(lock);
    QVERIFY(sheet);
    QString typed = m_key;
    // "wrong" is a well-formed key that belongs to no account here. "typo" changes one character
    // and is sure to differ from the original: an A becomes B, and anything else becomes A.
    if (key == u"wrong")
        typed = ISRecoveryKey::generate()->text();
    else if (key == u"typo")
        typed[6] = typed.at(6) == u'A' ? u'B' : u'A';
    sheet->recoveryKeyField()->setText(typed);
    sheet->passwordSecureField()->setText(password);
    sheet->verifyPasswordSecureField()->setText(verification);
    QTest::keyClick(sheet, Qt::Key_Return);
    // Serves rows that are refused at once as well as those refused only after some work.
    QTRY_VERIFY(!sheet->isBusy());
    QTRY_VERIFY(sheet->errorField()->isVisible());
    // The message alone, and the shake: no hint of what else was wrong.
    QCOMPARE(sheet->errorField()->text(), qtTrId(message.toLatin1().constData()));
    auto *shake = sheet->findChild<QPropertyAnimation *>();
    QVERIFY(shake);
    // The spy is attached once the message is visible and waits for the end of the shake, after
    // which the sheet must still be open.
    QSignalSpy shaken(shake, &QAbstractAnimation::finished);
    QTRY_COMPARE(shaken.count(), 1);
    QVERIFY(sheet->isVisible());
    QCOMPARE(delegate.correct, 0);
    QVERIFY(!ISMediaKey::isInstalled());
    QCOMPARE(fileBytes(keyFilePath()), before);
}

void TestISRecoveryWindowController::cancelTellsNothing()
{
    ISLockViewController lock;
    RecordingDelegate delegate;
    lock.setDelegate(&delegate);
    ISRecoveryWindowController *sheet = openSheet(lock);
    QVERIFY(sheet);
    // The right key is in the field, so only the missing confirmation keeps the vault closed.
    sheet->recoveryKeyField()->setText(m_key);
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!lock.recoveryWindowController());
    QCOMPARE(delegate.correct, 0);
    QVERIFY(!ISMediaKey::isInstalled());
}

void TestISRecoveryWindowController::endedWhileStoringEndsWithTheOutcome()
{
    ISLockViewController lock;
    RecordingDelegate delegate;
    lock.setDelegate(&delegate);
    ISRecoveryWindowController *sheet = openSheet(lock);
    QVERIFY(sheet);
    QSignalSpy finished(sheet, &QDialog::finished);
    sheet->recoveryKeyField()->setText(m_key);
    sheet->passwordSecureField()->setText(u"new password"_s);
    sheet->verifyPasswordSecureField()->setText(u"new password"_s);
    // Starts the work directly, without going through the button.
    sheet->ok();
    QVERIFY(sheet->isBusy());
    // As every sheet is ended when the application quits.
    sheet->done(0);
    QVERIFY(sheet->isHidden());
    // done(0) hides the sheet at once but holds back finished until storing is over. The signal
    // then carries 1, the real outcome, and not the 0 passed here.
    QCOMPARE(finished.count(), 0);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 1);
    QCOMPARE(delegate.correct, 1);
}

void TestISRecoveryWindowController::oldVaultSaysWhy()
{
    // A vault made before vault keys (tests/data/old-vault).
    QFile::remove(ISVaultFolders::vaultFolder() + u"/vault.key"_s);
    // QFile::copy does not overwrite, so the present key file has to go before the old one can
    // take its place.
    QFile::remove(keyFilePath());
    QVERIFY(QFile::copy(QStringLiteral(HF_TEST_DATA_DIR) + u"/old-vault/support/Hollowfern.USD"_s,
                        keyFilePath()));
    manager().reload();
    QVERIFY(!manager().hasVaultKey());
    ISLockViewController lock;
    ISRecoveryWindowController *sheet = openSheet(lock);
    QVERIFY(sheet);
    QVERIFY(sheet->errorField()->isVisible());
    QCOMPARE(sheet->errorField()->text(), qtTrId("IDS_RECOVERY_OLD_VAULT"));
    // Recovery cannot work for such a vault, so the form is closed to input from the start and not
    // only after an attempt.
    QVERIFY(!sheet->setPasswordButn()->isEnabled());
}

HF_WIDGETTEST_MAIN(TestISRecoveryWindowController)
#include "tst_ISRecoveryWindowController.moc"

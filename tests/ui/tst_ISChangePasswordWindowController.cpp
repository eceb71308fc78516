/*
 * Drives the change-password sheet through its own fields and buttons, then asks the reloaded user
 * manager which password it accepts. Each test starts from init(), which empties the folders and
 * sets the password "secret1", and ends in cleanup(), which takes back the faults and derivation
 * cost some tests set. The usual path is to fill the three fields, submit, wait until the dialog
 * is no longer busy, and compare the messages, the finished signal and the stored password. Tests
 * that must act while the work is running first make the derivation slow with useSlowDerivation()
 * and submit with startChange().
 */
#include "ISTestLabels.h"
#include "ISTestSandbox.h"

#include "platform/ISPrivateFiles.h"
#include "platform/ui/MMSpinnerView.h"
#include "vault/ISKeyDerivation.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISChangePasswordWindowController.h"
#include "vault/ui/ISPasswordStrengthView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The password in force at the start of each test. The data rows are built around it: "secre" is
// shorter, and "secret2" has the same seven characters but for the last.
const QString kCurrent = u"secret1"_s;

// True only if the check itself succeeds and also finds the password correct. A check that fails
// gives false too, so the tests pair each !verifies() with a check that the password meant to be
// in force is accepted.
bool verifies(const QString &password)
{
    // Reloaded first, so that the answer rests on what was stored and not on what the manager
    // still holds from the change.
    ISUserManager::sharedISUserManager().reload();
    bool isCorrect = false;
    return ISUserManager::sharedISUserManager().verifyPassword(password, &isCorrect) && isCorrect;
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, not just around each function, so every
// row gets a fresh user and password.
class TestISChangePasswordWindowController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refused_data();
    void refused();
    void changeStoresOnlyTheNewPassword_data();
    void changeStoresOnlyTheNewPassword();
    void closeWithoutStoring_data();
    void closeWithoutStoring();
    void storeFailureKeepsTheOldPassword_data();
    void storeFailureKeepsTheOldPassword();
    void cancelWhileCheckingStoresNothing();
    void endedWhileStoringHidesAndFinishes();
    void tabOrder();
    void strengthOfTheNewPassword_data();
    void strengthOfTheNewPassword();

private:
    // A password made again with a derivation slow enough to be seen running.
    static void useSlowDerivation();
    // Opens the dialog and asks to change the current password to "newpass".
    static bool startChange(ISChangePasswordWindowController &dialog);

    // Parent of the dialogs. It belongs to the test object and stays open from one test to the
    // next; init() shows it when it is not visible.
    QWidget m_parent;
};

// To be called before the dialog is made. A failing QVERIFY in here returns from this helper
// alone, and the calling test goes on.
void TestISChangePasswordWindowController::useSlowDerivation()
{
    // Comes before setUsername() below, or the password would still be made at the quick cost.
    // cleanup() sets the quick cost again.
    ISKeyDerivation::setParametersForTesting(ISKeyDerivation::Parameters{1 << 16, 8, 1});
    // The key file's password, made again at that cost.
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    // init() has already made a user in these folders, so both are emptied and the manager
    // reloaded before the same user is made again.
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    ISUserManager::sharedISUserManager().reload();
    QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kCurrent));
}

// Returns right after the click, without waiting for a result, so that the caller finds the dialog
// at work. It gives a bool because QVERIFY, which returns without a value, does not compile in a
// function that returns one; callers wrap the call in QVERIFY.
bool TestISChangePasswordWindowController::startChange(ISChangePasswordWindowController &dialog)
{
    dialog.beginSheet();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return false;
    dialog.oldPasswordSecureField()->insert(kCurrent);
    dialog.passwordSecureField()->insert(u"newpass"_s);
    dialog.verifyPasswordSecureField()->insert(u"newpass"_s);
    dialog.changePasswordButn()->click();
    return true;
}

// Runs after a failed test as well, so a fault that was set but not yet cleared cannot reach the
// next one.
void TestISChangePasswordWindowController::cleanup()
{
    ISPrivateFiles::clearFaults();
    ISKeyDerivation::setParametersForTesting(kTestDerivation);
}

// The order matters: settings and folders go first, then the manager reloads and finds them empty,
// and only then is the user made.
void TestISChangePasswordWindowController::init()
{
    ISVaultConfig::reset();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    ISUserManager::sharedISUserManager().reload();
    QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kCurrent));
    if (!m_parent.isVisible()) {
        m_parent.setGeometry(100, 100, 800, 600);
        m_parent.show();
        // Keyboard focus is given only within an active window, and several tests compare
        // QApplication::focusWidget().
        QApplication::setActiveWindow(&m_parent);
        QVERIFY(QTest::qWaitForWindowActive(&m_parent));
    }
}

// currentWrong chooses which of the two messages is expected. newMessage is read only for a
// refused new password, so the rows about the current password leave it empty.
void TestISChangePasswordWindowController::refused_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("verification");
    QTest::addColumn<bool>("currentWrong");
    QTest::addColumn<QString>("newMessage");

    // In this row and the next two the new passwords are valid and equal, so the current password
    // alone can be the reason for the refusal.
    QTest::newRow("empty current")
        << QString() << u"newpass"_s << u"newpass"_s << true << QString();
    QTest::newRow("short current")
        << u"secre"_s << u"newpass"_s << u"newpass"_s << true << QString();
    QTest::newRow("wrong current")
        << u"secret2"_s << u"newpass"_s << u"newpass"_s << true << QString();
    // Five characters are refused; the "6 accented" row of changeStoresOnlyTheNewPassword_data()
    // shows that six are enough.
    QTest::newRow("new too short")
        << kCurrent << u"short"_s << u"short"_s << false << u"IDS_PASSWORD_LENGTH_1"_s;
    // "newpa" is too short and also differs from "newpass". The expected message is the one about
    // length, so length is judged before equality.
    QTest::newRow("repetition too short")
        << kCurrent << u"newpass"_s << u"newpa"_s << false << u"IDS_PASSWORD_LENGTH_1"_s;
    // Both have seven characters and differ only in the case of the last letter, so the comparison
    // must heed case.
    QTest::newRow("new ones differ")
        << kCurrent << u"newpass"_s << u"newpasS"_s << false << u"IDS_PASSWORD_NOTMATCH"_s;
}

void TestISChangePasswordWindowController::refused()
{
    QFETCH(QString, current);
    QFETCH(QString, password);
    QFETCH(QString, verification);
    QFETCH(bool, currentWrong);
    QFETCH(QString, newMessage);

    ISChangePasswordWindowController dialog(&m_parent);
    // The spy exists before the sheet opens, so an end at any moment from here on is counted.
    QSignalSpy ended(&dialog, &QDialog::finished);
    dialog.beginSheet();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    // Where the sheet stands before the refusal shakes it; the animation has to bring it back to
    // exactly this point.
    const QPoint start = dialog.pos();

    dialog.oldPasswordSecureField()->insert(current);
    dialog.passwordSecureField()->insert(password);
    dialog.verifyPasswordSecureField()->insert(verification);
    // The focus leaves the current password's field here, so finding it back there further down
    // shows that the dialog moved it.
    dialog.passwordSecureField()->setFocus();
    QTest::keyClick(dialog.passwordSecureField(), Qt::Key_Return);
    // A current password long enough is checked off the main thread.
    QTRY_VERIFY(!dialog.isBusy());

    // Exactly one of the two messages shows: in "wrong current" the first, in "new too short" the
    // second.
    QCOMPARE(dialog.wrongPasswordField()->isVisible(), currentWrong);
    QCOMPARE(dialog.wrongNewPasswordField()->isVisible(), !currentWrong);
    if (currentWrong) {
        // A wrong current password is cleared and has to be typed again; when the new one is
        // refused, the current one stays in its field.
        QVERIFY(dialog.oldPasswordSecureField()->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), dialog.oldPasswordSecureField());
    } else {
        QCOMPARE(dialog.wrongNewPasswordField()->text(), qtTrId(newMessage.toLatin1()));
        QCOMPARE(dialog.oldPasswordSecureField()->text(), current);
    }
    QVERIFY(dialog.passwordTipField()->isVisible());

    // Looked up by type, without a name, so the test counts on the shake being the first property
    // animation found in the dialog.
    auto *shake = dialog.findChild<QPropertyAnimation *>();
    QVERIFY(shake);
    // Counts only ends that come after this line, so nothing slow may be put between the refusal
    // and this spy: the shake must still be running here.
    QSignalSpy shaken(shake, &QAbstractAnimation::finished);
    QTRY_COMPARE(shaken.count(), 1);
    QCOMPARE(dialog.pos(), start);
    // The message makes room for itself: no text of the dialog is cut.
    QVERIFY(labelsFit(&dialog));

    QVERIFY(dialog.isVisible());
    QCOMPARE(ended.count(), 0);
    QVERIFY(!dialog.resetAlert());
    QVERIFY(verifies(kCurrent));
    // No row takes kCurrent as its new password; such a row would contradict the line above.
    QVERIFY(!verifies(password));
}

void TestISChangePasswordWindowController::changeStoresOnlyTheNewPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("new") << u"brand new"_s;
    // One character more than the refused "short". The accents also require that the password is
    // encoded alike when it is stored and when it is checked.
    QTest::newRow("6 accented") << u"ééééé1"_s;
    // Using the old password again is allowed and goes through the same steps.
    QTest::newRow("same as before") << kCurrent;
}

void TestISChangePasswordWindowController::changeStoresOnlyTheNewPassword()
{
    QFETCH(QString, password);

    ISChangePasswordWindowController dialog(&m_parent);
    QSignalSpy ended(&dialog, &QDialog::finished);
    dialog.beginSheet();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // A wrong try first: the second one still works.
    dialog.oldPasswordSecureField()->insert(u"wrong password"_s);
    // Both new fields are still empty, yet the message waited for is the one about the current
    // password: a wrong current password is reported first.
    dialog.changePasswordButn()->click();
    QTRY_VERIFY(dialog.wrongPasswordField()->isVisible());
    QVERIFY(!dialog.isBusy());

    // insert() adds to what the field holds. This works because the refusal emptied the field;
    // otherwise it would now read "wrong passwordsecret1".
    dialog.oldPasswordSecureField()->insert(kCurrent);
    dialog.passwordSecureField()->insert(password);
    dialog.verifyPasswordSecureField()->insert(password);
    QTest::keyClick(dialog.verifyPasswordSecureField(), Qt::Key_Return);
    // Checked without any wait: the key press is handled before keyClick() returns, so the dialog
    // must be busy from that moment.
    QVERIFY(dialog.isBusy());
    QVERIFY(dialog.spinnerView()->isSpinning());
    QVERIFY(!dialog.changePasswordButn()->isEnabled());
    QTRY_VERIFY(dialog.resetAlert());
    QVERIFY(!dialog.isBusy());
    QVERIFY(!dialog.spinnerView()->isVisible());
    QVERIFY(!dialog.wrongPasswordField()->isVisible());
    QVERIFY(!dialog.wrongNewPasswordField()->isVisible());

    QMessageBox *alert = dialog.resetAlert();
    QVERIFY(alert);
    QCOMPARE(alert->text(), qtTrId("IDS_PASSWORD_RESET"));
    QCOMPARE(alert->parentWidget(), &dialog);
    // Stored already; the dialog ends only once the confirmation is dismissed.
    QVERIFY(verifies(password));
    // In the first two rows the old password must now fail. In "same as before" both sides are
    // true.
    QVERIFY(verifies(kCurrent) == (password == kCurrent));
    QCOMPARE(ended.count(), 0);
    // Escape sent to the dialog must not end it while the confirmation is still up.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(ended.count(), 0);

    alert->defaultButton()->click();
    QCOMPARE(ended.count(), 1);
    // The result is 1 when the password was changed and 0 when it was not, as
    // closeWithoutStoring() checks.
    QCOMPARE(ended.at(0).at(0).toInt(), 1);
    QTRY_VERIFY(!dialog.resetAlert());
}

void TestISChangePasswordWindowController::closeWithoutStoring_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("Cancel button") << false;
}

void TestISChangePasswordWindowController::closeWithoutStoring()
{
    QFETCH(bool, escape);

    ISChangePasswordWindowController dialog(&m_parent);
    QSignalSpy ended(&dialog, &QDialog::finished);
    dialog.beginSheet();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.oldPasswordSecureField()->insert(kCurrent);
    dialog.passwordSecureField()->insert(u"newpass"_s);
    dialog.verifyPasswordSecureField()->insert(u"newpass"_s);
    // Two ways out with the same outcome. All fields hold valid values at this point, so a submit
    // by mistake would really change the password.
    if (escape)
        QTest::keyClick(dialog.verifyPasswordSecureField(), Qt::Key_Escape);
    else
        dialog.cancelButn()->click();

    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(0).toInt(), 0);
    QVERIFY(!dialog.isVisible());
    QVERIFY(verifies(kCurrent));
    QVERIFY(!verifies(u"newpass"_s));
}

// Both files take part in a change, and each is made to fail in two ways. The name in "blocked"
// gives the path and also tells the injected fault which file it concerns.
void TestISChangePasswordWindowController::storeFailureKeepsTheOldPassword_data()
{
    QTest::addColumn<QString>("blocked");
    // Whether the file's sync fails rather than its write (a folder in its place).
    QTest::addColumn<bool>("syncFails");
    QTest::newRow("vault.key cannot be written") << u"vault.key"_s << false;
    QTest::newRow("the key file cannot be written") << u"Hollowfern.USD"_s << false;
    QTest::newRow("vault.key does not sync") << u"vault.key"_s << true;
    QTest::newRow("the key file does not sync") << u"Hollowfern.USD"_s << true;
}

void TestISChangePasswordWindowController::storeFailureKeepsTheOldPassword()
{
    QFETCH(QString, blocked);
    QFETCH(bool, syncFails);
    // A folder in the file's place: it cannot be replaced, whoever runs the test.
    const QString path = blocked == u"vault.key"_s
                             ? ISVaultFolders::vaultFolder() + u"/vault.key"_s
                             : ISUserManager::applicationFilesDirectory() + u'/' + blocked;
    // Read before anything is blocked. Content that is not empty proves that the path names the
    // file in use, and not one that the change would pass by.
    const QByteArray before = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!before.isEmpty());
    if (syncFails) {
        // Makes the sync of the named file fail with EIO. The fault stays set until clearFaults().
        ISPrivateFiles::injectFault({ISPrivateFiles::Call::Sync, 1, EIO, false, blocked});
    } else {
        // The real file is only set aside, so that it can be put back below. If the test stops
        // before that, the next init() removes the whole folder.
        QVERIFY(QFile::rename(path, path + u".saved"_s));
        QVERIFY(QDir().mkpath(path));
    }

    ISChangePasswordWindowController dialog(&m_parent);
    QSignalSpy ended(&dialog, &QDialog::finished);
    dialog.beginSheet();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.oldPasswordSecureField()->insert(kCurrent);
    dialog.passwordSecureField()->insert(u"newpass"_s);
    dialog.verifyPasswordSecureField()->insert(u"newpass"_s);
    dialog.changePasswordButn()->click();
    QTRY_VERIFY(!dialog.isBusy());

    QVERIFY(!dialog.resetAlert());
    QVERIFY(dialog.wrongNewPasswordField()->isVisible());
    // The message carries a reason after its fixed words. Filling the placeholder with nothing
    // leaves those words, and startsWith() lets any reason follow.
    QVERIFY(dialog.wrongNewPasswordField()->text().startsWith(
        qtTrId("IDS_PASSWORD_NOT_CHANGED").arg(QString())));
    QCOMPARE(ended.count(), 0);

    // The obstacles go before the password is checked, as verifies() reloads the manager and needs
    // the files back in place.
    ISPrivateFiles::clearFaults();
    if (!syncFails) {
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(QFile::rename(path + u".saved"_s, path));
    }
    QVERIFY(verifies(kCurrent));
    QVERIFY(!verifies(u"newpass"_s));
}

// Escape during the check of the current password ends the dialog at once with 0, and the work
// still under way must have no effect.
void TestISChangePasswordWindowController::cancelWhileCheckingStoresNothing()
{
    useSlowDerivation();
    ISChangePasswordWindowController dialog(&m_parent);
    QSignalSpy ended(&dialog, &QDialog::finished);
    QVERIFY(startChange(dialog));
    QVERIFY(dialog.isBusy());
    // The fields are locked while the check runs, so the values cannot change under it. Escape
    // still passes from such a field to the dialog.
    QVERIFY(dialog.oldPasswordSecureField()->isReadOnly());
    QTest::keyClick(dialog.oldPasswordSecureField(), Qt::Key_Escape);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(0).toInt(), 0);

    // The check that was given up stores nothing when it ends.
    QTest::qWait(400);
    // The wait above gives the abandoned check time to end. Without it these lines would pass
    // before a late store could show.
    QVERIFY(!dialog.resetAlert());
    QVERIFY(verifies(kCurrent));
    QVERIFY(!verifies(u"newpass"_s));
}

// The counterpart of cancelWhileCheckingStoresNothing(): once storing has begun, the change is no
// longer given up.
void TestISChangePasswordWindowController::endedWhileStoringHidesAndFinishes()
{
    useSlowDerivation();
    ISChangePasswordWindowController dialog(&m_parent);
    QSignalSpy ended(&dialog, &QDialog::finished);
    QVERIFY(startChange(dialog));
    // Waits until the check of the current password is over; ending the dialog before that would
    // be a plain cancel.
    QTRY_VERIFY(dialog.isStoring());

    // As a lock ends every sheet: out of sight at once, ended once the outcome is known.
    dialog.done(0);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(ended.count(), 0);
    // A further Escape during the store must add no second end; the count below has to be exactly
    // one.
    QTest::keyClick(dialog.oldPasswordSecureField(), Qt::Key_Escape);
    QTRY_COMPARE(ended.count(), 1);
    // done() was called with 0, yet 1 is reported, because the new password did get stored.
    QCOMPARE(ended.at(0).at(0).toInt(), 1);
    QVERIFY(!dialog.resetAlert());
    QVERIFY(verifies(u"newpass"_s));
    QVERIFY(!verifies(kCurrent));
}

void TestISChangePasswordWindowController::tabOrder()
{
    ISChangePasswordWindowController dialog(&m_parent);
    dialog.beginSheet();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    QCOMPARE(QApplication::focusWidget(), dialog.oldPasswordSecureField());
    const QList<QWidget *> order{dialog.passwordSecureField(), dialog.verifyPasswordSecureField(),
                                 dialog.cancelButn(), dialog.changePasswordButn()};
    for (QWidget *next : order) {
        // The key goes to the widget that has the focus now, so each step starts where the last
        // one ended and the list is checked as one chain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    for (QLineEdit *field : {dialog.oldPasswordSecureField(), dialog.passwordSecureField(),
                             dialog.verifyPasswordSecureField()})
        QCOMPARE(field->echoMode(), QLineEdit::Password);
}

void TestISChangePasswordWindowController::strengthOfTheNewPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("line");
    QTest::newRow("weak") << u"abc123"_s << u"IDS_PASSWORD_STRENGTH_SECONDS"_s;
    QTest::newRow("strong") << u"kettle-oboe-quartz-tundra"_s
                            << u"IDS_PASSWORD_STRENGTH_CENTURIES"_s;
}

// The sheet is not opened: text arriving in the fields is enough to update the strength view.
void TestISChangePasswordWindowController::strengthOfTheNewPassword()
{
    QFETCH(QString, password);
    QFETCH(QString, line);
    ISChangePasswordWindowController dialog(&m_parent);
    ISPasswordStrengthView *strength = dialog.passwordStrengthView();
    QVERIFY(strength->strengthField()->text().isEmpty());
    // Only the new password is judged.
    QTest::keyClicks(dialog.oldPasswordSecureField(), kCurrent);
    QVERIFY(strength->strengthField()->text().isEmpty());
    QTest::keyClicks(dialog.passwordSecureField(), password);
    QCOMPARE(strength->strengthField()->text(), qtTrId(line.toLatin1().constData()));
    // Even the weak password has to show some progress on the bar.
    QVERIFY(strength->strengthBar()->value() > 0);
}

HF_WIDGETTEST_MAIN(TestISChangePasswordWindowController)
#include "tst_ISChangePasswordWindowController.moc"

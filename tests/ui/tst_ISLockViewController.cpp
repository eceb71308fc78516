/*
 * Tests the lock screen with a vault user: when Unlock is enabled, which delegate call a password
 * leads to, what shows during the check, and what the field holds afterwards. The password tests
 * type into an active window, send the text with Return or a click, then poll, because the verdict
 * arrives later from a worker. RecordingDelegate counts the verdicts, so one call can be told from
 * none or two. Before each row init wipes the configuration, the folders and the picture and then
 * reloads the user manager, so no row sees a user registered by an earlier one.
 */
#include "ISTestSandbox.h"

#include "platform/ISCurrentUser.h"
#include "platform/ui/MMSpinnerView.h"
#include "vault/ISKeyDerivation.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISLockViewController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Counters instead of flags, so a verdict delivered twice shows as 2. Their sum is the number of
// checks that reported back.
struct RecordingDelegate : ISLockViewControllerDelegate
{
    void passwordCorrect(ISLockViewController *) override { ++correct; }
    void passwordIncorrect(ISLockViewController *) override { ++incorrect; }
    int correct = 0;
    int incorrect = 0;
};

// Seven units long, so even its six-unit prefix "secret" is long enough to be sent and checked.
const QString kPassword = u"secret1"_s;

} // namespace

class TestISLockViewController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void unlockNeedsSixUtf16Units_data();
    void unlockNeedsSixUtf16Units();
    void enterTellsDelegate_data();
    void enterTellsDelegate();
    void nextAttemptReplacesTheWrongOne_data();
    void nextAttemptReplacesTheWrongOne();
    void checkRunsBehindTheSpinner();
    void setFocusEmptiesTheField();
    void accountPicture_data();
    void accountPicture();

private:
    void showAndActivate(QWidget *widget);
};

void TestISLockViewController::init()
{
    ISVaultConfig::reset();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    QFile::remove(QDir::homePath() + "/.face"_L1);
    // Has to come last: the manager reads its state again after the files are gone, instead of
    // keeping the previous row's user in memory.
    ISUserManager::sharedISUserManager().reload();
}

void TestISLockViewController::showAndActivate(QWidget *widget)
{
    widget->resize(640, 480);
    widget->show();
    QApplication::setActiveWindow(widget);
    // A failed wait returns from this helper alone; the calling test goes on, already marked as
    // failed.
    QVERIFY(QTest::qWaitForWindowActive(widget));
}

void TestISLockViewController::unlockNeedsSixUtf16Units_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("5 ASCII") << u"abcde"_s << false;
    QTest::newRow("6 ASCII") << u"abcdef"_s << true;
    // Each of these letters is one UTF-16 unit but two bytes in UTF-8. Five of them make 10 bytes,
    // so a rule that counted bytes would enable the button here.
    QTest::newRow("5 accented") << u"äöüßé"_s << false;
    QTest::newRow("6 accented") << u"äöüßéñ"_s << true;
    // Characters outside the basic plane count as two units each.
    QTest::newRow("3 emoji = 6 units") << u"😀😀😀"_s << true;
    QTest::newRow("2 emoji + 1 = 5 units") << u"😀😀x"_s << false;
    QTest::newRow("long") << QString(200, u'x') << true;
}

void TestISLockViewController::unlockNeedsSixUtf16Units()
{
    QFETCH(QString, typed);
    QFETCH(bool, enabled);

    // None of the typed rows equals kPassword, so a check that runs ends as incorrect. The test
    // looks at the sum, since it asks whether a check ran and not how it ended.
    QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword));
    ISLockViewController lock;
    RecordingDelegate delegate;
    lock.setDelegate(&delegate);
    showAndActivate(&lock);
    lock.setFocus();

    auto *field = lock.findChild<QLineEdit *>(u"passwordField"_s);
    auto *unlock = lock.findChild<QPushButton *>(u"unlockButn"_s);
    QVERIFY(field && unlock);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QVERIFY(!unlock->isEnabled());

    // insert puts the whole string in at once, so both halves of an emoji arrive together.
    field->insert(typed);
    QCOMPARE(unlock->isEnabled(), enabled);

    // Return reaches Unlock only while it is enabled.
    QTest::keyClick(field, Qt::Key_Return);
    // Read right after the key press, so a check has to be marked as running before the key
    // handler returns. For disabled rows the wait below ends at once.
    QCOMPARE(lock.isChecking(), enabled);
    QTRY_VERIFY(!lock.isChecking());
    QCOMPARE(delegate.correct + delegate.incorrect, enabled ? 1 : 0);

    if (enabled && !typed.isEmpty()) {
        // Back to below six units disables it again (one emoji removes two units).
        field->setText(typed.left(5));
        QVERIFY(!unlock->isEnabled());
    }
}

void TestISLockViewController::enterTellsDelegate_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("correct");

    QTest::newRow("right") << true << kPassword << true;
    QTest::newRow("last character differs") << true << u"secret2"_s << false;
    QTest::newRow("case differs") << true << u"Secret1"_s << false;
    QTest::newRow("prefix") << true << u"secret"_s << false;
    QTest::newRow("longer") << true << u"secret12"_s << false;
    // With nobody registered the answer is an ordinary incorrect verdict, even for a password that
    // would match elsewhere.
    QTest::newRow("no vault user") << false << kPassword << false;
}

void TestISLockViewController::enterTellsDelegate()
{
    QFETCH(bool, registered);
    QFETCH(QString, typed);
    QFETCH(bool, correct);

    if (registered)
        QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword));
    ISLockViewController lock;
    RecordingDelegate delegate;
    lock.setDelegate(&delegate);
    showAndActivate(&lock);
    lock.setFocus();

    QTest::keyClicks(lock.passwordField(), typed);
    QTest::keyClick(lock.passwordField(), Qt::Key_Return);
    // The verdict comes from the worker, once.
    QTRY_COMPARE(delegate.correct + delegate.incorrect, 1);
    QCOMPARE(delegate.correct, correct ? 1 : 0);
    QCOMPARE(delegate.incorrect, correct ? 0 : 1);
    // These states are not polled, so the screen has to be usable again by the time the verdict
    // has been seen.
    QVERIFY(!lock.isChecking());
    QVERIFY(!lock.passwordField()->isReadOnly());
    QVERIFY(!lock.spinnerView()->isVisible());

    // A wrong password leaves the field as it was, ready for another try; a right one does not
    // stay in it.
    QCOMPARE(lock.passwordField()->text(), correct ? QString() : typed);
    // Follows from the text: a right password leaves an empty field, which disables the button,
    // while each wrong one here still has at least six units.
    QCOMPARE(lock.unlockButn()->isEnabled(), !correct);
    QCOMPARE(QApplication::focusWidget(), lock.passwordField());

    // No delegate: the check runs and nothing breaks.
    lock.setDelegate(nullptr);
    // Six units are enough to enable Unlock, whether the field was emptied before or the old text
    // is replaced by the typing.
    QTest::keyClicks(lock.passwordField(), typed.left(6));
    lock.unlockButn()->click();
    QTRY_VERIFY(!lock.isChecking());
    // The total stays at 1 although a second check ran, so the removed delegate was not called
    // again.
    QCOMPARE(delegate.correct + delegate.incorrect, 1);
}

void TestISLockViewController::checkRunsBehindTheSpinner()
{
    // A derivation slow enough to be seen running.
    ISKeyDerivation::setParametersForTesting(ISKeyDerivation::Parameters{1 << 16, 8, 1});
    QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword));
    ISLockViewController lock;
    RecordingDelegate delegate;
    lock.setDelegate(&delegate);
    showAndActivate(&lock);
    lock.setFocus();
    QVERIFY(!lock.spinnerView()->isVisible());

    QTest::keyClicks(lock.passwordField(), kPassword);
    QTest::keyClick(lock.passwordField(), Qt::Key_Return);
    // The screen answers at once: the spinner turns, nothing can be typed or sent twice.
    QVERIFY(lock.isChecking());
    QVERIFY(lock.spinnerView()->isVisible());
    QVERIFY(lock.spinnerView()->isSpinning());
    QVERIFY(lock.passwordField()->isReadOnly());
    QVERIFY(!lock.unlockButn()->isEnabled());
    QTest::keyClick(lock.passwordField(), Qt::Key_Return);
    // A direct call gets past the read-only field and the disabled button, so the controller
    // itself has to ignore it while a check runs.
    lock.enter();
    QCOMPARE(delegate.correct + delegate.incorrect, 0);
    // The spinner turns while the worker derives.
    const int step = lock.spinnerView()->step();
    // The second condition covers a fast machine, where the check may end before the spinner has
    // moved a step.
    QTRY_VERIFY(lock.spinnerView()->step() != step || !lock.isChecking());

    QTRY_COMPARE(delegate.correct, 1);
    QCOMPARE(delegate.incorrect, 0);
    QVERIFY(!lock.spinnerView()->isVisible());
    QVERIFY(!lock.passwordField()->isReadOnly());
    ISKeyDerivation::setParametersForTesting(kTestDerivation);
}

void TestISLockViewController::nextAttemptReplacesTheWrongOne_data()
{
    QTest::addColumn<bool>("byButton"); // the wrong attempt sent with the mouse, else Return
    QTest::newRow("Return") << false;
    // A click can move the keyboard focus to the button, so this row shows that it is back in the
    // field after the verdict.
    QTest::newRow("Unlock clicked") << true;
}

void TestISLockViewController::nextAttemptReplacesTheWrongOne()
{
    QFETCH(bool, byButton);
    QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword));
    ISLockViewController lock;
    RecordingDelegate delegate;
    lock.setDelegate(&delegate);
    showAndActivate(&lock);
    lock.setFocus();

    QTest::keyClicks(lock.passwordField(), u"wrong-password"_s);
    if (byButton)
        QTest::mouseClick(lock.unlockButn(), Qt::LeftButton);
    else
        QTest::keyClick(lock.passwordField(), Qt::Key_Return);
    QTRY_COMPARE(delegate.incorrect, 1);
    QCOMPARE(lock.passwordField()->text(), u"wrong-password"_s);

    // The user simply types again, wherever the keyboard focus is.
    QWidget *typing = QApplication::focusWidget();
    QCOMPARE(typing, lock.passwordField());
    // Keys go to whichever widget has the focus. The result must be the new password alone, not
    // "wrong-passwordsecret1", so the first key has to replace the old text.
    QTest::keyClicks(typing, kPassword);
    QCOMPARE(lock.passwordField()->text(), kPassword);
    QTest::keyClick(typing, Qt::Key_Return);
    QTRY_COMPARE(delegate.correct, 1);
    QCOMPARE(delegate.incorrect, 1);
}

void TestISLockViewController::setFocusEmptiesTheField()
{
    ISLockViewController lock;
    showAndActivate(&lock);
    QTest::keyClicks(lock.passwordField(), u"typed before"_s);
    QVERIFY(lock.unlockButn()->isEnabled());
    // Focus is moved away first, so that setFocus below has to bring it back to the field.
    lock.unlockButn()->setFocus();

    // Emptying the field also has to disable Unlock, which the 12 typed characters had enabled.
    lock.setFocus();
    QVERIFY(lock.passwordField()->text().isEmpty());
    QVERIFY(!lock.unlockButn()->isEnabled());
    QCOMPARE(QApplication::focusWidget(), lock.passwordField());
    QCOMPARE(lock.unlockButn()->text(), qtTrId("IDS_UNLOCK"));
    QCOMPARE(lock.lockDescField()->text(), qtTrId("IDS_LOCKUP"));
    QCOMPARE(lock.usernameField()->text(), ISCurrentUser::loginName());
}

void TestISLockViewController::accountPicture_data()
{
    QTest::addColumn<bool>("hasFace");
    QTest::newRow("~/.face") << true;
    QTest::newRow("no picture") << false;
}

void TestISLockViewController::accountPicture()
{
    QFETCH(bool, hasFace);
    const QString icon = "/var/lib/AccountsService/icons/"_L1 + ISCurrentUser::loginName();
    // Such a picture lies outside the test's own folders and would be shown in place of what
    // either row expects, so the test is skipped.
    if (QFileInfo(icon).isFile())
        QSKIP("this machine has an account-service picture for the test user");

    QImage face(8, 8, QImage::Format_RGB32);
    face.fill(Qt::red);
    if (hasFace)
        QVERIFY(face.save(QDir::homePath() + "/.face"_L1, "PNG"));

    ISLockViewController lock;
    // The screen is never shown in this test, so its constructor has to set the picture, and the
    // file must exist before that. Both images are converted to one format because QImage treats
    // images of different formats as unequal.
    const QImage shown =
        lock.logoImageView()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage expected = (hasFace ? face : QImage(u":/resources/images/icon_user.png"_s))
                                .convertToFormat(QImage::Format_ARGB32);
    // Two null images compare equal, so without this check a missing resource could pass together
    // with an empty picture.
    QVERIFY(!expected.isNull());
    QCOMPARE(shown, expected);
}

HF_WIDGETTEST_MAIN(TestISLockViewController)
#include "tst_ISLockViewController.moc"

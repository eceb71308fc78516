/*
 * Drives the password sheet with typed keys and clicked buttons and checks what its requester
 * hears. init() stores a fresh user with a known password before each row, so a verdict rests on
 * nothing an earlier row left. The check itself runs on a worker, so the tests wait on
 * isChecking(), on the delegate's tag lists or on QDialog::finished instead of reading a result
 * straight after the key. Tests of the whole request go through ISPasswordController and a
 * recording delegate; tests of the fields alone build the dialog on the stack.
 */
#include "ISTestLabels.h"
#include "ISTestSandbox.h"

#include "platform/ui/MMSpinnerView.h"
#include "vault/ISKeyDerivation.h"
#include "vault/ISUserManager.h"
#include "vault/ISUserSetting.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISPasswordController.h"
#include "vault/ui/ISPasswordWindowController.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Seven units, one above the six that OK asks for. The wrong entry "secret2" is as long, so it
// gets as far as a check, while "secre" with five does not.
const QString kPassword = u"secret1"_s;

struct RecordingDelegate : ISPasswordControllerDelegate
{
    void passwordCorrect(ISPasswordController *controller) override
    {
        // The tag is read before the delete below, after which the controller may not be touched.
        correctTags.append(controller->passwordTag());
        if (deleteInCallback)
            delete controller;
    }
    void passwordCancel(ISPasswordController *controller) override
    {
        cancelTags.append(controller->passwordTag());
        if (deleteInCallback)
            delete controller;
    }
    // One entry for each callback, so a verdict told twice shows as a second entry.
    QList<qint64> correctTags;
    QList<qint64> cancelTags;
    // Only for a controller made with new that nobody else deletes; one on the stack would be
    // destroyed twice.
    bool deleteInCallback = false;
};

} // namespace

class TestISPasswordWindowController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void needInputPassword_data();
    void needInputPassword();
    void sheetOnParent();
    void confirmAndCancel_data();
    void confirmAndCancel();
    void okNeedsSixUtf16Units_data();
    void okNeedsSixUtf16Units();
    void cancelWhileCheckingForgetsTheVerdict_data();
    void cancelWhileCheckingForgetsTheVerdict();
    void showPasswordKeepsText();
    void wrongPasswordShakesBackToStart();
    void nextAttemptReplacesTheWrongOne_data();
    void nextAttemptReplacesTheWrongOne();

private:
    QWidget m_parent;
};

void TestISPasswordWindowController::init()
{
    ISVaultConfig::reset();
    // The files go before reload(), so the shared manager follows the emptied folders and not the
    // last row's user; only then is the new user stored.
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    ISUserManager::sharedISUserManager().reload();
    // A failed check in init() makes Qt Test skip the row, so no test runs without a user.
    QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword));
    // The parent is shown once and stays for later rows. It has to be active, since several tests
    // ask which widget has the keyboard focus.
    if (!m_parent.isVisible()) {
        m_parent.setGeometry(100, 100, 800, 600);
        m_parent.show();
        QApplication::setActiveWindow(&m_parent);
        QVERIFY(QTest::qWaitForWindowActive(&m_parent));
    }
}

void TestISPasswordWindowController::needInputPassword_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("need");
    QTest::newRow("standard") << 0 << false;
    QTest::newRow("high") << 1 << true;
    // A value outside 0 and 1 leans towards asking: code that asked only for level == 1 would let
    // this row in without a password.
    QTest::newRow("unknown level reads as high") << 2 << true;
}

void TestISPasswordWindowController::needInputPassword()
{
    QFETCH(int, level);
    QFETCH(bool, need);
    ISUserSetting::setSecurityLevel(level);
    QCOMPARE(ISPasswordController::needInputPassword(), need);
}

void TestISPasswordWindowController::sheetOnParent()
{
    ISPasswordController controller;
    QVERIFY(controller.inputPassword(&m_parent));
    ISPasswordWindowController *dialog = controller.passwordWindowController();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->parentWidget(), &m_parent);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    // center() rounds to whole pixels and the Manhattan length adds both axes, so one pixel off in
    // x and one in y still passes, two and one does not.
    QVERIFY(
        (dialog->frameGeometry().center() - m_parent.frameGeometry().center()).manhattanLength() <=
        2);
    // isVisibleTo() tells whether the field would show along with the dialog. The lookups go by
    // object name, so renaming a widget in the dialog breaks them.
    QVERIFY(!dialog->findChild<QLineEdit *>(u"visualField"_s)->isVisibleTo(dialog));
    QVERIFY(!dialog->findChild<QLabel *>(u"wrongPasswordField"_s)->isVisibleTo(dialog));
    QVERIFY(!dialog->findChild<QPushButton *>(u"okButn"_s)->isEnabled());
    QCOMPARE(dialog->findChild<QLineEdit *>(u"secureField"_s)->echoMode(), QLineEdit::Password);

    // A second request replaces the first dialog.
    QPointer<ISPasswordWindowController> first = dialog;
    controller.inputPassword(&m_parent);
    // The new dialog is there at once, but the old one may go later through the event loop, so its
    // end is waited for below.
    QVERIFY(controller.passwordWindowController() != first);
    QTRY_VERIFY(first.isNull());
}

void TestISPasswordWindowController::confirmAndCancel_data()
{
    QTest::addColumn<QString>("typed");
    // One or more steps with commas between them, played in order after the typing.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("deleteInCallback");
    QTest::addColumn<bool>("correct");

    QTest::newRow("right, Return") << kPassword << u"return"_s << false << true;
    QTest::newRow("right, OK button") << kPassword << u"ok"_s << false << true;
    QTest::newRow("right, deleted by requester") << kPassword << u"return"_s << true << true;
    QTest::newRow("Cancel button") << kPassword << u"cancel"_s << false << false;
    QTest::newRow("Escape") << kPassword << u"escape"_s << false << false;
    QTest::newRow("wrong, then Escape") << u"secret2"_s << u"return,escape"_s << false << false;
    QTest::newRow("short, then Escape") << u"secre"_s << u"return,escape"_s << false << false;
    QTest::newRow("Escape, deleted by requester") << kPassword << u"escape"_s << true << false;
}

void TestISPasswordWindowController::confirmAndCancel()
{
    QFETCH(QString, typed);
    QFETCH(QString, action);
    QFETCH(bool, deleteInCallback);
    QFETCH(bool, correct);

    RecordingDelegate delegate;
    delegate.deleteInCallback = deleteInCallback;
    // On the heap because some rows delete it inside the callback. The guard turns null then, and
    // the delete at the end of the test does nothing.
    auto *controller = new ISPasswordController;
    QPointer<ISPasswordController> guard = controller;
    controller->setDelegate(&delegate);
    controller->setPasswordTag(2);
    controller->inputPassword(&m_parent);
    QPointer<ISPasswordWindowController> dialog = controller->passwordWindowController();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    auto *field = dialog->findChild<QLineEdit *>(u"secureField"_s);
    QTest::keyClicks(field, typed);
    for (const QString &step : action.split(u',')) {
        // Keys go to the field, not to the dialog, so Return and Escape must find their way up
        // from where the user types.
        if (step == "return"_L1)
            QTest::keyClick(field, Qt::Key_Return);
        else if (step == "escape"_L1)
            QTest::keyClick(field, Qt::Key_Escape);
        else if (step == "ok"_L1)
            dialog->findChild<QPushButton *>(u"okButn"_s)->click();
        else if (step == "cancel"_L1)
            dialog->findChild<QPushButton *>(u"cancelButn"_s)->click();
        // The verdict of a check comes from the worker.
        QTRY_VERIFY(!dialog || !dialog->isChecking());
        // section() with -1 gives the last step. For "return,escape" that is "escape", so the
        // dialog must still be up after "return"; a single step is not checked here.
        if (step != action.section(u',', -1))
            QVERIFY(dialog->isVisible());
    }

    // Waiting for the sum lets a callback of the wrong kind end the wait too, and the two compares
    // below then name it.
    QTRY_COMPARE(delegate.correctTags.size() + delegate.cancelTags.size(), 1);
    QCOMPARE(delegate.correctTags, correct ? QList<qint64>{2} : QList<qint64>{});
    QCOMPARE(delegate.cancelTags, correct ? QList<qint64>{} : QList<qint64>{2});
    // Null in just the rows whose delegate deletes: the controller must not delete itself after
    // telling its verdict.
    QCOMPARE(guard.isNull(), deleteInCallback);
    QTRY_VERIFY(dialog.isNull());
    delete guard.data();
}

void TestISPasswordWindowController::cancelWhileCheckingForgetsTheVerdict_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("right password, Cancel") << kPassword << false;
    QTest::newRow("right password, Escape") << kPassword << true;
    QTest::newRow("wrong password, Escape") << u"secret2"_s << true;
}

void TestISPasswordWindowController::cancelWhileCheckingForgetsTheVerdict()
{
    QFETCH(QString, typed);
    QFETCH(bool, byEscape);
    // A derivation slow enough to be seen running.
    ISKeyDerivation::setParametersForTesting(ISKeyDerivation::Parameters{1 << 16, 8, 1});
    // init() stored its user under the quick parameters, so the user is made again for the check
    // to have the slow ones to work through.
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    ISUserManager::sharedISUserManager().reload();
    QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword));

    RecordingDelegate delegate;
    ISPasswordController controller;
    controller.setDelegate(&delegate);
    controller.setPasswordTag(1);
    controller.inputPassword(&m_parent);
    QPointer<ISPasswordWindowController> dialog = controller.passwordWindowController();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTest::keyClicks(dialog->secureField(), typed);
    QTest::keyClick(dialog->secureField(), Qt::Key_Return);
    // Waiting for the verdict, the dialog turns its spinner and takes no second request.
    QVERIFY(dialog->isChecking());
    QVERIFY(dialog->spinnerView()->isSpinning());
    QVERIFY(dialog->secureField()->isReadOnly());
    // Seven units are in the field, so length alone would enable OK; a check under way outranks
    // that rule.
    QVERIFY(!dialog->okButn()->isEnabled());
    QVERIFY(!dialog->showPasswordChck()->isEnabled());

    if (byEscape)
        QTest::keyClick(dialog->secureField(), Qt::Key_Escape);
    else
        dialog->cancelButn()->click();
    // Compared without waiting: the cancel is told within the key press or click and does not wait
    // for the worker.
    QCOMPARE(delegate.cancelTags, QList<qint64>{1});
    QTRY_VERIFY(dialog.isNull());
    // The verdict that comes later changes nothing.
    QTest::qWait(300);
    QCOMPARE(delegate.correctTags, QList<qint64>{});
    QCOMPARE(delegate.cancelTags, QList<qint64>{1});
    // The parameters hold for the whole process, so the quick ones go back before the next init()
    // stores its user.
    ISKeyDerivation::setParametersForTesting(kTestDerivation);
}

void TestISPasswordWindowController::okNeedsSixUtf16Units_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("5") << u"abcde"_s << false;
    QTest::newRow("6") << u"abcdef"_s << true;
    QTest::newRow("6 accented") << u"éééééé"_s << true;
    // Each emoji is a surrogate pair: 2 + 2 + 1 = 5 units. Counted in UTF-8 bytes it would be 4 +
    // 4 + 1 = 9 and wrongly pass.
    QTest::newRow("2 emoji + 1 = 5 units") << u"😀😀x"_s << false;
}

void TestISPasswordWindowController::okNeedsSixUtf16Units()
{
    QFETCH(QString, typed);
    QFETCH(bool, enabled);

    ISPasswordWindowController dialog(&m_parent);
    // The dialog is not shown here, so the rule has to follow the text itself and not key presses
    // or focus.
    dialog.secureField()->insert(typed);
    QCOMPARE(dialog.okButn()->isEnabled(), enabled);
    QCOMPARE(dialog.visualField()->text(), typed);
}

void TestISPasswordWindowController::showPasswordKeepsText()
{
    ISPasswordWindowController dialog(&m_parent);
    dialog.beginSheet();
    // Active, not merely exposed: focusWidget() is null while no window of the application has the
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClicks(dialog.secureField(), u"abc"_s);

    dialog.showPasswordChck()->click();
    QVERIFY(dialog.visualField()->isVisible());
    QVERIFY(!dialog.secureField()->isVisible());
    QCOMPARE(QApplication::focusWidget(), dialog.visualField());
    // Three characters came from the masked field and four come from this one. Neither part
    // reaches six, so OK is enabled at the end only if both were kept.
    QTest::keyClicks(dialog.visualField(), u"defg"_s);

    dialog.showPasswordChck()->click();
    QVERIFY(dialog.secureField()->isVisible());
    QVERIFY(!dialog.visualField()->isVisible());
    QCOMPARE(QApplication::focusWidget(), dialog.secureField());
    QCOMPARE(dialog.secureField()->text(), u"abcdefg"_s);
    QCOMPARE(dialog.secureField()->cursorPosition(), 7);
    QVERIFY(dialog.okButn()->isEnabled());

    // Tab goes on from the password to the switch.
    QTest::keyClick(dialog.secureField(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog.showPasswordChck());
}

void TestISPasswordWindowController::wrongPasswordShakesBackToStart()
{
    ISPasswordWindowController dialog(&m_parent);
    QSignalSpy ended(&dialog, &QDialog::finished);
    dialog.beginSheet();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();

    QTest::keyClicks(dialog.secureField(), u"secret2"_s);
    QTest::keyClick(dialog.secureField(), Qt::Key_Return);
    QTRY_VERIFY(dialog.wrongPasswordField()->isVisible());
    auto *shake = dialog.findChild<QPropertyAnimation *>();
    QVERIFY(shake);
    QCOMPARE(shake->state(), QAbstractAnimation::Running);
    QSignalSpy finished(shake, &QAbstractAnimation::finished);

    // Again before it ends: the shake restarts, still from the same place.
    QTRY_VERIFY(dialog.pos() != start);
    // The dialog is off its place at this moment. A shake that took its start from pos() now would
    // leave the dialog displaced by that offset.
    dialog.okButn()->click();
    QTRY_VERIFY(!dialog.isChecking());
    // Two shakes start but one end is counted: an animation stopped before its end does not emit
    // finished.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(dialog.pos(), start);
    QVERIFY(labelsFit(&dialog));
    QCOMPARE(dialog.secureField()->text(), u"secret2"_s);
    QVERIFY(dialog.isVisible());
    QCOMPARE(ended.count(), 0);

    // Editing does not hide the message.
    QTest::keyClick(dialog.secureField(), Qt::Key_Backspace);
    QVERIFY(dialog.wrongPasswordField()->isVisible());
}

void TestISPasswordWindowController::nextAttemptReplacesTheWrongOne_data()
{
    QTest::addColumn<bool>("shown");    // the show-password switch on
    QTest::addColumn<bool>("byButton"); // the wrong attempt sent with OK clicked, else Return
    QTest::newRow("masked, Return") << false << false;
    QTest::newRow("masked, OK clicked") << false << true;
    QTest::newRow("shown, Return") << true << false;
    QTest::newRow("shown, OK clicked") << true << true;
}

void TestISPasswordWindowController::nextAttemptReplacesTheWrongOne()
{
    QFETCH(bool, shown);
    QFETCH(bool, byButton);
    ISPasswordWindowController dialog(&m_parent);
    QSignalSpy ended(&dialog, &QDialog::finished);
    dialog.beginSheet();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    if (shown)
        dialog.showPasswordChck()->click();
    QLineEdit *field = shown ? dialog.visualField() : dialog.secureField();
    QCOMPARE(QApplication::focusWidget(), field);

    // Fourteen characters, twice the right password, so leftovers cannot go unnoticed: text added
    // to them would read "wrong-passwordsecret1".
    QTest::keyClicks(field, u"wrong-password"_s);
    // A real mouse press can take the focus to the button, which click() would not do; the field
    // must have the focus again after the verdict.
    if (byButton)
        QTest::mouseClick(dialog.okButn(), Qt::LeftButton);
    else
        QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(dialog.wrongPasswordField()->isVisible());
    // Read from the masked field even when the plain one was typed in, since the two hold the same
    // text.
    QCOMPARE(dialog.secureField()->text(), u"wrong-password"_s);
    QCOMPARE(ended.count(), 0);

    // The user simply types again, wherever the keyboard focus is.
    QWidget *typing = QApplication::focusWidget();
    QCOMPARE(typing, field);
    QTest::keyClicks(typing, kPassword);
    QCOMPARE(dialog.secureField()->text(), kPassword);
    QTest::keyClick(typing, Qt::Key_Return);
    QTRY_COMPARE(ended.count(), 1);
    // The result that finished carries: 1 is QDialog::Accepted.
    QCOMPARE(ended.constFirst().constFirst().toInt(), 1);
}

HF_WIDGETTEST_MAIN(TestISPasswordWindowController)
#include "tst_ISPasswordWindowController.moc"

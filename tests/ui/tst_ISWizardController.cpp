#include "ISTestSandbox.h"

#include "platform/ISApplicationInfo.h"
#include "platform/ISCurrentUser.h"
#include "platform/ISPasswordStrength.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISPasswordStrengthView.h"
#include "vault/ui/ISWizardController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct RecordingDelegate : ISWizardControllerDelegate
{
    void wizardFinished(ISWizardController *) override
    {
        ++finished;
        registeredWhenTold = ISUserManager::isRegistered();
    }
    void wizardWillMoveVaultAside(ISWizardController *) override
    {
        calls.append(u"will, vault there: "_s +
                     (QFileInfo::exists(ISVaultFolders::vaultFolder()) ? u"yes"_s : u"no"_s));
    }
    void wizardDidMoveVaultAside(ISWizardController *, const QString &keptFolder) override
    {
        calls.append(u"did, vault there: "_s +
                     (QFileInfo::exists(ISVaultFolders::vaultFolder()) ? u"yes"_s : u"no"_s));
        kept = keptFolder;
    }
    int finished = 0;
    bool registeredWhenTold = false;
    QStringList calls;
    QString kept;
};

// A vault whose key file was lost: only "vault.key" and its photos are left.
bool orphanedVault(const QString &password)
{
    ISUserManager &users = ISUserManager::sharedISUserManager();
    // Registering for real gives a genuine key file and vault. The key file is removed only if
    // that succeeded, and a failed removal ends the setup too.
    if (!users.setUsername(u"someone"_s, password) ||
        !QFile::remove(ISUserManager::applicationFilesDirectory() + u"/Hollowfern.USD"_s))
        return false;
    // The shared manager has just registered a user, so it must reload before its answers reflect
    // the deleted key file.
    users.reload();
    return users.hasOrphanedVault();
}

} // namespace

class TestISWizardController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void finishNeedsTwoLongEnoughInputs_data();
    void finishNeedsTwoLongEnoughInputs();
    void finish_data();
    void finish();
    void strengthOfTheNewPassword_data();
    void strengthOfTheNewPassword();
    void storeFailureKeepsWizard();
    void tabOrderAndTexts();
    void existingVaultAsksForItsPassword();
    void damagedVaultKeyIsTold();
    void newVaultOnlyAfterTheOldIsKept();

private:
    void showAndActivate(QWidget *widget);
};

void TestISWizardController::init()
{
    ISVaultConfig::reset();
    const QString support = ISUserManager::applicationFilesDirectory();
    QFile::remove(support);
    QDir(support).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    ISUserManager::sharedISUserManager().reload();
    QVERIFY(!ISUserManager::isRegistered());
}

void TestISWizardController::showAndActivate(QWidget *widget)
{
    widget->resize(640, 480);
    widget->show();
    // Keyboard focus belongs to the active window, so the tests that send keys to the focus widget
    // depend on this.
    QApplication::setActiveWindow(widget);
    QVERIFY(QTest::qWaitForWindowActive(widget));
}

void TestISWizardController::finishNeedsTwoLongEnoughInputs_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("both empty") << QString() << QString() << false;
    // This row and the next put the short input in one field, then in the other, so a check of
    // just one field would be caught. With "6 and 6" they fix the minimum at six.
    QTest::newRow("5 and 8") << u"abcde"_s << u"abcdefgh"_s << false;
    QTest::newRow("8 and 5") << u"abcdefgh"_s << u"abcde"_s << false;
    QTest::newRow("6 and 6") << u"abcdef"_s << u"abcdef"_s << true;
    // Finish is enabled by length alone; that the two differ is told only when the user finishes.
    QTest::newRow("6 and 7, different") << u"abcdef"_s << u"zzzzzzz"_s << true;
    // Length is counted in UTF-16 units and each of these emoji takes two: 3 x 2 = 6 is enough,
    // while 2 x 2 + 1 = 5 in the next row is not.
    QTest::newRow("3 emoji each") << u"😀😀😀"_s << u"😀😀😀"_s << true;
    QTest::newRow("5 units each") << u"😀😀x"_s << u"😀😀x"_s << false;
}

void TestISWizardController::finishNeedsTwoLongEnoughInputs()
{
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(bool, enabled);

    ISWizardController wizard;
    wizard.securePasswordField()->insert(password);
    wizard.secureConfirmPasswordField()->insert(confirmation);
    QCOMPARE(wizard.finishButn()->isEnabled(), enabled);
    // Finish's white title must not make a disabled Finish look usable.
    const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
    const QColor title = wizard.finishButn()->palette().color(group, QPalette::ButtonText);
    QCOMPARE(title == QColor(Qt::white), enabled);
    // Finish refuses short inputs even when reached directly.
    wizard.finish();
    QTRY_VERIFY(!wizard.isBusy());
    if (!enabled)
        QVERIFY(!ISUserManager::isRegistered());
}

void TestISWizardController::strengthOfTheNewPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("steps");
    QTest::newRow("weak") << u"abc123"_s << u"IDS_PASSWORD_STRENGTH_SECONDS"_s << 1;
    QTest::newRow("strong") << u"kettle-oboe-quartz-tundra"_s
                            << u"IDS_PASSWORD_STRENGTH_CENTURIES"_s << 5;
}

void TestISWizardController::strengthOfTheNewPassword()
{
    QFETCH(QString, password);
    QFETCH(QString, line);
    QFETCH(int, steps);
    ISWizardController wizard;
    ISPasswordStrengthView *strength = wizard.passwordStrengthView();
    QVERIFY(strength->strengthField()->text().isEmpty());
    QCOMPARE(strength->strengthBar()->value(), 0);
    QTest::keyClicks(wizard.securePasswordField(), password);
    QCOMPARE(strength->strengthField()->text(), qtTrId(line.toLatin1().constData()));
    QCOMPARE(strength->strengthBar()->value(), steps);
    QCOMPARE(strength->strengthBar()->palette().color(QPalette::Highlight),
             ISPasswordStrength::colour(ISPasswordStrength::Level(steps - 1)));
    // Advice only: a weak password of six characters is still taken.
    wizard.secureConfirmPasswordField()->insert(password);
    QVERIFY(wizard.finishButn()->isEnabled());
}

void TestISWizardController::finish_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("stored");

    QTest::newRow("equal, 6") << u"abcdef"_s << u"abcdef"_s << true;
    QTest::newRow("equal, accented") << u"pässwörd"_s << u"pässwörd"_s << true;
    // From here each pair differs in one small way, so a comparison that ignored case, trimmed
    // spaces or looked only at a common beginning would fail a row.
    QTest::newRow("last character differs") << u"abcdef"_s << u"abcdeg"_s << false;
    QTest::newRow("case differs") << u"abcdef"_s << u"abcdeF"_s << false;
    QTest::newRow("trailing space") << u"abcdef"_s << u"abcdef "_s << false;
}

void TestISWizardController::finish()
{
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(bool, stored);

    ISWizardController wizard;
    RecordingDelegate delegate;
    wizard.setDelegate(&delegate);
    showAndActivate(&wizard);
    wizard.setFocus();
    QVERIFY(!wizard.passwordTipsField()->isVisible());
    QVERIFY(!wizard.warningImageView()->isVisible());

    wizard.securePasswordField()->insert(password);
    wizard.secureConfirmPasswordField()->insert(confirmation);
    QTest::keyClick(wizard.secureConfirmPasswordField(), Qt::Key_Return);
    // Storing derives the key off the main thread.
    QCOMPARE(wizard.isBusy(), stored);
    QTRY_VERIFY(!wizard.isBusy());

    QCOMPARE(delegate.finished, stored ? 1 : 0);
    QCOMPARE(ISUserManager::isRegistered(), stored);
    QCOMPARE(wizard.passwordTipsField()->isVisible(), !stored);
    QCOMPARE(wizard.warningImageView()->isVisible(), !stored);
    if (stored) {
        // The password is on disk before the library is told it may open.
        QVERIFY(delegate.registeredWhenTold);
        ISUserManager::sharedISUserManager().reload();
        bool isCorrect = false;
        QVERIFY(ISUserManager::sharedISUserManager().verifyPassword(password, &isCorrect));
        QVERIFY(isCorrect);
        QVERIFY(ISUserManager::sharedISUserManager().verifyPassword(password + u'x', &isCorrect));
        QVERIFY(!isCorrect);
    } else {
        QCOMPARE(wizard.passwordTipsField()->text(), qtTrId("IDS_PASSWORD_NOTMATCH"));
        QCOMPARE(wizard.securePasswordField()->text(), password);
        QCOMPARE(wizard.secureConfirmPasswordField()->text(), confirmation);
    }
}

void TestISWizardController::storeFailureKeepsWizard()
{
    // A file where the support folder should be: the key file cannot be written.
    const QString support = ISUserManager::applicationFilesDirectory();
    QDir(support).removeRecursively();
    QDir().mkpath(QFileInfo(support).absolutePath());
    QFile blocker(support);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    ISWizardController wizard;
    RecordingDelegate delegate;
    wizard.setDelegate(&delegate);
    showAndActivate(&wizard);
    QTest::keyClicks(wizard.securePasswordField(), u"abcdef"_s);
    QTest::keyClicks(wizard.secureConfirmPasswordField(), u"abcdef"_s);
    wizard.finishButn()->click();
    QTRY_VERIFY(!wizard.isBusy());

    QCOMPARE(delegate.finished, 0);
    QVERIFY(!ISUserManager::isRegistered());
    QVERIFY(wizard.passwordTipsField()->isVisible());
    QCOMPARE(wizard.passwordTipsField()->text(), qtTrId("IDS_PASSWORD_SAVE_FAILED"));
    QFile::remove(support);
}

void TestISWizardController::tabOrderAndTexts()
{
    ISWizardController wizard;
    showAndActivate(&wizard);
    wizard.setFocus();
    // Focus given to the wizard itself has to land in the first password field.
    QCOMPARE(QApplication::focusWidget(), wizard.securePasswordField());
    QTest::keyClicks(wizard.securePasswordField(), u"abcdef"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), wizard.secureConfirmPasswordField());
    // Tab skips disabled widgets, so both fields need six characters before Finish can be reached
    // below.
    QTest::keyClicks(wizard.secureConfirmPasswordField(), u"abcdef"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), wizard.finishButn());

    QCOMPARE(wizard.welcomeField()->text(),
             qtTrId("IDS_WELCOME")
                 .arg(ISCurrentUser::loginName(), ISApplicationInfo::applicationName()));
    // qtTrId() gives back the id when there is no translation, which would make both sides above
    // equal. This line fails in that case.
    QVERIFY(wizard.welcomeField()->text().contains(ISApplicationInfo::applicationName()));
    QCOMPARE(wizard.securePasswordField()->echoMode(), QLineEdit::Password);
    QCOMPARE(wizard.secureConfirmPasswordField()->echoMode(), QLineEdit::Password);
    QCOMPARE(wizard.passwordLongField()->text(), qtTrId("IDS_PASSWORD_LENGTH"));
}

void TestISWizardController::existingVaultAsksForItsPassword()
{
    QVERIFY(orphanedVault(u"fern-2024"_s));
    ISWizardController wizard;
    RecordingDelegate delegate;
    wizard.setDelegate(&delegate);
    showAndActivate(&wizard);
    wizard.setFocus();

    QVERIFY(wizard.isOpeningExistingVault());
    QCOMPARE(wizard.tipsField()->text(),
             qtTrId("IDS_WIZARD_VAULT_EXISTS")
                 .arg(QDir::toNativeSeparators(ISVaultFolders::vaultFolder())));
    QCOMPARE(wizard.passwordField()->text(), qtTrId("IDS_PASSWORD_1"));
    QVERIFY(!wizard.secureConfirmPasswordField()->isVisible());
    QVERIFY(!wizard.confirmPasswordField()->isVisible());
    QVERIFY(wizard.newVaultButn()->isVisible());
    QCOMPARE(wizard.newVaultButn()->text(), qtTrId("IDS_START_NEW_VAULT"));
    QCOMPARE(wizard.finishButn()->text(), qtTrId("IDS_OPEN_VAULT"));
    // One password is enough to ask with.
    QTest::keyClicks(wizard.securePasswordField(), u"fern-2"_s);
    QVERIFY(wizard.finishButn()->isEnabled());

    QTest::keyClick(wizard.securePasswordField(), Qt::Key_Return);
    QTRY_VERIFY(!wizard.isBusy());
    QCOMPARE(delegate.finished, 0);
    QVERIFY(wizard.passwordTipsField()->isVisible());
    QCOMPARE(wizard.passwordTipsField()->text(), qtTrId("IDS_PASSWORD_INCORRECT"));
    QVERIFY(!ISUserManager::isRegistered());

    QTest::keyClicks(wizard.securePasswordField(), u"fern-2024"_s);
    QCOMPARE(wizard.securePasswordField()->text(), u"fern-2024"_s);
    QTest::keyClick(wizard.securePasswordField(), Qt::Key_Return);
    QVERIFY(wizard.isBusy());
    QTRY_COMPARE(delegate.finished, 1);
    QVERIFY(delegate.registeredWhenTold);
    QVERIFY(wizard.securePasswordField()->text().isEmpty());
    QVERIFY(delegate.calls.isEmpty());
}

void TestISWizardController::damagedVaultKeyIsTold()
{
    QVERIFY(orphanedVault(u"fern-2024"_s));
    const QString vaultKey = ISVaultFolders::vaultFolder() + u"/vault.key"_s;
    QFile file(vaultKey);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(file.size() - 1));
    file.close();

    ISWizardController wizard;
    RecordingDelegate delegate;
    wizard.setDelegate(&delegate);
    showAndActivate(&wizard);
    QVERIFY(wizard.isOpeningExistingVault());
    QTest::keyClicks(wizard.securePasswordField(), u"fern-2024"_s);
    QTest::keyClick(wizard.securePasswordField(), Qt::Key_Return);
    QTRY_VERIFY(!wizard.isBusy());
    QCOMPARE(delegate.finished, 0);
    QCOMPARE(wizard.passwordTipsField()->text(),
             qtTrId("IDS_VAULT_KEY_DAMAGED").arg(QDir::toNativeSeparators(vaultKey)));
    QVERIFY(wizard.newVaultButn()->isEnabled());
    QVERIFY(!ISUserManager::isRegistered());
}

void TestISWizardController::newVaultOnlyAfterTheOldIsKept()
{
    QVERIFY(orphanedVault(u"fern-2024"_s));
    const QString vault = ISVaultFolders::vaultFolder();
    ISWizardController wizard;
    RecordingDelegate delegate;
    wizard.setDelegate(&delegate);
    showAndActivate(&wizard);

    wizard.newVaultButn()->click();
    // The click has already returned while the alert is open, so the alert does not block; the
    // test can reach it from here.
    QMessageBox *alert = wizard.newVaultAlert();
    QVERIFY(alert);
    QCOMPARE(alert->text(),
             qtTrId("IDS_START_NEW_VAULT_CONFIRM").arg(QDir::toNativeSeparators(vault)));
    // Escape keeps everything as it is.
    QTest::keyClick(alert, Qt::Key_Escape);
    QTRY_VERIFY(!wizard.newVaultAlert());
    QVERIFY(delegate.calls.isEmpty());
    QVERIFY(wizard.isOpeningExistingVault());

    wizard.newVaultButn()->click();
    // Fetched again, because the pointer from the first round belongs to an alert that is gone.
    alert = wizard.newVaultAlert();
    QVERIFY(alert);
    // If no button carries this text, nothing is clicked and the wait below times out.
    for (QAbstractButton *button : alert->buttons())
        if (button->text() == qtTrId("IDS_START_NEW_VAULT_BUTTON"))
            button->click();
    QTRY_VERIFY(!wizard.newVaultAlert());

    // The owner closes what it keeps open in the folder first, and opens it again after.
    QCOMPARE(delegate.calls, (QStringList{u"will, vault there: yes"_s, u"did, vault there: no"_s}));
    QVERIFY(QFileInfo(delegate.kept + u"/vault.key"_s).isFile());
    // The old vault is kept beside its former place, in the same parent folder.
    QCOMPARE(QFileInfo(delegate.kept).absolutePath(), QFileInfo(vault).absolutePath());
    QCOMPARE(wizard.tipsField()->text(),
             qtTrId("IDS_WIZARD_VAULT_KEPT").arg(QDir::toNativeSeparators(delegate.kept)));
    QVERIFY(!wizard.isOpeningExistingVault());
    QVERIFY(!wizard.newVaultButn()->isVisible());
    QVERIFY(wizard.secureConfirmPasswordField()->isVisible());
    QCOMPARE(wizard.finishButn()->text(), qtTrId("IDS_FINISH"));

    QTest::keyClicks(wizard.securePasswordField(), u"new-one-1"_s);
    QTest::keyClicks(wizard.secureConfirmPasswordField(), u"new-one-1"_s);
    wizard.finishButn()->click();
    QTRY_COMPARE(delegate.finished, 1);
    // The new vault takes over the former path, and the kept one must still have its own key file
    // afterwards.
    QVERIFY(QFileInfo(vault + u"/vault.key"_s).isFile());
    QVERIFY(QFileInfo(delegate.kept + u"/vault.key"_s).isFile());
}

HF_WIDGETTEST_MAIN(TestISWizardController)
#include "tst_ISWizardController.moc"

#include "ISTestSandbox.h"

#include "platform/ISApplicationInfo.h"
#include "platform/ISCurrentUser.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISWizardController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct RecordingDelegate : ISWizardControllerDelegate
{
    void wizardFinished(ISWizardController *) override
    {
        ++finished;
        registeredWhenTold = ISUserManager::isRegisted();
    }
    int finished = 0;
    bool registeredWhenTold = false;
};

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
    void storeFailureKeepsWizard();
    void tabOrderAndTexts();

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
    QVERIFY(!ISUserManager::isRegisted());
}

void TestISWizardController::showAndActivate(QWidget *widget)
{
    widget->resize(640, 480);
    widget->show();
    QApplication::setActiveWindow(widget);
    QVERIFY(QTest::qWaitForWindowActive(widget));
}

void TestISWizardController::finishNeedsTwoLongEnoughInputs_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("both empty") << QString() << QString() << false;
    QTest::newRow("5 and 8") << u"abcde"_s << u"abcdefgh"_s << false;
    QTest::newRow("8 and 5") << u"abcdefgh"_s << u"abcde"_s << false;
    QTest::newRow("6 and 6") << u"abcdef"_s << u"abcdef"_s << true;
    QTest::newRow("6 and 7, different") << u"abcdef"_s << u"zzzzzzz"_s << true;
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
        QVERIFY(!ISUserManager::isRegisted());
}

void TestISWizardController::finish_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("stored");

    QTest::newRow("equal, 6") << u"abcdef"_s << u"abcdef"_s << true;
    QTest::newRow("equal, accented") << u"pässwörd"_s << u"pässwörd"_s << true;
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
    QCOMPARE(ISUserManager::isRegisted(), stored);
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
    QVERIFY(!ISUserManager::isRegisted());
    QVERIFY(wizard.passwordTipsField()->isVisible());
    QCOMPARE(wizard.passwordTipsField()->text(), qtTrId("IDS_PASSWORD_SAVE_FAILED"));
    QFile::remove(support);
}

void TestISWizardController::tabOrderAndTexts()
{
    ISWizardController wizard;
    showAndActivate(&wizard);
    wizard.setFocus();
    QCOMPARE(QApplication::focusWidget(), wizard.securePasswordField());
    QTest::keyClicks(wizard.securePasswordField(), u"abcdef"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), wizard.secureConfirmPasswordField());
    QTest::keyClicks(wizard.secureConfirmPasswordField(), u"abcdef"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), wizard.finishButn());

    QCOMPARE(wizard.welcomeField()->text(),
             qtTrId("IDS_WELCOME")
                 .arg(ISCurrentUser::loginName(), ISApplicationInfo::applicationName()));
    QVERIFY(wizard.welcomeField()->text().contains(ISApplicationInfo::applicationName()));
    QCOMPARE(wizard.securePasswordField()->echoMode(), QLineEdit::Password);
    QCOMPARE(wizard.secureConfirmPasswordField()->echoMode(), QLineEdit::Password);
    QCOMPARE(wizard.passwordLongField()->text(), qtTrId("IDS_PASSWORD_LENGTH"));
}

HF_WIDGETTEST_MAIN(TestISWizardController)
#include "tst_ISWizardController.moc"

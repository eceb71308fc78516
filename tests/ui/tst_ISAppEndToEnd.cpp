#include "ISTestSandbox.h"

#include "app/GuideWindowController.h"
#include "app/ISAppDelegate.h"
#include "app/ISWindow.h"
#include "catalogue/ISDataCenter.h"
#include "platform/ui/MLColoredButton.h"
#include "vault/ISUserManager.h"
#include "vault/ISUserSetting.h"
#include "vault/ISVaultConfig.h"
#include "vault/ui/ISChangePasswordWindowController.h"
#include "vault/ui/ISLockViewController.h"
#include "vault/ui/ISPasswordController.h"
#include "vault/ui/ISPasswordWindowController.h"
#include "vault/ui/ISWizardController.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kFirstPassword = u"abc123"_s;
const QString kNewPassword = u"fern-2024"_s;

// Records what the re-entry dialog answers.
class PasswordAnswers : public ISPasswordControllerDelegate
{
public:
    void passwordCorrect(ISPasswordController *controller) override
    {
        correctTags.append(controller->passwordTag());
    }
    void passwordCancel(ISPasswordController *controller) override
    {
        cancelTags.append(controller->passwordTag());
    }
    QList<qint64> correctTags;
    QList<qint64> cancelTags;
};

// One start of the application in this process: a delegate and its window, as main() makes
// them, with every error the store would present recorded instead.
// With recordErrors off, the alerts are the real ones.
struct Start
{
    explicit Start(bool recordErrors = true)
    {
        ISUserManager::sharedISUserManager().reload();
        delegate = std::make_unique<ISAppDelegate>();
        window = std::make_unique<ISWindow>();
        delegate->setWindow(window.get());
        window->setWindowDelegate(delegate.get());
        if (recordErrors)
            delegate->setErrorPresenter([this](const ISError &error) {
                errors.append(error);
                return false;
            });
        window->move(120, 80);
        window->show();
        QApplication::setActiveWindow(window.get());
        delegate->applicationDidFinishLaunching();
    }
    ~Start()
    {
        window->setWindowDelegate(nullptr);
        window.reset();
        delegate.reset();
    }

    std::unique_ptr<ISAppDelegate> delegate;
    std::unique_ptr<ISWindow> window;
    QList<ISError> errors;
};

QString keyFilePath()
{
    return QDir(ISUserManager::applicationFilesDirectory()).filePath(u"Hollowfern.USD"_s);
}

bool libraryShowing(const ISWindow &window)
{
    return window.viewIndex() == ISWindow::LibraryView && !window.isLocked() &&
           window.libraryController()->isVisible() && !window.lockViewController()->isVisible();
}

bool lockShowing(const ISWindow &window)
{
    return window.viewIndex() == ISWindow::LockView && window.isLocked() &&
           window.lockViewController()->isVisible() && !window.libraryController()->isVisible();
}

} // namespace

class TestISAppEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void userPath();
    void damagedKeyFileIsKeptAndTold_data();
    void damagedKeyFileIsKeptAndTold();

private:
    // Types the password on the lock screen and presses Return.
    static void typeOnLockScreen(ISWindow &window, const QString &password);
    // Waits until the fade to the library has ended.
    static bool unlock(ISWindow &window, const QString &password);
};

void TestISAppEndToEnd::initTestCase()
{
    ISVaultConfig::reset();
    GuideWindowController::setShowGuide(false);
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
}

void TestISAppEndToEnd::typeOnLockScreen(ISWindow &window, const QString &password)
{
    QLineEdit *field = window.lockViewController()->passwordField();
    field->clear();
    QTest::keyClicks(field, password);
    QTest::keyClick(field, Qt::Key_Return);
}

bool TestISAppEndToEnd::unlock(ISWindow &window, const QString &password)
{
    typeOnLockScreen(window, password);
    if (window.viewIndex() != ISWindow::LibraryView)
        return false;
    return QTest::qWaitFor([&window] { return libraryShowing(window); });
}

void TestISAppEndToEnd::userPath()
{
    QVERIFY(!QFile::exists(keyFilePath()));

    // First start: the wizard.
    {
        Start first;
        QVERIFY(QTest::qWaitForWindowExposed(first.window.get()));
        QVERIFY(first.errors.isEmpty());
        QVERIFY(ISDataCenter::sharedISDataCenter()->mainManagedObjectContext());
        ISWindow &window = *first.window;
        QCOMPARE(window.viewIndex(), qint64(ISWindow::WizardView));
        QVERIFY(window.isLocked());
        QVERIFY(window.wizardController()->isVisible());
        QVERIFY(!window.lockViewController());
        QVERIFY(!window.lockButn()->isVisible());
        QVERIFY(!window.importButn()->isVisible());

        ISWizardController *wizard = window.wizardController();
        QTest::keyClicks(wizard->securePasswordField(), kFirstPassword);
        QTest::keyClick(wizard->securePasswordField(), Qt::Key_Tab);
        QTest::keyClicks(wizard->secureConfirmPasswordField(), kFirstPassword);
        QTest::keyClick(wizard->secureConfirmPasswordField(), Qt::Key_Return);

        QVERIFY(libraryShowing(window));
        QVERIFY(!wizard->isVisible());
        QVERIFY(window.lockButn()->isVisible());
        QVERIFY(window.importButn()->isVisible());
        QVERIFY(QFile::exists(keyFilePath()));
        QVERIFY(ISUserManager::isRegisted());

        QSignalSpy terminated(first.delegate.get(), &ISAppDelegate::terminateNow);
        QVERIFY(window.close());
        QCOMPARE(terminated.count(), 1);
    }
    // The data center keeps no context of a closed start.
    QVERIFY(!ISDataCenter::sharedISDataCenter()->mainManagedObjectContext());

    // Second start: the lock screen with an empty focused field; the library exists, hidden.
    Start second;
    ISWindow &window = *second.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(second.errors.isEmpty());
    QVERIFY(lockShowing(window));
    QVERIFY(window.libraryController());
    QVERIFY(!window.wizardController());
    QLineEdit *field = window.lockViewController()->passwordField();
    QPushButton *unlockButton = window.lockViewController()->unlockButn();
    QVERIFY(field->text().isEmpty());
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QVERIFY(!window.lockButn()->isVisible());

    // Five characters keep Unlock disabled.
    QTest::keyClicks(field, kFirstPassword.left(5));
    QVERIFY(!unlockButton->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(lockShowing(window));

    // A wrong password shakes the window, which ends where it started.
    const QPoint start = window.pos();
    typeOnLockScreen(window, u"wrong-password"_s);
    auto *shake = window.findChild<QPropertyAnimation *>(u"ISShakeAnimation"_s);
    QVERIFY(shake);
    QCOMPARE(shake->targetObject(), &window);
    // It moves 1 % of the width to either side of where it stood, and back.
    const int dx = qRound(window.frameGeometry().width() * 0.01);
    QVERIFY(dx > 0);
    QSet<int> shakeXs;
    for (const QVariantAnimation::KeyValue &key : shake->keyValues()) {
        QCOMPARE(key.second.toPoint().y(), start.y());
        shakeXs.insert(key.second.toPoint().x());
    }
    QCOMPARE(shakeXs, QSet<int>({start.x() - dx, start.x(), start.x() + dx}));
    QCOMPARE(shake->keyValueAt(1.0).toPoint(), start);
    QSignalSpy shaken(shake, &QAbstractAnimation::finished);
    QTRY_COMPARE(shaken.count(), 1);
    QCOMPARE(window.pos(), start);
    QVERIFY(lockShowing(window));
    QCOMPARE(field->text(), u"wrong-password"_s);

    // The right one fades to the library; the vault stays locked until the fade ends.
    typeOnLockScreen(window, kFirstPassword);
    QCOMPARE(window.viewIndex(), qint64(ISWindow::LibraryView));
    QVERIFY(window.isLocked());
    QVERIFY(window.isFading());
    QVERIFY(!window.lockButn()->isVisible());
    QTRY_VERIFY(libraryShowing(window));
    QVERIFY(window.lockButn()->isVisible());

    // Lock returns to the lock screen: the buttons go at once, the fade follows.
    window.lockButn()->click();
    QCOMPARE(window.viewIndex(), qint64(ISWindow::LockView));
    QVERIFY(window.isLocked());
    QVERIFY(!window.lockButn()->isVisible());
    QTRY_VERIFY(lockShowing(window));
    QVERIFY(field->text().isEmpty());
    QTRY_COMPARE(QApplication::focusWidget(), field);

    // With lock-on-minimise on, minimising locks at once, without a fade.
    QVERIFY(unlock(window, kFirstPassword));
    ISUserSetting::setLockScreenOnWinMinimize(true);
    window.showMinimized();
    QVERIFY(lockShowing(window));
    QVERIFY(!window.isFading());
    ISUserSetting::setLockScreenOnWinMinimize(false);
    window.showNormal();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The re-entry dialog hands its tag back on cancel and on the right password.
    QVERIFY(unlock(window, kFirstPassword));
    PasswordAnswers answers;
    {
        ISPasswordController request;
        request.setPasswordTag(7);
        request.setDelegate(&answers);
        QVERIFY(request.inputPassword(&window));
        ISPasswordWindowController *dialog = request.passwordWindowController();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(!window.acceptsDrops());
        dialog->cancelButn()->click();
        QCOMPARE(answers.cancelTags, QList<qint64>{7});
        QVERIFY(answers.correctTags.isEmpty());
    }
    {
        ISPasswordController request;
        request.setPasswordTag(3);
        request.setDelegate(&answers);
        request.inputPassword(&window);
        ISPasswordWindowController *dialog = request.passwordWindowController();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->secureField()->insert(u"not-it-at-all"_s);
        dialog->okButn()->click();
        QVERIFY(answers.correctTags.isEmpty());
        QVERIFY(dialog->wrongPasswordField()->isVisible());
        dialog->secureField()->clear();
        dialog->secureField()->insert(kFirstPassword);
        dialog->okButn()->click();
        QCOMPARE(answers.correctTags, QList<qint64>{3});
        QCOMPARE(answers.cancelTags, QList<qint64>{7});
    }

    // The change dialog refuses a wrong current password and accepts a change.
    {
        ISChangePasswordWindowController dialog(&window);
        QSignalSpy ended(&dialog, &QDialog::finished);
        dialog.beginSheet();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.oldPasswordSecureField()->insert(u"wrong-current"_s);
        dialog.passwordSecureField()->insert(kNewPassword);
        dialog.verifyPasswordSecureField()->insert(kNewPassword);
        dialog.changePasswordButn()->click();
        QVERIFY(dialog.wrongPasswordField()->isVisible());
        QVERIFY(!dialog.resetAlert());
        QCOMPARE(ended.count(), 0);

        dialog.oldPasswordSecureField()->clear();
        dialog.oldPasswordSecureField()->insert(kFirstPassword);
        dialog.passwordSecureField()->clear();
        dialog.passwordSecureField()->insert(kNewPassword);
        dialog.verifyPasswordSecureField()->clear();
        dialog.verifyPasswordSecureField()->insert(kNewPassword);
        dialog.changePasswordButn()->click();
        QMessageBox *alert = dialog.resetAlert();
        QVERIFY(alert);
        alert->defaultButton()->click();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toInt(), 1);
    }

    // After the change only the new password unlocks.
    window.lock();
    QTRY_VERIFY(lockShowing(window));
    typeOnLockScreen(window, kFirstPassword);
    QVERIFY(lockShowing(window));
    QTRY_VERIFY(shake->state() == QAbstractAnimation::Stopped);
    QCOMPARE(window.pos(), start);
    QVERIFY(unlock(window, kNewPassword));
}

void TestISAppEndToEnd::damagedKeyFileIsKeptAndTold_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("truncated by one byte") << u"truncated"_s;
    QTest::newRow("a flipped bit") << u"flipped bit"_s;
    QTest::newRow("other bytes") << u"other bytes"_s;
    QTest::newRow("empty file") << u"empty"_s;
    QTest::newRow("other bytes, no free name to keep them") << u"no free name"_s;
}

void TestISAppEndToEnd::damagedKeyFileIsKeptAndTold()
{
    QFETCH(QString, damage);
    const QDir support(ISUserManager::applicationFilesDirectory());
    QDir(support).removeRecursively();
    ISUserManager &users = ISUserManager::sharedISUserManager();
    users.reload();
    QVERIFY(users.setUsername(u"someone"_s, kFirstPassword));
    QFile file(keyFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    if (damage == u"truncated")
        bytes.chop(1);
    else if (damage == u"flipped bit")
        bytes[5] = char(bytes.at(5) ^ 0x04);
    else if (damage == u"other bytes" || damage == u"no free name")
        bytes = QByteArray(bytes.size(), '\x5a');
    else
        bytes.clear();
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QStringList blockers;
    if (damage == u"no free name") {
        // Every name the next seconds could give is taken.
        const QDateTime now = QDateTime::currentDateTime();
        for (int second = 0; second < 3; ++second) {
            const QString stem =
                u"Hollowfern.USD.damaged-"_s + now.addSecs(second).toString(u"yyyy-MM-dd-HHmmss"_s);
            for (int number = 1; number <= 100; ++number) {
                blockers.append(number == 1 ? stem : stem + u'-' + QString::number(number));
                QFile blocker(support.filePath(blockers.constLast()));
                QVERIFY(blocker.open(QIODevice::WriteOnly));
            }
        }
    }

    // The alerts as the user sees them, answered as they come.
    QStringList alerts;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&alerts] {
        if (auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            alerts.append(alert->text());
            if (!alert->informativeText().isEmpty())
                alerts.append(alert->informativeText());
            alert->buttons().constFirst()->click();
        }
    });
    answer.start(20);
    Start start(false);
    answer.stop();

    // The start goes on to the wizard either way.
    QCOMPARE(start.window->viewIndex(), qint64(ISWindow::WizardView));
    QVERIFY(!ISUserManager::isRegisted());
    QVERIFY(QFileInfo(keyFilePath()).isFile());
    const QStringList kept =
        support.entryList({u"Hollowfern.USD.damaged-*"_s}, QDir::AllEntries | QDir::Hidden);
    if (damage == u"no free name") {
        // Left where it is, and never written over: no password can be set over it.
        QCOMPARE(alerts.size(), qsizetype(2));
        QCOMPARE(alerts.constFirst(), qtTrId("IDS_KEY_FILE_DAMAGED_NOT_KEPT"));
        QCOMPARE(alerts.constLast(), users.damagedKeyFileError());
        blockers.sort();
        QCOMPARE(kept, blockers);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        file.close();
        QVERIFY(!users.setUsername(u"someone"_s, kNewPassword));
        return;
    }
    if (bytes.isEmpty()) {
        QCOMPARE(alerts, QStringList());
        QCOMPARE(kept, QStringList());
        return;
    }
    QCOMPARE(kept.size(), qsizetype(1));
    const QString keptPath = support.filePath(kept.constFirst());
    QFile keptFile(keptPath);
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QCOMPARE(keptFile.readAll(), bytes);
    QCOMPARE(keptFile.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadUser | QFileDevice::WriteUser);
    QCOMPARE(
        alerts,
        QStringList{qtTrId("IDS_KEY_FILE_DAMAGED_KEPT").arg(QDir::toNativeSeparators(keptPath))});
    QVERIFY(alerts.constFirst().contains(kept.constFirst()));
}

HF_WIDGETTEST_MAIN(TestISAppEndToEnd)
#include "tst_ISAppEndToEnd.moc"

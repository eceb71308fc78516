/*
 * Drives the sheet that offers a new recovery key, first by itself and then through the Account
 * pane. The sheet stores its key only after the user has typed the key's last group, and the tests
 * confirm the outcome by trying a real recovery with the key's text. init() gives each test a
 * fresh account without a recovery key. The manager is shared by the whole process, so it has to
 * be reloaded whenever the files beneath it are replaced.
 */
#include "ISTestSandbox.h"

#include "app/ISPasswordPanel.h"
#include "vault/ISRecoveryKey.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISPasswordController.h"
#include "vault/ui/ISPasswordWindowController.h"
#include "vault/ui/ISRecoveryKeyWindowController.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"the password"_s;

// The key the sheet shows, as the user reads it off the screen.
QString shownKey(ISRecoveryKeyWindowController *sheet)
{
    return sheet->keyField()->text();
}

} // namespace

// The sheet that shows a new recovery key, and the Account pane that makes and removes it.
class TestISRecoveryKeyWindowController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void doneOnlyWithTheLastGroup();
    void cancelKeepsTheEarlierKey();
    void copyAndSave();
    void accountPane();

private:
    // One shared object for all tests, which is why init() must bring it back to a known state.
    ISUserManager &manager() { return ISUserManager::sharedISUserManager(); }
    // Whether the key file's wrap opens with this key.
    bool opens(const QString &key)
    {
        // The reload makes the answer depend on what was stored on disk. The name and password
        // handed to recover() are the ones init() set, so a successful recovery leaves the account
        // usable for the steps that follow.
        manager().reload();
        const bool recovered = manager().recover(key, u"someone"_s, kPassword, nullptr) ==
                               ISUserManager::RecoverResult::Recovered;
        return recovered;
    }
    // Types the password into the pane's password dialog; the recovery key sheet then opens.
    ISRecoveryKeyWindowController *enterPassword(ISPasswordPanel &pane);
};

// Qt Test runs this before each test function. Both folders go first and the reload comes after,
// so the manager does not hold on to the earlier account when setUsername() makes the new one.
void TestISRecoveryKeyWindowController::init()
{
    ISVaultConfig::reset();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    manager().reload();
    QVERIFY(manager().setUsername(u"someone"_s, kPassword));
}

void TestISRecoveryKeyWindowController::doneOnlyWithTheLastGroup()
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    std::optional<ISRecoveryKey> key = ISRecoveryKey::generate();
    // Taken before the key is moved into the sheet, as the optional's key must not be read
    // afterwards.
    const QString text = key->text();
    auto *sheet = new ISRecoveryKeyWindowController(std::move(*key), &window);
    QSignalSpy finished(sheet, &QDialog::finished);
    sheet->beginSheet();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QCOMPARE(shownKey(sheet), text);
    QVERIFY(!sheet->doneButn()->isEnabled());

    // Another group than the last: refused, nothing stored.
    sheet->lastGroupField()->setText(text.left(4));
    // Any typed group is enough to enable Done here; whether it is the right one is decided on the
    // click.
    QVERIFY(sheet->doneButn()->isEnabled());
    sheet->doneButn()->click();
    QVERIFY(sheet->errorField()->isVisible());
    QCOMPARE(sheet->errorField()->text(), qtTrId("IDS_RECOVERY_KEY_CONFIRM_WRONG"));
    // A refused group leaves the sheet open, so the user can try again.
    QCOMPARE(finished.count(), 0);
    QVERIFY(!manager().hasRecoveryKey());

    // Lower case is accepted for the last group, and Return does the same as a click on Done.
    sheet->lastGroupField()->setText(text.right(4).toLower());
    QTest::keyClick(sheet, Qt::Key_Return);
    QCOMPARE(finished.count(), 1);
    // The first argument of finished is the dialog's result: 1 for a stored key, 0 for a cancelled
    // sheet.
    QCOMPARE(finished.at(0).at(0).toInt(), 1);
    QVERIFY(manager().hasRecoveryKey());
    QVERIFY(opens(text));
}

void TestISRecoveryKeyWindowController::cancelKeepsTheEarlierKey()
{
    std::optional<ISRecoveryKey> earlier = ISRecoveryKey::generate();
    // Stored directly through the manager, without a sheet, so that there is a key to lose.
    QVERIFY(manager().setRecoveryKey(*earlier, nullptr));
    QWidget window;
    window.show();
    // The key passes through its text and back, so this also needs fromText() to accept what
    // text() writes.
    auto *sheet = new ISRecoveryKeyWindowController(
        *ISRecoveryKey::fromText(ISRecoveryKey::generate()->text()), &window);
    QSignalSpy finished(sheet, &QDialog::finished);
    sheet->beginSheet();
    const QString offered = shownKey(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    // The offered key is tried first: its refusal must also leave the earlier key working for the
    // next line.
    QVERIFY(!opens(offered));
    QVERIFY(opens(earlier->text()));
}

void TestISRecoveryKeyWindowController::copyAndSave()
{
    QWidget window;
    window.show();
    auto *sheet = new ISRecoveryKeyWindowController(*ISRecoveryKey::generate(), &window);
    sheet->beginSheet();
    const QString text = shownKey(sheet);

    sheet->copyButn()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), text);

    QTemporaryDir folder;
    const QString path = folder.filePath(u"key.txt"_s);
    QVERIFY(sheet->saveToFile(path));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Looks for the key within the file, which may hold other words around it.
    QVERIFY(QString::fromUtf8(saved.readAll()).contains(text));
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 0777), 0600);
    // Never through a link the user did not mean.
    const QString link = folder.filePath(u"link.txt"_s);
    // The link points to a file that does not exist. Following it would create elsewhere.txt, so
    // the save must fail and that file must still be absent.
    QVERIFY(QFile::link(folder.filePath(u"elsewhere.txt"_s), link));
    QVERIFY(!sheet->saveToFile(link));
    QVERIFY(sheet->errorField()->isVisible());
    QVERIFY(!QFile::exists(folder.filePath(u"elsewhere.txt"_s)));

    // Save as Text File… asks where, window-modal on the sheet.
    sheet->saveButn()->click();
    QVERIFY(sheet->savePanel());
    QCOMPARE(sheet->savePanel()->windowModality(), Qt::WindowModal);
    sheet->savePanel()->reject();
    // The panel need not be gone as soon as reject() returns, so this lets events run until it is.
    QTRY_VERIFY(!sheet->savePanel());
}

// Returns null if the password dialog is not there or the key sheet does not appear in time;
// callers check the result before using it.
ISRecoveryKeyWindowController *
TestISRecoveryKeyWindowController::enterPassword(ISPasswordPanel &pane)
{
    ISPasswordController *asking = pane.passwordController();
    if (!asking || !asking->passwordWindowController())
        return nullptr;
    ISPasswordWindowController *dialog = asking->passwordWindowController();
    dialog->secureField()->setText(kPassword);
    dialog->okButn()->click();
    // The sheet does not have to open within the click, so events are processed until the pane
    // reports it.
    if (!QTest::qWaitFor([&pane] { return pane.recoveryKeyWindowController() != nullptr; }))
        return nullptr;
    return pane.recoveryKeyWindowController();
}

// Takes one pane through its whole cycle: no key, a first key, a replacement and a removal. Each
// stage relies on the state the one before it left.
void TestISRecoveryKeyWindowController::accountPane()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *pane = new ISPasswordPanel(&window);
    layout->addWidget(pane);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(pane->createRecoveryKeyButn()->text(), qtTrId("IDS_CREATE_RECOVERY_KEY"));
    QVERIFY(pane->recoveryWarningField()->isVisible());
    QCOMPARE(pane->recoveryWarningField()->text(), qtTrId("IDS_NO_RECOVERY_KEY_WARNING"));
    QVERIFY(!pane->removeRecoveryKeyButn()->isVisible());

    // The password first, then the key.
    pane->createRecoveryKeyButn()->click();
    ISRecoveryKeyWindowController *sheet = enterPassword(*pane);
    QVERIFY(sheet);
    const QString first = shownKey(sheet);
    sheet->lastGroupField()->setText(first.right(4));
    sheet->doneButn()->click();
    // Waits for the pane to let go of the sheet before looking at the warning and the buttons.
    QTRY_VERIFY(!pane->recoveryKeyWindowController());
    QVERIFY(pane->recoveryWarningField()->isHidden());
    QVERIFY(pane->removeRecoveryKeyButn()->isVisible());

    // A new key replaces the old one: said before anything else.
    pane->createRecoveryKeyButn()->click();
    QMessageBox *question = pane->alert();
    QVERIFY(question);
    QCOMPARE(question->text(), qtTrId("IDS_RECOVERY_KEY_REPLACE_QUESTION"));
    // The password is not asked for while the question is still open.
    QVERIFY(!pane->passwordController());
    // The first button is the one that agrees; the password dialog follows it.
    question->buttons().at(0)->click();
    sheet = enterPassword(*pane);
    QVERIFY(sheet);
    const QString second = shownKey(sheet);
    sheet->lastGroupField()->setText(second.right(4));
    sheet->doneButn()->click();
    QTRY_VERIFY(!pane->recoveryKeyWindowController());

    // Removed after a question.
    pane->removeRecoveryKeyButn()->click();
    question = pane->alert();
    QVERIFY(question);
    QCOMPARE(question->text(), qtTrId("IDS_RECOVERY_KEY_REMOVE_QUESTION"));
    // Agreeing removes the key with no password dialog in between, and the warning returns as the
    // sign that it is done.
    question->buttons().at(0)->click();
    QTRY_VERIFY(pane->recoveryWarningField()->isVisible());
    QVERIFY(!manager().hasRecoveryKey());
    // Beyond the manager's own flag, the last key must no longer recover the account.
    QVERIFY(!opens(second));
}

HF_WIDGETTEST_MAIN(TestISRecoveryKeyWindowController)
#include "tst_ISRecoveryKeyWindowController.moc"

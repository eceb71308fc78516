/*
 * Drives the vault backup command over a plain window: a folder is chosen in the panel, a progress
 * sheet follows, and an alert gives the result. Vault, folders and window are made fresh for each
 * test by init(). Tests that must act in the middle of a backup set s_holdAtVerify, install
 * holdAtVerify() as the step hook, wait for s_atVerify, act, and then clear the hold. A hold left
 * on would keep the backup spinning, so cleanup() clears it as well.
 */
#include "ISCheckTestVault.h"
#include "ISTestSandbox.h"
#include "operations/ui/ISProgressWindowController.h"
#include "operations/ui/ISVaultBackupController.h"
#include "vault/ISUserManager.h"
#include "vault/ISUserSetting.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// The hook waits on this while the test goes on, so both flags are shared between threads and must
// be atomic.
std::atomic<bool> s_holdAtVerify{false};
std::atomic<bool> s_atVerify{false};

// Holds the backup as its verification begins until let go.
void holdAtVerify(ISVaultBackup::Step step)
{
    if (step != ISVaultBackup::Step::Verify)
        return;
    // Told before the wait: a test clears the hold only after it has seen this flag, so the other
    // order would hang.
    s_atVerify.store(true);
    while (s_holdAtVerify.load())
        QThread::msleep(5);
}

} // namespace

// The Back Up Vault command's sheets over a window: the folder panel, the progress with Stop,
// the result; a lock ends the sheets and the backup runs on.
class TestISVaultBackupController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void backupShowsWhatItDid();
    void refusedFolderSaysWhy();
    void stopLeavesNothing();
    void lockShowsNothingMoreAndTheBackupFinishes();
    void problemsWhileLockedAreShownAfterTheUnlock();

private:
    // Starts the command and chooses the folder in its panel.
    ISVaultBackupController *chooseFolder(const QString &folder);

    // Renewed by init() and let go by cleanup() in the order window, vault, folders, so that the
    // sheets are gone before what they work on.
    std::unique_ptr<ISCheckTestVault> m_vault;
    std::unique_ptr<QTemporaryDir> m_folders;
    std::unique_ptr<QWidget> m_window;
};

void TestISVaultBackupController::initTestCase()
{
    // The user is registered once for all tests; init() replaces the catalogue and the vault
    // object but not the user.
    QString error;
    QVERIFY2(
        ISUserManager::sharedISUserManager().setUsername(u"someone"_s, u"fern-sheets"_s, &error),
        qPrintable(error));
}

void TestISVaultBackupController::init()
{
    const QString vaultFolder = ISUserManager::databaseFilesDirectory();
    // The catalogue goes together with its SQLite side files, since a log left from the last test
    // could be replayed into the new one. A file that is not there is no failure here.
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(vaultFolder + u"/Hollowfern3.storedata"_s + suffix);
    m_vault = std::make_unique<ISCheckTestVault>(vaultFolder);
    QVERIFY(m_vault->main());
    // backupShowsWhatItDid() counts on these 2 photos in the text of the alert.
    QCOMPARE(m_vault->importPhotos(2).size(), 2);
    m_folders = std::make_unique<QTemporaryDir>();
    m_window = std::make_unique<QWidget>();
    m_window->resize(640, 480);
    m_window->show();
}

void TestISVaultBackupController::cleanup()
{
    // Comes first, so that a backup still held by a failed test can run on before the window and
    // the vault go.
    s_holdAtVerify.store(false);
    ISVaultBackup::setStepHook(nullptr);
    m_window.reset();
    // Carries out deletions queued by deleteLater() now, while the vault still exists, instead of
    // at some later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_vault.reset();
    m_folders.reset();
}

// Gives null when the panel does not show. The controller deletes itself when the command is over,
// so callers keep the result in a QPointer.
ISVaultBackupController *TestISVaultBackupController::chooseFolder(const QString &folder)
{
    auto *controller = new ISVaultBackupController(m_window.get());
    controller->begin();
    QFileDialog *panel = controller->folderPanel();
    if (!panel || !panel->isVisible())
        return nullptr;
    QDir().mkpath(folder);
    // The panel is set to the parent and the folder picked inside it, so for a path ending in
    // Backup it is Backup itself that is chosen.
    panel->setDirectory(QFileInfo(folder).absolutePath());
    panel->selectFile(folder);
    // QFileDialog::accept() is protected; the call through the public QDialog::accept() still
    // reaches it, being virtual.
    static_cast<QDialog *>(panel)->accept();
    return controller;
}

void TestISVaultBackupController::backupShowsWhatItDid()
{
    const QString folder = m_folders->filePath(u"Backup"_s);
    QPointer<ISVaultBackupController> controller = chooseFolder(folder);
    QVERIFY(controller);
    QVERIFY(controller->progressSheet());
    QTRY_VERIFY(controller->resultAlert() && controller->resultAlert()->isVisible());
    QVERIFY(!controller->progressSheet());
    // The 2 picks the plural form; 5, 0 and 0 then fill the placeholders from the lowest number
    // up.
    QCOMPARE(controller->resultAlert()->text(), qtTrId("IDS_BACKUP_DONE", 2).arg(5).arg(0).arg(0));
    QVERIFY(QFileInfo::exists(folder + u"/backup.manifest"_s));
    // Remembered in Hollowfern's settings, and the next panel starts there.
    QCOMPARE(ISUserSetting::lastBackupFolder(), folder);
    QVERIFY(!QSettings(QSettings::UserScope, u"QtProject"_s).allKeys().join(u' ').contains(folder));
    // Dismissing the alert ends the command, and the controller is deleted a little later.
    controller->resultAlert()->buttons().first()->click();
    QTRY_VERIFY(!controller);

    auto *next = new ISVaultBackupController(m_window.get());
    next->begin();
    QVERIFY(next->folderPanel());
    QCOMPARE(next->folderPanel()->directory().absolutePath(), folder);
    // Ends the second command with no folder chosen, so that it starts no backup.
    next->abandon();
}

void TestISVaultBackupController::refusedFolderSaysWhy()
{
    const QString folder = m_folders->filePath(u"Letters"_s);
    QVERIFY(QDir().mkpath(folder));
    // One foreign file is enough for a refusal, which comes before any progress sheet or written
    // package.
    QFile other(folder + u"/letter.txt"_s);
    QVERIFY(other.open(QIODevice::WriteOnly));
    QPointer<ISVaultBackupController> controller = chooseFolder(folder);
    QVERIFY(controller);
    QVERIFY(!controller->progressSheet());
    QTRY_VERIFY(controller->resultAlert() && controller->resultAlert()->isVisible());
    QVERIFY(controller->resultAlert()->text().contains(QDir::toNativeSeparators(folder)));
    QVERIFY(!QFileInfo::exists(folder + u"/ISF.package"_s));
}

void TestISVaultBackupController::stopLeavesNothing()
{
    // An earlier test may have left this true, and the wait below would then pass before the
    // backup had got there.
    s_atVerify.store(false);
    s_holdAtVerify.store(true);
    ISVaultBackup::setStepHook(&holdAtVerify);
    const QString folder = m_folders->filePath(u"Backup"_s);
    QPointer<ISVaultBackupController> controller = chooseFolder(folder);
    QVERIFY(controller && controller->progressSheet());
    QTRY_VERIFY(s_atVerify.load());
    // Stop comes while the backup is held, so the backup can't finish first.
    controller->progressSheet()->cancel();
    s_holdAtVerify.store(false);
    QTRY_VERIFY(controller->resultAlert() && controller->resultAlert()->isVisible());
    QCOMPARE(controller->resultAlert()->text(), qtTrId("IDS_BACKUP_STOPPED"));
    QVERIFY(!QFileInfo::exists(folder + u"/Hollowfern3.storedata"_s));
}

void TestISVaultBackupController::lockShowsNothingMoreAndTheBackupFinishes()
{
    s_atVerify.store(false);
    s_holdAtVerify.store(true);
    ISVaultBackup::setStepHook(&holdAtVerify);
    const QString folder = m_folders->filePath(u"Backup"_s);
    QPointer<ISVaultBackupController> controller = chooseFolder(folder);
    QVERIFY(controller);
    // Attached while the held verification is still ahead, so the signal can't be missed.
    QSignalSpy finished(controller->vaultBackup(), &ISVaultBackup::finished);
    QTRY_VERIFY(s_atVerify.load());
    controller->abandon();
    QVERIFY(!controller->progressSheet());
    s_holdAtVerify.store(false);
    // The controller outlives abandon() until the backup has ended. The spy keeps its own record
    // and can be read afterwards.
    QTRY_VERIFY(!controller);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<ISVaultBackupResult>().outcome,
             ISVaultBackupResult::Outcome::Done);
    // A closed sheet may still exist as a child of the window, so what counts is whether one is
    // visible.
    const QList<QDialog *> dialogs = m_window->findChildren<QDialog *>();
    for (const QDialog *dialog : dialogs)
        QVERIFY2(!dialog->isVisible(), qPrintable(dialog->objectName()));
    QVERIFY(QFileInfo::exists(folder + u"/backup.manifest"_s));
}

void TestISVaultBackupController::problemsWhileLockedAreShownAfterTheUnlock()
{
    // A photo's thumbnail gone from the vault: the backup ends with a problem.
    const QStringList ids = m_vault->importPhotos(1);
    QCOMPARE(ids.size(), 1);
    QVERIFY(QFile::remove(ISCheckTestVault::thumbnailPath(ids[0])));
    s_atVerify.store(false);
    s_holdAtVerify.store(true);
    ISVaultBackup::setStepHook(&holdAtVerify);
    QPointer<ISVaultBackupController> controller = chooseFolder(m_folders->filePath(u"Backup"_s));
    QVERIFY(controller);
    QSignalSpy finished(controller->vaultBackup(), &ISVaultBackup::finished);
    QSignalSpy unseen(controller.data(), &ISVaultBackupController::endedUnseen);
    QTRY_VERIFY(s_atVerify.load());
    controller->abandon();
    s_holdAtVerify.store(false);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().value<ISVaultBackupResult>().outcome,
             ISVaultBackupResult::Outcome::DoneWithProblems);
    // Nothing over the lock screen; the result is handed over for the unlock.
    QTRY_COMPARE(unseen.size(), 1);
    // Whether the controller is already deleted here is left open; either way there must be no
    // alert.
    QVERIFY(!controller || !controller->resultAlert());
    const auto result = unseen.first().first().value<ISVaultBackupResult>();
    QCOMPARE(result.outcome, ISVaultBackupResult::Outcome::DoneWithProblems);

    // This controller starts no backup and just shows the finished result, which was copied out of
    // the spy.
    QPointer<ISVaultBackupController> shown = new ISVaultBackupController(m_window.get());
    shown->showResult(result);
    QVERIFY(shown->resultAlert() && shown->resultAlert()->isVisible());
    QVERIFY2(shown->resultAlert()->detailedText().contains(ids[0]),
             qPrintable(shown->resultAlert()->detailedText()));
    shown->resultAlert()->buttons().first()->click();
    QTRY_VERIFY(!shown);
}

HF_WIDGETTEST_MAIN(TestISVaultBackupController)
#include "tst_ISVaultBackupController.moc"

/*
 * Takes the application window through one long story: a vault is made in the wizard, three photos
 * are imported, one photo file is deleted, and Check Vault finds and repairs the loss. Then a byte
 * is changed in one photo file and in one thumbnail, and a second check must tell the two apart.
 * Each step builds on the one before, so all of it is a single test. Work that ends later is
 * waited for by polling, mostly with a limit of 20 seconds.
 */
#include "ISImportTestHelpers.h"
#include "ISTestSandbox.h"
#include "app/GuideWindowController.h"
#include "app/ISAppDelegate.h"
#include "app/ISWindow.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISPhotoFile.h"
#include "library/ui/ISLibraryViewController.h"
#include "operations/ISImportController.h"
#include "operations/ISImportControllerDelegate.h"
#include "operations/ui/ISVaultCheckController.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISWizardController.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Turns the end of an import into a flag that the test can poll. It must outlive the controller
// that calls it, which is why the test declares it before the controller.
class ImportDone : public ISImportControllerDelegate
{
public:
    void importFinished(ISImportController *) override { finished = true; }
    bool finished = false;
};

} // namespace

// Check Vault… in the running application: a photo whose file is gone is found, removed after
// the confirmation, and the library shows the photos that are left.
class TestISCheckVaultEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void repairReloadsTheLibrary();
};

// Leaves no user and no vault behind, so that the launch leads to the wizard and not to the lock
// screen.
void TestISCheckVaultEndToEnd::initTestCase()
{
    ISVaultConfig::reset();
    GuideWindowController::setShowGuide(false);
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
}

void TestISCheckVaultEndToEnd::repairReloadsTheLibrary()
{
    ISUserManager::sharedISUserManager().reload();
    ISAppDelegate delegate;
    ISWindow window;
    delegate.setWindow(&window);
    window.setWindowDelegate(&delegate);
    window.show();
    delegate.applicationDidFinishLaunching();

    // A new vault, through the wizard.
    ISWizardController *wizard = window.wizardController();
    QVERIFY(wizard);
    QTest::keyClicks(wizard->securePasswordField(), u"abc123"_s);
    QTest::keyClicks(wizard->secureConfirmPasswordField(), u"abc123"_s);
    QTest::keyClick(wizard->secureConfirmPasswordField(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(window.viewIndex() == ISWindow::LibraryView && !window.isLocked(),
                             20000);

    // Three photos imported, then one photo file lost.
    QTemporaryDir sources;
    QList<QUrl> urls;
    for (int i = 0; i < 3; ++i) {
        const QString path = sources.filePath(u"photo-%1.jpg"_s.arg(i));
        QVERIFY(ISImportTest::writeJpeg(path, 40, 30, i));
        urls.append(QUrl::fromLocalFile(path));
    }
    ImportDone done;
    ISImportController import;
    import.setDelegate(&done);
    import.import(urls, false);
    QTRY_VERIFY_WITH_TIMEOUT(done.finished, 20000);
    ISLibraryViewController *library = window.libraryController()->libraryViewController();
    library->reload(0);
    QTRY_COMPARE_WITH_TIMEOUT(library->mediaArrayController()->count(), 3, 20000);
    const QList<ISPhotoFile *> records =
        ISDataCenter::sharedISDataCenter()->mainManagedObjectContext()->fetch<ISPhotoFile>();
    QCOMPARE(records.size(), 3);
    // Copied now, because the repair removes the record and its pointer must not be used
    // afterwards.
    const QString lost = records[1]->fileID();
    // The file goes without the application being told: the record stays, and that mismatch is
    // what the check has to find.
    QVERIFY(QFile::remove(records[1]->filePath()));

    QAction *check = window.menuItem(ISMenuAction::CheckVault);
    QVERIFY(check->isEnabled());
    check->trigger();
    // Asked for again after each trigger, since closing the report ends the controller and leaves
    // this null.
    ISVaultCheckController *controller = window.vaultCheckController();
    QVERIFY(controller);
    QTRY_VERIFY_WITH_TIMEOUT(controller->reportWindow() && controller->reportWindow()->isVisible(),
                             20000);
    ISVaultCheckReportWindow *report = controller->reportWindow();
    QCOMPARE(report->report().findings.size(), 1);
    QCOMPARE(report->report().findings[0].fileID, lost);

    QTest::mouseClick(report->repairButton(), Qt::LeftButton);
    // The click returns while the question is still open, so the test can go on and press its
    // button.
    QMessageBox *confirmation = controller->removeConfirmation();
    QVERIFY(confirmation);
    QTest::mouseClick(confirmation->findChild<QPushButton *>(u"removeButton"_s), Qt::LeftButton);

    // The check after the repair finds the vault sound, and the library shows the two left.
    QTRY_VERIFY_WITH_TIMEOUT(report->isVisible() && !controller->vaultCheck()->isRunning() &&
                                 report->report().isSound(),
                             20000);
    // The test does not call reload() this time. The count can fall from three to two only if the
    // repair makes the library reload.
    QTRY_COMPARE_WITH_TIMEOUT(library->mediaArrayController()->count(), 2, 20000);
    QVERIFY(!ISDataCenter::sharedISDataCenter()->queryPhotoFile(
        lost, ISDataCenter::sharedISDataCenter()->mainManagedObjectContext()));
    QTest::mouseClick(report->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.vaultCheckController());
    QVERIFY(check->isEnabled());

    // The photos are sealed: one byte changed deep in a photo file or a thumbnail is found.
    const QList<ISPhotoFile *> left =
        ISDataCenter::sharedISDataCenter()->mainManagedObjectContext()->fetch<ISPhotoFile>();
    QCOMPARE(left.size(), 2);
    for (const ISPhotoFile *record : left)
        QCOMPARE(record->fileFormat(), int(ISMediaCipher::Sealed));
    // Turns one bit of the middle byte, as in 0x41 becoming 0x61, and keeps the length, so the
    // size of the file gives nothing away. The file must not be empty. A failing QVERIFY leaves
    // only this lambda.
    const auto flip = [](const QString &path) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
        QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
    };
    // Two different photos are hit, one in its file and one in its thumbnail, so one finding of
    // each kind is expected.
    flip(left[0]->filePath());
    flip(left[1]->fileThumbnail());
    check->trigger();
    controller = window.vaultCheckController();
    QVERIFY(controller);
    QTRY_VERIFY_WITH_TIMEOUT(controller->reportWindow() && controller->reportWindow()->isVisible(),
                             20000);
    // A copy, so that it does not depend on the report window that is closed below.
    const ISVaultCheckReport flipped = controller->reportWindow()->report();
    QCOMPARE(flipped.findings.size(), 2);
    QCOMPARE(flipped.count(ISVaultCheckFinding::PayloadDamaged), 1);
    QCOMPARE(flipped.count(ISVaultCheckFinding::ThumbnailDamaged), 1);
    QTest::mouseClick(controller->reportWindow()->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.vaultCheckController());

    // The window is destroyed before the delegate; from here on its teardown has no delegate to
    // call.
    window.setWindowDelegate(nullptr);
}

HF_WIDGETTEST_MAIN(TestISCheckVaultEndToEnd)

#include "tst_ISCheckVaultEndToEnd.moc"

/*
 * Drives the vault check command over a plain window, from the progress sheet to the report and on
 * to a repair with its question. Each test has its own temporary store, which damage() can spoil
 * in known ways so that the counts in the report are predictable. The tests for Stop and for the
 * lock put a Gate into the check's photo hook before they start it, wait until the check stands at
 * a photo, act, and then hand out permits. The others start through begin() and pick up the result
 * with waitForReport().
 */
#include "ISCheckTestVault.h"
#include "ISTestSandbox.h"
#include "operations/ui/ISProgressWindowController.h"
#include "operations/ui/ISVaultCheckController.h"
#include "operations/ui/ISVaultCheckReportWindow.h"
#include "platform/ui/ISModalSheets.h"
#include "vault/ISMediaKey.h"
#include "vault/ISVaultFolders.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using Finding = ISVaultCheckFinding;

namespace {

// Holds the check before each photo until let go; lets it go for good when the test ends, also
// when the test fails.
struct Gate
{
    // Gains a permit for each photo the check has come to; the test polls it to know that the
    // check is being held.
    QSemaphore reached;
    // The check takes one permit from here per photo and blocks while there is none.
    QSemaphore proceed;
    // A thousand permits are far more than the 2 or 3 photos imported here, so the check can't
    // block again.
    ~Gate() { proceed.release(1000); }
    std::function<void(qint64)> hook()
    {
        // The function keeps a pointer to this gate, so the gate has to be there for as long as
        // photos pass through it.
        return [this](qint64) {
            // Reported before blocking; the other way round the test would wait for the check and
            // the check for the test.
            reached.release();
            proceed.acquire();
        };
    }
};

} // namespace

// The Check Vault command's sheets over a window: progress with Stop, the report, and a repair
// that asks before it removes photos.
class TestISVaultCheckController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reportShowsCountsAndCopies();
    void stopEndsTheCheck();
    void lockShowsNothingMore();
    void repairAsksBeforeRemoving_data();
    void repairAsksBeforeRemoving();

private:
    // Starts the command over the window; null when it did not start.
    ISVaultCheckController *begin();
    // The report window once the check has ended.
    ISVaultCheckReportWindow *waitForReport(ISVaultCheckController *controller);

    std::unique_ptr<QTemporaryDir> m_storeDir;
    std::unique_ptr<ISCheckTestVault> m_vault;
    std::unique_ptr<QWidget> m_window;
};

void TestISVaultCheckController::initTestCase()
{
    // Done once for all tests: init() makes a new store each time but installs no key.
    QVERIFY(ISCheckTestVault::installVaultKey());
}

void TestISVaultCheckController::init()
{
    m_storeDir = std::make_unique<QTemporaryDir>();
    // The vault lives in the temporary folder, so cleanup() lets the vault go before the folder is
    // removed.
    m_vault = std::make_unique<ISCheckTestVault>(m_storeDir->path());
    QVERIFY(m_vault->main());
    m_window = std::make_unique<QWidget>();
    m_window->resize(800, 600);
    m_window->show();
}

void TestISVaultCheckController::cleanup()
{
    m_window.reset();
    // Controllers and sheets queued for deletion go now, before the vault they were working on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_vault.reset();
    m_storeDir.reset();
}

ISVaultCheckController *TestISVaultCheckController::begin()
{
    auto *controller = new ISVaultCheckController(m_window.get());
    QString error;
    // A command that did not start is deleted here and its reason printed, so a test sees no more
    // than a null pointer.
    if (!controller->begin(&error)) {
        qWarning("%s", qPrintable(error));
        delete controller;
        return nullptr;
    }
    return controller;
}

ISVaultCheckReportWindow *
TestISVaultCheckController::waitForReport(ISVaultCheckController *controller)
{
    // A visible report is not enough: while a check is running, as after a repair, the window on
    // screen may not hold the final findings yet.
    const auto shown = [controller] {
        return controller->reportWindow() && controller->reportWindow()->isVisible() &&
               !controller->vaultCheck()->isRunning();
    };
    // Waits up to 20 seconds and gives null if the report has not come by then.
    return QTest::qWaitFor(shown, 20000) ? controller->reportWindow() : nullptr;
}

void TestISVaultCheckController::reportShowsCountsAndCopies()
{
    // Spoils the store and names the ids involved. An empty soundPhoto is taken as a sign that
    // this did not work.
    const ISCheckTestVault::Damage damage = m_vault->damage();
    QVERIFY(!damage.soundPhoto.isEmpty());
    QPointer<ISVaultCheckController> controller = begin();
    QVERIFY(controller);
    QVERIFY(controller->progressSheet());
    QCOMPARE(controller->progressSheet()->windowModality(), Qt::WindowModal);

    ISVaultCheckReportWindow *report = waitForReport(controller);
    QVERIFY(report);
    QVERIFY(!controller->progressSheet());
    QCOMPARE(report->windowModality(), Qt::WindowModal);
    // The list has one row per kind, and the row number is the kind, so the loop can look up each
    // count directly.
    QCOMPARE(report->countsView()->topLevelItemCount(), Finding::kKindCount);
    for (int kind = 0; kind < Finding::kKindCount; ++kind) {
        // The damage causes one finding of each of these five kinds; the remaining kinds must be
        // listed with 0.
        const int expected = kind == Finding::PayloadMissing || kind == Finding::PayloadDamaged ||
                                     kind == Finding::ThumbnailMissing ||
                                     kind == Finding::OrphanPayload ||
                                     kind == Finding::MembershipPhotoMissing
                                 ? 1
                                 : 0;
        QCOMPARE(report->countsView()->topLevelItem(kind)->text(1), QString::number(expected));
    }
    const QString listed = report->reportText()->toPlainText();
    for (const QString &id : {damage.missingPayload, damage.truncatedPayload,
                              damage.missingThumbnail, damage.orphanPayload, damage.missingMember})
        QVERIFY2(listed.contains(id), qPrintable(listed));
    QVERIFY(!listed.contains(damage.soundPhoto));
    QVERIFY(report->reportText()->isReadOnly());
    QVERIFY(report->repairButton()->isEnabled());

    // Emptied first, so that text from earlier can't be taken for the copied report.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(report->copyButton(), Qt::LeftButton);
    // The findings by name, without where the vault lies.
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied, report->report().text(false));
    for (const QString &id : {damage.missingPayload, damage.truncatedPayload,
                              damage.missingThumbnail, damage.orphanPayload, damage.missingMember})
        QVERIFY2(copied.contains(id), qPrintable(copied));
    // The folder has to be in the text on screen, or its absence from the copy would prove
    // nothing.
    QVERIFY(listed.contains(ISVaultFolders::vaultFolder()));
    QVERIFY2(!copied.contains(ISVaultFolders::vaultFolder()), qPrintable(copied));
    QVERIFY(!copied.contains(QDir::homePath()));

    QSignalSpy finished(controller.data(), &ISVaultCheckController::finished);
    QTest::mouseClick(report->closeButton(), Qt::LeftButton);
    // The signal comes within the click itself, while the deletion of the controller follows later
    // and is waited for.
    QCOMPARE(finished.size(), 1);
    QTRY_VERIFY(!controller);
}

void TestISVaultCheckController::stopEndsTheCheck()
{
    QCOMPARE(m_vault->importPhotos(3).size(), 3);
    Gate gate;
    auto *controller = new ISVaultCheckController(m_window.get());
    // The hook has to be in place before the check starts, which is why begin() of this class is
    // not used here.
    controller->vaultCheck()->setBeforePhotoHook(gate.hook());
    QString error;
    QVERIFY(controller->begin(&error));
    QTRY_VERIFY(gate.reached.available() > 0);
    ISProgressWindowController *sheet = controller->progressSheet();
    QVERIFY(sheet && sheet->isVisible());
    QTest::mouseClick(sheet->stopButn(), Qt::LeftButton);
    // Stop was pressed while the check was held. Ten permits cover the 3 photos, so from here on
    // nothing but Stop cuts the check short.
    gate.proceed.release(10);

    ISVaultCheckReportWindow *report = waitForReport(controller);
    QVERIFY(report);
    QVERIFY(report->report().stopped);
    QVERIFY(report->summaryLabel()->text().contains(qtTrId("IDS_CHECK_REPORT_STOPPED")));
    // A partial report is no ground for a repair.
    QVERIFY(!report->repairButton()->isEnabled());
    report->done(0);
}

void TestISVaultCheckController::lockShowsNothingMore()
{
    QCOMPARE(m_vault->importPhotos(2).size(), 2);
    Gate gate;
    QPointer<ISVaultCheckController> controller = new ISVaultCheckController(m_window.get());
    controller->vaultCheck()->setBeforePhotoHook(gate.hook());
    QSignalSpy finished(controller.data(), &ISVaultCheckController::finished);
    QString error;
    QVERIFY(controller->begin(&error));
    QTRY_VERIFY(gate.reached.available() > 0);

    // What the window does when it locks.
    controller->abandon();
    ISModalSheets::endAll();
    // Let go only after the lock, so the check ends with nobody there to see it; it must still
    // report finished once and then go.
    gate.proceed.release(10);
    QTRY_COMPARE(finished.size(), 1);
    QTRY_VERIFY(!controller);
    // Sheets are top-level widgets of their own, so a search of the window's visible area would
    // not find one left behind.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible() || widget == m_window.get(),
                 qPrintable(widget->objectName()));
}

void TestISVaultCheckController::repairAsksBeforeRemoving_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("photosLeft");   // records after the repair
    QTest::addColumn<int>("findingsLeft"); // in the check after the repair
    // Cancel leaves the 4 records and all 5 findings. Keep ends with 5 records and 2 findings left
    // over. Remove ends with 3 records, the 2 named in the question fewer than keep, and with a
    // sound vault.
    QTest::newRow("remove") << u"removeButton"_s << 3 << 0;
    QTest::newRow("keep") << u"keepButton"_s << 5 << 2;
    QTest::newRow("cancel") << u"cancelButton"_s << 4 << 5;
}

void TestISVaultCheckController::repairAsksBeforeRemoving()
{
    QFETCH(QString, answer);
    QFETCH(int, photosLeft);
    QFETCH(int, findingsLeft);
    QVERIFY(!m_vault->damage().soundPhoto.isEmpty());
    QPointer<ISVaultCheckController> controller = begin();
    QVERIFY(controller);
    ISVaultCheckReportWindow *report = waitForReport(controller);
    QVERIFY(report);
    QSignalSpy repaired(controller.data(), &ISVaultCheckController::repaired);

    QTest::mouseClick(report->repairButton(), Qt::LeftButton);
    // Nothing runs before the answer.
    QMessageBox *confirmation = controller->removeConfirmation();
    QVERIFY(confirmation && confirmation->isVisible());
    QVERIFY(!controller->vaultCheck()->isRunning());
    QVERIFY(confirmation->text().contains(u'2'));
    // The answer column holds the object name of the button, so renaming a button in the
    // confirmation breaks its row.
    QTest::mouseClick(confirmation->findChild<QPushButton *>(answer), Qt::LeftButton);

    // No new check runs after Cancel, so the first report stays and is the one compared below.
    if (answer == "cancelButton"_L1) {
        QVERIFY(!controller->vaultCheck()->isRunning());
        QVERIFY(report->isVisible());
        QCOMPARE(repaired.size(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(repaired.size(), 1, 20000);
        // Asked for again, because the earlier pointer need not be the window that belongs to the
        // check after the repair.
        report = waitForReport(controller);
        QVERIFY(report);
        QVERIFY(report->repairLabel()->isVisible());
    }
    QCOMPARE(m_vault->main()->fetch<ISPhotoFile>().size(), photosLeft);
    QCOMPARE(report->report().findings.size(), findingsLeft);
    QCOMPARE(report->report().isSound(), findingsLeft == 0);
    report->done(0);
    QTRY_VERIFY(!controller);
}

HF_WIDGETTEST_MAIN(TestISVaultCheckController)

#include "tst_ISVaultCheckController.moc"

/*
 * Drives a vault check through its windows as a loop: begin() starts the check under a progress
 * sheet, checkFinished() opens the report, and a repair asked for there runs under a new sheet
 * before repairFinished() starts the check again. The signals of m_check move it from step to
 * step, while m_folders, m_report and m_lastRepair carry the state between them. Closing the
 * report with nothing running, or abandon(), leads to end(), which emits finished() and deletes
 * the object later.
 */
#include "operations/ui/ISVaultCheckController.h"

#include "operations/ui/ISProgressWindowController.h"
#include "operations/ui/ISVaultCheckReportWindow.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

using namespace Qt::StringLiterals;

ISVaultCheckController::ISVaultCheckController(QWidget *window) : QObject(window), m_window(window)
{
    // The sheet may be gone while progress still arrives, hence the test. With done at 30 and
    // total at 120 the fraction is 0.25; a total of 0 gives 0 instead of a division by zero.
    connect(&m_check, &ISVaultCheck::progressChanged, this, [this](qint64 done, qint64 total) {
        if (!m_progress)
            return;
        m_progress->setProgress(total > 0 ? double(done) / double(total) : 0.0);
        m_progress->descField()->setText(m_progressTitle + u'\n' +
                                         qtTrId("IDS_CHECK_PROGRESS_COUNT").arg(done).arg(total));
    });
    connect(&m_check, &ISVaultCheck::checkFinished, this, &ISVaultCheckController::checkFinished);
    connect(&m_check, &ISVaultCheck::repairFinished, this, &ISVaultCheckController::repairFinished);
}

ISVaultCheckController::~ISVaultCheckController()
{
    if (m_progress) {
        // The handler captures this, so it is removed before the sheet, a child of m_window, can
        // outlive the controller.
        m_progress->setEndHandler(nullptr);
        m_progress->deleteLater();
    }
    if (m_reportWindow)
        m_reportWindow->deleteLater();
}

bool ISVaultCheckController::begin(QString *error)
{
    const std::optional<ISVaultCheck::Folders> folders = ISVaultCheck::currentFolders(error);
    if (!folders)
        return false;
    m_folders = *folders;
    if (!m_check.start(m_folders, error))
        return false;
    showProgress(qtTrId("IDS_CHECK_PROGRESS"));
    return true;
}

void ISVaultCheckController::abandon()
{
    // Set first: the done() calls below emit finished(), and late results of m_check must also
    // find the flag and show nothing.
    m_abandoned = true;
    m_check.cancel();
    if (m_confirmation)
        m_confirmation->done(0);
    endProgress();
    if (m_reportWindow) {
        // Cut off so that closing the report does not call end() here; the last test decides that.
        // If m_check still runs, checkFinished() or repairFinished() calls end() later.
        m_reportWindow->disconnect(this);
        m_reportWindow->done(0);
    }
    if (!m_check.isRunning())
        end();
}

void ISVaultCheckController::showProgress(const QString &title)
{
    m_progressTitle = title;
    auto *sheet = new ISProgressWindowController(m_window);
    sheet->descField()->setText(title);
    // Stop, Escape, closing it or a lock: the check stops at its next photo and reports.
    sheet->setEndHandler([this](int returnCode) {
        if (returnCode == 0)
            m_check.cancel();
    });
    m_progress = sheet;
    sheet->beginSheet(m_window);
}

void ISVaultCheckController::endProgress()
{
    if (!m_progress)
        return;
    ISProgressWindowController *sheet = m_progress;
    m_progress = nullptr;
    // An end from here is no Stop: without the handler nothing is cancelled, and a sheet the user
    // already stopped is merely hidden again.
    sheet->setEndHandler(nullptr);
    sheet->endSheet(1);
    sheet->deleteLater();
}

void ISVaultCheckController::checkFinished(const ISVaultCheckReport &report)
{
    endProgress();
    if (m_abandoned) {
        end();
        return;
    }
    m_report = report;
    if (!m_reportWindow) {
        m_reportWindow = new ISVaultCheckReportWindow(m_window);
        connect(m_reportWindow, &ISVaultCheckReportWindow::repairRequested, this,
                &ISVaultCheckController::askToRepair);
        // repair() takes the report away with hide(), which does not emit finished(), so the
        // controller lives on through a repair; Close or Escape does emit it and ends the command.
        connect(m_reportWindow, &QDialog::finished, this, [this] {
            if (!m_check.isRunning())
                end();
        });
    }
    m_reportWindow->setReport(report, m_lastRepair);
    m_reportWindow->open();
}

void ISVaultCheckController::askToRepair()
{
    if (m_check.isRunning() || m_confirmation)
        return;
    const int removable = m_report.removableCount();
    if (removable == 0) {
        repair(false);
        return;
    }
    auto *alert = new QMessageBox(QMessageBox::Warning, qtTrId("IDS_CHECK_REPORT_WINDOW_TITLE"),
                                  qtTrId("IDS_CHECK_CONFIRM_REMOVE", removable),
                                  QMessageBox::NoButton, m_reportWindow, Qt::Sheet);
    alert->setObjectName(u"removeConfirmation"_s);
    QPushButton *remove =
        alert->addButton(qtTrId("IDS_CHECK_REMOVE"), QMessageBox::DestructiveRole);
    remove->setObjectName(u"removeButton"_s);
    QPushButton *keep = alert->addButton(qtTrId("IDS_CHECK_KEEP"), QMessageBox::AcceptRole);
    keep->setObjectName(u"keepButton"_s);
    QPushButton *cancel = alert->addButton(qtTrId("IDS_CANCEL"), QMessageBox::RejectRole);
    cancel->setObjectName(u"cancelButton"_s);
    // Enter keeps the records, so removal has to be chosen.
    alert->setDefaultButton(keep);
    alert->setEscapeButton(cancel);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    m_confirmation = alert;
    connect(alert, &QMessageBox::finished, this, [this, alert, remove, keep] {
        // Anything but a button (Escape, a lock) is Cancel.
        QAbstractButton *clicked = alert->clickedButton();
        m_confirmation = nullptr;
        if (m_abandoned)
            return;
        if (clicked == remove)
            repair(true);
        else if (clicked == keep)
            repair(false);
    });
    alert->open();
}

void ISVaultCheckController::repair(bool removeRecords)
{
    ISVaultCheck::RepairRequest request;
    request.removeRecords = removeRecords;
    QString error;
    if (!m_check.startRepair(m_folders, m_report, request, &error)) {
        // No repair started, so the report stays open and shows the error as the only failure of
        // this attempt.
        ISVaultRepairResult failed;
        failed.failures.append(error);
        m_lastRepair = failed;
        m_reportWindow->setReport(m_report, m_lastRepair);
        return;
    }
    // The report is out of date until the check after the repair.
    m_reportWindow->hide();
    showProgress(qtTrId("IDS_CHECK_REPAIRING"));
}

void ISVaultCheckController::repairFinished(const ISVaultRepairResult &result)
{
    endProgress();
    m_lastRepair = result;
    // Comes before the abandoned test, so listeners hear of the repair even when the vault locked
    // during it.
    emit repaired(result);
    if (m_abandoned) {
        end();
        return;
    }
    QString error;
    if (!m_check.start(m_folders, &error)) {
        m_lastRepair->failures.append(qtTrId("IDS_CHECK_CANNOT_START").arg(error));
        m_reportWindow->setReport(m_report, m_lastRepair);
        m_reportWindow->open();
        return;
    }
    showProgress(qtTrId("IDS_CHECK_PROGRESS"));
}

// Several paths can arrive here, and m_ended lets one through. deleteLater() is needed because the
// call may come from a signal of m_check, a member that must outlive its own emission.
void ISVaultCheckController::end()
{
    if (m_ended)
        return;
    m_ended = true;
    emit finished();
    deleteLater();
}

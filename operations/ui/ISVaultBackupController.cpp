/*
 * Takes one backup from folder choice to closing message as a chain of callbacks, with no nested
 * event loop. begin() opens the panel, whose end leads to folderChosen(); that starts m_backup and
 * shows the progress sheet, and the backup's finished signal leads to backupFinished() and a
 * message. The paths meet in end(), which announces the end and schedules deletion. m_abandoned
 * diverts the chain, so that later steps end quietly instead of opening another sheet.
 */
#include "operations/ui/ISVaultBackupController.h"

#include "operations/ISOperationsLog.h"
#include "platform/ui/ISFileDialogHistory.h"
#include "vault/ISUserSetting.h"

#include <QDir>
#include <QLabel>
#include <QWidget>

using namespace Qt::StringLiterals;

ISVaultBackupController::ISVaultBackupController(QWidget *window)
    : QObject(window), m_window(window)
{
    // Progress that arrives when no sheet is up is ignored. The fraction is 0 while the total is
    // 0, which avoids dividing by zero; 30 of 120 gives 0.25.
    connect(&m_backup, &ISVaultBackup::progressChanged, this, [this](qint64 done, qint64 total) {
        if (m_progress)
            m_progress->setProgress(total > 0 ? double(done) / double(total) : 0.0,
                                    qtTrId("IDS_BACKUP_TITLE") + u'\n' +
                                        qtTrId("IDS_BACKUP_PROGRESS", int(total)).arg(done));
    });
    connect(&m_backup, &ISVaultBackup::finished, this, &ISVaultBackupController::backupFinished);
}

// The panel and the sheet are children of the window, not of this object, so they are deleted
// here. The sheet's end handler captures this and is cleared first, so that the sheet cannot call
// into a destroyed controller.
ISVaultBackupController::~ISVaultBackupController()
{
    if (m_panel)
        m_panel->deleteLater();
    if (m_progress) {
        m_progress->setEndHandler(nullptr);
        m_progress->deleteLater();
    }
}

void ISVaultBackupController::begin()
{
    const QString last = ISUserSetting::lastBackupFolder();
    auto *panel = new QFileDialog(m_window, qtTrId("IDS_BACKUP_PANEL_TITLE"),
                                  last.isEmpty() ? QDir::homePath() : last);
    panel->setObjectName(u"folderPanel"_s);
    ISFileDialogHistory::keepOutOf(panel);
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    // Window modality needs a parent window to block; without one the panel blocks the whole
    // application.
    panel->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    m_panel = panel;
    // The choice is read before the panel is let go. deleteLater() is needed because this runs
    // inside the panel's own signal. Cancelling yields an empty folder, which ends the command.
    connect(panel, &QDialog::finished, this, [this, panel](int result) {
        const QString folder =
            result == QDialog::Accepted ? panel->selectedFiles().value(0) : QString();
        m_panel = nullptr;
        panel->deleteLater();
        if (m_abandoned || folder.isEmpty())
            end();
        else
            folderChosen(folder);
    });
    panel->open();
}

void ISVaultBackupController::folderChosen(const QString &folder)
{
    ISError error;
    if (!m_backup.start(folder, &error)) {
        showMessage(QMessageBox::Warning, qtTrId("IDS_BACKUP_FAILED").arg(error.description));
        return;
    }
    // Stored after the start succeeded, so a folder the backup refused does not become the next
    // starting point.
    ISUserSetting::setLastBackupFolder(folder);
    auto *sheet = new ISProgressWindowController(m_window);
    sheet->descField()->setText(qtTrId("IDS_BACKUP_TITLE"));
    // Stop, Escape or closing it: nothing changes in the earlier backup.
    sheet->setEndHandler([this](int returnCode) {
        if (returnCode == 0)
            m_backup.cancel();
    });
    m_progress = sheet;
    sheet->beginSheet(m_window);
}

// The flag is set first because reject() runs the panel's finished handler at once, and that
// handler tests it. Closing the panel or the alert already calls end(), so the call at the bottom
// may be a second one, which m_ended absorbs. With a backup still running, backupFinished() does
// the ending later.
void ISVaultBackupController::abandon()
{
    m_abandoned = true;
    if (m_panel)
        m_panel->reject();
    endProgress();
    if (m_alert)
        m_alert->done(0);
    if (!m_backup.isRunning())
        end();
}

// Takes the sheet down without cancelling the backup: the handler is removed before endSheet(),
// and 1 is not the stop code. m_progress is cleared first, so progress signals no longer reach the
// sheet. After a Stop the sheet has already ended and is just deleted.
void ISVaultBackupController::endProgress()
{
    if (!m_progress)
        return;
    ISProgressWindowController *sheet = m_progress;
    m_progress = nullptr;
    sheet->setEndHandler(nullptr);
    sheet->endSheet(1);
    sheet->deleteLater();
}

void ISVaultBackupController::backupFinished(const ISVaultBackupResult &result)
{
    endProgress();
    using Outcome = ISVaultBackupResult::Outcome;
    // Successive arg() calls fill the lowest-numbered placeholders in turn, so their order must
    // match the translated text: copied, kept, removed.
    const QString summary = qtTrId("IDS_BACKUP_DONE", int(result.photoCount))
                                .arg(result.filesCopied)
                                .arg(result.filesKept)
                                .arg(result.filesRemoved);
    if (m_abandoned) {
        if (result.outcome == Outcome::Failed)
            qCWarning(lcOperations, "ISVaultBackupController: %s",
                      qPrintable(result.error.description));
        else if (result.outcome != Outcome::Stopped)
            qCInfo(lcOperations, "ISVaultBackupController: %s", qPrintable(summary));
        // Emitted before end(), so that finished() remains the last signal.
        emit endedUnseen(result);
        end();
        return;
    }
    showResult(result);
}

// Works from the result alone and needs no backup run by this object. Closing the message ends the
// controller on this path too.
void ISVaultBackupController::showResult(const ISVaultBackupResult &result)
{
    using Outcome = ISVaultBackupResult::Outcome;
    const QString summary = qtTrId("IDS_BACKUP_DONE", int(result.photoCount))
                                .arg(result.filesCopied)
                                .arg(result.filesKept)
                                .arg(result.filesRemoved);
    switch (result.outcome) {
    case Outcome::Done:
        showMessage(QMessageBox::Information, summary);
        break;
    case Outcome::DoneWithProblems:
        showMessage(QMessageBox::Warning,
                    summary + u"\n\n"_s + qtTrId("IDS_BACKUP_DONE_WITH_PROBLEMS"),
                    result.problems.join(u'\n'));
        break;
    case Outcome::Stopped:
        showMessage(QMessageBox::Information, qtTrId("IDS_BACKUP_STOPPED"));
        break;
    case Outcome::Failed:
        showMessage(QMessageBox::Warning,
                    qtTrId("IDS_BACKUP_FAILED").arg(result.error.description));
        break;
    }
}

void ISVaultBackupController::showMessage(QMessageBox::Icon icon, const QString &text,
                                          const QString &details)
{
    auto *alert =
        new QMessageBox(icon, QString(), text, QMessageBox::NoButton, m_window, Qt::Sheet);
    alert->setObjectName(u"backupAlert"_s);
    alert->addButton(qtTrId("IDS_OK"), QMessageBox::AcceptRole);
    if (!details.isEmpty())
        alert->setDetailedText(details);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    m_alert = alert;
    // The message is the last step of the command, so closing it, whatever the button or key, ends
    // the controller.
    connect(alert, &QMessageBox::finished, this, [this] {
        m_alert = nullptr;
        end();
    });
    alert->open();
}

// Several paths can arrive here for one command; the flag lets finished() go out once.
// deleteLater() keeps the object valid for callers still on the stack, such as abandon().
void ISVaultBackupController::end()
{
    if (m_ended)
        return;
    m_ended = true;
    emit finished();
    deleteLater();
}

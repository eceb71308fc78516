#pragma once

#include "operations/ISVaultBackup.h"
#include "operations/ui/ISProgressWindowController.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

// The Back Up Vault command over a window: a folder panel (starting at the last backup's folder,
// kept in the user settings), the progress sheet with the files handled and Stop, then a message
// with what the backup did or why it failed.
//
// Every sheet is window-modal on the window; a lock ends them (abandon()), while the backup runs
// on to its end. A success then leaves only its result in the log; a failure or problems wait
// for the next unlock (showWaitingResult()), so that no one takes a failed backup for a done one.
// Made by the window for one command; it deletes itself once its message is closed or it was
// abandoned and the backup ended well (finished() comes first). Main thread only.
class ISVaultBackupController : public QObject
{
    Q_OBJECT

public:
    explicit ISVaultBackupController(QWidget *window);
    ~ISVaultBackupController() override;

    // Shows the folder panel.
    void begin();
    // The vault locks: ends every sheet, shows nothing more; a running backup finishes.
    void abandon();
    // The vault is open again: shows the result that a backup which ended while locked kept.
    bool hasWaitingResult() const { return m_waiting.has_value(); }
    void showWaitingResult();

    ISVaultBackup *vaultBackup() { return &m_backup; }
    // While shown.
    QFileDialog *folderPanel() const { return m_panel; }
    ISProgressWindowController *progressSheet() const { return m_progress; }
    QMessageBox *resultAlert() const { return m_alert; }

signals:
    void finished();

private:
    void folderChosen(const QString &folder);
    void backupFinished(const ISVaultBackupResult &result);
    void showMessage(QMessageBox::Icon icon, const QString &text, const QString &details = {});
    void endProgress();
    void end();

    QPointer<QWidget> m_window;
    ISVaultBackup m_backup;
    QPointer<QFileDialog> m_panel;
    QPointer<ISProgressWindowController> m_progress;
    QPointer<QMessageBox> m_alert;
    bool m_abandoned = false;
    std::optional<ISVaultBackupResult> m_waiting;
    bool m_ended = false;
};

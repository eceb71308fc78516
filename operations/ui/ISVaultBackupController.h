#pragma once

#include "operations/ISVaultBackup.h"
#include "operations/ui/ISProgressWindowController.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

class QWidget;

// The Back Up Vault command over a window: a folder panel (starting at the last backup's folder,
// kept in the user settings), the progress sheet with the files handled and Stop, then a message
// with what the backup did or why it failed.
//
// Every sheet is window-modal on the window; a lock ends them (abandon()), while the backup runs
// on to its end, logs its result and hands it over (endedUnseen()) for the window to show after the
// next unlock. Made by the window for one command; it deletes itself once its message is closed or
// it was abandoned and the backup ended (finished() comes last). Main thread only.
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
    // Shows what a backup did (one that ended while the vault was locked), instead of begin().
    void showResult(const ISVaultBackupResult &result);

    ISVaultBackup *vaultBackup() { return &m_backup; }
    // While shown.
    QFileDialog *folderPanel() const { return m_panel; }
    ISProgressWindowController *progressSheet() const { return m_progress; }
    QMessageBox *resultAlert() const { return m_alert; }

signals:
    // A backup that ended after abandon(): its result was seen by no one.
    void endedUnseen(const ISVaultBackupResult &result);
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
    bool m_ended = false;
};

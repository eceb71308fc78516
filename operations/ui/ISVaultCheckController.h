#pragma once

#include "operations/ISVaultCheck.h"
#include "operations/ui/ISProgressWindowController.h"
#include "operations/ui/ISVaultCheckReportWindow.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

// The Check Vault command over a window: the progress sheet with Stop while the check runs, then
// the report window. Its Repair asks first, when the repair would remove photos, "Remove",
// "Keep" (repair the rest, remove nothing) or "Cancel"; the repair runs under the progress sheet
// too, and a new check follows it, whose report shows with what the repair did.
//
// Every sheet is window-modal on the window, so locking the vault ends them (ISModalSheets);
// abandon() makes sure nothing shows afterwards. Made by the window for one command; it deletes
// itself once the report window is closed or it was abandoned and its thread has ended
// (finished() comes first). Main thread only.
class ISVaultCheckController : public QObject
{
    Q_OBJECT

public:
    explicit ISVaultCheckController(QWidget *window);
    ~ISVaultCheckController() override;

    // Starts the check; false with *error when it cannot start (no catalogue, one running).
    [[nodiscard]] bool begin(QString *error);
    // The vault locks: stops what runs, ends every sheet, shows nothing more.
    void abandon();

    ISVaultCheck *vaultCheck() { return &m_check; }
    // While shown.
    ISProgressWindowController *progressSheet() const { return m_progress; }
    ISVaultCheckReportWindow *reportWindow() const { return m_reportWindow; }
    QMessageBox *removeConfirmation() const { return m_confirmation; }

signals:
    // A repair changed the catalogue: the library shows it again.
    void repaired(const ISVaultRepairResult &result);
    void finished();

private:
    void showProgress(const QString &title);
    void endProgress();
    void checkFinished(const ISVaultCheckReport &report);
    void repairFinished(const ISVaultRepairResult &result);
    void askToRepair();
    void repair(bool removeRecords);
    void end();

    QPointer<QWidget> m_window;
    ISVaultCheck m_check;
    ISVaultCheck::Folders m_folders;
    ISVaultCheckReport m_report;
    std::optional<ISVaultRepairResult> m_lastRepair;
    QString m_progressTitle;
    QPointer<ISProgressWindowController> m_progress;
    QPointer<ISVaultCheckReportWindow> m_reportWindow;
    QPointer<QMessageBox> m_confirmation;
    bool m_abandoned = false;
    bool m_ended = false;
};

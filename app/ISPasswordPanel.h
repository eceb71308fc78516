#pragma once

#include "app/ISPreferencePane.h"
#include "operations/ISVaultMover.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QFileDialog;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class ISChangePasswordWindowController;
class ISProgressWindowController;

namespace Ui {
class ISPasswordPanel;
}

// The Account pane: changes the vault password through the change dialog, and shows where the
// vault is with a button to choose another folder, into which the vault then moves (under a
// progress sheet with Stop; ISVaultMover). Folders on volumes the user can detach or on file
// systems the vault cannot live on are refused with an alert. The dialog, the folder panel, the
// progress sheet and the alerts are window-modal on the pane's window. Owns the mover; main
// thread only.
class ISPasswordPanel : public QWidget, public ISPreferencePane
{
    Q_OBJECT

public:
    explicit ISPasswordPanel(QWidget *parent = nullptr);
    ~ISPasswordPanel() override;

    // ISPreferencePane
    QString identifier() const override;
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;
    QWidget *view() override { return this; }

    // How a moved vault takes effect in the running application.
    void setVaultSwitcher(ISVaultMover::Switcher switcher);

    QPushButton *resetPasswordButn() const;
    QLabel *databaseField() const;
    QLineEdit *databasePathField() const;
    QLabel *databaseIntroField() const;
    QPushButton *selectFolderButn() const;
    // Each while it is open, else null.
    ISChangePasswordWindowController *changePasswordWindowController() const;
    QFileDialog *folderPanel() const;
    ISProgressWindowController *progressSheet() const;
    QMessageBox *alert() const;
    ISVaultMover *vaultMover() const { return m_mover; }

    // The Change Password button: opens the change dialog.
    void changePassword();
    // The Choose button: opens the folder panel.
    void selectFolder();
    // A folder was chosen: checks its volume, then moves the vault there.
    void chooseDataLocation(const QString &folderPath);

private:
    void passwordSheetDidEnd(int returnCode);
    void moveFinished(bool moved, bool stopped, const QString &message);
    void showAlert(const QString &message);
    // Nothing may move the vault while it is in use; true (with the alert) when it is.
    bool refuseWhileBusy();

    std::unique_ptr<Ui::ISPasswordPanel> m_ui;
    ISVaultMover *m_mover = nullptr;
    QPointer<ISChangePasswordWindowController> m_changePasswordWindowController;
    QPointer<QFileDialog> m_folderPanel;
    QPointer<ISProgressWindowController> m_progressSheet;
    QPointer<QMessageBox> m_alert;
};

#pragma once

#include "app/ISPreferencePane.h"
#include "operations/ISVaultMover.h"
#include "vault/ui/ISPasswordController.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QFileDialog;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class ISChangePasswordWindowController;
class ISPasswordWindowController;
class ISProgressWindowController;
class ISRecoveryKeyWindowController;

namespace Ui {
class ISPasswordPanel;
}

// The Account pane: changes the vault password through the change dialog; makes a recovery key
// (after the password, and after a warning when it replaces one) on the recovery key sheet, or
// removes it, and says in one line while there is none what a forgotten password then costs;
// and shows where the
// vault is with a button to choose another folder, into which the vault then moves (under a
// progress sheet with Stop; ISVaultMover). A folder that already holds a vault is offered as a
// switch to that vault instead: after a confirmation (the current vault stays where it is,
// untouched) and that vault's password, the application uses it, and its password from then
// on (ISUserManager::switchVaultInBackground). Folders on volumes the user can detach or on file
// systems the vault cannot live on are refused with an alert. The dialog, the folder panel, the
// progress sheet and the alerts are window-modal on the pane's window. Owns the mover; main
// thread only.
class ISPasswordPanel : public QWidget, public ISPreferencePane, public ISPasswordControllerDelegate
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
    QPushButton *createRecoveryKeyButn() const;
    QPushButton *removeRecoveryKeyButn() const;
    QLabel *recoveryWarningField() const;
    // Each while it is open, else null.
    ISPasswordController *passwordController() const { return m_passwordController; }
    ISRecoveryKeyWindowController *recoveryKeyWindowController() const;
    // Each while it is open, else null.
    ISChangePasswordWindowController *changePasswordWindowController() const;
    QFileDialog *folderPanel() const;
    ISProgressWindowController *progressSheet() const;
    QMessageBox *alert() const;
    ISVaultMover *vaultMover() const { return m_mover; }
    // The other vault's password dialog, while it is open.
    ISPasswordWindowController *otherVaultPasswordWindow() const;

    // The Change Password button: opens the change dialog.
    void changePassword();
    // The Choose button: opens the folder panel.
    void selectFolder();
    // A folder was chosen: checks its volume, then moves the vault there, or offers to switch
    // to the vault it holds.
    void chooseDataLocation(const QString &folderPath);
    // Create Recovery Key…: warns when a key would be replaced, asks for the password, then
    // shows the new key.
    void createRecoveryKey();
    // Remove Recovery Key: asks, then removes it.
    void removeRecoveryKey();

    // ISPasswordControllerDelegate
    void passwordCorrect(ISPasswordController *controller) override;
    void passwordCancel(ISPasswordController *controller) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void passwordSheetDidEnd(int returnCode);
    void moveFinished(bool moved, bool stopped, const QString &message);
    void showAlert(const QString &message);
    // Nothing may move the vault while it is in use; true (with the alert) when it is.
    bool refuseWhileBusy();
    void askPasswordForRecoveryKey();
    void askOtherVaultPassword(const QString &vaultFolder);
    void otherVaultPasswordDidEnd(int returnCode);
    void recoveryKeySheetDidEnd(int returnCode);
    // Shows a question; `accepted` runs only for its action button.
    void ask(const QString &question, const QString &action, std::function<void()> accepted);
    // The recovery key's buttons and warning as the key file stands.
    void updateRecoveryKey();

    std::unique_ptr<Ui::ISPasswordPanel> m_ui;
    ISVaultMover *m_mover = nullptr;
    ISVaultMover::Switcher m_switcher;
    QPointer<ISPasswordWindowController> m_otherVaultPasswordWindow;
    QPointer<ISChangePasswordWindowController> m_changePasswordWindowController;
    QPointer<QFileDialog> m_folderPanel;
    QPointer<ISProgressWindowController> m_progressSheet;
    QPointer<QMessageBox> m_alert;
    QPointer<ISPasswordController> m_passwordController;
    QPointer<ISRecoveryKeyWindowController> m_recoveryKeyWindowController;
};

#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QFileDialog;
class QLabel;
class QLineEdit;
class ISPasswordStrengthView;
class QMessageBox;
class QPushButton;
class ISVaultMover;
class ISWizardController;
class MMSpinnerView;

namespace Ui {
class ISWizardController;
}

// What the first-run wizard tells its owner (the main window). Optional.
class ISWizardControllerDelegate
{
public:
    virtual ~ISWizardControllerDelegate() = default;
    // The vault password has been stored (or an existing vault opened); the library may open.
    virtual void wizardFinished(ISWizardController *controller) { (void)controller; }
    // The vault folder is about to be renamed aside: nothing may keep a file in it open.
    virtual void wizardWillMoveVaultAside(ISWizardController *controller) { (void)controller; }
    // It was renamed to keptFolder (empty when it could not be: it is then where it was).
    virtual void wizardDidMoveVaultAside(ISWizardController *controller, const QString &keptFolder)
    {
        (void)controller;
        (void)keptFolder;
    }
};

// The first-run screen: the user types a new vault password twice; Finish stores it for the
// current login name when both agree, which makes the vault and its key.
//
// When the key file was lost or damaged but the vault folder still holds a vault ("vault.key"),
// the screen never makes a new vault over it: it says a vault exists and asks for its password
// (Finish opens it, writing the key file again). Whoever does not know it may start a new vault,
// after the old folder has been renamed aside (with the date), never deleted.
//
// "Open an Existing Vault…" opens another vault folder (a backup, a copy from another computer):
// after its password, checked against its "vault.key", the vault is copied into the default
// place (ISVaultMover::copyIn; the folder chosen stays as it is) or used where it is, as the
// user answers; then the key file takes its record, and the library opens on it. A folder
// without a vault, or a wrong password, is refused with the reason.
//
// Storing and opening derive a key off the main thread, with the spinner turning and the fields
// read-only. The main window owns it (as a child widget) and is its delegate, which is not
// owned. Main thread only.
class ISWizardController : public QWidget
{
    Q_OBJECT

public:
    explicit ISWizardController(QWidget *parent = nullptr);
    ~ISWizardController() override;

    ISWizardControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ISWizardControllerDelegate *delegate) { m_delegate = delegate; }

    // Gives the new-password field the keyboard focus; call when the screen shows.
    using QWidget::setFocus;
    void setFocus();

    QLabel *welcomeField() const;
    QLabel *tipsField() const;
    QLabel *passwordField() const;
    QLabel *confirmPasswordField() const;
    QLineEdit *securePasswordField() const;
    // The strength of the new password, under its field.
    ISPasswordStrengthView *passwordStrengthView() const;
    QLineEdit *secureConfirmPasswordField() const;
    QLabel *passwordTipsField() const;
    QLabel *warningImageView() const;
    QLabel *passwordLongField() const;
    QPushButton *finishButn() const;
    QPushButton *newVaultButn() const;
    // "Open an Existing Vault…".
    QPushButton *openVaultButn() const;
    MMSpinnerView *spinnerView() const;
    // The folder panel of "Open an Existing Vault…", while it is open.
    QFileDialog *vaultFolderPanel() const;
    // The question whether to copy the chosen vault or to open it where it is, while it is open.
    QMessageBox *openVaultAlert() const { return m_openVaultAlert; }
    // The vault folder whose password is asked for; empty while none is.
    QString otherVaultFolder() const { return m_otherVault; }
    // Whether that vault is copied into the default place (else it is used where it is).
    bool copiesOtherVault() const { return m_copyOtherVault; }
    ISVaultMover *vaultCopier() const { return m_copier; }
    // The question before the old vault is renamed aside, while it is open.
    QMessageBox *newVaultAlert() const { return m_newVaultAlert; }
    // True while it asks for the password of an existing vault.
    bool isOpeningExistingVault() const { return m_existingVault; }
    bool isBusy() const { return m_busy; }

public slots:
    // Finish's action; Return presses Finish.
    void finish();
    // The new-vault button's action: asks, then renames the old vault aside.
    void startNewVault();
    // "Open an Existing Vault…": the folder panel.
    void openExistingVault();
    // A folder was chosen: refused with the reason unless it holds a vault; else asks whether
    // to copy it or to open it where it is, then asks for its password.
    void chooseExistingVault(const QString &folder);
    // The answer to that question, then the password.
    void askOtherVaultPassword(const QString &vaultFolder, bool copy);

private slots:
    void processPassword();
    // Widens the page past its usual width when the buttons shown need it (longer titles).
    void fitButtons();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showExistingVault(bool existing);
    void showProblem(const QString &message, const QString &detail = QString());
    void setBusy(bool busy);
    void moveVaultAside();
    void stored(bool stored, const QString &error);
    void openOtherVault(const QString &password);
    void copyOtherVault();
    void wrongOtherPassword();
    void copyFinished(bool copied, const QString &message);
    void switchToOtherVault(const QString &vaultFolder);

    std::unique_ptr<Ui::ISWizardController> m_ui;
    ISWizardControllerDelegate *m_delegate = nullptr;
    QMessageBox *m_newVaultAlert = nullptr;
    QMessageBox *m_openVaultAlert = nullptr;
    QPointer<QFileDialog> m_vaultFolderPanel;
    ISVaultMover *m_copier = nullptr;
    QString m_otherVault;
    bool m_copyOtherVault = true;
    int m_usualWidth = 0; // the page's widest, from the layout file
    bool m_existingVault = false;
    bool m_busy = false;
};

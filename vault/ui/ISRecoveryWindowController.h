#pragma once

#include "platform/ui/ISModalWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class MMSpinnerView;

// "Forgot Password?": the recovery key, then a new password twice, under the same rules as the
// wizard's. Set Password (Return) refuses a mistyped key at once; otherwise the recovery key
// unwraps the vault key off the main thread and the new password is stored for it
// (ISUserManager::recover), while the spinner turns and the fields are read-only. The sheet
// ends with 1 once the new password is stored and the vault key installed; a wrong key shakes
// the dialog with no hint of what was wrong. Cancel and Escape end it with 0, except while the
// new password is being stored: that outcome is always seen, and a sheet ended from outside then
// hides at once and ends with the outcome. Main thread only.
class ISRecoveryWindowController : public ISModalWindow
{
    Q_OBJECT

public:
    explicit ISRecoveryWindowController(QWidget *parent = nullptr);
    ~ISRecoveryWindowController() override;

    QLabel *introField() const { return m_introField; }
    QLabel *recoveryKeyDescField() const { return m_recoveryKeyDescField; }
    QLineEdit *recoveryKeyField() const { return m_recoveryKeyField; }
    QLabel *passwordField() const { return m_passwordField; }
    QLineEdit *passwordSecureField() const { return m_passwordSecureField; }
    QLabel *verifyPasswordField() const { return m_verifyPasswordField; }
    QLineEdit *verifyPasswordSecureField() const { return m_verifyPasswordSecureField; }
    QLabel *passwordTipField() const { return m_passwordTipField; }
    QLabel *errorField() const { return m_errorField; }
    QPushButton *cancelButn() const { return m_cancelButn; }
    QPushButton *setPasswordButn() const { return m_setPasswordButn; }
    MMSpinnerView *spinnerView() const { return m_spinnerView; }
    // True from ok() until the outcome has come.
    bool isBusy() const { return m_busy; }

public slots:
    void ok() override;
    void cancel() override;
    void done(int result) override;

private:
    void recovered(int result, const QString &error);
    void refuse(const QString &message, QLineEdit *field);
    void setBusy(bool busy);

    QLabel *m_introField = nullptr;
    QLabel *m_recoveryKeyDescField = nullptr;
    QLineEdit *m_recoveryKeyField = nullptr;
    QLabel *m_passwordField = nullptr;
    QLineEdit *m_passwordSecureField = nullptr;
    QLabel *m_verifyPasswordField = nullptr;
    QLineEdit *m_verifyPasswordSecureField = nullptr;
    QLabel *m_passwordTipField = nullptr;
    QLabel *m_errorField = nullptr;
    QPushButton *m_cancelButn = nullptr;
    QPushButton *m_setPasswordButn = nullptr;
    MMSpinnerView *m_spinnerView = nullptr;
    bool m_busy = false;
    bool m_endWhenDone = false;
};

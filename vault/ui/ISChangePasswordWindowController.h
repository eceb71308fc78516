#pragma once

#include "platform/ui/ISModalWindow.h"

#include <memory>

class QLabel;
class QLineEdit;
class ISPasswordStrengthView;
class QMessageBox;
class QPushButton;
class MMSpinnerView;

namespace Ui {
class ISChangePasswordWindowController;
}

// The password change dialog: the current password, the new one and its repetition. Change
// (Return) stores the new password for the current login name once the current one verifies and
// the two new ones agree and are long enough, confirms with an alert on the dialog, and ends the
// sheet with 1 when the alert is dismissed. Every refusal shows its message and shakes the
// dialog. Cancel and Escape end it with 0 and store nothing.
//
// Checking the current password and storing the new one each derive a key off the main thread:
// meanwhile the spinner turns and the fields are read-only. Cancel gives up a check; once the
// new password is being stored it waits for the outcome, and a sheet ended from outside (a lock)
// hides at once and ends when the outcome is known. Main thread only.
class ISChangePasswordWindowController : public ISModalWindow
{
    Q_OBJECT

public:
    explicit ISChangePasswordWindowController(QWidget *parent = nullptr);
    ~ISChangePasswordWindowController() override;

    QLabel *oldPasswordField() const;
    QLabel *passwordField() const;
    QLabel *verifyPasswordField() const;
    QLineEdit *oldPasswordSecureField() const;
    QLineEdit *passwordSecureField() const;
    // The strength of the new password, under its field.
    ISPasswordStrengthView *passwordStrengthView() const;
    QLineEdit *verifyPasswordSecureField() const;
    QLabel *wrongPasswordField() const;
    QLabel *wrongNewPasswordField() const;
    QLabel *passwordTipField() const;
    QPushButton *cancelButn() const;
    QPushButton *changePasswordButn() const;
    MMSpinnerView *spinnerView() const;
    // True while the current password is checked or the new one stored.
    bool isBusy() const { return m_busy; }
    // True while the new password is being stored.
    bool isStoring() const { return m_storing; }
    // The confirmation alert while it is open, else null.
    QMessageBox *resetAlert() const { return m_resetAlert; }

public slots:
    void ok() override;
    void cancel() override;
    void done(int result) override;

private:
    void currentPasswordChecked(bool isCorrect);
    void newPasswordStored(bool stored, const QString &error);
    void showResetAlert();
    void passwordIsIncorrect();
    void showNewPasswordProblem(const QString &message);
    void setBusy(bool busy);

    std::unique_ptr<Ui::ISChangePasswordWindowController> m_ui;
    QMessageBox *m_resetAlert = nullptr;
    bool m_busy = false;
    bool m_storing = false;
    // The sheet was told to end while storing: it ends once the outcome is known.
    bool m_endWhenStored = false;
    // Tells a verdict of this request from one of a request given up.
    quint64 m_request = 0;
};

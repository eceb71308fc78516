#pragma once

#include "platform/ui/ISModalWindow.h"

#include <memory>

class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;

namespace Ui {
class ISChangePasswordWindowController;
}

// The password change dialog: the current password, the new one and its repetition. Change
// (Return) stores the new password for the current login name once the current one verifies and
// the two new ones agree and are long enough, confirms with an alert on the dialog, and ends the
// sheet with 1 when the alert is dismissed. Every refusal shows its message and shakes the
// dialog. Cancel and Escape end it with 0 and store nothing. Main thread only.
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
    QLineEdit *verifyPasswordSecureField() const;
    QLabel *wrongPasswordField() const;
    QLabel *wrongNewPasswordField() const;
    QLabel *passwordTipField() const;
    QPushButton *cancelButn() const;
    QPushButton *changePasswordButn() const;
    // The confirmation alert while it is open, else null.
    QMessageBox *resetAlert() const { return m_resetAlert; }

public slots:
    void ok() override;
    void cancel() override;

private:
    void passwordIsIncorrect();
    void showNewPasswordProblem(const QString &message);

    std::unique_ptr<Ui::ISChangePasswordWindowController> m_ui;
    QMessageBox *m_resetAlert = nullptr;
};

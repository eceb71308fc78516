#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class ISLockViewController;
class ISRecoveryWindowController;
class MMSpinnerView;

namespace Ui {
class ISLockViewController;
}

// What the lock screen tells its owner (the main window). Every method is optional.
class ISLockViewControllerDelegate
{
public:
    virtual ~ISLockViewControllerDelegate() = default;
    // A password is being checked; its verdict follows.
    virtual void passwordCheckStarted(ISLockViewController *controller) { (void)controller; }
    virtual void passwordCorrect(ISLockViewController *controller) { (void)controller; }
    virtual void passwordIncorrect(ISLockViewController *controller) { (void)controller; }
};

// The lock screen: the user's picture and login name, and the password field with the unlock
// button. The check of a password runs off the main thread (it derives a key, which takes about
// half a second): meanwhile the spinner turns, the field is read-only and Unlock is disabled;
// the delegate hears the verdict when it comes. "Forgot Password?" opens the recovery sheet on
// the window (a recovery key and a new password); the delegate hears passwordCorrect once it
// has stored the new password. The main window owns it (as a child widget) and
// is its delegate, which is not owned. Main thread only.
class ISLockViewController : public QWidget
{
    Q_OBJECT

public:
    explicit ISLockViewController(QWidget *parent = nullptr);
    ~ISLockViewController() override;

    ISLockViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ISLockViewControllerDelegate *delegate) { m_delegate = delegate; }

    // Empties the password field, focuses it and disables Unlock; call whenever the screen shows.
    using QWidget::setFocus;
    void setFocus();

    QLineEdit *passwordField() const;
    QPushButton *unlockButn() const;
    QLabel *usernameField() const;
    QLabel *logoImageView() const;
    QLabel *passwordDescField() const;
    QLabel *lockDescField() const;
    MMSpinnerView *spinnerView() const;
    QPushButton *forgotPasswordButn() const;
    // The recovery sheet while it is open, else null.
    ISRecoveryWindowController *recoveryWindowController() const;
    // True from enter() until the verdict has been told.
    bool isChecking() const { return m_checking; }

public slots:
    // Starts the check of the typed password; the delegate is told when it ends (Unlock's
    // action; Return presses Unlock).
    void enter();
    // "Forgot Password?": opens the recovery sheet.
    void forgotPassword();

private slots:
    void processPassword();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setChecking(bool checking);
    void passwordChecked(bool isCorrect);
    void recoverySheetDidEnd(int returnCode);

    std::unique_ptr<Ui::ISLockViewController> m_ui;
    ISLockViewControllerDelegate *m_delegate = nullptr;
    bool m_checking = false;
    QPointer<ISRecoveryWindowController> m_recoveryWindowController;
};

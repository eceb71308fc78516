/*
 * Takes a password change through two background steps, the second started only if the first
 * succeeds. ok() sends the current password to ISUserManager for checking,
 * currentPasswordChecked() judges the new one and starts storing it, and newPasswordStored() shows
 * the confirmation or the error. m_busy spans both steps and bars a second start, while m_storing
 * covers only the store, during which the dialog may not end. done() either drops a pending check
 * by moving m_request on or puts the end off until the store reports.
 */
#include "vault/ui/ISChangePasswordWindowController.h"

#include "platform/ISApplicationInfo.h"
#include "platform/ISCurrentUser.h"
#include "platform/ui/ISShakeAnimation.h"
#include "platform/ui/MMSpinnerView.h"
#include "vault/ISUserManager.h"
#include "vault/ui/ISPasswordStrengthView.h"

#include "ui_ISChangePasswordWindowController.h"

#include <QMessageBox>

namespace {

// Counts UTF-16 units: five are refused, six pass. The lock screen enables Unlock by its own
// constant of the same value; if this one were lower, a password could be stored that leaves
// Unlock disabled.
constexpr qsizetype kMinimumPasswordLength = 6;

} // namespace

ISChangePasswordWindowController::ISChangePasswordWindowController(QWidget *parent)
    : ISModalWindow(parent), m_ui(std::make_unique<Ui::ISChangePasswordWindowController>())
{
    m_ui->setupUi(this);

    m_ui->oldPasswordField->setText(qtTrId("IDS_OLD_PASSWORD"));
    m_ui->passwordField->setText(qtTrId("IDS_NEW_PASSWORD"));
    m_ui->verifyPasswordField->setText(qtTrId("IDS_VERIFY"));
    m_ui->oldPasswordField->setBuddy(m_ui->oldPasswordSecureField);
    m_ui->passwordField->setBuddy(m_ui->passwordSecureField);
    m_ui->verifyPasswordField->setBuddy(m_ui->verifyPasswordSecureField);
    m_ui->wrongPasswordField->setText(qtTrId("IDS_PASSWORD_INCORRECT"));
    m_ui->wrongPasswordField->setVisible(false);
    m_ui->wrongNewPasswordField->setVisible(false);
    m_ui->passwordTipField->setText(qtTrId("IDS_PASSWORD_LENGTH"));
    m_ui->cancelButn->setText(qtTrId("IDS_CANCEL"));
    m_ui->changePasswordButn->setText(qtTrId("IDS_CHANGE_PASSWORD_1"));
    m_ui->spinnerView->setSpinning(false);

    // Each call puts the second widget right after the first, so the chain is built from front to
    // back.
    setTabOrder(m_ui->oldPasswordSecureField, m_ui->passwordSecureField);
    setTabOrder(m_ui->passwordSecureField, m_ui->verifyPasswordSecureField);
    setTabOrder(m_ui->verifyPasswordSecureField, m_ui->cancelButn);
    setTabOrder(m_ui->cancelButn, m_ui->changePasswordButn);
    m_ui->passwordStrengthView->setKnownWords(
        {ISCurrentUser::loginName(), ISApplicationInfo::applicationName()});
    connect(m_ui->passwordSecureField, &QLineEdit::textChanged, m_ui->passwordStrengthView,
            &ISPasswordStrengthView::setPassword);
    setFocusProxy(m_ui->oldPasswordSecureField);
    m_ui->oldPasswordSecureField->setFocus();

    connect(m_ui->changePasswordButn, &QPushButton::clicked, this,
            &ISChangePasswordWindowController::ok);
    connect(m_ui->cancelButn, &QPushButton::clicked, this,
            &ISChangePasswordWindowController::cancel);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// forward-declares it.
ISChangePasswordWindowController::~ISChangePasswordWindowController() = default;

QLabel *ISChangePasswordWindowController::oldPasswordField() const
{
    return m_ui->oldPasswordField;
}

QLabel *ISChangePasswordWindowController::passwordField() const
{
    return m_ui->passwordField;
}

QLabel *ISChangePasswordWindowController::verifyPasswordField() const
{
    return m_ui->verifyPasswordField;
}

QLineEdit *ISChangePasswordWindowController::oldPasswordSecureField() const
{
    return m_ui->oldPasswordSecureField;
}

ISPasswordStrengthView *ISChangePasswordWindowController::passwordStrengthView() const
{
    return m_ui->passwordStrengthView;
}

QLineEdit *ISChangePasswordWindowController::passwordSecureField() const
{
    return m_ui->passwordSecureField;
}

QLineEdit *ISChangePasswordWindowController::verifyPasswordSecureField() const
{
    return m_ui->verifyPasswordSecureField;
}

QLabel *ISChangePasswordWindowController::wrongPasswordField() const
{
    return m_ui->wrongPasswordField;
}

QLabel *ISChangePasswordWindowController::wrongNewPasswordField() const
{
    return m_ui->wrongNewPasswordField;
}

QLabel *ISChangePasswordWindowController::passwordTipField() const
{
    return m_ui->passwordTipField;
}

QPushButton *ISChangePasswordWindowController::cancelButn() const
{
    return m_ui->cancelButn;
}

QPushButton *ISChangePasswordWindowController::changePasswordButn() const
{
    return m_ui->changePasswordButn;
}

MMSpinnerView *ISChangePasswordWindowController::spinnerView() const
{
    return m_ui->spinnerView;
}

void ISChangePasswordWindowController::ok()
{
    // Return while the confirmation is up belongs to the confirmation.
    if (m_resetAlert || m_busy)
        return;

    // A text below the minimum is refused at once, without the cost of a key derivation.
    const QString current = m_ui->oldPasswordSecureField->text();
    if (current.size() < kMinimumPasswordLength) {
        passwordIsIncorrect();
        return;
    }
    setBusy(true);
    // The callback keeps its own copy of this number. If it holds 1 and done() has since moved
    // m_request to 2, the verdict is dropped and cannot start a store for an ended dialog.
    const quint64 request = ++m_request;
    ISUserManager::sharedISUserManager().verifyPasswordInBackground(
        current, this, [this, request](bool checked, bool isCorrect) {
            if (request == m_request)
                currentPasswordChecked(checked && isCorrect);
        });
}

// Entered with the dialog still busy. Each refusal clears that before returning, or the fields
// would stay read-only and Change disabled; on success it stays set until newPasswordStored().
void ISChangePasswordWindowController::currentPasswordChecked(bool isCorrect)
{
    if (!isCorrect) {
        setBusy(false);
        passwordIsIncorrect();
        return;
    }
    m_ui->wrongPasswordField->setVisible(false);

    const QString password = m_ui->passwordSecureField->text();
    const QString verification = m_ui->verifyPasswordSecureField->text();
    // Length is judged before equality: eight characters repeated as five give the length message,
    // not the mismatch one.
    if (password.size() < kMinimumPasswordLength || verification.size() < kMinimumPasswordLength) {
        setBusy(false);
        showNewPasswordProblem(qtTrId("IDS_PASSWORD_LENGTH_1"));
        return;
    }
    if (password != verification) {
        setBusy(false);
        showNewPasswordProblem(qtTrId("IDS_PASSWORD_NOTMATCH"));
        return;
    }
    // From here the outcome must be seen: Cancel waits for it.
    m_storing = true;
    // Unlike the check, this callback carries no request number: its outcome has to be handled
    // even when the sheet was told to end meanwhile.
    ISUserManager::sharedISUserManager().setUsernameInBackground(
        ISCurrentUser::loginName(), password, this,
        [this](bool stored, const QString &error) { newPasswordStored(stored, error); });
}

void ISChangePasswordWindowController::newPasswordStored(bool stored, const QString &error)
{
    // Cleared before done() can be called below, which would otherwise take its storing branch
    // again and leave the dialog hidden without ending.
    m_storing = false;
    setBusy(false);
    // The sheet is already hidden, so neither alert nor error is shown. The result reports whether
    // the password was stored, whatever value the postponed done() was given.
    if (m_endWhenStored) {
        m_endWhenStored = false;
        done(stored ? 1 : 0);
        return;
    }
    // Confirm only what was really stored: a failed write keeps the old password in force.
    if (!stored) {
        showNewPasswordProblem(qtTrId("IDS_PASSWORD_NOT_CHANGED").arg(error));
        return;
    }
    m_ui->wrongNewPasswordField->setVisible(false);
    // The passwords do not stay in the fields behind the alert. Clearing the new one also hands
    // the strength view an empty text through textChanged.
    m_ui->oldPasswordSecureField->clear();
    m_ui->passwordSecureField->clear();
    m_ui->verifyPasswordSecureField->clear();
    showResetAlert();
}

void ISChangePasswordWindowController::showResetAlert()
{
    m_resetAlert = new QMessageBox(QMessageBox::Information, QString(),
                                   qtTrId("IDS_PASSWORD_RESET"), QMessageBox::NoButton, this);
    m_resetAlert->setObjectName(QStringLiteral("resetAlert"));
    QPushButton *okButton = m_resetAlert->addButton(qtTrId("IDS_OK"), QMessageBox::AcceptRole);
    m_resetAlert->setDefaultButton(okButton);
    m_resetAlert->setEscapeButton(okButton);
    m_resetAlert->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the end of the dialog hangs on this signal. The alert is its
    // sender and may still be running its own code, hence deleteLater() rather than delete.
    connect(m_resetAlert, &QMessageBox::finished, this, [this] {
        m_resetAlert->deleteLater();
        m_resetAlert = nullptr;
        done(1);
    });
    m_resetAlert->open();
}

void ISChangePasswordWindowController::cancel()
{
    // Once the new password is stored, or being stored, the dialog ends only with the outcome.
    if (m_resetAlert || m_storing)
        return;
    done(0);
}

void ISChangePasswordWindowController::done(int result)
{
    // A new password being stored is seen through first, out of sight (a lock ends the sheet);
    // a check still to come is given up.
    if (m_storing) {
        m_endWhenStored = true;
        hide();
        return;
    }
    // Outdates the number held by a check still running. Its callback then does nothing, so the
    // busy state has to be cleared here.
    ++m_request;
    setBusy(false);
    ISModalWindow::done(result);
}

// Cancel is left enabled, so that a running check can be given up.
void ISChangePasswordWindowController::setBusy(bool busy)
{
    m_busy = busy;
    // Read-only rather than disabled: the focused field keeps the keyboard focus.
    for (QLineEdit *field :
         {m_ui->oldPasswordSecureField, m_ui->passwordSecureField, m_ui->verifyPasswordSecureField})
        field->setReadOnly(busy);
    m_ui->changePasswordButn->setEnabled(!busy);
    m_ui->spinnerView->setSpinning(busy);
}

void ISChangePasswordWindowController::passwordIsIncorrect()
{
    m_ui->wrongPasswordField->setVisible(true);
    m_ui->wrongNewPasswordField->setVisible(false);
    m_ui->oldPasswordSecureField->clear();
    m_ui->oldPasswordSecureField->setFocus(Qt::OtherFocusReason);
    ISShakeAnimation::shake(this);
}

// Leaves wrongPasswordField alone: its callers run only after currentPasswordChecked() has hidden
// that message.
void ISChangePasswordWindowController::showNewPasswordProblem(const QString &message)
{
    m_ui->wrongNewPasswordField->setText(message);
    m_ui->wrongNewPasswordField->setVisible(true);
    ISShakeAnimation::shake(this);
}

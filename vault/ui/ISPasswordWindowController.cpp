/*
 * Asks for a password and ends the sheet with 1 once a check has accepted it, or with 0 when the
 * user gives up. Text typed in either field is copied to the other and decides whether OK is
 * enabled. OK locks the input, numbers the request and hands the text to the checker that was set
 * or, without one, to the user manager. The reply arrives in a callback that compares its number
 * with the current one, so a reply to an abandoned request changes nothing.
 */
#include "vault/ui/ISPasswordWindowController.h"

#include "platform/ui/ISShakeAnimation.h"
#include "platform/ui/MMSpinnerView.h"
#include "vault/ISUserManager.h"

#include "ui_ISPasswordWindowController.h"

namespace {

constexpr qsizetype kMinimumPasswordLength = 6;

} // namespace

ISPasswordWindowController::ISPasswordWindowController(QWidget *parent)
    : ISModalWindow(parent), m_ui(std::make_unique<Ui::ISPasswordWindowController>())
{
    m_ui->setupUi(this);

    m_ui->descField->setText(qtTrId("IDS_INPUT_PASSWORD"));
    m_ui->passwordField->setText(qtTrId("IDS_PASSWORD_1"));
    m_ui->showPasswordChck->setText(qtTrId("IDS_SHOW_PASSWORD"));
    m_ui->showPasswordChck->setChecked(false);
    // The switch is set before its signal is connected below, so showPassword() does not run here
    // and the clear field has to be hidden by hand.
    m_ui->visualField->setVisible(false);
    m_ui->wrongPasswordField->setText(qtTrId("IDS_PASSWORD_INCORRECT"));
    m_ui->wrongPasswordField->setVisible(false);
    m_ui->okButn->setText(qtTrId("IDS_OK"));
    m_ui->okButn->setEnabled(false);
    m_ui->cancelButn->setText(qtTrId("IDS_CANCEL"));
    m_ui->spinnerView->setSpinning(false);

    setTabOrder(m_ui->secureField, m_ui->showPasswordChck);
    setTabOrder(m_ui->showPasswordChck, m_ui->cancelButn);
    setTabOrder(m_ui->cancelButn, m_ui->okButn);
    setFocusProxy(m_ui->secureField);
    m_ui->secureField->setFocus();

    connect(m_ui->secureField, &QLineEdit::textChanged, this,
            &ISPasswordWindowController::processPassword);
    connect(m_ui->visualField, &QLineEdit::textChanged, this,
            &ISPasswordWindowController::processPassword);
    connect(m_ui->showPasswordChck, &QCheckBox::toggled, this,
            &ISPasswordWindowController::showPassword);
    connect(m_ui->okButn, &QPushButton::clicked, this, &ISPasswordWindowController::ok);
    connect(m_ui->cancelButn, &QPushButton::clicked, this, &ISPasswordWindowController::cancel);
}

ISPasswordWindowController::~ISPasswordWindowController() = default;

QLabel *ISPasswordWindowController::descField() const
{
    return m_ui->descField;
}

QLabel *ISPasswordWindowController::passwordField() const
{
    return m_ui->passwordField;
}

QLineEdit *ISPasswordWindowController::secureField() const
{
    return m_ui->secureField;
}

QLineEdit *ISPasswordWindowController::visualField() const
{
    return m_ui->visualField;
}

QLabel *ISPasswordWindowController::wrongPasswordField() const
{
    return m_ui->wrongPasswordField;
}

QCheckBox *ISPasswordWindowController::showPasswordChck() const
{
    return m_ui->showPasswordChck;
}

QPushButton *ISPasswordWindowController::okButn() const
{
    return m_ui->okButn;
}

QPushButton *ISPasswordWindowController::cancelButn() const
{
    return m_ui->cancelButn;
}

MMSpinnerView *ISPasswordWindowController::spinnerView() const
{
    return m_ui->spinnerView;
}

// Copying into the other field emits its textChanged and enters this slot again with that field as
// sender. The comparison stops it there: typing "a" in the masked field sets the clear one, whose
// nested call finds "a" already in the masked one and copies nothing.
void ISPasswordWindowController::processPassword(const QString &text)
{
    // The two fields always hold the same text, whichever one is shown.
    QLineEdit *other = sender() == m_ui->secureField ? m_ui->visualField : m_ui->secureField;
    if (other->text() != text)
        other->setText(text);
    updateOk();
}

void ISPasswordWindowController::updateOk()
{
    // Either field would do for the length, as they match. Five characters leave OK off and six
    // turn it on, unless a check is running.
    m_ui->okButn->setEnabled(!m_checking &&
                             m_ui->visualField->text().size() >= kMinimumPasswordLength);
}

void ISPasswordWindowController::showPassword(bool show)
{
    QLineEdit *shown = show ? m_ui->visualField : m_ui->secureField;
    QLineEdit *hidden = show ? m_ui->secureField : m_ui->visualField;
    hidden->setVisible(false);
    shown->setVisible(true);
    setFocusProxy(shown);
    // Puts the newly shown field in front of the switch, the place the constructor gave to the
    // masked one.
    setTabOrder(shown, m_ui->showPasswordChck);
    shown->setFocus(Qt::OtherFocusReason);
    shown->end(false);
}

void ISPasswordWindowController::ok()
{
    // A public slot can be called without the button, so the conditions that enable OK are tested
    // again.
    if (m_checking)
        return;
    const QString password = m_ui->secureField->text();
    if (password.size() < kMinimumPasswordLength)
        return;
    // Locked before the check starts: if a checker replied before returning, locking afterwards
    // would undo the unlocking done by the reply.
    setChecking(true);
    // If this request is number 1, Cancel raises m_request to 2 and a reply still carrying 1 is
    // dropped.
    const quint64 request = ++m_request;
    if (m_checker) {
        m_checker(password, this, [this, request](bool isCorrect, const QString &error) {
            if (request == m_request)
                passwordChecked(isCorrect, error);
        });
        return;
    }
    // Both flags must be true for the password to pass. Any other outcome shows the standard
    // message, as no error text is handed on here.
    ISUserManager::sharedISUserManager().verifyPasswordInBackground(
        password, this, [this, request](bool checked, bool isCorrect) {
            if (request == m_request)
                passwordChecked(checked && isCorrect);
        });
}

void ISPasswordWindowController::passwordChecked(bool isCorrect, const QString &error)
{
    setChecking(false);
    if (isCorrect) {
        done(1);
        return;
    }
    m_ui->wrongPasswordField->setText(error.isEmpty() ? qtTrId("IDS_PASSWORD_INCORRECT") : error);
    m_ui->wrongPasswordField->setVisible(true);
    // The wrong text stays, selected in the field that is shown, so that the next attempt
    // replaces it as it is typed.
    QLineEdit *shown = m_ui->showPasswordChck->isChecked() ? m_ui->visualField : m_ui->secureField;
    shown->setFocus(Qt::OtherFocusReason);
    shown->selectAll();
    ISShakeAnimation::shake(this);
}

void ISPasswordWindowController::setChecking(bool checking)
{
    // Set before updateOk() runs below, which reads it.
    m_checking = checking;
    // Read-only rather than disabled: the shown field keeps the keyboard focus.
    m_ui->secureField->setReadOnly(checking);
    m_ui->visualField->setReadOnly(checking);
    m_ui->showPasswordChck->setEnabled(!checking);
    m_ui->spinnerView->setSpinning(checking);
    updateOk();
}

void ISPasswordWindowController::cancel()
{
    done(0);
}

void ISPasswordWindowController::done(int result)
{
    // However the sheet ends, a verdict still to come belongs to a request given up.
    ++m_request;
    setChecking(false);
    ISModalWindow::done(result);
}

/*
 * Shows the account and takes the password that opens the vault. enter() hands the typed text to
 * ISUserManager for a background check, and passwordChecked() brings the verdict back and passes
 * it to the delegate. m_checking marks the time between the two; it bars a second check and,
 * through processPassword(), keeps Unlock disabled. The recovery sheet is a second way in, which
 * ends in the same passwordCorrect call.
 */
#include "vault/ui/ISLockViewController.h"

#include "platform/ISCurrentUser.h"
#include "platform/ui/MMSpinnerView.h"
#include "vault/ISUserManager.h"
#include "vault/ui/ISRecoveryWindowController.h"

#include "ui_ISLockViewController.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMinimumPasswordLength = 6;

QPixmap accountPicture()
{
    const QString path = ISCurrentUser::accountPicturePath();
    if (!path.isEmpty()) {
        QImageReader reader(path);
        // A picture file is small; refuse to decode something huge that only claims to be one.
        reader.setAllocationLimit(64);
        // The limit is in megabytes of decoded image: 5000 by 5000 pixels at 4 bytes each need
        // about 95, so read() returns a null image and the built-in icon is used, as it is for an
        // empty path or a damaged file.
        const QImage image = reader.read();
        if (!image.isNull())
            return QPixmap::fromImage(image);
    }
    return QPixmap(u":/resources/images/icon_user.png"_s);
}

} // namespace

ISLockViewController::ISLockViewController(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ISLockViewController>())
{
    m_ui->setupUi(this);

    m_ui->logoImageView->setPixmap(accountPicture());
    m_ui->unlockButn->setText(qtTrId("IDS_UNLOCK"));
    // Set by hand because textChanged comes only with a change, and the field starts out empty.
    m_ui->unlockButn->setEnabled(false);
    m_ui->usernameField->setText(ISCurrentUser::loginName());
    m_ui->passwordDescField->setText(qtTrId("IDS_PASSWORD_1"));
    m_ui->lockDescField->setText(qtTrId("IDS_LOCKUP"));
    m_ui->passwordDescField->setBuddy(m_ui->passwordField);
    m_ui->spinnerView->setSpinning(false);
    m_ui->forgotPasswordButn->setText(qtTrId("IDS_FORGOT_PASSWORD"));

    connect(m_ui->forgotPasswordButn, &QPushButton::clicked, this,
            &ISLockViewController::forgotPassword);
    connect(m_ui->passwordField, &QLineEdit::textChanged, this,
            &ISLockViewController::processPassword);
    connect(m_ui->unlockButn, &QPushButton::clicked, this, &ISLockViewController::enter);
}

ISLockViewController::~ISLockViewController() = default;

// Also removes the text that a wrong attempt leaves in the field. This hides the QWidget function
// of the same name, which is not virtual, so a call through a QWidget pointer does not empty the
// field.
void ISLockViewController::setFocus()
{
    m_ui->passwordField->clear();
    m_ui->passwordField->setFocus(Qt::OtherFocusReason);
    m_ui->unlockButn->setEnabled(false);
}

QLineEdit *ISLockViewController::passwordField() const
{
    return m_ui->passwordField;
}

QPushButton *ISLockViewController::unlockButn() const
{
    return m_ui->unlockButn;
}

QLabel *ISLockViewController::usernameField() const
{
    return m_ui->usernameField;
}

QLabel *ISLockViewController::logoImageView() const
{
    return m_ui->logoImageView;
}

QLabel *ISLockViewController::passwordDescField() const
{
    return m_ui->passwordDescField;
}

QLabel *ISLockViewController::lockDescField() const
{
    return m_ui->lockDescField;
}

MMSpinnerView *ISLockViewController::spinnerView() const
{
    return m_ui->spinnerView;
}

QPushButton *ISLockViewController::forgotPasswordButn() const
{
    return m_ui->forgotPasswordButn;
}

ISRecoveryWindowController *ISLockViewController::recoveryWindowController() const
{
    return m_recoveryWindowController;
}

void ISLockViewController::forgotPassword()
{
    if (m_recoveryWindowController) {
        m_recoveryWindowController->activateWindow();
        return;
    }
    // The sheet's parent is the top-level window, not this view, so recoverySheetDidEnd() has to
    // dispose of it.
    m_recoveryWindowController = new ISRecoveryWindowController(window());
    connect(m_recoveryWindowController, &QDialog::finished, this,
            &ISLockViewController::recoverySheetDidEnd);
    m_recoveryWindowController->beginSheet();
}

void ISLockViewController::recoverySheetDidEnd(int returnCode)
{
    // The member is cleared first, so the delegate already finds no open sheet and a new one can
    // be opened. The sheet is the sender of the signal being handled, hence deleteLater() below.
    ISRecoveryWindowController *sheet = m_recoveryWindowController;
    m_recoveryWindowController = nullptr;
    if (sheet) {
        sheet->disconnect(this);
        sheet->hide();
        sheet->deleteLater();
    }
    // The new password is stored and the vault key installed: the vault is open.
    if (returnCode != 0) {
        m_ui->passwordField->clear();
        if (m_delegate)
            m_delegate->passwordCorrect(this);
    }
}

void ISLockViewController::enter()
{
    if (m_checking)
        return;
    // Set before the delegate is told and the check starts, so that a further enter() returns at
    // the guard above.
    setChecking(true);
    if (m_delegate)
        m_delegate->passwordCheckStarted(this);
    // A check that cannot be made counts as wrong.
    ISUserManager::sharedISUserManager().verifyPasswordInBackground(
        m_ui->passwordField->text(), this,
        [this](bool checked, bool isCorrect) { passwordChecked(checked && isCorrect); });
}

void ISLockViewController::passwordChecked(bool isCorrect)
{
    // Checking ends before the delegate is told: isChecking() is already false in its callbacks.
    setChecking(false);
    if (isCorrect) {
        // The password has served; it does not wait in the field for the next lock.
        m_ui->passwordField->clear();
        if (m_delegate)
            m_delegate->passwordCorrect(this);
        return;
    }
    // The wrong text stays, selected, so that the next attempt replaces it as it is typed.
    m_ui->passwordField->setFocus(Qt::OtherFocusReason);
    m_ui->passwordField->selectAll();
    if (m_delegate)
        m_delegate->passwordIncorrect(this);
}

void ISLockViewController::setChecking(bool checking)
{
    m_checking = checking;
    // Read-only rather than disabled: the field keeps the keyboard focus.
    m_ui->passwordField->setReadOnly(checking);
    m_ui->spinnerView->setSpinning(checking);
    // Unlock depends on m_checking as well as on the text, and no textChanged comes when only the
    // former changes.
    processPassword();
}

void ISLockViewController::processPassword()
{
    // Five characters leave Unlock disabled and six enable it, unless a check is running.
    m_ui->unlockButn->setEnabled(!m_checking &&
                                 m_ui->passwordField->text().size() >= kMinimumPasswordLength);
}

void ISLockViewController::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Enter carries KeypadModifier, so that one is masked out; Return with Shift,
    // Ctrl or Alt goes to the base class.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Return is Unlock's key: it works only while Unlock is enabled.
        if (m_ui->unlockButn->isEnabled())
            m_ui->unlockButn->click();
        // Plain Return is consumed even while Unlock is disabled, so it does not travel on to the
        // parent widget.
        return;
    }
    QWidget::keyPressEvent(event);
}

/*
 * Sets a new password with the help of a recovery key. The button checks the form of the key, then
 * the length of the new password, then its repetition, and the first failure stops the attempt
 * with a message and the focus in the field concerned. Input that passes goes to the user manager,
 * which works in the background and answers through recovered(); success ends the sheet with 1,
 * and a failure leaves it open for another try. During that work Cancel does nothing, and a call
 * to done() is put off until the answer is in.
 */
#include "vault/ui/ISRecoveryWindowController.h"

#include "platform/ISCurrentUser.h"
#include "platform/ui/ISShakeAnimation.h"
#include "platform/ui/ISWindowBackgroundView.h"
#include "platform/ui/MMSpinnerView.h"
#include "vault/ISRecoveryKey.h"
#include "vault/ISSecretBytes.h"
#include "vault/ISUserManager.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Compared with QString::size(), which counts UTF-16 units, so three characters outside the basic
// plane already make six.
constexpr qsizetype kMinimumPasswordLength = 6;

QLabel *plainLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit *field(const QString &name, bool secure, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    if (secure)
        field->setEchoMode(QLineEdit::Password);
    return field;
}

} // namespace

ISRecoveryWindowController::ISRecoveryWindowController(QWidget *parent) : ISModalWindow(parent)
{
    setObjectName(u"recoveryWindowController"_s);
    auto *background = new ISWindowBackgroundView(this);
    auto *outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);

    m_introField = plainLabel(u"introField"_s, qtTrId("IDS_RECOVERY_INTRO"), background);
    m_introField->setWordWrap(true);
    m_recoveryKeyDescField =
        plainLabel(u"recoveryKeyDescField"_s, qtTrId("IDS_RECOVERY_KEY_LABEL"), background);
    // Typed from paper: shown as typed, in letters that keep the groups apart.
    m_recoveryKeyField = field(u"recoveryKeyField"_s, false, background);
    m_recoveryKeyField->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Room for kGroupCount groups of four wide letters and a dash, plus 16 pixels; eight groups,
    // for instance, would measure 40 characters. The font has to be set before this, because the
    // metrics come from it.
    m_recoveryKeyField->setMinimumWidth(m_recoveryKeyField->fontMetrics().horizontalAdvance(
                                            u"XXXX-"_s.repeated(ISRecoveryKey::kGroupCount)) +
                                        16);
    m_passwordField = plainLabel(u"passwordField"_s, qtTrId("IDS_NEW_PASSWORD"), background);
    m_passwordSecureField = field(u"passwordSecureField"_s, true, background);
    m_verifyPasswordField = plainLabel(u"verifyPasswordField"_s, qtTrId("IDS_VERIFY"), background);
    m_verifyPasswordSecureField = field(u"verifyPasswordSecureField"_s, true, background);
    m_passwordTipField =
        plainLabel(u"passwordTipField"_s, qtTrId("IDS_PASSWORD_LENGTH"), background);
    m_errorField = plainLabel(u"errorField"_s, QString(), background);
    m_errorField->setWordWrap(true);
    m_errorField->setVisible(false);
    m_recoveryKeyDescField->setBuddy(m_recoveryKeyField);
    m_passwordField->setBuddy(m_passwordSecureField);
    m_verifyPasswordField->setBuddy(m_verifyPasswordSecureField);
    m_spinnerView = new MMSpinnerView(background);
    m_spinnerView->setObjectName(u"spinnerView"_s);
    m_spinnerView->setSpinning(false);
    m_cancelButn = new QPushButton(qtTrId("IDS_CANCEL"), background);
    m_cancelButn->setObjectName(u"cancelButn"_s);
    m_cancelButn->setAutoDefault(false);
    m_setPasswordButn = new QPushButton(qtTrId("IDS_RECOVERY_SET_PASSWORD"), background);
    m_setPasswordButn->setObjectName(u"setPasswordButn"_s);
    m_setPasswordButn->setAutoDefault(false);

    auto *grid = new QGridLayout(background);
    grid->setContentsMargins(20, 20, 20, 16);
    grid->addWidget(m_introField, 0, 0, 1, 2);
    grid->addWidget(m_recoveryKeyDescField, 1, 0);
    grid->addWidget(m_recoveryKeyField, 1, 1);
    grid->addWidget(m_passwordField, 2, 0);
    grid->addWidget(m_passwordSecureField, 2, 1);
    grid->addWidget(m_verifyPasswordField, 3, 0);
    grid->addWidget(m_verifyPasswordSecureField, 3, 1);
    grid->addWidget(m_passwordTipField, 4, 1);
    grid->addWidget(m_errorField, 5, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_spinnerView);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButn);
    buttons->addWidget(m_setPasswordButn);
    grid->addLayout(buttons, 6, 0, 1, 2);

    // A vault of the older kind has no vault key to recover: said at once.
    const ISUserManager &manager = ISUserManager::sharedISUserManager();
    // Either a vault key or an orphaned vault is enough to go on.
    if (!manager.hasVaultKey() && !manager.hasOrphanedVault()) {
        m_errorField->setText(qtTrId("IDS_RECOVERY_OLD_VAULT"));
        m_errorField->setVisible(true);
        // ok() tests this button, so a direct call is turned away as well.
        m_setPasswordButn->setEnabled(false);
    }

    setTabOrder(m_recoveryKeyField, m_passwordSecureField);
    setTabOrder(m_passwordSecureField, m_verifyPasswordSecureField);
    setTabOrder(m_verifyPasswordSecureField, m_cancelButn);
    setTabOrder(m_cancelButn, m_setPasswordButn);
    setFocusProxy(m_recoveryKeyField);
    m_recoveryKeyField->setFocus();

    connect(m_setPasswordButn, &QPushButton::clicked, this, &ISRecoveryWindowController::ok);
    connect(m_cancelButn, &QPushButton::clicked, this, &ISRecoveryWindowController::cancel);
}

ISRecoveryWindowController::~ISRecoveryWindowController() = default;

void ISRecoveryWindowController::ok()
{
    if (m_busy || !m_setPasswordButn->isEnabled())
        return;
    // Told before anything is tried: a key with a typo, then the new password's rules.
    QString key = m_recoveryKeyField->text();
    // Tests the form alone; a well-formed key that turns out to be the wrong one is reported
    // later, as WrongKey.
    const bool wellFormed = ISRecoveryKey::fromText(key).has_value();
    if (!wellFormed) {
        ISSecretBytes::wipe(key);
        refuse(qtTrId("IDS_RECOVERY_KEY_MISTYPED"), m_recoveryKeyField);
        return;
    }
    const QString password = m_passwordSecureField->text();
    // Comes before the comparison: "abcde" typed twice is refused for its five characters although
    // both fields match.
    if (password.size() < kMinimumPasswordLength) {
        ISSecretBytes::wipe(key);
        refuse(qtTrId("IDS_PASSWORD_LENGTH_1"), m_passwordSecureField);
        return;
    }
    if (password != m_verifyPasswordSecureField->text()) {
        ISSecretBytes::wipe(key);
        refuse(qtTrId("IDS_PASSWORD_NOTMATCH"), m_verifyPasswordSecureField);
        return;
    }
    // Set before the work starts, since recovered() is what clears it.
    setBusy(true);
    ISUserManager::sharedISUserManager().recoverInBackground(
        key, ISCurrentUser::loginName(), password, this,
        [this](ISUserManager::RecoverResult result, const QString &error) {
            recovered(int(result), error);
        });
    ISSecretBytes::wipe(key);
}

void ISRecoveryWindowController::recovered(int result, const QString &error)
{
    // Must come first: done() on a busy sheet just hides it and puts off the end, so done(1) below
    // would not finish it.
    setBusy(false);
    // The sheet was told to end during the work and is already hidden, so no message is shown. The
    // outcome becomes the result, 1 if the password was set and 0 otherwise, whatever value the
    // earlier done() was given.
    if (m_endWhenDone) {
        m_endWhenDone = false;
        done(ISUserManager::RecoverResult(result) == ISUserManager::RecoverResult::Recovered ? 1
                                                                                             : 0);
        return;
    }
    switch (ISUserManager::RecoverResult(result)) {
    case ISUserManager::RecoverResult::Recovered:
        // The key and the passwords do not stay in the fields after the sheet has ended.
        m_recoveryKeyField->clear();
        m_passwordSecureField->clear();
        m_verifyPasswordSecureField->clear();
        done(1);
        return;
    case ISUserManager::RecoverResult::Mistyped:
        refuse(qtTrId("IDS_RECOVERY_KEY_MISTYPED"), m_recoveryKeyField);
        return;
    case ISUserManager::RecoverResult::WrongKey:
        refuse(qtTrId("IDS_RECOVERY_KEY_INCORRECT"), m_recoveryKeyField);
        return;
    // Leaves the switch for the general message below, the one that carries the manager's error
    // text.
    case ISUserManager::RecoverResult::Failed:
        break;
    }
    refuse(qtTrId("IDS_PASSWORD_NOT_CHANGED").arg(error), nullptr);
}

// Selecting the text lets the next typing replace it. A null field leaves the focus where it is,
// for a failure that is not tied to one field.
void ISRecoveryWindowController::refuse(const QString &message, QLineEdit *field)
{
    m_errorField->setText(message);
    m_errorField->setVisible(true);
    if (field) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
    ISShakeAnimation::shake(this);
}

void ISRecoveryWindowController::cancel()
{
    // The new password may be being written: its outcome is always seen.
    if (m_busy)
        return;
    done(0);
}

// Ending during the work would report a result before the outcome is known. The request is noted
// instead, the sheet is hidden, and recovered() calls this again once the sheet is no longer busy.
// A done(0) followed by a successful recovery thus ends with 1.
void ISRecoveryWindowController::done(int result)
{
    if (m_busy) {
        m_endWhenDone = true;
        hide();
        return;
    }
    ISModalWindow::done(result);
}

void ISRecoveryWindowController::setBusy(bool busy)
{
    m_busy = busy;
    for (QLineEdit *field :
         {m_recoveryKeyField, m_passwordSecureField, m_verifyPasswordSecureField})
        field->setReadOnly(busy);
    // Switching the button on again cannot undo the constructor's refusal of an older vault,
    // because ok() does not get as far as setBusy() while the button is off.
    m_setPasswordButn->setEnabled(!busy);
    m_cancelButn->setEnabled(!busy);
    m_spinnerView->setSpinning(busy);
}

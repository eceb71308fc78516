#include "vault/ui/ISChangePasswordWindowController.h"

#include "platform/ISCurrentUser.h"
#include "platform/ui/ISShakeAnimation.h"
#include "vault/ISUserManager.h"

#include "ui_ISChangePasswordWindowController.h"

#include <QMessageBox>

namespace {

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

    setTabOrder(m_ui->oldPasswordSecureField, m_ui->passwordSecureField);
    setTabOrder(m_ui->passwordSecureField, m_ui->verifyPasswordSecureField);
    setTabOrder(m_ui->verifyPasswordSecureField, m_ui->cancelButn);
    setTabOrder(m_ui->cancelButn, m_ui->changePasswordButn);
    setFocusProxy(m_ui->oldPasswordSecureField);
    m_ui->oldPasswordSecureField->setFocus();

    connect(m_ui->changePasswordButn, &QPushButton::clicked, this,
            &ISChangePasswordWindowController::ok);
    connect(m_ui->cancelButn, &QPushButton::clicked, this,
            &ISChangePasswordWindowController::cancel);
}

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

void ISChangePasswordWindowController::ok()
{
    // Return while the confirmation is up belongs to the confirmation.
    if (m_resetAlert)
        return;

    const QString current = m_ui->oldPasswordSecureField->text();
    if (current.size() < kMinimumPasswordLength) {
        passwordIsIncorrect();
        return;
    }
    bool isCorrect = false;
    if (!ISUserManager::sharedISUserManager().verifyPassword(current, &isCorrect) || !isCorrect) {
        passwordIsIncorrect();
        return;
    }
    m_ui->wrongPasswordField->setVisible(false);

    const QString password = m_ui->passwordSecureField->text();
    const QString verification = m_ui->verifyPasswordSecureField->text();
    if (password.size() < kMinimumPasswordLength || verification.size() < kMinimumPasswordLength) {
        showNewPasswordProblem(qtTrId("IDS_PASSWORD_LENGTH_1"));
        return;
    }
    if (password != verification) {
        showNewPasswordProblem(qtTrId("IDS_PASSWORD_NOTMATCH"));
        return;
    }
    // Confirm only what was really stored: a failed write keeps the old password in force.
    if (!ISUserManager::sharedISUserManager().setUsername(ISCurrentUser::loginName(), password)) {
        showNewPasswordProblem(qtTrId("IDS_PASSWORD_SAVE_FAILED"));
        return;
    }
    m_ui->wrongNewPasswordField->setVisible(false);

    m_resetAlert = new QMessageBox(QMessageBox::Information, QString(),
                                   qtTrId("IDS_PASSWORD_RESET"), QMessageBox::NoButton, this);
    m_resetAlert->setObjectName(QStringLiteral("resetAlert"));
    QPushButton *okButton = m_resetAlert->addButton(qtTrId("IDS_OK"), QMessageBox::AcceptRole);
    m_resetAlert->setDefaultButton(okButton);
    m_resetAlert->setEscapeButton(okButton);
    m_resetAlert->setWindowModality(Qt::WindowModal);
    connect(m_resetAlert, &QMessageBox::finished, this, [this] {
        m_resetAlert->deleteLater();
        m_resetAlert = nullptr;
        done(1);
    });
    m_resetAlert->open();
}

void ISChangePasswordWindowController::cancel()
{
    // Once the new password is stored, the dialog can only end as a success.
    if (m_resetAlert)
        return;
    done(0);
}

void ISChangePasswordWindowController::passwordIsIncorrect()
{
    m_ui->wrongPasswordField->setVisible(true);
    m_ui->wrongNewPasswordField->setVisible(false);
    m_ui->oldPasswordSecureField->clear();
    m_ui->oldPasswordSecureField->setFocus(Qt::OtherFocusReason);
    ISShakeAnimation::shake(this);
}

void ISChangePasswordWindowController::showNewPasswordProblem(const QString &message)
{
    m_ui->wrongNewPasswordField->setText(message);
    m_ui->wrongNewPasswordField->setVisible(true);
    ISShakeAnimation::shake(this);
}

#include "vault/ui/ISWizardController.h"

#include "platform/ISApplicationInfo.h"
#include "platform/ISCurrentUser.h"
#include "vault/ISUserManager.h"

#include "ui_ISWizardController.h"

#include <QKeyEvent>
#include <QStyle>

namespace {

constexpr qsizetype kMinimumPasswordLength = 6;

} // namespace

ISWizardController::ISWizardController(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ISWizardController>())
{
    m_ui->setupUi(this);

    m_ui->welcomeField->setText(
        qtTrId("IDS_WELCOME")
            .arg(ISCurrentUser::loginName(), ISApplicationInfo::applicationName()));
    m_ui->tipsField->setText(qtTrId("IDS_WIZARD_TIPS"));
    m_ui->passwordField->setText(qtTrId("IDS_PASSWORD_2"));
    m_ui->confirmPasswordField->setText(qtTrId("IDS_PASSWORD_CONFIRM"));
    m_ui->passwordField->setBuddy(m_ui->securePasswordField);
    m_ui->confirmPasswordField->setBuddy(m_ui->secureConfirmPasswordField);
    m_ui->passwordTipsField->setText(qtTrId("IDS_PASSWORD_NOTMATCH"));
    m_ui->passwordTipsField->setVisible(false);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    m_ui->warningImageView->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));
    m_ui->warningImageView->setVisible(false);
    m_ui->passwordLongField->setText(qtTrId("IDS_PASSWORD_LENGTH"));

    m_ui->finishButn->setText(qtTrId("IDS_FINISH"));
    m_ui->finishButn->setEnabled(false);
    // White while usable; disabled it keeps the dimmed text, or it would look like it works.
    QPalette finishPalette = m_ui->finishButn->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        finishPalette.setColor(group, QPalette::ButtonText, Qt::white);
    m_ui->finishButn->setPalette(finishPalette);

    setTabOrder(m_ui->securePasswordField, m_ui->secureConfirmPasswordField);
    setTabOrder(m_ui->secureConfirmPasswordField, m_ui->finishButn);

    connect(m_ui->securePasswordField, &QLineEdit::textChanged, this,
            &ISWizardController::processPassword);
    connect(m_ui->secureConfirmPasswordField, &QLineEdit::textChanged, this,
            &ISWizardController::processPassword);
    connect(m_ui->finishButn, &QPushButton::clicked, this, &ISWizardController::finish);
}

ISWizardController::~ISWizardController() = default;

void ISWizardController::setFocus()
{
    m_ui->securePasswordField->setFocus(Qt::OtherFocusReason);
}

QLabel *ISWizardController::welcomeField() const
{
    return m_ui->welcomeField;
}

QLabel *ISWizardController::tipsField() const
{
    return m_ui->tipsField;
}

QLabel *ISWizardController::passwordField() const
{
    return m_ui->passwordField;
}

QLabel *ISWizardController::confirmPasswordField() const
{
    return m_ui->confirmPasswordField;
}

QLineEdit *ISWizardController::securePasswordField() const
{
    return m_ui->securePasswordField;
}

QLineEdit *ISWizardController::secureConfirmPasswordField() const
{
    return m_ui->secureConfirmPasswordField;
}

QLabel *ISWizardController::passwordTipsField() const
{
    return m_ui->passwordTipsField;
}

QLabel *ISWizardController::warningImageView() const
{
    return m_ui->warningImageView;
}

QLabel *ISWizardController::passwordLongField() const
{
    return m_ui->passwordLongField;
}

QPushButton *ISWizardController::finishButn() const
{
    return m_ui->finishButn;
}

void ISWizardController::processPassword()
{
    m_ui->finishButn->setEnabled(
        m_ui->securePasswordField->text().size() >= kMinimumPasswordLength &&
        m_ui->secureConfirmPasswordField->text().size() >= kMinimumPasswordLength);
}

void ISWizardController::finish()
{
    const QString password = m_ui->securePasswordField->text();
    const QString confirmation = m_ui->secureConfirmPasswordField->text();
    if (password.size() < kMinimumPasswordLength || confirmation.size() < kMinimumPasswordLength)
        return;
    if (password != confirmation) {
        m_ui->passwordTipsField->setText(qtTrId("IDS_PASSWORD_NOTMATCH"));
        m_ui->passwordTipsField->setVisible(true);
        m_ui->warningImageView->setVisible(true);
        return;
    }
    // Store before opening the library: a vault opened without a stored password would be
    // lost to the user at the next start.
    if (!ISUserManager::sharedISUserManager().setUsername(ISCurrentUser::loginName(), password)) {
        m_ui->passwordTipsField->setText(qtTrId("IDS_PASSWORD_SAVE_FAILED"));
        m_ui->passwordTipsField->setVisible(true);
        m_ui->warningImageView->setVisible(true);
        return;
    }
    m_ui->passwordTipsField->setVisible(false);
    m_ui->warningImageView->setVisible(false);
    if (m_delegate)
        m_delegate->wizardFinished(this);
}

void ISWizardController::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Return is Finish's key: it works only while Finish is enabled.
        if (m_ui->finishButn->isEnabled())
            m_ui->finishButn->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

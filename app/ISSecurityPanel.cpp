#include "app/ISSecurityPanel.h"

#include "vault/ISUserSetting.h"

#include "ui_ISSecurityPanel.h"

#include <QButtonGroup>

using namespace Qt::StringLiterals;

ISSecurityPanel::ISSecurityPanel(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ISSecurityPanel>())
{
    m_ui->setupUi(this);

    m_ui->hideChck->setText(qtTrId("IDS_LOCK_HIDDEN"));
    m_ui->hideChck->setChecked(ISUserSetting::lockScreenOnAppHidden());
    m_ui->miniChck->setText(qtTrId("IDS_LOCK_MINIMIZED"));
    m_ui->miniChck->setChecked(ISUserSetting::lockScreenOnWinMinimize());

    m_securityMatrix = new QButtonGroup(this);
    m_securityMatrix->setObjectName(u"securityMatrix"_s);
    m_securityMatrix->addButton(m_ui->standardRadio, 0);
    m_securityMatrix->addButton(m_ui->highRadio, 1);
    m_ui->standardRadio->setText(qtTrId("IDS_STANDARD"));
    m_ui->highRadio->setText(qtTrId("IDS_HIGH"));
    const int level = ISUserSetting::securityLevel();
    if (QAbstractButton *selected = m_securityMatrix->button(level))
        selected->setChecked(true);
    updateLevelIntro(level);
    m_ui->securityLevelField->setText(qtTrId("IDS_SECURITY_LEVEL"));

    // Connected once the stored state is shown: only the user's changes are written.
    connect(m_ui->hideChck, &QCheckBox::toggled, this, &ISSecurityPanel::lcokHidden);
    connect(m_ui->miniChck, &QCheckBox::toggled, this, &ISSecurityPanel::lcokMinimzed);
    connect(m_securityMatrix, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            security(id);
    });
}

ISSecurityPanel::~ISSecurityPanel() = default;

QString ISSecurityPanel::identifier() const
{
    return u"SECURITY"_s;
}

QIcon ISSecurityPanel::toolbarItemImage() const
{
    return QIcon(u":/resources/images/icon_protection.png"_s);
}

QString ISSecurityPanel::toolbarItemLabel() const
{
    return qtTrId("IDS_SECURITY");
}

QCheckBox *ISSecurityPanel::hideChck() const
{
    return m_ui->hideChck;
}

QCheckBox *ISSecurityPanel::miniChck() const
{
    return m_ui->miniChck;
}

QLabel *ISSecurityPanel::securityLevelField() const
{
    return m_ui->securityLevelField;
}

QLabel *ISSecurityPanel::securityIntroField() const
{
    return m_ui->securityIntroField;
}

QFormLayout *ISSecurityPanel::formLayout() const
{
    return m_ui->formLayout;
}

void ISSecurityPanel::updateLevelIntro(int index)
{
    if (index == 0)
        m_ui->securityIntroField->setText(qtTrId("IDS_STANDARD_INTRO"));
    else if (index == 1)
        m_ui->securityIntroField->setText(qtTrId("IDS_HIGH_INTRO"));
}

void ISSecurityPanel::security(int level)
{
    ISUserSetting::setSecurityLevel(level);
    updateLevelIntro(level);
}

void ISSecurityPanel::lcokHidden(bool lock)
{
    ISUserSetting::setLockScreenOnAppHidden(lock);
}

void ISSecurityPanel::lcokMinimzed(bool lock)
{
    ISUserSetting::setLockScreenOnWinMinimize(lock);
}

/*
 * Shows the lock, security level and privacy settings as check boxes, a radio pair and a combo
 * box, and writes each change to ISUserSetting at once, with no apply step. Part of the form comes
 * from the generated layout, and the constructor appends three more rows in code. Most controls
 * just pass their new value to a setter; the level goes through security(), which stores it and
 * then has updateLevelIntro() change the explanation beneath.
 */
#include "app/ISSecurityPanel.h"

#include "vault/ISUserSetting.h"

#include "ui_ISSecurityPanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>

#include <algorithm>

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
    // The button ids are the stored level values, 0 for standard and 1 for high, so the same
    // numbers serve button(), idToggled and updateLevelIntro().
    m_securityMatrix->addButton(m_ui->standardRadio, 0);
    m_securityMatrix->addButton(m_ui->highRadio, 1);
    m_ui->standardRadio->setText(qtTrId("IDS_STANDARD"));
    m_ui->highRadio->setText(qtTrId("IDS_HIGH"));
    const int level = ISUserSetting::securityLevel();
    // button() gives null for a level other than 0 or 1; the radios then keep the state the form
    // gave them.
    if (QAbstractButton *selected = m_securityMatrix->button(level))
        selected->setChecked(true);
    updateLevelIntro(level);
    m_ui->securityLevelField->setText(qtTrId("IDS_SECURITY_LEVEL"));

    // Locking with the desktop: the session's lock and sleep, idle time, and the cover.
    m_sessionLockChck = new QCheckBox(qtTrId("IDS_LOCK_ON_SESSION_LOCK"), this);
    m_sessionLockChck->setObjectName(u"sessionLockChck"_s);
    m_sessionLockChck->setChecked(ISUserSetting::lockScreenOnSessionLock());
    m_idlePopup = new QComboBox(this);
    m_idlePopup->setObjectName(u"idlePopup"_s);
    // The minutes travel as item data, apart from the translated title: 0 reads as never, 1 has
    // its own singular text, and 5 is put into the plural one.
    for (const int minutes : ISUserSetting::idleLockChoices()) {
        const QString title = minutes == 0   ? qtTrId("IDS_LOCK_IDLE_NEVER")
                              : minutes == 1 ? qtTrId("IDS_LOCK_IDLE_ONE_MINUTE")
                                             : qtTrId("IDS_LOCK_IDLE_MINUTES").arg(minutes);
        m_idlePopup->addItem(title, minutes);
    }
    // findData() gives -1 when the stored minutes are not among the choices, and max() turns that
    // into the first entry. Nothing is written by this, since the signal is connected further
    // down.
    m_idlePopup->setCurrentIndex(
        std::max(0, m_idlePopup->findData(ISUserSetting::idleLockMinutes())));
    m_coverChck = new QCheckBox(qtTrId("IDS_HIDE_PHOTOS_WHEN_INACTIVE"), this);
    m_coverChck->setObjectName(u"coverChck"_s);
    m_coverChck->setChecked(ISUserSetting::hidePhotosWhenInactive());
    // The empty label puts the check box in the field column, in line with the combo box.
    m_ui->formLayout->addRow(QString(), m_sessionLockChck);
    m_ui->formLayout->addRow(qtTrId("IDS_LOCK_WHEN_IDLE"), m_idlePopup);
    m_ui->formLayout->addRow(QString(), m_coverChck);
    connect(m_sessionLockChck, &QCheckBox::toggled, this,
            [](bool on) { ISUserSetting::setLockScreenOnSessionLock(on); });
    // The signal carries a row, not minutes: if row 2 holds 5, then 5 is stored.
    connect(m_idlePopup, &QComboBox::currentIndexChanged, this, [this](int index) {
        ISUserSetting::setIdleLockMinutes(m_idlePopup->itemData(index).toInt());
    });
    connect(m_coverChck, &QCheckBox::toggled, this,
            [](bool on) { ISUserSetting::setHidePhotosWhenInactive(on); });

    // Connected once the stored state is shown: only the user's changes are written.
    connect(m_ui->hideChck, &QCheckBox::toggled, this, &ISSecurityPanel::lcokHidden);
    connect(m_ui->miniChck, &QCheckBox::toggled, this, &ISSecurityPanel::lcokMinimzed);
    // A change of level emits this twice, once for the button going off and once for the one going
    // on. From standard to high that is (0, false) and (1, true), and only the checked id is
    // stored.
    connect(m_securityMatrix, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            security(id);
    });
}

ISSecurityPanel::~ISSecurityPanel() = default;

QString ISSecurityPanel::identifier() const
{
    // The preferences window stores this text as the selected pane; with another text, a stored
    // selection would no longer match and the first pane would open.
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

// Called with the stored level at construction and with the new one after each change. For a level
// other than 0 or 1 the text stays as it is, but the height is still set.
void ISSecurityPanel::updateLevelIntro(int index)
{
    QLabel *intro = m_ui->securityIntroField;
    if (index == 0)
        intro->setText(qtTrId("IDS_STANDARD_INTRO"));
    else if (index == 1)
        intro->setText(qtTrId("IDS_HIGH_INTRO"));
    // Room for the longer of the two texts at the narrowest the field gets, so that neither is
    // cut and the pane keeps its size when the level changes.
    int height = 0;
    // Both texts are measured whichever is shown, wrapped at the field's minimum width; the 10000
    // merely leaves the height free. With heights of 48 and 64 and a margin of 4, the minimum
    // becomes 64 + 2 * 4 = 72.
    for (const char *key : {"IDS_STANDARD_INTRO", "IDS_HIGH_INTRO"})
        height = qMax(height, intro->fontMetrics()
                                  .boundingRect(QRect(0, 0, intro->minimumWidth(), 10000),
                                                Qt::TextWordWrap, qtTrId(key))
                                  .height());
    intro->setMinimumHeight(height + 2 * intro->margin());
}

// Receives the id of the radio button just checked, which is the level itself.
void ISSecurityPanel::security(int level)
{
    ISUserSetting::setSecurityLevel(level);
    updateLevelIntro(level);
}

// Connected to toggled(), which passes the new state, so the box need not be asked.
void ISSecurityPanel::lcokHidden(bool lock)
{
    ISUserSetting::setLockScreenOnAppHidden(lock);
}

void ISSecurityPanel::lcokMinimzed(bool lock)
{
    // Kept apart from the setting for hiding, so either can be on without the other.
    ISUserSetting::setLockScreenOnWinMinimize(lock);
}

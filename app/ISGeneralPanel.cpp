/*
 * Shows the general preferences and stores each change at once, with no apply step. The
 * constructor fills the widgets from ISUserSetting and connects them only afterwards, so opening
 * the panel writes nothing. From then on the widgets' signals lead to small slots that write the
 * matching setting. The duration list works by index: the same number selects the entry, is
 * stored, and picks the word for the unit.
 */
#include "app/ISGeneralPanel.h"

#include "vault/ISUserSetting.h"

#include "ui_ISGeneralPanel.h"

#include <QLocale>

using namespace Qt::StringLiterals;

ISGeneralPanel::ISGeneralPanel(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ISGeneralPanel>())
{
    m_ui->setupUi(this);

    m_ui->resetButn->setText(qtTrId("IDS_RESET_MESSAGE"));
    m_ui->resetIntroField->setText(qtTrId("IDS_RESET_INTRO"));
    m_ui->keepDeletedPhotosButn->setText(qtTrId("IDS_KEEP_DELETED_PHOTOS"));
    m_ui->keepDeletedPhotosButn->setChecked(ISUserSetting::keepDeletedPhotos());
    m_ui->slideshowSettingsBox->setTitle(qtTrId("IDS_SLIDESHOW_SETTINGS"));
    m_ui->slideshowWarpAroundButn->setText(qtTrId("IDS_LOOP"));
    m_ui->slideshowWarpAroundButn->setChecked(ISUserSetting::isSlideshowLoop());
    m_ui->slideshowDurationField->setText(qtTrId("IDS_DURATION"));

    const QLocale locale;
    // Entries are added in index order, so a row's position is the index that gets stored. The
    // locale sets the decimal mark: 0.5 reads as 0,5 in German.
    for (int index = 0; index < kDurationCount; ++index)
        m_ui->slideshowDurationComboBox->addItem(
            locale.toString(float(ISUserSetting::slideDurationByIndex(index))));
    // A stored index outside the list plays as 1 s: that is what is shown, and nothing is
    // written until the user chooses.
    int index = ISUserSetting::slideshowDurationIndex();
    // An index of -1, for example, selects row 1.
    if (index < 0 || index >= kDurationCount)
        index = 1;
    m_ui->slideshowDurationComboBox->setCurrentIndex(index);
    // Called by hand, as currentIndexChanged is not connected yet and would not set the unit.
    updateSeconds(index);

    connect(m_ui->resetButn, &QPushButton::clicked, this, &ISGeneralPanel::resetAlert);
    connect(m_ui->keepDeletedPhotosButn, &QCheckBox::toggled, this,
            [](bool keep) { ISUserSetting::setKeepDeletedPhotos(keep); });
    connect(m_ui->slideshowWarpAroundButn, &QCheckBox::toggled, this,
            &ISGeneralPanel::slideshowLoop);
    connect(m_ui->slideshowDurationComboBox, &QComboBox::currentIndexChanged, this,
            &ISGeneralPanel::slideshowDuration);
}

// The Ui type is complete here, as deleting it through the unique_ptr requires.
ISGeneralPanel::~ISGeneralPanel() = default;

QString ISGeneralPanel::identifier() const
{
    // A fixed key that stays the same in every language, unlike the label below.
    return u"GENERAL"_s;
}

QIcon ISGeneralPanel::toolbarItemImage() const
{
    // A picture of its own, drawn like the other panes' (a theme's icon comes at other sizes).
    return QIcon(u":/resources/images/icon_general.png"_s);
}

QString ISGeneralPanel::toolbarItemLabel() const
{
    return qtTrId("IDS_GENERAL");
}

// This and the following accessors hand out widgets that belong to the panel; the pointers are
// good only as long as it lives.
QPushButton *ISGeneralPanel::resetButn() const
{
    return m_ui->resetButn;
}

QLabel *ISGeneralPanel::resetIntroField() const
{
    return m_ui->resetIntroField;
}

QGroupBox *ISGeneralPanel::slideshowSettingsBox() const
{
    return m_ui->slideshowSettingsBox;
}

QCheckBox *ISGeneralPanel::keepDeletedPhotosButn() const
{
    return m_ui->keepDeletedPhotosButn;
}

QCheckBox *ISGeneralPanel::slideshowWarpAroundButn() const
{
    return m_ui->slideshowWarpAroundButn;
}

QLabel *ISGeneralPanel::slideshowDurationField() const
{
    return m_ui->slideshowDurationField;
}

QComboBox *ISGeneralPanel::slideshowDurationComboBox() const
{
    return m_ui->slideshowDurationComboBox;
}

QLabel *ISGeneralPanel::slideshowSecondsField() const
{
    return m_ui->slideshowSecondsField;
}

void ISGeneralPanel::updateSeconds(int index)
{
    // Rows 0 and 1 take the singular, later ones the plural; an index outside the list falls back
    // to the singular.
    const bool plural = index >= 2 && index < kDurationCount;
    m_ui->slideshowSecondsField->setText(plural ? qtTrId("IDS_SECONDS") : qtTrId("IDS_SECOND"));
}

// Turns four confirmation messages back on, for photos removed from favourites or an album,
// removed albums and deleted files. It takes effect without asking.
void ISGeneralPanel::resetAlert()
{
    ISUserSetting::setShowRemoveFromFavoritesMessage(true);
    ISUserSetting::setShowRemoveFromAlbumMessage(true);
    ISUserSetting::setShowRemoveAlbumMessage(true);
    ISUserSetting::setShowDeleteFileMessage(true);
}

void ISGeneralPanel::slideshowLoop(bool loop)
{
    ISUserSetting::setSlideshowLoop(loop);
}

void ISGeneralPanel::slideshowDuration(int index)
{
    // The list cannot be edited, so there is always a selection to store.
    if (index < 0)
        return;
    // The row is stored, not the seconds, so reordering the durations would change what a saved
    // choice means.
    ISUserSetting::setSlideshowDurationIndex(index);
    updateSeconds(index);
}

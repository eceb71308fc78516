#pragma once

#include "app/ISPreferencePane.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace Ui {
class ISGeneralPanel;
}

// The General pane: the button that turns the four confirmations back on, whether deleted photos
// wait in Recently Deleted, and the slideshow's loop and seconds per slide. Each control writes its
// setting at once; it reads them once, when made. Main thread only.
class ISGeneralPanel : public QWidget, public ISPreferencePane
{
    Q_OBJECT

public:
    static constexpr int kDurationCount = 10;

    explicit ISGeneralPanel(QWidget *parent = nullptr);
    ~ISGeneralPanel() override;

    // ISPreferencePane
    QString identifier() const override;
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;
    QWidget *view() override { return this; }

    QPushButton *resetButn() const;
    QLabel *resetIntroField() const;
    QCheckBox *keepDeletedPhotosButn() const;
    QGroupBox *slideshowSettingsBox() const;
    QCheckBox *slideshowWarpAroundButn() const;
    QLabel *slideshowDurationField() const;
    QComboBox *slideshowDurationComboBox() const;
    QLabel *slideshowSecondsField() const;

    // The unit after the duration: singular for 0.5 s and 1 s (and no selection), else plural.
    void updateSeconds(int index);
    // The reset button: every confirmation is asked again.
    void resetAlert();

private:
    void slideshowLoop(bool loop);
    void slideshowDuration(int index);

    std::unique_ptr<Ui::ISGeneralPanel> m_ui;
};

#pragma once

#include "app/ISPreferencePane.h"

#include <QWidget>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;

namespace Ui {
class ISSecurityPanel;
}

// The Security pane: lock when the application is hidden, lock when the main window is
// minimised, and the security level (standard or high, with its explanation). Each control
// writes its setting at once; it reads them once, when made. The settings sit in one form, one
// row each, so that more can be added below. Main thread only.
class ISSecurityPanel : public QWidget, public ISPreferencePane
{
    Q_OBJECT

public:
    explicit ISSecurityPanel(QWidget *parent = nullptr);
    ~ISSecurityPanel() override;

    // ISPreferencePane
    QString identifier() const override;
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;
    QWidget *view() override { return this; }

    QCheckBox *hideChck() const;
    QCheckBox *miniChck() const;
    // Ids 0 (standard) and 1 (high), as the level is stored.
    QButtonGroup *securityMatrix() const { return m_securityMatrix; }
    QLabel *securityLevelField() const;
    QLabel *securityIntroField() const;
    // The form of the pane's settings.
    QFormLayout *formLayout() const;
    // Locking with the desktop and the cover.
    QCheckBox *sessionLockChck() const { return m_sessionLockChck; }
    QComboBox *idlePopup() const { return m_idlePopup; }
    QCheckBox *coverChck() const { return m_coverChck; }

    // Shows the explanation of level 0 or 1; any other index changes nothing.
    void updateLevelIntro(int index);

private:
    void security(int level);
    void lcokHidden(bool lock);
    void lcokMinimzed(bool lock);

    std::unique_ptr<Ui::ISSecurityPanel> m_ui;
    QButtonGroup *m_securityMatrix = nullptr;
    QCheckBox *m_sessionLockChck = nullptr;
    QComboBox *m_idlePopup = nullptr;
    QCheckBox *m_coverChck = nullptr;
};

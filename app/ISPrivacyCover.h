#pragma once

#include "platform/ui/ISBackgroundView.h"

#include <QPointer>

class QLabel;
class ISWindow;

// The cover that hides the photos while the application is not the active one, when the
// setting asks for it: the library screen (and the preview in it) is hidden at once, without a
// fade, and the dark background with the application's name takes its place; a running
// slideshow pauses and shows the same. It goes when the application is active again, without a
// password. The lock screen, the wizard and any dialog (a window of its own) are never covered.
//
// A child of the window's content area, made by ISDesktopLock; follows the application's state,
// the window's screen and the setting by itself. Main thread only.
class ISPrivacyCover : public ISBackgroundView
{
    Q_OBJECT

public:
    explicit ISPrivacyCover(ISWindow *window);
    ~ISPrivacyCover() override;

public slots:
    void applicationStateChanged(Qt::ApplicationState state);
    // Covers or uncovers as things stand now (a slideshow started or ended).
    void follow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<ISWindow> m_window;
    QLabel *m_name = nullptr;
    bool m_inactive = false;
    bool m_covering = false;
};

#pragma once

#include "app/ISPrivacyCover.h"

#include <QObject>
#include <QPointer>

class ISIdleWatcher;
class ISLoginManager;
class ISScreenSaver;
class ISWindow;

// Locks the vault when the desktop does: when the login manager locks this session, when the
// screen saver comes on, and before the computer sleeps (holding the sleep back with an
// inhibitor while the vault is open), each while "lock when the screen locks or the computer
// sleeps" is on; and after the idle time of the settings without input in the application's
// windows. Each locks at once, as hiding the application does (which also ends a slideshow).
// While a slideshow runs the screen saver is kept off, but the idle time counts: a lock ends the
// slideshow and lets the screen saver come again. It also puts the privacy cover on the window.
//
// Where there is no login manager or screen saver, it says so once in the log and the other
// triggers still work. Owns its watchers and the cover's place in the window; the window is not
// owned and may go first. Main thread only.
class ISDesktopLock : public QObject
{
    Q_OBJECT

public:
    explicit ISDesktopLock(ISWindow *window, QObject *parent = nullptr);
    ~ISDesktopLock() override;

    // Connects to the login manager and the screen saver. Idle time and the cover work without.
    void start();

    ISLoginManager *loginManager() const { return m_loginManager; }
    ISScreenSaver *screenSaver() const { return m_screenSaver; }
    ISIdleWatcher *idleWatcher() const { return m_idleWatcher; }
    ISPrivacyCover *privacyCover() const { return m_cover; }

private:
    void desktopLocked();
    void lockNow();
    void follow();
    void slideshowRunning(bool running);

    QPointer<ISWindow> m_window;
    ISLoginManager *m_loginManager = nullptr;
    ISScreenSaver *m_screenSaver = nullptr;
    ISIdleWatcher *m_idleWatcher = nullptr;
    QPointer<ISPrivacyCover> m_cover;
    bool m_slideshowRunning = false;
};

/*
 * Turns events of the session, the screen saver and the idle watcher into locks of the window.
 * Session and screen saver events pass through desktopLocked(), which asks the setting first; idle
 * time goes straight to lockNow(). follow() works out afresh what should be running from the
 * window's state and the settings, and is called whenever one of them changes or a slideshow
 * starts or ends.
 */
#include "app/ISDesktopLock.h"

#include "app/ISAppLog.h"
#include "app/ISPrivacyCover.h"
#include "app/ISWindow.h"
#include "platform/ISIdleWatcher.h"
#include "platform/ISLoginManager.h"
#include "platform/ISScreenSaver.h"
#include "vault/ISUserSetting.h"
#include "vault/ISUserSettingNotifier.h"
#include "viewer/ui/ISSlideshowWindow.h"

using namespace Qt::StringLiterals;

ISDesktopLock::ISDesktopLock(ISWindow *window, QObject *parent)
    : QObject(parent), m_window(window), m_loginManager(new ISLoginManager(this)),
      m_screenSaver(new ISScreenSaver(this)), m_idleWatcher(new ISIdleWatcher(this))
{
    // A null window is allowed: there is then no cover, and follow() treats the vault as not open.
    if (window) {
        m_cover = new ISPrivacyCover(window);
        connect(window, &ISWindow::screenChanged, this, &ISDesktopLock::follow);
    }
    connect(ISUserSettingNotifier::instance(), &ISUserSettingNotifier::settingChanged, this,
            &ISDesktopLock::follow);

    connect(m_loginManager, &ISLoginManager::sessionLocked, this, &ISDesktopLock::desktopLocked);
    connect(m_loginManager, &ISLoginManager::sleepRequested, this, &ISDesktopLock::desktopLocked);
    connect(m_screenSaver, &ISScreenSaver::activated, this, &ISDesktopLock::desktopLocked);
    connect(m_idleWatcher, &ISIdleWatcher::idle, this, &ISDesktopLock::lockNow);
    // The idle timer stands still while the computer sleeps; the clock does not.
    connect(m_loginManager, &ISLoginManager::resumed, m_idleWatcher, &ISIdleWatcher::check);

    connect(m_loginManager, &ISLoginManager::unavailable, this, [](const QString &reason) {
        qCInfo(lcApp, "%s; the vault does not lock with the session or before sleep.",
               qPrintable(reason));
    });
    connect(m_screenSaver, &ISScreenSaver::unavailable, this, [](const QString &reason) {
        qCInfo(lcApp, "%s; the vault does not lock with the screen saver.", qPrintable(reason));
    });

    // The handler is set on the class, not on an object, and captures this, so the destructor has
    // to clear it.
    ISSlideshowWindow::setRunningHandler([this](bool running) { slideshowRunning(running); });
    // A slideshow may already be running; start() needs to know of it.
    m_slideshowRunning = ISSlideshowWindow::runningSlideshow() != nullptr;
    follow();
}

ISDesktopLock::~ISDesktopLock()
{
    ISSlideshowWindow::setRunningHandler({});
    // The library must not stay hidden behind a cover that goes.
    if (m_cover)
        m_cover->applicationStateChanged(Qt::ApplicationActive);
    // If the cover has already been destroyed, the QPointer is null and the delete does nothing.
    delete m_cover;
}

void ISDesktopLock::start()
{
    m_loginManager->start();
    m_screenSaver->start();
    if (m_slideshowRunning)
        m_screenSaver->inhibit(qtTrId("IDS_SLIDESHOW_INHIBIT_REASON"));
}

void ISDesktopLock::desktopLocked()
{
    // Read at each event, so a changed setting counts without connecting anything again.
    if (ISUserSetting::lockScreenOnSessionLock())
        lockNow();
}

void ISDesktopLock::lockNow()
{
    if (!m_window)
        return;
    m_window->lockScreen(false);
    // Drawn now: the computer may sleep as soon as this returns.
    m_window->repaint();
}

void ISDesktopLock::follow()
{
    const bool unlocked =
        m_window && m_window->viewIndex() == ISWindow::LibraryView && !m_window->isLocked();
    m_loginManager->setSleepDelayWanted(unlocked && ISUserSetting::lockScreenOnSessionLock());

    // Widened before multiplying, so the product is 64-bit: 5 minutes give 300000 ms. Zero or less
    // turns the idle lock off.
    const qint64 idleMs = qint64(ISUserSetting::idleLockMinutes()) * 60 * 1000;
    // A slideshow is no use of the application: an unattended one must not keep the vault open.
    if (!unlocked || idleMs <= 0)
        m_idleWatcher->stop();
    else if (!m_idleWatcher->isRunning() || m_idleWatcher->timeout() != idleMs)
        m_idleWatcher->start(idleMs);

    if (!unlocked)
        m_screenSaver->uninhibit();
}

void ISDesktopLock::slideshowRunning(bool running)
{
    m_slideshowRunning = running;
    if (running)
        m_screenSaver->inhibit(qtTrId("IDS_SLIDESHOW_INHIBIT_REASON"));
    else
        m_screenSaver->uninhibit();
    // Comes after inhibit() so that a window that is not unlocked takes the inhibition back, even
    // with a slideshow reported as running.
    follow();
    if (m_cover)
        m_cover->follow();
}

/*
 * Measures idleness lazily: an input event overwrites m_lastInput and leaves the timer alone, so a
 * stream of mouse moves costs one clock reading each. When the timer fires, check() either stops
 * and emits idle() or waits again for the remainder. m_timeoutMs doubles as the running flag, so
 * start() and stop() test it before changing it to keep the event filter in step.
 */
#include "platform/ISIdleWatcher.h"

#include <QCoreApplication>
#include <QEvent>

#include <time.h>

ISIdleWatcher::ISIdleWatcher(QObject *parent) : QObject(parent), m_clock(&ISIdleWatcher::bootClock)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ISIdleWatcher::check);
}

ISIdleWatcher::~ISIdleWatcher()
{
    stop();
}

qint64 ISIdleWatcher::bootClock()
{
    timespec now{};
    // CLOCK_BOOTTIME cannot fail on Linux; the monotonic clock is the fallback elsewhere.
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void ISIdleWatcher::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(&ISIdleWatcher::bootClock);
    // m_lastInput came from the old clock and cannot be compared with the new one, so the count
    // begins again.
    if (isRunning())
        start(m_timeoutMs);
}

void ISIdleWatcher::start(qint64 timeoutMs)
{
    if (timeoutMs <= 0) {
        stop();
        return;
    }
    if (!isRunning())
        QCoreApplication::instance()->installEventFilter(this);
    m_timeoutMs = timeoutMs;
    m_lastInput = m_clock();
    m_timer.start(std::chrono::milliseconds(timeoutMs));
}

void ISIdleWatcher::stop()
{
    // The application object may already be gone when the destructor calls this.
    if (isRunning() && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_timeoutMs = 0;
    m_timer.stop();
}

void ISIdleWatcher::check()
{
    // Without this, a call while stopped would compare against a timeout of 0 and emit idle().
    if (!isRunning())
        return;
    const qint64 idleFor = m_clock() - m_lastInput;
    if (idleFor >= m_timeoutMs) {
        // Stopping comes first so that a slot on idle() may call start() without having it undone.
        stop();
        emit idle();
        return;
    }
    // A clock set back counts from now rather than waiting longer than the timeout.
    const qint64 rest = idleFor < 0 ? m_timeoutMs : m_timeoutMs - idleFor;
    if (idleFor < 0)
        m_lastInput = m_clock();
    // With a timeout of 60000 and input 45000 ago, this waits the remaining 15000.
    m_timer.start(std::chrono::milliseconds(rest));
}

bool ISIdleWatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::NativeGesture:
        if (event->spontaneous())
            m_lastInput = m_clock();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

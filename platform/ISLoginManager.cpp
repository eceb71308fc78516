/*
 * Follows the login manager over D-Bus and keeps one sleep inhibitor in step with m_delayWanted.
 * start() subscribes to the sleep signal and looks up the session; the answer sets m_ready, after
 * which an inhibitor may be requested. The inhibitor is the descriptor in m_delay: it is dropped
 * once the sleepRequested() listeners return and requested again on waking. Replies come through
 * the event loop, so their handlers test the flags as they stand then, not as they were at the
 * call.
 */
#include "platform/ISLoginManager.h"

#include "platform/ISApplicationInfo.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kService = "org.freedesktop.login1"_L1;
constexpr auto kManagerPath = "/org/freedesktop/login1"_L1;
constexpr auto kManagerInterface = "org.freedesktop.login1.Manager"_L1;
constexpr auto kSessionInterface = "org.freedesktop.login1.Session"_L1;

// A named connection is looked up, not opened: the constructor must have registered it with
// connectToBus() first.
QDBusConnection loginBus(const QString &name)
{
    if (name.isEmpty())
        return QDBusConnection::systemBus();
    return QDBusConnection(name);
}

QDBusMessage managerCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, method);
}

} // namespace

ISLoginManager::ISLoginManager(QObject *parent) : QObject(parent)
{
    const QString address = qEnvironmentVariable(busAddressVariable);
    if (!address.isEmpty()) {
        // One connection per address for the process; it stays until the process ends.
        m_busName = u"hollowfern-login "_s + address;
        // A failure here is not examined; start() finds it through isConnected().
        QDBusConnection::connectToBus(address, m_busName);
    }
}

// Defined here because unique_ptr needs the complete QDBusUnixFileDescriptor to destroy it, and
// the header only declares that type.
ISLoginManager::~ISLoginManager() = default;

void ISLoginManager::start()
{
    if (m_started)
        return;
    // Set before the connection is tested, so a failed start is not tried again by a later call.
    m_started = true;
    QDBusConnection bus = loginBus(m_busName);
    if (!bus.isConnected()) {
        report(u"no connection to the login manager's bus (%1)"_s.arg(bus.lastError().message()));
        return;
    }
    // Subscribed before the session lookup, so sleep is heard even when the lookup fails. SLOT()
    // is matched by text at run time: renaming the slot would still compile but no longer connect.
    bus.connect(kService, kManagerPath, kManagerInterface, u"PrepareForSleep"_s, this,
                SLOT(prepareForSleep(bool)));

    QDBusMessage message = managerCall(u"GetSessionByPID"_s);
    // The method takes an unsigned 32-bit number; the qint64 that Qt returns would be sent as
    // another D-Bus type.
    message << quint32(QCoreApplication::applicationPid());
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            report(u"no session of the login manager for this process: %1"_s.arg(
                reply.error().message()));
        } else {
            m_sessionPath = reply.value().path();
            loginBus(m_busName).connect(kService, m_sessionPath, kSessionInterface, u"Lock"_s, this,
                                        SLOT(lock()));
        }
        // Taken once both signals are heard: a delay is worth nothing without them.
        m_ready = true;
        // Reached after a failed lookup too, since the sleep signal needs no session.
        if (m_delayWanted)
            takeSleepDelay();
    });
}

void ISLoginManager::lock()
{
    emit sessionLocked();
}

void ISLoginManager::prepareForSleep(bool sleeping)
{
    // Recorded before any signal goes out, so a listener that calls setSleepDelayWanted() meets
    // the current state.
    m_sleeping = sleeping;
    if (!sleeping) {
        // A new inhibitor for the next sleep, if one is still wanted.
        if (m_delayWanted && m_ready)
            takeSleepDelay();
        emit resumed();
        return;
    }
    // Listeners that stop wanting the delay while they lock must not let the sleep go before
    // they are done.
    m_notifyingSleep = true;
    emit sleepRequested();
    m_notifyingSleep = false;
    // m_delayWanted is left as it is, so a delay still wanted is taken again on waking.
    releaseSleepDelay();
}

void ISLoginManager::setSleepDelayWanted(bool wanted)
{
    m_delayWanted = wanted;
    if (!wanted) {
        // If a sleepRequested() listener passes false, the wish changes at once but the descriptor
        // stays until prepareForSleep() releases it.
        if (!m_notifyingSleep)
            releaseSleepDelay();
    } else if (m_ready && !m_sleeping) {
        takeSleepDelay();
    }
}

bool ISLoginManager::holdsSleepDelay() const
{
    return m_delay && m_delay->isValid();
}

void ISLoginManager::takeSleepDelay()
{
    // The pending flag prevents a second request before the first is answered. If the wish goes
    // off and on again meanwhile, that one reply still serves.
    if (holdsSleepDelay() || m_delayPending)
        return;
    QDBusConnection bus = loginBus(m_busName);
    if (!bus.isConnected())
        return;
    QDBusMessage message = managerCall(u"Inhibit"_s);
    // In order: what is held back, who asks, why, and the mode. A "delay" postpones sleep only up
    // to the login manager's own limit, so listeners have to finish quickly.
    message << u"sleep"_s << ISApplicationInfo::applicationName()
            << qtTrId("IDS_SLEEP_INHIBIT_REASON") << u"delay"_s;
    m_delayPending = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_delayPending = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (reply.isError()) {
            report(u"the login manager refused to delay sleep: %1"_s.arg(reply.error().message()));
            return;
        }
        // Not wanted any more, or too late for this sleep: the descriptor closes here.
        if (!m_delayWanted || m_sleeping)
            return;
        m_delay = std::make_unique<QDBusUnixFileDescriptor>(reply.value());
    });
}

void ISLoginManager::releaseSleepDelay()
{
    // Closing our copy of the descriptor ends the inhibitor.
    m_delay.reset();
}

void ISLoginManager::report(const QString &reason)
{
    if (m_reported)
        return;
    // Set before emitting, so the first reason is the one told and later failures stay silent.
    m_reported = true;
    emit unavailable(reason);
}

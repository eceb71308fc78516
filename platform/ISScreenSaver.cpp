#include "platform/ISScreenSaver.h"

#include "platform/ISApplicationInfo.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kService = "org.freedesktop.ScreenSaver"_L1;
constexpr auto kPath = "/org/freedesktop/ScreenSaver"_L1;
constexpr auto kGnomeService = "org.gnome.ScreenSaver"_L1;
constexpr auto kGnomePath = "/org/gnome/ScreenSaver"_L1;

QDBusMessage screenSaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

} // namespace

ISScreenSaver::ISScreenSaver(QObject *parent) : QObject(parent) {}

ISScreenSaver::~ISScreenSaver()
{
    // The bus also ends an inhibition when the connection goes, but the process may live on.
    uninhibit();
}

void ISScreenSaver::start()
{
    if (m_started)
        return;
    m_started = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        report(u"no session bus (%1)"_s.arg(bus.lastError().message()));
        return;
    }
    // Some desktops send the signal from the older path as well; a second lock does nothing.
    bus.connect(kService, kPath, kService, u"ActiveChanged"_s, this, SLOT(activeChanged(bool)));
    bus.connect(kService, u"/ScreenSaver"_s, kService, u"ActiveChanged"_s, this,
                SLOT(activeChanged(bool)));
    bus.connect(kGnomeService, kGnomePath, kGnomeService, u"ActiveChanged"_s, this,
                SLOT(activeChanged(bool)));

    // Asked without waiting: a bus that is slow to answer must not hold up the start.
    const QDBusMessage message =
        QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                       u"org.freedesktop.DBus"_s, u"ListNames"_s);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        if (reply.isError())
            report(u"the session bus does not answer: %1"_s.arg(reply.error().message()));
        else if (!reply.value().contains(kService) && !reply.value().contains(kGnomeService))
            report(u"no screen saver on the session bus"_s);
    });
}

void ISScreenSaver::activeChanged(bool active)
{
    if (active)
        emit activated();
}

void ISScreenSaver::inhibit(const QString &reason)
{
    m_wanted = true;
    if (m_pending || m_hasCookie)
        return;
    QDBusMessage message = screenSaverCall(u"Inhibit"_s);
    message << ISApplicationInfo::applicationName() << reason;
    m_pending = true;
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_pending = false;
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            m_wanted = false;
            report(u"the screen saver refused to stay off: %1"_s.arg(reply.error().message()));
            return;
        }
        // Ended while the answer was on its way.
        if (!m_wanted) {
            sendUninhibit(reply.value());
            return;
        }
        m_cookie = reply.value();
        m_hasCookie = true;
    });
}

void ISScreenSaver::uninhibit()
{
    m_wanted = false;
    if (!m_hasCookie)
        return;
    m_hasCookie = false;
    sendUninhibit(m_cookie);
}

void ISScreenSaver::sendUninhibit(uint cookie)
{
    QDBusMessage message = screenSaverCall(u"UnInhibit"_s);
    message << cookie;
    // No answer is awaited: a screen saver that has gone has nothing left to end.
    QDBusConnection::sessionBus().send(message);
}

void ISScreenSaver::report(const QString &reason)
{
    if (m_reported)
        return;
    m_reported = true;
    emit unavailable(reason);
}

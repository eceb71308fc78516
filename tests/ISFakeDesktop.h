#pragma once

// A private message bus and small stand-ins for the desktop's login manager and screen saver,
// for tests of locking with the desktop. The bus is a dbus-daemon of its own that activates
// nothing; it is started before the application object, and both the session bus and the login
// manager's bus of the process point at it.

#include "platform/ISLoginManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// The bus daemon, for the life of the test process.
class ISTestBus
{
public:
    ISTestBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            m_error = QStringLiteral("dbus-daemon is missing (Debian package dbus-daemon)");
            return;
        }
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = file.errorString();
            return;
        }
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                       "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                       "busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:path=%1</listen>"
                       "<auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_dir.filePath(QStringLiteral("bus")))
                       .toUtf8());
        file.close();
        m_daemon.setProgram(daemon);
        m_daemon.setArguments({QStringLiteral("--config-file=") + config,
                               QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        m_daemon.start();
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000)) {
            m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
            return;
        }
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        setenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8().constData(), 1);
        setenv(ISLoginManager::busAddressVariable, m_address.toUtf8().constData(), 1);
    }
    ~ISTestBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};

// The login manager: answers GetSessionByPID with its first session, gives out sleep
// inhibitors (the write end of a pipe, so that it sees when the holder lets go), and sends the
// signals a test asks for.
class ISFakeLoginManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    static inline const QString ourSession = QStringLiteral("/org/freedesktop/login1/session/_32");
    static inline const QString otherSession =
        QStringLiteral("/org/freedesktop/login1/session/_37");

    explicit ISFakeLoginManager(const QString &address)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("fake-login1")))
    {
        m_bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this,
                             QDBusConnection::ExportAllSlots);
    }
    ~ISFakeLoginManager() override
    {
        unregister();
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
        for (const int fd : std::as_const(m_inhibitors))
            ::close(fd);
    }

    bool registerService()
    {
        return m_bus.registerService(QStringLiteral("org.freedesktop.login1"));
    }
    void unregister() { m_bus.unregisterService(QStringLiteral("org.freedesktop.login1")); }

    void sendLock(const QString &sessionPath)
    {
        m_bus.send(QDBusMessage::createSignal(
            sessionPath, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock")));
    }
    void sendPrepareForSleep(bool sleeping)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        m_bus.send(signal);
    }

    int inhibitorCount() const { return int(m_inhibitors.size()); }
    // Whether the holder of the inhibitor still keeps it (its end of the pipe is open).
    bool isHeld(int inhibitor) const
    {
        char byte = 0;
        const ssize_t got = ::read(m_inhibitors.at(inhibitor), &byte, 1);
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    bool anyHeld() const
    {
        for (int i = 0; i < inhibitorCount(); ++i)
            if (isHeld(i))
                return true;
        return false;
    }

    QList<quint32> askedPids;
    QStringList inhibitArguments;

public slots:
    QDBusObjectPath GetSessionByPID(quint32 pid)
    {
        askedPids.append(pid);
        return QDBusObjectPath(ourSession);
    }
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode)
    {
        inhibitArguments = {what, who, why, mode};
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return {};
        m_inhibitors.append(ends[0]);
        QDBusUnixFileDescriptor handed(ends[1]);
        ::close(ends[1]);
        return handed;
    }

private:
    QDBusConnection m_bus;
    QList<int> m_inhibitors;
};

// The screen saver under both names: records Inhibit and UnInhibit and sends ActiveChanged.
class ISFakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    explicit ISFakeScreenSaver(const QString &address)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("fake-screensaver")))
    {
        m_bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this,
                             QDBusConnection::ExportAllSlots);
    }
    ~ISFakeScreenSaver() override
    {
        unregister();
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    }

    bool registerService()
    {
        return m_bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")) &&
               m_bus.registerService(QStringLiteral("org.gnome.ScreenSaver"));
    }
    void unregister()
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        m_bus.unregisterService(QStringLiteral("org.gnome.ScreenSaver"));
    }

    void sendActiveChanged(bool active, bool gnome = false)
    {
        QDBusMessage signal =
            gnome ? QDBusMessage::createSignal(QStringLiteral("/org/gnome/ScreenSaver"),
                                               QStringLiteral("org.gnome.ScreenSaver"),
                                               QStringLiteral("ActiveChanged"))
                  : QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                               QStringLiteral("org.freedesktop.ScreenSaver"),
                                               QStringLiteral("ActiveChanged"));
        signal << active;
        m_bus.send(signal);
    }
    // A signal that the test hears on the session bus after every signal sent before it.
    void sendProbe()
    {
        m_bus.send(QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                              QStringLiteral("org.hollowfern.Probe"),
                                              QStringLiteral("Probe")));
    }

    // "Inhibit <application> <reason>" and "UnInhibit <cookie>", in order; the cookies held.
    QStringList calls;
    QList<uint> inhibitions;

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        const uint cookie = ++m_lastCookie;
        calls.append(QStringLiteral("Inhibit %1 %2").arg(application, reason));
        inhibitions.append(cookie);
        return cookie;
    }
    void UnInhibit(uint cookie)
    {
        calls.append(QStringLiteral("UnInhibit %1").arg(cookie));
        inhibitions.removeAll(cookie);
    }

private:
    QDBusConnection m_bus;
    uint m_lastCookie = 100;
};

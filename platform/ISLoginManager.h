#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QDBusUnixFileDescriptor;

// The login manager ("org.freedesktop.login1") on the system bus: tells when it locks this
// process's session (the session that GetSessionByPID names) and when the computer is about to
// sleep, and holds back that sleep with a "delay" inhibitor for as long as one is wanted, so
// that whoever listens can lock first. The rest of the application knows nothing of the bus.
//
// The bus is the system bus, or the one at the address in the environment variable
// HOLLOWFERN_LOGIN_BUS_ADDRESS (tests run their own). Calls are asynchronous. Where there is no
// login manager (or this process is in no session of it), start() reports it once through
// unavailable(); what can still be heard is heard. Main thread only.
class ISLoginManager : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *busAddressVariable = "HOLLOWFERN_LOGIN_BUS_ADDRESS";

    explicit ISLoginManager(QObject *parent = nullptr);
    ~ISLoginManager() override;

    // Finds this process's session and listens to it and to the manager.
    void start();
    // The object path of this process's session; empty until found.
    QString sessionPath() const { return m_sessionPath; }

    // Whether sleep should wait for us now; the inhibitor is taken or let go to match.
    void setSleepDelayWanted(bool wanted);
    // Whether the inhibitor is held now.
    bool holdsSleepDelay() const;

signals:
    // The login manager asks this session to lock.
    void sessionLocked();
    // The computer is about to sleep. Listeners act within the signal: the inhibitor is let go
    // as soon as it returns.
    void sleepRequested();
    // The computer woke up.
    void resumed();
    // There is no login manager to hear, or it refused; said at most once.
    void unavailable(const QString &reason);

private slots:
    void lock();
    void prepareForSleep(bool sleeping);

private:
    void takeSleepDelay();
    void releaseSleepDelay();
    void report(const QString &reason);

    QString m_busName;
    QString m_sessionPath;
    bool m_started = false;
    // The session lookup has been answered.
    bool m_ready = false;
    bool m_delayWanted = false;
    bool m_delayPending = false;
    bool m_sleeping = false;
    bool m_notifyingSleep = false;
    bool m_reported = false;
    std::unique_ptr<QDBusUnixFileDescriptor> m_delay;
};

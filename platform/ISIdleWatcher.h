#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Tells when the application's windows have had no keyboard, mouse, wheel, touch or pen input
// for a given time. While it runs, an event filter on the application notes the time of each
// spontaneous input event (those the window system delivers, not those the program makes);
// one single-shot timer wakes it when the time may be up, and check() compares.
//
// The clock counts milliseconds and includes time spent asleep, so an idle time that runs
// through a suspend is whole when the computer wakes. Tests put a clock of their own and call
// check() after moving it. Main thread only.
class ISIdleWatcher : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<qint64()>;

    explicit ISIdleWatcher(QObject *parent = nullptr);
    ~ISIdleWatcher() override;

    // Milliseconds since boot, counting suspended time.
    static qint64 bootClock();
    void setClock(Clock clock);

    // Counts from now; a timeout of 0 or less stops instead.
    void start(qint64 timeoutMs);
    void stop();
    bool isRunning() const { return m_timeoutMs > 0; }
    qint64 timeout() const { return m_timeoutMs; }

    // Emits idle() and stops when the time without input has reached the timeout; otherwise
    // waits for the rest.
    void check();

signals:
    void idle();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Clock m_clock;
    QTimer m_timer;
    qint64 m_timeoutMs = 0;
    qint64 m_lastInput = 0;
};

#pragma once

#include <QObject>
#include <QString>

// The desktop's screen saver on the session bus ("org.freedesktop.ScreenSaver", and the GNOME
// one, "org.gnome.ScreenSaver"): tells when it comes on, and keeps it off while something that
// is watched (a slideshow) runs. The rest of the application knows nothing of the bus.
//
// Calls are asynchronous: nothing here waits for the screen saver. Where none is on the bus,
// start() reports it once through unavailable(); a screen saver that appears later is still
// heard. Main thread only.
class ISScreenSaver : public QObject
{
    Q_OBJECT

public:
    explicit ISScreenSaver(QObject *parent = nullptr);
    ~ISScreenSaver() override;

    // Listens to the screen savers and asks whether one is there.
    void start();

    // Keeps the screen from blanking until uninhibit(); the desktop may show the reason.
    void inhibit(const QString &reason);
    void uninhibit();
    // Whether an inhibition is wanted (it may still be on its way to the screen saver).
    bool isInhibiting() const { return m_wanted; }

signals:
    // The screen saver came on (the desktop locks or blanks the screen).
    void activated();
    // There is no screen saver to ask, or it refused; said at most once.
    void unavailable(const QString &reason);

private slots:
    void activeChanged(bool active);

private:
    void report(const QString &reason);
    void sendUninhibit(uint cookie);

    bool m_started = false;
    bool m_wanted = false;
    bool m_pending = false;
    bool m_hasCookie = false;
    uint m_cookie = 0;
    bool m_reported = false;
};

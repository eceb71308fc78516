#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a signal on the main thread, so a logout or `kill` ends the
// application like Quit instead of cutting it off. The handler only writes the signal's number
// to a pipe; a socket notifier reads it in the event loop. One watcher per process; it restores
// the default handlers when it goes.
class ISSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ISSignalWatcher(QObject *parent = nullptr);
    ~ISSignalWatcher() override;

    // Whether the handlers are in place; false with *error when the pipe or a handler failed.
    [[nodiscard]] bool install(QString *error);

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

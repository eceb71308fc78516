/*
 * Carries termination signals out of the handler and into the event loop through a pipe held in
 * file-level state. install() makes the pipe and its notifier before it sets the handlers, so that
 * an early signal finds a descriptor to write to; the destructor takes them down in the opposite
 * order. readSignal() emits once for each byte in the pipe.
 */
#include "platform/ISSignalWatcher.h"

#include <QSocketNotifier>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A closed terminal (SIGHUP) ends the application like a logout.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int s_pipe[2] = {-1, -1};

void onSignal(int signalNumber)
{
    // Only async-signal-safe calls here.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // The pipe is non-blocking: when it is full the byte is dropped, and those already in it still
    // wake the reader.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &number, 1);
    // The interrupted code may be about to look at errno, which write() can change.
    errno = saved;
}

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

ISSignalWatcher::ISSignalWatcher(QObject *parent) : QObject(parent) {}

ISSignalWatcher::~ISSignalWatcher()
{
    if (s_pipe[0] < 0)
        return;
    // Handlers go first: one that ran after the close would write to a dead or reused descriptor.
    for (const int number : kSignals)
        std::signal(number, SIG_DFL);
    delete m_notifier;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

bool ISSignalWatcher::install(QString *error)
{
    if (s_pipe[0] >= 0) {
        if (error)
            *error = QStringLiteral("signal watcher already installed");
        return false;
    }
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error)
            *error = systemError("pipe2");
        s_pipe[0] = s_pipe[1] = -1;
        return false;
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ISSignalWatcher::readSignal);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        if (::sigaction(number, &action, nullptr) != 0) {
            if (error)
                *error = systemError("sigaction");
            return false;
        }
    return true;
}

void ISSignalWatcher::readSignal()
{
    unsigned char number = 0;
    // Ends when the drained pipe answers EAGAIN instead of waiting.
    while (::read(s_pipe[0], &number, 1) == 1)
        emit terminationRequested(number);
}

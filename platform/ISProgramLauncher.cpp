/*
 * Spawns a helper and reaps it by timed polling instead of a blocking wait. start() resolves the
 * path, spawns, and hands a shared Watch to poll(), which reschedules itself until waitpid() stops
 * returning 0. The timers need an event loop on the calling thread.
 */
#include "platform/ISProgramLauncher.h"

#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

// Helpers such as xdg-email answer within a second when they cannot do their work; after that a
// slower poll only reaps a program that stays open.
constexpr int kFastPollMs = 100;
// 100 rounds of 100 ms: roughly the first ten seconds are polled fast.
constexpr int kFastPollCount = 100;
constexpr int kSlowPollMs = 2000;

struct Watch
{
    pid_t pid = 0;
    bool guarded = false; // a context was given: finished is dropped once it has gone
    QPointer<QObject> context;
    std::function<void(int)> finished;
};

void poll(std::shared_ptr<Watch> watch, int round)
{
    const pid_t pid = watch->pid;
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == 0) {
        const int delay = round < kFastPollCount ? kFastPollMs : kSlowPollMs;
        QTimer::singleShot(delay, [watch = std::move(watch), round] { poll(watch, round + 1); });
        return;
    }
    // The child is already reaped, so returning here leaves no zombie. A null QPointer alone
    // cannot tell a destroyed context from none given.
    if ((watch->guarded && !watch->context) || !watch->finished)
        return;
    // A failed waitpid() also ends up as -1.
    watch->finished(done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

} // namespace

bool ISProgramLauncher::start(const QString &program, const QStringList &arguments,
                              QObject *context, std::function<void(int)> finished, QString *error)
{
    const QString path =
        program.startsWith(u'/') ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(ENOENT));
        return false;
    }
    std::vector<QByteArray> encoded;
    encoded.push_back(QFile::encodeName(path));
    for (const QString &argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    // These pointers refer into encoded, which must stay unchanged until the spawn.
    std::vector<char *> argv;
    for (QByteArray &bytes : encoded)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, argv.front(), nullptr, nullptr, argv.data(), environ);
    if (failed != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(failed));
        return false;
    }
    // The first poll runs at once, so finished may be called before start() returns.
    poll(std::make_shared<Watch>(Watch{pid, context != nullptr, context, std::move(finished)}), 0);
    return true;
}

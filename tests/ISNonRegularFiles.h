#pragma once

// Files that are not regular files, named like photos, and a way to call code on them that
// might wait for ever: a call still waiting after a generous while is released (a writer opens
// the FIFO and closes it at once) and reported as hung, so a failing test still ends.

#include <QFile>
#include <QFuture>
#include <QTest>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace ISNonRegularFiles {

// How long a call may take before it counts as hung: far beyond any decode of a small file.
constexpr int kHangMs = 15000;

enum class Kind
{
    Fifo,
    LinkToFifo,
    CharacterDevice,
};

// Makes a thing of the kind at the path; the FIFO a link points to lies beside it.
inline bool make(Kind kind, const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
    case Kind::Fifo:
        return ::mkfifo(native.constData(), 0600) == 0;
    case Kind::LinkToFifo:
        return ::mkfifo((native + ".fifo").constData(), 0600) == 0 &&
               QFile::link(path + QStringLiteral(".fifo"), path);
    case Kind::CharacterDevice:
        return QFile::link(QStringLiteral("/dev/null"), path);
    }
    return false;
}

// Lets a reader that waits in the FIFO's open go on: it sees the end at once.
inline void release(const QString &path)
{
    for (const QString &fifo : {path, path + QStringLiteral(".fifo")}) {
        const int descriptor = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (descriptor >= 0)
            ::close(descriptor);
    }
}

// The call's result, or none when it was still waiting after kHangMs.
template <typename Result>
std::optional<Result> callUnlessHung(const QString &path, std::function<Result()> call)
{
    QFuture<Result> future = QtConcurrent::run(std::move(call));
    const bool ended = QTest::qWaitFor([&future] { return future.isFinished(); }, kHangMs);
    if (!ended) {
        while (!future.isFinished()) {
            release(path);
            QTest::qWait(50);
        }
        return std::nullopt;
    }
    return future.result();
}

} // namespace ISNonRegularFiles

Q_DECLARE_METATYPE(ISNonRegularFiles::Kind)

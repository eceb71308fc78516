#include "platform/ISTerminal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <termios.h>
#include <unistd.h>

namespace {

void writeAll(int fd, QByteArrayView bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += n;
    }
}

// Reads byte by byte up to the line end, so that nothing after the line is taken from the input
// and no buffer of the C library keeps a copy of the password.
bool readLine(QByteArray *line)
{
    line->clear();
    line->reserve(ISTerminal::kMaximumLineBytes);
    bool readAny = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return readAny;
        readAny = true;
        if (c == '\n')
            break;
        if (line->size() >= ISTerminal::kMaximumLineBytes)
            return false;
        line->append(c);
    }
    if (line->endsWith('\r'))
        line->chop(1);
    return true;
}

} // namespace

bool ISTerminal::isInputTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

bool ISTerminal::readSecretLine(const QString &prompt, QByteArray *line)
{
    if (!isInputTerminal())
        return readLine(line);

    termios saved;
    if (::tcgetattr(STDIN_FILENO, &saved) != 0)
        return false;
    termios quiet = saved;
    quiet.c_lflag &= tcflag_t(~(ECHO | ECHOE | ECHOK | ECHONL));
    quiet.c_lflag |= ICANON;
    writeAll(STDERR_FILENO, prompt.toUtf8());
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0)
        return false;
    const bool read = readLine(line);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The typed line end was not echoed either.
    writeAll(STDERR_FILENO, QByteArrayLiteral("\n"));
    return read;
}

void ISTerminal::writeOutput(const QString &text)
{
    writeAll(STDOUT_FILENO, text.toUtf8());
}

void ISTerminal::writeOutputBytes(QByteArrayView bytes)
{
    writeAll(STDOUT_FILENO, bytes);
}

void ISTerminal::writeError(const QString &text)
{
    writeAll(STDERR_FILENO, text.toUtf8());
}

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The terminal of a command run from a shell: reading a password without showing it, and
// writing the lines of a report. Main thread only.
class ISTerminal
{
public:
    ISTerminal() = delete;

    // Longest password line read; a longer one is refused rather than grown (every grown copy
    // would be a copy of the password left in freed memory).
    static constexpr qsizetype kMaximumLineBytes = 4096;

    // True when standard input is a terminal.
    static bool isInputTerminal();
    // Reads one line from standard input into *line, without its line end. On a terminal the
    // prompt goes to standard error and what is typed is not echoed (the echo is put back
    // afterwards, also when reading fails); from a pipe or file the line is read as it comes,
    // with no prompt. False at the end of input with nothing read, on a read error, or for a
    // line above kMaximumLineBytes. *line is the caller's to wipe; nothing else keeps a copy.
    static bool readSecretLine(const QString &prompt, QByteArray *line);
    // Writes the text to standard output or standard error, as UTF-8.
    static void writeOutput(const QString &text);
    // Writes the bytes to standard output as they are, making no copy (for a secret).
    static void writeOutputBytes(QByteArrayView bytes);
    static void writeError(const QString &text);
};

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Starts a helper program (the mail composer, the URL opener) with an argument list, never
// through a shell, and tells its exit status later without blocking the caller. The program is
// not our QProcess child: it outlives Hollowfern when the user quits first (a mail program that
// stays open), and nothing kills it. Main thread only; `finished` runs on the main thread, and not
// at all once a given `context` is destroyed.
class ISProgramLauncher
{
public:
    ISProgramLauncher() = delete;

    // Starts the program (looked up in PATH unless absolute). False with *error when it cannot
    // be started at all; otherwise `finished` gets its exit code once it has ended (-1 when it
    // was ended by a signal).
    [[nodiscard]] static bool start(const QString &program, const QStringList &arguments,
                                    QObject *context, std::function<void(int exitCode)> finished,
                                    QString *error = nullptr);
};

#pragma once

#include <QStringList>

class QCoreApplication;

// `hollowfern --check-vault`: the vault's health check from a terminal, without a window. It
// asks for the password (on the terminal without echo, or one line from standard input when
// that is not a terminal), unlocks the vault key as the lock screen does, checks the vault
// (ISVaultCheck), prints the report on standard output and answers the exit code. It repairs
// nothing, and it holds the vault's single-instance lock while it runs, so that no running
// Hollowfern writes the vault meanwhile. Main thread only.
class ISVaultCheckCommand
{
public:
    enum ExitCode : int
    {
        Sound = 0,
        ProblemsFound = 1,
        NotChecked = 2, // wrong password, no vault, the vault in use, no catalogue
    };

    ISVaultCheckCommand() = delete;

    // The vault configuration must be loaded and the string table installed.
    static int run(QCoreApplication &application);
};

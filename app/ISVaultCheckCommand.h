#pragma once

#include <QString>

class QCoreApplication;

// `hollowfern --check-vault [FOLDER]`: the vault's health check from a terminal, without a
// window. It asks for the password (on the terminal without echo, or one line from standard
// input when that is not a terminal), unlocks the vault key as the lock screen does, checks the
// vault (ISVaultCheck), prints the report on standard output and answers the exit code. It
// repairs nothing, and it holds the vault's single-instance lock while it runs, so that no
// running Hollowfern writes the vault meanwhile. Given another vault folder (a backup, a copy),
// it checks that one: opened with its own "vault.key", its files found under it. Main thread
// only.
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
    static int run(QCoreApplication &application, const QString &folder = {});

    // The password, read and checked as the lock screen does (or, when the key file is missing
    // or damaged, as the application opens such a vault: with "vault.key"), writing nothing;
    // every copy of it is wiped before this returns. Sound when the vault key is installed,
    // otherwise NotChecked, the reason written to standard error.
    static int unlock(bool orphaned);
    // The same for another vault folder, by its "vault.key" alone.
    static int unlockFolder(const QString &vaultFolder);
};

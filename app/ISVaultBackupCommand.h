#pragma once

#include <QString>

// `hollowfern --backup FOLDER`: backs the vault up from a terminal, without a window
// (ISVaultBackup). It finds and unlocks the vault as `--check-vault` does (the password on the
// terminal without echo, or one line from standard input), holds the vault's single-instance
// lock while it runs, prints what the backup did and answers the exit code. Main thread only.
class ISVaultBackupCommand
{
public:
    enum ExitCode : int
    {
        Done = 0,
        DoneWithProblems = 1,
        NotBackedUp =
            2, // wrong password, no vault, the vault in use, the folder refused, a failure
    };

    ISVaultBackupCommand() = delete;

    // The vault configuration must be loaded and the string table installed.
    static int run(const QString &folder);
};

#pragma once

// `hollowfern --create-recovery-key` and `hollowfern --recover`: the recovery key from a
// terminal, without a window. Both hold the vault's single-instance lock while they run, so
// that no running Hollowfern writes the key file meanwhile.
//
// create: asks for the password (on the terminal without echo, or one line of standard input),
// makes a new recovery key in place of an earlier one and prints it once on standard output.
// recover: asks for the recovery key and a new password (twice on a terminal; otherwise two
// lines of standard input), and stores the new password as the lock screen's "Forgot Password?"
// does. Neither prints the recovery key anywhere else. Main thread only.
class ISRecoveryKeyCommand
{
public:
    enum ExitCode : int
    {
        Done = 0,
        Failed = 2, // wrong password or key, no vault, a vault of the older kind, in use, a write
    };

    ISRecoveryKeyCommand() = delete;

    // The vault configuration must be loaded and the string table installed.
    static int create();
    static int recover();
};

#pragma once

#include <QString>

// A core dump of this process would hold deciphered photos and keys, so the process is made
// not dumpable at start (no core file, no ptrace attach by other processes of the user). The
// environment variable HOLLOWFERN_ALLOW_CORE_DUMPS=1 keeps dumps on for debugging.
class ISCoreDumps
{
public:
    static constexpr char kAllowVariable[] = "HOLLOWFERN_ALLOW_CORE_DUMPS";

    // Turns dumps off unless the variable allows them; false with *error when that failed.
    [[nodiscard]] static bool disableUnlessAllowed(QString *error);
    static bool isDumpable();
};

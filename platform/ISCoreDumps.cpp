/*
 * Clears and reads the process's dumpable flag through prctl; only the exact value "1" in the
 * environment variable skips the clearing.
 */
#include "platform/ISCoreDumps.h"

#include <cerrno>
#include <cstring>
#include <sys/prctl.h>

#include <QtGlobal>

bool ISCoreDumps::disableUnlessAllowed(QString *error)
{
    if (qEnvironmentVariable(kAllowVariable) == QLatin1String("1"))
        return true;
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0)
        return true;
    if (error)
        *error = QStringLiteral("prctl: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool ISCoreDumps::isDumpable()
{
    // Linux can also answer 2, which counts as not dumpable here.
    return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 1;
}

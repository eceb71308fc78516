#include "platform/ISFreedMemory.h"

#include <malloc.h>

namespace {
// Freed bytes become 0xff; new blocks start zeroed (the complement).
constexpr int kFreedByte = 0xff;
} // namespace

bool ISFreedMemory::wipeOnFree(QString *error)
{
#ifdef M_PERTURB
    if (::mallopt(M_PERTURB, kFreedByte) == 1)
        return true;
    if (error)
        *error = QStringLiteral("mallopt(M_PERTURB) refused");
    return false;
#else
    if (error)
        *error = QStringLiteral("the C library cannot overwrite freed memory");
    return false;
#endif
}

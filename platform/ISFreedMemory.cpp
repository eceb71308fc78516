#include "platform/ISFreedMemory.h"

#include <malloc.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

namespace {
// Freed bytes become 0xff; new blocks start zeroed (the complement).
constexpr int kFreedByte = 0xff;
} // namespace

#ifdef __SANITIZE_ADDRESS__
// The address sanitizer's allocator refuses mallopt; it overwrites every freed block itself
// (with kFreedByte) when its options say so before the first allocation.
extern "C" const char *__asan_default_options()
{
    static_assert(kFreedByte == 255);
    return "max_free_fill_size=2147483647:free_fill_byte=255";
}
#endif

bool ISFreedMemory::wipeOnFree(QString *error)
{
#if defined(__SANITIZE_ADDRESS__)
    Q_UNUSED(error);
    return true;
#elif defined(M_PERTURB)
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

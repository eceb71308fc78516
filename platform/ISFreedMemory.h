#pragma once

#include <QString>

// Memory the process gives back to the C library's heap is overwritten at once, so that decoded
// pixels and deciphered bytes in buffers the decoders and Qt own, which this code cannot wipe
// itself, do not stay readable in freed heap memory after a lock. The C library does the work
// (glibc's M_PERTURB); the smallest blocks, which it caches per thread, are left as they are.
// Call it once at start, before any photo is read; main thread.
class ISFreedMemory
{
public:
    // False with *error when the C library refused.
    [[nodiscard]] static bool wipeOnFree(QString *error);
};

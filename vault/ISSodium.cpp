#include "vault/ISSodium.h"

#include <sodium.h>

bool ISSodium::initialize()
{
    // sodium_init is itself safe to call again; the static keeps its answer for the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

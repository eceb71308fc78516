#pragma once

// libsodium's start: sodium_init() once for the process, before any of its calls.
class ISSodium
{
public:
    // True when the library is ready; safe to call from any thread, any number of times.
    static bool initialize();
};

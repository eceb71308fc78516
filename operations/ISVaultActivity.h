#pragma once

#include <atomic>

// Work that reads or writes the vault's files as it runs: imports and batch operations. Each
// holds a Scope while it runs; the vault must not move while any does (ISVaultMover asks).
// Any thread.
class ISVaultActivity
{
public:
    ISVaultActivity() = delete;

    // Counts as running from construction to destruction.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

    static bool isBusy();

private:
    static std::atomic<int> s_running;
};

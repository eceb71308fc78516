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

    // Work that needs the vault's files to hold still while it runs (moving the vault, checking
    // it): background sealing starts no batch meanwhile.
    class Exclusive
    {
    public:
        Exclusive();
        ~Exclusive();
        Exclusive(const Exclusive &) = delete;
        Exclusive &operator=(const Exclusive &) = delete;
    };

    static bool isExclusive();

private:
    static std::atomic<int> s_running;
    static std::atomic<int> s_exclusive;
};

#pragma once

#include "vault/ISMediaKey.h"

#include <atomic>

// Work that reads or writes the vault's files as it runs: imports and batch operations. Each
// holds a Scope while it runs; the vault must not move while any does (ISVaultMover asks). A
// scope also holds the vault key, so that the work goes on when the vault locks meanwhile; the
// key is wiped when the last scope ends and the vault is still locked. Any thread.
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

    private:
        ISMediaKey::Hold m_key;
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

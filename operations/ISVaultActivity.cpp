/*
 * Counts running vault work in one atomic shared by every Scope and isBusy().
 */
#include "operations/ISVaultActivity.h"

std::atomic<int> ISVaultActivity::s_running{0};

ISVaultActivity::Scope::Scope()
{
    s_running.fetch_add(1);
}

ISVaultActivity::Scope::~Scope()
{
    s_running.fetch_sub(1);
}

bool ISVaultActivity::isBusy()
{
    return s_running.load() > 0;
}

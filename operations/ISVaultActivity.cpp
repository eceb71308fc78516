/*
 * Keeps two process-wide atomic counts, raised by constructors and lowered by destructors, so
 * guards may overlap on several threads and each state lasts until its last guard goes.
 */
#include "operations/ISVaultActivity.h"

std::atomic<int> ISVaultActivity::s_running{0};
std::atomic<int> ISVaultActivity::s_exclusive{0};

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

ISVaultActivity::Exclusive::Exclusive()
{
    s_exclusive.fetch_add(1);
}

ISVaultActivity::Exclusive::~Exclusive()
{
    s_exclusive.fetch_sub(1);
}

bool ISVaultActivity::isExclusive()
{
    return s_exclusive.load() > 0;
}

/*
 * Hands out shares of a fixed number of bytes, with one mutex guarding the count and the tickets.
 * reserve() draws the next ticket, sleeps until that ticket is served and its bytes fit, and
 * returns a Reservation; releasing or destroying that one gives the bytes back through give().
 * Both sides wake all the waiters, because notifying a single one could pick a thread whose turn
 * has not come.
 */
#include "platform/ISDecodeBudget.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

ISDecodeBudget::Reservation::Reservation(Reservation &&other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr)), m_bytes(std::exchange(other.m_bytes, 0))
{
}

ISDecodeBudget::Reservation &ISDecodeBudget::Reservation::operator=(Reservation &&other) noexcept
{
    if (this != &other) {
        release();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

void ISDecodeBudget::Reservation::release()
{
    if (m_budget)
        m_budget->give(m_bytes);
    // Cleared so that a later release(), such as the destructor's, gives nothing back twice.
    m_budget = nullptr;
    m_bytes = 0;
}

ISDecodeBudget::ISDecodeBudget(qint64 capacity) : m_capacity(std::max<qint64>(capacity, 1)) {}

ISDecodeBudget &ISDecodeBudget::shared()
{
    static ISDecodeBudget budget([] {
        constexpr qint64 kGiB = 1024LL * 1024 * 1024;
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        const qint64 memory = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 4 * kGiB;
        return std::clamp(memory / 4, kGiB, 8 * kGiB);
    }());
    return budget;
}

qint64 ISDecodeBudget::inUse() const
{
    const std::lock_guard locker(m_lock);
    return m_inUse;
}

int ISDecodeBudget::waiting() const
{
    const std::lock_guard locker(m_lock);
    return int(m_nextTicket - m_serving);
}

ISDecodeBudget::Reservation ISDecodeBudget::reserve(qint64 bytes)
{
    // With a capacity of 100, a request for 250 counts as 100 and so waits until nothing is held.
    bytes = std::clamp<qint64>(bytes, 0, m_capacity);
    std::unique_lock locker(m_lock);
    // First come, first served, so a stream of small decodes never starves a large one. An
    // empty budget takes any request, so the largest decode runs once the others are done.
    const quint64 ticket = m_nextTicket++;
    m_released.wait(locker, [&] {
        return ticket == m_serving && (m_inUse == 0 || m_inUse + bytes <= m_capacity);
    });
    ++m_serving;
    m_inUse += bytes;
    locker.unlock();
    // The next ticket may fit too, and its owner may already have slept through an earlier
    // wake-up, so advancing m_serving must wake it.
    m_released.notify_all();
    return Reservation(this, bytes);
}

void ISDecodeBudget::give(qint64 bytes)
{
    {
        const std::lock_guard locker(m_lock);
        m_inUse -= bytes;
    }
    m_released.notify_all();
}

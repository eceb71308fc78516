#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

// The memory that image decodes may take at once. Every decode reserves what it will allocate
// (worked out from the picture's size, read from its header) before it starts, and waits while
// the decodes already running hold too much, in the order they came; a decode larger than the whole
// budget runs alone. So a folder of large photos imported on several workers, a preview and a
// slideshow decoding ahead never add up beyond the budget, however many threads decode.
//
// Thread-safe: reserve from any thread. A thread must not hold two reservations at once (the
// second could wait for ever on the first).
class ISDecodeBudget
{
public:
    // What one decode holds until it is destroyed. Move-only.
    class Reservation
    {
    public:
        Reservation() = default;
        ~Reservation() { release(); }
        Reservation(Reservation &&other) noexcept;
        Reservation &operator=(Reservation &&other) noexcept;
        Reservation(const Reservation &) = delete;
        Reservation &operator=(const Reservation &) = delete;

        qint64 bytes() const { return m_bytes; }
        void release();

    private:
        friend class ISDecodeBudget;
        Reservation(ISDecodeBudget *budget, qint64 bytes) : m_budget(budget), m_bytes(bytes) {}

        ISDecodeBudget *m_budget = nullptr;
        qint64 m_bytes = 0;
    };

    explicit ISDecodeBudget(qint64 capacity);
    ISDecodeBudget(const ISDecodeBudget &) = delete;
    ISDecodeBudget &operator=(const ISDecodeBudget &) = delete;

    // The process's budget: a quarter of the machine's memory, at least 1 GiB and at most 8 GiB.
    static ISDecodeBudget &shared();

    qint64 capacity() const { return m_capacity; }
    // Bytes held by the reservations alive now, and the requests waiting for theirs.
    qint64 inUse() const;
    int waiting() const;

    // Waits until `bytes` (at most the capacity) fit beside what is held, then holds them.
    Reservation reserve(qint64 bytes);

private:
    void give(qint64 bytes);

    const qint64 m_capacity;
    mutable std::mutex m_lock;
    std::condition_variable m_released;
    qint64 m_inUse = 0;
    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;
};

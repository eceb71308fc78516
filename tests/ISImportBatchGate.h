#pragma once

// Holds an import's batches back so that a test sees them end in collection order, one at a
// time, although four may run at once: the batch whose first photo is at index i of the
// collection starts only once the delegate has counted i photos done (or the gate is opened).

#include "operations/ISImportController.h"

#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ISImportTest {

class BatchGate
{
public:
    explicit BatchGate(QStringList collectionOrder) : m_order(std::move(collectionOrder)) {}

    // For ISImportController::setBatchWillStartObserver; runs on the batches' workers.
    ISImportController::BatchObserver observer()
    {
        return [this](const QStringList &paths) {
            const qsizetype first = paths.isEmpty() ? 0 : m_order.indexOf(paths.constFirst());
            std::unique_lock lock(m_mutex);
            // A count that never comes fails the test instead of hanging it.
            if (!m_changed.wait_for(lock, std::chrono::seconds(60),
                                    [&] { return m_open || m_done >= first; }))
                m_timedOut = true;
        };
    }
    // Main thread, from the delegate's importProgress().
    void counted(qint64 done)
    {
        const std::lock_guard lock(m_mutex);
        m_done = done;
        m_changed.notify_all();
    }
    // Lets every batch start.
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool timedOut()
    {
        const std::lock_guard lock(m_mutex);
        return m_timedOut;
    }

private:
    const QStringList m_order;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_done = 0;
    bool m_open = false;
    bool m_timedOut = false;
};

} // namespace ISImportTest

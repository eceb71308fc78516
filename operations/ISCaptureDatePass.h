#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>

class ISManagedObjectContext;

// Gives the photos that came into the vault before capture dates were read theirs: each photo
// whose record has no fileCaptureDate yet (null) is deciphered and read (ISCaptureDate) on a
// thread of the pass's own, a batch at a time, each batch saved in a child context and then in
// the main context. The photos stay usable meanwhile. A photo that cannot be read now (its file
// missing, or the pass stopped) keeps its null date and is tried again by the next pass; one
// read and found without a date gets an empty text, so it is never read again.
//
// Main thread only, except the static body. Going away stops the pass and waits for it.
class ISCaptureDatePass : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBatchSize = 32;

    explicit ISCaptureDatePass(QObject *parent = nullptr);
    ~ISCaptureDatePass() override;

    // Starts a pass unless one runs.
    void start();
    // Stops at the next photo; what was read by then is kept.
    void cancel();
    bool isRunning() const { return m_running; }
    bool waitForDone(int msecs = -1) { return m_pool.waitForDone(msecs); }

    // The photos that have no capture date yet. Any thread: the context's.
    static bool undatedIDs(ISManagedObjectContext *context, QStringList *fileIDs);
    // Reads the dates of those of the photos still without one and saves the context; false when
    // the store could not be read or saved. The dates found go into *found (fileID ->
    // ISCaptureDate text). Any thread: the context's.
    static bool readDates(ISManagedObjectContext *context, const QStringList &fileIDs,
                          const std::atomic<bool> &cancelled, QHash<QString, QString> *found);

signals:
    // A batch is saved in the main context: the photos given have these dates now.
    void datesFound(const QHash<QString, QString> &dates);
    void finished();

private:
    void batchDone(const QHash<QString, QString> &dates);
    void passDone(quint64 generation);

    QThreadPool m_pool;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    quint64 m_generation = 0;
    bool m_running = false;
};

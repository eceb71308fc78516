#pragma once

#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISMediaObject.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

// One batch of an import: brings each source file of the batch into the vault (an enciphered
// payload, an enciphered TIFF thumbnail and a photo record) and keeps the media items of the
// photos it imported. The records of the batch are saved in one save of a child context of its
// own, which the data center merges into the main context on the main thread.
//
// A source that cannot be read, or whose payload or thumbnail cannot be written completely, is
// left out: no record, no file in the vault, no media item, but a failure that says why. Source
// files are only read.
//
// Before its first file, the batch names every file it will write in an import journal
// (ISImportJournal); the journal stays until whoever saves the main context with the batch's
// records clears it (the import controller), so that a crash in between leaves nothing behind
// once the store is opened again. Without a journal the batch writes nothing.
//
// Threads: set up by the controller, then main() runs once on a worker thread; cancel() may be
// called from any thread; importedMediaArray() is read after main() has returned.
class QSemaphore;
class QThreadPool;

class ISImportOperation
{
public:
    // A source left out, and why: the system's reason ("No space left on device").
    struct Failure
    {
        QString path;
        QString reason;
    };

    ISImportOperation() = default;
    ISImportOperation(const ISImportOperation &) = delete;
    ISImportOperation &operator=(const ISImportOperation &) = delete;

    // The absolute paths of the source files, in import order.
    const QStringList &importMediaArray() const { return m_importMediaArray; }
    void setImportMediaArray(const QStringList &paths) { m_importMediaArray = paths; }
    // The vault's data location, written into every record's fileStorage.
    const QString &location() const { return m_location; }
    void setLocation(const QString &location) { m_location = location; }
    // Also told of the batch's save (after the data center's merge is posted).
    void setDidSaveObserver(ISManagedObjectContext::DidSaveObserver observer);

    // The photos imported, in batch order; their mediaPath is the payload file.
    const QList<ISMediaObject> &importedMediaArray() const { return m_importedMediaArray; }
    // The sources left out, in batch order; read after main() has returned.
    const QList<Failure> &failures() const { return m_failures; }

    // The batch's import journal, once main() has written it; empty when it wrote none (and
    // then no vault file either).
    const QString &journalPath() const { return m_journalPath; }

    // Stops before the next file; what is done stays done and is saved.
    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }

    void main();

    // For test helpers that stop an import where a crash is most telling; nothing else sets it.
    enum class Milestone
    {
        PayloadWritten, // on a worker thread, after each payload file
        BatchWillSave,  // on the main thread, a batch's records merged, before the save
        BatchSaved,     // on the main thread, after that save, before the journal goes
    };
    using MilestoneHook = void (*)(Milestone);
    static void setMilestoneHook(MilestoneHook hook);
    static void reachMilestone(Milestone milestone);

private:
    // One source brought into the vault's folders, its record still to be made.
    struct VaultFiles
    {
        ISMediaObject media; // mediaPath: the source, then the payload file once written
        QString payloadPath;
        QString thumbnailPath; // once written: empty when no thumbnail could be encoded
        QDateTime fileDate;    // the source file's; media then carries the capture date if any
        QString captureDate;   // ISCaptureDate::toText
    };
    // Writes the pair of vault files of one source; nullopt (and nothing left behind) when the
    // source cannot be imported or the operation was cancelled. Safe on several threads at once.
    std::optional<VaultFiles> writeVaultFiles(VaultFiles files, QString *reason) const;
    // Every source of the batch not imported yet fails for the reason.
    void failAll(const QString &reason);
    [[nodiscard]] bool insertRecord(const VaultFiles &files, ISManagedObjectContext *context) const;
    static void removeVaultFiles(const VaultFiles &files);
    static QThreadPool *vaultFilePool();
    static QSemaphore &filesInFlight();

    QStringList m_importMediaArray;
    QString m_location;
    ISManagedObjectContext::DidSaveObserver m_didSaveObserver;
    QList<ISMediaObject> m_importedMediaArray;
    QList<Failure> m_failures;
    QString m_journalPath;
    std::atomic<bool> m_cancelled{false};
};

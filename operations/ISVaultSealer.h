#pragma once

#include "catalogue/ISMediaObject.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "vault/ISMediaCipher.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class ISManagedObjectContext;

// Turns the older files of a vault (the in-place cipher's payloads and thumbnails) into sealed
// ones in the background, a few photos at a time, while the library stays usable. Meanwhile the
// catalogue is upgraded: the records' absolute paths are rewritten to file names, then the
// values still stored plain are sealed, each a batch of rows per transaction on a worker through
// a connection of its own, one batch at a time; at the end the store is compacted there too.
// Which of these a vault needs is read on a worker first. A crash leaves each batch done or not,
// and the next run goes on from there.
//
// Each batch: a journal ("sealing.journal" in the vault folder) names the old and the new file
// of every photo in it; the sealed copies are written beside the old files (whole and synced,
// "<fileID>.sealed.ISF" and ".IST"); the records switch to them in one save of the main
// context; then the old files and the journal go. A crash at any point leaves each record with
// the old or the new file, and recover() (which start() runs first) removes whichever of the two
// no record refers to. A record changed meanwhile (deleted, its thumbnail made again) keeps what
// it has; the copy made for it goes.
//
// Lives on the main thread; the catalogue's survey and batches, the files and the compaction run
// on the global thread pool.
class ISVaultSealer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBatchSize = 8;
    // Records looked at, their absolute paths rewritten or their plain values sealed, in one
    // transaction; between two such batches the event loop runs.
    static constexpr int kReferenceBatchSize = 500;
    static constexpr int kValueBatchSize = 500;

    explicit ISVaultSealer(QObject *parent = nullptr);
    // Waits for the batch in flight and leaves it to the next recover().
    ~ISVaultSealer() override;

    // Recovers what a crash left, then seals every older photo of the main context's store.
    // Does nothing without an installed vault key or when it runs already (a paused run
    // resumes).
    void start();
    // Pause: no new batch starts (the one in flight finishes). Resume goes on.
    void pause();
    void resume();
    // At lock and quit: waits for the batch in flight, discards it, and forgets the run.
    void stop();
    // While this answers true (a photo is on screen from files a batch would replace), no batch
    // starts; it is asked again shortly.
    void setWaitCondition(std::function<bool()> wait) { m_wait = std::move(wait); }

    bool isRunning() const { return m_running; }
    bool isPaused() const { return m_paused; }
    qint64 sealedCount() const { return m_done; }

    // Removes the files that a journal left by a crash names and no record of the context
    // refers to, then the journal. True when there was none or it is gone; false with *error
    // when it could not be read or a file could not be removed (the journal stays).
    [[nodiscard]] static bool recover(const QString &vaultFolder, ISManagedObjectContext *context,
                                      QString *error);
    static QString journalPath(const QString &vaultFolder);
    // Says that the catalogue's plain values are being sealed: while it exists, the store is
    // compacted once none is left, so no plain value stays in its free pages or its log.
    static QString valuesJournalPath(const QString &vaultFolder);
    // Before a vault of the older kind gets its vault key, after which a record without a format
    // would be read under that key: every such record names the configured media key's format
    // instead, in one save of the context. False when there is no context or it cannot save.
    static bool markConfiguredKeyFiles(ISManagedObjectContext *context);

    // Points a test may stop the process at (the crash test kills its child there).
    enum class Step
    {
        JournalWritten,
        CopyWritten,
        RecordsSwitched,
        OldFilesRemoved,
        ReferencesStored, // a batch of absolute paths rewritten to file names and committed
        ValuesSealed,     // a batch of the catalogue's plain values sealed and committed
        Compacted
    };
    using StepHook = void (*)(Step);
    static void setStepHook(StepHook hook);

    // One photo's files to seal and, once sealed, their new paths.
    struct Photo
    {
        QString fileID;
        QString payload;
        QString thumbnail; // empty when the photo has none
        int format = ISMediaCipher::Older;
        int thumbnailFormat = ISMediaCipher::Older;
        QString sealedPayload;
        QString sealedThumbnail;
        bool ok = false;
    };

signals:
    // After every batch, and once at the start (done 0).
    void progressChanged(qint64 done, qint64 total);
    // The photos a batch switched to sealed files, as the library shows them: items loaded
    // before still name the old files, which are gone.
    void photosSealed(const QList<ISMediaObject> &items);
    // Every photo is sealed (or none needed it); `failures` counts photos left as they were.
    void finished(qint64 failures);

private:
    struct Batch
    {
        QList<Photo> photos;
        QString error;
    };
    // What the vault needs, read on a worker through a context of its own.
    struct Survey
    {
        QList<Photo> photos; // to seal
        bool absoluteReferences = false;
        bool plainValues = false;
        QString error;
    };
    static Survey survey(ISManagedObjectContext *main, const std::atomic<bool> *cancel);
    void surveyDone();
    static Batch sealBatch(QList<Photo> photos, const QString &vaultFolder);
    void nextBatch();
    void batchDone();
    void end();
    // One batch of the catalogue's upgrade (paths, then values) on a worker, then the next one.
    struct CatalogueBatch
    {
        bool references = false;
        bool ok = false;
        ISPersistentStoreCoordinator::RowCursor cursor;
        QString error;
    };
    void upgradeCatalogue();
    static CatalogueBatch catalogueBatch(ISPersistentStoreCoordinator *coordinator, bool references,
                                         ISPersistentStoreCoordinator::RowCursor cursor);
    void catalogueBatchDone();
    void catalogueDone();
    // Once the files and the catalogue are done: the store compacted when values were sealed.
    void compact();
    void compactDone();
    void finish();

    QList<Photo> m_pending;
    QFutureWatcher<Batch> m_watcher;
    QFutureWatcher<Survey> m_surveyWatcher;
    QFutureWatcher<CatalogueBatch> m_catalogueWatcher;
    QFutureWatcher<QString> m_compactWatcher; // the error, empty when compacted
    std::atomic<bool> m_cancel{false};
    QString m_vaultFolder;
    std::function<bool()> m_wait;
    ISPersistentStoreCoordinator::RowCursor m_referenceCursor;
    ISPersistentStoreCoordinator::RowCursor m_valueCursor;
    qint64 m_done = 0;
    qint64 m_total = 0;
    qint64 m_failures = 0;
    bool m_running = false;
    bool m_paused = false;
    bool m_storingReferences = false;
    bool m_sealingValues = false;
    bool m_compactPending = false;
    bool m_filesDone = false;
    bool m_catalogueDone = false;
    int m_compactTries = 0;
};

#pragma once

#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISMediaObject.h"
#include "operations/ISImportOperation.h"
#include "operations/ISVaultActivity.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class ISImportControllerDelegate;
class QEventLoop;
class ISImportWaitingUI;

// Drives one import: collects every file of a supported type from the chosen files and folders
// on an import thread of its own, cuts them into batches of 20, imports the batches on a queue of
// at most four operations, optionally adds the photos to an album, and reports the end to its
// delegate on the main thread after saving the main context.
//
// Progress counts photos: the total is the number of supported files collected, known once
// collection has ended; a photo is done when its batch has ended, imported or left out because
// it failed. After each batch, once the total is known, the waiting UI and the delegate are
// told the counts on the main thread; after a stop they are told nothing more.
//
// The main context is also saved on the main thread after each batch has been merged into it
// (one transaction per batch), and the batch's import journal cleared then: a crash loses only
// the batches in flight, and their files go when the store is opened next.
//
// Made for one run by its requester, which may destroy it in the delegate callback. The
// delegate is not owned. Main thread only, apart from what runs on its own threads.
class ISImportController : public QObject
{
public:
    static constexpr int kBatchSize = 20;
    static constexpr int kMaxConcurrentOperations = 4;
    // importType: files and folders chosen by the user (the only kind with import work).
    static constexpr int kImportFilesAndFolders = 0;

    explicit ISImportController(QObject *parent = nullptr);
    // Stops a run still in progress (without asking the delegate) and waits for its threads.
    ~ISImportController() override;

    ISImportControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ISImportControllerDelegate *delegate) { m_delegate = delegate; }
    // Whether chosen folders are searched at every depth; set by import().
    bool isIncludeSubfolders() const { return m_isIncludeSubfolders; }
    int importType() const { return m_importType; }
    void setImportType(int type) { m_importType = type; }
    // Album that every imported photo joins, by identifier; a null identifier: the album named
    // importAlbumName(), a null name as well: none. The identifier wins when both are set, since
    // two albums may share a name.
    const QString &importAlbumID() const { return m_importAlbumID; }
    void setImportAlbumID(const QString &albumID) { m_importAlbumID = albumID; }
    // The first album of that name, for callers that know only a name.
    const QString &importAlbumName() const { return m_importAlbumName; }
    void setImportAlbumName(const QString &name) { m_importAlbumName = name; }
    // Each chosen folder, and with subfolders each subfolder, that holds photos of the import
    // becomes an album named after it holding exactly those photos. A name already taken gets
    // " 2", " 3", ... (uniqueAlbumName); but while the photos also join an existing album
    // (importAlbumID), a folder joins the existing album of its name instead.
    bool isAlbumForEachFolder() const { return m_albumForEachFolder; }
    void setAlbumForEachFolder(bool make) { m_albumForEachFolder = make; }
    // The albums made for folders (title and albumID), once the delegate has been called.
    struct FolderAlbum
    {
        QString title;
        QString albumID;
    };
    const QList<FolderAlbum> &folderAlbums() const { return m_folderAlbums; }
    // The name itself when no album has it (ignoring case), else the first free "name n" from 2.
    static QString uniqueAlbumName(const QString &name, const QStringList &takenNames);
    // Also told of every batch's save, on the batch's worker thread. Set before import().
    void setBatchDidSaveObserver(ISManagedObjectContext::DidSaveObserver observer);
    // Told on the batch's worker thread just before a batch runs, with its source paths; lets a
    // test hold batches back. Set before import().
    using BatchObserver = std::function<void(const QStringList &paths)>;
    void setBatchWillStartObserver(BatchObserver observer);

    // Imports the chosen files and folders (file URLs) and returns only after the delegate's
    // callback: inside the waiting UI's modal loop, or, without one, inside an event loop of its
    // own. The controller may be gone when this returns. One run per controller.
    void import(const QList<QUrl> &items, bool isIncludeSubfolder,
                ISImportWaitingUI *waitingUI = nullptr);
    // The cancel command of the waiting UI: stops the import only when the delegate agrees.
    void cancel();
    // The media items of the imported photos, in collection order; complete once the delegate
    // has been called.
    const QList<ISMediaObject> &result() const { return m_importedItems; }
    // The photos that could not be imported, with the reason, in collection order; complete
    // once the delegate has been called.
    const QList<ISImportOperation::Failure> &failures() const { return m_failures; }

private:
    void importImageThread(const QList<QUrl> &items, bool includeSubfolders);
    void collectFolder(const QString &folderPath, bool includeSubfolders, QStringList *pending,
                       const std::function<void()> &queueBatch);
    // Both in one child context, which sees the memberships the other added.
    void addToAlbum(ISManagedObjectContext *context);
    void addFolderAlbums(ISManagedObjectContext *context);
    void markCancelled();
    bool isCancelled() const { return m_cancelled.load(); }
    // Main thread: the counts for the waiting UI and the delegate.
    void batchEnded(qint64 files);
    void collectionEnded(qint64 total);
    void reportProgress();
    void complete(bool cancelled);
    // Main thread: saves the main context with a batch's records, then clears its journal.
    // False when the catalogue could not be saved (the journal stays).
    [[nodiscard]] static bool saveBatch(const QString &journalPath);
    // Any thread: keeps what a save of one of the import's child contexts inserted.
    void noteImportSave(const ISSaveNotification &notification);
    // Main thread, after the final save was refused: the import's records not written are
    // dropped from the main context, so that no later save writes them.
    void discardUnsavedImport();

    ISImportControllerDelegate *m_delegate = nullptr;
    bool m_isIncludeSubfolders = false;
    int m_importType = kImportFilesAndFolders;
    QString m_importAlbumID;
    QString m_importAlbumName;
    bool m_albumForEachFolder = false;
    // The folders photos were collected from, in collection order (import thread).
    QStringList m_photoFolders;
    QList<FolderAlbum> m_folderAlbums; // written by the import thread before completion
    ISManagedObjectContext::DidSaveObserver m_batchDidSaveObserver;
    BatchObserver m_batchWillStartObserver;
    QList<ISMediaObject> m_importedItems;         // written by the import thread before completion
    QList<ISImportOperation::Failure> m_failures; // the same

    std::thread m_importThread;
    std::atomic<bool> m_cancelled{false};
    QMutex m_operationsMutex; // guards m_operations against cancel() from the main thread
    std::vector<std::shared_ptr<ISImportOperation>> m_operations;
    QStringList m_unsavedJournals; // main thread: batches whose own save failed
    QMutex m_savesMutex;           // guards m_importSaves against the worker threads
    // The insertions of every child save of the import (records by identity, values left out).
    QList<ISSaveNotification> m_importSaves;
    qint64 m_done = 0;   // main thread: photos of the batches ended so far
    qint64 m_total = -1; // main thread: photos collected; -1 while collecting

    bool m_started = false;
    bool m_completed = false;
    std::optional<ISVaultActivity::Scope> m_activity; // from import() to completion
    ISImportWaitingUI *m_waitingUI = nullptr;
    QEventLoop *m_loop = nullptr; // import()'s own loop when there is no waiting UI
};

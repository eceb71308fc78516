#include "operations/ISImportController.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISImportJournal.h"
#include "catalogue/MMUtility.h"
#include "operations/ISImportControllerDelegate.h"
#include "operations/ISImportOperation.h"
#include "operations/ISImportWaitingUI.h"
#include "operations/ISOperationsLog.h"
#include "vault/ISUserManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <algorithm>

ISImportController::ISImportController(QObject *parent) : QObject(parent) {}

ISImportController::~ISImportController()
{
    markCancelled();
    if (m_importThread.joinable())
        m_importThread.join();
}

void ISImportController::setBatchDidSaveObserver(ISManagedObjectContext::DidSaveObserver observer)
{
    m_batchDidSaveObserver = std::move(observer);
}

void ISImportController::setBatchWillStartObserver(BatchObserver observer)
{
    m_batchWillStartObserver = std::move(observer);
}

void ISImportController::import(const QList<QUrl> &items, bool isIncludeSubfolder,
                                ISImportWaitingUI *waitingUI)
{
    if (m_started)
        return;
    m_started = true;
    m_activity.emplace();
    m_isIncludeSubfolders = isIncludeSubfolder;
    m_waitingUI = waitingUI;
    m_importThread = std::thread(
        [this, items, isIncludeSubfolder] { importImageThread(items, isIncludeSubfolder); });

    // The completion is posted to the main thread, so it arrives inside the loop below. Nothing
    // here touches the controller after the loop: the delegate may have destroyed it.
    if (waitingUI) {
        const QPointer<ISImportController> self(this);
        waitingUI->startWaiting([self] {
            if (self)
                self->cancel();
        });
        return;
    }
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
}

void ISImportController::cancel()
{
    if (!m_started || m_completed || !m_delegate || !m_delegate->importShouldCancel(this))
        return;
    markCancelled();
}

void ISImportController::markCancelled()
{
    const QMutexLocker locker(&m_operationsMutex);
    m_cancelled.store(true);
    for (const std::shared_ptr<ISImportOperation> &operation : m_operations)
        operation->cancel();
}

void ISImportController::importImageThread(const QList<QUrl> &items, bool includeSubfolders)
{
    const QPointer<ISImportController> self(this);
    if (m_importType == kImportFilesAndFolders) {
        QStringList folders;
        QStringList files;
        for (const QUrl &item : items) {
            const QString path = item.toLocalFile();
            if (!path.isEmpty() && QFileInfo(path).isDir())
                folders.append(path);
            else
                files.append(path);
        }

        QThreadPool queue;
        queue.setMaxThreadCount(kMaxConcurrentOperations);
        QStringList pending;
        qint64 collected = 0;
        const QString location = ISUserManager::dataLocation();
        const std::function<void()> queueBatch = [&] {
            auto operation = std::make_shared<ISImportOperation>();
            operation->setImportMediaArray(pending);
            operation->setLocation(location);
            operation->setDidSaveObserver(
                [this, observer = m_batchDidSaveObserver](const ISSaveNotification &notification) {
                    noteImportSave(notification);
                    if (observer)
                        observer(notification);
                });
            {
                const QMutexLocker locker(&m_operationsMutex);
                if (isCancelled())
                    operation->cancel();
                m_operations.push_back(operation);
            }
            collected += pending.size();
            queue.start([self, operation, willStart = m_batchWillStartObserver] {
                if (willStart)
                    willStart(operation->importMediaArray());
                operation->main();
                const qint64 files = operation->importMediaArray().size();
                // Posted after the data center's merge of the batch, so it saves the batch.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, files, journal = operation->journalPath()] {
                        if (!journal.isEmpty() && !saveBatch(journal) && self)
                            self->m_unsavedJournals.append(journal);
                        if (self)
                            self->batchEnded(files);
                    },
                    Qt::QueuedConnection);
            });
            pending.clear();
        };

        for (const QString &path : std::as_const(files)) {
            if (isCancelled())
                break;
            // A path that does not exist has no type and is dropped here.
            if (MMUtility::isSupportedUTI(MMUtility::uti(path))) {
                pending.append(path);
                if (pending.size() == kBatchSize)
                    queueBatch();
            }
        }
        if (!pending.isEmpty() && !isCancelled())
            queueBatch();
        pending.clear();

        for (const QString &folder : std::as_const(folders)) {
            if (isCancelled())
                break;
            collectFolder(folder, includeSubfolders, &pending, queueBatch);
            // Every folder's remainder is a batch of its own.
            if (!pending.isEmpty() && !isCancelled())
                queueBatch();
            pending.clear();
        }

        // The total, for the batches still to end and for those that ended without it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, collected] {
                if (self)
                    self->collectionEnded(collected);
            },
            Qt::QueuedConnection);

        if (isCancelled())
            queue.clear(); // batches not started never run
        queue.waitForDone();

        // Collection order, whatever order the batches ran in.
        for (const std::shared_ptr<ISImportOperation> &operation : m_operations) {
            m_importedItems.append(operation->importedMediaArray());
            m_failures.append(operation->failures());
        }
        const std::unique_ptr<ISManagedObjectContext> albums =
            ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
        if (albums)
            albums->addDidSaveObserver(
                [this](const ISSaveNotification &notification) { noteImportSave(notification); });
        addToAlbum(albums.get());
        if (m_albumForEachFolder)
            addFolderAlbums(albums.get());
    }

    const bool cancelled = isCancelled();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, cancelled] {
            if (self)
                self->complete(cancelled);
        },
        Qt::QueuedConnection);
}

QString ISImportController::uniqueAlbumName(const QString &name, const QStringList &takenNames)
{
    const auto taken = [&takenNames](const QString &candidate) {
        return std::any_of(takenNames.cbegin(), takenNames.cend(), [&](const QString &other) {
            return other.compare(candidate, Qt::CaseInsensitive) == 0;
        });
    };
    if (!taken(name))
        return name;
    for (int n = 2;; ++n) {
        const QString candidate = name + u' ' + QString::number(n);
        if (!taken(candidate))
            return candidate;
    }
}

void ISImportController::addFolderAlbums(ISManagedObjectContext *context)
{
    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    if (!context || m_importedItems.isEmpty())
        return;
    // Exactly the photos imported, by the folder they lie in.
    QHash<QString, QStringList> photosByFolder;
    for (const ISMediaObject &item : std::as_const(m_importedItems))
        photosByFolder[QDir::cleanPath(QFileInfo(item.mediaOriginalPath()).absolutePath())].append(
            item.mediaID());
    QStringList takenNames;
    for (const ISAlbum *album : dataCenter->queryAlbums(QString(), context))
        takenNames.append(album->albumName());
    const bool joinExisting = !m_importAlbumID.isNull();
    QSet<QString> done;
    for (const QString &folder : std::as_const(m_photoFolders)) {
        const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        const QStringList ids = photosByFolder.value(path);
        // A folder chosen twice is one album.
        if (ids.isEmpty() || done.contains(path))
            continue;
        done.insert(path);
        const QString name = QFileInfo(folder).fileName();
        QString albumID;
        if (joinExisting) {
            if (const ISAlbum *album = dataCenter->queryAlbum(name, context))
                albumID = album->albumID();
        }
        ISError error;
        if (albumID.isEmpty()) {
            const QString title = uniqueAlbumName(name, takenNames);
            albumID = MMUtility::createUUID();
            if (!dataCenter->addAlbum(title, albumID, context, &error)) {
                qCWarning(lcOperations, "ISImportController: no album made for a folder (%s)",
                          qPrintable(error.description));
                continue;
            }
            takenNames.append(title);
            m_folderAlbums.append({title, albumID});
        }
        // Its save is merged into the main context before the completion arrives.
        if (!dataCenter->addMediaToAlbum(albumID, ids, context, &error))
            qCWarning(lcOperations,
                      "ISImportController: photos not added to their folder's album (%s)",
                      qPrintable(error.description));
    }
}

bool ISImportController::saveBatch(const QString &journalPath)
{
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    if (!main) {
        qCWarning(lcOperations, "ISImportController: no catalogue to save an imported batch in");
        return false;
    }
    ISImportOperation::reachMilestone(ISImportOperation::Milestone::BatchWillSave);
    // A crash from here on loses only the batches still in flight. Until the save succeeds the
    // journal stays: the next start removes the batch's files unless a later save kept them.
    ISError error;
    if (main->hasChanges() && !main->save(&error)) {
        qCWarning(lcOperations, "ISImportController: an imported batch could not be saved: %s",
                  qPrintable(error.description));
        return false;
    }
    ISImportOperation::reachMilestone(ISImportOperation::Milestone::BatchSaved);
    QString clearError;
    if (!ISImportJournal::clear(journalPath, &clearError))
        qCWarning(lcOperations, "ISImportController: %s", qPrintable(clearError));
    return true;
}

void ISImportController::noteImportSave(const ISSaveNotification &notification)
{
    ISSaveNotification kept;
    kept.contextID = notification.contextID;
    kept.parentID = notification.parentID;
    kept.sequence = notification.sequence;
    kept.insertedObjects.reserve(notification.insertedObjects.size());
    for (const ISObjectChange &change : notification.insertedObjects)
        kept.insertedObjects.append({change.entity, change.rowID, change.tempID, 0, {}});
    const QMutexLocker locker(&m_savesMutex);
    m_importSaves.append(std::move(kept));
}

void ISImportController::discardUnsavedImport()
{
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    if (!main)
        return;
    QList<ISSaveNotification> saves;
    {
        const QMutexLocker locker(&m_savesMutex);
        saves = std::exchange(m_importSaves, {});
    }
    for (const ISSaveNotification &save : std::as_const(saves)) {
        if (!main->undoInsertions(save))
            qCWarning(lcOperations, "ISImportController: an import's save could not be undone");
    }
    // Their files now have no record: the journals of the batches stay (m_unsavedJournals is
    // not cleared), and the next start removes the files that no record names.
}

void ISImportController::collectFolder(const QString &folderPath, bool includeSubfolders,
                                       QStringList *pending,
                                       const std::function<void()> &queueBatch)
{
    // Depth first, each folder's entries in name order, a subfolder's contents right after the
    // subfolder's own place. Hidden entries are left out (and not descended into); links to
    // folders are never followed, so a link back up cannot loop.
    const QFileInfoList entries =
        QDir(folderPath).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (isCancelled())
            return;
        if (entry.isDir()) {
            if (includeSubfolders && !entry.isSymLink())
                collectFolder(entry.filePath(), includeSubfolders, pending, queueBatch);
            continue;
        }
        if (MMUtility::isSupportedUTI(MMUtility::uti(entry.filePath()))) {
            if (m_photoFolders.isEmpty() || m_photoFolders.constLast() != folderPath)
                m_photoFolders.append(folderPath);
            pending->append(entry.filePath());
            if (pending->size() == kBatchSize)
                queueBatch();
        }
    }
}

void ISImportController::addToAlbum(ISManagedObjectContext *context)
{
    if ((m_importAlbumID.isNull() && m_importAlbumName.isNull()) || m_importedItems.isEmpty())
        return;
    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    const std::unique_ptr<ISManagedObjectContext> lookup = dataCenter->threadManagedObjectContext();
    if (!lookup)
        return;
    QString albumID;
    if (!m_importAlbumID.isNull()) {
        // An album removed meanwhile takes nothing; no other album stands in for it.
        if (dataCenter->queryAlbums(m_importAlbumID, lookup.get()).isEmpty())
            return;
        albumID = m_importAlbumID;
    } else if (const ISAlbum *album = dataCenter->queryAlbum(m_importAlbumName, lookup.get())) {
        albumID = album->albumID();
    } else {
        return;
    }
    QStringList ids;
    ids.reserve(m_importedItems.size());
    for (const ISMediaObject &item : std::as_const(m_importedItems))
        ids.append(item.mediaID());
    // Its save is merged into the main context before the completion arrives.
    ISError error;
    if (!dataCenter->addMediaToAlbum(albumID, ids, context, &error))
        qCWarning(lcOperations,
                  "ISImportController: the imported photos were not added to the album (%s)",
                  qPrintable(error.description));
}

void ISImportController::batchEnded(qint64 files)
{
    m_done += files;
    reportProgress();
}

void ISImportController::collectionEnded(qint64 total)
{
    m_total = total;
    // Batches that ended while collection still ran are told now.
    if (m_done > 0)
        reportProgress();
}

void ISImportController::reportProgress()
{
    // After a stop the batches left are dropped: there is no whole to count towards.
    if (m_total < 0 || m_completed || isCancelled())
        return;
    if (m_waitingUI)
        m_waitingUI->setProgress(m_done, m_total);
    if (m_delegate)
        m_delegate->importProgress(this, m_done, m_total);
}

void ISImportController::complete(bool cancelled)
{
    if (m_completed)
        return;
    m_completed = true;
    if (m_importThread.joinable())
        m_importThread.join();
    ISError saveError;
    if (ISManagedObjectContext *main =
            ISDataCenter::sharedISDataCenter()->mainManagedObjectContext()) {
        // The journals of batches not saved stay: the next start removes their files unless a
        // later save has kept their records.
        if (main->hasChanges() && !main->save(&saveError)) {
            qCWarning(lcOperations,
                      "ISImportController: the imported photos could not be saved: %s",
                      qPrintable(saveError.description));
            if (saveError.isNull())
                saveError = ISErrors::storeSaveFailed();
            discardUnsavedImport();
        } else {
            // Batches whose own save failed are in the store file now.
            for (const QString &journal : std::exchange(m_unsavedJournals, {})) {
                QString clearError;
                if (!ISImportJournal::clear(journal, &clearError))
                    qCWarning(lcOperations, "ISImportController: %s", qPrintable(clearError));
            }
        }
    }
    if (m_waitingUI) {
        ISImportWaitingUI *waitingUI = std::exchange(m_waitingUI, nullptr);
        waitingUI->endWaiting();
    }
    if (QEventLoop *loop = std::exchange(m_loop, nullptr))
        loop->quit();
    m_activity.reset();
    // Last: the delegate may destroy the controller.
    if (m_delegate) {
        if (!saveError.isNull())
            m_delegate->importFailed(this, saveError);
        else if (cancelled)
            m_delegate->importCanceled(this);
        else
            m_delegate->importFinished(this);
    }
}

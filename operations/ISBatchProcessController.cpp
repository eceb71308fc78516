#include "operations/ISBatchProcessController.h"

#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISImportJournal.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPhotoFile.h"
#include "operations/ISOperationsLog.h"
#include "platform/ISMailComposer.h"
#include "platform/ISPrivateFiles.h"
#include "platform/ImageAdditions.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISSecretBytes.h"
#include "vault/ISUserManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

// Far more than any folder holds of one name; a bound so that a folder that refuses every
// name cannot keep the thread busy for ever.
constexpr int kMaximumNameSuffix = 10000;
// Linux NAME_MAX, in bytes of the encoded name.
constexpr qsizetype kMaximumNameBytes = 255;

QList<ISPhotoFile *> photoRecords(ISManagedObjectContext *context, const QStringList &fileIDs)
{
    if (!context || fileIDs.isEmpty())
        return {};
    return context->fetch<ISPhotoFile>(ISPredicate::in(u"fileID"_s, fileIDs));
}

// One of the vault's payload and thumbnail folders: as the vault names it, and with links
// resolved.
struct VaultFolder
{
    QString path;
    QString canonical;
};

// The only places a delete removes files from.
QList<VaultFolder> vaultFileFolders()
{
    QList<VaultFolder> folders;
    for (const QString &folder :
         {ISUserManager::encryptedFileDirectory(), ISUserManager::encryptedThumbnailDirectory()}) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty())
            folders.append({QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), canonical});
    }
    return folders;
}

// The file a record names, as a path in the vault's own folder, when it is a regular file right
// inside one of them once links and ".." are resolved: a damaged or foreign catalogue must not
// make a delete remove any other file of the user. A link in the file's place is not the
// vault's either. None when there is nothing to remove.
std::optional<QString> vaultFile(const QString &path, const QList<VaultFolder> &vaultFolders)
{
    if (path.isEmpty())
        return std::nullopt;
    ISPrivateFiles::Status status;
    int errorNumber = 0;
    if (!ISPrivateFiles::statNoFollow(path, &status, &errorNumber)) {
        qCWarning(lcOperations, "ISBatchProcessController: %s was not removed (%s)",
                  qPrintable(path), qPrintable(ISPrivateFiles::errorText(errorNumber)));
        return std::nullopt;
    }
    if (!status.exists)
        return std::nullopt;
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    const auto vaultFolder =
        std::find_if(vaultFolders.cbegin(), vaultFolders.cend(),
                     [&folder](const VaultFolder &f) { return f.canonical == folder; });
    if (!status.isRegular || folder.isEmpty() || vaultFolder == vaultFolders.cend()) {
        qCWarning(lcOperations,
                  "ISBatchProcessController: %s is not a file of the vault and was left in place",
                  qPrintable(path));
        return std::nullopt;
    }
    return vaultFolder->path + u'/' + info.fileName();
}

std::atomic<ISBatchProcessController::MilestoneHook> g_milestoneHook{nullptr};

void reachMilestone(ISBatchProcessController::Milestone milestone)
{
    if (const ISBatchProcessController::MilestoneHook hook = g_milestoneHook.load())
        hook(milestone);
}

// Far below what the sweep reads of one journal.
constexpr qsizetype kFilesPerJournal = 400;

// Journals of a deletion that changed nothing.
void clearJournals(const QStringList &journals)
{
    for (const QString &journal : journals) {
        QString error;
        if (!ISImportJournal::clear(journal, &error))
            qCWarning(lcOperations, "ISBatchProcessController: %s", qPrintable(error));
    }
}

ISError deletionFailed(const QString &reason)
{
    ISError error = ISErrors::storeSaveFailed();
    error.description = qtTrId("IDS_DELETE_PHOTOS_FAILED");
    error.failureReason = reason;
    return error;
}

// "base (n).ext", with the base shortened when the name would grow beyond what the file system
// takes.
QString numberedName(const QString &fileName, int number)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    const QString suffix = u" (%1)"_s.arg(number) + extension;
    while (!base.isEmpty() && (base + suffix).toUtf8().size() > kMaximumNameBytes) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base + suffix;
}

// True when the vault holds exactly the source file's bytes for the item, so removing the source
// loses nothing.
bool isHeldByVault(const ISMediaObject &item)
{
    const QString &source = item.mediaOriginalPath();
    const QString &payload = item.mediaPath();
    if (source.isEmpty() || payload.isEmpty())
        return false;
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile() ||
        sourceInfo.absoluteFilePath() == QFileInfo(payload).absoluteFilePath())
        return false;
    std::optional<QByteArray> stored = item.payloadData();
    if (!stored)
        return false;
    const auto wipe = qScopeGuard([&stored] { ISSecretBytes::wipe(*stored); });
    if (stored->size() != sourceInfo.size())
        return false;
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray original = file.readAll();
    const bool same = original == *stored;
    ISSecretBytes::wipe(original);
    return same;
}

// The error that names the photos refused as damaged: `key` is the plural text of the count.
ISError damagedError(const char *key, const QStringList &names)
{
    if (names.isEmpty())
        return {};
    return {u"ISMediaErrorDomain"_s, 1, qtTrId(key, int(names.size())), names.join(u'\n')};
}

} // namespace

ISBatchProcessController::ISBatchProcessController(ISBatchProcessControllerDelegate *delegate,
                                                   QObject *parent)
    : QObject(parent), m_delegate(delegate)
{
}

ISBatchProcessController::~ISBatchProcessController()
{
    if (m_processThread) {
        m_processThread->requestInterruption();
        m_processThread->wait();
    }
}

void ISBatchProcessController::batchProcess(const QStringList &fileIDs, int operation,
                                            std::unique_ptr<ISBatchProcessWindow> modalWindow)
{
    if (m_operation != -1 || m_processThread)
        return; // one run per controller
    if (operation != DeleteFiles && operation != ExportFiles && operation != MailFiles)
        return;
    m_operation = operation;
    m_fileIDs = fileIDs;
    m_window = std::move(modalWindow);

    if (operation == DeleteFiles) {
        start([ids = m_fileIDs](const Worker &worker) { return deleteFiles(ids, worker); });
    } else if (operation == MailFiles) {
        start([ids = m_fileIDs](const Worker &worker) { return mailFiles(ids, worker); });
    } else {
        if (!m_window)
            return; // no window, no folder to export into
        const QPointer<ISBatchProcessController> self(this);
        m_window->chooseExportFolder([self](const QString &folderPath) {
            if (!self || folderPath.isEmpty() || self->m_processThread)
                return;
            self->start([ids = self->m_fileIDs, folderPath](const Worker &worker) {
                return decryptFiles(ids, folderPath, worker);
            });
            self->beginSheetIfNeeded(self->m_fileIDs.size());
        });
        return;
    }
    beginSheetIfNeeded(m_fileIDs.size());
}

void ISBatchProcessController::batchProcess(const QList<ISMediaObject> &mediaItems, int operation,
                                            std::unique_ptr<ISBatchProcessWindow> modalWindow)
{
    if (m_operation != -1 || m_processThread || operation != DeleteSourceFiles)
        return;
    m_operation = operation;
    m_mediaItems = mediaItems;
    m_window = std::move(modalWindow);
    // A photo whose record is not in the store file yet would be lost with its source: while the
    // catalogue cannot be saved, no source file goes.
    QList<ISMediaObject> removable = m_mediaItems;
    ISError refused;
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    if (!main)
        refused = ISErrors::noContext();
    else if (main->hasChanges() && !main->save(&refused) && refused.isNull())
        refused = ISErrors::storeSaveFailed();
    if (!refused.isNull()) {
        removable.clear();
        refused.failureReason = qtTrId("IDS_DELETE_SOURCES_KEPT_REASON");
        refused.description = qtTrId("IDS_DELETE_SOURCES_KEPT");
    }
    start([items = removable, refused](const Worker &worker) {
        ISBatchProcessed processed = deleteFilesOnDisk(items, worker);
        processed.error = refused;
        return processed;
    });
    beginSheetIfNeeded(removable.size());
}

void ISBatchProcessController::start(std::function<ISBatchProcessed(const Worker &)> body)
{
    m_activity.emplace();
    // The thread reaches this object only through posted calls, which go with it when it is
    // destroyed; the destructor waits for the thread, so `this` outlives every post.
    m_processThread.reset(QThread::create([this, body = std::move(body)] {
        QThread *thread = QThread::currentThread();
        Worker worker;
        worker.isCancelled = [thread] { return thread->isInterruptionRequested(); };
        worker.progress = [this](double fraction) {
            QMetaObject::invokeMethod(
                this, [this, fraction] { processProgress(fraction); }, Qt::QueuedConnection);
        };
        const ISBatchProcessed processed = body(worker);
        const bool cancelled = thread->isInterruptionRequested();
        QMetaObject::invokeMethod(
            this, [this, cancelled, processed] { processEnded(cancelled, processed); },
            Qt::QueuedConnection);
    }));
    m_processThread->setObjectName(u"ISBatchProcess"_s);
    m_processThread->start();
}

void ISBatchProcessController::beginSheetIfNeeded(qsizetype itemCount)
{
    if (!m_window || itemCount < 2)
        return;
    m_sheetShown = true;
    const QPointer<ISBatchProcessController> self(this);
    m_window->beginProgressSheet([self] {
        if (self)
            self->cancel();
    });
}

void ISBatchProcessController::cancel()
{
    if (m_processThread)
        m_processThread->requestInterruption();
}

bool ISBatchProcessController::isRunning() const
{
    return m_processThread && !m_processThread->isFinished();
}

void ISBatchProcessController::processProgress(double fraction)
{
    if (m_window && m_sheetShown)
        m_window->setProgress(fraction);
}

void ISBatchProcessController::processEnded(bool cancelled, const ISBatchProcessed &processed)
{
    // The body has returned; only the thread's own exit is left.
    if (m_processThread)
        m_processThread->wait();
    m_activity.reset();
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    ISError saveError;
    const bool saved = main && (!main->hasChanges() || main->save(&saveError));
    ISBatchProcessed result = processed;
    if (m_operation == DeleteFiles && !m_removingFiles && !result.journals.isEmpty()) {
        if (saved) {
            // The records are gone from the store file: now their files may go.
            reachMilestone(Milestone::RecordsSaved);
            m_removingFiles = true;
            m_cancelled = cancelled;
            start([result](const Worker &) {
                QString error;
                if (!removeDeletedFiles(result, &error))
                    qCWarning(lcOperations,
                              "ISBatchProcessController: %s; the next start removes it",
                              qPrintable(error));
                return result;
            });
            return;
        }
        // The files stay, and so do their records: no later save may write the deletion the user
        // is told failed, and nothing leaves the grid. The journal stays until the start-up
        // sweep, which keeps files that records name.
        if (main && !main->undoDeletions(result.deletions))
            qCWarning(lcOperations,
                      "ISBatchProcessController: the refused deletion could not be undone");
        result.items.clear();
        result.filesToRemove.clear();
        if (result.error.isNull())
            result.error = saveError.isNull() ? ISErrors::storeSaveFailed() : saveError;
    }
    if (m_removingFiles)
        cancelled = m_cancelled;
    if (m_window && m_sheetShown) {
        m_sheetShown = false;
        m_window->endProgressSheet();
    }
    // The delegate may drop this controller: nothing of it is used after the call.
    if (ISBatchProcessControllerDelegate *delegate = m_delegate) {
        if (cancelled)
            delegate->processCanceled(this, m_operation, result);
        else
            delegate->processFinished(this, m_operation, result);
    }
}

ISBatchProcessed ISBatchProcessController::deleteFiles(const QStringList &fileIDs,
                                                       const Worker &worker)
{
    ISBatchProcessed processed;
    const std::unique_ptr<ISManagedObjectContext> context =
        ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
    const QList<ISPhotoFile *> records = photoRecords(context.get(), fileIDs);
    if (records.isEmpty())
        return processed;
    context->addDidSaveObserver(
        [&processed](const ISSaveNotification &saved) { processed.deletions = saved; });
    // Named before any record goes, so that a crash after the save leaves no file unnamed.
    const QList<VaultFolder> vaultFolders = vaultFileFolders();
    QList<QStringList> recordFiles;
    QStringList allFiles;
    for (const ISPhotoFile *record : records) {
        QStringList files;
        for (const QString &path : {record->fileThumbnail(), record->filePath()})
            if (const std::optional<QString> file = vaultFile(path, vaultFolders))
                files.append(*file);
        allFiles.append(files);
        recordFiles.append(files);
    }
    // In journals of an import batch's size, which the start-up sweep reads.
    for (qsizetype first = 0; first < allFiles.size(); first += kFilesPerJournal) {
        QString journalError;
        const QString journal =
            ISImportJournal::begin(ISUserManager::databaseFilesDirectory(),
                                   allFiles.mid(first, kFilesPerJournal), &journalError);
        if (journal.isEmpty()) {
            clearJournals(processed.journals);
            processed.error = deletionFailed(journalError);
            return processed;
        }
        processed.journals.append(journal);
    }
    reachMilestone(Milestone::JournalWritten);

    const qsizetype n = records.size();
    for (qsizetype k = 0; k < n; ++k) {
        ISPhotoFile *record = records.at(k);
        const QString fileID = record->fileID();
        const QList<ISAlbumFile *> memberships =
            context->fetch<ISAlbumFile>(ISPredicate::equal(u"fileID"_s, fileID));
        for (ISAlbumFile *membership : memberships)
            context->deleteObject(membership);
        context->deleteObject(record);
        processed.items.append(fileID);
        processed.filesToRemove.append(recordFiles.at(k));
        if (worker.isCancelled())
            break;
        worker.progress(double(k) / double(n));
    }
    if (context->hasChanges() && !context->save()) {
        // Every record is still there, so none of the files may go.
        clearJournals(processed.journals);
        processed = {};
        processed.error = ISErrors::storeSaveFailed();
    }
    return processed;
}

bool ISBatchProcessController::removeDeletedFiles(const ISBatchProcessed &deleted, QString *error)
{
    bool removedAll = true;
    for (const QString &path : deleted.filesToRemove) {
        ISPrivateFiles::Status status;
        int errorNumber = 0;
        bool removed = ISPrivateFiles::statNoFollow(path, &status, &errorNumber);
        // Only the regular file that was named: anything put in its place since is not ours.
        if (removed && status.exists && status.isRegular)
            removed = ISPrivateFiles::removeFile(path, &errorNumber);
        if (!removed && removedAll) {
            removedAll = false;
            if (error)
                *error = u"%1 could not be removed: %2"_s.arg(
                    path, ISPrivateFiles::errorText(errorNumber));
        }
        reachMilestone(Milestone::FileRemoved);
    }
    // Kept while a file could not be removed, so that the next start tries again.
    if (!removedAll)
        return false;
    for (const QString &journal : deleted.journals)
        if (!ISImportJournal::clear(journal, error))
            return false;
    return true;
}

void ISBatchProcessController::setMilestoneHook(MilestoneHook hook)
{
    g_milestoneHook.store(hook);
}

ISBatchProcessed ISBatchProcessController::decryptFiles(const QStringList &fileIDs,
                                                        const QString &folderPath,
                                                        const Worker &worker)
{
    ISBatchProcessed processed;
    processed.exportFolder = folderPath;
    const std::unique_ptr<ISManagedObjectContext> context =
        ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
    const QList<ISPhotoFile *> records = photoRecords(context.get(), fileIDs);
    const qsizetype n = records.size();
    QStringList damaged;
    for (qsizetype k = 0; k < n; ++k) {
        const ISPhotoFile *record = records.at(k);
        // Only the bytes as imported: a payload that does not open is not exported, rather
        // than exported as noise under the photo's name.
        ISMediaCipher::Status status = ISMediaCipher::Status::Ok;
        if (std::optional<QByteArray> bytes =
                ISMediaObject::photoObject(*record).payloadData(&status)) {
            const QString name =
                exportFileName(record->fileOriginalPath(), record->fileDisplayName());
            if (const std::optional<QString> written = writeNewFile(folderPath, name, *bytes)) {
                processed.items.append(*written);
                if (QFileInfo(*written).fileName() != name)
                    processed.renamedFiles.append(QFileInfo(*written).fileName());
            }
            ISSecretBytes::wipe(*bytes);
        } else if (status == ISMediaCipher::Status::Damaged) {
            damaged.append(record->fileDisplayName());
        }
        if (worker.isCancelled())
            break;
        worker.progress(double(k) / double(n));
    }
    processed.error = damagedError("IDS_EXPORT_DAMAGED", damaged);
    return processed;
}

ISBatchProcessed ISBatchProcessController::mailFiles(const QStringList &fileIDs,
                                                     const Worker &worker)
{
    ISBatchProcessed processed;
    const std::unique_ptr<ISManagedObjectContext> context =
        ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
    const QList<ISPhotoFile *> records = photoRecords(context.get(), fileIDs);
    const qsizetype n = records.size();
    QStringList damaged;
    for (qsizetype k = 0; k < n; ++k) {
        if (worker.isCancelled())
            break;
        const ISPhotoFile *record = records.at(k);
        // Deciphered and decoded in memory only.
        ISMediaCipher::Status status = ISMediaCipher::Status::Ok;
        std::optional<QByteArray> bytes = ISMediaObject::photoObject(*record).payloadData(&status);
        if (status == ISMediaCipher::Status::Damaged)
            damaged.append(record->fileDisplayName());
        if (bytes) {
            QImage image = ISMediaObject::decodeImage(*bytes);
            ISSecretBytes::wipe(*bytes);
            if (!image.isNull() && record->fileAngel() != 0)
                image = ImageAdditions::imageRotatedByDegrees(image, record->fileAngel());
            if (!image.isNull()) {
                processed.images.append(image);
                processed.imageNames.append(record->fileDisplayName());
            }
        }
        if (worker.isCancelled())
            break;
        worker.progress(double(k) / double(n));
    }
    processed.error = damagedError("IDS_MAIL_DAMAGED", damaged);
    return processed;
}

ISBatchProcessed ISBatchProcessController::deleteFilesOnDisk(const QList<ISMediaObject> &mediaItems,
                                                             const Worker &worker)
{
    ISBatchProcessed processed;
    const qsizetype n = mediaItems.size();
    for (qsizetype h = 1; h <= n; ++h) {
        if (worker.isCancelled())
            break;
        const ISMediaObject &item = mediaItems.at(h - 1);
        // The source is the user's only other copy: it goes only while the vault holds its bytes.
        if (isHeldByVault(item) && QFile::remove(item.mediaOriginalPath()))
            processed.items.append(item.mediaPath());
        worker.progress(double(h) / double(n));
    }
    return processed;
}

QString ISBatchProcessController::exportFileName(const QString &originalPath,
                                                 const QString &displayName)
{
    const auto clean = [](QString name) {
        name.removeIf([](QChar c) {
            return c.isNull() || c.category() == QChar::Other_Control ||
                   c.category() == QChar::Other_Format;
        });
        name = name.section(u'/', -1).trimmed();
        if (name == "."_L1 || name == ".."_L1)
            name.clear();
        while (!name.isEmpty() && name.toUtf8().size() > kMaximumNameBytes) {
            name.chop(1);
            if (!name.isEmpty() && name.back().isHighSurrogate())
                name.chop(1);
        }
        return name;
    };
    QString name = clean(originalPath);
    if (name.isEmpty())
        name = clean(displayName);
    return name.isEmpty() ? u"Photo"_s : name;
}

std::optional<QString> ISBatchProcessController::writeNewFile(const QString &folderPath,
                                                              const QString &fileName,
                                                              const QByteArray &bytes)
{
    const QString safeName = exportFileName(fileName, QString());
    const QDir folder(folderPath);
    if (folderPath.isEmpty() || !QFileInfo(folderPath).isDir())
        return std::nullopt;
    for (int number = 1; number <= kMaximumNameSuffix; ++number) {
        const QString name = number == 1 ? safeName : numberedName(safeName, number);
        const QString path = folder.absoluteFilePath(name);
        if (QFileInfo(path).absolutePath() != folder.absolutePath())
            return std::nullopt;
        // Exclusive creation: an existing file, or a link planted under the name, is never
        // written through.
        ISPrivateFiles::File file;
        int errorNumber = 0;
        if (!ISPrivateFiles::createExclusive(path, 0666, &file, &errorNumber)) {
            if (errorNumber == EEXIST)
                continue;
            return std::nullopt;
        }
        // On disk before it counts as exported: the user may rely on the copy and delete the
        // photo.
        if (!ISPrivateFiles::writeComplete(file, bytes, &errorNumber) ||
            !ISPrivateFiles::sync(file, &errorNumber) || !file.close(&errorNumber)) {
            int removeError = 0;
            if (!ISPrivateFiles::removeFile(path, &removeError))
                qCWarning(lcOperations, "ISBatchProcessController: %s not removed (%s)",
                          qPrintable(path), qPrintable(ISPrivateFiles::errorText(removeError)));
            return std::nullopt;
        }
        return path;
    }
    return std::nullopt;
}

bool ISBatchProcessController::composeMail(const ISBatchProcessed &processed, QString *error,
                                           QObject *context,
                                           std::function<void(const QString &)> failedLater)
{
    return ISMailComposer::compose(processed.images, processed.imageNames, error, context,
                                   std::move(failedLater));
}

/*
 * Replaces the vault's not yet sealed photo and thumbnail files with sealed copies, batch by
 * batch, while the application runs, and brings the catalogue's stored paths and plain values up
 * to date beside it. Slow steps run as static functions on workers; their watchers call back, and
 * there the object's state and the photo records change. For files the order is journal, copies,
 * record save, removal of the old files, removal of the journal, which lets recover() sort out a
 * batch cut off at any point. The file half and the catalogue half run side by side and meet in
 * compact(), which leads to finish().
 */
#include "operations/ISVaultSealer.h"

#include "catalogue/ISCatalogueSeal.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISImportJournal.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISSQLiteConnection.h"
#include "operations/ISOperationsLog.h"
#include "operations/ISVaultActivity.h"
#include "platform/ISPrivateFiles.h"
#include "vault/ISFileReference.h"
#include "vault/ISMediaKey.h"
#include "vault/ISSecretBytes.h"
#include "vault/ISUserManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <QtConcurrent>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// One hook for all sealers, since the static worker functions have no object to ask. Atomic,
// because it is set on one thread and read on others.
std::atomic<ISVaultSealer::StepHook> g_stepHook{nullptr};
constexpr int kRetryMs = 500;

// The hook is loaded once, so the check and the call see the same one even if it is changed in
// between. It runs on the thread that reached the step.
void reach(ISVaultSealer::Step step)
{
    if (const ISVaultSealer::StepHook hook = g_stepHook.load())
        hook(step);
}

// The sealed copy's path beside the old file: "<fileID>.sealed" and the old file's suffix.
QString sealedPath(const QString &oldPath, const QString &fileID)
{
    // For "/v/a/abc.jpg" and the ID "abc" this gives "/v/a/abc.sealed.jpg". Payload and thumbnail
    // of a photo get the same base name, so the two old files must differ in folder or suffix.
    const QFileInfo info(oldPath);
    return info.dir().filePath(fileID + u".sealed."_s + info.suffix());
}

// An empty thumbnail path is no reason to seal: without that test a photo that has no thumbnail
// would come up in every survey.
bool needsSealing(const ISPhotoFile &record)
{
    return record.fileFormat() != ISMediaCipher::Sealed ||
           (!record.fileThumbnail().isEmpty() &&
            record.fileThumbnailFormat() != ISMediaCipher::Sealed);
}

// Writes the sealed copy of one file; false when the old one does not open or the copy cannot
// be written (the photo then stays as it is).
bool sealCopy(const QString &from, const QString &to, const ISMediaCipher::File &old)
{
    std::optional<QByteArray> plain = ISMediaCipher::decipherFile(from, old);
    if (!plain)
        return false;
    // The copy keeps the old file's ID and purpose. Its format is filled in by the enciphering and
    // checked afterwards, so a file written in any other format counts as a failure.
    ISMediaCipher::File sealed{old.fileID, old.purpose};
    QString error;
    const bool written = ISMediaCipher::encipherDataToFile(*plain, to, sealed, &error) &&
                         sealed.format == ISMediaCipher::Sealed;
    // The plain bytes are wiped whether or not the copy was written, so this must stay ahead of
    // the failure branch.
    ISSecretBytes::wipe(*plain);
    if (!written) {
        qCWarning(lcOperations, "ISVaultSealer: %s not sealed: %s", qPrintable(from),
                  qPrintable(error));
        QFile::remove(to);
    }
    return written;
}

// An empty path or a missing file counts as removed, so a cleanup that was cut off can be repeated
// until nothing is left.
bool removeIfThere(const QString &path)
{
    int errorNumber = 0;
    return path.isEmpty() || !QFileInfo::exists(path) ||
           ISPrivateFiles::removeFile(path, &errorNumber);
}

} // namespace

// The finished signals arrive on this object's thread, so the handlers may use the members without
// locks. The workers get copies of what they need and share just m_cancel with this object.
ISVaultSealer::ISVaultSealer(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcher<Batch>::finished, this, &ISVaultSealer::batchDone);
    connect(&m_surveyWatcher, &QFutureWatcher<Survey>::finished, this, &ISVaultSealer::surveyDone);
    connect(&m_compactWatcher, &QFutureWatcher<QString>::finished, this,
            &ISVaultSealer::compactDone);
    connect(&m_catalogueWatcher, &QFutureWatcher<CatalogueBatch>::finished, this,
            &ISVaultSealer::catalogueBatchDone);
}

// The survey and the compaction hold a pointer to m_cancel, so a running sealing has to be waited
// for before the members go.
ISVaultSealer::~ISVaultSealer()
{
    stop();
}

void ISVaultSealer::setStepHook(StepHook hook)
{
    g_stepHook.store(hook);
}

QString ISVaultSealer::journalPath(const QString &vaultFolder)
{
    return vaultFolder + u"/sealing.journal"_s;
}

// Its existence is the whole message: the content is not read. It stands from before the first
// value batch until the compaction has succeeded.
QString ISVaultSealer::valuesJournalPath(const QString &vaultFolder)
{
    return vaultFolder + u"/sealing-values.journal"_s;
}

// Removes the files the journal names that no record uses, then the journal itself. After a crash
// before the records were saved, "abc.jpg" is still in use and "abc.sealed.jpg" goes; after the
// save it is the other way round. On false the journal stays, and start() then refuses to seal.
// True when there is no journal.
bool ISVaultSealer::recover(const QString &vaultFolder, ISManagedObjectContext *context,
                            QString *error)
{
    const QString path = journalPath(vaultFolder);
    ISPrivateFiles::Status status;
    if (!ISPrivateFiles::statNoFollow(path, &status, nullptr) || !status.exists)
        return true;
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    QFile file(path);
    // The size limit bounds what readAll() takes into memory: 65536 bytes still pass, 65537 do
    // not.
    if (!status.isRegular || status.size > 64 * 1024 ||
        !ISPrivateFiles::openRegularForReading(file, nullptr))
        return fail(ISPrivateFiles::readError(path, file.errorString()));
    const std::optional<QList<ISImportJournal::Entry>> entries =
        ISImportJournal::parse(file.readAll());
    file.close();
    if (!entries)
        return fail(ISPrivateFiles::readError(path, u"not a sealing journal"_s));
    // Without the catalogue nothing tells a file in use from a leftover, so nothing is removed.
    if (!context)
        return fail(u"No catalogue to check %1 against"_s.arg(path));

    // An entry with folder "a" and name "abc.jpg" in the vault "/v" becomes "/v/a/abc.jpg":
    // journalled files lie exactly one folder below the vault folder.
    QStringList paths;
    for (const ISImportJournal::Entry &entry : *entries)
        paths.append(vaultFolder + u'/' + entry.folder + u'/' + entry.name);
    // Records store the file name; those not yet rewritten, the path.
    QStringList references = paths;
    for (const QString &entry : std::as_const(paths))
        references.append(ISFileReference::stored(entry));
    QSet<QString> referenced;
    // One query for each attribute. A failed query returns before the first removal, because an
    // incomplete set of references would make files in use look like leftovers.
    for (const char16_t *attribute : {u"filePath", u"fileThumbnail"}) {
        ISError fetchError;
        const std::optional<QList<ISManagedObject *>> records = context->executeFetchRequest(
            {ISPhotoFile::entityName(), ISPredicate::in(QString::fromUtf16(attribute), references)},
            &fetchError);
        if (!records)
            return fail(fetchError.description);
        for (const ISManagedObject *object : *records) {
            const auto *record = static_cast<const ISPhotoFile *>(object);
            // Both files of a matching record are noted, as resolved paths and in stored form, so
            // a record found by its thumbnail protects its payload too.
            referenced << record->filePath() << record->fileThumbnail()
                       << ISFileReference::stored(record->storedFilePath())
                       << ISFileReference::stored(record->storedFileThumbnail());
        }
    }
    bool removedAll = true;
    for (const QString &entry : std::as_const(paths)) {
        const QFileInfo info(entry);
        // Only the regular files the sealer writes; anything else in their place is not its own.
        if (referenced.contains(entry) || referenced.contains(info.fileName()) ||
            info.isSymLink() || !info.isFile())
            continue;
        // The removal stands before the &&, so one failure does not keep the remaining files from
        // being tried.
        removedAll = removeIfThere(entry) && removedAll;
    }
    if (!removedAll)
        return fail(u"%1 kept: a file it names could not be removed"_s.arg(path));
    // The journal goes last: while a file it names may be left over, it is the one list of what to
    // look at.
    int errorNumber = 0;
    if (!ISPrivateFiles::removeFile(path, &errorNumber))
        return fail(ISPrivateFiles::writeError(path, ISPrivateFiles::errorText(errorNumber)));
    return true;
}

// Gives the records whose format is not set the configured key format. Payload and thumbnail are
// looked up separately, as either may be unset alone. False when the catalogue cannot be read or
// saved.
bool ISVaultSealer::markConfiguredKeyFiles(ISManagedObjectContext *context)
{
    if (!context)
        return false;
    ISError fetchError;
    const std::optional<QList<ISManagedObject *>> records = context->executeFetchRequest(
        {ISPhotoFile::entityName(), ISPredicate::equal(u"fileFormat"_s, QVariant())}, &fetchError);
    const std::optional<QList<ISManagedObject *>> thumbnails = context->executeFetchRequest(
        {ISPhotoFile::entityName(), ISPredicate::equal(u"fileThumbnailFormat"_s, QVariant())},
        &fetchError);
    // Both queries must succeed before the first record is changed, so a read error leaves the
    // context as it was.
    if (!records || !thumbnails) {
        qCWarning(lcOperations, "ISVaultSealer: %s", qPrintable(fetchError.description));
        return false;
    }
    for (ISManagedObject *object : *records)
        static_cast<ISPhotoFile *>(object)->setFileFormat(ISMediaCipher::ConfiguredKey);
    for (ISManagedObject *object : *thumbnails) {
        auto *record = static_cast<ISPhotoFile *>(object);
        // A record without a thumbnail keeps its thumbnail format unset, as there is no file for
        // it to describe.
        if (!record->fileThumbnail().isEmpty())
            record->setFileThumbnailFormat(ISMediaCipher::ConfiguredKey);
    }
    ISError saveError;
    if (context->hasChanges() && !context->save(&saveError)) {
        qCWarning(lcOperations, "ISVaultSealer: %s", qPrintable(saveError.description));
        return false;
    }
    return true;
}

// Begins a run, or resumes the one that is running if it is paused. Without an installed media key
// or a main context it does nothing, and a later call can try again.
void ISVaultSealer::start()
{
    if (m_running) {
        resume();
        return;
    }
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    if (!ISMediaKey::isInstalled() || !main)
        return;
    // Kept for the whole run, so the journals are written, read and removed in the same folder.
    m_vaultFolder = ISUserManager::databaseFilesDirectory();
    QString error;
    if (!recover(m_vaultFolder, main, &error)) {
        // Never seal over a journal that is not dealt with: it names files still unaccounted for.
        qCWarning(lcOperations, "ISVaultSealer: not sealing: %s", qPrintable(error));
        return;
    }
    m_pending.clear();
    m_done = 0;
    m_failures = 0;
    m_total = 0;
    m_running = true;
    m_paused = false;
    m_filesDone = false;
    m_catalogueDone = false;
    m_storingReferences = false;
    m_sealingValues = false;
    m_compactPending = false;
    m_compactTries = 0;
    // Both passes begin at the first row again. Rows an earlier run committed cost little, as a
    // path already in stored form is skipped.
    m_referenceCursor = {};
    m_valueCursor = {};
    // A former stop() leaves the flag set; if it were not cleared before the survey starts, the
    // survey would end at its first record.
    m_cancel.store(false);
    // Reading every record takes long on a large vault: not on the main thread.
    m_surveyWatcher.setFuture(QtConcurrent::run(&ISVaultSealer::survey, main, &m_cancel));
}

// Collects, on a worker, the photos that still need sealing, and notes whether any path is
// absolute or any value plain. It reads through a child context of its own and changes no record.
ISVaultSealer::Survey ISVaultSealer::survey(ISManagedObjectContext *main,
                                            const std::atomic<bool> *cancel)
{
    // Held until the function returns, by whichever way, so other vault work can see this worker.
    // The other workers do the same.
    const ISVaultActivity::Scope activity;
    Survey result;
    ISManagedObjectContext child(main);
    ISError readError;
    // Names are not needed: they stay sealed.
    const bool read = child.enumerateFetchRequest(
        {ISPhotoFile::entityName(), {}, 0, false},
        [&result, cancel](const ISManagedObject &object) {
            const auto &record = static_cast<const ISPhotoFile &>(object);
            // One absolute path anywhere is enough, and the flag stays set from then on. Empty
            // references do not count, since a photo may have no thumbnail.
            for (const QString &reference : {record.storedFilePath(), record.storedFileThumbnail()})
                result.absoluteReferences =
                    result.absoluteReferences ||
                    (!reference.isEmpty() && !ISFileReference::isStoredForm(reference));
            if (needsSealing(record)) {
                Photo photo;
                photo.fileID = record.fileID();
                photo.payload = record.filePath();
                photo.thumbnail = record.fileThumbnail();
                photo.format = record.fileFormat();
                photo.thumbnailFormat = record.fileThumbnailFormat();
                result.photos.append(photo);
            }
            // Returning false ends the enumeration. The partial result does no harm: stop() clears
            // m_running before it sets the flag, and surveyDone() then drops the survey.
            return !cancel->load();
        },
        &readError);
    if (!read)
        result.error = readError.description;
    else if (ISCatalogueSeal::sealsValues() && !cancel->load())
        result.plainValues = main->persistentStoreCoordinator()->hasPlainValues();
    return result;
}

void ISVaultSealer::surveyDone()
{
    if (!m_running)
        return; // stopped: the survey is no more use
    Survey found = m_surveyWatcher.result();
    // The run ends here without finished(), since nothing is known about what there is to seal.
    if (!found.error.isEmpty()) {
        qCWarning(lcOperations, "ISVaultSealer: the catalogue was not read: %s",
                  qPrintable(found.error));
        m_running = false;
        return;
    }
    m_pending = std::move(found.photos);
    m_total = m_pending.size();
    // Not a reason to stop sealing when it fails: the absolute paths still resolve.
    m_storingReferences = found.absoluteReferences;
    if (ISCatalogueSeal::sealsValues()) {
        const QString journal = valuesJournalPath(m_vaultFolder);
        QString error;
        // Named before the first batch, so that a crash after it still ends in the compaction.
        if (found.plainValues && !QFileInfo::exists(journal) &&
            !ISPrivateFiles::writeAtomically(journal, QByteArray("1\n"), &error))
            qCWarning(lcOperations, "ISVaultSealer: catalogue values not sealed: %s",
                      qPrintable(error));
        // A journal left by an earlier run counts even when the survey found no plain value. If a
        // crash came after the last value batch but before the compaction, the values pass runs
        // through once more and the compaction follows. If the journal could not be written, the
        // values wait for another run.
        m_sealingValues = QFileInfo::exists(journal);
    }
    // The catalogue half goes through the event loop while nextBatch() below starts the file half;
    // neither waits for the other until compact().
    if (m_storingReferences || m_sealingValues)
        QTimer::singleShot(0, this, &ISVaultSealer::upgradeCatalogue);
    else
        m_catalogueDone = true;
    emit progressChanged(m_done, m_total);
    nextBatch();
}

// Starts the next catalogue batch, stored paths first, then values. Each finished batch calls it
// again through a timer, so the main thread handles other events in between.
void ISVaultSealer::upgradeCatalogue()
{
    // A timer set earlier can still fire after stop() or while a batch runs; this test makes such
    // a call harmless.
    if (!m_running || m_catalogueDone || m_catalogueWatcher.isRunning())
        return;
    if (m_paused || ISVaultActivity::isExclusive()) {
        QTimer::singleShot(kRetryMs, this, &ISVaultSealer::upgradeCatalogue);
        return;
    }
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    ISPersistentStoreCoordinator *coordinator = main ? main->persistentStoreCoordinator() : nullptr;
    // Without a store the catalogue half counts as over, so that the file half can still bring the
    // run to its end. The values journal stays for a later run.
    if (!coordinator) {
        m_storingReferences = false;
        m_sealingValues = false;
        catalogueDone();
        return;
    }
    // A batch writes and syncs: on a worker, through a connection of its own. A save of the main
    // context meanwhile waits at most for that one batch.
    m_catalogueWatcher.setFuture(
        QtConcurrent::run(&ISVaultSealer::catalogueBatch, coordinator, m_storingReferences,
                          m_storingReferences ? m_referenceCursor : m_valueCursor));
}

// Runs one batch from the cursor given and returns the cursor moved on. The caller's copy is
// replaced in catalogueBatchDone(), on the main thread, so no lock is needed.
ISVaultSealer::CatalogueBatch
ISVaultSealer::catalogueBatch(ISPersistentStoreCoordinator *coordinator, bool references,
                              ISPersistentStoreCoordinator::RowCursor cursor)
{
    const ISVaultActivity::Scope activity;
    CatalogueBatch batch;
    batch.references = references;
    batch.cursor = std::move(cursor);
    const std::unique_ptr<ISSQLiteConnection> connection =
        coordinator->openWriteConnection(&batch.error);
    if (!connection)
        return batch;
    int changed = 0;
    if (references) {
        // Records name their files by file name, so that the vault folder opens wherever it is
        // copied.
        batch.ok = coordinator->rewriteTexts(
            ISPhotoFile::entityName(), {u"filePath"_s, u"fileThumbnail"_s},
            [](const QString &reference) -> std::optional<QString> {
                // An empty or already stored reference needs no rewriting, which makes it harmless
                // to go over the same rows again in a later run.
                if (reference.isEmpty() || ISFileReference::isStoredForm(reference))
                    return std::nullopt;
                return ISFileReference::stored(reference);
            },
            kReferenceBatchSize, &batch.cursor, &changed, &batch.error, connection.get());
        if (batch.ok && changed > 0)
            reach(Step::ReferencesStored);
    } else {
        batch.ok = coordinator->sealPlainValues(kValueBatchSize, &batch.cursor, &changed,
                                                &batch.error, connection.get());
        if (batch.ok && changed > 0)
            reach(Step::ValuesSealed);
    }
    return batch;
}

void ISVaultSealer::catalogueBatchDone()
{
    if (!m_running)
        return; // stopped: the next run goes on from what is committed
    CatalogueBatch batch = m_catalogueWatcher.result();
    if (batch.references) {
        if (!batch.ok) // not a reason to stop: the absolute paths still resolve
            qCWarning(lcOperations, "ISVaultSealer: paths kept: %s", qPrintable(batch.error));
        // The next batch goes on after the last row handled. An error ends the paths pass just as
        // reaching the last row does.
        m_referenceCursor = std::move(batch.cursor);
        m_storingReferences = batch.ok && !m_referenceCursor.done;
        QTimer::singleShot(0, this, &ISVaultSealer::upgradeCatalogue);
        return;
    }
    // Here m_compactPending stays false, so the run can finish without compacting, and the values
    // journal remains to bring a later run back to this work.
    if (!batch.ok) {
        qCWarning(lcOperations, "ISVaultSealer: catalogue values not sealed: %s",
                  qPrintable(batch.error));
        m_sealingValues = false;
        catalogueDone();
        return;
    }
    m_valueCursor = std::move(batch.cursor);
    if (!m_valueCursor.done) {
        QTimer::singleShot(0, this, &ISVaultSealer::upgradeCatalogue);
        return;
    }
    // None is left: the store loses the free pages and the log that held the plain texts.
    m_sealingValues = false;
    m_compactPending = true;
    catalogueDone();
}

// The catalogue half is over, done or given up. Whichever half ends second calls compact(); the
// first just leaves its flag, m_catalogueDone here and m_filesDone in end().
void ISVaultSealer::catalogueDone()
{
    m_catalogueDone = true;
    if (m_filesDone)
        compact();
}

// The last stage of a run: it ends at once if no compaction is due, otherwise compactDone() ends
// it.
void ISVaultSealer::compact()
{
    if (!m_running || m_compactWatcher.isRunning())
        return;
    if (!m_compactPending) {
        finish();
        return;
    }
    // While the store is rewritten a save waits for it: not while an import or a batch
    // operation saves, nor while the vault moves, is checked or backed up.
    if (m_paused || ISVaultActivity::isExclusive() || ISVaultActivity::isBusy()) {
        QTimer::singleShot(kRetryMs, this, &ISVaultSealer::compact);
        return;
    }
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    ISPersistentStoreCoordinator *coordinator = main ? main->persistentStoreCoordinator() : nullptr;
    if (!coordinator) {
        finish();
        return;
    }
    // The whole file is rewritten: on a worker, through a connection of its own.
    m_compactWatcher.setFuture(QtConcurrent::run([coordinator, cancel = &m_cancel] {
        const ISVaultActivity::Scope activity;
        QString error;
        // An empty string means success to compactDone(), so a failure that gives no reason must
        // get a text of its own.
        if (!coordinator->compact(&error, cancel))
            return error.isEmpty() ? u"not compacted"_s : error;
        reach(Step::Compacted);
        return QString();
    }));
}

void ISVaultSealer::compactDone()
{
    if (!m_running)
        return;
    const QString error = m_compactWatcher.result();
    // A child still reading keeps the log: tried again a little later.
    constexpr int kCompactTries = 20;
    if (!error.isEmpty()) {
        // The count goes up before the comparison: failures 1 to 19 each set a new try after 500
        // ms, the 20th gives up. That is at least 9.5 seconds of waiting in all. The journal then
        // stays, so a later run compacts.
        if (++m_compactTries < kCompactTries) {
            QTimer::singleShot(kRetryMs, this, &ISVaultSealer::compact);
            return;
        }
        qCWarning(lcOperations, "ISVaultSealer: the catalogue is not compacted yet: %s",
                  qPrintable(error));
        finish();
        return;
    }
    const QString journal = valuesJournalPath(m_vaultFolder);
    int errorNumber = 0;
    // Removed after a successful compaction and not before: a crash in between costs one more
    // compaction, while the other order could leave the old plain texts in the file with nothing
    // to tell of them.
    if (!ISPrivateFiles::removeFile(journal, &errorNumber))
        qCWarning(lcOperations, "ISVaultSealer: %s",
                  qPrintable(
                      ISPrivateFiles::writeError(journal, ISPrivateFiles::errorText(errorNumber))));
    finish();
}

// A batch already on a worker runs to its end and its records are still switched; just the
// following ones wait.
void ISVaultSealer::pause()
{
    m_paused = true;
}

void ISVaultSealer::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    // The file half sets no timer while paused, so it has to be started again here. The catalogue
    // half and the compaction poll every 500 ms and notice the change themselves.
    nextBatch();
}

// Ends the run and blocks until its workers are through. No finished() follows. A later start()
// surveys the catalogue afresh.
void ISVaultSealer::stop()
{
    if (!m_running)
        return;
    // Cleared before the waiting, so that completion signals delivered afterwards find the run
    // over and change nothing.
    m_running = false;
    m_pending.clear();
    // The survey stops at its next record and the compaction is rolled back.
    m_cancel.store(true);
    m_surveyWatcher.waitForFinished();
    m_catalogueWatcher.waitForFinished();
    m_compactWatcher.waitForFinished();
    if (m_watcher.isRunning()) {
        m_watcher.waitForFinished();
        // Its copies are no record's: the journal takes them away.
        QString error;
        if (!recover(m_vaultFolder, ISDataCenter::sharedISDataCenter()->mainManagedObjectContext(),
                     &error))
            qCWarning(lcOperations, "ISVaultSealer: %s", qPrintable(error));
    }
}

// Starts the next batch of files if none is running. The survey's end, a batch's end, resume() and
// retry timers all lead here, so a surplus call must fall through the tests below; two batches at
// once would overwrite each other's journal.
void ISVaultSealer::nextBatch()
{
    if (!m_running || m_paused || m_watcher.isRunning() || m_surveyWatcher.isRunning() ||
        m_filesDone)
        return;
    // The vault moves or is being checked, or a photo is on screen: its files hold still.
    if (ISVaultActivity::isExclusive() || (m_wait && m_wait())) {
        QTimer::singleShot(kRetryMs, this, &ISVaultSealer::nextBatch);
        return;
    }
    if (m_pending.isEmpty()) {
        end();
        return;
    }
    // mid() gives what is left when fewer remain: with 5 photos and a batch size of 2 the batches
    // would hold 2, 2 and 1. The photos leave the queue now, so one that fails is not tried again
    // in this run.
    QList<Photo> batch = m_pending.mid(0, kBatchSize);
    m_pending.remove(0, batch.size());
    m_watcher.setFuture(
        QtConcurrent::run(&ISVaultSealer::sealBatch, std::move(batch), m_vaultFolder));
}

// Journals a batch and writes its sealed copies, on a worker. It touches no record; batchDone()
// decides on the main thread which copies are used. With batch.error set, no copy was written.
ISVaultSealer::Batch ISVaultSealer::sealBatch(QList<Photo> photos, const QString &vaultFolder)
{
    const ISVaultActivity::Scope activity;
    Batch batch;
    QList<ISImportJournal::Entry> entries;
    // Keeps the last folder name and the file name: "/v/a/abc.jpg" is noted as "a" and "abc.jpg",
    // from which recover() builds the path again.
    const auto name = [&entries](const QString &path) {
        const QFileInfo info(path);
        entries.append({info.dir().dirName(), info.fileName()});
    };
    for (Photo &photo : photos) {
        // An empty sealedPayload or sealedThumbnail means that part has nothing to seal; the
        // copying below and the removal in batchDone() both go by it.
        if (photo.format != ISMediaCipher::Sealed)
            photo.sealedPayload = sealedPath(photo.payload, photo.fileID);
        if (!photo.thumbnail.isEmpty() && photo.thumbnailFormat != ISMediaCipher::Sealed)
            photo.sealedThumbnail = sealedPath(photo.thumbnail, photo.fileID);
        // The old files are named as well as the new, because after the switch it is the old ones
        // that have to go.
        for (const QString &path :
             {photo.payload, photo.sealedPayload, photo.thumbnail, photo.sealedThumbnail})
            if (!path.isEmpty())
                name(path);
    }
    // Every file of the batch is named before the first is written.
    if (!ISPrivateFiles::writeAtomically(journalPath(vaultFolder), ISImportJournal::format(entries),
                                         &batch.error))
        return batch;
    reach(Step::JournalWritten);
    for (Photo &photo : photos) {
        using Purpose = ISMediaCipher::Purpose;
        // A photo succeeds as a whole or not at all. If the payload fails, the thumbnail is not
        // tried; if the thumbnail fails, the payload's finished copy is left for batchDone() to
        // remove.
        photo.ok = (photo.sealedPayload.isEmpty() ||
                    sealCopy(photo.payload, photo.sealedPayload,
                             {photo.fileID, Purpose::Payload, photo.format})) &&
                   (photo.sealedThumbnail.isEmpty() ||
                    sealCopy(photo.thumbnail, photo.sealedThumbnail,
                             {photo.fileID, Purpose::Thumbnail, photo.thumbnailFormat}));
        reach(Step::CopyWritten);
    }
    batch.photos = std::move(photos);
    return batch;
}

// Switches the records to the finished copies, saves, and only then removes the old files, so that
// a file named by the saved catalogue exists at every moment.
void ISVaultSealer::batchDone()
{
    if (!m_running)
        return; // stopped: stop() deals with the batch
    Batch batch = m_watcher.result();
    if (!batch.error.isEmpty()) {
        qCWarning(lcOperations, "ISVaultSealer: stopped: %s", qPrintable(batch.error));
        m_running = false;
        return;
    }
    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    ISManagedObjectContext *main = dataCenter->mainManagedObjectContext();
    if (!main) {
        m_running = false;
        return;
    }
    // Only a record that still names the old files switches; anything else keeps what it has.
    QList<ISPhotoFile *> switched;
    for (Photo &photo : batch.photos) {
        ISPhotoFile *record = photo.ok ? dataCenter->queryPhotoFile(photo.fileID, main) : nullptr;
        // The photo may have been deleted or given other files while the worker ran. From here on
        // ok means that the record was switched, not merely that the copies were written.
        photo.ok = record && record->filePath() == photo.payload &&
                   record->fileThumbnail() == photo.thumbnail;
        if (!photo.ok)
            continue;
        if (!photo.sealedPayload.isEmpty()) {
            record->setFilePath(photo.sealedPayload);
            record->setFileFormat(ISMediaCipher::Sealed);
        }
        if (!photo.sealedThumbnail.isEmpty()) {
            record->setFileThumbnail(photo.sealedThumbnail);
            record->setFileThumbnailFormat(ISMediaCipher::Sealed);
        }
        switched.append(record);
    }
    ISError saveError;
    // One save covers the whole batch, so its records switch together or not at all.
    if (!switched.isEmpty() && !main->save(&saveError)) {
        // Back to the old files, so no later save names copies the journal removes.
        for (const Photo &photo : std::as_const(batch.photos)) {
            if (ISPhotoFile *record =
                    photo.ok ? dataCenter->queryPhotoFile(photo.fileID, main) : nullptr) {
                record->setFilePath(photo.payload);
                record->setFileFormat(photo.format);
                if (!photo.thumbnail.isEmpty()) {
                    record->setFileThumbnail(photo.thumbnail);
                    record->setFileThumbnailFormat(photo.thumbnailFormat);
                }
            }
        }
        qCWarning(lcOperations, "ISVaultSealer: stopped: %s", qPrintable(saveError.description));
        m_running = false;
        QString error;
        // The records name the old files again, so this removes the new copies and the journal.
        if (!recover(m_vaultFolder, main, &error))
            qCWarning(lcOperations, "ISVaultSealer: the batch is left to the next start: %s",
                      qPrintable(error));
        return;
    }
    reach(Step::RecordsSwitched);
    QList<ISMediaObject> sealed;
    for (const ISPhotoFile *record : std::as_const(switched))
        sealed.append(ISMediaObject::photoObject(*record));
    // Sent after the save and before the old files go, so that receivers learn the new paths while
    // the old ones can still be read.
    emit photosSealed(sealed);
    // Whichever file of each pair no record names goes, then the journal. The batch knows which
    // that is: asking the catalogue, as recover() does after a crash, would read every record.
    bool removedAll = true;
    for (const Photo &photo : std::as_const(batch.photos)) {
        const bool sealedPayload = !photo.sealedPayload.isEmpty();
        const bool sealedThumbnail = !photo.sealedThumbnail.isEmpty();
        // A link or anything else that is not a regular file is left in place and counts as dealt
        // with, the same rule recover() follows.
        const auto removeRegular = [](const QString &path) {
            const QFileInfo info(path);
            return path.isEmpty() || info.isSymLink() || !info.isFile() || removeIfThere(path);
        };
        if (photo.ok) {
            // If just the thumbnail was sealed, sealedPayload is false and the payload, still in
            // use, is kept. For a photo that was not switched, the copies go instead and both old
            // files stay.
            removedAll = (!sealedPayload || removeRegular(photo.payload)) && removedAll;
            removedAll = (!sealedThumbnail || removeRegular(photo.thumbnail)) && removedAll;
        } else {
            removedAll = removeRegular(photo.sealedPayload) && removedAll;
            removedAll = removeRegular(photo.sealedThumbnail) && removedAll;
        }
    }
    int errorNumber = 0;
    if (!removedAll)
        qCWarning(lcOperations,
                  "ISVaultSealer: a file the sealing left could not be removed; the next start "
                  "removes it");
    else if (!ISPrivateFiles::removeFile(journalPath(m_vaultFolder), &errorNumber))
        qCWarning(lcOperations, "ISVaultSealer: %s",
                  qPrintable(ISPrivateFiles::writeError(journalPath(m_vaultFolder),
                                                        ISPrivateFiles::errorText(errorNumber))));
    reach(Step::OldFilesRemoved);
    for (const Photo &photo : std::as_const(batch.photos))
        m_failures += photo.ok ? 0 : 1;
    // Failed photos count as done too, so the progress reaches m_total: a batch of 3 with one
    // failure adds 3 here and 1 to m_failures.
    m_done += batch.photos.size();
    emit progressChanged(m_done, m_total);
    nextBatch();
}

// The file half is over. m_filesDone also makes later calls of nextBatch(), from resume() for
// instance, do nothing.
void ISVaultSealer::end()
{
    m_filesDone = true;
    if (m_catalogueDone)
        compact(); // else catalogueDone() goes on
}

// The normal end of a run; runs broken off by stop() or an error do not come here. m_running is
// cleared before the signal, so a receiver may call start() again at once.
void ISVaultSealer::finish()
{
    m_running = false;
    emit finished(m_failures);
}

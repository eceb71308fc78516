/*
 * Copies the open vault into a folder as a backup that later runs bring up to date. start()
 * prepares the folder, then snapshotStep() copies the catalogue into a temporary snapshot from the
 * event loop. A worker thread lists the files that snapshot names, copies what changed, verifies
 * the copies, puts the snapshot in the catalogue's place, writes the manifest and last removes
 * files of deleted photos. m_placed marks the turning point: before it the earlier catalogue is
 * still there, after it a cancel has no effect. The worker posts its end to the main thread, which
 * frees the guards and emits the result.
 */
#include "operations/ISVaultBackup.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISManagedObjectModel.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISSQLiteConnection.h"
#include "catalogue/ISSQLiteStatement.h"
#include "operations/ISBackupErrors.h"
#include "operations/ISOperationsLog.h"
#include "platform/ISPrivateFiles.h"
#include "platform/ISPropertyList.h"
#include "vault/ISFileReference.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISMediaKey.h"
#include "vault/ISSodium.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultFolders.h"
#include "vault/ISVaultKeyFile.h"
#include "vault/ISWrappedKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <sodium.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// One MiB (1,048,576 bytes) per read, and cancelling is noticed between reads. If each read fills
// the buffer, a file of 2.5 MiB takes three reads with data and a fourth that returns 0.
constexpr qint64 kChunkSize = 1 << 20;
// Pages of the catalogue copied per turn of the event loop: a few milliseconds' work.
constexpr int kPagesPerStep = 256;
// Far more than the manifest of a large vault takes.
constexpr qint64 kMaxManifestSize = 256 * 1024 * 1024;
const QString kPayloadFolder = u"ISF.package"_s;
const QString kThumbnailFolder = u"IST.package"_s;

// Shared by all ISVaultBackup objects, so that only one backup runs in the process; m_running says
// whether it is this object's.
std::atomic<bool> s_running{false};
std::atomic<ISVaultBackup::StepHook> s_stepHook{nullptr};

// The hook is loaded once into a local, so that a hook cleared on another thread between the test
// and the call cannot lead to a call through null. Steps are reached on the main thread (Snapshot)
// and on the worker.
void reach(ISVaultBackup::Step step)
{
    if (const ISVaultBackup::StepHook hook = s_stepHook.load())
        hook(step);
}

QString storeName()
{
    return QString::fromUtf16(ISPersistentStoreCoordinator::kStoreFileName);
}

QString manifestName()
{
    return QString::fromUtf16(ISBackupManifest::kFileName);
}

// canonicalFilePath() is empty for a path that does not exist; the cleaned absolute path then
// stands in, with its links unresolved.
QString canonical(const QString &path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : real;
}

// The real path of a folder that may not exist yet: that of its nearest existing ancestor with
// the rest appended, so that a link higher up cannot hide where the folder would be made.
QString canonicalOfNearest(const QString &path)
{
    // For /mnt/link/new/backup where only /mnt/link exists, rest grows to /backup and then
    // /new/backup. If the link leads to /data, the result is /data/new/backup.
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        // No ancestor below the root exists, so there is no link to resolve.
        if (slash <= 0)
            return canonical(path);
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    return canonical(existing) + rest;
}

bool isInside(const QString &path, const QString &folder)
{
    // The slash matters: /a/vault2 starts with /a/vault but is not inside it.
    return path == folder || path.startsWith(folder + u'/');
}

// A folder of the backup itself: a link in its place could lead writes and removals anywhere.
bool isOwnFolder(const QString &path)
{
    ISPrivateFiles::Status status;
    return ISPrivateFiles::statNoFollow(path, &status, nullptr) && status.exists &&
           status.isFolder && !status.isSymLink;
}

// A file that a copy under a temporary name left behind (where the file system has no unnamed
// files): the name of one of the backup's files and six characters.
QString temporaryCopyOf(const QString &name)
{
    // The dot and the six characters. IST.package/x.IST.a1B2c3 gives IST.package/x.IST, while a
    // name without a dot in that position gives an empty string, which means it is no temporary
    // copy.
    constexpr qsizetype kSuffix = 7;
    if (name.size() <= kSuffix || name.at(name.size() - kSuffix) != u'.')
        return QString();
    return name.left(name.size() - kSuffix);
}

// Links are not followed, so a link to a regular file does not count as one. The size is written
// only on success; otherwise the caller's value stays as it was.
bool isRegularFile(const QString &path, qint64 *size = nullptr)
{
    ISPrivateFiles::Status status;
    if (!ISPrivateFiles::statNoFollow(path, &status, nullptr) || !status.exists ||
        !status.isRegular)
        return false;
    if (size)
        *size = status.size;
    return true;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// BLAKE2b-256 of what is fed to it.
class Checksum
{
public:
    Checksum()
    {
        // libsodium has to be initialized before its first use. The null key of length 0 below
        // makes this a plain hash without a key.
        ISSodium::initialize();
        crypto_generichash_init(&m_state, nullptr, 0, ISBackupManifest::kChecksumLength);
    }
    void add(QByteArrayView data)
    {
        crypto_generichash_update(&m_state, reinterpret_cast<const unsigned char *>(data.data()),
                                  data.size());
    }
    QByteArray result()
    {
        QByteArray digest(ISBackupManifest::kChecksumLength, Qt::Uninitialized);
        // Finalizing uses up the state: call result() once, and add nothing after it.
        crypto_generichash_final(&m_state, reinterpret_cast<unsigned char *>(digest.data()),
                                 digest.size());
        return digest;
    }

private:
    crypto_generichash_state m_state;
};

// The checksum of a whole file; none with the system's reason when it cannot be read.
std::optional<QByteArray> fileChecksum(const QString &path, const std::atomic<bool> &cancelled,
                                       QString *reason)
{
    QFile file(path);
    if (!ISPrivateFiles::openRegularForReading(file, nullptr, reason))
        return std::nullopt;
    Checksum checksum;
    QByteArray chunk(kChunkSize, Qt::Uninitialized);
    for (;;) {
        // A cancelled read also returns nothing, but leaves the reason untouched, so an empty
        // reason does not mean that the file was readable.
        if (cancelled.load())
            return std::nullopt;
        int errorNumber = 0;
        const qint64 read = ISPrivateFiles::read(file, chunk.data(), chunk.size(), &errorNumber);
        if (read < 0) {
            *reason = ISPrivateFiles::errorText(errorNumber);
            return std::nullopt;
        }
        if (read == 0)
            return checksum.result();
        checksum.add(QByteArrayView(chunk.constData(), read));
    }
}

// Whether the backup in the folder is of the open vault: a file that it holds and its catalogue
// names authenticates under the vault's key. A backup of another vault is never written over, as
// its files would go. True when nothing can be tried (an empty or unreadable backup).
bool isBackupOfThisVault(const QString &folder)
{
    const auto connection = ISSQLiteConnection::open(
        folder + u'/' + QString::fromUtf16(ISPersistentStoreCoordinator::kStoreFileName),
        // Read and write, though it only reads: a reader of a catalogue in WAL mode leaves its log
        // behind, where the last connection to close removes it.
        SQLITE_OPEN_READWRITE, nullptr);
    // Without the create flag the open fails when there is no catalogue yet, as in a new folder,
    // and that counts as nothing to try.
    if (!connection)
        return true;
    // A few, so that one damaged file does not make the backup look like another vault's.
    ISSQLiteConnection &db = *connection;
    ISSQLiteStatement statement = db.statement(u"SELECT fileID FROM ISPhotoFile LIMIT 8"_s);
    if (!statement.isValid())
        return true;
    bool tried = false;
    while (statement.step() == SQLITE_ROW) {
        const QString fileID = QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(statement.handle(), 0)));
        const QString path = kThumbnailFolder + u'/' + fileID + u".IST"_s;
        // Whether or not the manifest lists it: a damaged manifest must not hide whose it is.
        if (fileID.isEmpty() || !ISBackupManifest::isBackupPath(path) ||
            !isRegularFile(folder + u'/' + path))
            continue;
        // The first thumbnail that authenticates settles it. Only a Damaged status counts against
        // the backup; a file that cannot be read proves nothing. So damaged, unreadable, sound
        // gives true at the third file, damaged and unreadable alone give false, and eight missing
        // files give true.
        ISMediaCipher::Status status = ISMediaCipher::Status::Ok;
        if (ISMediaCipher::decipherFile(
                folder + u'/' + path,
                {fileID, ISMediaCipher::Purpose::Thumbnail, ISMediaCipher::Sealed}, &status))
            return true;
        tried = tried || status == ISMediaCipher::Status::Damaged;
    }
    return !tried;
}

// Removes the snapshot together with the journal, log and index that SQLite may have put beside
// it, since a log left behind could be taken for that of the next snapshot of the same name. A
// failure is only logged: if the snapshot itself stays, the exclusive creation in start() refuses
// the next run.
void removeSnapshotFiles(const QString &snapshot)
{
    for (const QString &suffix : {u""_s, u"-journal"_s, u"-wal"_s, u"-shm"_s}) {
        int removeError = 0;
        if (!ISPrivateFiles::removeFile(snapshot + suffix, &removeError))
            qCWarning(lcOperations, "ISVaultBackup: %s not removed (%s)",
                      qPrintable(snapshot + suffix),
                      qPrintable(ISPrivateFiles::errorText(removeError)));
    }
}

} // namespace

ISVaultBackup::ISVaultBackup(QObject *parent) : QObject(parent)
{
    // Lets the result travel through queued signal connections.
    qRegisterMetaType<ISVaultBackupResult>();
}

ISVaultBackup::~ISVaultBackup()
{
    // The order counts. The flag comes first, or the join would wait for the whole copy to finish.
    // The SQLite backup is finished before its destination connection closes, since a connection
    // with an unfinished backup cannot close properly.
    m_cancelled.store(true);
    if (m_sqliteBackup)
        sqlite3_backup_finish(m_sqliteBackup);
    m_snapshot.reset();
    if (m_thread.joinable())
        m_thread.join();
    // Still running means that end() was not reached, and a posted workerEnded() is dropped with
    // the object. The snapshot and the process-wide flag are therefore cleared here, or no later
    // backup could start. m_placed may be read because the worker has been joined.
    if (m_running) {
        if (!m_placed)
            removeSnapshotFiles(m_folder + u'/' + QString::fromUtf16(kSnapshotName));
        s_running.store(false);
    }
}

void ISVaultBackup::setStepHook(StepHook hook)
{
    s_stepHook.store(hook);
}

// Changes nothing on disk, so it can also be asked before start(). A folder that does not exist
// yet is accepted once its path is known to lie outside the vault. The error is optional.
bool ISVaultBackup::checkFolder(const QString &folder, ISError *error)
{
    const auto refuse = [error](const ISError &failure) {
        if (error)
            *error = failure;
        return false;
    };
    const auto refused = [](const QString &message) {
        return ISErrors::backupError(ISErrors::BackupFolderRefused, message);
    };
    ISPrivateFiles::Status status;
    int errorNumber = 0;
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return refuse(refused(qtTrId("IDS_BACKUP_NOT_A_FOLDER").arg(native(folder))));
    // Links are followed here: the chosen folder may itself be a link, and the comparison with the
    // vault below uses the real path behind it.
    if (!ISPrivateFiles::statFollowingLinks(folder, &status, &errorNumber))
        return refuse(ISErrors::backupReadFailed(folder, ISPrivateFiles::errorText(errorNumber)));
    if (status.exists && !status.isFolder)
        return refuse(refused(qtTrId("IDS_BACKUP_NOT_A_FOLDER").arg(native(folder))));
    const QString real = canonicalOfNearest(folder);
    const QString vault = canonical(ISVaultFolders::vaultFolder());
    // Refused in both directions. With the vault at /data/vault, neither /data/vault/copy nor
    // /data will do: the first would put the backup among the vault's files, the second would put
    // the vault inside the backup.
    if (isInside(real, vault) || isInside(vault, real))
        return refuse(refused(qtTrId("IDS_BACKUP_INSIDE_VAULT")));
    if (!status.exists)
        return true;
    // Only an earlier backup is written over: other files are never the backup's to remove.
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
    if (!entries.isEmpty() && !isRegularFile(folder + u'/' + manifestName()))
        return refuse(refused(qtTrId("IDS_BACKUP_FOLDER_NOT_EMPTY").arg(native(folder))));
    return true;
}

// Everything that can refuse comes first and the running state is set last, so after a refusal
// m_running is still false and no guard is held. Folders and an empty manifest may already have
// been made by then; a later start() accepts them.
bool ISVaultBackup::start(const QString &folderPath, ISError *error)
{
    const auto refuse = [error](const ISError &failure) {
        if (error)
            *error = failure;
        return false;
    };
    const auto cannotBegin = [](const QString &message) {
        return ISErrors::backupError(ISErrors::BackupCannotBegin, message);
    };
    const auto refused = [](const QString &message) {
        return ISErrors::backupError(ISErrors::BackupFolderRefused, message);
    };
    if (m_running || s_running.load())
        return refuse(cannotBegin(qtTrId("IDS_BACKUP_BUSY")));
    // Asked before this backup takes its own Exclusive guard below, which would otherwise make the
    // answer true.
    if (ISVaultActivity::isExclusive())
        return refuse(cannotBegin(qtTrId("IDS_BACKUP_VAULT_BUSY")));
    // The key is needed twice: to tell whose backup is in the folder, and to authenticate the
    // copied files.
    if (!ISMediaKey::isInstalled() || !ISMediaKey::vaultKey())
        return refuse(cannotBegin(qtTrId("IDS_BACKUP_LOCKED")));
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    // The write connection is the source that the snapshot is read from.
    if (!main || !main->persistentStoreCoordinator() ||
        !main->persistentStoreCoordinator()->writeConnection())
        return refuse(cannotBegin(qtTrId("IDS_BACKUP_NO_CATALOGUE")));
    const QString folder = QDir::cleanPath(folderPath);
    ISError folderError;
    if (!checkFolder(folder, &folderError))
        return refuse(folderError);
    // The snapshot must hold every record that exists.
    if (main->hasChanges()) {
        ISError saveError;
        if (!main->save(&saveError))
            return refuse(cannotBegin(qtTrId("IDS_BACKUP_SAVE_FAILED").arg(saveError.description)));
    }

    int errorNumber = 0;
    ISPrivateFiles::Status status;
    if (!ISPrivateFiles::makeFolders(folder, &errorNumber))
        return refuse(ISErrors::backupWriteFailed(folder, errorNumber));
    // The two package folders must be real folders of the backup. One that exists already is not
    // made again but still has to pass isOwnFolder(), which refuses a link.
    for (const QString &path : {folder + u'/' + kPayloadFolder, folder + u'/' + kThumbnailFolder}) {
        if (!ISPrivateFiles::statNoFollow(path, &status, &errorNumber))
            return refuse(ISErrors::backupReadFailed(path, ISPrivateFiles::errorText(errorNumber)));
        if (!status.exists && !ISPrivateFiles::makeFolders(path, &errorNumber))
            return refuse(ISErrors::backupWriteFailed(path, errorNumber));
        if (!isOwnFolder(path))
            return refuse(refused(qtTrId("IDS_BACKUP_NOT_OWN_FOLDER").arg(native(path))));
    }
    // A backup opened as a vault may have left its log: it goes into its catalogue first, so
    // that it is never replayed over the new one.
    const QString backupStore = folder + u'/' + storeName();
    if (QFileInfo::exists(backupStore + u"-wal"_s)) {
        if (auto connection = ISSQLiteConnection::open(backupStore, SQLITE_OPEN_READWRITE, nullptr))
            connection->exec("PRAGMA wal_checkpoint(TRUNCATE)");
        // The connection has closed by now, and the last connection to close removes the log. If
        // the log is still there, the catalogue is open elsewhere or could not be opened here.
        if (QFileInfo::exists(backupStore + u"-wal"_s))
            return refuse(refused(qtTrId("IDS_BACKUP_CATALOGUE_IN_USE").arg(native(folder))));
    }

    // An empty previous manifest is the fallback for the cases below: no file is then taken as
    // already copied, and no file is known as an earlier backup's.
    m_previous = {};
    qint64 manifestSize = 0;
    const QString manifestPath = folder + u'/' + manifestName();
    // An empty manifest marks the folder as a backup's from the start, so that one cut off before
    // its end is taken up again rather than refused as a folder of other files.
    if (!ISPrivateFiles::statNoFollow(manifestPath, &status, &errorNumber) ||
        (!status.exists &&
         !ISPrivateFiles::writeAtomically(manifestPath, ISBackupManifest().serialized(), nullptr,
                                          &errorNumber)))
        return refuse(ISErrors::backupWriteFailed(manifestPath, errorNumber));
    // A manifest above the size limit is not read and is treated like a damaged one, which costs a
    // full copy but does not stop the backup.
    if (isRegularFile(manifestPath, &manifestSize) && manifestSize <= kMaxManifestSize) {
        QFile file(manifestPath);
        QByteArray text;
        QString reason;
        if (ISPrivateFiles::openRegularForReading(file, nullptr, &reason) &&
            ISPrivateFiles::readAll(file, &text, &errorNumber)) {
            ISError damaged;
            if (std::optional<ISBackupManifest> manifest = ISBackupManifest::parse(text, &damaged))
                m_previous = *manifest;
            else // every file is then copied again
                qCWarning(lcOperations, "ISVaultBackup: %s: %s", qPrintable(manifestPath),
                          qPrintable(damaged.description));
        }
    }

    // Placed after the log was folded in, because this check opens the backup's catalogue, and
    // before the snapshot is made, so that another vault's backup is turned down with its photos
    // and catalogue still in place.
    if (!isBackupOfThisVault(folder))
        return refuse(refused(qtTrId("IDS_BACKUP_OTHER_VAULT").arg(native(folder))));

    const QString snapshotPath = folder + u'/' + QString::fromUtf16(kSnapshotName);
    // What a run cut off earlier left must go first, as the exclusive creation below fails on an
    // existing file.
    removeSnapshotFiles(snapshotPath);
    {
        ISPrivateFiles::File file;
        // Made here with mode 0600 rather than by SQLite, so that the copy of the catalogue is
        // readable by its owner alone from its first byte. SQLite takes the empty file for an
        // empty database.
        if (!ISPrivateFiles::createExclusive(snapshotPath, 0600, &file, &errorNumber) ||
            !file.close(&errorNumber))
            return refuse(ISErrors::backupWriteFailed(snapshotPath, errorNumber));
    }
    int resultCode = 0;
    m_snapshot = ISSQLiteConnection::open(snapshotPath, SQLITE_OPEN_READWRITE, &resultCode);
    // The destination comes first, the source second. When this fails, SQLite leaves the error on
    // the destination connection, which is why the cause is read from m_snapshot.
    m_sqliteBackup =
        m_snapshot
            ? sqlite3_backup_init(m_snapshot->handle(), "main",
                                  main->persistentStoreCoordinator()->writeConnection()->handle(),
                                  "main")
            : nullptr;
    if (!m_sqliteBackup) {
        const QString cause = m_snapshot ? m_snapshot->failureCause()
                                         : ISSQLiteConnection::openFailureCause(resultCode);
        m_snapshot.reset();
        removeSnapshotFiles(snapshotPath);
        return refuse(ISErrors::backupError(ISErrors::BackupCatalogueFailed,
                                            qtTrId("IDS_BACKUP_CATALOGUE_FAILED").arg(cause)));
    }

    // From here on nothing refuses. These fields are filled before the worker thread exists, and
    // starting the thread makes them visible to it without a lock.
    m_folder = folder;
    m_vaultFolder = ISUserManager::databaseFilesDirectory();
    m_manifest = {};
    m_files.clear();
    m_done.store(0);
    m_total = 0;
    m_placed = false;
    m_listsDeleted = false;
    m_result = {};
    m_cancelled.store(false);
    m_running = true;
    s_running.store(true);
    // The activity guard counts the backup as work on the vault's files and holds the key, so that
    // a vault locked meanwhile does not cut the run short. The exclusive guard keeps background
    // sealing from starting a batch that would change files being copied.
    m_activity.emplace();
    m_exclusive.emplace();
    reach(Step::Snapshot);
    // The first step waits for the event loop, so start() has returned before any progress or end
    // is reported.
    QTimer::singleShot(0, this, &ISVaultBackup::snapshotStep);
    return true;
}

// Copies one portion and posts itself again, so that the interface stays responsive during a large
// catalogue. With pages of 4096 bytes a turn copies 256 × 4096 bytes, or 1 MiB. The source is the
// connection this application writes through, and SQLite carries changes made through that same
// connection over into a backup under way.
void ISVaultBackup::snapshotStep()
{
    if (!m_sqliteBackup)
        return;
    if (isCancelled()) {
        snapshotEnded(QString());
        return;
    }
    const int rc = sqlite3_backup_step(m_sqliteBackup, kPagesPerStep);
    // Busy and locked are passing states: the same portion is tried again on the next turn, with
    // no limit but a cancel.
    if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        QTimer::singleShot(0, this, &ISVaultBackup::snapshotStep);
        return;
    }
    snapshotEnded(rc == SQLITE_DONE ? QString() : m_snapshot->failureCause());
}

void ISVaultBackup::snapshotEnded(const QString &stepError)
{
    QString error = stepError;
    // The exchange clears the member, so that the destructor does not finish the handle a second
    // time. Finishing can itself report a failure, which counts only if no step had failed and the
    // run was not cancelled.
    if (sqlite3_backup_finish(std::exchange(m_sqliteBackup, nullptr)) != SQLITE_OK &&
        error.isEmpty() && !isCancelled())
        error = m_snapshot->failureCause();
    // Closed before the worker opens the same file by its path.
    m_snapshot.reset();
    if (isCancelled() || !error.isEmpty()) {
        removeSnapshotFiles(m_folder + u'/' + QString::fromUtf16(kSnapshotName));
        m_result.outcome = isCancelled() ? ISVaultBackupResult::Outcome::Stopped
                                         : ISVaultBackupResult::Outcome::Failed;
        if (!isCancelled())
            m_result.error = ISErrors::backupError(
                ISErrors::BackupCatalogueFailed, qtTrId("IDS_BACKUP_CATALOGUE_FAILED").arg(error));
        end();
        return;
    }
    // The main thread leaves m_files, m_manifest and m_result to the worker until workerEnded()
    // has joined it.
    m_thread = std::thread([this] { runWorker(); });
}

// --- Worker ---

void ISVaultBackup::runWorker()
{
    ISError error;
    bool ok = listFiles(&error) && copyAll(&error);
    if (ok && !isCancelled()) {
        reach(Step::Verify);
        verifyAll();
        const QString snapshot = m_folder + u'/' + QString::fromUtf16(kSnapshotName);
        QStringList problems;
        QString readError;
        // The snapshot is checked before it may replace the earlier catalogue: a failed check ends
        // the run with that one still in place. The message prefers a read error and otherwise
        // joins the problems found.
        if (!ISPersistentStoreCoordinator::checkIntegrity(snapshot, &problems, &readError)) {
            error = ISErrors::backupError(
                ISErrors::BackupCatalogueFailed,
                qtTrId("IDS_BACKUP_CATALOGUE_FAILED")
                    .arg(readError.isEmpty() ? problems.join(u"; "_s) : readError));
            ok = false;
        }
    }
    if (ok && !isCancelled())
        ok = land(&error);
    // land() returns true once the catalogue is placed, so the outcomes do not overlap. Placed
    // gives Done or DoneWithProblems, even if a cancel came late. Not placed gives Stopped when
    // cancelled, even if an error came as well, and otherwise Failed with the error.
    if (ok && m_placed) {
        removeDeleted();
        reach(Step::Finish);
        m_result.outcome = m_result.problems.isEmpty()
                               ? ISVaultBackupResult::Outcome::Done
                               : ISVaultBackupResult::Outcome::DoneWithProblems;
    } else if (!m_placed && (isCancelled() || ok)) {
        m_result.outcome = ISVaultBackupResult::Outcome::Stopped;
    } else {
        m_result.outcome = ISVaultBackupResult::Outcome::Failed;
        m_result.error = error;
    }
    if (!m_placed)
        removeSnapshotFiles(m_folder + u'/' + QString::fromUtf16(kSnapshotName));
    // Queued, because a thread cannot join itself: the main thread does it in workerEnded().
    QMetaObject::invokeMethod(this, &ISVaultBackup::workerEnded, Qt::QueuedConnection);
}

// Reads the names from the snapshot and not from the live catalogue, so that the files copied are
// those of the catalogue that will stand beside them. Photos added after the snapshot wait for the
// next backup. The inner block closes the store before the snapshot is read as a plain file later.
bool ISVaultBackup::listFiles(ISError *error)
{
    const QString snapshot = m_folder + u'/' + QString::fromUtf16(kSnapshotName);
    const QString payloads = m_vaultFolder + u'/' + kPayloadFolder;
    const QString thumbnails = m_vaultFolder + u'/' + kThumbnailFolder;
    qint64 older = 0;
    {
        ISError storeError;
        const std::unique_ptr<ISPersistentStoreCoordinator> coordinator =
            ISPersistentStoreCoordinator::addStore(ISManagedObjectModel::hollowfernModel(),
                                                   snapshot, &storeError);
        if (!coordinator) {
            *error = ISErrors::backupError(ISErrors::BackupCatalogueFailed,
                                           qtTrId("IDS_BACKUP_CATALOGUE_FAILED")
                                               .arg(storeError.failureReason.isEmpty()
                                                        ? storeError.description
                                                        : storeError.failureReason));
            return false;
        }
        ISManagedObjectContext context(coordinator.get());
        const bool read = context.enumerate<ISPhotoFile>(
            [&](const ISPhotoFile &record) {
                ++m_result.photoCount;
                const QString thumbnail = record.storedFileThumbnail();
                // The thumbnail's format counts only if the photo has a thumbnail. The enumeration
                // goes on after a hit, so that the error can give the number of photos concerned.
                if (record.fileFormat() != ISMediaCipher::Sealed ||
                    (!thumbnail.isEmpty() &&
                     record.fileThumbnailFormat() != ISMediaCipher::Sealed)) {
                    ++older;
                    return true;
                }
                // By file name only: a record never names a file outside the package folder.
                const QString payload =
                    QFileInfo(ISFileReference::resolved(record.storedFilePath(), payloads))
                        .fileName();
                // A record without a payload name is reported as a problem and does not end the
                // backup; a missing thumbnail name is normal and adds nothing.
                if (!payload.isEmpty())
                    m_files.append({kPayloadFolder + u'/' + payload, record.fileID(),
                                    int(ISMediaCipher::Purpose::Payload), true});
                else
                    m_result.problems.append(
                        qtTrId("IDS_BACKUP_SOURCE_MISSING").arg(record.fileDisplayName()));
                const QString name =
                    QFileInfo(ISFileReference::resolved(thumbnail, thumbnails)).fileName();
                if (!name.isEmpty())
                    m_files.append({kThumbnailFolder + u'/' + name, record.fileID(),
                                    int(ISMediaCipher::Purpose::Thumbnail), true});
                return true;
            },
            {}, &storeError);
        if (!read) {
            *error = ISErrors::backupError(ISErrors::BackupCatalogueFailed,
                                           qtTrId("IDS_BACKUP_CATALOGUE_FAILED")
                                               .arg(storeError.failureReason.isEmpty()
                                                        ? storeError.description
                                                        : storeError.failureReason));
            return false;
        }
    }
    // The older cipher has no authentication: such files could not be verified.
    if (older > 0) {
        *error = ISErrors::backupError(ISErrors::BackupOlderFiles,
                                       qtTrId("IDS_BACKUP_OLDER_FILES", int(older)));
        return false;
    }
    // The key file is not sealed, so the purpose 0 is unused and verifyFile() takes its other
    // branch.
    m_files.append({ISVaultKeyFile::fileName(), {}, 0, false});
    // Each file counts twice, once copied and once verified. Three photos with thumbnails and the
    // key file make 7 files and a total of 14.
    m_total = 2 * m_files.size();
    reportProgress();
    return true;
}

bool ISVaultBackup::copyAll(ISError *error)
{
    for (const File &file : std::as_const(m_files)) {
        if (isCancelled())
            return true;
        // False comes only from the backup's side, when a copy cannot be written, and ends the
        // run. Trouble with a single source is noted in the problems and the loop goes on.
        if (!copyFile(file, false, error))
            return false;
        ++m_done;
        reportProgress();
    }
    return true;
}

// Either keeps the copy an earlier backup made or writes a new one, and lists it in m_manifest.
// With force the earlier copy is not considered, which is how verifyAll() replaces one that proved
// damaged.
bool ISVaultBackup::copyFile(const File &file, bool force, ISError *error)
{
    const QString source = m_vaultFolder + u'/' + file.path;
    const QString target = m_folder + u'/' + file.path;
    qint64 size = 0;
    const std::optional<ISBackupManifest::Entry> previous = m_previous.entry(file.path);
    qint64 targetSize = -1;
    // The copy an earlier backup made stays, and stays listed as the backup's own: it is the only
    // one left, and if its photo was deleted meanwhile the next backup still removes it.
    const auto keepEarlierCopy = [&] {
        if (previous && isRegularFile(target, &targetSize) && targetSize == previous->size)
            m_manifest.insert(file.path, *previous);
    };
    if (!isRegularFile(source, &size)) {
        m_result.problems.append(qtTrId("IDS_BACKUP_SOURCE_MISSING").arg(native(source)));
        keepEarlierCopy();
        return true;
    }
    // The cheap comparisons of size come first, and only then is the source read for its checksum.
    // That is compared with the manifest's entry, so a kept file costs one read and no write; the
    // bytes of the copy itself are looked at in verifyAll().
    if (!force && previous && previous->size == size && isRegularFile(target, &targetSize) &&
        targetSize == size) {
        // This reason is not reported. When the checksum cannot be had, the copy below is tried
        // instead, and it reports a source that cannot be opened.
        QString reason;
        const std::optional<QByteArray> checksum = fileChecksum(source, m_cancelled, &reason);
        if (checksum && *checksum == previous->checksum) {
            m_manifest.insert(file.path, *previous);
            ++m_result.filesKept;
            return true;
        }
    }
    reach(Step::Copy);

    QFile in(source);
    QString reason;
    if (!ISPrivateFiles::openRegularForReading(in, nullptr, &reason)) {
        m_result.problems.append(
            qtTrId("IDS_BACKUP_SOURCE_UNREADABLE").arg(native(source), reason));
        keepEarlierCopy();
        return true;
    }
    // The target keeps its earlier content until commit(), so a failed or cancelled copy does not
    // spoil the one already there.
    ISPrivateFiles::AtomicFile out(target);
    int errorNumber = 0;
    const auto writeFailed = [&] {
        *error = ISErrors::backupWriteFailed(target, errorNumber);
        return false;
    };
    if (!out.open(&errorNumber))
        return writeFailed();
    Checksum checksum;
    QByteArray chunk(kChunkSize, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        if (isCancelled())
            return true; // the copy goes with `out`
        const qint64 read = ISPrivateFiles::read(in, chunk.data(), chunk.size(), &errorNumber);
        if (read < 0) {
            m_result.problems.append(
                qtTrId("IDS_BACKUP_SOURCE_UNREADABLE")
                    .arg(native(source), ISPrivateFiles::errorText(errorNumber)));
            return true;
        }
        if (read == 0)
            break;
        const QByteArrayView data(chunk.constData(), read);
        // Taken from the bytes read from the vault and not read back from the copy, so that it
        // describes what the copy ought to hold.
        checksum.add(data);
        if (!out.write(data, &errorNumber))
            return writeFailed();
        copied += read;
    }
    if (!out.commit(&errorNumber))
        return writeFailed();
    // The size is what was really copied, not the one found at the start, so that size and
    // checksum belong to the same bytes.
    m_manifest.insert(file.path, {copied, checksum.result()});
    ++m_result.filesCopied;
    m_result.bytesWritten += copied;
    return true;
}

// Sealed files are proved by deciphering them as the payload or thumbnail of their own fileID,
// which needs the vault key and no manifest. The key file has no such protection and is compared
// with its checksum instead.
bool ISVaultBackup::verifyFile(const File &file, QString *problem) const
{
    const QString path = m_folder + u'/' + file.path;
    if (file.sealed) {
        ISMediaCipher::Status status = ISMediaCipher::Status::Ok;
        QString readError;
        if (ISMediaCipher::decipherFile(
                path, {file.fileID, ISMediaCipher::Purpose(file.purpose), ISMediaCipher::Sealed},
                &status, &readError))
            return true;
        *problem = qtTrId("IDS_BACKUP_VERIFY_FAILED")
                       .arg(native(path), status == ISMediaCipher::Status::Damaged
                                              ? qtTrId("IDS_CHECK_NOT_AUTHENTIC")
                                              : qtTrId("IDS_CHECK_NOT_READ").arg(readError));
        return false;
    }
    // The key: the bytes that were copied, and a whole record.
    QFile in(path);
    QByteArray bytes;
    QString reason;
    int errorNumber = 0;
    if (!ISPrivateFiles::openRegularForReading(in, nullptr, &reason) ||
        !ISPrivateFiles::readAll(in, &bytes, &errorNumber)) {
        *problem =
            qtTrId("IDS_BACKUP_VERIFY_FAILED")
                .arg(native(path),
                     qtTrId("IDS_CHECK_NOT_READ")
                         .arg(reason.isEmpty() ? ISPrivateFiles::errorText(errorNumber) : reason));
        return false;
    }
    Checksum checksum;
    checksum.add(bytes);
    const std::optional<ISBackupManifest::Entry> entry = m_manifest.entry(file.path);
    const std::optional<QVariantMap> record = ISPropertyList::parse(bytes);
    // The checksum shows that the bytes are those copied. Parsing them into a wrapped key shows
    // that they were a whole record to begin with, since a damaged key file copied faithfully
    // would pass the first test alone.
    if (entry && entry->checksum == checksum.result() && record &&
        ISWrappedKey::fromDictionary(*record, nullptr))
        return true;
    *problem =
        qtTrId("IDS_BACKUP_VERIFY_FAILED").arg(native(path), qtTrId("IDS_BACKUP_KEY_DAMAGED"));
    return false;
}

// Reads back each listed copy and gives a bad one a single second chance by copying it again from
// the vault. A file that still fails becomes a problem of the result and does not end the backup,
// not even when the new copy could not be written.
void ISVaultBackup::verifyAll()
{
    const ISMediaKey::Hold key;
    for (const File &file : std::as_const(m_files)) {
        if (isCancelled())
            return;
        QString problem;
        // A file without an entry was not copied, and copyFile() has already reported why. The
        // problem text stays empty here, so it is not reported twice.
        bool sound = !m_manifest.entry(file.path) ? false : verifyFile(file, &problem);
        // A copy kept from an earlier backup may have been damaged on its disk since: the vault
        // still holds sound bytes.
        if (!sound && m_manifest.entry(file.path)) {
            ISError copyError;
            if (copyFile(file, true, &copyError))
                sound = verifyFile(file, &problem);
            else
                problem = copyError.description;
        }
        if (!sound) {
            // Not listed, so that the next backup copies it again.
            m_manifest.remove(file.path);
            if (!problem.isEmpty())
                m_result.problems.append(problem);
        }
        ++m_done;
        reportProgress();
    }
}

// Makes the verified snapshot the backup's catalogue. It runs after all copies are in place and
// before anything is removed, so that a run cut off on either side of the replacement leaves a
// catalogue whose photo files this run has not removed.
bool ISVaultBackup::land(ISError *error)
{
    reach(Step::PlaceCatalogue);
    const QString snapshot = m_folder + u'/' + QString::fromUtf16(kSnapshotName);
    const QString store = m_folder + u'/' + storeName();
    // Someone opened the backup's catalogue meanwhile: its log would be replayed over the new one.
    ISPrivateFiles::Status log;
    if (!ISPrivateFiles::statNoFollow(store + u"-wal"_s, &log, nullptr) || log.exists) {
        *error = ISErrors::backupError(ISErrors::BackupFolderRefused,
                                       qtTrId("IDS_BACKUP_CATALOGUE_IN_USE").arg(native(m_folder)));
        return false;
    }
    int errorNumber = 0;
    // The whole catalogue is held in memory, so that the bytes written and the checksum listed for
    // them are the same. It needs that much free memory.
    QByteArray bytes;
    {
        QFile in(snapshot);
        QString reason;
        if (!ISPrivateFiles::openRegularForReading(in, nullptr, &reason) ||
            !ISPrivateFiles::readAll(in, &bytes, &errorNumber)) {
            *error = ISErrors::backupReadFailed(
                snapshot, reason.isEmpty() ? ISPrivateFiles::errorText(errorNumber) : reason);
            return false;
        }
    }
    if (!ISPrivateFiles::writeAtomically(store, bytes, nullptr, &errorNumber)) {
        *error = ISErrors::backupWriteFailed(store, errorNumber);
        return false;
    }
    // From here the run counts as carried out: whatever fails later is a problem or a log line,
    // and runWorker() no longer treats a cancel as a stop.
    m_placed = true;
    // A log or index of the catalogue it replaced must not be read with it.
    if (int removeError = 0; !ISPrivateFiles::removeFile(store + u"-shm"_s, &removeError))
        qCWarning(lcOperations, "ISVaultBackup: %s-shm not removed (%s)", qPrintable(store),
                  qPrintable(ISPrivateFiles::errorText(removeError)));
    removeSnapshotFiles(snapshot);
    Checksum checksum;
    checksum.add(bytes);
    m_manifest.insert(storeName(), {bytes.size(), checksum.result()});
    m_result.bytesWritten += bytes.size();

    reach(Step::WriteManifest);
    // Files of deleted photos stay listed until they are gone, so that a backup cut off before it
    // removed them still knows them as its own.
    ISBackupManifest written = m_manifest;
    QSet<QString> named;
    for (const File &file : std::as_const(m_files))
        named.insert(file.path);
    // Say the previous manifest lists a, b and c, and the photo of b was deleted. The new manifest
    // holds a and c, but a, b and c are written; removeDeleted() writes a and c once b is gone. A
    // file still named but not verified is left out, so that it is copied again.
    for (auto it = m_previous.entries().constBegin(); it != m_previous.entries().constEnd(); ++it)
        if (!named.contains(it.key()) && !m_manifest.entry(it.key()))
            written.insert(it.key(), it.value());
    // written starts as a copy of m_manifest and only gains entries, so a different size means
    // that it lists files of deleted photos.
    m_listsDeleted = written.entries().size() != m_manifest.entries().size();
    QString writeError;
    if (!ISPrivateFiles::writeAtomically(m_folder + u'/' + manifestName(), written.serialized(),
                                         &writeError))
        // The backup is whole; the next one copies more than it needs.
        m_result.problems.append(writeError);
    return true;
}

// Called only after land(), when the new catalogue no longer names these files. Failures become
// problems of the result and the rest is still removed.
void ISVaultBackup::removeDeleted()
{
    reach(Step::RemoveDeleted);
    QSet<QString> named;
    for (const File &file : std::as_const(m_files))
        named.insert(file.path);
    // Only what an earlier backup wrote goes, never another file that is found here.
    const auto isOurs = [&](const QString &path) {
        if (m_previous.entry(path))
            return true;
        // A temporary copy is the backup's own if the name it was made for is, whether in the
        // earlier manifest or in the present list.
        const QString copyOf = temporaryCopyOf(path);
        return !copyOf.isEmpty() && (m_previous.entry(copyOf) || named.contains(copyOf));
    };
    for (const QString &folder : {kPayloadFolder, kThumbnailFolder}) {
        const QString path = m_folder + u'/' + folder;
        // Asked again, as the folder may have been replaced by a link since start() checked it.
        if (!isOwnFolder(path)) {
            m_result.problems.append(qtTrId("IDS_BACKUP_NOT_OWN_FOLDER").arg(native(path)));
            continue;
        }
        const QStringList names =
            QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        bool removed = false;
        for (const QString &name : names) {
            const QString entry = folder + u'/' + name;
            // Three conditions protect a file: the new catalogue names it, no backup is known to
            // have written it, or it is no regular file. The last also spares links, which the
            // listing above includes when they lead to files.
            if (named.contains(entry) || !isOurs(entry) || !isRegularFile(path + u'/' + name))
                continue;
            int errorNumber = 0;
            if (ISPrivateFiles::removeFile(path + u'/' + name, &errorNumber)) {
                ++m_result.filesRemoved;
                removed = true;
            } else {
                m_result.problems.append(
                    qtTrId("IDS_BACKUP_REMOVE_FAILED")
                        .arg(native(path + u'/' + name), ISPrivateFiles::errorText(errorNumber)));
            }
        }
        int errorNumber = 0;
        // The removals are brought to disk before the manifest below stops listing the files. In
        // the other order a crash could bring back files that no manifest claims, and later
        // backups would leave them lying.
        if (removed && !ISPrivateFiles::syncPath(path, &errorNumber))
            qCWarning(lcOperations, "ISVaultBackup: %s",
                      qPrintable(ISPrivateFiles::writeError(
                          path, ISPrivateFiles::errorText(errorNumber))));
    }
    QString writeError;
    // Needed only if land() listed files of deleted photos; otherwise the manifest on disk already
    // has these entries.
    if (m_listsDeleted && !ISPrivateFiles::writeAtomically(m_folder + u'/' + manifestName(),
                                                           m_manifest.serialized(), &writeError))
        // The next backup finds the files gone that it still lists.
        qCWarning(lcOperations, "ISVaultBackup: %s", qPrintable(writeError));
}

void ISVaultBackup::reportProgress()
{
    // The numbers are copied into the call, which runs later on the object's thread, when the
    // worker has moved on. Calls still waiting when the object is destroyed are dropped.
    const qint64 done = m_done.load();
    const qint64 total = m_total;
    QMetaObject::invokeMethod(
        this, [this, done, total] { emit progressChanged(done, total); }, Qt::QueuedConnection);
}

// --- Main thread ---

void ISVaultBackup::workerEnded()
{
    // The worker has posted its last call and is about to return, so this wait is short. After it
    // m_result can be read without a lock.
    if (m_thread.joinable())
        m_thread.join();
    end();
}

// The common end of each run that began, from a failed or cancelled snapshot as well as from the
// worker. The guards and flags are released before the signal, so that a slot finds the vault free
// and the backup no longer running.
void ISVaultBackup::end()
{
    m_activity.reset();
    m_exclusive.reset();
    m_running = false;
    s_running.store(false);
    emit finished(m_result);
}

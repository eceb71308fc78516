/*
 * Copies a whole vault folder to a new place on a worker thread, compares the copy with its source
 * by hash and rewrites the paths stored in the copy's catalogue. The copy then becomes the vault,
 * or, for a copy in, is simply kept. The entry points fill the shared members and write a marker
 * before the worker starts; the worker hands its outcome to copyFinished on the object's own
 * thread through a queued call. One marker in the support folder and one in the copy let
 * finishInterruptedMove tell, after a crash, which folder may go. The old folder is removed only
 * once the new place is recorded and switched to.
 */
#include "operations/ISVaultMover.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISManagedObjectModel.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISPhotoFile.h"
#include "operations/ISOperationsLog.h"
#include "operations/ISVaultActivity.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISPrivateFiles.h"
#include "platform/ISPropertyList.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultErrors.h"
#include "vault/ISVaultFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

// Copying and verifying both look at the cancel flag once per chunk, so this size also bounds how
// much is read before a Stop takes effect.
constexpr qint64 kChunkSize = 1 << 20;
// Shares of the progress bar: the copy, then the verification (which reads twice as much).
constexpr double kCopyShare = 0.35;
// The two shares add up to 0.95, which rewriteCatalogue reports when it is done; the rest is left
// for the removal of the old folder (0.99) and the end (1.0).
constexpr double kVerifyShare = 0.6;

QString storeFileName()
{
    return QString::fromUtf16(ISPersistentStoreCoordinator::kStoreFileName);
}

QString canonical(const QString &path)
{
    // canonicalFilePath() is empty for a path that does not exist; such a path is only made
    // absolute and clean, with its links unresolved.
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : real;
}

bool isInside(const QString &path, const QString &folder)
{
    // The added slash keeps siblings apart: /a/vault2 is not inside /a/vault, while /a/vault
    // counts as inside itself. Both paths must come in the same form, without a slash at the end.
    return path == folder || path.startsWith(folder + u'/');
}

QString fileSystemError(const QString &path, int errorNumber, bool writing)
{
    const QString reason = ISPrivateFiles::errorText(errorNumber);
    return writing ? ISPrivateFiles::writeError(path, reason)
                   : ISPrivateFiles::readError(path, reason);
}

// The version also tells the kind of job: 1 for a move, 2 for a copy in. finishInterruptedMove
// acts on no other number.
constexpr qint64 kVersion = 1;
// A copy in: its source is another vault, never removed.
constexpr qint64 kCopyInVersion = 2;
const QString kVersionKey = u"ISVaultMoveVersion"_s;
const QString kSourceKey = u"ISVaultMoveSource"_s;
const QString kTargetKey = u"ISVaultMoveTarget"_s;
// Far more than two paths take.
constexpr qint64 kMaxMarkerSize = 64 * 1024;

QString markerName()
{
    return QString::fromUtf16(ISVaultMover::kMarkerName);
}

// The support folder is made only to write the marker.
QString supportMarkerPath(bool forWriting = false)
{
    return forWriting ? ISVaultFolders::userStorage(markerName())
                      : ISVaultFolders::applicationFilesDirectory() + u'/' + markerName();
}

// The same content goes into the support folder and into the copy. The paths are cleaned because
// markedFolder refuses any path that differs from its clean form. An empty result means that no
// marker could be made, and startCopy then refuses to begin.
QByteArray markerContent(const QString &source, const QString &target, bool copyIn = false)
{
    return ISPropertyList::binaryData({{kVersionKey, copyIn ? kCopyInVersion : kVersion},
                                       {kSourceKey, QDir::cleanPath(source)},
                                       {kTargetKey, QDir::cleanPath(target)}})
        .value_or(QByteArray());
}

// A failed look counts as "no", so callers treat a marker they cannot examine as missing and do
// not remove a folder on the strength of it.
bool isRegularFile(const QString &path)
{
    ISPrivateFiles::Status status;
    return ISPrivateFiles::statNoFollow(path, &status, nullptr) && status.exists &&
           status.isRegular;
}

// A vault folder named by a marker: an absolute, clean path whose last part is the vault
// folder's name; empty for anything else.
QString markedFolder(const QVariantMap &marker, const QString &key)
{
    // A missing key gives an empty string, which is not absolute and so is refused. The test is
    // strict because finishInterruptedMove may remove the returned folder with all it holds.
    const QString path = marker.value(key).toString();
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return QString();
    // A vault opened where it is may have any name; a copy in may come from any folder.
    if (QFileInfo(path).fileName() != ISApplicationInfo::bundleIdentifier() &&
        !(key == kSourceKey && (path == ISVaultFolders::recordedVaultFolder() ||
                                marker.value(kVersionKey).toLongLong() == kCopyInVersion)))
        return QString();
    return path;
}

// A path stored under the old vault folder, moved under the new one; others stay.
QString movedPath(const QString &path, const QString &from, const QString &to)
{
    // With from = /a/V and to = /b/V, /a/V/x.jpg loses its first four characters and becomes
    // /b/V/x.jpg; /a/V2/x.jpg does not match because of the slash.
    if (path.startsWith(from + u'/'))
        return to + path.mid(from.size());
    return path;
}

} // namespace

ISVaultMover::ISVaultMover(QObject *parent) : QObject(parent) {}

ISVaultMover::~ISVaultMover()
{
    // The flag is raised before the join so that the copy and verify loops end early. The thread
    // that removes the old folder does not look at it, so the join then waits for the whole
    // removal. A queued copyFinished dies with the object, which is why the cleaning up is done
    // here.
    m_cancelled.store(true);
    joinThread();
    // A copy that never became the vault goes with the move.
    if (m_running && m_targetMade && !m_recorded)
        QDir(m_target).removeRecursively();
    // Still running here means that end() was never reached, so the markers have not been dealt
    // with yet.
    if (m_running)
        removeMarkers(m_recorded);
}

// Compares the two folders named by the support marker with the vault in use to decide which of
// them is left over. True means that nothing remains to be done; false leaves the support marker
// in place, so a later call tries again.
bool ISVaultMover::finishInterruptedMove(QString *error)
{
    const QString markerPath = supportMarkerPath();
    ISPrivateFiles::Status status;
    int errorNumber = 0;
    if (!ISPrivateFiles::statNoFollow(markerPath, &status, &errorNumber)) {
        *error = fileSystemError(markerPath, errorNumber, false);
        return false;
    }
    if (!status.exists)
        return true;
    std::optional<QVariantMap> marker;
    // Anything that is not a regular file of modest size is not read at all; it leaves the marker
    // empty and is handled like one that does not parse.
    if (status.isRegular && status.size <= kMaxMarkerSize) {
        QFile file(markerPath);
        if (ISPrivateFiles::openRegularForReading(file, nullptr))
            marker = ISPropertyList::parse(file.read(kMaxMarkerSize));
    }
    const QString source = marker ? markedFolder(*marker, kSourceKey) : QString();
    const QString target = marker ? markedFolder(*marker, kTargetKey) : QString();
    const auto removeMarker = [&] {
        if (!ISPrivateFiles::removeFile(markerPath, &errorNumber)) {
            *error = fileSystemError(markerPath, errorNumber, true);
            return false;
        }
        return true;
    };
    // 0 stands for no marker and matches neither known version.
    const qint64 version = marker ? marker->value(kVersionKey).toLongLong() : 0;
    // A marker of another version or naming other folders tells nothing that is safe to act on.
    if (!marker || (version != kVersion && version != kCopyInVersion) || source.isEmpty() ||
        target.isEmpty() || source == target) {
        qCWarning(lcOperations, "ISVaultMover: %s is not a marker of a move; removed",
                  qPrintable(markerPath));
        // Neither folder is touched here; only the marker goes.
        return removeMarker();
    }
    if (version == kCopyInVersion) {
        // The copy is whole once its own marker is gone; the source is another vault.
        if (isRegularFile(target + u'/' + markerName()) && !QDir(target).removeRecursively()) {
            *error = u"the copy %1 could not be removed entirely"_s.arg(target);
            return false;
        }
        // rmdir takes only an empty folder, so a finished copy, which has lost its own marker but
        // holds files, is left alone by this line.
        QDir().rmdir(target); // made, and cut off before its marker: empty
        return removeMarker();
    }

    // Three cases follow: the vault is at the target (the move was recorded), at the source (it
    // was not), or somewhere else. The path is cleaned to compare equal with those in the marker.
    const QString vault = QDir::cleanPath(ISVaultFolders::vaultFolder());
    if (vault == target) {
        // The copy was recorded: the move had happened, only the old folder's removal was cut
        // off.
        ISPrivateFiles::Status old;
        // The old folder goes only if it is still a folder and neither path contains the other;
        // otherwise its removal could take the vault in use along. A source that is already gone
        // is no error.
        if (ISPrivateFiles::statNoFollow(source, &old, nullptr) && old.exists && old.isFolder &&
            !isInside(source, vault) && !isInside(vault, source) &&
            !QDir(source).removeRecursively()) {
            *error = qtTrId("IDS_VAULT_MOVE_OLD_NOT_REMOVED").arg(QDir::toNativeSeparators(source));
            return false;
        }
        // The copy's marker goes before the one in the support folder. If this fails, the support
        // marker still names both folders and the next call can come back to it.
        const QString copyMarker = target + u'/' + markerName();
        if (isRegularFile(copyMarker) && !ISPrivateFiles::removeFile(copyMarker, &errorNumber)) {
            *error = fileSystemError(copyMarker, errorNumber, true);
            return false;
        }
    } else if (vault == source) {
        // The copy never became the vault: only what the move made goes.
        if (isRegularFile(target + u'/' + markerName())) {
            // The marker inside the target proves that a move made it, so all of it may be
            // removed.
            if (!QDir(target).removeRecursively()) {
                *error = u"the copy %1 could not be removed entirely"_s.arg(target);
                return false;
            }
        } else {
            QDir().rmdir(target); // made, and cut off before its marker: empty
        }
    } else {
        qCWarning(lcOperations,
                  "ISVaultMover: the vault is no longer where a move left it; %s and %s are left "
                  "as they are",
                  qPrintable(source), qPrintable(target));
    }
    return removeMarker();
}

// moved says that the copy is there to stay. Only then does the copy lose its own marker, since
// that marker is what allows a later start to remove the copy.
void ISVaultMover::removeMarkers(bool moved)
{
    int errorNumber = 0;
    const QString copyMarker = m_target + u'/' + markerName();
    if (moved && isRegularFile(copyMarker) && !ISPrivateFiles::removeFile(copyMarker, &errorNumber))
        qCWarning(lcOperations, "ISVaultMover: %s",
                  qPrintable(fileSystemError(copyMarker, errorNumber, true)));
    // A copy left behind is the next start's to remove, unless the record could not be put
    // back: then the next start opens the copy, and the folder this process went on using must
    // not be taken for the old one.
    ISPrivateFiles::Status copy;
    // Say the copy failed and could not be removed: the old location is still recorded and the
    // target exists, so the support marker stays and finishInterruptedMove tries again. A copy in
    // never records its location, so for it the existence of the target alone decides.
    if (!moved && m_targetMade && (m_copyIn || ISUserManager::dataLocation() != m_newLocation) &&
        ISPrivateFiles::statNoFollow(m_target, &copy, nullptr) && copy.exists)
        return;
    const QString marker = supportMarkerPath();
    // A marker that is already gone is what is wanted here, so ENOENT is not logged.
    if (!ISPrivateFiles::removeFile(marker, &errorNumber) && errorNumber != ENOENT)
        qCWarning(lcOperations, "ISVaultMover: %s",
                  qPrintable(fileSystemError(marker, errorNumber, true)));
}

void ISVaultMover::joinThread()
{
    // A std::thread that is still joinable must not be destroyed or assigned to, or the program
    // terminates. Without a thread this does nothing, so it may be called more than once.
    if (m_thread.joinable())
        m_thread.join();
}

// Returns the vault folder's path within the chosen folder, or an empty string with the reason in
// error. It only looks and creates nothing; copyVault makes the folder later and checks again that
// the place is free.
QString ISVaultMover::targetVaultFolder(const QString &folderPath, QString *error)
{
    const auto refuse = [error](const QString &message) {
        if (error)
            *error = message;
        return QString();
    };
    ISPrivateFiles::Status status;
    if (folderPath.isEmpty() || !ISPrivateFiles::statFollowingLinks(folderPath, &status, nullptr) ||
        !status.isFolder)
        return refuse(qtTrId("IDS_BOOKMARK_NO_FOLDER").arg(QDir::toNativeSeparators(folderPath)));
    // The result keeps the path as it was chosen, links included; the resolved form serves only
    // the comparisons below, so that a link to the present place is recognised.
    const QString folder = QDir::cleanPath(QDir(folderPath).absolutePath());
    const QString real = canonical(folder);
    if (real == canonical(ISUserManager::dataLocation()))
        return refuse(qtTrId("IDS_VAULT_MOVE_SAME_FOLDER"));
    const QString vault = ISUserManager::databaseFilesDirectory();
    // A target below the vault would make the copy part of its own source.
    if (!vault.isEmpty() && isInside(real, canonical(vault)))
        return refuse(qtTrId("IDS_VAULT_MOVE_INSIDE_VAULT"));
    const QString target = folder + u'/' + ISApplicationInfo::bundleIdentifier();
    ISPrivateFiles::Status existing;
    // A copy that a move cut off is no vault: the move removes it first.
    if (!ISPrivateFiles::statNoFollow(target, &existing, nullptr) ||
        (existing.exists && !(existing.isFolder && isRegularFile(target + u'/' + markerName()))))
        return refuse(
            qtTrId("IDS_VAULT_MOVE_TARGET_HOLDS_VAULT").arg(QDir::toNativeSeparators(target)));
    return target;
}

// Every check comes before the first member is set, so a refusal leaves the state of the object as
// it was. True means only that the copy has begun; the result comes with finished().
bool ISVaultMover::moveTo(const QString &folderPath, QString *error)
{
    const auto refuse = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    // This has to come before the target is examined: it may clear away what an interrupted move
    // left there.
    if (!mayStart(error))
        return false;
    QString targetError;
    const QString target = targetVaultFolder(folderPath, &targetError);
    if (target.isEmpty())
        return refuse(targetError);
    const QString source = ISUserManager::databaseFilesDirectory();
    if (source.isEmpty())
        return refuse(qtTrId("IDS_FOLDER_CREATE_FAILED").arg(QDir::toNativeSeparators(source)));
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    // A catalogue kept elsewhere (the support folder, when the vault folder could not be made)
    // would not move, and the photos it lists would go with the old folder.
    if (main && main->persistentStoreCoordinator() &&
        !main->persistentStoreCoordinator()->storePath().startsWith(source + u'/'))
        return refuse(qtTrId("IDS_VAULT_MOVE_STORE_ELSEWHERE"));
    // The copy must hold every record that exists.
    if (main && main->hasChanges()) {
        ISError saveError;
        if (!main->save(&saveError))
            return refuse(qtTrId("IDS_VAULT_MOVE_SAVE_FAILED").arg(saveError.description));
    }

    // Two pairs with different uses: m_source and m_target are the vault folders themselves,
    // m_oldLocation and m_newLocation the folders that hold them. Choosing /b makes m_newLocation
    // /b and m_target the folder in it that bears the bundle identifier. Data location and
    // fileStorage work with the second pair.
    m_source = source;
    m_target = target;
    m_oldLocation = ISUserManager::dataLocation();
    m_newLocation = QDir::cleanPath(QDir(folderPath).absolutePath());
    return startCopy(false, error);
}

// Brings another vault to the default place. It shares the worker with moveTo, but the source
// stays and no data location is recorded.
bool ISVaultMover::copyIn(const QString &sourceVaultFolder, ISError *error)
{
    const auto refuse = [error](const QString &message) {
        if (error)
            *error = ISErrors::vaultError(ISErrors::VaultCopyNotBegun, message);
        return false;
    };
    if (QString message; !mayStart(&message))
        return refuse(message);
    const QString target = ISVaultFolders::defaultVaultFolder();
    const QString source = canonical(sourceVaultFolder);
    // Refused whichever of the two contains the other, because the copy would then hold itself or
    // lie around its source.
    if (source == canonical(target) || isInside(canonical(target), source) ||
        isInside(source, canonical(target)))
        return refuse(qtTrId("IDS_VAULT_MOVE_SAME_FOLDER"));
    // Unlike in moveTo, even a marked leftover refuses here; mayStart has just had its chance to
    // remove it.
    ISPrivateFiles::Status existing;
    if (!ISPrivateFiles::statNoFollow(target, &existing, nullptr) || existing.exists)
        return refuse(
            qtTrId("IDS_VAULT_MOVE_TARGET_HOLDS_VAULT").arg(QDir::toNativeSeparators(target)));
    m_source = source;
    m_target = target;
    // The default vault folder's parent need not exist yet; startCopy makes it.
    m_newLocation = QFileInfo(target).path();
    // Records of an older vault name their files by absolute paths under the source.
    m_oldLocation = QFileInfo(source).path();
    if (QString message; !startCopy(true, &message))
        return refuse(message);
    return true;
}

bool ISVaultMover::mayStart(QString *error)
{
    // The busy test must come first: while a move runs, the support marker is its own, and
    // finishInterruptedMove would act on the folders in use.
    if (m_running || ISVaultActivity::isBusy()) {
        if (error)
            *error = qtTrId("IDS_VAULT_MOVE_BUSY");
        return false;
    }
    QString leftError;
    // A leftover that cannot be cleared is logged and does not stop the new job.
    if (!finishInterruptedMove(&leftError))
        qCWarning(lcOperations, "ISVaultMover: an earlier move could not be finished: %s",
                  qPrintable(leftError));
    return true;
}

bool ISVaultMover::startCopy(bool copyIn, QString *error)
{
    // Kept for undo(), which puts both back if the record or the switch fails.
    m_previousRecord = ISVaultFolders::recordedDataLocation();
    m_previousVault = ISVaultFolders::recordedVaultFolder();
    m_copyIn = copyIn;
    m_targetMade = false;
    m_recorded = false;
    m_entries.clear();
    m_totalBytes = 0;
    // No real value is -1, so the first report of 0.0 gets through the filter in reportProgress.
    m_lastPermille = -1;
    m_cancelled.store(false);
    // Before anything of the copy exists, so that a crash leaves nothing unnamed.
    QString markerError;
    const QByteArray marker = markerContent(m_source, m_target, copyIn);
    // These run from left to right and stop at the first failure. Only the last one fills
    // markerError; the others end with the general message.
    if (marker.isEmpty() || (copyIn && !ISPrivateFiles::makeFolder(m_newLocation)) ||
        !ISPrivateFiles::writeAtomically(supportMarkerPath(true), marker, &markerError)) {
        if (error)
            *error = markerError.isEmpty() ? qtTrId("IDS_SETTINGS_WRITE_FAILED") : markerError;
        return false;
    }
    m_running = true;
    // Held until end() resets it, so it spans the worker, the switch and the removal of the old
    // folder.
    m_exclusive.emplace();
    reportProgress(0.0);
    // All members the worker reads are set before this line. From here until joinThread() the
    // entry list and the byte count belong to the worker.
    m_thread = std::thread([this] { runCopy(); });
    return true;
}

// Only raises the flag and returns at once. The worker tests it between entries and chunks and
// after the rewrite, and copyFinished tests it one last time.
void ISVaultMover::cancel()
{
    // Only read before the record: a Stop after it changes nothing.
    m_cancelled.store(true);
}

// Copy, Verify and Rewrite are run on the worker, the other steps on the object's thread, so a
// hook must cope with both.
void ISVaultMover::runStepHook(Step step) const
{
    if (m_stepHook)
        m_stepHook(step);
}

void ISVaultMover::reportProgress(double fraction)
{
    // Only a change of a whole thousandth is sent on: 0.1234 and 0.1239 both give 123, so the
    // second is dropped. This keeps a large vault from flooding the event queue with one call per
    // chunk.
    const int permille = int(std::clamp(fraction, 0.0, 1.0) * 1000.0);
    if (permille == m_lastPermille)
        return;
    m_lastPermille = permille;
    // The signal is emitted on the object's own thread; the worker's reports get there through the
    // event loop.
    if (QThread::currentThread() == thread())
        emit progressChanged(fraction);
    else
        QMetaObject::invokeMethod(
            this, [this, fraction] { emit progressChanged(fraction); }, Qt::QueuedConnection);
}

// --- Worker ---

void ISVaultMover::runCopy()
{
    QString message;
    // Each stage runs only if the one before it ended with Done, so message holds the reason of
    // the first failure.
    Outcome outcome = listVault(&message);
    if (outcome == Outcome::Done)
        outcome = copyVault(&message);
    if (outcome == Outcome::Done) {
        runStepHook(Step::Verify);
        outcome = verifyCopy(&message);
    }
    if (outcome == Outcome::Done) {
        runStepHook(Step::Rewrite);
        outcome = rewriteCatalogue(&message);
    }
    // rewriteCatalogue does not look at the flag, so a Stop during it is noticed here.
    if (outcome == Outcome::Done && isCancelled())
        outcome = Outcome::Stopped;
    // m_targetMade keeps a folder that something else put in this place from being removed.
    if (outcome != Outcome::Done && m_targetMade && !QDir(m_target).removeRecursively())
        qCWarning(lcOperations, "ISVaultMover: the partial copy %s could not be removed",
                  qPrintable(m_target));
    QMetaObject::invokeMethod(
        this, [this, outcome, message] { copyFinished(outcome, message); }, Qt::QueuedConnection);
}

ISVaultMover::Outcome ISVaultMover::listVault(QString *error)
{
    // Folders come before what they hold, so that the copy can make them in this order.
    QStringList pending{QString()};
    // Walks level by level with paths relative to the vault; the empty first one is the vault
    // folder itself. A vault with a folder a holding c, and a file b.jpg, gives a, b.jpg, a/c.
    while (!pending.isEmpty()) {
        const QString relative = pending.takeFirst();
        const QString folder = relative.isEmpty() ? m_source : m_source + u'/' + relative;
        const QFileInfo folderInfo(folder);
        // A folder that cannot be read would be left out of the copy without a word.
        if (!folderInfo.isReadable() || !folderInfo.isExecutable()) {
            *error = ISPrivateFiles::readError(folder, ISPrivateFiles::errorText(EACCES));
            return Outcome::Failed;
        }
        const QStringList names = QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            const QString childRelative = relative.isEmpty() ? name : relative + u'/' + name;
            const QString path = m_source + u'/' + childRelative;
            // What is neither a folder nor a regular file ends in the last branch and fails the
            // whole copy, instead of being left out unnoticed.
            ISPrivateFiles::Status status;
            int errorNumber = 0;
            if (!ISPrivateFiles::statNoFollow(path, &status, &errorNumber)) {
                *error = fileSystemError(path, errorNumber, false);
                return Outcome::Failed;
            }
            if (status.isFolder) {
                m_entries.append({childRelative, true, 0});
                pending.append(childRelative);
            } else if (status.isRegular) {
                // The store's shared-memory index belongs to the open connections; SQLite
                // makes it anew beside the copy. A marker of an earlier move is not the vault's.
                if (relative.isEmpty() &&
                    (name == storeFileName() + u"-shm"_s || name == markerName()))
                    continue;
                m_entries.append({childRelative, false, status.size});
                // The sum is the denominator of the progress shares; its accuracy does not matter
                // for the check of the copy, which looks at the sizes again.
                m_totalBytes += status.size;
            } else {
                *error =
                    qtTrId("IDS_VAULT_MOVE_ITEM_NOT_COPIED").arg(QDir::toNativeSeparators(path));
                return Outcome::Failed;
            }
        }
    }
    return Outcome::Done;
}

ISVaultMover::Outcome ISVaultMover::copyVault(QString *error)
{
    bool created = false;
    // What an earlier move cut off (targetVaultFolder let only such a copy through).
    if (isRegularFile(m_target + u'/' + markerName()) && !QDir(m_target).removeRecursively()) {
        *error = qtTrId("IDS_FOLDER_CREATE_FAILED").arg(QDir::toNativeSeparators(m_target));
        return Outcome::Failed;
    }
    if (!ISPrivateFiles::makeFolder(m_target, &created) || !created) {
        // Something took the place since it was checked: it is not ours to remove.
        *error = qtTrId("IDS_FOLDER_CREATE_FAILED").arg(QDir::toNativeSeparators(m_target));
        return Outcome::Failed;
    }
    // Set only after the folder was really created: from now on runCopy and the destructor may
    // remove it with everything in it.
    m_targetMade = true;
    // The copy's first file: a copy without it is never removed by anyone but this move.
    {
        const QString marker = m_target + u'/' + markerName();
        ISPrivateFiles::File file;
        int errorNumber = 0;
        // Written, synced and closed, and its folder synced, before the first file of the vault is
        // copied, so that a half-filled copy on disk can be recognised by its marker.
        if (!ISPrivateFiles::createExclusive(marker, 0600, &file, &errorNumber) ||
            !ISPrivateFiles::writeComplete(file, markerContent(m_source, m_target, m_copyIn),
                                           &errorNumber) ||
            !ISPrivateFiles::sync(file, &errorNumber) || !file.close(&errorNumber) ||
            !ISPrivateFiles::syncPath(m_target, &errorNumber)) {
            *error = fileSystemError(marker, errorNumber, true);
            return Outcome::Failed;
        }
    }
    runStepHook(Step::Copy);

    qint64 copied = 0;
    QStringList folders{m_target};
    for (const Entry &entry : std::as_const(m_entries)) {
        // A return from the middle of the loop leaves the partial files to runCopy, which removes
        // the whole target.
        if (isCancelled())
            return Outcome::Stopped;
        const QString from = m_source + u'/' + entry.relativePath;
        const QString to = m_target + u'/' + entry.relativePath;
        if (entry.isFolder) {
            // The target was new, so a folder that already exists in it was made by something
            // else, and the copy fails.
            if (!ISPrivateFiles::makeFolder(to, &created) || !created) {
                *error = qtTrId("IDS_FOLDER_CREATE_FAILED").arg(QDir::toNativeSeparators(to));
                return Outcome::Failed;
            }
            folders.append(to);
            continue;
        }
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly)) {
            *error = ISPrivateFiles::readError(from, in.errorString());
            return Outcome::Failed;
        }
        ISPrivateFiles::File out;
        int errorNumber = 0;
        // The copy does not take over the source's permissions: each file is made readable and
        // writable for its owner only.
        if (!ISPrivateFiles::createExclusive(to, 0600, &out, &errorNumber)) {
            *error = fileSystemError(to, errorNumber, true);
            return Outcome::Failed;
        }
        for (;;) {
            if (isCancelled())
                return Outcome::Stopped;
            const QByteArray chunk = in.read(kChunkSize);
            // read() gives an empty chunk both on an error and at the end of the file. Without
            // this test first, a failed read would pass for the end.
            if (in.error() != QFileDevice::NoError) {
                *error = ISPrivateFiles::readError(from, in.errorString());
                return Outcome::Failed;
            }
            if (chunk.isEmpty())
                break;
            if (!ISPrivateFiles::writeComplete(out, chunk, &errorNumber)) {
                *error = fileSystemError(to, errorNumber, true);
                return Outcome::Failed;
            }
            copied += chunk.size();
            // With 50 of 200 MB copied the bar stands at 0.35 * 0.25 = 0.0875. The test avoids a
            // division by zero when all listed files were empty.
            if (m_totalBytes > 0)
                reportProgress(kCopyShare * double(copied) / double(m_totalBytes));
        }
        if (!ISPrivateFiles::sync(out, &errorNumber) || !out.close(&errorNumber)) {
            *error = fileSystemError(to, errorNumber, true);
            return Outcome::Failed;
        }
    }
    // The files' names reach the disk through their folders, the vault folder's through the
    // chosen one.
    folders.append(m_newLocation);
    // Read backwards, the list starts with the chosen folder, appended last, and then goes from
    // the deepest folders up to the target.
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
        int errorNumber = 0;
        if (!ISPrivateFiles::syncPath(*folder, &errorNumber)) {
            *error = fileSystemError(*folder, errorNumber, true);
            return Outcome::Failed;
        }
    }
    return Outcome::Done;
}

// Reads the source a second time instead of relying on what the copy loop read, and compares both
// files by size and SHA-256. It must run before rewriteCatalogue, which changes the store in the
// copy on purpose.
ISVaultMover::Outcome ISVaultMover::verifyCopy(QString *error)
{
    qint64 verified = 0;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.isFolder)
            continue;
        const QString from = m_source + u'/' + entry.relativePath;
        const QString to = m_target + u'/' + entry.relativePath;
        const QString mismatch =
            qtTrId("IDS_VAULT_MOVE_VERIFY_FAILED").arg(QDir::toNativeSeparators(to));
        ISPrivateFiles::Status source;
        ISPrivateFiles::Status copy;
        // The source is examined again too: a file that was replaced or changed its size since it
        // was copied fails here, before anything is hashed.
        if (!ISPrivateFiles::statNoFollow(from, &source, nullptr) ||
            !ISPrivateFiles::statNoFollow(to, &copy, nullptr) || !source.isRegular ||
            !copy.isRegular || source.size != copy.size) {
            *error = mismatch;
            return Outcome::Failed;
        }
        QFile sourceFile(from);
        QFile copyFile(to);
        if (!sourceFile.open(QIODevice::ReadOnly)) {
            *error = ISPrivateFiles::readError(from, sourceFile.errorString());
            return Outcome::Failed;
        }
        if (!copyFile.open(QIODevice::ReadOnly)) {
            *error = ISPrivateFiles::readError(to, copyFile.errorString());
            return Outcome::Failed;
        }
        QCryptographicHash sourceHash(QCryptographicHash::Sha256);
        QCryptographicHash copyHash(QCryptographicHash::Sha256);
        qint64 read = 0;
        for (;;) {
            if (isCancelled())
                return Outcome::Stopped;
            const QByteArray a = sourceFile.read(kChunkSize);
            const QByteArray b = copyFile.read(kChunkSize);
            if (sourceFile.error() != QFileDevice::NoError) {
                *error = ISPrivateFiles::readError(from, sourceFile.errorString());
                return Outcome::Failed;
            }
            if (copyFile.error() != QFileDevice::NoError) {
                *error = ISPrivateFiles::readError(to, copyFile.errorString());
                return Outcome::Failed;
            }
            // The loop ends only when both files are at their end, so extra bytes in either one
            // still enter its hash.
            if (a.isEmpty() && b.isEmpty())
                break;
            sourceHash.addData(a);
            copyHash.addData(b);
            read += a.size();
            // Continues where the copy ended: halfway through the verification this gives 0.35 +
            // 0.6 * 0.5 = 0.65.
            if (m_totalBytes > 0)
                reportProgress(kCopyShare +
                               kVerifyShare * double(verified + read) / double(m_totalBytes));
        }
        // read counts the source's bytes, so a source that grew or shrank after its size was taken
        // is caught as well.
        if (read != source.size || sourceHash.result() != copyHash.result()) {
            *error = mismatch;
            return Outcome::Failed;
        }
        verified += read;
    }
    return Outcome::Done;
}

ISVaultMover::Outcome ISVaultMover::rewriteCatalogue(QString *error)
{
    const QString storePath = m_target + u'/' + storeFileName();
    // A vault without a catalogue file has no records to change, and addStore is not called on the
    // copy for it.
    const bool hasStore = std::any_of(m_entries.cbegin(), m_entries.cend(), [](const Entry &e) {
        return !e.isFolder && e.relativePath == storeFileName();
    });
    if (!hasStore)
        return Outcome::Done;
    {
        ISError storeError;
        const std::unique_ptr<ISPersistentStoreCoordinator> coordinator =
            ISPersistentStoreCoordinator::addStore(ISManagedObjectModel::hollowfernModel(),
                                                   storePath, &storeError);
        if (!coordinator) {
            *error = qtTrId("IDS_VAULT_MOVE_REWRITE_FAILED").arg(storeError.description);
            return Outcome::Failed;
        }
        // Declared after the coordinator and so destroyed before it; both are gone at the end of
        // this block, before the files are synced.
        ISManagedObjectContext context(coordinator.get());
        const std::optional<QList<ISManagedObject *>> records =
            context.executeFetchRequest({ISPhotoFile::entityName(), {}, 0}, &storeError);
        if (!records) {
            *error = qtTrId("IDS_VAULT_MOVE_REWRITE_FAILED").arg(storeError.description);
            return Outcome::Failed;
        }
        for (ISManagedObject *object : *records) {
            // The cast relies on the request above asking for ISPhotoFile's entity alone.
            auto *record = static_cast<ISPhotoFile *>(object);
            const QString payload = movedPath(record->filePath(), m_source, m_target);
            // Set only when the path differs, so records that name nothing under the old vault
            // folder are left untouched.
            if (payload != record->filePath())
                record->setFilePath(payload);
            const QString thumbnail = movedPath(record->fileThumbnail(), m_source, m_target);
            if (thumbnail != record->fileThumbnail())
                record->setFileThumbnail(thumbnail);
            // This field is compared as a whole with the folder that holds the vault, not with the
            // vault folder, hence the other pair of members.
            if (record->fileStorage() == m_oldLocation)
                record->setFileStorage(m_newLocation);
        }
        // One transaction: every record moves, or none does.
        if (context.hasChanges() && !context.save(&storeError)) {
            *error = qtTrId("IDS_VAULT_MOVE_REWRITE_FAILED").arg(storeError.description);
            return Outcome::Failed;
        }
    }
    // Closed: the write-ahead log is in the store file now.
    for (const QString &path : {storePath, storePath + u"-wal"_s, m_target}) {
        int errorNumber = 0;
        // The log may be gone once the store is closed, so missing files are passed over; the
        // target folder itself must be there and is always synced.
        if (path != m_target && !QFileInfo::exists(path))
            continue;
        if (!ISPrivateFiles::syncPath(path, &errorNumber)) {
            *error = fileSystemError(path, errorNumber, true);
            return Outcome::Failed;
        }
    }
    reportProgress(kCopyShare + kVerifyShare);
    return Outcome::Done;
}

// --- Main thread ---

void ISVaultMover::copyFinished(Outcome outcome, const QString &message)
{
    // The worker queued this call as its last act, so the wait is short. After the join its
    // results can be read here, and m_thread is free for the removal of the old folder.
    joinThread();
    // A Stop that came after the worker's last test still counts: nothing is recorded yet.
    if (outcome == Outcome::Done && isCancelled()) {
        if (!QDir(m_target).removeRecursively())
            qCWarning(lcOperations, "ISVaultMover: the copy %s could not be removed",
                      qPrintable(m_target));
        outcome = Outcome::Stopped;
    }
    if (outcome != Outcome::Done) {
        // A Stop is reported without a message, since it is not an error.
        end(false, outcome == Outcome::Stopped, outcome == Outcome::Stopped ? QString() : message);
        return;
    }

    if (m_copyIn) {
        runStepHook(Step::Commit);
        // The copy is whole from here on: nobody removes it any more.
        const QString copyMarker = m_target + u'/' + markerName();
        int errorNumber = 0;
        // Without its marker the copy no longer counts as removable in finishInterruptedMove;
        // syncing the folder makes the removal last through a crash. If either fails, the copy is
        // given up.
        if (!ISPrivateFiles::removeFile(copyMarker, &errorNumber) ||
            !ISPrivateFiles::syncPath(m_target, &errorNumber)) {
            const QString message = fileSystemError(copyMarker, errorNumber, true);
            if (!QDir(m_target).removeRecursively())
                qCWarning(lcOperations, "ISVaultMover: the copy %s could not be removed",
                          qPrintable(m_target));
            end(false, false, message);
            return;
        }
        // Nothing is recorded for a copy in; the flag is set so that the destructor does not
        // remove the finished copy.
        m_recorded = true;
        runStepHook(Step::Finish);
        reportProgress(1.0);
        end(true, false, QString());
        return;
    }

    runStepHook(Step::Record);
    // Set before the record is written: from this point the copy may be the vault, and the
    // destructor must leave it. undo() clears the flag once the old location is back.
    m_recorded = true;
    QString recordError;
    // The location is also read back, and a value other than the one just set counts as a failure.
    if (!ISUserManager::setDataLocation(m_newLocation, &recordError) ||
        ISUserManager::dataLocation() != m_newLocation) {
        undo(recordError.isEmpty() ? qtTrId("IDS_SETTINGS_WRITE_FAILED") : recordError);
        return;
    }

    runStepHook(Step::Switch);
    QString switchError;
    // The old folder is still whole here, so a failed switch can go back to it. Without a switcher
    // the move goes straight on.
    if (m_switcher && !m_switcher(m_target, &switchError)) {
        undo(switchError);
        return;
    }

    runStepHook(Step::RemoveOld);
    reportProgress(0.99);
    // From here there is no way back: the vault is in use at the target. The removal can take long
    // and so has a thread of its own; m_source stays unchanged because m_running refuses a new
    // job.
    m_thread = std::thread([this] {
        const bool removed = QDir(m_source).removeRecursively();
        QMetaObject::invokeMethod(
            this, [this, removed] { oldFolderRemoved(removed); }, Qt::QueuedConnection);
    });
}

void ISVaultMover::undo(const QString &message)
{
    QString restoreError;
    if (!ISVaultFolders::restoreDataLocation(m_previousRecord, &restoreError, m_previousVault))
        qCWarning(lcOperations, "ISVaultMover: %s", qPrintable(restoreError));
    // Only a copy that is not the recorded place may go.
    if (ISUserManager::dataLocation() == m_oldLocation) {
        m_recorded = false;
        if (!QDir(m_target).removeRecursively())
            qCWarning(lcOperations, "ISVaultMover: the copy %s could not be removed",
                      qPrintable(m_target));
    }
    end(false, false, message);
}

void ISVaultMover::oldFolderRemoved(bool removed)
{
    joinThread();
    runStepHook(Step::Finish);
    reportProgress(1.0);
    // An old folder that could not be removed entirely does not make the move fail: it is reported
    // as moved, with a message naming the folder.
    end(true, false,
        removed ? QString()
                : qtTrId("IDS_VAULT_MOVE_OLD_NOT_REMOVED").arg(QDir::toNativeSeparators(m_source)));
}

void ISVaultMover::end(bool moved, bool stopped, const QString &message)
{
    // The markers come first, while the members still describe this job. The running flag and
    // m_exclusive are let go before the signal, so that a slot connected to it can start another
    // move at once.
    removeMarkers(moved);
    m_running = false;
    m_exclusive.reset();
    emit finished(moved, stopped, message);
}

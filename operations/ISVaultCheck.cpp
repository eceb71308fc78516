/*
 * Compares the photo, album and membership records of a catalogue with the payload and thumbnail
 * files on disk, and later acts on the differences found. start() and startRepair() each hand a
 * body to run(), which executes it on one worker thread and posts progress and the result back to
 * the controller. check() only reads and returns a report; repair() takes that report, looks up
 * each record again, changes files and records, and saves its own context before startRepair()
 * saves the main one. m_thread doubles as the running flag, and ended() must clear it before
 * another run can begin.
 */
#include "operations/ISVaultCheck.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/MMUtility.h"
#include "operations/ISOperationsLog.h"
#include "operations/ISVaultActivity.h"
#include "platform/ISImageDecoder.h"
#include "platform/ISPrivateFiles.h"
#include "platform/ISThumbnailService.h"
#include "platform/ISTypeDatabase.h"
#include "vault/ISFileReference.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISUserManager.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSet>
#include <QThread>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

using Finding = ISVaultCheckFinding;

// What the check needs of a photo record, read once so that no record is held while files are
// read.
struct PhotoEntry
{
    // check() fills these fields by position from a braced list, so their order here and there
    // must stay the same.
    QString fileID;
    QString filePath;
    QString fileThumbnail;
    QString displayName;
    QString uti;
    // Compared with the number of deciphered bytes, so it is the length of the plain picture and
    // not of the enciphered file.
    qint64 size = 0;
    int format = ISMediaCipher::Older;
    int thumbnailFormat = ISMediaCipher::Older;
};

// A file's place with its folder's links resolved, so that a record's path and a listed file
// compare equal however the vault folder was reached. The file itself need not exist.
QString fileKey(const QString &path)
{
    // A record without a path gives an empty key. It matches no listed file, because a listed
    // file's key always holds a folder and a name.
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    // Only the folder is resolved, never the last component: if /a/link leads to /b, then
    // /a/link/X.ISF becomes /b/X.ISF, while a link X.ISF keeps its own name and is not taken for
    // its target. canonicalFilePath() is empty for a folder that does not exist, hence the
    // fallback to the unresolved one.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

// Every file of a folder (hidden ones and links too, no folders), by name.
QStringList folderFiles(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    // QDir::System adds links that lead nowhere and special files such as pipes, which would
    // otherwise be left out of the count and never show up as orphans.
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names)
        paths.append(dir.absoluteFilePath(name));
    return paths;
}

// Whether this machine decodes pictures of the type at all; a type it cannot decode is never
// called damaged for not decoding.
bool isDecodableType(const QString &uti)
{
    if (uti.isEmpty())
        return false;
    // Camera raw and the HEIF family are accepted before Qt's list is asked, since that list names
    // only what the installed image plugins read and the decoding here goes through
    // ISImageDecoder.
    if (ISTypeDatabase::conformsTo(uti, u"public.camera-raw-image"_s))
        return true;
    const QByteArray mime = ISTypeDatabase::mimeNameForTypeIdentifier(uti).toLatin1();
    if (mime == "image/heif" || mime == "image/heic" || mime == "image/avif")
        return true;
    // Built once, at the first call that gets this far; the initialisation of a local static is
    // thread-safe, so the worker may be the first to reach it.
    static const QList<QByteArray> supported = QImageReader::supportedMimeTypes();
    return !mime.isEmpty() && supported.contains(mime);
}

// A name that stays a file name inside the folder it is put in.
bool isPlainName(const QString &name)
{
    // Guards names made from catalogue text: "ABC" passes, while "a/b" or ".." would lead to
    // another place than the folder meant.
    return !name.isEmpty() && name != "."_L1 && name != ".."_L1 && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

// The canonical text of a UUID (upper case, no braces), or empty when the text is not one.
QString uuidText(const QString &text)
{
    // QUuid reads the text with or without braces and in either case, so different spellings of
    // one id end up equal. The null UUID counts as no id, just like text that does not parse.
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull())
        return {};
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// The name up to its first dot: the fileID of "<fileID>.ISF" and of a sealed copy's
// "<fileID>.sealed.ISF".
QString baseName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // A dot in first place does not count, so ".hidden" stays whole instead of becoming empty,
    // while "X.sealed.ISF" gives "X".
    const qsizetype dot = name.indexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// The enciphered thumbnail of the picture in `bytes`, written (atomically) to `path`: the picture
// decoded within 512 by 512, or the icon of its type, as the import makes it.
bool writeThumbnail(const QByteArray &bytes, const QString &uti, const QString &path,
                    ISMediaCipher::File &file, QString *error)
{
    // Callers need not check that the bytes are a picture: whatever does not decode falls through
    // to the icon, so only the TIFF step and the writing can fail.
    QImage image = ISImageDecoder::read(bytes, ISThumbnailService::kMaximumSide);
    if (image.isNull()) {
        image = ISThumbnailService::typeIconForTypeIdentifier(uti);
        // An icon within the limit keeps its size and is never enlarged. A larger one shrinks in
        // proportion: with a limit of 512, 1024 by 512 becomes 512 by 256.
        if (image.width() > ISThumbnailService::kMaximumSide ||
            image.height() > ISThumbnailService::kMaximumSide)
            image = image.scaled(ISThumbnailService::kMaximumSide, ISThumbnailService::kMaximumSide,
                                 Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const std::optional<QByteArray> tiff = ISThumbnailService::tiffData(image);
    if (!tiff) {
        if (error)
            *error = qtTrId("IDS_CHECK_THUMBNAIL_NOT_MADE");
        return false;
    }
    // `file` goes in with the id and purpose, and callers read its format afterwards to store it
    // in the record, so both must come from the same call.
    return ISMediaCipher::encipherDataToFile(*tiff, path, file, error);
}

// Why a file that was read whole gave no bytes: a sealed file failed its authentication, an
// older one did not decipher.
QString damageText(int format)
{
    return format == ISMediaCipher::Sealed ? qtTrId("IDS_CHECK_NOT_AUTHENTIC")
                                           : qtTrId("IDS_CHECK_DOES_NOT_DECIPHER");
}

// An orphan payload's bytes: sealed under the fileID its name carries, or of the older format.
std::optional<QByteArray> orphanBytes(const QString &path, int *format,
                                      QString *readError = nullptr)
{
    // The sealed form is tried first, and only when the name carries a UUID, because a sealed file
    // opens only under the id it was sealed with.
    ISMediaCipher::File file{uuidText(baseName(path)), ISMediaCipher::Purpose::Payload,
                             ISMediaCipher::Sealed};
    std::optional<QByteArray> bytes;
    if (!file.fileID.isEmpty())
        bytes = ISMediaCipher::decipherFile(path, file);
    // The fallback takes in both a name without a UUID and a sealed attempt that failed. Only this
    // second attempt fills `readError`, so an empty one means that the file was read but did not
    // decipher.
    if (!bytes) {
        file.format = ISMediaCipher::Older;
        bytes = ISMediaCipher::decipherFile(path, file, nullptr, readError);
    }
    // Set on failure too, when it says Older; it means something only together with returned
    // bytes.
    if (format)
        *format = file.format;
    return bytes;
}

// The detail of a file the system could not read.
QString notRead(const QString &reason)
{
    return qtTrId("IDS_CHECK_NOT_READ").arg(reason);
}

// Only a regular file right inside `folder` (links and ".." resolved) is the vault's to touch.
bool isInside(const QString &path, const QString &folder)
{
    // The status is that of the path itself, so a link is refused even when it leads to a regular
    // file inside the folder.
    ISPrivateFiles::Status status;
    if (path.isEmpty() || !ISPrivateFiles::statNoFollow(path, &status, nullptr) || !status.exists ||
        !status.isRegular)
        return false;
    // The parent must equal the folder, so a file in a subfolder is refused as well. The test for
    // an empty result keeps two folders that do not exist from comparing equal.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    return !canonicalFolder.isEmpty() &&
           QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() == canonicalFolder;
}

} // namespace

// --- Finding and report ---

QString ISVaultCheckFinding::kindText(Kind kind)
{
    // There is no default label, so that a compiler can warn when a new kind has no text here; a
    // value outside the enumeration gives an empty string.
    switch (kind) {
    case PayloadMissing:
        return qtTrId("IDS_CHECK_PAYLOAD_MISSING");
    case PayloadDamaged:
        return qtTrId("IDS_CHECK_PAYLOAD_DAMAGED");
    case PayloadUndecodable:
        return qtTrId("IDS_CHECK_PAYLOAD_UNDECODABLE");
    case ThumbnailMissing:
        return qtTrId("IDS_CHECK_THUMBNAIL_MISSING");
    case ThumbnailDamaged:
        return qtTrId("IDS_CHECK_THUMBNAIL_DAMAGED");
    case OrphanPayload:
        return qtTrId("IDS_CHECK_ORPHAN_PAYLOAD");
    case OrphanThumbnail:
        return qtTrId("IDS_CHECK_ORPHAN_THUMBNAIL");
    case CatalogueDamaged:
        return qtTrId("IDS_CHECK_CATALOGUE_DAMAGED");
    case MembershipPhotoMissing:
        return qtTrId("IDS_CHECK_MEMBERSHIP_PHOTO_MISSING");
    case MembershipAlbumMissing:
        return qtTrId("IDS_CHECK_MEMBERSHIP_ALBUM_MISSING");
    case PayloadUnreadable:
        return qtTrId("IDS_CHECK_PAYLOAD_UNREADABLE");
    case ThumbnailUnreadable:
        return qtTrId("IDS_CHECK_THUMBNAIL_UNREADABLE");
    case VaultKeyDamaged:
        return qtTrId("IDS_CHECK_VAULT_KEY_DAMAGED");
    case KeyFileMissing:
        return qtTrId("IDS_CHECK_KEY_FILE_MISSING");
    }
    return {};
}

QString ISVaultCheckFinding::text(bool withPaths) const
{
    // Empty fields are left out, so the same layout serves findings about photos, files, albums
    // and the catalogue. Without `withPaths` only the file name appears, which keeps the folder
    // out of the text.
    QStringList parts{kindText(kind)};
    if (!fileID.isEmpty())
        parts.append(fileID);
    if (!displayName.isEmpty())
        parts.append(u'"' + displayName + u'"');
    if (!albumID.isEmpty())
        parts.append(qtTrId("IDS_CHECK_ALBUM_ID").arg(albumID));
    if (!path.isEmpty())
        parts.append(withPaths ? path : QFileInfo(path).fileName());
    if (!detail.isEmpty())
        parts.append(u'(' + detail + u')');
    return parts.join(u"  "_s);
}

int ISVaultCheckReport::count(ISVaultCheckFinding::Kind kind) const
{
    return int(std::count_if(findings.cbegin(), findings.cend(),
                             [kind](const Finding &finding) { return finding.kind == kind; }));
}

int ISVaultCheckReport::repairableCount() const
{
    // These are the kinds repair() acts on without further consent. The sum is an upper limit: a
    // thumbnail finding is passed over there when the payload of the same photo is missing or
    // damaged.
    return count(Finding::ThumbnailMissing) + count(Finding::ThumbnailDamaged) +
           count(Finding::OrphanPayload) + count(Finding::MembershipPhotoMissing) +
           count(Finding::MembershipAlbumMissing);
}

int ISVaultCheckReport::removableCount() const
{
    // The kinds for which repair() removes the record, and only when the request says so. check()
    // gives a record at most one payload finding, so this counts records and not separate faults.
    return count(Finding::PayloadMissing) + count(Finding::PayloadDamaged);
}

QString ISVaultCheckReport::text(bool withPaths) const
{
    QStringList lines;
    lines.append(qtTrId("IDS_CHECK_REPORT_TITLE").arg(checkDate.toString(Qt::ISODate)));
    lines.append(qtTrId("IDS_CHECK_REPORT_COUNTS")
                     .arg(photoCount)
                     .arg(albumCount)
                     .arg(payloadFileCount)
                     .arg(thumbnailFileCount));
    // An error means that the check could not be made, so neither findings nor a verdict follow
    // it.
    if (!error.isEmpty()) {
        lines.append(error);
        return lines.join(u'\n') + u'\n';
    }
    if (stopped)
        lines.append(qtTrId("IDS_CHECK_REPORT_STOPPED"));
    if (findings.isEmpty()) {
        // A stopped check without findings has seen only part of the vault, so it must not be
        // reported as sound.
        if (!stopped)
            lines.append(qtTrId("IDS_CHECK_REPORT_SOUND"));
        return lines.join(u'\n') + u'\n';
    }
    lines.append(QString());
    // Casting the counter to Kind relies on the kinds running from 0 to kKindCount - 1 without
    // gaps; a kind outside that range would be missing from the summary, though still listed
    // below.
    for (int kind = 0; kind < Finding::kKindCount; ++kind) {
        const int n = count(Finding::Kind(kind));
        if (n > 0)
            lines.append(Finding::kindText(Finding::Kind(kind)) + u": "_s + QString::number(n));
    }
    lines.append(QString());
    for (const Finding &finding : findings)
        lines.append(finding.text(withPaths));
    return lines.join(u'\n') + u'\n';
}

// --- The controller ---

ISVaultCheck::ISVaultCheck(QObject *parent) : QObject(parent) {}

ISVaultCheck::~ISVaultCheck()
{
    // The wait is needed because the worker's callbacks hold `this`. Calls already posted to this
    // object are dropped by QObject's destructor, so no finished signal follows.
    if (m_thread) {
        m_thread->requestInterruption();
        m_thread->wait();
    }
}

std::optional<ISVaultCheck::Folders> ISVaultCheck::currentFolders(QString *error)
{
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    // The folders are those of the open vault, so without a catalogue there is nothing to name and
    // the caller gets an empty optional.
    if (!main || !main->persistentStoreCoordinator()) {
        if (error)
            *error = qtTrId("IDS_CHECK_NO_CATALOGUE");
        return std::nullopt;
    }
    Folders folders;
    folders.storePath = main->persistentStoreCoordinator()->storePath();
    folders.payloadFolder = ISUserManager::encryptedFileDirectory();
    folders.thumbnailFolder = ISUserManager::encryptedThumbnailDirectory();
    // Derived as the parent of the payload folder; repair() puts the folder for damaged files
    // there, beside the payloads and not among them.
    folders.vaultFolder = QFileInfo(folders.payloadFolder).absolutePath();
    return folders;
}

bool ISVaultCheck::start(const Folders &folders, QString *error)
{
    // The pointer stays set from run() until ended(), so a second run is refused even when the
    // worker is through but its result has not been delivered yet.
    if (m_thread) {
        if (error)
            *error = qtTrId("IDS_CHECK_RUNNING");
        return false;
    }
    if (!ISDataCenter::sharedISDataCenter()->mainManagedObjectContext()) {
        if (error)
            *error = qtTrId("IDS_CHECK_NO_CATALOGUE");
        return false;
    }
    // The folders are captured by value, because the body outlives this call and the caller's
    // reference.
    run([this, folders](const Worker &worker) {
        const ISVaultCheckReport report = check(folders, worker);
        QMetaObject::invokeMethod(
            this,
            [this, report] {
                // ended() comes before the signal, so a slot that reacts to the result can start a
                // repair or another check at once.
                ended();
                emit checkFinished(report);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool ISVaultCheck::startRepair(const Folders &folders, const ISVaultCheckReport &report,
                               const RepairRequest &request, QString *error)
{
    if (m_thread) {
        if (error)
            *error = qtTrId("IDS_CHECK_RUNNING");
        return false;
    }
    // Only a first test for a prompt refusal: repair() makes its own context on the worker and
    // reports the same problem if the catalogue is gone by then.
    if (!ISDataCenter::sharedISDataCenter()->mainManagedObjectContext()) {
        if (error)
            *error = qtTrId("IDS_CHECK_NO_CATALOGUE");
        return false;
    }
    // Report and request are copied into the body, so the caller may change or discard its own
    // while the repair runs.
    run([this, folders, report, request](const Worker &worker) {
        ISVaultRepairResult result = repair(folders, report, request, worker);
        // The inner lambda is mutable because a failed save of the main context is appended to its
        // copy of the result before that is sent out.
        QMetaObject::invokeMethod(
            this,
            [this, result]() mutable {
                ended();
                // The child's saves are merged by now (posted before this); the store file gets
                // them here.
                ISError saveError;
                // Asked for again instead of being carried over from the start, since this runs
                // later and the catalogue may have been closed in the meantime.
                ISManagedObjectContext *main =
                    ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
                if (!main)
                    result.failures.append(qtTrId("IDS_CHECK_NO_CATALOGUE"));
                else if (main->hasChanges() && !main->save(&saveError))
                    result.failures.append(saveError.description.isEmpty()
                                               ? qtTrId("IDS_CHECK_SAVE_FAILED")
                                               : saveError.description);
                emit repairFinished(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void ISVaultCheck::run(std::function<void(const Worker &)> body)
{
    // Held from before the thread starts until ended(), so the vault counts as in use even in the
    // gaps before the body begins and after it returns.
    m_activity.emplace();
    // The thread reaches this object only through posted calls; the destructor waits for it.
    m_thread.reset(QThread::create([this, body = std::move(body), hook = m_hook] {
        // The hook was copied into the closure on the calling thread, so the worker never reads
        // m_hook while someone sets it.
        QThread *thread = QThread::currentThread();
        Worker worker;
        // Without a hook the Worker's own default stays, and check() calls it untested.
        if (hook)
            worker.beforePhoto = hook;
        // Tied to this thread's interruption flag, which cancel() and the destructor set. The work
        // is never broken off; it ends where the loops ask.
        worker.isCancelled = [thread] { return thread->isInterruptionRequested(); };
        // Queued, so the signal is emitted on the controller's thread. Posted calls to one object
        // keep their order, so each progress report arrives before the result, which is posted
        // last.
        worker.progress = [this](qint64 done, qint64 total) {
            QMetaObject::invokeMethod(
                this, [this, done, total] { emit progressChanged(done, total); },
                Qt::QueuedConnection);
        };
        body(worker);
    }));
    m_thread->setObjectName(u"ISVaultCheck"_s);
    m_thread->start();
}

void ISVaultCheck::ended()
{
    // The result is posted from inside the body, so the thread may still be winding down here.
    // Destroying a QThread that still runs ends the program, so wait() has to come before reset().
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
    m_activity.reset();
}

void ISVaultCheck::cancel()
{
    // Only asks: the finished signal still comes, with `stopped` set if a loop saw the request in
    // time.
    if (m_thread)
        m_thread->requestInterruption();
}

// --- The check ---

ISVaultCheckReport ISVaultCheck::check(const Folders &folders, const Worker &worker)
{
    // Held until the function returns, on every path, so that records and files are compared in
    // one unchanging state.
    const ISVaultActivity::Exclusive exclusive;
    ISVaultCheckReport report;
    report.checkDate = QDate::currentDate();

    QStringList problems;
    QString unreadable;
    // Damage becomes a finding and the check goes on, since the photo records may still be
    // readable and the files are worth checking. If they cannot be read, the enumeration below
    // ends the check.
    if (!ISPersistentStoreCoordinator::checkIntegrity(folders.storePath, &problems, &unreadable)) {
        // A catalogue that cannot be read is not known to be damaged: the check cannot be made.
        if (!unreadable.isEmpty()) {
            report.error = qtTrId("IDS_CHECK_CATALOGUE_UNREADABLE").arg(unreadable);
            return report;
        }
        report.findings.append(
            {Finding::CatalogueDamaged, {}, {}, {}, folders.storePath, problems.join(u"; "_s)});
    }

    const std::unique_ptr<ISManagedObjectContext> context =
        ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
    if (!context) {
        report.error = qtTrId("IDS_CHECK_NO_CATALOGUE");
        return report;
    }
    QList<PhotoEntry> photos;
    QSet<QString> albumIDs;
    QList<std::pair<QString, QString>> memberships; // fileID, albumID
    ISError readError;
    // The three enumerations are joined by &&, so the first failure skips the rest and `readError`
    // belongs to it. A partial read must not go further: with records missing, good files would be
    // listed as orphans.
    const bool read =
        context->enumerate<ISPhotoFile>(
            [&photos, &folders](const ISPhotoFile &record) {
                // Under the folders checked, which need not be the open vault's.
                photos.append(
                    {record.fileID(),
                     ISFileReference::resolved(record.storedFilePath(), folders.payloadFolder),
                     ISFileReference::resolved(record.storedFileThumbnail(),
                                               folders.thumbnailFolder),
                     record.fileDisplayName(), record.fileUTI(), record.fileSize(),
                     record.fileFormat(), record.fileThumbnailFormat()});
                return true;
            },
            {}, &readError) &&
        context->enumerate<ISAlbum>(
            [&albumIDs](const ISAlbum &album) {
                albumIDs.insert(album.albumID());
                return true;
            },
            {}, &readError) &&
        context->enumerate<ISAlbumFile>(
            [&memberships](const ISAlbumFile &membership) {
                memberships.append({membership.fileID(), membership.albumID()});
                return true;
            },
            {}, &readError);
    if (!read) {
        report.error = qtTrId("IDS_CHECK_CATALOGUE_UNREADABLE")
                           .arg(readError.description.isEmpty() ? readError.failureReason
                                                                : readError.description);
        return report;
    }
    report.photoCount = photos.size();
    // Albums are gathered in a set, so this counts distinct ids.
    report.albumCount = albumIDs.size();
    report.membershipCount = memberships.size();

    const QStringList payloadFiles = folderFiles(folders.payloadFolder);
    const QStringList thumbnailFiles = folderFiles(folders.thumbnailFolder);
    report.payloadFileCount = payloadFiles.size();
    report.thumbnailFileCount = thumbnailFiles.size();

    QSet<QString> claimedPayloads;
    QSet<QString> claimedThumbnails;
    QSet<QString> photoIDs;
    for (const PhotoEntry &photo : std::as_const(photos)) {
        // Claims go by place, not by the id in the name. If a record names X.sealed.ISF and X.ISF
        // lies beside it, then X.ISF is an orphan although a photo X exists.
        claimedPayloads.insert(fileKey(photo.filePath));
        claimedThumbnails.insert(fileKey(photo.fileThumbnail));
        photoIDs.insert(photo.fileID);
    }
    QStringList orphanPayloads;
    QSet<QString> orphanPayloadNames;
    for (const QString &path : payloadFiles) {
        if (!claimedPayloads.contains(fileKey(path))) {
            orphanPayloads.append(path);
            // Kept so that the thumbnail of an orphan payload can be recognised further down by
            // the name the two share.
            orphanPayloadNames.insert(baseName(path));
        }
    }

    // One step for each photo, its thumbnail included, and one for each orphan payload: 10 photos
    // and 2 orphans give 12. Orphan thumbnails and memberships need no file read and add no steps.
    const qint64 total = photos.size() + orphanPayloads.size();
    qint64 done = 0;
    worker.progress(done, total);
    for (const PhotoEntry &photo : std::as_const(photos)) {
        worker.beforePhoto(done);
        // Asked before each photo, as reading and deciphering one is the longest stretch of work;
        // the findings made so far stay in the report.
        if (worker.isCancelled()) {
            report.stopped = true;
            return report;
        }
        const auto found = [&](Finding::Kind kind, const QString &path, const QString &detail) {
            report.findings.append({kind, photo.fileID, {}, photo.displayName, path, detail});
        };
        ISPrivateFiles::Status status;
        int errorNumber = 0;
        QString readError;
        // The order of this chain matters: each branch relies on what the earlier ones ruled out.
        // A path that cannot be examined is unreadable, not missing, because repair() may remove
        // the record of a missing or damaged payload but leaves an unreadable one alone.
        if (!photo.filePath.isEmpty() &&
            !ISPrivateFiles::statNoFollow(photo.filePath, &status, &errorNumber)) {
            found(Finding::PayloadUnreadable, photo.filePath,
                  notRead(ISPrivateFiles::errorText(errorNumber)));
        } else if (photo.filePath.isEmpty() || !status.exists || !status.isRegular) {
            // A link or a folder at the path counts as missing too, since only a regular file can
            // be the payload.
            found(Finding::PayloadMissing, photo.filePath, {});
        } else if (const std::optional<QByteArray> bytes = ISMediaCipher::decipherFile(
                       photo.filePath,
                       {photo.fileID, ISMediaCipher::Purpose::Payload, photo.format}, nullptr,
                       &readError);
                   !bytes) {
            // An empty reason means that the file was read but its contents did not decipher;
            // otherwise the system failed to deliver it, which says nothing about the contents.
            if (readError.isEmpty())
                found(Finding::PayloadDamaged, photo.filePath, damageText(photo.format));
            else
                found(Finding::PayloadUnreadable, photo.filePath, notRead(readError));
        } else if (bytes->size() != photo.size) {
            // The bytes deciphered but are not what the record describes: 900 bytes against a
            // recorded 1000 is damage, even if the picture might still decode.
            found(Finding::PayloadDamaged, photo.filePath,
                  qtTrId("IDS_CHECK_WRONG_SIZE").arg(bytes->size()).arg(photo.size));
        } else if (isDecodableType(photo.uti)) {
            // Reached only when the bytes deciphered and have the right length, so a failure here
            // is kept apart from damage, and repair() does not touch such a photo.
            QString decodeError;
            if (ISImageDecoder::read(*bytes, ISThumbnailService::kMaximumSide, &decodeError)
                    .isNull())
                found(Finding::PayloadUndecodable, photo.filePath, decodeError);
        }

        // Without this a reason left by the payload would make a thumbnail that merely fails to
        // decipher look unreadable. The thumbnail is examined whatever became of the payload, so
        // one photo can have two findings.
        readError.clear();
        if (!photo.fileThumbnail.isEmpty() &&
            !ISPrivateFiles::statNoFollow(photo.fileThumbnail, &status, &errorNumber)) {
            found(Finding::ThumbnailUnreadable, photo.fileThumbnail,
                  notRead(ISPrivateFiles::errorText(errorNumber)));
        } else if (photo.fileThumbnail.isEmpty() || !status.exists || !status.isRegular) {
            found(Finding::ThumbnailMissing, photo.fileThumbnail, {});
        } else if (const std::optional<QByteArray> tiff = ISMediaCipher::decipherFile(
                       photo.fileThumbnail,
                       {photo.fileID, ISMediaCipher::Purpose::Thumbnail, photo.thumbnailFormat},
                       nullptr, &readError);
                   !tiff) {
            if (readError.isEmpty())
                found(Finding::ThumbnailDamaged, photo.fileThumbnail,
                      damageText(photo.thumbnailFormat));
            else
                found(Finding::ThumbnailUnreadable, photo.fileThumbnail, notRead(readError));
        } else if (ISThumbnailService::imageFromTiffData(*tiff).isNull()) {
            // Deciphered but not a picture: counted as damaged, so that repair() makes it anew
            // from the payload.
            found(Finding::ThumbnailDamaged, photo.fileThumbnail,
                  qtTrId("IDS_CHECK_DOES_NOT_DECODE"));
        }
        worker.progress(++done, total);
    }

    for (const QString &path : std::as_const(orphanPayloads)) {
        if (worker.isCancelled()) {
            report.stopped = true;
            return report;
        }
        // Whether it can come back: only bytes that decipher make a photo.
        QString readError;
        // The bytes are thrown away; only whether they can be had matters here. repair() deciphers
        // the file again, as it may have changed since.
        const bool readable = orphanBytes(path, nullptr, &readError).has_value();
        // An empty detail marks an orphan that can be restored; otherwise it tells contents that
        // do not decipher from a file that could not be read.
        const QString detail = readable              ? QString()
                               : readError.isEmpty() ? qtTrId("IDS_CHECK_DOES_NOT_DECIPHER")
                                                     : notRead(readError);
        report.findings.append(
            {Finding::OrphanPayload, uuidText(baseName(path)), {}, {}, path, detail});
        worker.progress(++done, total);
    }
    // A thumbnail beside an orphan payload comes back with it; only one without is its own case.
    for (const QString &path : thumbnailFiles) {
        // With an orphan X.ISF in the payload folder, an unclaimed X.IST is not listed: restoring
        // the payload brings its own thumbnail.
        if (!claimedThumbnails.contains(fileKey(path)) &&
            !orphanPayloadNames.contains(baseName(path)))
            report.findings.append(
                {Finding::OrphanThumbnail, uuidText(baseName(path)), {}, {}, path, {}});
    }

    for (const auto &[fileID, albumID] : std::as_const(memberships)) {
        // One finding per membership, even when both the photo and the album are gone, because
        // repair() deletes the membership by its pair of ids in either case.
        if (!photoIDs.contains(fileID))
            report.findings.append({Finding::MembershipPhotoMissing, fileID, albumID, {}, {}, {}});
        else if (!albumIDs.contains(albumID))
            report.findings.append({Finding::MembershipAlbumMissing, fileID, albumID, {}, {}, {}});
    }
    return report;
}

// --- Repair ---

ISVaultRepairResult ISVaultCheck::repair(const Folders &folders, const ISVaultCheckReport &report,
                                         const RepairRequest &request, const Worker &worker)
{
    // check() let go of its own hold when it returned, so the vault may have changed in between.
    // That is why the cases below look up records and read files again instead of relying on the
    // report.
    const ISVaultActivity::Exclusive exclusive;
    ISVaultRepairResult result;
    const std::unique_ptr<ISManagedObjectContext> context =
        ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
    if (!context) {
        result.failures.append(qtTrId("IDS_CHECK_NO_CATALOGUE"));
        return result;
    }
    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    const auto fail = [&result](const Finding &finding, const QString &why) {
        result.failures.append(finding.text() + u": "_s + why);
    };

    // Photos whose payload is gone or damaged are removed (when confirmed), not given a
    // thumbnail.
    QSet<QString> payloadLost;
    // Gathered in a pass of its own, so that the thumbnail cases do not depend on the order of the
    // findings.
    for (const Finding &finding : report.findings)
        if (finding.kind == Finding::PayloadMissing || finding.kind == Finding::PayloadDamaged)
            payloadLost.insert(finding.fileID);

    const qint64 total = report.findings.size();
    qint64 done = 0;
    worker.progress(done, total);
    for (const Finding &finding : report.findings) {
        // The break leaves the loop, not the function: what was repaired up to here is still
        // saved, and restored photos still get their album.
        if (worker.isCancelled()) {
            result.stopped = true;
            break;
        }
        switch (finding.kind) {
        case Finding::ThumbnailMissing:
        case Finding::ThumbnailDamaged: {
            if (payloadLost.contains(finding.fileID))
                break;
            // The photo may have been deleted since the check, and then there is nothing to attach
            // a thumbnail to.
            ISPhotoFile *record = dataCenter->queryPhotoFile(finding.fileID, context.get());
            if (!record) {
                fail(finding, qtTrId("IDS_CHECK_RECORD_GONE"));
                break;
            }
            const std::optional<QByteArray> bytes = ISMediaCipher::decipherFile(
                record->filePath(),
                {record->fileID(), ISMediaCipher::Purpose::Payload, record->fileFormat()});
            if (!bytes) {
                fail(finding, qtTrId("IDS_CHECK_DOES_NOT_DECIPHER"));
                break;
            }
            // The id comes from the catalogue and is about to be a file name, so one such as "a/b"
            // is replaced by a new UUID. The thumbnail is still enciphered under the record's own
            // id.
            const QString name =
                isPlainName(finding.fileID) ? finding.fileID : MMUtility::createUUID();
            // A damaged thumbnail of the vault is replaced where it is (a sealed copy's name
            // differs from the fileID's), so none is left behind without a record.
            const QString path = isInside(record->fileThumbnail(), folders.thumbnailFolder)
                                     ? record->fileThumbnail()
                                     : QDir(folders.thumbnailFolder).filePath(name + u".IST"_s);
            QString error;
            ISMediaCipher::File file{record->fileID(), ISMediaCipher::Purpose::Thumbnail};
            if (!writeThumbnail(*bytes, record->fileUTI(), path, file, &error)) {
                fail(finding, error);
                break;
            }
            // The record changes only after the file is written, path and format together, because
            // deciphering needs the format that belongs to the file.
            record->setFileThumbnail(path);
            record->setFileThumbnailFormat(file.format);
            ++result.thumbnailsRebuilt;
            break;
        }
        case Finding::OrphanPayload: {
            int format = ISMediaCipher::Older;
            const std::optional<QByteArray> bytes = orphanBytes(finding.path, &format);
            if (!bytes) {
                fail(finding, qtTrId("IDS_CHECK_DOES_NOT_DECIPHER"));
                break;
            }
            // The id its name carries, unless a record has it already.
            QString id = uuidText(baseName(finding.path));
            // A name without a UUID, such as "IMG_1.ISF", gets a new id, and so does an id already
            // in the catalogue, since two records must not share one.
            if (id.isEmpty() || dataCenter->queryPhotoFile(id, context.get()))
                id = MMUtility::createUUID();
            // A sealed payload is bound to its id: under another one it is sealed again, and the
            // orphan goes only once its copy is whole.
            QString payload = QFileInfo(finding.path).absoluteFilePath();
            // An older payload is not bound to an id, so it stays where it is under any id, and
            // the record simply names its path.
            if (format == ISMediaCipher::Sealed && id != uuidText(baseName(finding.path))) {
                ISMediaCipher::File copy{id, ISMediaCipher::Purpose::Payload};
                const QString copyPath = QDir(folders.payloadFolder).filePath(id + u".ISF"_s);
                QString copyError;
                // On failure the orphan has not been touched and no record was made, so a later
                // repair can try again.
                if (!ISMediaCipher::encipherDataToFile(*bytes, copyPath, copy, &copyError)) {
                    fail(finding, copyError);
                    break;
                }
                // The record names the copy from now on; the old file left is only an orphan.
                int removeError = 0;
                if (!ISPrivateFiles::removeFile(payload, &removeError))
                    qCWarning(lcOperations, "ISVaultCheck: %s not removed (%s)",
                              qPrintable(payload),
                              qPrintable(ISPrivateFiles::errorText(removeError)));
                // From here on path and format describe the copy. Both go into the record below
                // and have to change together.
                payload = copyPath;
                format = copy.format;
            }
            // The type is found from the contents, since the file name carries at most an id and
            // nothing about the picture.
            const QMimeType mime = QMimeDatabase().mimeTypeForData(*bytes);
            const QString uti = ISTypeDatabase::typeIdentifierForMimeType(mime);
            const QString thumbnail = QDir(folders.thumbnailFolder).filePath(id + u".IST"_s);
            QString error;
            ISMediaCipher::File thumbnailFile{id, ISMediaCipher::Purpose::Thumbnail};
            // A failure is reported but does not stop the restoring: the photo comes back without
            // a thumbnail, which the next check lists as missing and a repair can rebuild.
            const bool hasThumbnail = writeThumbnail(*bytes, uti, thumbnail, thumbnailFile, &error);
            if (!hasThumbnail)
                fail(finding, error);
            auto *record = context->insertNewObject<ISPhotoFile>();
            if (!record) {
                fail(finding, qtTrId("IDS_CHECK_SAVE_FAILED"));
                break;
            }
            const QString suffix = mime.preferredSuffix();
            record->setFileID(id);
            record->setFileModificationDate(QFileInfo(finding.path).lastModified());
            // The plain length, which is what check() compares the deciphered bytes with.
            record->setFileSize(bytes->size());
            // The orphan holds no display name, so one is made from the id and the suffix of the
            // detected type: a JPEG becomes "<id>.jpg".
            record->setFileDisplayName(suffix.isEmpty() ? id : id + u'.' + suffix);
            record->setFileUTI(uti);
            record->setFileRating(0);
            record->setFileStorage(ISUserManager::dataLocation());
            if (hasThumbnail) {
                record->setFileThumbnail(thumbnail);
                record->setFileThumbnailFormat(thumbnailFile.format);
            }
            record->setFilePath(payload);
            record->setFileFormat(format);
            // Collected for the album step after the save, which gathers the restored photos in
            // one place.
            result.restoredFileIDs.append(id);
            break;
        }
        case Finding::MembershipPhotoMissing:
        case Finding::MembershipAlbumMissing: {
            // Fetched by both ids, so other memberships of the same photo or album stay.
            // Duplicates of the pair go together, and a pair removed since the check adds nothing
            // to the count.
            const QList<ISAlbumFile *> memberships =
                context->fetch<ISAlbumFile>(ISPredicate::equal(u"albumID"_s, finding.albumID) &&
                                            ISPredicate::equal(u"fileID"_s, finding.fileID));
            for (ISAlbumFile *membership : memberships)
                context->deleteObject(membership);
            result.membershipsRemoved += int(memberships.size());
            break;
        }
        case Finding::PayloadMissing:
        case Finding::PayloadDamaged: {
            // Losing a record takes the caller's explicit consent; without it the finding stays as
            // it is and is not counted as a failure.
            if (!request.removeRecords)
                break;
            ISPhotoFile *record = dataCenter->queryPhotoFile(finding.fileID, context.get());
            if (!record)
                break; // gone already
            // A damaged payload is kept, moved out of the payload folder, never deleted; so is
            // the thumbnail, which may be all that is left of the photo.
            const QString keep =
                QDir(folders.vaultFolder).filePath(QString::fromUtf16(kDamagedFolderName));
            // The rename refuses to replace, so a file kept earlier under the same name is not
            // overwritten; the move then fails with the system's reason. `error` must not be null.
            const auto keepAside = [&keep](const QString &path, QString *error) {
                int errorNumber = 0;
                if (ISPrivateFiles::makeFolders(keep, &errorNumber) &&
                    ISPrivateFiles::renameNoReplace(
                        path, QDir(keep).filePath(QFileInfo(path).fileName()), &errorNumber))
                    return true;
                *error = ISPrivateFiles::errorText(errorNumber);
                return false;
            };
            QString error;
            const QString payload = record->filePath();
            // A missing payload leaves nothing to move. For a damaged one the move comes before
            // any deletion, so if it fails the record survives and still names the file.
            if (finding.kind == Finding::PayloadDamaged) {
                if (!isInside(payload, folders.payloadFolder)) {
                    fail(finding, qtTrId("IDS_CHECK_NOT_IN_VAULT"));
                    break;
                }
                if (!keepAside(payload, &error)) {
                    fail(finding, error);
                    break;
                }
            }
            // A thumbnail that cannot be moved stays where it is, and shows in the next check.
            if (isInside(record->fileThumbnail(), folders.thumbnailFolder) &&
                !keepAside(record->fileThumbnail(), &error))
                fail(finding, error);
            // The memberships go with the record; left behind, each would turn up in the next
            // check as one whose photo is missing.
            const QList<ISAlbumFile *> memberships =
                context->fetch<ISAlbumFile>(ISPredicate::equal(u"fileID"_s, finding.fileID));
            for (ISAlbumFile *membership : memberships)
                context->deleteObject(membership);
            context->deleteObject(record);
            // Taken from the finding and not from the record, which has just been deleted.
            result.removedFileIDs.append(finding.fileID);
            break;
        }
        case Finding::PayloadUndecodable:
        case Finding::OrphanThumbnail:
        case Finding::CatalogueDamaged:
        case Finding::PayloadUnreadable:
        case Finding::ThumbnailUnreadable:
        case Finding::VaultKeyDamaged: // written again by the next unlock
        case Finding::KeyFileMissing:
            break; // nothing repair can do; the report says so
        }
        // Reached after each `break` in the switch, so findings that were skipped or failed count
        // as handled and the progress can reach its total.
        worker.progress(++done, total);
    }

    ISError saveError;
    // One save for all findings. Until it succeeds the record changes exist only in this context,
    // and a failure returns before an album is made for photos that were not stored.
    if (context->hasChanges() && !context->save(&saveError)) {
        result.failures.append(saveError.description.isEmpty() ? qtTrId("IDS_CHECK_SAVE_FAILED")
                                                               : saveError.description);
        return result;
    }
    if (!result.restoredFileIDs.isEmpty()) {
        // Without a name from the caller the album is called after the day of the check, so
        // repairs from one report share an album.
        result.albumName = request.albumName.isEmpty() ? report.checkDate.toString(Qt::ISODate)
                                                       : request.albumName;
        ISError albumError;
        if (ISAlbum *album = dataCenter->queryAlbum(result.albumName, context.get())) {
            result.albumID = album->albumID();
            // Tells the caller that the album was there before and may hold other photos than the
            // restored ones.
            result.albumCreatedBefore = true;
        } else if (const QString id = MMUtility::createUUID();
                   dataCenter->addAlbum(result.albumName, id, context.get(), &albumError))
            result.albumID = id;
        // An empty id means that the album could not be made; the || then skips the adding, and
        // both failures end in one message with the error of the call that failed.
        if (result.albumID.isEmpty() ||
            !dataCenter->addMediaToAlbum(result.albumID, result.restoredFileIDs, context.get(),
                                         &albumError)) {
            result.failures.append(
                qtTrId("IDS_CHECK_ALBUM_FAILED").arg(result.albumName, albumError.description));
            // An empty id tells the caller that there is no album to show. The photos themselves
            // were saved above and stay restored.
            result.albumID.clear();
        }
    }
    return result;
}

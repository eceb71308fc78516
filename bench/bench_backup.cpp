// A first and an incremental backup of a vault of 1,000 sealed photos (ISVaultBackup: snapshot,
// copy, read back and authenticate every file), set against `cp -a` and `rsync -a` of the same
// vault folder in the same run. Neither of those syncs what it writes nor checks it; the
// incremental round follows 20 new photos and 10 deleted.
//
// Usage: bench_backup [photos] [payload KiB]   (default 1000 photos of 512 KiB)
// Needs cp and rsync on the PATH.

#include "BenchPhotographs.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "operations/ISVaultBackup.h"
#include "platform/ISApplicationInfo.h"
#include "vault/ISKeyDerivation.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISUserManager.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <sodium.h>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Builds a vault in a temporary sandbox, times three ways of copying it, changes the vault and
// times them again. The photos come from addPhotos; backUp and runTool each return a Round, which
// main prints and whose ok flags decide the exit code. The sandbox home, the key parameters and
// the user are set up before the first file is sealed. This payload size is the one piece of state
// the helpers share, and main may change it only before addPhotos reads it.
int s_payloadBytes = 512 * 1024;

// Sealed photos as the import writes them: a payload and a thumbnail each, and a record.
QStringList addPhotos(ISManagedObjectContext *context, int count)
{
    // The caller learns of a failure by comparing the number of ids with the number asked for,
    // since every failure returns an empty list.
    QStringList ids;
    QByteArray payload(s_payloadBytes, Qt::Uninitialized);
    QByteArray thumbnail(24 * 1024, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        // Random bytes, new for each photo: no two files repeat each other, and nothing in this
        // benchmark decodes them as pictures.
        randombytes_buf(payload.data(), size_t(payload.size()));
        randombytes_buf(thumbnail.data(), size_t(thumbnail.size()));
        // The id is both the record's key and the stem of the two file names, which main relies on
        // when it deletes photos.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        ISMediaCipher::File payloadFile{id, ISMediaCipher::Purpose::Payload, ISMediaCipher::Sealed};
        ISMediaCipher::File thumbnailFile{id, ISMediaCipher::Purpose::Thumbnail,
                                          ISMediaCipher::Sealed};
        const QString payloadPath = ISUserManager::encryptedFileDirectory() + u'/' + id + u".ISF"_s;
        const QString thumbnailPath =
            ISUserManager::encryptedThumbnailDirectory() + u'/' + id + u".IST"_s;
        QString error;
        if (!ISMediaCipher::encipherDataToFile(payload, payloadPath, payloadFile, &error) ||
            !ISMediaCipher::encipherDataToFile(thumbnail, thumbnailPath, thumbnailFile, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return {};
        }
        // The record is made only once both files are written, so a saved record does not point at
        // a file that failed.
        auto *photo = context->insertNewObject<ISPhotoFile>();
        photo->setFileID(id);
        photo->setFilePath(payloadPath);
        photo->setFileThumbnail(thumbnailPath);
        photo->setFileSize(payload.size());
        photo->setFileDisplayName(u"IMG_%1.JPG"_s.arg(i, 5, 10, QChar(u'0')));
        photo->setFileUTI(u"public.jpeg"_s);
        // Read from the File values after the cipher calls, so the record holds the format that
        // stands there once the files are written.
        photo->setFileFormat(payloadFile.format);
        photo->setFileThumbnailFormat(thumbnailFile.format);
        ids.append(id);
    }
    // One save covers all the records, so a failed save loses the whole batch and is reported as
    // the empty list.
    return context->save() ? ids : QStringList();
}

// The outcome of one timed step. Only backUp fills in bytes; for cp and rsync main gets the volume
// from folderBytes or rsyncBytes. ok stays false until a step has proved its success.
struct Round
{
    double seconds = 0;
    qint64 bytes = 0;
    bool ok = false;
};

// Runs one backup to its end by waiting in a local event loop, so the time spans start() up to the
// finished signal. Calling it twice with the same folder is what gives main its incremental round.
Round backUp(const QString &folder)
{
    ISVaultBackup backup;
    Round round;
    QEventLoop loop;
    // Connected before start(), so the signal cannot be missed. quit() only ends a loop that is
    // already running, so finished has to arrive once exec() has been entered.
    QObject::connect(
        &backup, &ISVaultBackup::finished, &loop, [&](const ISVaultBackupResult &result) {
            round.ok = result.outcome == ISVaultBackupResult::Outcome::Done;
            round.bytes = result.bytesWritten;
            if (!round.ok)
                std::fprintf(stderr, "backup: %s %s\n", qPrintable(result.error.description),
                             qPrintable(result.problems.join(u"; "_s)));
            loop.quit();
        });
    QElapsedTimer timer;
    timer.start();
    ISError error;
    // A refused start returns at once with ok false and no time, instead of entering a loop that
    // only finished ends.
    if (!backup.start(folder, &error)) {
        std::fprintf(stderr, "backup: %s\n", qPrintable(error.description));
        return round;
    }
    loop.exec();
    round.seconds = double(timer.nsecsElapsed()) / 1e9;
    return round;
}

// Adds up file lengths, hidden files and subfolders included; the folders themselves and the
// rounding to disk blocks do not count.
qint64 folderBytes(const QString &folder)
{
    qint64 bytes = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        bytes += files.fileInfo().size();
    }
    return bytes;
}

// A program's wall time; its standard output in *output.
Round runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    Round round;
    // Waits without a time limit. A program that cannot be started makes waitForFinished return
    // false, so a missing tool ends as a failed round; the time includes starting the process.
    round.ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    round.seconds = double(timer.nsecsElapsed()) / 1e9;
    if (output)
        *output = process.readAllStandardOutput();
    if (!round.ok)
        std::fprintf(stderr, "%s: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
    return round;
}

// rsync's own count of the bytes of the files it sent.
qint64 rsyncBytes(const QByteArray &stats)
{
    // The digits may be grouped with commas or points, so both are removed: "1,234,567" becomes
    // 1234567. Without a match the result is -1, which no real count can be.
    const QRegularExpression transferred(u"Total transferred file size: ([0-9,.]+)"_s);
    const QRegularExpressionMatch match = transferred.match(QString::fromUtf8(stats));
    return match.hasMatch() ? match.captured(1).remove(u',').remove(u'.').toLongLong() : -1;
}

// Decimal megabytes, not MiB: 1000 payloads of 512 KiB are 524.3 MB.
double megabytes(qint64 bytes)
{
    return double(bytes) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    // Given in KiB: 256 makes 262144 bytes. atoi turns text that is no number into 0, which the
    // lower limit raises to 1 KiB.
    if (argc > 2)
        s_payloadBytes = std::max(1, std::atoi(argv[2])) * 1024;
    // Declared before the application and the store stack, so it is destroyed after them and
    // removes the folder when they are gone.
    QTemporaryDir sandbox;
    BenchPhotographs::useHomeIn(sandbox.path());
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    if (sodium_init() < 0)
        return 1;
    ISKeyDerivation::setParametersForTesting(ISKeyDerivation::Parameters{1024, 8, 1});
    QString error;
    if (!ISUserManager::sharedISUserManager().setUsername(u"bench"_s, u"bench-backup-pw"_s,
                                                          &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    auto stack = std::make_unique<ISStoreStack>(ISUserManager::databaseFilesDirectory(),
                                                ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack->managedObjectContext();
    if (!main)
        return 1;
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    const QStringList ids = addPhotos(main, count);
    if (ids.size() != count)
        return 1;
    const QString vault = ISUserManager::databaseFilesDirectory();
    const qint64 vaultBytes = folderBytes(vault);
    std::printf("vault: %d photos, %.1f MB\n", count, megabytes(vaultBytes));

    // Three targets side by side in the sandbox, so all three write to the same file system.
    const QString ours = sandbox.filePath(u"backup"_s);
    const QString copied = sandbox.filePath(u"cp"_s);
    const QString synced = sandbox.filePath(u"rsync"_s);
    const Round first = backUp(ours);
    // cp makes the target itself the copy only while the target does not exist; otherwise it would
    // put the vault in a folder inside it.
    const Round cpFirst = runTool(u"cp"_s, {u"-a"_s, vault, copied});
    QByteArray stats;
    // The slash after the source makes rsync copy the vault's contents straight into the target,
    // not a folder named after the vault.
    const Round rsyncFirst =
        runTool(u"rsync"_s, {u"-a"_s, u"--stats"_s, vault + u'/', synced + u'/'}, &stats);
    // Parsed now because the second rsync run overwrites stats.
    const qint64 rsyncFirstBytes = rsyncBytes(stats);

    // 20 new photos, 10 deleted (records first, then their files, as a deletion does).
    if (addPhotos(main, 20).size() != 20)
        return 1;
    for (int i = 0; i < 10; ++i) {
        // These ids come from the first batch, so the first round has already copied the photos
        // and the next one meets real deletions.
        ISPhotoFile *photo = ISDataCenter::sharedISDataCenter()->queryPhotoFile(ids[i], main);
        if (!photo)
            return 1;
        main->deleteObject(photo);
    }
    if (!main->save())
        return 1;
    for (int i = 0; i < 10; ++i) {
        QFile::remove(ISUserManager::encryptedFileDirectory() + u'/' + ids[i] + u".ISF"_s);
        QFile::remove(ISUserManager::encryptedThumbnailDirectory() + u'/' + ids[i] + u".IST"_s);
    }
    // With the default sizes the new photos bring about 11.0 MB of content before sealing: 20
    // times 512 KiB plus 24 KiB.
    const Round incremental = backUp(ours);
    // Cleared so that cp again makes a full copy at the same place. The removal is not timed, as
    // the clock starts inside runTool.
    QDir(copied).removeRecursively();
    const Round cpAgain = runTool(u"cp"_s, {u"-a"_s, vault, copied});
    // Without --delete the files of the ten deleted photos would stay in the target, and it would
    // no longer match the vault.
    const Round rsyncAgain = runTool(
        u"rsync"_s, {u"-a"_s, u"--delete"_s, u"--stats"_s, vault + u'/', synced + u'/'}, &stats);
    const qint64 rsyncAgainBytes = rsyncBytes(stats);

    std::printf(
        "first backup:       %7.2f s, %8.1f MB written (synced, read back, authenticated)\n",
        first.seconds, megabytes(first.bytes));
    std::printf("cp -a:              %7.2f s, %8.1f MB\n", cpFirst.seconds, megabytes(vaultBytes));
    std::printf("rsync -a:           %7.2f s, %8.1f MB\n", rsyncFirst.seconds,
                megabytes(rsyncFirstBytes));
    std::printf("incremental backup: %7.2f s, %8.1f MB written\n", incremental.seconds,
                megabytes(incremental.bytes));
    // The vault has changed since vaultBytes was taken, so this figure is measured on the copy
    // itself.
    std::printf("cp -a again:        %7.2f s, %8.1f MB\n", cpAgain.seconds,
                megabytes(folderBytes(copied)));
    std::printf("rsync -a --delete:  %7.2f s, %8.1f MB\n", rsyncAgain.seconds,
                megabytes(rsyncAgainBytes));
    // One failed round, a missing cp or rsync included, makes the exit code 1, though all the
    // figures are still printed.
    const bool ok =
        first.ok && incremental.ok && cpFirst.ok && rsyncFirst.ok && cpAgain.ok && rsyncAgain.ok;
    std::printf("RESULT ok=%d photos=%d vault_mb=%.1f first_s=%.2f first_mb=%.1f "
                "incremental_s=%.2f incremental_mb=%.1f cp_s=%.2f cp_again_s=%.2f rsync_s=%.2f "
                "rsync_mb=%.1f rsync_incremental_s=%.2f rsync_incremental_mb=%.1f\n",
                ok ? 1 : 0, count, megabytes(vaultBytes), first.seconds, megabytes(first.bytes),
                incremental.seconds, megabytes(incremental.bytes), cpFirst.seconds, cpAgain.seconds,
                rsyncFirst.seconds, megabytes(rsyncFirstBytes), rsyncAgain.seconds,
                megabytes(rsyncAgainBytes));
    // The shared data center still points at a context from the stack, which is destroyed when
    // main returns.
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    return ok ? 0 : 1;
}

// Kills imports at random moments and counts what each crash leaves behind: payload and
// thumbnail files that no record refers to, and records whose payload is missing, as seen after
// the vault has been opened again.
//
// Usage: bench_import_crash [rounds] [photos]   (default 24 rounds of 60 photos)
// Each round imports into an empty vault in a child process and kills it (SIGKILL) at a moment
// drawn uniformly from the time an uninterrupted import takes.

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "operations/ISImportController.h"
#include "operations/ISImportControllerDelegate.h"
#include "platform/ISApplicationInfo.h"
#include "vault/ISUserManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Runs as parent and child from one executable. The parent points HOME and the XDG variables at a
// temporary folder, writes the photos and times one undisturbed import, then in each round empties
// the vault, starts a child and inspects the folders. The two processes meet only through the
// inherited environment and the files on disk. A child has to be gone before the folders are read
// or emptied, which runChild ensures by waiting for its end.
QString storeFallback()
{
    return ISUserManager::applicationFilesDirectory();
}

// Child: imports every photo of the corpus into the vault and exits.
int importAll(const QString &corpus)
{
    ISStoreStack stack(ISUserManager::databaseFilesDirectory(), storeFallback());
    ISManagedObjectContext *main = stack.managedObjectContext();
    if (!main)
        return 2;
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    QList<QUrl> items;
    for (const QFileInfo &info : QDir(corpus).entryInfoList(QDir::Files, QDir::Name))
        items.append(QUrl::fromLocalFile(info.filePath()));
    {
        ISImportController controller;
        controller.import(items, false);
    }
    // The shared data centre outlives this function, so it lets go of the context before the local
    // stack is destroyed. The inner scope has already ended the controller.
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    return 0;
}

struct Leftovers
{
    int records = 0;
    int orphanPayloads = 0;
    int orphanThumbnails = 0;
    int recordsWithoutPayload = 0;
};

// Opens the vault as the application does and compares its records with its folders.
Leftovers inspect()
{
    Leftovers result;
    ISStoreStack stack(ISUserManager::databaseFilesDirectory(), storeFallback());
    ISManagedObjectContext *main = stack.managedObjectContext();
    if (!main)
        return result;
    QSet<QString> referenced;
    for (const ISPhotoFile *record : main->fetch<ISPhotoFile>()) {
        ++result.records;
        referenced.insert(record->filePath());
        // An empty path means no thumbnail and is not a reference. A thumbnail that is named but
        // missing is not counted anywhere.
        if (!record->fileThumbnail().isEmpty())
            referenced.insert(record->fileThumbnail());
        if (!QFileInfo(record->filePath()).isFile())
            ++result.recordsWithoutPayload;
    }
    const auto orphans = [&](const QString &folder) {
        int count = 0;
        // Paths are compared as plain strings, so a record must spell its path exactly as folder
        // plus file name does here, or a file in use counts as an orphan. Hidden entries are
        // listed so that dot-files count too; subfolders are not entered.
        for (const QFileInfo &info :
             QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            count += referenced.contains(info.filePath()) ? 0 : 1;
        return count;
    };
    result.orphanPayloads = orphans(ISUserManager::encryptedFileDirectory());
    result.orphanThumbnails = orphans(ISUserManager::encryptedThumbnailDirectory());
    return result;
}

// Deletes whatever folders ISUserManager names, so it must run only after main has redirected the
// environment.
void emptyVault()
{
    QDir(ISUserManager::databaseFilesDirectory()).removeRecursively();
    QDir(storeFallback()).removeRecursively();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tested before the sandbox is made: the child must keep the HOME it inherited, or the parent
    // would inspect a vault the child never touched.
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) {
        QGuiApplication app(argc, argv);
        ISApplicationInfo::applyToApplication();
        return importAll(QString::fromLocal8Bit(argv[2]));
    }
    // atoi gives 0 for text that is not a number, so "abc", 0 and -5 all become 1.
    const int rounds = argc > 1 ? qMax(1, std::atoi(argv[1])) : 24;
    const int photos = argc > 2 ? qMax(1, std::atoi(argv[2])) : 60;

    // A vault of its own, inherited by the children: nothing of the user's is touched.
    QTemporaryDir sandbox;
    const QByteArray root = sandbox.path().toUtf8();
    qputenv("HOME", root + "/home");
    qputenv("XDG_DATA_HOME", root + "/home/.local/share");
    qputenv("XDG_CONFIG_HOME", root + "/home/.config");
    qputenv("XDG_CACHE_HOME", root + "/home/.cache");
    qputenv("XDG_STATE_HOME", root + "/home/.local/state");
    qputenv("XDG_RUNTIME_DIR", root + "/run");
    QDir().mkpath(sandbox.filePath(u"run"_s));
    QFile::setPermissions(sandbox.filePath(u"run"_s),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();

    const QString corpus = sandbox.filePath(u"corpus"_s);
    QDir().mkpath(corpus);
    for (int i = 0; i < photos; ++i) {
        QImage image(2400, 1600, QImage::Format_RGB32);
        // Seeded with the index, so a photo has the same pixels in every run. Red is shifted by 13
        // per photo: photo 1 at x = 250 gives 263 % 256 = 7. The noise in blue compresses poorly
        // and keeps the files large.
        QRandomGenerator noise{quint32(i)};
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x + i * 13) % 256, (y * 3) % 256, int(noise.bounded(256)));
        }
        image.save(QDir(corpus).filePath(u"IMG_%1.jpg"_s.arg(i, 4, 10, QLatin1Char('0'))), "JPG",
                   90);
    }

    const auto runChild = [&](qint64 killAfterMs) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {u"--child"_s, corpus});
        if (!child.waitForStarted())
            return false;
        // A negative limit means no kill. A child that ends before its limit falls through and is
        // judged by its exit code.
        if (killAfterMs >= 0 && !child.waitForFinished(int(killAfterMs))) {
            child.kill(); // SIGKILL
            // kill() only sends the signal; without this wait the child might still be writing
            // while the vault is inspected.
            child.waitForFinished(-1);
            return true;
        }
        child.waitForFinished(-1);
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    };

    emptyVault();
    QElapsedTimer timer;
    timer.start();
    if (!runChild(-1)) {
        std::fprintf(stderr, "an uninterrupted import failed\n");
        return 1;
    }
    // Includes the child's start and exit, so an early kill can land before the first photo is
    // touched.
    const qint64 fullMs = timer.elapsed();
    const Leftovers full = inspect();
    std::printf("Uninterrupted: %d records in %lld ms\n", full.records, fullMs);

    // The fixed seed repeats the same draws, but the moments still scale with fullMs. With 3000 ms
    // they fall between 0 and 2999.
    QRandomGenerator moments(20240609);
    int totalOrphans = 0;
    int worstOrphans = 0;
    int totalMissing = 0;
    for (int round = 0; round < rounds; ++round) {
        emptyVault();
        const qint64 at = qint64(moments.bounded(quint32(fullMs)));
        // The result is ignored, as an import that finishes before its moment is a valid round
        // too.
        runChild(at);
        const Leftovers left = inspect();
        const int orphans = left.orphanPayloads + left.orphanThumbnails;
        totalOrphans += orphans;
        totalMissing += left.recordsWithoutPayload;
        worstOrphans = qMax(worstOrphans, orphans);
        std::printf("kill at %5lld ms: %2d records, %2d payloads and %2d thumbnails without a "
                    "record, %d records without a payload\n",
                    at, left.records, left.orphanPayloads, left.orphanThumbnails,
                    left.recordsWithoutPayload);
    }
    std::printf("RESULT rounds=%d photos=%d orphan_files=%d worst_round=%d "
                "records_without_payload=%d\n",
                rounds, photos, totalOrphans, worstOrphans, totalMissing);
    // Leftovers are reported, not judged: they do not change the exit code.
    return 0;
}

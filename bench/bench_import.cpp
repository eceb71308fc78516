// Imports a corpus of 12-megapixel photographs into a temporary vault through the import
// controller, first in a vault without a vault key (the in-place cipher) and then with one (sealed
// files), and, when vipsthumbnail and openssl are installed, times a reference pipeline of
// those tools on the same files (four at a time); then imports a corpus of the same photographs
// as HEIC (written with libheif's HEVC encoder, one image per file, not tiled as phones do).
// The HEIC import's goal: at least 8 cores busy on average over its wall time (CPU time over wall
// time) on a 15-core machine, within the import's memory bound. Others' work on the machine lowers
// the figures: the load average is printed with them.
//
// Usage: bench_import [file count] [HEIC file count]   (default 40 and 20)
// HF_BENCH_CORPUS=<folder> keeps the corpora there between runs (they are made when missing).

#include "BenchPhotographs.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISStoreStack.h"
#include "operations/ISImportController.h"
#include "operations/ISImportControllerDelegate.h"
#include "platform/ISApplicationInfo.h"
#include "tests/ISCameraFixtures.h"
#include "vault/ISMediaKey.h"
#include "vault/ISUserManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

using BenchPhotographs::kHeight;
using BenchPhotographs::kWidth;
using BenchPhotographs::photograph;

// The peak memory of the HEIC import when each photo decoded on one thread, eight photos at a
// time (measured on a 15-core machine): what the import may take, whatever runs faster.
constexpr int kHeicPeakBoundMB = 826;
constexpr int kHeicCoresGoal = 8;

double loadAverage()
{
    double load = -1.0;
    return getloadavg(&load, 1) == 1 ? load : -1.0;
}

// Pads the index to four digits: 7 gives IMG_0007.jpg or IMG_0007.heic. The child that writes the
// corpus and the parent that reads it both take their names from here, so they agree.
QString corpusName(int index, bool heic = false)
{
    return u"IMG_%1.%2"_s.arg(index, 4, 10, QLatin1Char('0')).arg(heic ? u"heic"_s : u"jpg"_s);
}

// False when the encoder returns nothing, the file does not open, or fewer bytes are written than
// were encoded.
bool writeHeic(const QString &path, const QImage &image)
{
    // libheif's default quality: files about the size a phone writes.
    const QByteArray bytes = ISCameraFixture::heifBytes(image, heif_compression_HEVC, 1, 50);
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Child mode: writes the corpus, two pictures at a time.
int generate(const QString &folder, int count, bool heic)
{
    QList<int> indexes;
    for (int i = 0; i < count; ++i)
        indexes.append(i);
    // blockingMap runs on the global pool, so this is what holds it to two pictures at a time.
    // Each uncompressed picture takes 4000 * 3000 * 3 = 36 MB.
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    // Atomic because the pool's threads may report failures at the same time. A failure does not
    // stop the other pictures; it only turns the exit code into 1.
    std::atomic<bool> ok{true};
    QtConcurrent::blockingMap(indexes, [&](int index) {
        const QString path = QDir(folder).filePath(corpusName(index, heic));
        if (!(heic ? writeHeic(path, photograph(index)) : photograph(index).save(path, "JPG", 92)))
            ok.store(false);
    });
    return ok.load() ? 0 : 1;
}

// Adds user and system time: 2.7 s and 1.6 s give 4.3. For RUSAGE_SELF that covers all threads of
// the process; for RUSAGE_CHILDREN only children that have ended and been waited for.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A high-water mark in KiB on Linux, divided down to MiB. It cannot fall, so the moment of the
// call decides which work it covers.
double peakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Keeps the number of imported files from the finished call; -1 means that the call has not come.
class Delegate final : public ISImportControllerDelegate
{
public:
    void importFinished(ISImportController *controller) override
    {
        imported = int(controller->result().size());
    }
    int imported = -1;
};

// vipsthumbnail to a 512-pixel LZW TIFF, then openssl over the thumbnail and the photo.
bool referenceFile(const QString &vips, const QString &openssl, const QString &photo,
                   const QString &outFolder)
{
    // Each photo has its own base name, so the jobs running side by side do not write to the same
    // output files.
    const QString base = QDir(outFolder).filePath(QFileInfo(photo).completeBaseName());
    const QString key = u"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"_s;
    const QString iv = u"00000000000000000000000000000000"_s;
    // Waits without a time limit and needs no event loop, so it works on a pool thread. A program
    // that cannot start, crashes or returns a nonzero code counts as failed.
    const auto run = [](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    const QString thumbnail = base + u".tif"_s;
    // The order matters: the first openssl call reads the thumbnail that vipsthumbnail has just
    // written. A failed step skips the rest.
    return run(vips, {photo, u"-s"_s, u"512"_s, u"-o"_s, thumbnail + u"[compression=lzw]"_s}) &&
           run(openssl, {u"enc"_s, u"-aes-256-cbc"_s, u"-K"_s, key, u"-iv"_s, iv, u"-in"_s,
                         thumbnail, u"-out"_s, base + u".IST"_s}) &&
           run(openssl, {u"enc"_s, u"-aes-256-cbc"_s, u"-K"_s, key, u"-iv"_s, iv, u"-in"_s, photo,
                         u"-out"_s, base + u".ISF"_s});
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && (qstrcmp(argv[1], "--generate") == 0 || qstrcmp(argv[1], "--heic") == 0)) {
        QCoreApplication app(argc, argv);
        return generate(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                        qstrcmp(argv[1], "--heic") == 0);
    }
    const int count = argc > 1 ? qMax(1, std::atoi(argv[1])) : 40;
    const int heicCount = argc > 2 ? qMax(1, std::atoi(argv[2])) : 20;

    // A vault of its own: nothing of the user's is read or written.
    QTemporaryDir sandbox;
    BenchPhotographs::useHomeIn(sandbox.path());
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();

    const QString kept = qEnvironmentVariable("HF_BENCH_CORPUS");
    const QString corpus = kept.isEmpty() ? sandbox.filePath(u"corpus"_s) : kept;
    QDir().mkpath(corpus);
    const bool complete = QFileInfo::exists(QDir(corpus).filePath(corpusName(count - 1)));
    if (!complete)
        std::printf("Generating %d photographs of %dx%d...\n", count, kWidth, kHeight);
    std::fflush(stdout);
    // In a child process, so that the peak memory below is the import's.
    if (!complete && QProcess::execute(QCoreApplication::applicationFilePath(),
                                       {u"--generate"_s, corpus, QString::number(count)}) != 0) {
        std::fprintf(stderr, "could not write the corpus\n");
        return 1;
    }
    QStringList files;
    qint64 bytes = 0;
    QList<QUrl> items;
    for (int i = 0; i < count; ++i) {
        files.append(QDir(corpus).filePath(corpusName(i)));
        bytes += QFileInfo(files.constLast()).size();
        items.append(QUrl::fromLocalFile(files.constLast()));
    }
    const double megabytes = double(bytes) / 1e6;
    std::printf("Corpus: %d files, %.1f MB (%.1f MB each on average)\n", count, megabytes,
                megabytes / count);

    ISStoreStack stack(ISUserManager::databaseFilesDirectory(), sandbox.filePath(u"store"_s));
    ISManagedObjectContext *main = stack.managedObjectContext();
    if (!main) {
        std::fprintf(stderr, "no store\n");
        return 1;
    }
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);

    QElapsedTimer timer;
    struct Run
    {
        int imported = -1;
        double seconds = 0.0;
        double cpu = 0.0;
    };
    const auto importAll = [&timer](const QList<QUrl> &urls) {
        Delegate delegate;
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        timer.start();
        {
            ISImportController controller;
            controller.setDelegate(&delegate);
            controller.import(urls, false);
        }
        return Run{delegate.imported, double(timer.nsecsElapsed()) / 1e9,
                   cpuSeconds(RUSAGE_SELF) - cpuBefore};
    };
    // The in-place cipher of a vault without a vault key, then the sealed files of one with it.
    const Run cbcRun = importAll(items);
    std::printf("Import, in-place cipher: %d of %d files in %.2f s, CPU %.3f s per photo\n",
                cbcRun.imported, count, cbcRun.seconds, cbcRun.cpu / count);
    ISUserManager::sharedISUserManager();
    ISSecretBytes vaultKey(ISMediaKey::kLength);
    QRandomGenerator::securelySeeded().fillRange(reinterpret_cast<quint32 *>(vaultKey.data()),
                                                 ISMediaKey::kLength / 4);
    ISMediaKey::setVaultKeyRequired(true);
    if (!ISMediaKey::install(vaultKey))
        qFatal("the vault key is not installed");
    const Run jpegRun = importAll(items);
    std::printf("Import, sealed: %d of %d files in %.2f s, CPU %.3f s per photo: CPU %.3fx, "
                "wall %.3fx of the in-place cipher's\n",
                jpegRun.imported, count, jpegRun.seconds, jpegRun.cpu / count,
                jpegRun.cpu / cbcRun.cpu, jpegRun.seconds / cbcRun.seconds);
    const double ours = jpegRun.seconds;
    const double rss = peakRssMB();
    const double filesPerSecond = count / ours;
    std::printf("Import: %d of %d files in %.2f s: %.2f files/s, %.1f MB/s, CPU %.2f s, peak RSS "
                "%.0f MB\n",
                jpegRun.imported, count, ours, filesPerSecond, megabytes / ours, jpegRun.cpu, rss);

    // The same photographs as HEIC.
    if (!QFileInfo::exists(QDir(corpus).filePath(corpusName(heicCount - 1, true)))) {
        std::printf("Generating %d HEIC photographs of %dx%d...\n", heicCount, kWidth, kHeight);
        std::fflush(stdout);
        if (QProcess::execute(QCoreApplication::applicationFilePath(),
                              {u"--heic"_s, corpus, QString::number(heicCount)}) != 0) {
            std::fprintf(stderr, "could not write the HEIC corpus\n");
            return 1;
        }
    }
    QList<QUrl> heicItems;
    qint64 heicBytes = 0;
    for (int i = 0; i < heicCount; ++i) {
        const QString file = QDir(corpus).filePath(corpusName(i, true));
        heicBytes += QFileInfo(file).size();
        heicItems.append(QUrl::fromLocalFile(file));
    }
    const Run heicRun = importAll(heicItems);
    const double heicFilesPerSecond = heicCount / heicRun.seconds;
    // The JPEG imports before it peak far lower: this is the HEIC import's peak.
    const double heicPeak = peakRssMB();
    std::printf("HEIC import: %d of %d files (%.1f MB each on average) in %.2f s: %.2f files/s, "
                "CPU %.2f s, %.1f cores busy, peak RSS of both imports %.0f MB (load %.1f)\n",
                heicRun.imported, heicCount, double(heicBytes) / 1e6 / heicCount, heicRun.seconds,
                heicFilesPerSecond, heicRun.cpu, heicRun.cpu / heicRun.seconds, heicPeak,
                loadAverage());
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);

    QString ratio = u"none"_s;
    const QString vips = QStandardPaths::findExecutable(u"vipsthumbnail"_s);
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
    if (!vips.isEmpty() && !openssl.isEmpty()) {
        const QString out = sandbox.filePath(u"reference"_s);
        QDir().mkpath(out);
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        std::atomic<int> failures{0};
        const double childCpuBefore = cpuSeconds(RUSAGE_CHILDREN);
        timer.restart();
        for (const QString &file : std::as_const(files))
            pool.start([&, file] {
                if (!referenceFile(vips, openssl, file, out))
                    ++failures;
            });
        pool.waitForDone();
        const double reference = double(timer.nsecsElapsed()) / 1e9;
        const double referenceCpu = cpuSeconds(RUSAGE_CHILDREN) - childCpuBefore;
        std::printf("Reference (vipsthumbnail + openssl, 4 at a time): %.2f s, %.2f files/s, "
                    "CPU %.2f s%s\n",
                    reference, count / reference, referenceCpu,
                    failures.load() ? " (with failures)" : "");
        if (!failures.load())
            ratio = QString::number(ours / reference, 'f', 3);
    } else {
        std::printf("Reference pipeline skipped: vipsthumbnail or openssl not installed\n");
    }
    // Cores busy on average: the CPU time over the wall time.
    std::printf("RESULT import_vs_reference=%s files_per_s=%.2f peak_rss_mb=%.0f "
                "heic_files_per_s=%.2f heic%d_cores_busy=%.1f heic%d_cores_goal=%d peak_mb=%.0f "
                "peak_bound_mb=%d jpeg_cores_busy=%.1f cores=%d sealed_cpu_vs_cbc=%.3f "
                "sealed_wall_vs_cbc=%.3f load=%.1f\n",
                qPrintable(ratio), filesPerSecond, rss, heicFilesPerSecond, heicCount,
                heicRun.cpu / heicRun.seconds, heicCount, kHeicCoresGoal, heicPeak,
                kHeicPeakBoundMB, jpegRun.cpu / jpegRun.seconds, QThread::idealThreadCount(),
                jpegRun.cpu / cbcRun.cpu, jpegRun.seconds / cbcRun.seconds, loadAverage());
    return jpegRun.imported == count && cbcRun.imported == count && heicRun.imported == heicCount
               ? 0
               : 1;
}

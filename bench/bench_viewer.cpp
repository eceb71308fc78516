// Times the preview on 12-megapixel photographs imported into a temporary vault, offscreen:
// a cached next photo until it is painted, an uncached photo deciphered and decoded against the
// plain file decoded in memory by Qt's JPEG plugin, an uncached photo opened in the preview
// until its first and its final frame at the view's size against libjpeg-turbo's full decode of
// the plain file, frames after a zoom step and during a pan
// at fit, 1.0 and 3.0 (upright and turned), the most images the cache held while stepping, and
// the main thread's longest stall (a heartbeat timer's longest gap) while stepping through
// uncached photos, the JPEGs and one HEIC of the same size.
//
// Usage: bench_viewer [photo count] [steps]   (defaults 8 and 30)
// HF_BENCH_CORPUS=<folder> keeps the corpus there between runs (it is made when missing).

#include "BenchPhotographs.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "catalogue/MMImageCache.h"
#include "operations/ISImportController.h"
#include "operations/ISImportControllerDelegate.h"
#include "platform/ISApplicationInfo.h"
#include "tests/ISCameraFixtures.h"
#include "vault/ISUserManager.h"
#include "viewer/MMImageView.h"
#include "viewer/ui/ISPreviewViewController.h"
#include "viewer/ui/MMImageClip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <sys/resource.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

using BenchPhotographs::kHeight;
using BenchPhotographs::kWidth;
using BenchPhotographs::photograph;

// Index 7 gives IMG_0007.jpg. The padding to four digits makes name order equal index order up to
// 9999, and main relies on that when it sorts the imported items by name and pairs item i with
// file i.
QString corpusName(int index)
{
    return u"IMG_%1.jpg"_s.arg(index, 4, 10, QLatin1Char('0'));
}

// Sorts after the JPEGs.
const QString kHeicName = u"IMG_HEIC.heic"_s;

// Child mode: writes the corpus, two pictures at a time, and the HEIC when this libheif can.
int generate(const QString &folder, int count)
{
    QList<int> indexes;
    for (int i = 0; i < count; ++i)
        indexes.append(i);
    if (ISCameraFixture::hasHeifEncoder(heif_compression_HEVC))
        indexes.append(-1);
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    std::atomic<bool> ok{true};
    QtConcurrent::blockingMap(indexes, [&](int index) {
        if (index < 0) {
            // libheif's default quality: a file about the size a phone writes.
            const QByteArray bytes =
                ISCameraFixture::heifBytes(photograph(count), heif_compression_HEVC, 1, 50);
            QFile file(QDir(folder).filePath(kHeicName));
            if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) ||
                file.write(bytes) != bytes.size())
                ok.store(false);
        } else if (!photograph(index).save(QDir(folder).filePath(corpusName(index)), "JPG", 92)) {
            ok.store(false);
        }
    });
    return ok.load() ? 0 : 1;
}

double peakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, so one division makes megabytes. RUSAGE_SELF leaves out
    // child processes, so memory used while generating the corpus is not counted.
    return double(usage.ru_maxrss) / 1024.0;
}

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Nearest-rank percentile: the result is a measured value, never an interpolated one. For 8 values
// and 0.5 the index is ceil(4) - 1 = 3, the lower of the two middle values. The list is taken by
// value, so sorting leaves the caller's order alone, and an empty list gives 0.
double percentile(QList<double> values, double fraction)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = qsizetype(std::ceil(fraction * double(values.size()))) - 1;
    return values.at(std::clamp<qsizetype>(index, 0, values.size() - 1));
}

double median(const QList<double> &values)
{
    return percentile(values, 0.5);
}

double worst(const QList<double> &values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
}

class Delegate final : public ISImportControllerDelegate
{
public:
    void importFinished(ISImportController *controller) override
    {
        imported = int(controller->result().size());
    }
    // Stays -1 until importFinished() runs. As count is at least 3, an import that never reported
    // cannot pass main's check.
    int imported = -1;
};

// Runs the event loop until `done` or the timeout, noting the cache's size as it goes.
template <class Done>
bool waitFor(Done done, const MMImageCache *cache, int *cacheMax, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // The condition is tested before the clock, so work that is done counts even when it ended
        // after the timeout.
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        *cacheMax = std::max(*cacheMax, int(cache->cachedMediaPaths().size()));
        // processEvents() returns at once when nothing is pending; the short sleep keeps the wait
        // from spinning and leaves the processor to the worker threads.
        QThread::msleep(1);
    }
    *cacheMax = std::max(*cacheMax, int(cache->cachedMediaPaths().size()));
    return true;
}

// One painted frame of the image area, from the change to the last pixel.
template <class Change> double frame(MMImageClip *clip, Change change)
{
    // repaint() paints before it returns, so the clock covers the drawing as well; update() would
    // merely schedule it. An empty change times a plain redraw of the current state.
    QElapsedTimer timer;
    timer.start();
    change();
    clip->repaint();
    return milliseconds(timer);
}

// The longest time the main thread's event loop went without a turn while armed: a timer
// that would fire every millisecond notes each gap.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, milliseconds(m_beat));
            m_beat.restart();
        });
    }
    void arm()
    {
        m_longest = 0;
        m_beat.start();
        m_timer.start();
    }
    // The longest gap since arm(), the last one up to now included.
    double disarm()
    {
        m_timer.stop();
        return std::max(m_longest, milliseconds(m_beat));
    }

private:
    QTimer m_timer;
    QElapsedTimer m_beat;
    double m_longest = 0;
};

// libjpeg-turbo's full decode of a JPEG in memory, to 32-bit pixels: the floor of any viewer.
double libjpegFullDecode(const QByteArray &bytes)
{
    tjhandle handle = tjInitDecompress();
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    QElapsedTimer timer;
    timer.start();
    tjDecompressHeader3(handle, data, static_cast<unsigned long>(bytes.size()), &width, &height,
                        &subsampling, &colorspace);
    QImage image(width, height, QImage::Format_RGB32);
    const int failed =
        tjDecompress2(handle, data, static_cast<unsigned long>(bytes.size()), image.bits(), width,
                      int(image.bytesPerLine()), height, TJPF_BGRX, 0);
    const double elapsed = milliseconds(timer);
    tjDestroy(handle);
    return failed ? -1 : elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--generate") == 0) {
        QCoreApplication app(argc, argv);
        return generate(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    const int count = argc > 1 ? qMax(3, std::atoi(argv[1])) : 8;
    const int steps = argc > 2 ? qMax(1, std::atoi(argv[2])) : 30;

    // A vault of its own: nothing of the user's is read or written.
    QTemporaryDir sandbox;
    BenchPhotographs::useHomeIn(sandbox.path());
    QApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();

    const QString kept = qEnvironmentVariable("HF_BENCH_CORPUS");
    const QString corpus = kept.isEmpty() ? sandbox.filePath(u"corpus"_s) : kept;
    QDir().mkpath(corpus);
    if (!QFileInfo::exists(QDir(corpus).filePath(corpusName(count - 1)))) {
        std::printf("Generating %d photographs of %dx%d...\n", count, kWidth, kHeight);
        std::fflush(stdout);
        // In a child process, so that the peak memory below is the viewer's.
        if (QProcess::execute(QCoreApplication::applicationFilePath(),
                              {u"--generate"_s, corpus, QString::number(count)}) != 0) {
            std::fprintf(stderr, "could not write the corpus\n");
            return 1;
        }
    }
    QList<QUrl> files;
    for (int i = 0; i < count; ++i)
        files.append(QUrl::fromLocalFile(QDir(corpus).filePath(corpusName(i))));
    const bool hasHeic = QFileInfo::exists(QDir(corpus).filePath(kHeicName));
    QList<QUrl> imported = files;
    if (hasHeic)
        imported.append(QUrl::fromLocalFile(QDir(corpus).filePath(kHeicName)));

    ISStoreStack stack(ISUserManager::databaseFilesDirectory(), sandbox.filePath(u"store"_s));
    ISManagedObjectContext *main = stack.managedObjectContext();
    if (!main) {
        std::fprintf(stderr, "no store\n");
        return 1;
    }
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    Delegate delegate;
    {
        ISImportController controller;
        controller.setDelegate(&delegate);
        controller.import(imported, false);
    }
    if (delegate.imported != imported.size()) {
        std::fprintf(stderr, "imported %d of %lld\n", delegate.imported,
                     qlonglong(imported.size()));
        return 1;
    }
    QList<ISMediaObject> items;
    for (const ISPhotoFile *record : main->fetch<ISPhotoFile>())
        items.append(ISMediaObject::photoObject(*record));
    std::sort(items.begin(), items.end(), [](const ISMediaObject &a, const ISMediaObject &b) {
        return a.mediaName() < b.mediaName();
    });
    QList<ISMediaObject> heic;
    if (hasHeic)
        heic.append(items.takeLast());
    std::printf("Vault: %lld photos of %dx%d\n", qlonglong(items.size()), kWidth, kHeight);

    // An uncached photo, deciphered and decoded, against the plain file decoded in memory.
    QList<double> ours;
    QList<double> plain;
    QList<double> libjpeg;
    for (int i = 0; i < count; ++i) {
        QFile source(files.at(i).toLocalFile());
        if (!source.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = source.readAll();
        libjpeg.append(libjpegFullDecode(bytes));
        QElapsedTimer timer;
        timer.start();
        const QImage reference = QImage::fromData(bytes, "JPEG");
        plain.append(milliseconds(timer));
        timer.restart();
        const QImage image = items.at(i).mediaImage();
        ours.append(milliseconds(timer));
        if (image.isNull() || image.size() != reference.size()) {
            std::fprintf(stderr, "photo %d did not decode\n", i);
            return 1;
        }
    }
    const double decodeRatio = median(ours) / median(plain);
    std::printf("Uncached photo: deciphered and decoded in %.1f ms (median), the plain JPEG in "
                "%.1f ms: ratio %.3f\n",
                median(ours), median(plain), decodeRatio);

    ISPreviewViewController preview;
    preview.resize(1280, 860);
    preview.show();
    QCoreApplication::processEvents();
    MMImageClip *clip = preview.imageClip();
    MMImageView *view = preview.imageView();
    MMImageCache *cache = preview.imageCache();
    int cacheMax = 0;
    preview.setMedia(items, 0);
    const auto settled = [&] {
        const ISMediaObject next = preview.media().at((preview.currentIndex() + 1) % count);
        return !preview.isLoading() && cache->cachedMediaPaths().contains(next.mediaPath()) &&
               view->hasScaledCopy(clip->devicePixelRatioF()) && !clip->isLiveInteraction();
    };
    if (!waitFor(settled, cache, &cacheMax)) {
        std::fprintf(stderr, "the cache never warmed\n");
        return 1;
    }
    std::printf("Image area %dx%d, fit %.3f\n", clip->width(), clip->height(),
                preview.zoomFactor());

    // An uncached photo opened in the preview: its first frame (read off the main thread, then
    // painted), and its final one (the copy scaled to the fit painted), from the step.
    QList<double> firstFrames;
    QList<double> finalFrames;
    for (int i = 0; i < count; ++i) {
        cache->clearCache();
        // A cancelled decode thread finishes its photo first.
        QThread::msleep(300);
        QElapsedTimer timer;
        timer.start();
        preview.setMedia(items, i);
        if (!waitFor([&] { return !preview.isLoading(); }, cache, &cacheMax)) {
            std::fprintf(stderr, "photo %d was never read\n", i);
            return 1;
        }
        clip->repaint();
        firstFrames.append(milliseconds(timer));
        if (!waitFor([&] { return view->hasScaledCopy(clip->devicePixelRatioF()); }, cache,
                     &cacheMax)) {
            std::fprintf(stderr, "photo %d never reached its final frame\n", i);
            return 1;
        }
        clip->repaint();
        finalFrames.append(milliseconds(timer));
    }
    const double finalRatio = median(finalFrames) / median(libjpeg);
    std::printf("Uncached photo in the preview: first frame %.1f ms, final frame %.1f ms "
                "(medians); libjpeg-turbo's full decode %.1f ms: ratio %.3f\n",
                median(firstFrames), median(finalFrames), median(libjpeg), finalRatio);
    preview.setMedia(items, 0);
    if (!waitFor(settled, cache, &cacheMax)) {
        std::fprintf(stderr, "the cache never warmed again\n");
        return 1;
    }

    // A cached next photo until painted, step after step; each waits for its neighbours.
    QList<double> next;
    for (int step = 0; step < steps; ++step) {
        next.append(frame(clip, [&] { preview.right(); }));
        cacheMax = std::max(cacheMax, int(cache->cachedMediaPaths().size()));
        if (!waitFor(settled, cache, &cacheMax)) {
            std::fprintf(stderr, "step %d never settled\n", step);
            return 1;
        }
    }
    const double nextP95 = percentile(next, 0.95);
    std::printf("Cached next photo painted: median %.2f ms, p95 %.2f ms, worst %.2f ms over %d "
                "steps; the cache held at most %d images\n",
                median(next), nextP95, worst(next), steps, cacheMax);

    // Stepping on to uncached photos, the step and its painting inside the event loop: the
    // longest the loop went without a turn until the photo was on screen at its final frame.
    // The JPEGs, then the HEIC.
    const QList<ISMediaObject> stepped = items + heic;
    preview.setMedia(stepped, 0);
    if (!waitFor(settled, cache, &cacheMax)) {
        std::fprintf(stderr, "the cache never warmed for the stall\n");
        return 1;
    }
    Heartbeat heartbeat;
    QList<double> jpegStalls;
    double heicStall = -1;
    for (qsizetype i = 1; i <= stepped.size(); ++i) {
        const qsizetype shown = i % stepped.size();
        cache->clearCache();
        // A cancelled decode thread finishes its photo first; the event loop runs meanwhile.
        QElapsedTimer pause;
        pause.start();
        waitFor([&] { return pause.elapsed() >= 300; }, cache, &cacheMax);
        const qint64 before = view->image().cacheKey();
        heartbeat.arm();
        QTimer::singleShot(0, &preview, [&] { preview.right(); });
        if (!waitFor(
                [&] {
                    return preview.currentIndex() == shown && view->image().cacheKey() != before &&
                           view->hasScaledCopy(clip->devicePixelRatioF());
                },
                cache, &cacheMax)) {
            std::fprintf(stderr, "stepped photo %lld never reached its final frame\n",
                         qlonglong(shown));
            return 1;
        }
        const double stall = heartbeat.disarm();
        if (hasHeic && shown == stepped.size() - 1)
            heicStall = stall;
        else
            jpegStalls.append(stall);
    }
    std::printf("Main thread's longest stall stepping to an uncached photo: JPEG median %.1f ms, "
                "worst %.1f ms over %lld steps; HEIC %.1f ms\n",
                median(jpegStalls), worst(jpegStalls), qlonglong(jpegStalls.size()), heicStall);
    preview.setMedia(items, 0);
    if (!waitFor(settled, cache, &cacheMax)) {
        std::fprintf(stderr, "the cache never warmed after the stall\n");
        return 1;
    }

    // Zoom steps and pans at fit, 1.0 and 3.0, upright and turned.
    QList<double> zoomFrames;
    QList<double> panFrames;
    const auto copyReady = [&] {
        return view->zoom() * clip->devicePixelRatioF() >= 1.0 ||
               view->hasScaledCopy(clip->devicePixelRatioF());
    };
    for (int turned = 0; turned < 2; ++turned) {
        if (turned)
            preview.rotateLeft(nullptr);
        for (const char *level : {"fit", "1.0", "3.0"}) {
            const auto setLevel = [&] {
                if (qstrcmp(level, "fit") == 0)
                    preview.zoomFit(nullptr);
                else if (qstrcmp(level, "1.0") == 0)
                    preview.zoomActual(nullptr);
                else
                    preview.zoom(3.0);
            };
            setLevel();
            waitFor(copyReady, cache, &cacheMax);
            QList<double> zooms;
            // The frame right after the step (no scaled copy yet), then the one with it.
            zooms.append(frame(clip, [&] { preview.zoomIn(nullptr); }));
            waitFor(copyReady, cache, &cacheMax);
            zooms.append(frame(clip, [] {}));
            zooms.append(frame(clip, [&] { preview.zoomOut(nullptr); }));
            waitFor(copyReady, cache, &cacheMax);
            setLevel();
            waitFor(copyReady, cache, &cacheMax);
            QList<double> pans;
            for (int i = 0; i < 40; ++i) {
                const double t = i / 39.0;
                pans.append(frame(clip, [&] {
                    clip->setCenter(QPointF(200 + 600 * t, 300 + 400 * std::sin(t * 3.14)));
                }));
            }
            std::printf("  %s at %s: zoom step frames worst %.2f ms, pan frames median %.2f "
                        "worst %.2f ms\n",
                        turned ? "turned" : "upright", level, worst(zooms), median(pans),
                        worst(pans));
            zoomFrames += zooms;
            panFrames += pans;
        }
    }
    preview.rotateRight(nullptr);

    const double rss = peakRssMB();
    std::printf("RESULT next_cached_ms=%.2f decode_vs_libjpeg=%.3f first_frame_ms=%.1f "
                "final_frame_ms=%.1f libjpeg_full_ms=%.1f final_frame_vs_libjpeg=%.3f "
                "zoom_frame_ms=%.2f pan_frame_ms=%.2f cache_max_images=%d peak_rss_mb=%.0f "
                "stall_jpeg_ms=%.1f stall_jpeg_worst_ms=%.1f stall_heic_ms=%.1f\n",
                nextP95, decodeRatio, median(firstFrames), median(finalFrames), median(libjpeg),
                finalRatio, worst(zoomFrames), worst(panFrames), cacheMax, rss, median(jpegStalls),
                worst(jpegStalls), heicStall);
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    return 0;
}

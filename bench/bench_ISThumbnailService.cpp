// Prints how long a 512-pixel thumbnail of a large photographic JPEG takes when scaled while
// decoding, against a full decode followed by scaling, and how long its LZW TIFF encoding takes;
// then what a thumbnail of a camera raw file costs when it comes from the embedded preview, against
// a JPEG thumbnail of the same size (the preview's own JPEG as a file of its own), for a full-size
// preview and a small one in a 24-megapixel raw file.

#include "BenchPhotographs.h"
#include "platform/ISThumbnailService.h"
#include "tests/ISCameraFixtures.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Gradients with fine grain, so that the JPEG costs what a photograph costs.
QByteArray photographJpeg(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    QRandomGenerator noise(7);
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = image.scanLine(y);
        const double fy = double(y) / size.height();
        for (int x = 0; x < size.width(); ++x) {
            const double fx = double(x) / size.width();
            const double wave = std::sin(fx * 6.0) * std::cos(fy * 4.0);
            const quint32 grain = noise.generate();
            line[3 * x] = uchar(qBound(0, int(60 + 120 * fx + 50 * wave) + int(grain & 15), 255));
            line[3 * x + 1] = uchar(qBound(0, int(90 + 100 * fy) + int((grain >> 8) & 15), 255));
            line[3 * x + 2] =
                uchar(qBound(0, int(140 - 80 * fx * fy) + int((grain >> 16) & 15), 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// Milliseconds of the median of `runs` thumbnails of each file, taken in turns.
std::pair<double, double> medianThumbnailMs(const QString &first, const QString &second, int runs)
{
    std::vector<double> a;
    std::vector<double> b;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        const QImage x = ISThumbnailService::thumbnail(first);
        a.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        const QImage y = ISThumbnailService::thumbnail(second);
        b.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (x.size() != y.size())
            std::printf("  thumbnails differ in size: %dx%d and %dx%d\n", x.width(), x.height(),
                        y.width(), y.height());
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"large.jpg"_s);
    // A photograph's detail: a flat picture decodes several times faster than a real photo.
    if (!BenchPhotographs::photograph(0).save(path, "jpeg", 90))
        return 1;

    constexpr int runs = 10;
    QElapsedTimer timer;
    timer.start();
    QImage thumb;
    for (int i = 0; i < runs; ++i)
        thumb = ISThumbnailService::thumbnail(path);
    const double scaledMs = double(timer.elapsed()) / runs;

    timer.restart();
    for (int i = 0; i < runs; ++i)
        thumb = QImageReader(path).read().scaled(512, 512, Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation);
    const double fullMs = double(timer.elapsed()) / runs;

    timer.restart();
    qsizetype bytes = 0;
    for (int i = 0; i < runs; ++i)
        bytes = ISThumbnailService::tiffData(thumb).value_or(QByteArray()).size();
    const double tiffMs = double(timer.elapsed()) / runs;

    std::printf("thumbnail of 4000x3000 JPEG, scaled while decoding: %.1f ms\n", scaledMs);
    std::printf("full decode, then scaled:                           %.1f ms\n", fullMs);
    std::printf("LZW TIFF of %dx%d thumbnail: %.1f ms, %lld bytes\n", thumb.width(), thumb.height(),
                tiffMs, static_cast<long long>(bytes));

    // Camera raw: a 6000x4000 sensor with a full-size or a small embedded preview.
    double worst = 0.0;
    const QSize sensor(6000, 4000);
    for (const QSize preview : {sensor, QSize(1616, 1080)}) {
        const QByteArray jpeg = photographJpeg(preview);
        const QString jpegPath = dir.filePath(u"preview.jpg"_s);
        QFile jpegFile(jpegPath);
        if (!jpegFile.open(QIODevice::WriteOnly) || jpegFile.write(jpeg) != jpeg.size())
            return 1;
        jpegFile.close();
        ISCameraFixture::Dng dng;
        dng.size = sensor;
        dng.preview = ISCameraFixture::Preview::Jpeg;
        dng.previewSize = preview;
        dng.previewJpeg = jpeg;
        const QString rawPath = dir.filePath(u"photo.dng"_s);
        if (!ISCameraFixture::writeDng(rawPath, dng))
            return 1;
        const auto [rawMs, jpegMs] = medianThumbnailMs(rawPath, jpegPath, 15);
        const double ratio = rawMs / jpegMs;
        worst = std::max(worst, ratio);
        std::printf("raw %dx%d (%.0f MB) from its %dx%d preview: %.1f ms; the preview as a JPEG "
                    "file: %.1f ms; ratio %.2f\n",
                    sensor.width(), sensor.height(), double(QFileInfo(rawPath).size()) / 1e6,
                    preview.width(), preview.height(), rawMs, jpegMs, ratio);
    }
    std::printf("RESULT jpeg_thumbnail_ms=%.1f raw_preview_vs_jpeg=%.2f\n", scaledMs, worst);
    return worst <= 1.5 ? 0 : 1;
}

// Prints how long a 512-pixel thumbnail of a large JPEG takes when scaled while decoding, against
// a full decode followed by scaling, and how long its LZW TIFF encoding takes.

#include "platform/ISThumbnailService.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"large.jpg"_s);
    QImage source(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&source);
    for (int i = 0; i < 60; ++i)
        painter.fillRect(i * 67, 0, 67, 3000, QColor::fromHsv((i * 23) % 360, 180, 220));
    painter.end();
    if (!source.save(path, "jpeg", 90))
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
    return 0;
}

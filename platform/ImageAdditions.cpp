#include "platform/ImageAdditions.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTransform>
#include <QtMath>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
// A file with more images than this is not a photo; the limit keeps a broken file from
// keeping the reader busy for ever.
constexpr int kMaxImages = 4096;

int canvasExtent(double extent)
{
    // Quarter turns land a hair above the whole number (cos 90° is not exactly 0).
    return qMax(1, qCeil(extent - 1e-6));
}

void prepare(QImageReader &reader)
{
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
}

struct Largest
{
    int index = -1;
    QSize size;
};

// Walks the images by their header sizes, without decoding pixels.
Largest findLargest(QIODevice *device)
{
    QImageReader reader(device);
    prepare(reader);
    // Handlers tell the number of images or walk them one by one; some do only one of both.
    const int count = reader.imageCount();
    Largest best;
    qint64 bestArea = 0;
    for (int index = 0; index < kMaxImages; ++index) {
        if (index > 0) {
            if (count > 0 && index >= count)
                break;
            if (!reader.jumpToImage(index) && !reader.jumpToNextImage())
                break;
        }
        QSize size = reader.size();
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            size.transpose();
        const qint64 area = size.isValid() ? qint64(size.width()) * size.height() : 0;
        if (area > bestArea) {
            bestArea = area;
            best = {index, size};
        }
    }
    return best;
}

std::optional<QImage> readImage(QIODevice *device, int index)
{
    QImageReader reader(device);
    prepare(reader);
    if (index > 0 && !reader.jumpToImage(index)) {
        for (int i = 0; i < index; ++i) {
            if (!reader.jumpToNextImage())
                return std::nullopt;
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

QSizeF ImageAdditions::rotatedSize(const QSizeF &size, double degrees)
{
    const double radians = degrees * kPi / 180.0;
    const double s = std::fabs(std::sin(radians));
    const double c = std::fabs(std::cos(radians));
    return {size.width() * c + size.height() * s, size.height() * c + size.width() * s};
}

QImage ImageAdditions::imageRotatedByDegrees(const QImage &image, double degrees)
{
    if (image.isNull() || !std::isfinite(degrees))
        return {};
    const QSizeF exact = rotatedSize(QSizeF(image.size()), degrees);
    QImage canvas(canvasExtent(exact.width()), canvasExtent(exact.height()),
                  QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.setDevicePixelRatio(image.devicePixelRatio());
    canvas.fill(Qt::transparent);

    // Centre on the whole-pixel canvas so that quarter turns map pixels onto pixels.
    const double width = canvas.width() / canvas.devicePixelRatio();
    const double height = canvas.height() / canvas.devicePixelRatio();
    const QSizeF source = image.deviceIndependentSize();
    QTransform transform;
    transform.translate(width / 2.0, height / 2.0);
    // Qt's y axis points down, so a counter-clockwise turn is a negative angle here.
    transform.rotate(-degrees);
    transform.translate(-width / 2.0, -height / 2.0);

    QPainter painter(&canvas);
    // Quarter turns map pixels onto pixels; filtering them would only blur the colours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, std::fmod(degrees, 90.0) != 0.0);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setOpacity(1.0);
    painter.setTransform(transform);
    painter.drawImage(
        QRectF(QPointF((width - source.width()) / 2.0, (height - source.height()) / 2.0), source),
        image);
    painter.end();
    return canvas;
}

std::optional<QImage> ImageAdditions::largestRepresentation(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return largestRepresentation(&file);
}

std::optional<QImage> ImageAdditions::largestRepresentation(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return largestRepresentation(&buffer);
}

QSize ImageAdditions::sizeLargestRepresentation(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return sizeLargestRepresentation(&file);
}

QSize ImageAdditions::sizeLargestRepresentation(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return sizeLargestRepresentation(&buffer);
}

std::optional<QImage> ImageAdditions::largestRepresentation(QIODevice *device)
{
    const Largest best = findLargest(device);
    if (!device->seek(0))
        return std::nullopt;
    // A format whose header tells no size still gets its first image decoded.
    return readImage(device, qMax(best.index, 0));
}

QSize ImageAdditions::sizeLargestRepresentation(QIODevice *device)
{
    const Largest best = findLargest(device);
    if (best.index >= 0)
        return best.size;
    if (!device->seek(0))
        return {};
    const std::optional<QImage> image = readImage(device, 0);
    return image ? image->size() : QSize();
}

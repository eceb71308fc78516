#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

class QIODevice;

// Image helpers shared by the thumbnails, the viewer and mail: rotation onto a canvas that just
// holds the turned picture, and the pixel size of the largest image a file holds (icons and
// multi-page TIFFs hold several). Images in memory come as bytes because deciphered photos
// are never written to disk. Class operations only; callable from any thread.
class ImageAdditions
{
public:
    ImageAdditions() = delete;

    // Exact size of the canvas for `size` turned by `degrees`: W·|cos| + H·|sin| wide,
    // H·|cos| + W·|sin| high.
    static QSizeF rotatedSize(const QSizeF &size, double degrees);

    // A copy of `image` turned by `degrees` about its centre, counter-clockwise as seen on
    // screen for a positive angle, on a transparent ARGB32 premultiplied canvas. The canvas is
    // `rotatedSize` rounded up to whole pixels (sizes within 1e-6 of a whole number are taken as
    // that number, so quarter turns keep exact sizes). Null for a null image, a non-finite
    // angle or a canvas that cannot be allocated.
    static QImage imageRotatedByDegrees(const QImage &image, double degrees);

    // The decoded image with the largest pixel area (the first one on a tie), after the file's
    // orientation tag is applied; none when no image of the file can be read.
    static std::optional<QImage> largestRepresentation(const QString &path);
    static std::optional<QImage> largestRepresentation(const QByteArray &bytes);

    // The pixel size of `largestRepresentation`, without decoding pixels; an invalid size when
    // the data holds no readable image.
    static QSize sizeLargestRepresentation(const QString &path);
    static QSize sizeLargestRepresentation(const QByteArray &bytes);

private:
    static std::optional<QImage> largestRepresentation(QIODevice *device);
    static QSize sizeLargestRepresentation(QIODevice *device);
};

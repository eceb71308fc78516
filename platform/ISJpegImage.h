#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// JPEG photos through libjpeg-turbo, decoded at the smallest of its scales (eighths of the whole)
// that still covers the picture fitted into a box, with the orientation the file records applied. A
// photo above ISImageDecoder::kMaximumPixels is refused from its header, before any decoding.
//
// Stateless; every function may be called from any thread at once (one decompressor each).
class ISJpegImage
{
public:
    ISJpegImage() = delete;

    struct Result
    {
        QImage image;
        // The whole picture, upright.
        QSize pictureSize;
        // Set when the photo is refused; empty with a null image when libjpeg-turbo does not
        // take the data (not a JPEG, CMYK, damaged): Qt's plugin reads it then.
        QString error;
    };

    // The picture decoded at the smallest scale that still covers it fitted into `box` (aspect
    // ratio kept), or at full size when `box` is empty or larger than the picture. Not resampled
    // further: the caller scales it to what it shows.
    static Result read(const QByteArray &bytes, const QSize &box);
};

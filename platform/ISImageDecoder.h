#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

// Decodes photos of every format Hollowfern shows, upright (the orientation the file records is
// applied). A file that libheif takes for HEIF by its first bytes, whatever its brand or name,
// goes through libheif (ISHeifImage). What Qt's image plugins read goes through Qt, except TIFF:
// many camera raw formats are TIFF containers, so a TIFF is first offered to libraw (ISRawImage)
// and comes back to Qt when libraw does not take it for a raw file. JPEG goes through
// libjpeg-turbo (ISJpegImage) and comes back to Qt for what libjpeg-turbo does not take (CMYK,
// damaged data). Other raw formats go through libraw.
//
// A hostile file must not take the program down: every decoder reads the picture's size from
// the header first, pictures above kMaximumPixels and files above kMaximumFileBytes are refused
// before their memory is allocated, and every failure comes back as an error text for the
// caller. Each decode holds what it allocates in ISDecodeBudget, so decodes on many threads wait
// for memory rather than exhaust it.
//
// Stateless; every function may be called from any thread at once.
class ISImageDecoder
{
public:
    ISImageDecoder() = delete;

    // 200 megapixels: above the largest camera sensors, far below what would exhaust memory.
    static constexpr qint64 kMaximumPixels = 200LL * 1000 * 1000;
    // Largest file read into memory whole (camera raw files when developed, HEIF files).
    static constexpr qint64 kMaximumFileBytes = 512LL * 1024 * 1024;

    // The picture in `device` (open for reading, seekable, read from its start). With a
    // maximumSide above 0 the picture fits within maximumSide by maximumSide, aspect ratio kept
    // and never enlarged, read small where the format allows (a JPEG's reduced decoding, a raw
    // file's embedded preview when it is large enough, a raw file developed at half size);
    // else it is the full picture, raw files developed at full size. Null, with `error` set
    // when it is given, when the data does not decode.
    static QImage read(QIODevice *device, int maximumSide, QString *error = nullptr);
    static QImage read(const QByteArray &bytes, int maximumSide, QString *error = nullptr);

    // The picture for a view of `box` device pixels: a JPEG decoded at the smallest of its
    // reduced scales that still covers the picture fitted into the box, not resampled further
    // (the view scales it once, to what it shows); any other format as read(bytes, 0). Decode
    // the whole picture with read() when a zoom needs more than the image holds.
    static QImage readForView(const QByteArray &bytes, const QSize &box, QString *error = nullptr);
    // The size of the whole picture an image was read from: larger than the image for a photo
    // that readForView read reduced, else the image's own size.
    static QSize pictureSize(const QImage &image);
};

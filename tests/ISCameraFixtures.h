#pragma once

// Camera raw and HEIF files made at test time: a DNG written with libtiff (a colour-filter-array
// image with the tags a raw decoder needs, optionally an embedded preview), HEIC and AVIF
// written with libheif's encoders. Their pictures are scenes a test can find again after any
// turn: one quadrant in a marker colour, the rest in a ground colour.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <libheif/heif.h>
#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace ISCameraFixture {

// The stored top-left quadrant in `marker`, the rest in `ground`.
inline QImage scene(QSize size, QColor marker, QColor ground)
{
    const bool opaque = marker.alpha() == 255 && ground.alpha() == 255;
    QImage image(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    image.fill(ground);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height() / 2, marker);
    painter.end();
    return image;
}

// What colour a pixel is, as far as these scenes go: the channels clearly lit, "rgb" order.
inline QString litChannels(QRgb pixel)
{
    QString lit;
    if (qRed(pixel) > 128)
        lit += u'r';
    if (qGreen(pixel) > 128)
        lit += u'g';
    if (qBlue(pixel) > 128)
        lit += u'b';
    return lit;
}

// The centre of the quadrant at `corner` of the image as shown.
inline QPoint quadrantCentre(const QImage &image, Qt::Corner corner)
{
    const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
    const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
    return {image.width() * (right ? 3 : 1) / 4, image.height() * (bottom ? 3 : 1) / 4};
}

// Where the stored top-left quadrant shows after the turn an orientation tag asks for.
inline Qt::Corner markerCorner(int orientation)
{
    switch (orientation) {
    case 2: // mirrored
    case 6: // a quarter turn clockwise
        return Qt::TopRightCorner;
    case 3: // half a turn
    case 7:
        return Qt::BottomRightCorner;
    case 4:
    case 8: // a quarter turn counter-clockwise
        return Qt::BottomLeftCorner;
    default:
        return Qt::TopLeftCorner;
    }
}

inline bool turnsSideways(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

enum class Preview
{
    None,
    Jpeg,
    Bitmap
};

struct Dng
{
    QSize size{240, 160};
    int orientation = 1;
    Preview preview = Preview::None;
    QSize previewSize;
    // Rows of sensor data actually written; fewer than the height leaves the data cut short.
    int storedRows = -1;
    // The developed colours, and the preview's, which differ so a test can tell them apart.
    QColor marker = Qt::red;
    QColor ground = Qt::blue;
    QColor previewMarker = Qt::yellow;
    QColor previewGround = QColor(0, 160, 0);
    // When set, the JPEG preview stored as it is (its size is previewSize).
    QByteArray previewJpeg;
    // When set, the TIFF DateTime tag, as EXIF writes it ("2021:07:04 10:20:30").
    QByteArray dateTime;
};

inline double linear(double srgb)
{
    return srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4);
}

// A DNG whose camera space is linear sRGB (its colour matrix is the XYZ to sRGB one), so the
// developed photo shows the scene's colours; the sensor pattern is RGGB with 12-bit values.
inline bool writeDng(const QString &path, const Dng &dng)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::unique_ptr<TIFF, decltype(&TIFFClose)> file(
        TIFFOpen(QFile::encodeName(path).constData(), "w"), &TIFFClose);
    if (!file)
        return false;
    TIFF *t = file.get();
    const uint8_t version[4] = {1, 4, 0, 0};
    const uint8_t backward[4] = {1, 1, 0, 0};
    const float colorMatrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                                  0.0415f, 0.0557f,  -0.2040f, 1.0570f};
    const float neutral[3] = {1.0f, 1.0f, 1.0f};
    // The first directory holds what describes the camera, and the preview when there is one.
    TIFFSetField(t, TIFFTAG_MAKE, "Hollowfern");
    TIFFSetField(t, TIFFTAG_MODEL, "Test Camera");
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Hollowfern Test Camera");
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_DNGBACKWARDVERSION, backward);
    TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(dng.orientation));
    if (!dng.dateTime.isEmpty())
        TIFFSetField(t, TIFFTAG_DATETIME, dng.dateTime.constData());
    TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, colorMatrix);
    TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21));
    TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);

    if (dng.preview != Preview::None) {
        const QImage picture = dng.previewJpeg.isEmpty()
                                   ? scene(dng.previewSize, dng.previewMarker, dng.previewGround)
                                         .convertToFormat(QImage::Format_RGB888)
                                   : QImage();
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_REDUCEDIMAGE));
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(dng.previewSize.width()));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(dng.previewSize.height()));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(dng.previewSize.height()));
        uint64_t subDirectories[1] = {0};
        TIFFSetField(t, TIFFTAG_SUBIFD, uint16_t(1), subDirectories);
        if (dng.preview == Preview::Jpeg) {
            // A whole JPEG in one strip, as cameras store their previews.
            QByteArray jpeg = dng.previewJpeg;
            QBuffer buffer(&jpeg);
            if (jpeg.isEmpty() &&
                (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "JPG", 90)))
                return false;
            TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_JPEG));
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_YCBCR));
            if (TIFFWriteRawStrip(t, 0, jpeg.data(), jpeg.size()) < 0)
                return false;
        } else {
            TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
            std::vector<uint8_t> pixels;
            for (int y = 0; y < picture.height(); ++y)
                pixels.insert(pixels.end(), picture.constScanLine(y),
                              picture.constScanLine(y) + picture.width() * 3);
            if (TIFFWriteEncodedStrip(t, 0, pixels.data(), tmsize_t(pixels.size())) < 0)
                return false;
        }
        if (!TIFFWriteDirectory(t))
            return false;
    }

    // The sensor data.
    const int width = dng.size.width();
    const int height = dng.size.height();
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, uint32_t(0));
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(32803)); // colour filter array
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    const uint16_t repeat[2] = {2, 2};
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    const uint8_t pattern[4] = {0, 1, 1, 2};
    TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
    const uint32_t white = 4095;
    TIFFSetField(t, TIFFTAG_WHITELEVEL, 1, &white);
    const int rows = dng.storedRows < 0 ? height : qMin(dng.storedRows, height);
    // Only the first rows of a huge claimed size are made at all.
    std::vector<uint16_t> pixels(size_t(width) * size_t(qMax(rows, 1)));
    // The sensor values of both colours, red, green and blue.
    uint16_t values[2][3];
    for (int channel = 0; channel < 3; ++channel) {
        for (int marked = 0; marked < 2; ++marked) {
            const QColor &colour = marked ? dng.marker : dng.ground;
            const double srgb = channel == 0   ? colour.redF()
                                : channel == 1 ? colour.greenF()
                                               : colour.blueF();
            values[marked][channel] = uint16_t(std::lround(linear(srgb) * 4000.0));
        }
    }
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool marked = x < width / 2 && y < height / 2;
            const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
            pixels[size_t(y) * size_t(width) + size_t(x)] = values[marked ? 1 : 0][channel];
        }
    }
    if (TIFFWriteRawStrip(t, 0, pixels.data(), tmsize_t(size_t(width) * size_t(rows) * 2)) < 0)
        return false;
    return TIFFWriteDirectory(t) == 1;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray dngBytes(const Dng &dng)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.dng"));
    return writeDng(path, dng) ? readFile(path) : QByteArray();
}

inline bool hasHeifEncoder(heif_compression_format format)
{
    const heif_encoder_descriptor *descriptor = nullptr;
    return heif_context_get_encoder_descriptors(nullptr, format, nullptr, &descriptor, 1) > 0;
}

using HeifImagePointer = std::unique_ptr<heif_image, decltype(&heif_image_release)>;
using HeifContextPointer = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using HeifEncoderPointer = std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)>;

// libheif's copy of the picture, 8 bits per channel, alpha kept when it has it.
inline HeifImagePointer heifImage(const QImage &picture)
{
    const bool alpha = picture.hasAlphaChannel();
    const QImage pixels =
        picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int samples = alpha ? 4 : 3;
    heif_image *rawImage = nullptr;
    if (heif_image_create(pixels.width(), pixels.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          &rawImage)
            .code != heif_error_Ok)
        return HeifImagePointer(nullptr, &heif_image_release);
    HeifImagePointer image(rawImage, &heif_image_release);
    if (heif_image_add_plane(image.get(), heif_channel_interleaved, pixels.width(), pixels.height(),
                             8)
            .code != heif_error_Ok)
        return HeifImagePointer(nullptr, &heif_image_release);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, pixels.constScanLine(y),
                    size_t(pixels.width()) * size_t(samples));
    return image;
}

// The encoder for the format at a quality from 0 to 100; null when this libheif has none.
inline HeifEncoderPointer heifEncoder(heif_context *context, heif_compression_format format,
                                      int quality)
{
    heif_encoder *rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context, format, &rawEncoder).code != heif_error_Ok)
        return HeifEncoderPointer(nullptr, &heif_encoder_release);
    heif_encoder_set_lossy_quality(rawEncoder, quality);
    return HeifEncoderPointer(rawEncoder, &heif_encoder_release);
}

inline QByteArray heifWritten(heif_context *context)
{
    QByteArray bytes;
    heif_writer writer{1, [](heif_context *, const void *data, size_t size, void *target) {
                           static_cast<QByteArray *>(target)->append(
                               static_cast<const char *>(data), qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    if (heif_context_write(context, &writer, &bytes).code != heif_error_Ok)
        return {};
    return bytes;
}

// A HEIF file of the picture (HEVC: HEIC; AV1: AVIF), with the orientation an EXIF tag value
// names written as the file's rotation and mirroring, at a quality from 0 to 100. Alpha is kept
// when the picture has it.
// Empty when this libheif has no encoder for the format. `exif`, when given, is stored as the
// image's EXIF block (a TIFF structure, as exifBlock() makes).
inline QByteArray heifBytes(const QImage &picture, heif_compression_format format,
                            int orientation = 1, int quality = 90,
                            const QByteArray &exif = QByteArray())
{
    const HeifContextPointer context(heif_context_alloc(), &heif_context_free);
    const HeifEncoderPointer encoder = heifEncoder(context.get(), format, quality);
    const HeifImagePointer image = heifImage(picture);
    if (!encoder || !image)
        return {};
    std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(
        heif_encoding_options_alloc(), &heif_encoding_options_free);
    options->image_orientation = heif_orientation(orientation);
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(),
                                  &rawHandle)
            .code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        rawHandle, &heif_image_handle_release);
    if (!exif.isEmpty() && heif_context_add_exif_metadata(context.get(), handle.get(),
                                                          exif.constData(), int(exif.size()))
                                   .code != heif_error_Ok)
        return {};
    return heifWritten(context.get());
}

// An EXIF block (a little-endian TIFF structure) that holds DateTimeOriginal and, when given,
// OffsetTimeOriginal, as cameras write them: "2019:05:06 14:03:00", "+09:00".
inline QByteArray exifBlock(const QByteArray &taken, const QByteArray &offset = QByteArray())
{
    QByteArray block;
    const auto u16 = [&block](quint16 v) { block.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](quint32 v) {
        u16(quint16(v & 0xFFFF));
        u16(quint16(v >> 16));
    };
    const quint16 entries = offset.isEmpty() ? 1 : 2;
    const quint32 exifIfd = 8 + 2 + 12 + 4;
    const quint32 data = exifIfd + 2 + 12 * entries + 4;
    block.append("II*\0", 4);
    u32(8);
    u16(1); // IFD0: the pointer to the EXIF directory
    u16(0x8769);
    u16(4);
    u32(1);
    u32(exifIfd);
    u32(0);
    u16(entries);
    u16(0x9003); // DateTimeOriginal, ASCII, with its terminating zero
    u16(2);
    u32(quint32(taken.size() + 1));
    u32(data);
    if (!offset.isEmpty()) {
        u16(0x9011); // OffsetTimeOriginal
        u16(2);
        u32(quint32(offset.size() + 1));
        u32(data + quint32(taken.size() + 1));
    }
    u32(0);
    block.append(taken).append('\0');
    if (!offset.isEmpty())
        block.append(offset).append('\0');
    return block;
}

// A JPEG of the picture with the EXIF block in its APP1 segment.
inline QByteArray jpegWithExif(const QImage &picture, const QByteArray &exif)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    if (exif.isEmpty())
        return jpeg;
    const QByteArray payload = QByteArray("Exif\0\0", 6) + exif;
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    return jpeg.insert(2, segment);
}

// A HEIF file laid out as cameras write them: the main brand "mif1" (the format's general brand,
// the codec's among the compatible ones), the primary picture with a thumbnail item that fits
// within thumbnailSide, and a second picture after it that is not the primary one. Empty when
// this libheif has no encoder for the format.
inline QByteArray heifCollectionBytes(const QImage &primary, const QImage &second,
                                      heif_compression_format format, int thumbnailSide)
{
    const HeifContextPointer context(heif_context_alloc(), &heif_context_free);
    const HeifEncoderPointer encoder = heifEncoder(context.get(), format, 90);
    const HeifImagePointer primaryImage = heifImage(primary);
    const HeifImagePointer secondImage = heifImage(second);
    if (!encoder || !primaryImage || !secondImage)
        return {};
    heif_image_handle *primaryHandle = nullptr;
    if (heif_context_encode_image(context.get(), primaryImage.get(), encoder.get(), nullptr,
                                  &primaryHandle)
            .code != heif_error_Ok)
        return {};
    const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        primaryHandle, &heif_image_handle_release);
    heif_image_handle *thumbnailHandle = nullptr;
    if (heif_context_encode_thumbnail(context.get(), primaryImage.get(), handle.get(),
                                      encoder.get(), nullptr, thumbnailSide, &thumbnailHandle)
                .code != heif_error_Ok ||
        !thumbnailHandle)
        return {};
    heif_image_handle_release(thumbnailHandle);
    if (heif_context_encode_image(context.get(), secondImage.get(), encoder.get(), nullptr, nullptr)
                .code != heif_error_Ok ||
        heif_context_set_primary_image(context.get(), handle.get()).code != heif_error_Ok)
        return {};
    QByteArray bytes = heifWritten(context.get());
    // The major brand follows the box's size and type.
    if (bytes.size() < 12 || bytes.mid(4, 4) != "ftyp")
        return {};
    bytes.replace(8, 4, "mif1");
    return bytes;
}

// The bytes with the primary image's stored size ("ispe") claimed as width by height.
inline QByteArray withClaimedSize(QByteArray heif, quint32 width, quint32 height)
{
    const qsizetype box = heif.indexOf("ispe");
    if (box < 0 || box + 16 > heif.size())
        return {};
    for (int i = 0; i < 4; ++i) {
        heif[box + 8 + i] = char((width >> (24 - 8 * i)) & 0xFF);
        heif[box + 12 + i] = char((height >> (24 - 8 * i)) & 0xFF);
    }
    return heif;
}

} // namespace ISCameraFixture

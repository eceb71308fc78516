#pragma once

// Small image files whose headers claim a picture far above the decoders' pixel limit, as in
// public corpora of hostile images: a few hundred bytes that ask for gigabytes. Each is a valid
// small file of its format with only its size fields changed.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QTemporaryDir>
#include <QtEndian>

#include <tiffio.h>

#include <memory>

namespace ISHeaderBomb {

// What the corpus's JPEG claims.
inline constexpr QSize kClaimed(49157, 27397);

inline QByteArray encoded(const char *format, bool progressive = false)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(picture) ? bytes : QByteArray();
}

inline void putBig16(QByteArray &bytes, qsizetype at, quint16 value)
{
    qToBigEndian(value, bytes.data() + at);
}

inline void putBig32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToBigEndian(value, bytes.data() + at);
}

// A JPEG (baseline or progressive) whose frame header claims `size`.
inline QByteArray jpeg(bool progressive, QSize size = kClaimed)
{
    QByteArray bytes = encoded("jpeg", progressive);
    const qsizetype frame = bytes.indexOf(progressive ? "\xFF\xC2" : "\xFF\xC0");
    if (frame < 0)
        return {};
    // Marker, length, precision, then height and width.
    putBig16(bytes, frame + 5, quint16(size.height()));
    putBig16(bytes, frame + 7, quint16(size.width()));
    return bytes;
}

inline quint32 crc32(const char *data, qsizetype size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose IHDR claims `size`, its checksum mended.
inline QByteArray png(QSize size = kClaimed)
{
    QByteArray bytes = encoded("png");
    // Signature (8), length (4), "IHDR", then width and height; the CRC covers type and data.
    putBig32(bytes, 16, quint32(size.width()));
    putBig32(bytes, 20, quint32(size.height()));
    putBig32(bytes, 29, crc32(bytes.constData() + 12, 17));
    return bytes;
}

// A GIF with one black pixel's worth of data, its screen and image claiming `size`.
inline QByteArray gif(QSize size = kClaimed)
{
    QByteArray bytes("GIF89a");
    const auto little16 = [&bytes](int value) {
        bytes.append(char(value & 0xFF));
        bytes.append(char((value >> 8) & 0xFF));
    };
    little16(size.width());
    little16(size.height());
    bytes.append("\x80\x00\x00", 3);             // a global table of two colours
    bytes.append("\x00\x00\x00\xFF\xFF\xFF", 6); // black, white
    bytes.append(',');
    little16(0);
    little16(0);
    little16(size.width());
    little16(size.height());
    bytes.append('\0');
    bytes.append("\x02\x02\x44\x01\x00", 5); // LZW, code size 2: clear, 0, end
    bytes.append(';');
    return bytes;
}

// A lossy WebP whose VP8 frame claims `size` (at most 16383 by 16383, the format's most).
inline QByteArray webp(QSize size = {16383, 16383})
{
    QByteArray bytes = encoded("webp");
    const qsizetype start = bytes.indexOf("\x9D\x01\x2A");
    if (start < 0)
        return {};
    // After the start code: 14 bits of width and of height, little-endian, no upscaling.
    bytes[start + 3] = char(size.width() & 0xFF);
    bytes[start + 4] = char((size.width() >> 8) & 0x3F);
    bytes[start + 5] = char(size.height() & 0xFF);
    bytes[start + 6] = char((size.height() >> 8) & 0x3F);
    return bytes;
}

// A TIFF of one strip of a few bytes, its tags claiming `size`.
inline QByteArray tiff(QSize size = kClaimed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb.tif"));
    {
        std::unique_ptr<TIFF, decltype(&TIFFClose)> file(TIFFOpen(qPrintable(path), "w"),
                                                         &TIFFClose);
        if (!file)
            return {};
        TIFF *t = file.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(size.height()));
        char strip[16] = {};
        if (TIFFWriteRawStrip(t, 0, strip, sizeof strip) < 0)
            return {};
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace ISHeaderBomb

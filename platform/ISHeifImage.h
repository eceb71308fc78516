#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

// HEIF photos (HEIC from phones, AVIF) through libheif: the file's primary image in 8 bits per
// channel, with the rotation, mirroring and crop the file records applied, as libheif does.
// Images above ISImageDecoder::kMaximumPixels are refused before they are decoded.
//
// Stateless; every function may be called from any thread at once (one libheif context each).
class ISHeifImage
{
public:
    ISHeifImage() = delete;

    // True when the first bytes of a file (its "ftyp" box: 12 bytes and the brands that
    // follow, 4096 are plenty) announce a HEIF file, whatever its main brand; read() then tells
    // whether libheif decodes it.
    static bool canRead(QByteArrayView head);
    // The primary image, fitted within maximumSide by maximumSide when maximumSide is above 0
    // (aspect ratio kept, never enlarged); null, with `error` set when it is given, when the
    // bytes do not decode.
    static QImage read(const QByteArray &bytes, int maximumSide, QString *error = nullptr);
};

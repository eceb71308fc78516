#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// Thumbnails of arbitrary files for the import, and their lossless TIFF encoding.
// Thread-safe: every function may be called from any thread at once (the import runs four
// workers). Type icons of the desktop theme are rendered on the main thread on request and cached;
// a worker waits for that only briefly, so a busy main thread never blocks an import.
class ISThumbnailService
{
public:
    static constexpr int kMaximumSide = 512;

    // The file's picture scaled to fit within maximumSide by maximumSide, aspect ratio kept, never
    // enlarged, turned upright by its orientation tag; else the type icon. Never null.
    static QImage thumbnail(const QString &path, int maximumSide = kMaximumSide);
    // The decoded, scaled picture only (ISImageDecoder: camera raw files give their embedded
    // preview when it is large enough); null, with `error` set when it is given, when this
    // machine cannot decode the file. Only a regular file is opened (a FIFO or device is never
    // read), and opening never waits.
    static QImage decodedThumbnail(const QString &path, int maximumSide = kMaximumSide,
                                   QString *error = nullptr);
    // The icon theme's picture for the file's type, else genericImage(). Never null.
    static QImage typeIcon(const QString &path);
    // The same for a type identifier ("public.jpeg").
    static QImage typeIconForTypeIdentifier(const QString &typeIdentifier);
    // Our own picture of a photo, for machines without an icon theme.
    static QImage genericImage();

    // TIFF encoding with LZW compression (8 bits per sample, RGB or RGBA); nullopt for a null
    // image or when encoding fails.
    static std::optional<QByteArray> tiffData(const QImage &image);
    // Decodes TIFF data as written by tiffData() (and most other TIFFs) without Qt's image
    // plugins; null on any failure.
    static QImage imageFromTiffData(const QByteArray &data);
};

#pragma once

#include <QString>
#include <QStringList>

// Type decisions and small text formatters shared by import, the library commands and the
// library statistics. Class operations only, without state; callable from any thread.
class MMUtility
{
public:
    MMUtility() = delete;

    // A new random UUID, upper case, 36 characters with hyphens, no braces.
    static QString createUUID();

    // The type identifier of the file at the path; empty when it cannot be told.
    static QString uti(const QString &path);
    // True when the identifier conforms to one of `supportUTIs`.
    static bool isSupportedUTI(const QString &fileUTI);
    // "public.image", "public.camera-raw-image".
    static QStringList supportUTIs();
    // Display name of a type ("JPEG", "CAMERA RAW", ..., "Other"); not localised.
    static QString utiName(const QString &fileUTI);
    // Grouping key of a photo record: its own type for the common formats, one key for all
    // camera raw formats, "public.image" for everything else.
    static QString fileGroupType(const QString &fileUTI);

    // "999 bytes", "1.5 KB", "1.5 MB", "1.5 GB" (decimal units, C digits).
    static QString stringFromFileSize(qint64 byteCount);
    // A size as the user's locale writes it, in decimal units ("1.5 MB", "1,5 MB").
    static QString localizedFileSize(qint64 byteCount);
    // "hh:mm:ss".
    static QString stringFromFileDuration(double seconds);
    // "width x height".
    static QString stringFromFileRes(qint64 width, qint64 height);
};

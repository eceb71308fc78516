#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The moment a photo was taken, as its file records it: EXIF DateTimeOriginal (with
// OffsetTimeOriginal when there is one) through exiv2 for JPEG, PNG, TIFF, WebP and HEIF, and
// libraw's timestamp for camera raw files. The data is untrusted: files above
// ISImageDecoder::kMaximumFileBytes are not read, and no exception of exiv2 leaves this class.
//
// The catalogue keeps the date as text (toText): ISO 8601 with the offset when the file gave one
// ("2019-05-06T14:03:00+09:00"), without it otherwise (the camera's wall clock, read as local
// time), and an empty text for a photo that was looked at and has none.
//
// Stateless; any thread.
class ISCaptureDate
{
public:
    ISCaptureDate() = delete;

    // Invalid when the data records no date, or cannot be read.
    static QDateTime read(const QByteArray &bytes);
    // Reads at most the size limit of the file at the path.
    static QDateTime readFile(const QString &path);

    // A date with an offset as the camera's clock showed it, as a local time: what the photo's
    // day is shown by (taken at 01:00 in Tokyo is that day, wherever it is looked at). Any other
    // date (a file's, or one without an offset) as it is.
    static QDateTime wallClock(const QDateTime &taken);

    static QString toText(const QDateTime &date);
    // Invalid for an empty or malformed text.
    static QDateTime fromText(const QString &text);
};

/*
 * Turns file types, sizes, durations and dimensions into the keys and texts by which the library
 * groups and shows its files. Type questions go to ISTypeDatabase as conformance tests rather than
 * string comparisons, so a subtype is treated like the type it descends from. Naming and grouping
 * both stop at the first match, so the order of rows and tests is part of the result. The text
 * functions only calculate from their arguments.
 */
#include "catalogue/MMUtility.h"

#include "platform/ISTypeDatabase.h"

#include <QLocale>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <span>

using namespace Qt::StringLiterals;

namespace {

// Serves both as an accepted type and as the group key that fileGroupType falls back to.
constexpr auto kImage = "public.image"_L1;
constexpr auto kCameraRaw = "public.camera-raw-image"_L1;

struct TypeName
{
    QLatin1StringView identifier;
    QLatin1StringView name;
};

// First row the type conforms to wins.
constexpr TypeName kTypeNames[] = {
    {"public.jpeg"_L1, "JPEG"_L1},
    {"public.png"_L1, "PNG"_L1},
    {"public.tiff"_L1, "TIFF"_L1},
    {"public.jpeg-2000"_L1, "JPEG-2000"_L1},
    {"com.compuserve.gif"_L1, "GIF"_L1},
    {"com.apple.icns"_L1, "APPLE ICON"_L1},
    {"com.microsoft.bmp"_L1, "BMP"_L1},
    {"com.microsoft.ico"_L1, "WINDOWS ICON"_L1},
    {"public.svg-image"_L1, "SVG"_L1},
    {"com.truevision.tga-image"_L1, "TGA"_L1},
    {"com.ilm.openexr-image"_L1, "OpenEXR"_L1},
    {"com.adobe.illustrator.ai-image"_L1, "ADOBE AI"_L1},
    {"com.adobe.photoshop-image"_L1, "ADOBE PSD"_L1},
    {"public.avif"_L1, "AVIF"_L1},
    {"public.heif"_L1, "HEIF"_L1},
    {kCameraRaw, "CAMERA RAW"_L1},
};

// Formats that group under their own type, tested in this order.
constexpr QLatin1StringView kOwnGroupTypes[] = {
    "public.jpeg"_L1,
    "public.png"_L1,
    "public.tiff"_L1,
    "public.jpeg-2000"_L1,
    "com.compuserve.gif"_L1,
    "com.microsoft.bmp"_L1,
    "com.adobe.photoshop-image"_L1,
    "public.avif"_L1,
    "public.heif"_L1,
};
constexpr QLatin1StringView kIconGroupTypes[] = {"com.apple.icns"_L1, "com.microsoft.ico"_L1};

bool conformsToAny(const QString &type, std::span<const QLatin1StringView> targets)
{
    return std::any_of(targets.begin(), targets.end(), [&](QLatin1StringView target) {
        return ISTypeDatabase::conformsTo(type, QString(target));
    });
}

// One decimal place, as C's "%1.1f" prints it in the C locale whatever the process locale is.
QString oneDecimal(double value)
{
    char buffer[64];
    // The longest text comes from the largest qint64 in GB, about 9.2e9 or twelve characters, so
    // the buffer cannot run out. to_chars writes no terminator, hence the explicit length below.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace

QString MMUtility::createUUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString MMUtility::uti(const QString &path)
{
    return ISTypeDatabase::typeIdentifierForFile(path);
}

bool MMUtility::isSupportedUTI(const QString &fileUTI)
{
    const QStringList supported = supportUTIs();
    return std::any_of(supported.cbegin(), supported.cend(), [&](const QString &target) {
        return ISTypeDatabase::conformsTo(fileUTI, target);
    });
}

QStringList MMUtility::supportUTIs()
{
    return {kImage, kCameraRaw};
}

QString MMUtility::utiName(const QString &fileUTI)
{
    for (const TypeName &row : kTypeNames) {
        if (ISTypeDatabase::conformsTo(fileUTI, QString(row.identifier)))
            return row.name;
    }
    return u"Other"_s;
}

QString MMUtility::fileGroupType(const QString &fileUTI)
{
    // The key is the file's identifier, not the target it matched. This test precedes the camera
    // raw one, so a type that conforms to both keeps its own key.
    if (conformsToAny(fileUTI, kOwnGroupTypes))
        return fileUTI;
    if (ISTypeDatabase::conformsTo(fileUTI, kCameraRaw))
        return kCameraRaw;
    if (conformsToAny(fileUTI, kIconGroupTypes))
        return fileUTI;
    return kImage;
}

QString MMUtility::stringFromFileSize(qint64 byteCount)
{
    if (byteCount <= 999)
        return QString::number(byteCount) + u" bytes"_s;
    // Single precision on purpose: the texts shown near the unit thresholds depend on it.
    float value = static_cast<float>(byteCount) / 1000.0f;
    // The limit is tested before rounding: 999990 bytes is 999.99 and shows as "1000.0 KB". As a
    // float, 999999999 bytes is already 1e9, so it passes both limits and shows as "1.0 GB".
    if (value < 1000.0f)
        return oneDecimal(value) + u" KB"_s;
    value /= 1000.0f;
    if (value < 1000.0f)
        return oneDecimal(value) + u" MB"_s;
    value /= 1000.0f;
    // GB is the last unit, so larger sizes just grow the number: 2e12 bytes shows as "2000.0 GB".
    return oneDecimal(value) + u" GB"_s;
}

QString MMUtility::localizedFileSize(qint64 byteCount)
{
    return QLocale().formattedDataSize(byteCount, 1, QLocale::DataSizeSIFormat);
}

QString MMUtility::stringFromFileDuration(double seconds)
{
    // Keep the integer conversions defined for any input.
    constexpr double kLimit = 9.0e15;
    // Infinity and NaN count as zero; clamp alone would let NaN through to the conversions.
    const double x = std::isfinite(seconds) ? std::clamp(seconds, -kLimit, kLimit) : 0.0;
    const long hours = static_cast<long>(x / 3600.0);
    const long minutes = static_cast<long>((x - 3600.0 * static_cast<double>(hours)) / 60.0);
    // Only the minutes are subtracted, so the hours are still in the value; they are multiples of
    // 60 and vanish in the remainder. For 3725.9 this is 3605 % 60 = 5, giving "01:02:05" with the
    // fraction dropped.
    const long secs = static_cast<long>(x - 60.0 * static_cast<double>(minutes)) % 60;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", hours, minutes, secs);
    return QString::fromLatin1(buffer);
}

QString MMUtility::stringFromFileRes(qint64 width, qint64 height)
{
    return QString::number(width) + u" x "_s + QString::number(height);
}

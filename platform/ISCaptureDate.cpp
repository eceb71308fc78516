#include "platform/ISCaptureDate.h"

#include "platform/ISHeifImage.h"
#include "platform/ISImageDecoder.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <libheif/heif.h>
#include <libraw/libraw.h>

// exiv2 0.27 hands its images out in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <cstdlib>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// "2019:05:06 14:03:00", as EXIF writes it; some cameras write dashes in the date, or nothing.
QDateTime exifDateTime(const std::string &text, const std::string &offset)
{
    static const QRegularExpression pattern(
        u"^\\s*(\\d{4})[:-](\\d{2})[:-](\\d{2})[ T](\\d{2}):(\\d{2}):(\\d{2})"_s);
    const QRegularExpressionMatch match = pattern.match(QString::fromStdString(text));
    if (!match.hasMatch())
        return {};
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt());
    if (!date.isValid() || !time.isValid() || date.year() < 1800)
        return {};
    static const QRegularExpression offsetPattern(u"^\\s*([+-])(\\d{2}):(\\d{2})"_s);
    const QRegularExpressionMatch zone = offsetPattern.match(QString::fromStdString(offset));
    if (zone.hasMatch()) {
        const int seconds = (zone.captured(2).toInt() * 60 + zone.captured(3).toInt()) * 60;
        if (seconds <= 14 * 3600)
            return QDateTime(date, time, Qt::OffsetFromUTC,
                             zone.captured(1) == u"-" ? -seconds : seconds);
    }
    return QDateTime(date, time, Qt::LocalTime);
}

std::string exifText(const Exiv2::ExifData &exif, const Exiv2::ExifKey &key)
{
    const auto found = exif.findKey(key);
    return found == exif.end() ? std::string() : found->toString();
}

// The XMP toolkit inside exiv2 keeps global state: parses on several threads take turns.
std::mutex xmpMutex;

void lockXmp(void *, bool lock)
{
    if (lock)
        xmpMutex.lock();
    else
        xmpMutex.unlock();
}

void setUpExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize(lockXmp, nullptr);
        Exiv2::enableBMFF(true);
        // Damaged files are common; exiv2 would write about each on stderr.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

QDateTime dateOf(const Exiv2::ExifData &exif)
{
    if (exif.empty())
        return {};
    // OffsetTimeOriginal is newer than exiv2's tag tables: it is found by its number.
    const std::string taken =
        exifText(exif, Exiv2::ExifKey(std::string("Exif.Photo.DateTimeOriginal")));
    const std::string offset = exifText(exif, Exiv2::ExifKey(0x9011, std::string("Photo")));
    return exifDateTime(taken, offset);
}

// HEIF keeps its EXIF block as an item of its own, which libheif (the HEIF decoder) finds; the
// block starts with the offset of its TIFF header.
QDateTime heifDate(const QByteArray &bytes)
{
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                        &heif_context_free);
    if (!context || heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                               size_t(bytes.size()), nullptr)
                            .code != heif_error_Ok)
        return {};
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        rawHandle, &heif_image_handle_release);
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) != 1)
        return {};
    const size_t size = heif_image_handle_get_metadata_size(handle.get(), id);
    if (size < 4 || size > size_t(ISImageDecoder::kMaximumFileBytes))
        return {};
    QByteArray block(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_metadata(handle.get(), id, block.data()).code != heif_error_Ok)
        return {};
    const quint32 skip = quint32(uchar(block[0])) << 24 | quint32(uchar(block[1])) << 16 |
                         quint32(uchar(block[2])) << 8 | quint32(uchar(block[3]));
    if (skip > size - 4)
        return {};
    const qsizetype start = 4 + qsizetype(skip);
    setUpExiv2();
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif,
                                  reinterpret_cast<const Exiv2::byte *>(block.constData()) + start,
                                  uint32_t(block.size() - start));
        return dateOf(exif);
    } catch (...) {
        return {};
    }
}

// `open` makes the image from memory or from a file.
template <class Open> QDateTime exiv2Date(Open open)
{
    setUpExiv2();
    try {
        Exiv2::Image::AutoPtr image = open();
        if (!image.get())
            return {};
        image->readMetadata();
        return dateOf(image->exifData());
    } catch (...) {
        // Whatever exiv2 makes of a damaged file, the photo simply has no date.
        return {};
    }
}

// `open` hands the data or the file to the decoder.
template <class Open> QDateTime rawDate(Open open)
{
    auto decoder = std::make_unique<LibRaw>();
    decoder->set_dataerror_handler([](void *, const char *, const int) {}, nullptr);
    if (open(decoder.get()) != LIBRAW_SUCCESS)
        return {};
    const time_t stamp = decoder->imgdata.other.timestamp;
    if (stamp <= 0)
        return {};
    // libraw read the camera's wall clock as local time.
    return QDateTime::fromSecsSinceEpoch(qint64(stamp), Qt::LocalTime);
}

} // namespace

QDateTime ISCaptureDate::read(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > ISImageDecoder::kMaximumFileBytes)
        return {};
    if (ISHeifImage::canRead(bytes))
        return heifDate(bytes);
    const QDateTime date = exiv2Date([&bytes] {
        return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes.constData()),
                                         long(bytes.size()));
    });
    if (date.isValid())
        return date;
    return rawDate([&bytes](LibRaw *decoder) {
        return decoder->open_buffer(const_cast<char *>(bytes.constData()), size_t(bytes.size()));
    });
}

QDateTime ISCaptureDate::readFile(const QString &path)
{
    // Read where it lies, not copied into memory: a camera file may be large.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0 || info.size() > ISImageDecoder::kMaximumFileBytes)
        return {};
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        if (ISHeifImage::canRead(file.peek(4096)))
            return read(file.readAll());
    }
    const QByteArray name = QFile::encodeName(path);
    const QDateTime date =
        exiv2Date([&name] { return Exiv2::ImageFactory::open(name.toStdString()); });
    if (date.isValid())
        return date;
    return rawDate([&name](LibRaw *decoder) { return decoder->open_file(name.constData()); });
}

QDateTime ISCaptureDate::wallClock(const QDateTime &taken)
{
    // Only an offset tells a camera's clock from a moment: the catalogue's file dates are in UTC.
    if (taken.timeSpec() != Qt::OffsetFromUTC)
        return taken;
    return QDateTime(taken.date(), taken.time(), Qt::LocalTime);
}

QString ISCaptureDate::toText(const QDateTime &date)
{
    if (!date.isValid())
        return u""_s;
    const QString wallClock = date.toString(u"yyyy-MM-ddTHH:mm:ss"_s);
    if (date.timeSpec() != Qt::OffsetFromUTC && date.timeSpec() != Qt::UTC)
        return wallClock;
    const int offset = date.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return wallClock + (offset < 0 ? u'-' : u'+') +
           u"%1:%2"_s.arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QDateTime ISCaptureDate::fromText(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QDateTime::fromString(text, Qt::ISODate);
}

#pragma GCC diagnostic pop

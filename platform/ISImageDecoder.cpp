#include "platform/ISImageDecoder.h"

#include "platform/ISDecodeBudget.h"
#include "platform/ISHeifImage.h"
#include "platform/ISJpegImage.h"
#include "platform/ISRawImage.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Returns a null image so that a caller can set the text and leave in one statement.
QImage failed(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return {};
}

// What a decode through Qt's plugins takes per pixel of the stored picture: the decoded picture
// and the decoder's own buffers (a progressive JPEG's coefficients, a PNG decoded whole before it
// is scaled).
constexpr qint64 kQtBytesPerPixel = 8;

// Through Qt's plugins, scaled while decoding where the plugin can.
QImage readWithQt(QIODevice *device, int maximumSide, QString *error)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    // Data that no plugin takes costs nothing to refuse.
    if (!reader.canRead())
        return failed(error, qtTrId("IDS_PHOTO_UNDECODABLE").arg(reader.errorString()));
    // The size comes from the header: a few bytes can claim a picture that would take gigabytes,
    // so it is refused before the plugin allocates anything for it.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > ISImageDecoder::kMaximumPixels)
        return failed(error, qtTrId("IDS_PHOTO_TOO_LARGE").arg(size.width()).arg(size.height()));
    // A plugin that does not tell the size is held to the limit by what it may allocate, and
    // reserves as much as the largest picture allowed.
    reader.setAllocationLimit(int(ISImageDecoder::kMaximumPixels * 4 / (1024 * 1024)));
    const qint64 pixels =
        size.isValid() ? qint64(size.width()) * size.height() : ISImageDecoder::kMaximumPixels;
    const ISDecodeBudget::Reservation reservation =
        ISDecodeBudget::shared().reserve(pixels * kQtBytesPerPixel);
    // A square box fits the picture the same way whether or not it is turned afterwards.
    // The PNG plugin's scaled read turns 1-bit pictures into noise: those are read whole and
    // scaled below.
    const QImage::Format format = reader.imageFormat();
    const bool oneBit = format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
    if (!oneBit && maximumSide > 0 && size.isValid() &&
        (size.width() > maximumSide || size.height() > maximumSide))
        reader.setScaledSize(
            size.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return failed(error, qtTrId("IDS_PHOTO_UNDECODABLE").arg(reader.errorString()));
    // Palette pictures are drawn and scaled as colours, not as indexes.
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB ||
        image.format() == QImage::Format_Indexed8)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (maximumSide > 0 && (image.width() > maximumSide || image.height() > maximumSide))
        image =
            image.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// The whole content of the device: shared, not copied, for a QBuffer; nullopt when it cannot be
// read or holds more than ISImageDecoder::kMaximumFileBytes.
std::optional<QByteArray> contents(QIODevice *device, QString *error)
{
    if (const auto *buffer = qobject_cast<const QBuffer *>(device)) {
        if (buffer->data().size() > ISImageDecoder::kMaximumFileBytes) {
            failed(error, qtTrId("IDS_PHOTO_FILE_TOO_LARGE"));
            return std::nullopt;
        }
        return buffer->data();
    }
    const qint64 size = device->size();
    // Checked before read(), which would allocate a buffer of this size.
    if (size > ISImageDecoder::kMaximumFileBytes) {
        failed(error, qtTrId("IDS_PHOTO_FILE_TOO_LARGE"));
        return std::nullopt;
    }
    if (!device->seek(0)) {
        failed(error, qtTrId("IDS_PHOTO_UNDECODABLE").arg(device->errorString()));
        return std::nullopt;
    }
    QByteArray bytes = device->read(size);
    // A short read is a failure, so a decoder is not handed part of a file.
    if (bytes.size() != size) {
        failed(error, qtTrId("IDS_PHOTO_NOT_READABLE"));
        return std::nullopt;
    }
    return bytes;
}

// Where the whole picture's size is noted on an image read smaller for a view.
constexpr auto kPictureSizeKey = "HFPictureSize";

// Through libjpeg-turbo, at the smallest scale that covers the box; Qt's plugin reads what
// libjpeg-turbo does not take. `fit` resamples the result into the box.
QImage readJpeg(const QByteArray &bytes, const QSize &box, bool fit, QString *error)
{
    ISJpegImage::Result result = ISJpegImage::read(bytes, box);
    if (!result.error.isEmpty())
        return failed(error, result.error);
    if (result.image.isNull()) {
        QBuffer buffer;
        buffer.setData(bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            return failed(error, qtTrId("IDS_PHOTO_UNDECODABLE").arg(buffer.errorString()));
        return readWithQt(&buffer, fit ? std::max(box.width(), box.height()) : 0, error);
    }
    QImage image = std::move(result.image);
    if (fit && !box.isEmpty() && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    else if (!fit && image.size() != result.pictureSize)
        image.setText(QString::fromLatin1(kPictureSizeKey),
                      u"%1x%2"_s.arg(result.pictureSize.width()).arg(result.pictureSize.height()));
    return image;
}

QImage fromRaw(const ISRawImage::Result &result, QString *error)
{
    return result.image.isNull() ? failed(error, result.error) : result.image;
}

} // namespace

QImage ISImageDecoder::read(QIODevice *device, int maximumSide, QString *error)
{
    if (!device || !device->isReadable() || !device->seek(0))
        return failed(error, qtTrId("IDS_PHOTO_NOT_READABLE"));
    // HEIF by its content, ahead of any Qt plugin that may claim some of it.
    if (ISHeifImage::canRead(device->peek(4096))) {
        const std::optional<QByteArray> bytes = contents(device, error);
        return bytes ? ISHeifImage::read(*bytes, maximumSide, error) : QImage();
    }
    {
        QImageReader reader(device);
        const QByteArray format = reader.format();
        if (!format.isEmpty() && format != "tiff") {
            if (!device->seek(0))
                return failed(error, qtTrId("IDS_PHOTO_NOT_READABLE"));
            if (format == "jpeg") {
                const std::optional<QByteArray> bytes = contents(device, error);
                const int side = std::max(0, maximumSide);
                return bytes ? readJpeg(*bytes, QSize(side, side), true, error) : QImage();
            }
            return readWithQt(device, maximumSide, error);
        }
    }
    if (!device->seek(0))
        return failed(error, qtTrId("IDS_PHOTO_NOT_READABLE"));

    // A thumbnail comes from the embedded preview when it is large enough; the photo is
    // developed only when not.
    if (maximumSide > 0) {
        const ISRawImage::Result preview = ISRawImage::preview(device, maximumSide);
        if (preview.recognised) {
            if (!preview.image.isNull() || !preview.error.isEmpty())
                return fromRaw(preview, error);
            const std::optional<QByteArray> bytes = contents(device, error);
            return bytes ? fromRaw(ISRawImage::develop(*bytes, maximumSide), error) : QImage();
        }
    } else {
        const std::optional<QByteArray> bytes = contents(device, error);
        if (!bytes)
            return {};
        const ISRawImage::Result developed = ISRawImage::develop(*bytes, 0);
        if (developed.recognised)
            return fromRaw(developed, error);
    }

    // TIFF that is no raw file, and data that no decoder has claimed.
    if (!device->seek(0))
        return failed(error, qtTrId("IDS_PHOTO_NOT_READABLE"));
    return readWithQt(device, maximumSide, error);
}

QImage ISImageDecoder::read(const QByteArray &bytes, int maximumSide, QString *error)
{
    QBuffer buffer;
    // The data must be set before open(), because QBuffer ignores setData() while it is open.
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return failed(error, qtTrId("IDS_PHOTO_UNDECODABLE").arg(buffer.errorString()));
    return read(&buffer, maximumSide, error);
}

QImage ISImageDecoder::readForView(const QByteArray &bytes, const QSize &box, QString *error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return failed(error, qtTrId("IDS_PHOTO_UNDECODABLE").arg(buffer.errorString()));
    if (QImageReader(&buffer).format() != "jpeg")
        return read(&buffer, 0, error);
    return readJpeg(bytes, box, false, error);
}

QSize ISImageDecoder::pictureSize(const QImage &image)
{
    const QStringList sides = image.text(QString::fromLatin1(kPictureSizeKey)).split(u'x');
    if (sides.size() == 2) {
        const QSize size(sides.at(0).toInt(), sides.at(1).toInt());
        if (size.isValid() && !size.isEmpty())
            return size;
    }
    return image.size();
}

#include "platform/ISRawImage.h"

#include "platform/ISDecodeBudget.h"
#include "platform/ISImageDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QImageReader>
#include <QTransform>

#include <libraw/libraw.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// libraw reading a QIODevice, so that a preview comes out of a file on disk without the rest
// of the file being read (or mapped: a file shrinking under a mapping would take the process
// down).
class DeviceStream final : public LibRaw_abstract_datastream
{
public:
    explicit DeviceStream(QIODevice *device) : m_device(device) {}

    int valid() override { return m_device->isReadable() ? 1 : 0; }

    int read(void *buffer, size_t size, size_t count) override
    {
        if (size == 0 || count == 0 || count > size_t(std::numeric_limits<int>::max()) / size)
            return 0;
        const qint64 got =
            m_device->read(static_cast<char *>(buffer), qint64(size) * qint64(count));
        return got > 0 ? int(size_t(got) / size) : 0;
    }

    int seek(INT64 offset, int whence) override
    {
        qint64 base = 0;
        if (whence == SEEK_CUR)
            base = m_device->pos();
        else if (whence == SEEK_END)
            base = m_device->size();
        else if (whence != SEEK_SET)
            return -1;
        if ((offset > 0 && base > std::numeric_limits<qint64>::max() - offset) || base + offset < 0)
            return -1;
        // Past the end, like libraw's own streams: what follows reads nothing.
        return m_device->seek(std::min<qint64>(base + offset, m_device->size())) ? 0 : -1;
    }

    INT64 tell() override { return m_device->pos(); }
    INT64 size() override { return m_device->size(); }
    int eof() override { return m_device->atEnd() ? 1 : 0; }

    int get_char() override
    {
        char c = 0;
        return m_device->getChar(&c) ? int(static_cast<unsigned char>(c)) : -1;
    }

    // As fgets: at most size - 1 bytes, up to and with the end of the line, then a zero.
    char *gets(char *line, int size) override
    {
        if (size < 2)
            return nullptr;
        return m_device->readLine(line, size) > 0 ? line : nullptr;
    }

    // libraw scans only "%d" and "%f" this way.
    int scanf_one(const char *format, void *value) override
    {
        char text[33] = {};
        const qint64 got = m_device->peek(text, sizeof text - 1);
        if (got <= 0)
            return EOF;
        int consumed = 0;
        int matched = 0;
        if (std::strcmp(format, "%d") == 0)
            matched = std::sscanf(text, "%d%n", static_cast<int *>(value), &consumed);
        else if (std::strcmp(format, "%f") == 0)
            matched = std::sscanf(text, "%f%n", static_cast<float *>(value), &consumed);
        else
            return EOF;
        if (matched == 1)
            m_device->skip(consumed);
        return matched == 1 ? 1 : EOF;
    }

    void *make_jas_stream() override { return nullptr; }

private:
    QIODevice *m_device;
};

// A decoder of its own for each call; libraw would otherwise report damaged data on stderr.
std::unique_ptr<LibRaw> newDecoder()
{
    auto decoder = std::make_unique<LibRaw>();
    decoder->set_dataerror_handler([](void *, const char *, const int) {}, nullptr);
    return decoder;
}

using ProcessedPointer =
    std::unique_ptr<libraw_processed_image_t, decltype(&LibRaw::dcraw_clear_mem)>;

QString libRawError(int code)
{
    return qtTrId("IDS_PHOTO_UNDECODABLE").arg(QString::fromUtf8(libraw_strerror(code)));
}

// The sensor data and the developed photo both stay within the pixel limit.
QString sizeError(const libraw_image_sizes_t &sizes)
{
    if (sizes.raw_width == 0 || sizes.raw_height == 0 || sizes.width == 0 || sizes.height == 0)
        return qtTrId("IDS_PHOTO_DAMAGED");
    if (qint64(sizes.raw_width) * sizes.raw_height > ISImageDecoder::kMaximumPixels)
        return qtTrId("IDS_PHOTO_TOO_LARGE").arg(sizes.raw_width).arg(sizes.raw_height);
    if (qint64(sizes.width) * sizes.height > ISImageDecoder::kMaximumPixels)
        return qtTrId("IDS_PHOTO_TOO_LARGE").arg(sizes.width).arg(sizes.height);
    return {};
}

// The longer side of the photo as shown: what a preview must reach to fill a box.
int neededSide(const libraw_image_sizes_t &sizes, int maximumSide)
{
    return std::min<int>(maximumSide, std::max<int>(sizes.width, sizes.height));
}

// libraw's flip: bit 0 mirrors the columns, bit 1 the rows; bit 2 then exchanges the axes.
QImage upright(const QImage &image, int flip)
{
    QImage result = (flip & 3) != 0 ? image.mirrored((flip & 1) != 0, (flip & 2) != 0) : image;
    if ((flip & 4) != 0)
        result = result.transformed(QTransform().rotate(90)).mirrored(true, false);
    return result;
}

QImage fitted(const QImage &image, int maximumSide)
{
    if (maximumSide < 1 || (image.width() <= maximumSide && image.height() <= maximumSide))
        return image;
    return image.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The preview as stored (not yet upright), decoded no smaller than needed by needed; null
// when it is smaller than that or does not decode. The preview's own orientation tag, if any,
// is left out: the raw file's orientation is the one that holds.
QImage storedPreview(const libraw_thumbnail_t &thumbnail, int needed)
{
    if (!thumbnail.thumb || thumbnail.tlength == 0)
        return {};
    if (thumbnail.tformat == LIBRAW_THUMBNAIL_JPEG) {
        QByteArray data = QByteArray::fromRawData(thumbnail.thumb, qsizetype(thumbnail.tlength));
        QBuffer buffer(&data);
        if (!buffer.open(QIODevice::ReadOnly))
            return {};
        QImageReader reader(&buffer, "jpeg");
        reader.setAutoTransform(false);
        const QSize size = reader.size();
        if (!size.isValid() || std::max(size.width(), size.height()) < needed ||
            qint64(size.width()) * size.height() > ISImageDecoder::kMaximumPixels)
            return {};
        // The decoded preview and libjpeg's buffers, as for any JPEG.
        const ISDecodeBudget::Reservation reservation =
            ISDecodeBudget::shared().reserve(qint64(size.width()) * size.height() * 8);
        if (size.width() > needed || size.height() > needed)
            reader.setScaledSize(
                size.scaled(needed, needed, Qt::KeepAspectRatio).expandedTo({1, 1}));
        return reader.read();
    }
    if (thumbnail.tformat == LIBRAW_THUMBNAIL_BITMAP) {
        const int width = thumbnail.twidth;
        const int height = thumbnail.theight;
        const int colors = thumbnail.tcolors;
        if (width < 1 || height < 1 || (colors != 1 && colors != 3) ||
            std::max(width, height) < needed ||
            qint64(thumbnail.tlength) < qint64(width) * height * colors)
            return {};
        const auto *pixels = reinterpret_cast<const uchar *>(thumbnail.thumb);
        return QImage(pixels, width, height, qsizetype(width) * colors,
                      colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8)
            .convertToFormat(QImage::Format_RGB32);
    }
    return {};
}

} // namespace

ISRawImage::Result ISRawImage::preview(QIODevice *device, int maximumSide)
{
    Result result;
    if (!device || !device->isReadable() || !device->seek(0))
        return result;
    // The stream outlives the decoder, which refers to it until it goes.
    DeviceStream stream(device);
    const std::unique_ptr<LibRaw> decoder = newDecoder();
    if (decoder->open_datastream(&stream) != LIBRAW_SUCCESS)
        return result;
    result.recognised = true;
    result.error = sizeError(decoder->imgdata.sizes);
    if (!result.error.isEmpty() || maximumSide < 1)
        return result;
    // A file without a preview is no failure: the photo is developed instead.
    if (decoder->unpack_thumb() != LIBRAW_SUCCESS)
        return result;
    const QImage stored =
        storedPreview(decoder->imgdata.thumbnail, neededSide(decoder->imgdata.sizes, maximumSide));
    if (!stored.isNull())
        result.image = fitted(upright(stored, decoder->imgdata.sizes.flip), maximumSide);
    return result;
}

ISRawImage::Result ISRawImage::develop(const QByteArray &bytes, int maximumSide)
{
    Result result;
    const std::unique_ptr<LibRaw> decoder = newDecoder();
    // libraw only reads the buffer; its interface asks for a pointer to change.
    if (decoder->open_buffer(const_cast<char *>(bytes.constData()), size_t(bytes.size())) !=
        LIBRAW_SUCCESS)
        return result;
    result.recognised = true;
    const libraw_image_sizes_t &sizes = decoder->imgdata.sizes;
    result.error = sizeError(sizes);
    if (!result.error.isEmpty())
        return result;

    libraw_output_params_t &params = decoder->imgdata.params;
    params.output_bps = 8;
    params.use_camera_wb = 1;
    // Half size skips the demosaicing, four times less work, where it still fills the box.
    if (maximumSide > 0 &&
        std::max<int>(sizes.width, sizes.height) / 2 >= neededSide(sizes, maximumSide))
        params.half_size = 1;
    // The sensor data (16 bits a sample), libraw's picture (four 16-bit channels), its 8-bit copy
    // and ours.
    const qint64 developedPixels =
        qint64(sizes.width) * sizes.height / (params.half_size != 0 ? 4 : 1);
    const ISDecodeBudget::Reservation reservation = ISDecodeBudget::shared().reserve(
        qint64(sizes.raw_width) * sizes.raw_height * 2 + developedPixels * (8 + 3 + 4));
    int code = decoder->unpack();
    if (code == LIBRAW_SUCCESS)
        code = decoder->dcraw_process();
    if (code != LIBRAW_SUCCESS) {
        result.error = libRawError(code);
        return result;
    }
    const ProcessedPointer developed(decoder->dcraw_make_mem_image(&code),
                                     &LibRaw::dcraw_clear_mem);
    if (!developed || code != LIBRAW_SUCCESS) {
        result.error = libRawError(code);
        return result;
    }
    const int width = developed->width;
    const int height = developed->height;
    const int colors = developed->colors;
    if (developed->type != LIBRAW_IMAGE_BITMAP || developed->bits != 8 || width < 1 || height < 1 ||
        (colors != 1 && colors != 3) ||
        qint64(developed->data_size) < qint64(width) * height * colors) {
        result.error = qtTrId("IDS_PHOTO_DAMAGED");
        return result;
    }
    // The conversion copies the pixels out of libraw's buffer.
    const QImage image = QImage(developed->data, width, height, qsizetype(width) * colors,
                                colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8)
                             .convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        result.error = qtTrId("IDS_PHOTO_OUT_OF_MEMORY");
        return result;
    }
    result.image = fitted(image, maximumSide);
    return result;
}

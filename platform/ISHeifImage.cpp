#include "platform/ISHeifImage.h"

#include "platform/ISDecodeBudget.h"
#include "platform/ISHevcDecoder.h"
#include "platform/ISImageDecoder.h"

#include <QThread>

#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// What decoding takes per pixel: libheif's planes (YCbCr, then RGB), our copy and a scaled one.
constexpr qint64 kBytesPerPixel = 12;

using ContextPointer = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using HandlePointer = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;
using ImagePointer = std::unique_ptr<heif_image, decltype(&heif_image_release)>;
using OptionsPointer =
    std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)>;

// Lets read() set the message and return the null image in one statement.
QImage failed(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return {};
}

QImage failed(QString *error, const heif_error &result)
{
    return failed(error, qtTrId("IDS_PHOTO_UNDECODABLE").arg(QString::fromUtf8(result.message)));
}

// Each factor by factor block of interleaved RGB pixels averaged into one pixel; the blocks of the
// last column and row may be smaller. Null when there is no memory.
QImage averagedDown(const uint8_t *plane, int width, int height, int stride, int factor)
{
    if (factor < 1 || width < 1 || height < 1)
        return {};
    QImage reduced((width + factor - 1) / factor, (height + factor - 1) / factor,
                   QImage::Format_RGB32);
    if (reduced.isNull())
        return reduced;
    std::vector<quint32> sums(size_t(reduced.width()) * 3);
    for (int row = 0; row < reduced.height(); ++row) {
        std::fill(sums.begin(), sums.end(), 0);
        const int top = row * factor;
        const int rows = std::min(factor, height - top);
        for (int y = top; y < top + rows; ++y) {
            const uint8_t *source = plane + qsizetype(y) * stride;
            for (int x = 0; x < width; ++x) {
                quint32 *sum = sums.data() + size_t(x / factor) * 3;
                sum[0] += source[3 * x];
                sum[1] += source[3 * x + 1];
                sum[2] += source[3 * x + 2];
            }
        }
        auto *line = reinterpret_cast<QRgb *>(reduced.scanLine(row));
        for (int column = 0; column < reduced.width(); ++column) {
            // At least one pixel of the plane falls in every block of the picture.
            const quint32 count =
                std::max(1U, quint32(rows * std::min(factor, width - column * factor)));
            const quint32 *sum = sums.data() + size_t(column) * 3;
            line[column] =
                qRgb(int((sum[0] + count / 2) / count), int((sum[1] + count / 2) / count),
                     int((sum[2] + count / 2) / count));
        }
    }
    return reduced;
}

} // namespace

bool ISHeifImage::canRead(QByteArrayView head)
{
    if (head.size() < 12)
        return false;
    const auto *data = reinterpret_cast<const uint8_t *>(head.data());
    const int length = int(qMin<qsizetype>(head.size(), 4096));
    switch (heif_check_filetype(data, length)) {
    case heif_filetype_no:
        return false;
    case heif_filetype_yes_supported:
        return true;
    default:
        break;
    }
    // libheif is sure of a few main brands only: for the format's general one ("mif1") and for
    // others it says "maybe" or "unsupported", though it reads most of them. A HEIF file names
    // its structure or its codec among its brands, whatever the main one; other files in the
    // same box format (camera raw files, videos) do not, and stay with their own decoders.
    // What libheif then cannot decode comes back as its error.
    for (const char *brand :
         {"mif1", "mif2", "msf1", "heic", "heix", "heim", "heis", "avif", "avis"}) {
        if (head.sliced(8, 4) == QByteArrayView(brand, 4) ||
            heif_has_compatible_brand(data, length, brand) == 1)
            return true;
    }
    return false;
}

QImage ISHeifImage::read(const QByteArray &bytes, int maximumSide, QString *error)
{
    ISHevcDecoder::install();
    const ContextPointer context(heif_context_alloc(), &heif_context_free);
    if (!context)
        return failed(error, qtTrId("IDS_PHOTO_OUT_OF_MEMORY"));
    // A phone's photo is a grid of tiles: decoded on as many cores as there are.
    heif_context_set_max_decoding_threads(context.get(), QThread::idealThreadCount());
    // The bytes stay alive and unchanged until the context goes.
    heif_error result = heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                                   size_t(bytes.size()), nullptr);
    if (result.code != heif_error_Ok)
        return failed(error, result);

    heif_image_handle *primary = nullptr;
    result = heif_context_get_primary_image_handle(context.get(), &primary);
    const HandlePointer handle(primary, &heif_image_handle_release);
    if (result.code != heif_error_Ok || !handle)
        return failed(error, result);
    // The size after the file's rotation and crop: what decoding allocates.
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    if (width < 1 || height < 1)
        return failed(error, qtTrId("IDS_PHOTO_DAMAGED"));
    if (qint64(width) * height > ISImageDecoder::kMaximumPixels)
        return failed(error, qtTrId("IDS_PHOTO_TOO_LARGE").arg(width).arg(height));
    const ISDecodeBudget::Reservation reservation =
        ISDecodeBudget::shared().reserve(qint64(width) * height * kBytesPerPixel);

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const OptionsPointer options(heif_decoding_options_alloc(), &heif_decoding_options_free);
    if (!options)
        return failed(error, qtTrId("IDS_PHOTO_OUT_OF_MEMORY"));
    // Ten- and twelve-bit photos come as eight bits, like everything else shown.
    if (options->version >= 2)
        options->convert_hdr_to_8bit = 1;
    heif_image *decoded = nullptr;
    // A picture that is not a grid of tiles decodes on several cores too.
    const ISHevcDecoder::Threads threads(QThread::idealThreadCount());
    result = heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                               options.get());
    const ImagePointer image(decoded, &heif_image_release);
    if (result.code != heif_error_Ok || !image)
        return failed(error, result);

    int stride = 0;
    const uint8_t *plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int planeWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int planeHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
    if (!plane || planeWidth < 1 || planeHeight < 1 || bits != 8 ||
        qint64(stride) < qint64(planeWidth) * (alpha ? 4 : 3) ||
        qint64(planeWidth) * planeHeight > ISImageDecoder::kMaximumPixels)
        return failed(error, qtTrId("IDS_PHOTO_DAMAGED"));

    // A thumbnail of an opaque photo is averaged down from libheif's pixels: no copy of the whole
    // picture is made, so more photos decode at once within the same memory.
    const int factor = maximumSide > 0 ? std::max(planeWidth, planeHeight) / (2 * maximumSide) : 0;
    QImage picture;
    if (!alpha && factor >= 2) {
        picture = averagedDown(plane, planeWidth, planeHeight, stride, factor);
    } else {
        QImage::Format format = QImage::Format_RGB888;
        if (alpha)
            format = heif_image_handle_is_premultiplied_alpha(handle.get())
                         ? QImage::Format_RGBA8888_Premultiplied
                         : QImage::Format_RGBA8888;
        // The conversion copies the pixels out of libheif's image, into the format Qt paints
        // fastest.
        picture = QImage(plane, planeWidth, planeHeight, stride, format)
                      .convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied
                                             : QImage::Format_RGB32);
    }
    if (picture.isNull())
        return failed(error, qtTrId("IDS_PHOTO_OUT_OF_MEMORY"));
    // Fitted by the whole picture's size: the averaged one's last blocks may be cut short.
    if (maximumSide > 0 && (planeWidth > maximumSide || planeHeight > maximumSide))
        picture = picture.scaled(QSize(planeWidth, planeHeight)
                                     .scaled(maximumSide, maximumSide, Qt::KeepAspectRatio)
                                     .expandedTo(QSize(1, 1)),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

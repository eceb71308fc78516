#include "platform/ISJpegImage.h"

#include "platform/ISImageDecoder.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>

#include <turbojpeg.h>

#include <memory>

namespace {

using HandlePointer = std::unique_ptr<void, decltype(&tjDestroy)>;

// The orientation the file records, read by Qt from the header alone.
QImageIOHandler::Transformations orientation(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImageIOHandler::TransformationNone;
    QImageReader reader(&buffer, "jpeg");
    return reader.transformation();
}

// As Qt's reader applies it: mirrored first, then turned a quarter clockwise.
QImage upright(QImage image, QImageIOHandler::Transformations transformation)
{
    const bool mirror = transformation & QImageIOHandler::TransformationMirror;
    const bool flip = transformation & QImageIOHandler::TransformationFlip;
    if (mirror || flip)
        image = image.mirrored(mirror, flip);
    if (transformation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

} // namespace

ISJpegImage::Result ISJpegImage::read(const QByteArray &bytes, const QSize &box)
{
    Result result;
    const HandlePointer handle(tjInitDecompress(), &tjDestroy);
    if (!handle)
        return result;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colorspace) !=
            0 ||
        width < 1 || height < 1)
        return result;
    if (qint64(width) * height > ISImageDecoder::kMaximumPixels) {
        result.error = qtTrId("IDS_PHOTO_TOO_LARGE").arg(width).arg(height);
        return result;
    }
    // Qt's plugin converts CMYK; libjpeg-turbo does not.
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK)
        return result;

    const QImageIOHandler::Transformations transformation = orientation(bytes);
    const bool turned = transformation & QImageIOHandler::TransformationRotate90;
    result.pictureSize = turned ? QSize(height, width) : QSize(width, height);
    // The picture fitted into the box, in the file's own orientation, never enlarged.
    const QSize whole(width, height);
    const QSize needed =
        box.isEmpty()
            ? whole
            : whole.scaled(turned ? box.transposed() : box, Qt::KeepAspectRatio).boundedTo(whole);

    // The factors come largest first; the last one that still covers is the smallest.
    int factorCount = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&factorCount);
    tjscalingfactor chosen{1, 1};
    for (int i = 0; factors && i < factorCount; ++i) {
        const tjscalingfactor factor = factors[i];
        if (factor.num > factor.denom)
            continue;
        if (TJSCALED(width, factor) >= needed.width() &&
            TJSCALED(height, factor) >= needed.height())
            chosen = factor;
    }
    const int scaledWidth = TJSCALED(width, chosen);
    const int scaledHeight = TJSCALED(height, chosen);

    const bool gray = colorspace == TJCS_GRAY;
    QImage image(scaledWidth, scaledHeight,
                 gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull()) {
        result.error = qtTrId("IDS_PHOTO_OUT_OF_MEMORY");
        return result;
    }
    // Format_RGB32 is 0xffRRGGBB in native order; libjpeg-turbo fills the unused byte with 0xff.
    const int pixelFormat =
        gray ? TJPF_GRAY : (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB);
    // A warning (a truncated or damaged file) goes to Qt's plugin too, which shows what it can.
    if (tjDecompress2(handle.get(), data, size, image.bits(), scaledWidth,
                      int(image.bytesPerLine()), scaledHeight, pixelFormat, 0) != 0)
        return result;
    result.image = upright(std::move(image), transformation);
    return result;
}

#include "platform/ISThumbnailService.h"

#include "platform/ISTypeDatabase.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QThread>
#include <QWaitCondition>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// How long a worker waits for the main thread to render a theme icon before it settles for the
// generic picture. The rendered icon is cached either way, so later files of the type get it.
constexpr int kThemeIconWaitMs = 2000;

QImage fitWithin(const QImage &image, int maximumSide)
{
    if (image.width() <= maximumSide && image.height() <= maximumSide)
        return image;
    return image.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

struct IconCache
{
    QMutex mutex;
    QHash<QString, QImage> images; // a null image: the theme has none of these names
};

IconCache &iconCache()
{
    static IconCache cache;
    return cache;
}

// Main thread only: QIcon's theme lookup is not thread-safe.
QImage renderThemeIcon(const QStringList &names)
{
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        const QIcon icon = QIcon::fromTheme(name);
        if (icon.isNull())
            continue;
        const QImage image =
            icon.pixmap(QSize(ISThumbnailService::kMaximumSide, ISThumbnailService::kMaximumSide))
                .toImage();
        if (!image.isNull())
            return fitWithin(image, ISThumbnailService::kMaximumSide);
    }
    return {};
}

struct IconRequest
{
    QMutex mutex;
    QWaitCondition done;
    bool finished = false;
    QImage image;
};

QImage themeIcon(const QStringList &names)
{
    const QString key = names.join(u'\n');
    IconCache &cache = iconCache();
    {
        const QMutexLocker locker(&cache.mutex);
        const auto found = cache.images.constFind(key);
        if (found != cache.images.constEnd())
            return *found;
    }
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return {};
    const auto renderAndCache = [&cache, names, key] {
        const QImage image = renderThemeIcon(names);
        const QMutexLocker locker(&cache.mutex);
        cache.images.insert(key, image);
        return image;
    };
    if (QThread::currentThread() == app->thread())
        return renderAndCache();

    auto request = std::make_shared<IconRequest>();
    QMetaObject::invokeMethod(
        app,
        [request, renderAndCache] {
            const QImage image = renderAndCache();
            const QMutexLocker locker(&request->mutex);
            request->image = image;
            request->finished = true;
            request->done.wakeAll();
        },
        Qt::QueuedConnection);
    const QDeadlineTimer deadline(kThemeIconWaitMs);
    const QMutexLocker locker(&request->mutex);
    while (!request->finished && !deadline.hasExpired())
        request->done.wait(&request->mutex, deadline);
    return request->image;
}

} // namespace

QImage ISThumbnailService::decodedThumbnail(const QString &path, int maximumSide)
{
    if (maximumSide < 1)
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // A square bound fits the picture the same way whether or not it is turned afterwards.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > maximumSide || size.height() > maximumSide))
        reader.setScaledSize(
            size.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return fitWithin(image, maximumSide);
}

QImage ISThumbnailService::thumbnail(const QString &path, int maximumSide)
{
    const QImage image = decodedThumbnail(path, maximumSide);
    if (!image.isNull())
        return image;
    const QImage icon = typeIcon(path);
    return maximumSide > 0 ? fitWithin(icon, maximumSide) : icon;
}

namespace {
QImage typeIconForMimeType(const QMimeType &mime)
{
    const QImage image =
        mime.isValid() ? themeIcon({mime.iconName(), mime.genericIconName(), u"image-x-generic"_s})
                       : themeIcon({u"image-x-generic"_s});
    return image.isNull() ? ISThumbnailService::genericImage() : image;
}
} // namespace

QImage ISThumbnailService::typeIcon(const QString &path)
{
    return typeIconForMimeType(QMimeDatabase().mimeTypeForFile(path));
}

QImage ISThumbnailService::typeIconForTypeIdentifier(const QString &typeIdentifier)
{
    return typeIconForMimeType(
        QMimeDatabase().mimeTypeForName(ISTypeDatabase::mimeNameForTypeIdentifier(typeIdentifier)));
}

QImage ISThumbnailService::genericImage()
{
    static const QImage image(u":/resources/images/icon_generic_image.png"_s);
    return image;
}

std::optional<QByteArray> ISThumbnailService::tiffData(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    // Always 8 bits per sample, RGB or RGBA with unassociated alpha: the writer would keep grey,
    // palette and 16-bit pictures as they are. No colour profile goes along, as before.
    QImage pixels = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888
                                                                  : QImage::Format_RGB888);
    if (pixels.isNull())
        return std::nullopt;
    pixels.setColorSpace(QColorSpace());
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1); // LZW
    if (!writer.write(pixels))
        return std::nullopt;
    return data;
}

/*
 * Gives a picture for a file by falling back in steps: the decoded image, the theme's icon for its
 * MIME type, then the built-in generic image. Theme icons are rendered on the main thread and kept
 * in a cache that threads share under a mutex; a worker posts a request and waits for it a limited
 * time. The TIFF functions run libtiff on a byte array through a set of file callbacks, so no
 * temporary file is needed.
 */
#include "platform/ISThumbnailService.h"

#include "platform/ISImageDecoder.h"
#include "platform/ISPrivateFiles.h"
#include "platform/ISTypeDatabase.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QThread>

#include <tiffio.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// How long a worker waits for the main thread to render a theme icon before it settles for the
// generic picture. The rendered icon is cached either way, so later files of the type get it.
constexpr int kThemeIconWaitMs = 2000;

// Largest TIFF that imageFromTiffData() will decode: far above any thumbnail, far below what
// would exhaust memory.
constexpr quint64 kMaximumTiffPixels = 64ull * 1024 * 1024;

// Only shrinks: with a limit of 512, 1024 by 512 becomes 512 by 256, while 100 by 80 comes back
// unchanged.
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
        // On a screen with a pixel ratio above 1 the pixmap can be larger than the size asked for,
        // hence fitWithin() below.
        const QImage image =
            icon.pixmap(QSize(ISThumbnailService::kMaximumSide, ISThumbnailService::kMaximumSide))
                .toImage();
        if (!image.isNull())
            return fitWithin(image, ISThumbnailService::kMaximumSide);
    }
    return {};
}

// Standard primitives, so that the thread sanitizer sees the wait: QWaitCondition releases a
// QMutex inside Qt, where the sanitizer does not look.
struct IconRequest
{
    std::mutex mutex;
    std::condition_variable done;
    // Set under the mutex together with the image, so a worker that begins to wait after the
    // notification still sees it and does not sleep.
    bool finished = false;
    QImage image;
};

// A null result means that the theme has no such icon, that there is no GUI application or that
// the wait ran out; typeIconForMimeType() answers each with the generic image.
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
    // Names and key are captured by value because the call may run after a timed-out worker has
    // returned; the cache is static, so a reference to it stays valid.
    const auto renderAndCache = [&cache, names, key] {
        // Rendered outside the lock, so lookups of other icons go on meanwhile. Two threads that
        // miss the same key both render it, and the later insert replaces the earlier.
        const QImage image = renderThemeIcon(names);
        const QMutexLocker locker(&cache.mutex);
        cache.images.insert(key, image);
        return image;
    };
    // The main thread renders directly: waiting for its own queued call would block the loop that
    // has to run it.
    if (QThread::currentThread() == app->thread())
        return renderAndCache();

    // Shared by the worker and the queued call, since either may finish last.
    auto request = std::make_shared<IconRequest>();
    QMetaObject::invokeMethod(
        app,
        [request, renderAndCache] {
            const QImage image = renderAndCache();
            {
                const std::lock_guard locker(request->mutex);
                request->image = image;
                request->finished = true;
            }
            request->done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock locker(request->mutex);
    request->done.wait_for(locker, std::chrono::milliseconds(kThemeIconWaitMs),
                           [&request] { return request->finished; });
    // Still null after a timeout; the lock is held while it is copied.
    return request->image;
}

// libtiff over a QByteArray in memory.
struct MemoryFile
{
    QByteArray data;
    qint64 position = 0;
};

// Gives a short count near the end and 0 past it: with 100 bytes and position 90, a request for 20
// copies 10.
tsize_t memoryRead(thandle_t handle, tdata_t buffer, tsize_t size)
{
    auto *file = static_cast<MemoryFile *>(handle);
    if (size < 0 || file->position >= file->data.size())
        return 0;
    const qint64 count = qMin<qint64>(size, file->data.size() - file->position);
    std::memcpy(buffer, file->data.constData() + file->position, size_t(count));
    file->position += count;
    return tsize_t(count);
}

tsize_t memoryWrite(thandle_t handle, tdata_t buffer, tsize_t size)
{
    auto *file = static_cast<MemoryFile *>(handle);
    // The size is subtracted from the limit, not added to the position, so the check itself cannot
    // overflow.
    if (size < 0 || file->position > std::numeric_limits<int>::max() - qint64(size))
        return -1;
    const qint64 end = file->position + size;
    // Grows only past the end; a write after seeking back replaces bytes in place.
    if (end > file->data.size())
        file->data.resize(qsizetype(end));
    std::memcpy(file->data.data() + file->position, buffer, size_t(size));
    file->position = end;
    return size;
}

toff_t memorySeek(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<MemoryFile *>(handle);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = file->data.size();
    if (offset > toff_t(std::numeric_limits<int>::max()))
        return toff_t(-1);
    // With 100 bytes of data, SEEK_END and offset 0 give 100. A target past the end is accepted,
    // and reading there gives 0.
    const qint64 target = base + qint64(offset);
    if (target < 0 || target > std::numeric_limits<int>::max())
        return toff_t(-1);
    file->position = target;
    return toff_t(target);
}

// Frees nothing: the MemoryFile belongs to the caller, who still needs its data after the close.
int memoryClose(thandle_t)
{
    return 0;
}

toff_t memorySize(thandle_t handle)
{
    return toff_t(static_cast<MemoryFile *>(handle)->data.size());
}

// 0 tells libtiff that there is no mapping, so it reads through memoryRead().
int memoryMap(thandle_t, tdata_t *, toff_t *)
{
    return 0;
}

void memoryUnmap(thandle_t, tdata_t, toff_t) {}

using TiffPointer = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

// The MemoryFile must outlive the returned pointer, whose deleter can still call back into it.
TiffPointer openMemoryTiff(MemoryFile *file, const char *mode)
{
    return TiffPointer(TIFFClientOpen("memory", mode, file, memoryRead, memoryWrite, memorySeek,
                                      memoryClose, memorySize, memoryMap, memoryUnmap),
                       &TIFFClose);
}

} // namespace

QImage ISThumbnailService::decodedThumbnail(const QString &path, int maximumSide, QString *error)
{
    if (maximumSide < 1)
        return {};
    // A FIFO or device named like a photo would block the decoder or never end.
    QFile file(path);
    if (!ISPrivateFiles::openRegularForReading(file, error))
        return {};
    return ISImageDecoder::read(&file, maximumSide, error);
}

QImage ISThumbnailService::thumbnail(const QString &path, int maximumSide)
{
    const QImage image = decodedThumbnail(path, maximumSide);
    if (!image.isNull())
        return image;
    const QImage icon = typeIcon(path);
    // Type icons are made for kMaximumSide, so a smaller request shrinks them again; a side below
    // 1 gets the icon unscaled.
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
    const bool alpha = image.hasAlphaChannel();
    // Both formats keep the samples in memory as R, G, B(, A) bytes, the order in which the TIFF
    // rows are written.
    const QImage pixels =
        image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (pixels.isNull())
        return std::nullopt;
    const int samples = alpha ? 4 : 3;
    // Without the padding of QImage's lines: 5 RGB pixels are 15 bytes here, but 16 in the image.
    const qsizetype rowBytes = qsizetype(pixels.width()) * samples;

    MemoryFile file;
    {
        // The block closes the TIFF before file.data is returned, so whatever the close writes is
        // included.
        TiffPointer tiff = openMemoryTiff(&file, "w");
        if (!tiff)
            return std::nullopt;
        TIFF *t = tiff.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(pixels.width()));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(pixels.height()));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
        TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
        // Belongs to the LZW codec, so it can be set only after the compression.
        TIFFSetField(t, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
        if (alpha) {
            // Marks the fourth sample as straight alpha, matching the non-premultiplied RGBA8888
            // pixels.
            const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
        }
        // The default depends on the row size, so the tags above must be set by now.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        // The predictor works in place, so each row is copied out of the image first.
        std::vector<unsigned char> row(static_cast<size_t>(rowBytes));
        for (int y = 0; y < pixels.height(); ++y) {
            std::memcpy(row.data(), pixels.constScanLine(y), row.size());
            if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0)
                return std::nullopt;
        }
        // Checked here because TIFFClose() reports no failure.
        if (TIFFFlush(t) != 1)
            return std::nullopt;
    }
    return file.data;
}

QImage ISThumbnailService::imageFromTiffData(const QByteArray &data)
{
    MemoryFile file{data, 0};
    TiffPointer tiff = openMemoryTiff(&file, "r");
    if (!tiff)
        return {};
    uint32_t width = 0;
    uint32_t height = 0;
    // The product is taken in 64 bits, before memory is reserved: 8192 by 8192 is exactly the
    // limit and passes, 8193 by 8192 does not.
    if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1 || width == 0 || height == 0 ||
        width > uint32_t(std::numeric_limits<int>::max()) ||
        height > uint32_t(std::numeric_limits<int>::max()) ||
        quint64(width) * height > kMaximumTiffPixels)
        return {};
    std::vector<uint32_t> raster(size_t(width) * height);
    // Asks for the top row first, as QImage has it; libtiff's plain call starts at the bottom. The
    // final 0 lets it go on past read errors.
    if (TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT,
                                  0) != 1)
        return {};
    // libtiff hands out premultiplied pixels for either kind of alpha.
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Raster rows follow each other without padding: with width 100, row 2 starts at entry
        // 200.
        const uint32_t *source = raster.data() + size_t(y) * width;
        // libtiff packs red in the lowest byte and QRgb has blue there, so samples are repacked:
        // opaque red 0xFF0000FF becomes 0xFFFF0000.
        for (uint32_t x = 0; x < width; ++x)
            line[x] = qRgba(int(TIFFGetR(source[x])), int(TIFFGetG(source[x])),
                            int(TIFFGetB(source[x])), int(TIFFGetA(source[x])));
    }
    return image;
}

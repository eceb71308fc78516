/*
 * Checks that ISThumbnailService turns a file into a picture of at most 512 pixels a side, falls
 * back to the type's icon when the file cannot be decoded, and packs a picture into TIFF data. The
 * fixtures are drawn, encoded and written at run time by static helpers, so the expected sizes and
 * colours can be worked out by hand. A private icon theme, set up once, gives the icon tests a
 * known answer, and a fresh temporary directory holds the files of one test run. The TIFF test
 * reads its data twice: through libtiff for the stored tags and samples, and through Qt for the
 * decoded pixels.
 */
#include "ISNonRegularFiles.h"
#include "ISTestSandbox.h"

#include "platform/ISThumbnailService.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFutureWatcher>
#include <QIcon>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent>

#include <tiffio.h>

#include <memory>

using namespace Qt::StringLiterals;

class TestISThumbnailService : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase() runs once before the others, init() runs
    // before each test function and again for each data row, and a slot ending in _data supplies
    // the rows for the slot it is named after.
    void initTestCase();
    void init();
    void fitsWithinBound_data();
    void fitsWithinBound();
    void exifOrientationComesOutUpright();
    void undecodableFileGivesTypeIcon_data();
    void undecodableFileGivesTypeIcon();
    void nonRegularFileIsNeverDecoded_data();
    void nonRegularFileIsNeverDecoded();
    void workerThreadsGetTheSameIcon();
    void tiffIsLzwAndLossless_data();
    void tiffIsLzwAndLossless();
    void tiffOfNullImageIsNothing();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Owns the directory on disk, which is removed when init() replaces this pointer or the test
    // object goes away. m_dir only refers to the same path and must be set again together with it.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QDir m_dir;
};

// Left half red, right half blue: shows which way a picture was turned.
static QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    // The blue part takes width - width / 2, so an odd width leaves no unpainted column. With
    // width 1 the red part is 0 wide and the single pixel is blue.
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

// Returns the bytes of the image in the given format. A failed write only logs a warning, so the
// mistake shows up later, in the test that uses the bytes.
static QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qWarning() << "fixture not written" << writer.errorString();
    return data;
}

static bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // A short write counts as failure, as the number of bytes written must equal the size. The
    // file is closed, and so flushed, when the QFile goes out of scope.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// An EXIF segment whose only tag is Orientation = 6 (turn 90 degrees clockwise to view).
static QByteArray withOrientationSix(const QByteArray &jpeg)
{
    const QByteArray tiff = QByteArray::fromHex("4d4d002a00000008"         // big-endian header
                                                "0001"                     // one entry
                                                "011200030000000100060000" // Orientation
                                                "00000000");               // no next directory
    // The size 6 is given explicitly because the two NUL bytes belong to the identifier; without
    // it the string would end after "Exif".
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // The length field of a JPEG segment counts its own two bytes but not the marker. Here the
    // payload is 6 + 26 = 32 bytes, so the length is 34, written as the bytes 00 and 22 in hex,
    // high byte first.
    const int length = int(payload.size()) + 2;
    QByteArray segment = QByteArray::fromHex("ffe1");
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    // The first two bytes are the start-of-image marker, which has to stay in front; the new
    // segment goes right behind it and the rest of the picture follows unchanged.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The limits are loose because JPEG coding and scaling shift the colours a little, so pure red or
// blue cannot be expected back. Sample well inside a half, away from the edge where the two mix.
static bool isReddish(QRgb c)
{
    return qRed(c) > 180 && qBlue(c) < 80;
}

static bool isBluish(QRgb c)
{
    return qBlue(c) > 180 && qRed(c) < 80;
}

// A small icon theme of our own, so that the theme path is taken on any machine; its only icon
// is a plain green square.
void TestISThumbnailService::initTestCase()
{
    const QString root = QDir::home().filePath(u"icons"_s);
    // The directory, index.theme and the icon have to be on disk before the theme name is set at
    // the end, so that the lookup finds a complete theme.
    QVERIFY(QDir().mkpath(root + u"/hftest/48x48/mimetypes"_s));
    QVERIFY(writeFile(root + u"/hftest/index.theme"_s,
                      "[Icon Theme]\nName=hftest\nDirectories=48x48/mimetypes\n\n"
                      "[48x48/mimetypes]\nSize=48\nContext=MimeTypes\nType=Fixed\n"_ba));
    // Size and colour are relied on by undecodableFileGivesTypeIcon(), which expects a 48x48
    // picture with a green centre. PNG is lossless, so the colour can be compared exactly.
    QImage green(48, 48, QImage::Format_RGB32);
    green.fill(Qt::green);
    QVERIFY(green.save(root + u"/hftest/48x48/mimetypes/image-x-generic.png"_s));
    QIcon::setThemeSearchPaths({root});
    QIcon::setThemeName(u"hftest"_s);
}

void TestISThumbnailService::init()
{
    // The new directory is made before the old one is deleted. Starting empty lets rows reuse a
    // name such as photo.jpg, even where the previous row left a FIFO or a link under it.
    m_tmp = std::make_unique<QTemporaryDir>(QDir::home().filePath(u"tmp-XXXXXX"_s));
    QVERIFY(m_tmp->isValid());
    m_dir = QDir(m_tmp->path());
}

void TestISThumbnailService::fitsWithinBound_data()
{
    // Each expected size scales the longer side to 512 and keeps the proportions: 1600x1200 is
    // divided by 3.125 and gives 512x384, 4000x1000 gives 512x128. Sources already within the
    // bound keep their size.
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("landscape jpeg") << "jpeg"_ba << QSize(1600, 1200) << QSize(512, 384);
    QTest::newRow("portrait png") << "png"_ba << QSize(1200, 1600) << QSize(384, 512);
    QTest::newRow("square jpeg") << "jpeg"_ba << QSize(1024, 1024) << QSize(512, 512);
    QTest::newRow("panorama jpeg") << "jpeg"_ba << QSize(4000, 1000) << QSize(512, 128);
    QTest::newRow("small is not enlarged") << "png"_ba << QSize(300, 200) << QSize(300, 200);
    QTest::newRow("exactly the bound") << "jpeg"_ba << QSize(512, 100) << QSize(512, 100);
}

void TestISThumbnailService::fitsWithinBound()
{
    QFETCH(QByteArray, format);
    QFETCH(QSize, source);
    QFETCH(QSize, expected);
    const QString file = path(u"photo."_s + QString::fromLatin1(format));
    QVERIFY(writeFile(file, encoded(halves(source.width(), source.height()), format)));

    // thumbnail() alone could hide a failed decode behind an icon, so the colours are checked and
    // decodedThumbnail(), which has no such fallback, is asked for the same size at the end.
    const QImage thumb = ISThumbnailService::thumbnail(file);
    QCOMPARE(thumb.size(), expected);
    // Scaled, not cropped: both halves are still there, in place.
    QVERIFY(isReddish(thumb.pixel(thumb.width() / 8, thumb.height() / 2)));
    // The sample points lie an eighth of the width from either side: for a 512 pixel wide
    // thumbnail, columns 64 and 448, far from the colour change at 256.
    QVERIFY(isBluish(thumb.pixel(thumb.width() * 7 / 8, thumb.height() / 2)));
    QCOMPARE(ISThumbnailService::decodedThumbnail(file).size(), expected);
}

void TestISThumbnailService::exifOrientationComesOutUpright()
{
    const QString file = path(u"turned.jpg"_s);
    QVERIFY(writeFile(file, withOrientationSix(encoded(halves(1600, 1200), "jpeg"))));
    // Tests the fixture first: if Qt did not see the orientation in the hand-made segment, a
    // failure below would say nothing about the service.
    QImageReader probe(file);
    QCOMPARE(probe.transformation(), QImageIOHandler::TransformationRotate90);

    const QImage thumb = ISThumbnailService::thumbnail(file);
    // The stored 1600x1200 picture becomes 1200x1600 once turned, and fitting that into 512 gives
    // 384x512. A thumbnail that ignored the tag would be 512x384.
    QCOMPARE(thumb.size(), QSize(384, 512));
    // Turned clockwise: the stored left (red) half is now on top.
    QVERIFY(isReddish(thumb.pixel(thumb.width() / 2, thumb.height() / 8)));
    QVERIFY(isBluish(thumb.pixel(thumb.width() / 2, thumb.height() * 7 / 8)));
}

void TestISThumbnailService::undecodableFileGivesTypeIcon_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("broken jpeg") << u"broken.jpg"_s << QByteArray::fromHex("ffd8ffe000104a46");
    QTest::newRow("camera raw") << u"IMG_0001.CR2"_s << QByteArray(4096, '\x5a');
    QTest::newRow("layered document") << u"poster.psd"_s << "8BPS\0\1not really"_ba;
    QTest::newRow("empty file") << u"empty.png"_s << QByteArray();
    // The content "-" is a marker meaning that no file is written at all. It differs from the
    // empty content of the row before, which does create a file of zero bytes.
    QTest::newRow("missing file") << u"missing.heic"_s << QByteArray("-");
}

void TestISThumbnailService::undecodableFileGivesTypeIcon()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString file = path(name);
    if (content != "-")
        QVERIFY(writeFile(file, content));

    // The two calls report failure differently: decodedThumbnail() gives a null image, while
    // thumbnail() replaces it with the type's icon and so has something to show even for a missing
    // file.
    QVERIFY(ISThumbnailService::decodedThumbnail(file).isNull());
    const QImage thumb = ISThumbnailService::thumbnail(file);
    QVERIFY(!thumb.isNull());
    QVERIFY(thumb.width() <= ISThumbnailService::kMaximumSide);
    QVERIFY(thumb.height() <= ISThumbnailService::kMaximumSide);
    QCOMPARE(thumb, ISThumbnailService::typeIcon(file));
    // The icon keeps its 48x48 size and is not scaled up to the bound. The green centre shows that
    // it came from the theme made in initTestCase().
    QCOMPARE(thumb.size(), QSize(48, 48));
    QCOMPARE(thumb.pixel(24, 24), QColor(Qt::green).rgb());
    // An icon goes through the same TIFF step as a photo, so it has to be accepted there too.
    QVERIFY(ISThumbnailService::tiffData(thumb).has_value());
}

void TestISThumbnailService::nonRegularFileIsNeverDecoded_data()
{
    QTest::addColumn<ISNonRegularFiles::Kind>("kind");
    QTest::newRow("FIFO") << ISNonRegularFiles::Kind::Fifo;
    QTest::newRow("link to a FIFO") << ISNonRegularFiles::Kind::LinkToFifo;
    QTest::newRow("character device") << ISNonRegularFiles::Kind::CharacterDevice;
}

void TestISThumbnailService::nonRegularFileIsNeverDecoded()
{
    QFETCH(ISNonRegularFiles::Kind, kind);
    // The name is that of an ordinary photo in every row, so nothing but the kind of file can tell
    // the service to leave it alone.
    const QString file = path(u"photo.jpg"_s);
    QVERIFY(ISNonRegularFiles::make(kind, file));

    // Two results are nested here: an empty optional means the call hung, while a null image
    // inside it means the call returned without decoding. The lambda copies the path, so it does
    // not depend on this function's local variable.
    const std::optional<QImage> decoded = ISNonRegularFiles::callUnlessHung<QImage>(
        file, [file] { return ISThumbnailService::decodedThumbnail(file); });
    QVERIFY2(decoded, "the decode waited on a file that is not a regular file");
    QVERIFY(decoded->isNull());
    // The import's call: the type's icon, at once.
    const std::optional<QImage> thumb = ISNonRegularFiles::callUnlessHung<QImage>(
        file, [file] { return ISThumbnailService::thumbnail(file); });
    QVERIFY2(thumb, "the thumbnail waited on a file that is not a regular file");
    QVERIFY(!thumb->isNull());
}

void TestISThumbnailService::workerThreadsGetTheSameIcon()
{
    // Workers ask while the main thread runs its loop, as during an import; each must get what
    // the main thread gets, a photo's thumbnail or a type's icon.
    const QString photo = path(u"photo.jpg"_s);
    QVERIFY(writeFile(photo, encoded(halves(900, 600), "jpeg")));
    const QString raw = path(u"DSC_0002.NEF"_s);
    QVERIFY(writeFile(raw, QByteArray(512, '\x11')));
    // Both files occur several times, so with four threads the same photo or icon may be asked for
    // by several workers at once.
    const QStringList files = {photo, raw, photo, raw, raw, photo, raw, raw};

    QFutureWatcher<QImage> watcher;
    QEventLoop loop;
    // Connected before setFuture(), so the signal cannot be emitted before anyone listens. The
    // loop is skipped below if the work is already done, as there would be nothing left to wait
    // for.
    connect(&watcher, &QFutureWatcher<QImage>::finished, &loop, &QEventLoop::quit);
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    watcher.setFuture(QtConcurrent::mapped(
        &pool, files, [](const QString &file) { return ISThumbnailService::thumbnail(file); }));
    if (!watcher.isFinished())
        loop.exec();
    const QList<QImage> results = watcher.future().results();
    QCOMPARE(results.size(), files.size());
    const QImage photoThumb = ISThumbnailService::thumbnail(photo);
    const QImage rawIcon = ISThumbnailService::typeIcon(raw);
    // 900x600 scaled to a width of 512 has a height of 600 * 512 / 900 = 341.3, which is 341 in
    // whole pixels.
    QCOMPARE(photoThumb.size(), QSize(512, 341));
    QCOMPARE(rawIcon.size(), QSize(48, 48));
    // mapped() keeps the results in the order of the input whichever worker finishes first, so
    // index i refers to the same file in both lists.
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(results.at(i), files.at(i) == photo ? photoThumb : rawIcon);
}

void TestISThumbnailService::tiffIsLzwAndLossless_data()
{
    // The alpha column says whether four samples per pixel are expected instead of three.
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("alpha");
    QImage noisy(512, 384, QImage::Format_RGB32);
    // Each channel follows its own pattern, so swapped channels or shifted rows would change the
    // picture. Pixel (40, 20) gets red 280 & 255 = 24, green 260 & 255 = 4 and blue 40 ^ 20 = 60.
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 13) & 0xff, (x ^ y) & 0xff));
    QTest::newRow("opaque thumbnail") << noisy << false;
    QImage translucent(300, 512, QImage::Format_ARGB32);
    translucent.fill(Qt::transparent);
    // Every third row is opaque and the rows between stay fully transparent, so alpha is either 0
    // or 255 here.
    for (int y = 0; y < translucent.height(); y += 3)
        for (int x = 0; x < translucent.width(); ++x)
            translucent.setPixel(x, y, qRgba(x & 0xff, 40, 200, 255));
    QTest::newRow("with alpha") << translucent << true;
    QImage partial(256, 64, QImage::Format_ARGB32);
    // Alpha equals x, so a row runs through every value from 0 to 255. This is where mixing up
    // straight and premultiplied colours shows: at x = 100 the blue is 155, more than an alpha of
    // 100 would allow in premultiplied form.
    for (int y = 0; y < partial.height(); ++y)
        for (int x = 0; x < partial.width(); ++x)
            partial.setPixel(x, y, qRgba((x * 3) & 0xff, y * 4, 255 - x, x));
    QTest::newRow("partly transparent") << partial << true;
    QTest::newRow("premultiplied")
        << partial.convertToFormat(QImage::Format_ARGB32_Premultiplied) << true;
    QTest::newRow("generic icon") << ISThumbnailService::genericImage() << true;
    QTest::newRow("one pixel") << halves(1, 1) << false;
    // Decoders hand out these too; they are still written as 8-bit RGB or RGBA.
    QTest::newRow("grey") << noisy.convertToFormat(QImage::Format_Grayscale8) << false;
    QTest::newRow("palette") << noisy.convertToFormat(QImage::Format_Indexed8) << false;
    QTest::newRow("two colours") << halves(64, 32).convertToFormat(QImage::Format_Mono) << false;
    QTest::newRow("16 bits") << noisy.convertToFormat(QImage::Format_RGBX64) << false;
    QTest::newRow("16 bits with alpha") << partial.convertToFormat(QImage::Format_RGBA64) << true;
    QImage profiled = noisy;
    // Setting the colour space labels the picture without changing its pixels, so the expected
    // samples are those of noisy.
    profiled.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    QTest::newRow("with a colour profile") << profiled << false;
}

namespace {

// What libtiff itself finds in a file: its tags and its samples as stored, converted by neither
// library.
struct TiffFile
{
    // Set only if compression, samples, bits, photometric, width and height could all be read; the
    // other fields mean little while it is false.
    bool opened = false;
    uint16_t compression = 0;
    uint16_t samples = 0;
    uint16_t bits = 0;
    uint16_t photometric = 0;
    uint16_t planar = 0;
    uint16_t orientation = 0;
    uint16_t extraSamples = 0;
    uint16_t extraSample = 0;
    bool hasProfile = false;
    uint32_t width = 0;
    uint32_t height = 0;
    // Stays null if the layout is not 8-bit interleaved RGB or RGBA or if a row cannot be read, so
    // comparing it with a real picture then fails.
    QImage stored;
};

TiffFile readWithLibtiff(const QString &path)
{
    TiffFile facts;
    // TIFFClose as the deleter closes the file on each of the returns below; unique_ptr does not
    // call it for a null pointer.
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(
        TIFFOpen(QFile::encodeName(path).constData(), "r"), &TIFFClose);
    if (!tiff)
        return facts;
    TIFF *t = tiff.get();
    facts.opened = TIFFGetField(t, TIFFTAG_COMPRESSION, &facts.compression) == 1 &&
                   TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &facts.samples) == 1 &&
                   TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &facts.bits) == 1 &&
                   TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &facts.photometric) == 1 &&
                   TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &facts.width) == 1 &&
                   TIFFGetField(t, TIFFTAG_IMAGELENGTH, &facts.height) == 1;
    // The defaulted variant fills in the standard value when the tag is absent, so a writer may
    // leave out these two tags.
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &facts.planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &facts.orientation);
    // libtiff hands out a pointer into memory it owns, valid while the file is open, so the value
    // is copied out. Without the tag the count stays 0 and the pointer is not touched.
    uint16_t *extra = nullptr;
    if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &facts.extraSamples, &extra) == 1 &&
        facts.extraSamples > 0)
        facts.extraSample = extra[0];
    uint32_t profileLength = 0;
    void *profile = nullptr;
    facts.hasProfile = TIFFGetField(t, TIFFTAG_ICCPROFILE, &profileLength, &profile) == 1;
    // This guard also protects the scanline reads below: libtiff writes width * samples bytes,
    // which fits a QImage row only if the layout matches the format chosen here.
    if (!facts.opened || facts.bits != 8 || facts.planar != PLANARCONFIG_CONTIG ||
        (facts.samples != 3 && facts.samples != 4))
        return facts;
    QImage stored(int(facts.width), int(facts.height),
                  facts.samples == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    for (int y = 0; y < stored.height(); ++y)
        if (TIFFReadScanline(t, stored.scanLine(y), uint32_t(y), 0) != 1)
            return facts;
    facts.stored = stored;
    return facts;
}

// The largest difference of one channel between two pictures of the same size, both
// premultiplied; 256 when the sizes differ.
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    // Premultiplying first makes the colour of fully transparent pixels irrelevant. For this
    // format pixel() returns the premultiplied values as they are stored. The 256 returned for
    // unequal sizes lies above any real difference, which is 255 at most, so every tolerance
    // rejects it.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q),
                                qAlpha(p) - qAlpha(q)})
                largest = qMax(largest, qAbs(d));
        }
    }
    return largest;
}

} // namespace

void TestISThumbnailService::tiffIsLzwAndLossless()
{
    QFETCH(QImage, image);
    QFETCH(bool, alpha);
    const std::optional<QByteArray> data = ISThumbnailService::tiffData(image);
    QVERIFY(data.has_value());

    // Read back by libtiff itself, from a file.
    const QString file = path(u"thumb.tiff"_s);
    QVERIFY(writeFile(file, *data));
    const TiffFile tiff = readWithLibtiff(file);
    QVERIFY(tiff.opened);
    QCOMPARE(tiff.compression, uint16_t(COMPRESSION_LZW));
    QCOMPARE(tiff.samples, uint16_t(alpha ? 4 : 3));
    QCOMPARE(tiff.bits, uint16_t(8));
    QCOMPARE(tiff.photometric, uint16_t(PHOTOMETRIC_RGB));
    QCOMPARE(tiff.planar, uint16_t(PLANARCONFIG_CONTIG));
    QCOMPARE(tiff.orientation, uint16_t(ORIENTATION_TOPLEFT));
    QCOMPARE(tiff.extraSamples, uint16_t(alpha ? 1 : 0));
    // The alpha has to be marked as unassociated, meaning that the colours are not multiplied by
    // it, which is the form compared below.
    if (alpha)
        QCOMPARE(tiff.extraSample, uint16_t(EXTRASAMPLE_UNASSALPHA));
    QVERIFY(!tiff.hasProfile);
    QCOMPARE(int(tiff.width), image.width());
    QCOMPARE(int(tiff.height), image.height());
    QVERIFY(tiff.width <= 512 && tiff.height <= 512);

    // The samples as stored are the picture's own, straight (not premultiplied) where it has
    // alpha; 16-bit pictures are brought down to 8 bits.
    const QImage::Format stored = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    QImage expected = image.convertToFormat(stored);
    // The file carries no profile, so the expected picture drops its own as well; its pixel values
    // stay as they are.
    expected.setColorSpace(QColorSpace());
    // An exact comparison, in contrast to the decoded one below: nothing has been premultiplied on
    // this path, so there is no rounding to allow for.
    QCOMPARE(tiff.stored, expected);

    // What the grid decodes: the same pixels.
    const QImage decoded = QImage::fromData(*data, "tiff");
    QVERIFY(!decoded.isNull());
    QCOMPARE(decoded.hasAlphaChannel(), alpha);
    // The reader premultiplies where there is alpha, rounding its own way: one step at most.
    QVERIFY(largestDifference(decoded, expected) <= (alpha ? 1 : 0));
}

void TestISThumbnailService::tiffOfNullImageIsNothing()
{
    // A null image gives an empty optional instead of an empty byte array, so callers have to test
    // the result before using it.
    QVERIFY(!ISThumbnailService::tiffData(QImage()).has_value());
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc code has to be included here,
// after the class; without it the program would not link.
HF_GUITEST_MAIN(TestISThumbnailService)
#include "tst_ISThumbnailService.moc"

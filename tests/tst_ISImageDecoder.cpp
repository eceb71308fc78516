/*
 * Decodes photos of many formats and checks the size, the colours and the errors that come out.
 * Fixtures are built in memory and go either straight to ISImageDecoder or through a file in m_dir
 * to ISThumbnailService. The pictures are mostly scenes with a marker in one quadrant on a ground
 * of another colour, so a wrong turn or mirroring shows in a single pixel per quadrant. In raw
 * files the preview and the sensor data have different colours, which tells which of the two was
 * decoded.
 */
#include "ISCameraFixtures.h"
#include "ISHeaderBombs.h"
#include "ISTestSandbox.h"

#include "platform/ISCaptureDate.h"
#include "platform/ISDecodeBudget.h"
#include "platform/ISHeifImage.h"
#include "platform/ISImageDecoder.h"
#include "platform/ISRawImage.h"
#include "platform/ISThumbnailService.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using namespace ISCameraFixture;

// Lets QtTest carry a Preview in a data column; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ISCameraFixture::Preview)

namespace {

// A buffer that counts what is read from it.
class CountingBuffer final : public QBuffer
{
public:
    qint64 bytesRead = 0;

protected:
    // Reads of the device end up here. A failed read returns -1, which must not lower the total.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = QBuffer::readData(data, maxSize);
        bytesRead += qMax<qint64>(count, 0);
        return count;
    }
};

// The size expected of a decode: a side of 0 means no box, and a picture that fits is not
// enlarged. QSize::scaled() cuts off fractions, so 240x160 in a box of 100 gives 100x66.
QSize fittedSize(QSize size, int maximumSide)
{
    if (maximumSide <= 0 || (size.width() <= maximumSide && size.height() <= maximumSide))
        return size;
    return size.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio);
}

// The marker shows at the corner the orientation asks for, the ground in the opposite one.
void verifyScene(const QImage &image, int orientation, const QString &marker, const QString &ground)
{
    const Qt::Corner corner = markerCorner(orientation);
    // Qt numbers the corners 0 to 3 as top left, top right, bottom left, bottom right, so 3 minus
    // a corner is the one diagonally across.
    const Qt::Corner opposite = Qt::Corner(3 - int(corner));
    QCOMPARE(litChannels(image.pixel(quadrantCentre(image, corner))), marker);
    QCOMPARE(litChannels(image.pixel(quadrantCentre(image, opposite))), ground);
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

// The JPEG with an Exif segment right after its start marker, holding only an orientation tag.
QByteArray withExifOrientation(const QByteArray &jpeg, quint16 orientation)
{
    // The lengths are given explicitly because the data holds zero bytes, at which a plain C
    // string would end.
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);   // big-endian header, first IFD at 8
    tiff.append("\x00\x01", 2);                         // one entry
    tiff.append("\x01\x12\x00\x03\x00\x00\x00\x01", 8); // Orientation, SHORT, count 1
    // A SHORT fills the first two of the entry's four value bytes; the other two are padding.
    tiff.append(char(orientation >> 8)).append(char(orientation & 0xff)).append("\x00\x00", 2);
    tiff.append("\x00\x00\x00\x00", 4); // no next IFD
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    // The length field counts its own two bytes but not the marker: 6 + 26 bytes of payload give
    // 34.
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    // The first two bytes are the start-of-image marker, behind which the segment goes.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The JPEG with the size in its frame header replaced; the data stays that of the real size.
QByteArray withClaimedJpegSize(QByteArray jpeg, int width, int height)
{
    // The frame header of a baseline JPEG. In a progressive one the marker is another, and the
    // result is then empty.
    const qsizetype frame = jpeg.indexOf("\xff\xc0");
    if (frame < 0)
        return {};
    // Marker, length, precision, then height and width, big-endian.
    jpeg[frame + 5] = char(height >> 8);
    // For 20000, which is 0x4E20, the bytes are 0x4E and 0x20.
    jpeg[frame + 6] = char(height & 0xff);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xff);
    return jpeg;
}

} // namespace

// Camera raw files through libraw, HEIF through libheif, the rest through Qt.
class TestISImageDecoder : public QObject
{
    Q_OBJECT

private slots:
    void rawThumbnail_data();
    void rawThumbnail();
    void rawImageIsDeveloped_data();
    void rawImageIsDeveloped();
    void rawPreviewReadsNoSensorData();
    void heif_data();
    void heif();
    void heifThumbnailIsThePhotoScaled();
    void heifOfAnyBrand_data();
    void heifOfAnyBrand();
    void heifIsKnownByItsBrands_data();
    void heifIsKnownByItsBrands();
    void damagedFilesGiveErrors_data();
    void damagedFilesGiveErrors();
    void otherFormatsStayWithQt_data();
    void otherFormatsStayWithQt();
    void paletteImagesKeepTheirColours_data();
    void paletteImagesKeepTheirColours();
    void viewReadsAJpegReduced_data();
    void viewReadsAJpegReduced();
    void decodesOnManyThreadsAtOnce();
    void decodesWaitForMemory();
    void largePhotoOpensAtFullSize();

private:
    QTemporaryDir m_dir;
};

void TestISImageDecoder::rawThumbnail_data()
{
    QTest::addColumn<Preview>("preview");
    QTest::addColumn<QSize>("previewSize");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("maximumSide");
    QTest::addColumn<bool>("fromPreview");

    // The rows follow one rule: the preview is taken if it covers the size the box asks for, else
    // the sensor data is developed. A box of 100 asks for 100x66, which 120x80 covers and 48x32
    // does not; a box of 40 asks for 40x26, for which 48x32 is enough. A box of 512 asks for the
    // whole 240x160.
    const QSize full(240, 160);
    QTest::newRow("full-size JPEG preview") << Preview::Jpeg << full << 1 << 100 << true;
    QTest::newRow("bitmap preview") << Preview::Bitmap << QSize(120, 80) << 1 << 100 << true;
    QTest::newRow("preview too small: developed at half size")
        << Preview::Jpeg << QSize(48, 32) << 1 << 100 << false;
    QTest::newRow("no preview: developed") << Preview::None << QSize() << 1 << 100 << false;
    QTest::newRow("a small box takes a small preview")
        << Preview::Jpeg << QSize(48, 32) << 1 << 40 << true;
    QTest::newRow("box larger than the photo, preview as large")
        << Preview::Jpeg << full << 1 << 512 << true;
    QTest::newRow("box larger than the photo, preview smaller: developed at full size")
        << Preview::Jpeg << QSize(120, 80) << 1 << 512 << false;
    QTest::newRow("preview turned a quarter clockwise")
        << Preview::Jpeg << full << 6 << 100 << true;
    QTest::newRow("bitmap preview turned a quarter counter-clockwise")
        << Preview::Bitmap << full << 8 << 100 << true;
    QTest::newRow("preview turned half") << Preview::Jpeg << full << 3 << 100 << true;
    QTest::newRow("preview mirrored") << Preview::Bitmap << full << 2 << 100 << true;
    QTest::newRow("preview transposed") << Preview::Jpeg << full << 5 << 100 << true;
    QTest::newRow("preview transversed") << Preview::Jpeg << full << 7 << 100 << true;
    QTest::newRow("developed, turned a quarter clockwise")
        << Preview::None << QSize() << 6 << 100 << false;
    QTest::newRow("developed at full size, turned half")
        << Preview::None << QSize() << 3 << 512 << false;
}

void TestISImageDecoder::rawThumbnail()
{
    QFETCH(Preview, preview);
    QFETCH(QSize, previewSize);
    QFETCH(int, orientation);
    QFETCH(int, maximumSide);
    QFETCH(bool, fromPreview);

    Dng dng;
    dng.preview = preview;
    dng.previewSize = previewSize;
    dng.orientation = orientation;
    const QString path =
        m_dir.filePath(u"IMG_%1.DNG"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(writeDng(path, dng));

    QString error;
    const QImage image = ISThumbnailService::decodedThumbnail(path, maximumSide, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    // Orientations 5 to 8 swap the sides, and the box applies to the turned picture: 160x240 in a
    // box of 100 gives 66x100.
    const QSize shown = turnsSideways(orientation) ? dng.size.transposed() : dng.size;
    QCOMPARE(image.size(), fittedSize(shown, maximumSide));
    if (fromPreview)
        verifyScene(image, orientation, u"rg"_s, u"g"_s);
    else
        verifyScene(image, orientation, u"r"_s, u"b"_s);
}

void TestISImageDecoder::rawImageIsDeveloped_data()
{
    QTest::addColumn<Preview>("preview");
    QTest::addColumn<int>("orientation");

    QTest::newRow("with a full-size preview") << Preview::Jpeg << 1;
    QTest::newRow("without a preview") << Preview::None << 1;
    QTest::newRow("turned a quarter clockwise") << Preview::Bitmap << 6;
    QTest::newRow("turned a quarter counter-clockwise") << Preview::None << 8;
}

void TestISImageDecoder::rawImageIsDeveloped()
{
    QFETCH(Preview, preview);
    QFETCH(int, orientation);

    Dng dng;
    dng.preview = preview;
    // As large as the sensor image, the very case in which a thumbnail would take the preview.
    dng.previewSize = dng.size;
    dng.orientation = orientation;
    const QByteArray bytes = dngBytes(dng);
    QVERIFY(!bytes.isEmpty());

    // The full image never settles for the preview, however large.
    QString error;
    const QImage image = ISImageDecoder::read(bytes, 0, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image.size(), turnsSideways(orientation) ? dng.size.transposed() : dng.size);
    verifyScene(image, orientation, u"r"_s, u"b"_s);
}

void TestISImageDecoder::rawPreviewReadsNoSensorData()
{
    Dng dng;
    dng.size = QSize(2000, 1500);
    dng.preview = Preview::Jpeg;
    dng.previewSize = QSize(640, 480);
    const QByteArray bytes = dngBytes(dng);
    // The 3 million sensor samples make up nearly all of the file, so reading them would go far
    // beyond the twentieth, some 300,000 bytes, that is allowed below.
    QVERIFY(bytes.size() > 6'000'000);

    CountingBuffer device;
    device.setData(bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // Goes to the raw reader directly, since ISImageDecoder::read() is given bytes and its reads
    // could not be counted.
    const ISRawImage::Result preview = ISRawImage::preview(&device, 512);
    QVERIFY(preview.recognised);
    QVERIFY2(!preview.image.isNull(), qPrintable(preview.error));
    QCOMPARE(preview.image.size(), QSize(512, 384));
    // The structure and the preview: a few dozen kilobytes of six megabytes.
    QVERIFY2(device.bytesRead < bytes.size() / 20, qPrintable(QString::number(device.bytesRead)));
}

void TestISImageDecoder::heif_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<int>("maximumSide");

    QTest::newRow("HEIC") << int(heif_compression_HEVC) << 1 << false << 0;
    QTest::newRow("HEIC thumbnail") << int(heif_compression_HEVC) << 1 << false << 100;
    QTest::newRow("HEIC turned a quarter clockwise")
        << int(heif_compression_HEVC) << 6 << false << 0;
    QTest::newRow("HEIC turned half, thumbnail") << int(heif_compression_HEVC) << 3 << false << 100;
    QTest::newRow("HEIC mirrored") << int(heif_compression_HEVC) << 2 << false << 0;
    // Averaged down in blocks before it is scaled; the last row of blocks is cut short.
    QTest::newRow("HEIC small thumbnail") << int(heif_compression_HEVC) << 1 << false << 40;
    // The turned picture is 160x240, so a box of 30 asks for 20x30.
    QTest::newRow("HEIC turned a quarter clockwise, small thumbnail")
        << int(heif_compression_HEVC) << 6 << false << 30;
    QTest::newRow("HEIC with alpha, small thumbnail")
        << int(heif_compression_HEVC) << 1 << true << 40;
    QTest::newRow("HEIC with alpha") << int(heif_compression_HEVC) << 1 << true << 0;
    QTest::newRow("AVIF") << int(heif_compression_AV1) << 1 << false << 0;
    QTest::newRow("AVIF turned a quarter counter-clockwise, thumbnail")
        << int(heif_compression_AV1) << 8 << false << 100;
}

void TestISImageDecoder::heif()
{
    QFETCH(int, format);
    QFETCH(int, orientation);
    QFETCH(bool, alpha);
    QFETCH(int, maximumSide);

    if (!hasHeifEncoder(heif_compression_format(format)))
        QSKIP("this libheif has no encoder for the format");
    const QSize size(240, 160);
    // With alpha the ground is fully transparent, and only the marker is opaque.
    const QImage picture = scene(size, Qt::red, alpha ? QColor(0, 0, 255, 0) : QColor(Qt::blue));
    const QByteArray bytes = heifBytes(picture, heif_compression_format(format), orientation);
    QVERIFY(!bytes.isEmpty());

    const QString path =
        m_dir.filePath(u"IMG_%1.HEIC"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    QString error;
    // The whole picture is read from the bytes, the thumbnail from the file, so both ways in are
    // covered.
    const QImage image = maximumSide > 0
                             ? ISThumbnailService::decodedThumbnail(path, maximumSide, &error)
                             : ISImageDecoder::read(bytes, 0, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    const QSize shown = turnsSideways(orientation) ? size.transposed() : size;
    QCOMPARE(image.size(), fittedSize(shown, maximumSide));
    QCOMPARE(image.hasAlphaChannel(), alpha);
    const Qt::Corner corner = markerCorner(orientation);
    QCOMPARE(litChannels(image.pixel(quadrantCentre(image, corner))), u"r"_s);
    // Lossy coding need not bring alpha back as exactly 0, hence the limit of 16. The colour under
    // a transparent pixel means nothing and is not compared.
    const QRgb ground = image.pixel(quadrantCentre(image, Qt::Corner(3 - int(corner))));
    if (alpha)
        QVERIFY(qAlpha(ground) < 16);
    else
        QCOMPARE(litChannels(ground), u"b"_s);
}

void TestISImageDecoder::heifThumbnailIsThePhotoScaled()
{
    if (!hasHeifEncoder(heif_compression_HEVC))
        QSKIP("this libheif has no HEVC encoder");
    // Each channel runs its own way, so that a channel or a block out of place shows.
    QImage picture(1203, 901, QImage::Format_RGB32);
    // Red grows to the right, green downwards and blue along both. The sides are odd, so they do
    // not divide evenly into blocks of 2, 4 or 8 pixels.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y,
                             qRgb(x * 255 / picture.width(), y * 255 / picture.height(),
                                  (x + 2 * y) * 255 / (picture.width() + 2 * picture.height())));
    const QByteArray bytes = heifBytes(picture, heif_compression_HEVC, 1, 90);
    QString error;
    const QImage whole = ISImageDecoder::read(bytes, 0, &error);
    QVERIFY2(!whole.isNull(), qPrintable(error));
    // Scaled from the decoded picture and not from the original, so that both sides carry the same
    // coding loss and only the way of scaling differs.
    const QImage expected = whole.scaled(150, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QImage thumbnail = ISImageDecoder::read(bytes, 150, &error);
    QVERIFY2(!thumbnail.isNull(), qPrintable(error));
    QCOMPARE(thumbnail.size(), expected.size());
    int largest = 0;
    for (int y = 0; y < thumbnail.height(); ++y)
        for (int x = 0; x < thumbnail.width(); ++x) {
            const QRgb a = thumbnail.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            // Keeps the worst difference of any channel at any pixel; an average could hide a
            // single bad block. Swapped red and green would differ by almost 255 in the top right
            // corner.
            largest = std::max({largest, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)),
                                qAbs(qBlue(a) - qBlue(b))});
        }
    QVERIFY2(largest <= 6, qPrintable(u"a channel differs by %1"_s.arg(largest)));
}

void TestISImageDecoder::heifOfAnyBrand_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("maximumSide");

    QTest::newRow("HEIC") << int(heif_compression_HEVC) << u"IMG_1.HEIC"_s << 0;
    QTest::newRow("HEIC thumbnail") << int(heif_compression_HEVC) << u"IMG_2.HEIC"_s << 100;
    // By its content, not its name.
    QTest::newRow("HEIC named as a JPEG") << int(heif_compression_HEVC) << u"IMG_3.jpg"_s << 100;
    QTest::newRow("AVIF thumbnail") << int(heif_compression_AV1) << u"IMG_4.avif"_s << 100;
}

void TestISImageDecoder::heifOfAnyBrand()
{
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(int, maximumSide);

    if (!hasHeifEncoder(heif_compression_format(format)))
        QSKIP("this libheif has no encoder for the format");
    // The primary picture, its thumbnail item and a second picture of another size and colours:
    // only the primary one may come out.
    const QSize size(240, 160);
    const QByteArray bytes =
        heifCollectionBytes(scene(size, Qt::red, Qt::blue), scene({100, 150}, Qt::green, Qt::white),
                            heif_compression_format(format), 64);
    QVERIFY(!bytes.isEmpty());
    // Bytes 8 to 11 are the main brand, behind the box size and "ftyp". This one is general and
    // does not name the coding.
    QCOMPARE(bytes.mid(8, 4), "mif1");
    const auto *head = reinterpret_cast<const uint8_t *>(bytes.constData());
    // For such a brand libheif's own check gives no definite yes, so a decoder that insisted on
    // one would refuse the file.
    if (format == heif_compression_HEVC)
        QCOMPARE(heif_check_filetype(head, int(qMin<qsizetype>(bytes.size(), 4096))),
                 heif_filetype_maybe);
    {
        // The fixture holds what it claims to.
        const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(
            heif_context_alloc(), &heif_context_free);
        QCOMPARE(heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                            size_t(bytes.size()), nullptr)
                     .code,
                 heif_error_Ok);
        // The thumbnail item is not a top-level image, so these are the primary and the second
        // picture.
        QCOMPARE(heif_context_get_number_of_top_level_images(context.get()), 2);
        heif_image_handle *primary = nullptr;
        QCOMPARE(heif_context_get_primary_image_handle(context.get(), &primary).code,
                 heif_error_Ok);
        QCOMPARE(heif_image_handle_get_number_of_thumbnails(primary), 1);
        heif_image_handle_release(primary);
    }

    const QString path = m_dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    QString error;
    const QImage image = maximumSide > 0
                             ? ISThumbnailService::decodedThumbnail(path, maximumSide, &error)
                             : ISImageDecoder::read(bytes, 0, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    // The second picture, 100x150, would come out as 66x100 in a box of 100 instead of 100x66, so
    // the size alone gives a mix-up away.
    QCOMPARE(image.size(), fittedSize(size, maximumSide));
    verifyScene(image, 1, u"r"_s, u"b"_s);
}

void TestISImageDecoder::heifIsKnownByItsBrands_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("heif");

    // A file type box: its size, "ftyp", the main brand, a version, the compatible brands.
    const auto ftyp = [](const char *main, const QList<QByteArray> &compatible) {
        // The size comes first in the box but is known only at the end, so it starts as zeros.
        QByteArray box(4, '\0');
        box += "ftyp";
        box += QByteArray(main, 4);
        box += QByteArray(4, '\0');
        for (const QByteArray &brand : compatible)
            box += brand;
        // Only the lowest byte of the size is set, which is enough below 256: with two compatible
        // brands the box has 16 + 8 = 24 bytes.
        box[3] = char(box.size());
        // Bytes behind the box, as in a real file; they are not part of the brand list.
        return box + QByteArray(8, '\0');
    };
    QTest::newRow("HEIC") << ftyp("heic", {"mif1", "heic"}) << true;
    QTest::newRow("general main brand, HEVC") << ftyp("mif1", {"mif1", "heic"}) << true;
    QTest::newRow("general main brand, AV1") << ftyp("mif1", {"avif", "miaf"}) << true;
    // Here the main brand does not settle it; the compatible mif1 makes the file readable.
    QTest::newRow("image sequence with a still image") << ftyp("msf1", {"msf1", "mif1"}) << true;
    QTest::newRow("camera raw file in boxes") << ftyp("crx ", {"crx ", "isom"}) << false;
    QTest::newRow("video") << ftyp("isom", {"isom", "iso2", "mp41"}) << false;
    // Claims 24 bytes (octal 030) but ends after "ftyp". The octal form matters: a hexadecimal
    // escape would take the following f as one more digit.
    const QByteArray boxHeader("\0\0\0\030ftyp", 8);
    QTest::newRow("too short for a box") << boxHeader << false;
}

void TestISImageDecoder::heifIsKnownByItsBrands()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, heif);
    QCOMPARE(ISHeifImage::canRead(head), heif);
}

void TestISImageDecoder::damagedFilesGiveErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // empty: any error

    Dng dng;
    const QByteArray raw = dngBytes(dng);
    QByteArray heic = heifBytes(scene({240, 160}, Qt::red, Qt::blue), heif_compression_HEVC);
    QVERIFY(!raw.isEmpty());
    QVERIFY(!heic.isEmpty());

    // The zeros cover the TIFF signature at the start, without which nothing marks the bytes as a
    // raw file.
    QByteArray headless = raw;
    headless.replace(0, 16, QByteArray(16, '\0'));
    Dng cutShort;
    // The header still claims the full height, but the sensor data ends after 40 rows.
    cutShort.storedRows = 40;
    Dng huge;
    // 20000 x 20000 is 400 million pixels. With only two rows stored the fixture stays small, and
    // the refusal has to come from the claimed size.
    huge.size = QSize(20000, 20000);
    huge.storedRows = 2;
    QTest::newRow("DNG cut in half") << u"a.dng"_s << raw.left(raw.size() / 2) << QString();
    QTest::newRow("DNG header zeroed") << u"a.dng"_s << headless << QString();
    QTest::newRow("DNG sensor data cut short") << u"a.dng"_s << dngBytes(cutShort) << QString();
    QTest::newRow("DNG claiming 400 megapixels")
        << u"a.dng"_s << dngBytes(huge) << qtTrId("IDS_PHOTO_TOO_LARGE").arg(20000).arg(20000);

    // The 16 bytes hold the file type box's size, its type, the main brand and the version, so the
    // file can no longer be recognised by them.
    QByteArray heicHeadless = heic;
    heicHeadless.replace(0, 16, QByteArray(16, '\0'));
    QTest::newRow("HEIC cut in half") << u"a.heic"_s << heic.left(heic.size() / 2) << QString();
    QTest::newRow("HEIC header zeroed") << u"a.heic"_s << heicHeadless << QString();
    QTest::newRow("HEIC claiming 900 megapixels")
        << u"a.heic"_s << withClaimedSize(heic, 30000, 30000)
        << qtTrId("IDS_PHOTO_TOO_LARGE").arg(30000).arg(30000);
    QTest::newRow("empty HEIC") << u"a.heic"_s << QByteArray() << QString();

    // Through Qt's plugins: refused by the header's size, before the plugin decodes.
    const QSize claimed = ISHeaderBomb::kClaimed;
    // The expected text comes from kClaimed, but the tags below spell the size out and have to be
    // changed along with it.
    const QString tooLarge =
        qtTrId("IDS_PHOTO_TOO_LARGE").arg(claimed.width()).arg(claimed.height());
    const struct
    {
        const char *tag;
        QString name;
        QByteArray bytes;
    } bombs[] = {
        {"JPEG claiming 49157x27397", u"a.jpg"_s, ISHeaderBomb::jpeg(false)},
        {"progressive JPEG claiming 49157x27397", u"a.jpg"_s, ISHeaderBomb::jpeg(true)},
        {"PNG claiming 49157x27397", u"a.png"_s, ISHeaderBomb::png()},
        {"GIF claiming 49157x27397", u"a.gif"_s, ISHeaderBomb::gif()},
        {"TIFF claiming 49157x27397", u"a.tif"_s, ISHeaderBomb::tiff()},
    };
    for (const auto &bomb : bombs) {
        // An empty fixture would be refused for another reason than its size, so it is caught here
        // under its own tag.
        QVERIFY2(!bomb.bytes.isEmpty(), bomb.tag);
        QTest::newRow(bomb.tag) << bomb.name << bomb.bytes << tooLarge;
    }
    // WebP stores each side in 14 bits, so 16383 is the largest it can claim; it therefore needs
    // its own size and text.
    const QByteArray webp = ISHeaderBomb::webp();
    QVERIFY(!webp.isEmpty());
    QTest::newRow("WebP claiming 16383x16383")
        << u"a.webp"_s << webp << qtTrId("IDS_PHOTO_TOO_LARGE").arg(16383).arg(16383);
    // Refused from the header, before the 1.6 GB of pixels are allocated.
    QTest::newRow("JPEG claiming 400 megapixels")
        << u"a.jpg"_s
        << withClaimedJpegSize(encoded(scene({240, 160}, Qt::red, Qt::blue), "JPG"), 20000, 20000)
        << qtTrId("IDS_PHOTO_TOO_LARGE").arg(20000).arg(20000);
}

void TestISImageDecoder::damagedFilesGiveErrors()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);

    QString fullError;
    QVERIFY(ISImageDecoder::read(bytes, 0, &fullError).isNull());
    QVERIFY(!fullError.isEmpty());
    // Rows without a text accept any message, as long as there is one.
    if (!error.isEmpty())
        QCOMPARE(fullError, error);

    // From a file, as the import reads it: no picture, and the thumbnail is the type's icon.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    // A string of its own, so that the message of the first read cannot pass for this one.
    QString thumbnailError;
    QVERIFY(ISThumbnailService::decodedThumbnail(path, 512, &thumbnailError).isNull());
    QVERIFY(!thumbnailError.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(thumbnailError, error);
    // The icon is looked up by the same path, whose extension the row's name supplies behind the
    // tag.
    QCOMPARE(ISThumbnailService::thumbnail(path), ISThumbnailService::typeIcon(path));
    // The date reader meets the same files at import: no date, and nothing thrown.
    QVERIFY(!ISCaptureDate::read(bytes).isValid());
    QVERIFY(!ISCaptureDate::readFile(path).isValid());
}

void TestISImageDecoder::otherFormatsStayWithQt_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QImage picture = scene({90, 60}, Qt::red, Qt::blue);
    // Hides the function of the same name above; this one saves at the format's default quality.
    const auto encoded = [](const QImage &image, const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    // TIFFs go to libraw first; it must hand them back.
    QTest::newRow("TIFF") << encoded(picture, "TIFF");
    QTest::newRow("16-bit TIFF") << encoded(picture.convertToFormat(QImage::Format_RGBX64), "TIFF");
    QTest::newRow("grey TIFF") << encoded(picture.convertToFormat(QImage::Format_Grayscale16),
                                          "TIFF");
    QTest::newRow("PNG") << encoded(picture, "PNG");
    QTest::newRow("JPEG") << encoded(picture, "JPG");
}

void TestISImageDecoder::otherFormatsStayWithQt()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());

    // The reference is what Qt itself reads from the same bytes, turned by the tag if there is
    // one. The comparison of the images at the end covers size, format and pixels, so a conversion
    // on the way would show.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QImage expected = reader.read();
    QVERIFY(!expected.isNull());
    QString error;
    const QImage image = ISImageDecoder::read(bytes, 0, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image, expected);
}

void TestISImageDecoder::paletteImagesKeepTheirColours_data()
{
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("maximumSide");

    // Each fixture is read twice, into the thumbnail's box and, with a side of 0, whole.
    for (const int side : {ISThumbnailService::kMaximumSide, 0}) {
        const QByteArray box = side > 0 ? "thumbnail" : "whole";
        QTest::newRow("1-bit 2000x1000 " + box) << 1 << QSize(2000, 1000) << side;
        QTest::newRow("1-bit 1000x500 " + box) << 1 << QSize(1000, 500) << side;
        QTest::newRow("4-colour palette 2000x1000 " + box) << 8 << QSize(2000, 1000) << side;
        QTest::newRow("truecolour 2000x1000 " + box) << 24 << QSize(2000, 1000) << side;
    }
}

// Vertical bands of the palette's colours: the decoded picture shows the same bands.
void TestISImageDecoder::paletteImagesKeepTheirColours()
{
    QFETCH(int, bitsPerPixel);
    QFETCH(QSize, size);
    QFETCH(int, maximumSide);

    const int colours = bitsPerPixel == 1 ? 2 : 4;
    // With four colours the steps are 85: (0, 100, 255), (85, 100, 170), (170, 100, 85), (255,
    // 100, 0). With two, only the first and last of these remain.
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i)
        table.append(qRgb(i * 255 / (colours - 1), 100, 255 - i * 255 / (colours - 1)));
    QImage picture(size, bitsPerPixel == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
    picture.setColorTable(table);
    const int band = size.width() / 8;
    // On an indexed image setPixel() takes an index into the table, not a colour. The eight bands
    // run through the colours in turn.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, (x / band) % colours);
    // Drawn with the palette first and converted afterwards, so the truecolour picture has the
    // same bands and can be checked against the same table.
    if (bitsPerPixel == 24)
        picture.convertTo(QImage::Format_RGB888);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QImageWriter writer(&buffer, "png");
    QVERIFY(writer.write(picture));
    buffer.close();
    if (bitsPerPixel < 24) { // The fixture really is a palette PNG of that depth.
        // A PNG has 8 bytes of signature, 8 of chunk header and 8 of width and height, so the bit
        // depth is byte 24 and the colour type, 3 for a palette, byte 25.
        QCOMPARE(quint8(bytes.at(24)), quint8(bitsPerPixel));
        QCOMPARE(quint8(bytes.at(25)), quint8(3));
    }

    QString error;
    const QImage image = ISImageDecoder::read(bytes, maximumSide, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image.size(), fittedSize(size, maximumSide));
    // Takes a position in the original to the decoded picture. At a scale of 0.25, the middle of
    // the second 250-pixel band, 375, lands on 94.
    const double scale = double(image.width()) / size.width();
    for (int b = 0; b < 8; ++b) {
        // The middle of the band, on a whole pixel.
        const int middle = b * band + band / 2;
        const int x = qRound(middle * scale);
        // The colours must match exactly, even in a reduced picture: the middle of a band is far
        // enough from its edges that no neighbour is mixed in.
        for (const int y : {image.height() / 4, image.height() / 2, image.height() * 3 / 4})
            QCOMPARE(image.pixel(x, y), table.at(b % colours));
    }
}

void TestISImageDecoder::viewReadsAJpegReduced_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("size");    // of the image read
    QTest::addColumn<QSize>("picture"); // its pictureSize

    // Stored 800x400; libjpeg-turbo scales by eighths.
    QTest::newRow("a quarter fills the fit exactly")
        << "JPG"_ba << 1 << QSize(200, 200) << QSize(200, 100) << QSize(800, 400);
    // The fit is 250x125. Two eighths give 200x100, which is too small, so three eighths are read:
    // 300x150.
    QTest::newRow("the next eighth up covers the fit")
        << "JPG"_ba << 1 << QSize(250, 250) << QSize(300, 150) << QSize(800, 400);
    // The height limits the fit here: 100 of 400 is two eighths, which gives 200x100.
    QTest::newRow("a wide box fits by the height")
        << "JPG"_ba << 1 << QSize(1000, 100) << QSize(200, 100) << QSize(800, 400);
    // Box and sizes are meant for the upright picture, 400x800, although the file stores 800x400.
    QTest::newRow("turned by the tag")
        << "JPG"_ba << 6 << QSize(200, 200) << QSize(100, 200) << QSize(400, 800);
    QTest::newRow("upside down by the tag")
        << "JPG"_ba << 3 << QSize(200, 200) << QSize(200, 100) << QSize(800, 400);
    QTest::newRow("mirrored by the tag")
        << "JPG"_ba << 2 << QSize(200, 200) << QSize(200, 100) << QSize(800, 400);
    for (int orientation : {5, 7, 8})
        QTest::addRow("sideways by the tag %d", orientation)
            << "JPG"_ba << orientation << QSize(200, 200) << QSize(100, 200) << QSize(400, 800);
    // The picture is not enlarged; eight eighths is the most that is read.
    QTest::newRow("a box larger than the picture")
        << "JPG"_ba << 1 << QSize(2000, 2000) << QSize(800, 400) << QSize(800, 400);
    // A default QSize is invalid and stands for no limit.
    QTest::newRow("no box") << "JPG"_ba << 1 << QSize() << QSize(800, 400) << QSize(800, 400);
    QTest::newRow("PNG is read whole")
        << "PNG"_ba << 1 << QSize(200, 200) << QSize(800, 400) << QSize(800, 400);
}

void TestISImageDecoder::viewReadsAJpegReduced()
{
    QFETCH(QByteArray, format);
    QFETCH(int, orientation);
    QFETCH(QSize, box);
    QFETCH(QSize, size);
    QFETCH(QSize, picture);

    QByteArray bytes = encoded(scene({800, 400}, Qt::red, Qt::blue), format.constData());
    // With orientation 1 the file has no Exif segment at all, so the plain case is covered too.
    if (orientation != 1)
        bytes = withExifOrientation(bytes, quint16(orientation));
    QString error;
    const QImage image = ISImageDecoder::readForView(bytes, box, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image.size(), size);
    // The reduced image still tells the size of the whole, upright picture: 200x100 pixels may
    // stand for 800x400.
    QCOMPARE(ISImageDecoder::pictureSize(image), picture);
    verifyScene(image, orientation, u"r"_s, u"b"_s);

    // The whole picture, as the zoom reads it, is the same picture.
    const QImage whole = ISImageDecoder::read(bytes, 0, &error);
    QCOMPARE(whole.size(), picture);
    QCOMPARE(ISImageDecoder::pictureSize(whole), picture);
    verifyScene(whole, orientation, u"r"_s, u"b"_s);
}

void TestISImageDecoder::decodesOnManyThreadsAtOnce()
{
    Dng withPreview;
    withPreview.preview = Preview::Jpeg;
    withPreview.previewSize = QSize(240, 160);
    const QString rawPath = m_dir.filePath(u"many.dng"_s);
    QVERIFY(writeDng(rawPath, withPreview));
    const QString developedPath = m_dir.filePath(u"many-developed.dng"_s);
    QVERIFY(writeDng(developedPath, Dng()));
    const QString heicPath = m_dir.filePath(u"many.heic"_s);
    {
        QFile file(heicPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(heifBytes(scene({240, 160}, Qt::red, Qt::blue), heif_compression_HEVC)) >
                0);
    }
    const QStringList kinds{rawPath, developedPath, heicPath};
    QStringList paths;
    // The three kinds take turns, so each is decoded eight times and different readers run side by
    // side.
    for (int i = 0; i < 24; ++i)
        paths.append(kinds.at(i % kinds.size()));
    // Decoded one after another beforehand, as the reference for the decodes in parallel.
    QList<QImage> alone;
    for (const QString &path : kinds)
        alone.append(ISThumbnailService::decodedThumbnail(path, 100));

    QThreadPool pool;
    pool.setMaxThreadCount(8);
    // The results come in the order of the paths, whichever thread finishes first, so the index
    // finds the matching reference.
    const QList<QImage> together =
        QtConcurrent::blockingMapped(&pool, paths, [](const QString &path) {
            return ISThumbnailService::decodedThumbnail(path, 100);
        });
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Two null images compare equal, so a failure on both sides would pass without this check.
        QVERIFY(!together.at(i).isNull());
        QCOMPARE(together.at(i), alone.at(i % kinds.size()));
    }
}

void TestISImageDecoder::decodesWaitForMemory()
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(scene({90, 60}, Qt::red, Qt::blue).save(&buffer, "PNG"));
    }
    const QByteArray heic = heifBytes(scene({90, 60}, Qt::red, Qt::blue), heif_compression_HEVC);
    QVERIFY(!heic.isEmpty());
    for (const QByteArray &bytes : {png, heic}) {
        // All of the memory is held elsewhere: the decode waits until it is given back.
        ISDecodeBudget &budget = ISDecodeBudget::shared();
        // The budget is shared by the process, and this call returns only when nobody else holds a
        // part of it.
        ISDecodeBudget::Reservation everything = budget.reserve(budget.capacity());
        std::atomic<bool> decoded{false};
        std::thread decoder([&] { decoded.store(!ISImageDecoder::read(bytes, 0).isNull()); });
        QTest::qWait(100);
        QVERIFY(!decoded.load());
        // Has to come before the join, or the two threads would wait for each other.
        everything.release();
        decoder.join();
        QVERIFY(decoded.load());
        // The decode has given back what it took; anything left over would make the next round's
        // reserve() of the whole capacity wait for ever.
        QCOMPARE(budget.inUse(), qint64(0));
    }
}

void TestISImageDecoder::largePhotoOpensAtFullSize()
{
    // 40 megapixels: beyond what Qt lets a plugin allocate by default (128 MB), well within the
    // pixel limit.
    const QSize size(8000, 5000);
    QByteArray png;
    {
        // 8000 x 5000 pixels of 4 bytes are 160 million bytes. The picture ends with this block,
        // so it does not take up memory beside the decoded one.
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(picture.save(&buffer, "PNG"));
    }
    QString error;
    const QImage image = ISImageDecoder::read(png, 0, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image.size(), size);
    // The last pixel of the last row shows that the decode got to the end.
    QCOMPARE(image.pixel(size.width() - 1, size.height() - 1), QColor(Qt::darkCyan).rgb());
}

HF_GUITEST_MAIN(TestISImageDecoder)
#include "tst_ISImageDecoder.moc"

/*
 * Checks image rotation and the choice of the largest image in a file that holds several. The
 * rotation tests compare canvas size, pixel positions and transparent corners with values worked
 * out by hand or by a separate formula. The container tests build ICO and TIFF files in memory or
 * in a temporary folder, with one plain colour per image, and expect the path and the byte array
 * overloads to agree. Orientation tags and unreadable data are covered at the end.
 */
#include "ISTestSandbox.h"

#include "platform/ImageAdditions.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include <tiffio.h>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

using SizeList = QList<QSize>;

class TestImageAdditions : public QObject
{
    Q_OBJECT

private slots:
    void rotatedCanvasSize_data();
    void rotatedCanvasSize();
    void quarterTurnsMovePixelsCounterClockwise_data();
    void quarterTurnsMovePixelsCounterClockwise();
    void diagonalTurnKeepsCentreAndClearsCorners();
    void rotationRejectsBadInput();
    void largestRepresentation_data();
    void largestRepresentation();
    void orientationTagTurnsTheSize();
    void unreadableDataHasNoRepresentation_data();
    void unreadableDataHasNoRepresentation();
};

namespace {

// Image i in a container gets colour i, so a decoded pixel tells which image was chosen. A size
// list may hold at most as many entries as there are colours here.
const QRgb kFrameColours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(9, 9, 9)};

QImage filled(const QSize &size, QRgb colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The type argument sets the width of the field written, which is why the calls name quint16 or
// quint32 instead of leaving it to be deduced from an int literal.
template <typename T> void append(QByteArray &out, T value)
{
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&little), sizeof little);
}

// An icon file holding one PNG-compressed image per size, in order.
QByteArray icoBytes(const SizeList &sizes)
{
    // The images are encoded first because the directory, which comes before them in the file,
    // needs their lengths and offsets.
    QList<QByteArray> images;
    for (qsizetype i = 0; i < sizes.size(); ++i)
        images.append(pngBytes(filled(sizes[i], kFrameColours[i])));
    QByteArray out;
    // The header is three 16-bit fields: a reserved zero, type 1 for an icon, and the number of
    // images.
    append<quint16>(out, 0);
    append<quint16>(out, 1);
    append<quint16>(out, quint16(sizes.size()));
    // The image data starts after the 6-byte header and 16 bytes per directory entry: with three
    // images the first one lies at 6 + 48 = 54.
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        // Width and height have one byte each, and the format writes 256 as 0, which the remainder
        // gives.
        out.append(char(sizes[i].width() % 256));
        out.append(char(sizes[i].height() % 256));
        out.append(char(0));
        out.append(char(0));
        // Colour planes and bits per pixel, followed by the length and position of the PNG data.
        append<quint16>(out, 1);
        append<quint16>(out, 32);
        append<quint32>(out, quint32(images[i].size()));
        append<quint32>(out, offset);
        // The images are written without gaps and in the same order, so the next one starts where
        // this one ends.
        offset += quint32(images[i].size());
    }
    for (const QByteArray &image : images)
        out.append(image);
    return out;
}

// A TIFF file with one RGB page per size, in order.
QByteArray tiffBytes(const SizeList &sizes, const QString &path)
{
    {
        // The inner block closes the TIFF before the file is read back below; until then data may
        // still be unwritten.
        const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(
            TIFFOpen(QFile::encodeName(path).constData(), "w"), &TIFFClose);
        // An empty result signals failure, and the calling test checks for it before going on.
        if (!tiff)
            return {};
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            const QSize size = sizes[i];
            TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, quint32(size.width()));
            TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, quint32(size.height()));
            TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, 1);
            const QRgb colour = kFrameColours[i];
            // A page has a single colour, so one row of RGB triples serves for all its lines.
            QByteArray row;
            for (int x = 0; x < size.width(); ++x) {
                row.append(char(qRed(colour)));
                row.append(char(qGreen(colour)));
                row.append(char(qBlue(colour)));
            }
            for (int y = 0; y < size.height(); ++y) {
                if (TIFFWriteScanline(tiff.get(), row.data(), quint32(y), 0) < 0)
                    return {};
            }
            // Finishes this page and begins a new one. The tags belong to one page, so the loop
            // sets them again for the next size.
            if (!TIFFWriteDirectory(tiff.get()))
                return {};
        }
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestImageAdditions::rotatedCanvasSize_data()
{
    // The exact size is what rotatedSize returns in fractions; the canvas is the whole-pixel size
    // of the rotated image.
    QTest::addColumn<QSize>("source");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QSizeF>("exact");

    const QSize photo(400, 300);
    QTest::newRow("0") << photo << 0.0 << photo << QSizeF(400, 300);
    QTest::newRow("90") << photo << 90.0 << QSize(300, 400) << QSizeF(300, 400);
    QTest::newRow("180") << photo << 180.0 << photo << QSizeF(400, 300);
    QTest::newRow("270") << photo << 270.0 << QSize(300, 400) << QSizeF(300, 400);
    QTest::newRow("-90") << photo << -90.0 << QSize(300, 400) << QSizeF(300, 400);
    QTest::newRow("450") << photo << 450.0 << QSize(300, 400) << QSizeF(300, 400);
    // 700 · cos 45° = 494.97: rounded up to whole pixels.
    QTest::newRow("45") << photo << 45.0 << QSize(495, 495)
                        << QSizeF(700 * M_SQRT1_2, 700 * M_SQRT1_2);
    // Width 400 · cos 30° + 300 · sin 30° = 346.41 + 150 = 496.41, up to 497; height 259.81 + 200
    // = 459.81, up to 460.
    QTest::newRow("30") << photo << 30.0 << QSize(497, 460)
                        << QSizeF(400 * std::sqrt(3.0) / 2 + 150, 300 * std::sqrt(3.0) / 2 + 200);
    // The diagonal of one pixel is 1.41, so even the smallest image needs a canvas of two pixels
    // each way.
    QTest::newRow("1x1 by 45") << QSize(1, 1) << 45.0 << QSize(2, 2) << QSizeF(M_SQRT2, M_SQRT2);
}

void TestImageAdditions::rotatedCanvasSize()
{
    QFETCH(QSize, source);
    QFETCH(double, degrees);
    QFETCH(QSize, canvas);
    QFETCH(QSizeF, exact);
    const QSizeF computed = ImageAdditions::rotatedSize(QSizeF(source), degrees);
    // Sines and cosines leave tiny rounding errors, so the sizes are compared with a tolerance.
    // The canvas below must match exactly: an error rounded up at 90 degrees would add a pixel.
    QVERIFY(std::fabs(computed.width() - exact.width()) < 1e-9);
    QVERIFY(std::fabs(computed.height() - exact.height()) < 1e-9);
    const QImage rotated =
        ImageAdditions::imageRotatedByDegrees(filled(source, qRgb(1, 2, 3)), degrees);
    QCOMPARE(rotated.size(), canvas);
    // The source is plain ARGB32, and the result must be premultiplied at 0 degrees too.
    QCOMPARE(rotated.format(), QImage::Format_ARGB32_Premultiplied);
}

void TestImageAdditions::quarterTurnsMovePixelsCounterClockwise_data()
{
    QTest::addColumn<double>("degrees");
    QTest::newRow("0") << 0.0;
    QTest::newRow("90") << 90.0;
    QTest::newRow("180") << 180.0;
    QTest::newRow("270") << 270.0;
    QTest::newRow("-90") << -90.0;
}

void TestImageAdditions::quarterTurnsMovePixelsCounterClockwise()
{
    QFETCH(double, degrees);
    // Every pixel has its own colour, so any shift, mirror or wrong direction shows.
    const int w = 5;
    const int h = 3;
    QImage source(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            source.setPixel(x, y, qRgb(40 * x, 80 * y, 200));
    }
    const QImage rotated = ImageAdditions::imageRotatedByDegrees(source, degrees)
                               .convertToFormat(QImage::Format_ARGB32);
    // Brings any angle to 0 to 3 counter-clockwise quarter turns. For -90 the rounded quotient is
    // -1, its remainder stays -1 in C++, and adding 4 makes it 3.
    const int turns = ((qRound(degrees / 90.0) % 4) + 4) % 4;
    QCOMPARE(rotated.size(), turns % 2 ? QSize(h, w) : QSize(w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Where a counter-clockwise turn on screen puts (x, y); y grows downwards.
            QPoint to(x, y);
            // One turn takes (x, y) to (y, width - 1 - x), and the width alternates between w and
            // h as the picture turns. In the 5x3 source the top right pixel (4, 0) goes to (0, 0),
            // the top left.
            for (int i = 0; i < turns; ++i)
                to = QPoint(to.y(), (i % 2 ? h : w) - 1 - to.x());
            QCOMPARE(rotated.pixel(to), source.pixel(x, y));
        }
    }
}

void TestImageAdditions::diagonalTurnKeepsCentreAndClearsCorners()
{
    // A square turned by 45 degrees stands on a corner: 300 · √2 = 424.26, canvas 425.
    const QImage rotated =
        ImageAdditions::imageRotatedByDegrees(filled(QSize(300, 300), qRgb(10, 200, 30)), 45.0);
    QCOMPARE(rotated.size(), QSize(425, 425));
    // Pixel 212 has 212 pixels on either side of it in a canvas of 425, so this is the centre.
    QCOMPARE(rotated.pixel(212, 212), qRgb(10, 200, 30));
    for (const QPoint corner : {QPoint(0, 0), QPoint(424, 0), QPoint(0, 424), QPoint(424, 424)})
        QCOMPARE(qAlpha(rotated.pixel(corner)), 0);
    // The picture's corners touch the middle of all four sides of the canvas.
    for (const QPoint side : {QPoint(212, 4), QPoint(4, 212), QPoint(212, 420), QPoint(420, 212)})
        QCOMPARE(rotated.pixel(side), qRgb(10, 200, 30));
}

void TestImageAdditions::rotationRejectsBadInput()
{
    // A null image, a NaN angle and an infinite angle each have to give a null image, as no canvas
    // size can be worked out from them.
    QVERIFY(ImageAdditions::imageRotatedByDegrees(QImage(), 90.0).isNull());
    const QImage image = filled(QSize(4, 4), qRgb(0, 0, 0));
    QVERIFY(ImageAdditions::imageRotatedByDegrees(image, std::nan("")).isNull());
    QVERIFY(ImageAdditions::imageRotatedByDegrees(image, HUGE_VAL).isNull());
}

void TestImageAdditions::largestRepresentation_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<SizeList>("sizes");
    QTest::addColumn<int>("expected");

    for (const QString &container : {u"ico"_s, u"tiff"_s}) {
        const QByteArray c = container.toLatin1();
        // Both areas are 10000, so a later image must be strictly larger to replace an earlier
        // one.
        QTest::addRow("%s equal areas pick the first", c.constData())
            << container << SizeList{{100, 100}, {200, 50}} << 0;
        QTest::addRow("%s largest in the middle", c.constData())
            << container << SizeList{{16, 16}, {48, 48}, {32, 32}} << 1;
        // The areas are 100, 200 and 300. The second image is the widest, so a choice by width
        // instead of area would fail.
        QTest::addRow("%s largest last", c.constData())
            << container << SizeList{{10, 10}, {20, 10}, {10, 30}} << 2;
        QTest::addRow("%s single", c.constData()) << container << SizeList{{7, 5}} << 0;
    }
}

void TestImageAdditions::largestRepresentation()
{
    QFETCH(QString, container);
    QFETCH(SizeList, sizes);
    QFETCH(int, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"image."_s + container);
    // tiffBytes has already written its file at this path, icoBytes has not. Writing the bytes out
    // below puts both containers on disk in the same way.
    const QByteArray bytes = container == u"ico"_s ? icoBytes(sizes) : tiffBytes(sizes, path);
    QVERIFY(!bytes.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    // Closing flushes the data, which the path overloads need since they open the file themselves.
    file.close();

    QCOMPARE(ImageAdditions::sizeLargestRepresentation(path), sizes[expected]);
    QCOMPARE(ImageAdditions::sizeLargestRepresentation(bytes), sizes[expected]);
    for (const auto &image : {ImageAdditions::largestRepresentation(path),
                              ImageAdditions::largestRepresentation(bytes)}) {
        QVERIFY(image.has_value());
        QCOMPARE(image->size(), sizes[expected]);
        // The decoded image is the chosen one, not merely one of the same size.
        QCOMPARE(image->pixel(0, 0), kFrameColours[expected]);
    }
}

void TestImageAdditions::orientationTagTurnsTheSize()
{
    // A camera held upright stores a landscape bitmap and an orientation tag.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QImageWriter writer(&buffer, "tiff");
    // The pixels are still handed over as 40x10; a reader that ignored the orientation would
    // report that size instead of 10x40.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    QVERIFY(writer.write(filled(QSize(40, 10), qRgb(5, 5, 5))));
    buffer.close();
    QCOMPARE(ImageAdditions::sizeLargestRepresentation(bytes), QSize(10, 40));
    const auto image = ImageAdditions::largestRepresentation(bytes);
    QVERIFY(image.has_value());
    QCOMPARE(image->size(), QSize(10, 40));
}

void TestImageAdditions::unreadableDataHasNoRepresentation_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("junk") << QByteArray::fromHex("00ff13fe880102037f");
    // The first 40 bytes still hold the PNG signature (8 bytes) and the whole header chunk (25
    // bytes), so 50x50 can be read from them. The size must not be reported on that alone, as the
    // pixels are gone.
    QTest::newRow("cut-off PNG") << pngBytes(filled(QSize(50, 50), qRgb(1, 1, 1))).left(40);
}

void TestImageAdditions::unreadableDataHasNoRepresentation()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!ImageAdditions::largestRepresentation(bytes).has_value());
    const QSize size = ImageAdditions::sizeLargestRepresentation(bytes);
    // Either an invalid size or one with a zero side counts as no size; on failure the message
    // shows what came back.
    QVERIFY2(!size.isValid() || size.isEmpty(),
             qPrintable(u"%1x%2"_s.arg(size.width()).arg(size.height())));
}

HF_GUITEST_MAIN(TestImageAdditions)
#include "tst_ImageAdditions.moc"

/*
 * Checks how a capture date is read from image bytes or from a file, and how it is turned into
 * text and back. The helpers put one EXIF block into different containers, building the PNG and
 * WebP chunks by hand, so that each format can be tested with dates known beforehand. The dates
 * rows compare the text of the date read, where an empty text stands for no date. The texts rows
 * go the other way, from text to a moment, and then check that writing it gives the same text
 * again.
 */
#include "ISCameraFixtures.h"
#include "ISTestSandbox.h"

#include "platform/ISCaptureDate.h"

using namespace Qt::StringLiterals;

namespace {

QImage picture()
{
    return ISCameraFixture::scene(QSize(64, 48), Qt::red, Qt::blue);
}

// Encodes in memory. If Qt has no writer for the format, the result stays empty, which
// webpWithExif checks for.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// PNG stores its numbers with the high byte first: 258 becomes 00 00 01 02.
void appendBigEndian(QByteArray *bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes->append(char((value >> shift) & 0xFF));
}

// RIFF stores its numbers with the low byte first. The size allows the three-byte fields of a VP8X
// header: 63 in three bytes becomes 3F 00 00.
void appendLittleEndian(QByteArray *bytes, quint32 value, int size = 4)
{
    for (int i = 0; i < size; ++i)
        bytes->append(char((value >> (8 * i)) & 0xFF));
}

// The CRC-32 that PNG asks for, worked out bit by bit, low bit first, with the register inverted
// at the start and at the end.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= quint8(c);
        // 0 - (crc & 1) has all bits set when the low bit is 1 and none when it is 0, so the
        // polynomial is mixed in only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A PNG with the EXIF block in an "eXIf" chunk before its end.
QByteArray pngWithExif(const QByteArray &exif)
{
    QByteArray png = encoded(picture(), "PNG");
    QByteArray chunk;
    // The length counts the EXIF data alone, while the checksum further down covers the four
    // letters of the chunk's name as well. A reader that checks chunks drops this one if either is
    // off.
    appendBigEndian(&chunk, quint32(exif.size()));
    const QByteArray body = QByteArray("eXIf") + exif;
    chunk.append(body);
    appendBigEndian(&chunk, crc32(body));
    return png.insert(png.size() - 12, chunk); // IEND is the last 12 bytes
}

// An extended WebP: a VP8X header that announces EXIF, the picture, and the EXIF chunk.
QByteArray webpWithExif(const QByteArray &exif)
{
    const QByteArray simple = encoded(picture(), "WEBP");
    // 12 bytes of RIFF header and 8 of the first chunk's header are the least a WebP can have.
    // Anything shorter means that the encoder gave nothing usable.
    if (simple.size() < 20 || !simple.startsWith("RIFF"))
        return {};
    QByteArray body("WEBP");
    body.append("VP8X");
    // The VP8X payload is 10 bytes: one of flags, three reserved, and three each for width and
    // height.
    appendLittleEndian(&body, 10);
    body.append(char(0x08)); // EXIF present
    body.append(QByteArray(3, '\0'));
    // The format stores each side less one, so the 64 by 48 picture is written as 63 and 47.
    appendLittleEndian(&body, quint32(picture().width() - 1), 3);
    appendLittleEndian(&body, quint32(picture().height() - 1), 3);
    body.append(simple.mid(12)); // the picture's own chunk
    body.append("EXIF");
    appendLittleEndian(&body, quint32(exif.size()));
    body.append(exif);
    // RIFF chunks start at even offsets. The filling byte is left out of the chunk's own length
    // above but counts in the length of the whole file below.
    if (exif.size() % 2 != 0)
        body.append('\0');
    QByteArray riff("RIFF");
    // The RIFF length counts what follows it, so it includes the word "WEBP" but not the first 8
    // bytes.
    appendLittleEndian(&riff, quint32(body.size()));
    return riff + body;
}

} // namespace

class TestISCaptureDate : public QObject
{
    Q_OBJECT

private slots:
    void dates_data();
    void dates();
    void readsFilesInPlace();
    void texts_data();
    void texts();
};

// The rows go from good files in each container to damaged ones. A date without an offset has to
// give a text without one, so that no time zone is made up for it.
void TestISCaptureDate::dates_data()
{
    using namespace ISCameraFixture;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // ISCaptureDate::toText; empty: none

    QTest::newRow("JPEG without EXIF") << jpegWithExif(picture(), {}) << QString();
    QTest::newRow("JPEG, taken") << jpegWithExif(picture(), exifBlock("2019:05:06 14:03:00"))
                                 << u"2019-05-06T14:03:00"_s;
    QTest::newRow("JPEG, taken with its offset")
        << jpegWithExif(picture(), exifBlock("2019:05:06 14:03:00", "+09:00"))
        << u"2019-05-06T14:03:00+09:00"_s;
    QTest::newRow("JPEG, west of Greenwich")
        << jpegWithExif(picture(), exifBlock("2020:12:31 23:59:59", "-03:30"))
        << u"2020-12-31T23:59:59-03:30"_s;
    // Only the offset is dropped here; the date and time beside it are still used.
    QTest::newRow("JPEG, offset out of range: the wall clock")
        << jpegWithExif(picture(), exifBlock("2019:05:06 14:03:00", "+23:00"))
        << u"2019-05-06T14:03:00"_s;
    QTest::newRow("PNG, taken") << pngWithExif(exifBlock("2017:02:03 04:05:06"))
                                << u"2017-02-03T04:05:06"_s;
    // An EXIF block is itself laid out as a TIFF, so it can stand as a whole file without a
    // container.
    QTest::newRow("TIFF, taken") << exifBlock("2016:01:02 03:04:05", "+01:00")
                                 << u"2016-01-02T03:04:05+01:00"_s;
    QTest::newRow("WebP, taken") << webpWithExif(exifBlock("2015:06:07 08:09:10", "-07:00"))
                                 << u"2015-06-07T08:09:10-07:00"_s;
    QTest::newRow("HEIC, taken with its offset")
        << heifBytes(picture(), heif_compression_HEVC, 1, 90,
                     exifBlock("2018:08:09 07:06:05", "+02:00"))
        << u"2018-08-09T07:06:05+02:00"_s;
    Dng dng;
    dng.dateTime = "2021:07:04 10:20:30";
    QTest::newRow("DNG, libraw's timestamp") << dngBytes(dng) << u"2021-07-04T10:20:30"_s;
    QTest::newRow("DNG without a date") << dngBytes(Dng()) << QString();

    // Hostile and damaged files: no date, and nothing thrown.
    QTest::newRow("not an image") << QByteArray(4096, '\x5a') << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    // Zeros have the right shape for a date but name no month or day, so they must count as no
    // date.
    QTest::newRow("the camera's zero date")
        << jpegWithExif(picture(), exifBlock("0000:00:00 00:00:00")) << QString();
    QTest::newRow("a date that is no date")
        << jpegWithExif(picture(), exifBlock("2019:13:45 25:61:00")) << QString();
    // 20 bytes end halfway through the EXIF directory's offset, which fills bytes 18 to 21. The
    // JPEG around the block stays whole.
    QByteArray cut = exifBlock("2019:05:06 14:03:00");
    cut.truncate(20);
    QTest::newRow("EXIF cut short") << jpegWithExif(picture(), cut) << QString();
    // With the low byte first the four bytes make 0x7FFFFFFF, the largest signed 32-bit number. A
    // bounds check that adds to it in that type would overflow.
    QByteArray pointing = exifBlock("2019:05:06 14:03:00");
    pointing[18] = '\xFF'; // the EXIF directory's offset far beyond the block
    pointing[19] = '\xFF';
    pointing[20] = '\xFF';
    pointing[21] = '\x7F';
    QTest::newRow("EXIF pointing beyond its end") << jpegWithExif(picture(), pointing) << QString();
    QByteArray jpeg = jpegWithExif(picture(), exifBlock("2019:05:06 14:03:00"));
    QTest::newRow("JPEG cut in its EXIF") << jpeg.left(40) << QString();
    QByteArray heic = heifBytes(picture(), heif_compression_HEVC, 1, 90,
                                exifBlock("2018:08:09 07:06:05", "+02:00"));
    QTest::newRow("HEIC cut short") << heic.left(heic.size() / 3) << QString();
}

// Reads the row's bytes and compares the date as text, which covers the offset as well as the
// time. The last check ties validity to the text: a row with an empty text must give an invalid
// date.
void TestISCaptureDate::dates()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // The skip goes by the row's name, so a new row that needs the HEVC encoder has to start with
    // "HEIC" too.
    if (QByteArray(QTest::currentDataTag()).startsWith("HEIC") &&
        !ISCameraFixture::hasHeifEncoder(heif_compression_HEVC))
        QSKIP("This libheif has no HEVC encoder");
    const QDateTime date = ISCaptureDate::read(bytes);
    QCOMPARE(ISCaptureDate::toText(date), text);
    QCOMPARE(date.isValid(), !text.isEmpty());
}

// Does the same through a path, for a JPEG and for a raw file.
void TestISCaptureDate::readsFilesInPlace()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"taken.jpg"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ISCameraFixture::jpegWithExif(
        picture(), ISCameraFixture::exifBlock("2019:05:06 14:03:00", "+09:00")));
    // Closing writes out what QFile still buffers; before that, a reader opening the path could
    // find the file incomplete.
    file.close();
    QCOMPARE(ISCaptureDate::toText(ISCaptureDate::readFile(path)), u"2019-05-06T14:03:00+09:00"_s);
    // A missing file and, below, a folder in place of a file both give an invalid date.
    QVERIFY(!ISCaptureDate::readFile(dir.filePath(u"missing.jpg"_s)).isValid());
    QVERIFY(!ISCaptureDate::readFile(dir.path()).isValid());
    ISCameraFixture::Dng dng;
    dng.dateTime = "2021:07:04 10:20:30";
    const QString raw = dir.filePath(u"photo.dng"_s);
    QVERIFY(ISCameraFixture::writeDng(raw, dng));
    QCOMPARE(ISCaptureDate::toText(ISCaptureDate::readFile(raw)), u"2021-07-04T10:20:30"_s);
}

void TestISCaptureDate::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("msecs"); // since the epoch; -1: invalid
    // 14:03 at nine hours ahead of UTC is 05:03 UTC, the moment expected here.
    QTest::newRow("with an offset")
        << u"2019-05-06T14:03:00+09:00"_s
        << QDateTime(QDate(2019, 5, 6), QTime(5, 3), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("at Greenwich")
        << u"2019-05-06T14:03:00+00:00"_s
        << QDateTime(QDate(2019, 5, 6), QTime(14, 3), Qt::UTC).toMSecsSinceEpoch();
    // Without an offset the text is taken in the zone of the machine, and the expected moment is
    // worked out in that zone too, so the row holds wherever the test runs.
    QTest::newRow("the wall clock")
        << u"2019-05-06T14:03:00"_s
        << QDateTime(QDate(2019, 5, 6), QTime(14, 3), Qt::LocalTime).toMSecsSinceEpoch();
    QTest::newRow("looked for, none") << QString(u""_s) << qint64(-1);
    QTest::newRow("malformed") << u"yesterday"_s << qint64(-1);
}

void TestISCaptureDate::texts()
{
    QFETCH(QString, text);
    QFETCH(qint64, msecs);
    const QDateTime date = ISCaptureDate::fromText(text);
    // -1 marks an invalid date, so a row for a moment before 1970 would be mistaken for one.
    QCOMPARE(date.isValid(), msecs >= 0);
    if (msecs < 0)
        return;
    QCOMPARE(date.toMSecsSinceEpoch(), msecs);
    // Written back as it was read: the offset is kept.
    QCOMPARE(ISCaptureDate::toText(date), text);
    // Its day is that of the camera's clock.
    QCOMPARE(ISCaptureDate::wallClock(date).toString(u"yyyy-MM-dd HH:mm"_s), u"2019-05-06 14:03"_s);
    // For a date with an offset, wallClock keeps the reading of the clock but hands it back as
    // local time, which is in general another moment. Other dates have to come back unchanged.
    if (date.timeSpec() == Qt::OffsetFromUTC)
        QCOMPARE(ISCaptureDate::wallClock(date).timeSpec(), Qt::LocalTime);
    else
        QCOMPARE(ISCaptureDate::wallClock(date), date);
}

HF_GUITEST_MAIN(TestISCaptureDate)
#include "tst_ISCaptureDate.moc"

/*
 * Checks the helpers that turn file sizes, durations, dimensions and type identifiers into text or
 * groups. Apart from the UUID and file type tests, these are table driven: a function ending in
 * _data fills the rows, and Qt Test runs its partner once per row. The rows mark the edges of the
 * rules, such as where a unit changes, how a tie is rounded and which type a fallback catches. The
 * tests share no data, but the locale test changes a process-wide setting and has to put it back.
 */
#include "ISTestSandbox.h"

#include "catalogue/MMUtility.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

class TestMMUtility : public QObject
{
    Q_OBJECT

private slots:
    void createUUIDIsCanonicalAndFresh();
    void fileSizeText_data();
    void fileSizeText();
    void localizedFileSize_data();
    void localizedFileSize();
    void fileDurationText_data();
    void fileDurationText();
    void fileResText_data();
    void fileResText();
    void supportedTypes_data();
    void supportedTypes();
    void utiNames_data();
    void utiNames();
    void groupTypes_data();
    void groupTypes();
    void utiOfFiles();
};

void TestMMUtility::createUUIDIsCanonicalAndFresh()
{
    // Upper-case hex without braces. The fixed 4 is the version digit of a random UUID, and the
    // digit from 8, 9, A or B carries its variant.
    static const QRegularExpression form(
        u"^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"_s);
    const QString first = MMUtility::createUUID();
    const QString second = MMUtility::createUUID();
    QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(form.match(second).hasMatch(), qPrintable(second));
    QCOMPARE(first.size(), 36);
    // Guards against a value that is made once and then returned again.
    QVERIFY(first != second);
}

void TestMMUtility::fileSizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Below 1000 the count is shown whole, without a decimal. From there on the units step by
    // 1000, not 1024, and one decimal is shown.
    QTest::newRow("0") << qint64(0) << u"0 bytes"_s;
    QTest::newRow("999") << qint64(999) << u"999 bytes"_s;
    QTest::newRow("1000") << qint64(1000) << u"1.0 KB"_s;
    // 1.25 is exact in binary: C rounds the tie to even.
    QTest::newRow("1250") << qint64(1250) << u"1.2 KB"_s;
    // 1.05 as a float lies below 1.05, as a double above it.
    QTest::newRow("1050") << qint64(1050) << u"1.0 KB"_s;
    // 1.35 is stored slightly above the tie in binary, so it rounds up, unlike the exact tie of
    // 1.25.
    QTest::newRow("1350") << qint64(1350) << u"1.4 KB"_s;
    // The unit is chosen before rounding: 999999 is below a million, so it stays in KB although
    // 999.999 is then shown as 1000.0.
    QTest::newRow("999999") << qint64(999999) << u"1000.0 KB"_s;
    QTest::newRow("1000000") << qint64(1000000) << u"1.0 MB"_s;
    QTest::newRow("1500000") << qint64(1500000) << u"1.5 MB"_s;
    // Single precision: 999999999 becomes exactly 1e9 as a float.
    QTest::newRow("999999999") << qint64(999999999) << u"1.0 GB"_s;
    // This value is exact as a float and stays below 1e9, so it keeps MB, while 999999999 above
    // moves up to GB.
    QTest::newRow("999000000") << qint64(999000000) << u"999.0 MB"_s;
    QTest::newRow("1000000000") << qint64(1000000000) << u"1.0 GB"_s;
    // GB is the largest unit, so bigger sizes just get more digits.
    QTest::newRow("5 TB") << qint64(5000000000000) << u"5000.0 GB"_s;
    // Single precision: 16777217 is not a float and becomes 16777216.
    QTest::newRow("float rounding") << qint64(16777217) << u"16.8 MB"_s;
    // A negative size counts as below 1000 and is printed as it is.
    QTest::newRow("negative") << qint64(-5) << u"-5 bytes"_s;
}

void TestMMUtility::fileSizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(MMUtility::stringFromFileSize(bytes), text);
}

// What the information panel shows follows the user's locale.
void TestMMUtility::localizedFileSize_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // The same size in two locales shows the decimal sign changing. The German row for bytes shows
    // that the unit word is translated too.
    QTest::newRow("en") << u"en_US"_s << qint64(1500000) << u"1.5 MB"_s;
    QTest::newRow("de") << u"de_DE"_s << qint64(1500000) << u"1,5 MB"_s;
    QTest::newRow("de, bytes") << u"de_DE"_s << qint64(999) << u"999 Bytes"_s;
}

void TestMMUtility::localizedFileSize()
{
    QFETCH(QString, locale);
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    // The helper takes its locale from the application default, so the row's locale is installed
    // for the one call.
    QLocale::setDefault(QLocale(locale));
    const QString shown = MMUtility::localizedFileSize(bytes);
    // Put back before the comparison: a failing QCOMPARE leaves the function at once, and the
    // row's locale would then stay in force for later tests.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(shown, text);
}

void TestMMUtility::fileDurationText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << u"00:00:00"_s;
    // Part seconds are cut off, not rounded; otherwise this row would read 00:01:00.
    QTest::newRow("59.9") << 59.9 << u"00:00:59"_s;
    QTest::newRow("60") << 60.0 << u"00:01:00"_s;
    // 3725 = 1 * 3600 + 2 * 60 + 5.
    QTest::newRow("3725") << 3725.0 << u"01:02:05"_s;
    QTest::newRow("3599.99") << 3599.99 << u"00:59:59"_s;
    // Hours are not wrapped into days. They are padded to two digits and grow beyond that as
    // needed.
    QTest::newRow("100 hours") << 360000.0 << u"100:00:00"_s;
    // Not a number and infinity have no integer value, so both are shown as zero.
    QTest::newRow("not a number") << std::nan("") << u"00:00:00"_s;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << u"00:00:00"_s;
    // Far too large for an integer, so the expected text is that of a capped value: 2500000000000
    // hours * 3600 = 9e15 seconds, which fits in 64 bits.
    QTest::newRow("beyond long") << 1e300 << u"2500000000000:00:00"_s;
}

void TestMMUtility::fileDurationText()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(MMUtility::stringFromFileDuration(seconds), text);
}

void TestMMUtility::fileResText_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<QString>("text");
    QTest::newRow("photo") << qint64(4032) << qint64(3024) << u"4032 x 3024"_s;
    QTest::newRow("zero") << qint64(0) << qint64(0) << u"0 x 0"_s;
    // Plain digits without group separators, however large the number.
    QTest::newRow("large") << qint64(100000) << qint64(1234567) << u"100000 x 1234567"_s;
}

void TestMMUtility::fileResText()
{
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(QString, text);
    QCOMPARE(MMUtility::stringFromFileRes(width, height), text);
}

void TestMMUtility::supportedTypes_data()
{
    QTest::addColumn<QString>("uti");
    QTest::addColumn<bool>("supported");
    QTest::newRow("png") << u"public.png"_s << true;
    // A type is supported if it is one of the two root types or conforms to one. The roots
    // themselves therefore count.
    QTest::newRow("image root") << u"public.image"_s << true;
    QTest::newRow("raw root") << u"public.camera-raw-image"_s << true;
    QTest::newRow("nikon raw") << u"com.nikon.raw-image"_s << true;
    QTest::newRow("webp") << u"org.webmproject.webp"_s << true;
    // Accepted as an image through conformance, although no friendly name is expected for it
    // anywhere in these tables.
    QTest::newRow("other image type") << u"org.freedesktop.mime.image.x-portable-pixmap"_s << true;
    QTest::newRow("folder") << u"public.folder"_s << false;
    QTest::newRow("text") << u"public.plain-text"_s << false;
    QTest::newRow("pdf") << u"com.adobe.pdf"_s << false;
    QTest::newRow("zip") << u"org.freedesktop.mime.application.zip"_s << false;
    QTest::newRow("none") << QString() << false;
    // Identifiers are compared with their case; this differs from the first row in nothing else.
    QTest::newRow("case differs") << u"Public.PNG"_s << false;
}

void TestMMUtility::supportedTypes()
{
    QFETCH(QString, uti);
    QFETCH(bool, supported);
    QCOMPARE(MMUtility::isSupportedUTI(uti), supported);
    // The order is part of the check, since the lists are compared element by element.
    QCOMPARE(MMUtility::supportUTIs(),
             (QStringList{u"public.image"_s, u"public.camera-raw-image"_s}));
}

void TestMMUtility::utiNames_data()
{
    QTest::addColumn<QString>("uti");
    QTest::addColumn<QString>("name");
    // The names are fixed texts and cannot be derived from the identifier, as the two icon rows
    // show.
    QTest::newRow("jpeg") << u"public.jpeg"_s << u"JPEG"_s;
    QTest::newRow("png") << u"public.png"_s << u"PNG"_s;
    QTest::newRow("tiff") << u"public.tiff"_s << u"TIFF"_s;
    QTest::newRow("jpeg 2000") << u"public.jpeg-2000"_s << u"JPEG-2000"_s;
    QTest::newRow("gif") << u"com.compuserve.gif"_s << u"GIF"_s;
    QTest::newRow("icns") << u"com.apple.icns"_s << u"APPLE ICON"_s;
    QTest::newRow("bmp") << u"com.microsoft.bmp"_s << u"BMP"_s;
    QTest::newRow("ico") << u"com.microsoft.ico"_s << u"WINDOWS ICON"_s;
    QTest::newRow("svg") << u"public.svg-image"_s << u"SVG"_s;
    QTest::newRow("tga") << u"com.truevision.tga-image"_s << u"TGA"_s;
    QTest::newRow("exr") << u"com.ilm.openexr-image"_s << u"OpenEXR"_s;
    QTest::newRow("ai") << u"com.adobe.illustrator.ai-image"_s << u"ADOBE AI"_s;
    QTest::newRow("psd") << u"com.adobe.photoshop-image"_s << u"ADOBE PSD"_s;
    QTest::newRow("heif") << u"public.heif"_s << u"HEIF"_s;
    QTest::newRow("avif") << u"public.avif"_s << u"AVIF"_s;
    QTest::newRow("raw root") << u"public.camera-raw-image"_s << u"CAMERA RAW"_s;
    // Some raw formats are TIFF containers; they still name themselves raw.
    QTest::newRow("canon cr2") << u"com.canon.cr2-raw-image"_s << u"CAMERA RAW"_s;
    QTest::newRow("dng") << u"com.adobe.raw-image"_s << u"CAMERA RAW"_s;
    // Conformance, not equality: a TIFF subtype is named TIFF.
    QTest::newRow("multipage tiff")
        << u"org.freedesktop.mime.image.x-tiff-multipage"_s << u"TIFF"_s;
    // Other is the answer for whatever has no name of its own: the general image type, an unlisted
    // image format, a folder or no type.
    QTest::newRow("image root") << u"public.image"_s << u"Other"_s;
    QTest::newRow("webp") << u"org.webmproject.webp"_s << u"Other"_s;
    QTest::newRow("folder") << u"public.folder"_s << u"Other"_s;
    QTest::newRow("none") << QString() << u"Other"_s;
}

void TestMMUtility::utiNames()
{
    QFETCH(QString, uti);
    QFETCH(QString, name);
    QCOMPARE(MMUtility::utiName(uti), name);
}

void TestMMUtility::groupTypes_data()
{
    QTest::addColumn<QString>("uti");
    QTest::addColumn<QString>("group");
    // Common formats form a group of their own, raw formats are gathered under one type, and the
    // remaining images fall back to public.image.
    QTest::newRow("jpeg") << u"public.jpeg"_s << u"public.jpeg"_s;
    QTest::newRow("png") << u"public.png"_s << u"public.png"_s;
    QTest::newRow("tiff") << u"public.tiff"_s << u"public.tiff"_s;
    QTest::newRow("jpeg 2000") << u"public.jpeg-2000"_s << u"public.jpeg-2000"_s;
    QTest::newRow("gif") << u"com.compuserve.gif"_s << u"com.compuserve.gif"_s;
    QTest::newRow("bmp") << u"com.microsoft.bmp"_s << u"com.microsoft.bmp"_s;
    QTest::newRow("psd") << u"com.adobe.photoshop-image"_s << u"com.adobe.photoshop-image"_s;
    QTest::newRow("heif") << u"public.heif"_s << u"public.heif"_s;
    QTest::newRow("avif") << u"public.avif"_s << u"public.avif"_s;
    // Differs from utiName, which calls this type TIFF: here the result is the identifier passed
    // in, not public.tiff.
    QTest::newRow("multipage tiff keeps its own type")
        << u"org.freedesktop.mime.image.x-tiff-multipage"_s
        << u"org.freedesktop.mime.image.x-tiff-multipage"_s;
    // Raw formats of different makers end up in the same group.
    QTest::newRow("canon cr2") << u"com.canon.cr2-raw-image"_s << u"public.camera-raw-image"_s;
    QTest::newRow("sony arw") << u"com.sony.arw-raw-image"_s << u"public.camera-raw-image"_s;
    QTest::newRow("ico") << u"com.microsoft.ico"_s << u"com.microsoft.ico"_s;
    QTest::newRow("icns") << u"com.apple.icns"_s << u"com.apple.icns"_s;
    // SVG has a name in utiName but no group of its own, so the two functions cannot share one
    // list of types.
    QTest::newRow("svg") << u"public.svg-image"_s << u"public.image"_s;
    QTest::newRow("webp") << u"org.webmproject.webp"_s << u"public.image"_s;
    QTest::newRow("image root") << u"public.image"_s << u"public.image"_s;
    // No type lands in the image group too, so the result is a usable group even then.
    QTest::newRow("none") << QString() << u"public.image"_s;
}

void TestMMUtility::groupTypes()
{
    QFETCH(QString, uti);
    QFETCH(QString, group);
    QCOMPARE(MMUtility::fileGroupType(uti), group);
}

void TestMMUtility::utiOfFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString png = dir.filePath(u"a.png"_s);
    // save() picks the format from the file suffix, so this is a real PNG and not just a file with
    // that name.
    QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(png));
    QCOMPARE(MMUtility::uti(png), u"public.png"_s);
    // A directory has a type as well, one that the table of supported types rejects.
    QCOMPARE(MMUtility::uti(dir.path()), u"public.folder"_s);
    // The suffix alone is not enough: a path with no file behind it gives an empty result.
    QCOMPARE(MMUtility::uti(dir.filePath(u"missing.png"_s)), QString());
}

HF_GUITEST_MAIN(TestMMUtility)
#include "tst_MMUtility.moc"

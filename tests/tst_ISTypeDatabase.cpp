/*
 * Checks how files and MIME types are mapped to type identifiers, and how those identifiers relate
 * to each other. Small fixtures are encoded in memory and written under telling or misleading
 * names, to show when the name, the contents or the kind of file decides. Further tables pin down
 * conformance between identifiers and the exact text given for known MIME types. Two last tests
 * walk the whole MIME database of the machine, so they hold for types that the tables do not
 * mention.
 */
#include "ISTestSandbox.h"

#include "catalogue/MMUtility.h"
#include "platform/ISTypeDatabase.h"

#include <QBuffer>
#include <QImageWriter>
#include <QMimeDatabase>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

class TestISTypeDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typeOfFile_data();
    void typeOfFile();
    void typeOfSpecialPaths();
    void conformance_data();
    void conformance();
    void storedIdentifiersAreStable_data();
    void storedIdentifiersAreStable();
    void everyMimeTypeRoundTrips();
    void everyCameraRawTypeIsRaw();

private:
    // Shared by all tests and not emptied between them, so file names have to differ across tests.
    // typeOfSpecialPaths() relies on missing.png and gone.png not being created by any row.
    QTemporaryDir m_dir;
};

namespace {

// Returns empty bytes if the format cannot be written, which initTestCase() uses to detect a
// missing image plugin.
QByteArray encoded(const char *format)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return writer.write(image) ? bytes : QByteArray();
}

// A 1x1 GIF; Qt has no GIF writer.
const QByteArray kGif =
    QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c"
                        "00000000010001000002024401003b");

// The text starts right after the opening parenthesis because an XML declaration has to be the
// very first thing in a document. One row stores it without an extension, so the contents alone
// have to identify it.
const QByteArray kSvg = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>
)";

} // namespace

void TestISTypeDatabase::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // These are the formats the rows encode. A failure here stops the whole run with the format's
    // name, instead of letting later rows fail on empty files for an unclear reason.
    for (const char *format : {"png", "jpeg", "bmp", "tiff"})
        QVERIFY2(!encoded(format).isEmpty(), format);
}

void TestISTypeDatabase::typeOfFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    // An empty identifier in this column means that no type is expected.
    QTest::addColumn<QString>("uti");

    const QByteArray png = encoded("png");
    const QByteArray jpeg = encoded("jpeg");
    const QByteArray tiff = encoded("tiff");
    // The rows go from names that agree with the contents, through names that contradict them, to
    // files where only the contents can help. The same PNG bytes give public.jpeg as wrong.jpg but
    // public.png as noext.
    QTest::newRow("jpeg") << u"a.jpg"_s << jpeg << u"public.jpeg"_s;
    QTest::newRow("jpeg upper case") << u"B.JPEG"_s << jpeg << u"public.jpeg"_s;
    QTest::newRow("png") << u"a.png"_s << png << u"public.png"_s;
    QTest::newRow("gif") << u"a.gif"_s << kGif << u"com.compuserve.gif"_s;
    QTest::newRow("bmp") << u"a.bmp"_s << encoded("bmp") << u"com.microsoft.bmp"_s;
    QTest::newRow("tiff") << u"a.tif"_s << tiff << u"public.tiff"_s;
    QTest::newRow("svg") << u"a.svg"_s << kSvg << u"public.svg-image"_s;
    QTest::newRow("text") << u"notes.txt"_s << QByteArray("just words\n") << u"public.plain-text"_s;
    // A TIFF container named as a camera raw file is the raw type.
    QTest::newRow("canon raw") << u"IMG_0001.CR2"_s << tiff << u"com.canon.cr2-raw-image"_s;
    QTest::newRow("dng") << u"a.dng"_s << tiff << u"com.adobe.raw-image"_s;
    // The name decides when it is known, as it does for every other program on the desktop.
    QTest::newRow("png named jpeg") << u"wrong.jpg"_s << png << u"public.jpeg"_s;
    // Without a known name the contents decide.
    QTest::newRow("png without extension") << u"noext"_s << png << u"public.png"_s;
    QTest::newRow("jpeg with unknown extension") << u"photo.qqq"_s << jpeg << u"public.jpeg"_s;
    QTest::newRow("svg without extension") << u"drawing"_s << kSvg << u"public.svg-image"_s;
    // Nothing tells: no type.
    QTest::newRow("unknown bytes")
        << u"blob"_s << QByteArray::fromHex("00ff13fe8801027f") << QString();
}

void TestISTypeDatabase::typeOfFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, uti);
    const QString path = m_dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(contents), contents.size());
    // Closing flushes the buffered bytes; otherwise the calls below could look at a file that is
    // still empty.
    file.close();
    QCOMPARE(ISTypeDatabase::typeIdentifierForFile(path), uti);
    // MMUtility has to give the same answer, as callers may use either.
    QCOMPARE(MMUtility::uti(path), uti);
}

void TestISTypeDatabase::typeOfSpecialPaths()
{
    const QString folder = m_dir.filePath(u"Holiday.jpg"_s);
    QVERIFY(QDir().mkpath(folder));
    // A folder is a folder whatever its name says.
    QCOMPARE(ISTypeDatabase::typeIdentifierForFile(folder), u"public.folder"_s);
    QVERIFY(!MMUtility::isSupportedUTI(MMUtility::uti(folder)));

    // A path that leads to no file has no type, even if its extension is a known one; the same
    // goes for an empty path and for a link whose target is gone.
    QCOMPARE(ISTypeDatabase::typeIdentifierForFile(m_dir.filePath(u"missing.png"_s)), QString());
    QCOMPARE(ISTypeDatabase::typeIdentifierForFile(QString()), QString());

    const QString dangling = m_dir.filePath(u"dangling.png"_s);
    // Creating the link succeeds although the target does not exist, which is what makes it
    // dangling.
    QVERIFY(QFile::link(m_dir.filePath(u"gone.png"_s), dangling));
    QCOMPARE(ISTypeDatabase::typeIdentifierForFile(dangling), QString());

    // A named pipe must not be opened for its contents (that would block).
    const QString pipe = m_dir.filePath(u"pipe.png"_s);
    // Nobody writes to this pipe, so opening it for reading would wait without end and hang the
    // test. The check below asks only that the result is not a supported type, not for a
    // particular identifier.
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(!MMUtility::isSupportedUTI(ISTypeDatabase::typeIdentifierForFile(pipe)));
}

void TestISTypeDatabase::conformance_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("conforms");

    // Types without an identifier of their own in the table get this prefix followed by the MIME
    // name, with the slash turned into a dot: image/x-portable-pixmap becomes
    // image.x-portable-pixmap.
    const QString dyn = ISTypeDatabase::dynamicPrefix();
    QTest::newRow("itself") << u"public.jpeg"_s << u"public.jpeg"_s << true;
    // An identifier conforms to itself even if nothing is known about it, as only the two texts
    // need to be equal.
    QTest::newRow("unknown itself") << u"x.y"_s << u"x.y"_s << true;
    QTest::newRow("jpeg is image") << u"public.jpeg"_s << u"public.image"_s << true;
    // Conformance has a direction: a JPEG is an image, but an image need not be a JPEG.
    QTest::newRow("image is not jpeg") << u"public.image"_s << u"public.jpeg"_s << false;
    QTest::newRow("png is not jpeg") << u"public.png"_s << u"public.jpeg"_s << false;
    QTest::newRow("raw root is image") << u"public.camera-raw-image"_s << u"public.image"_s << true;
    QTest::newRow("cr2 is raw") << u"com.canon.cr2-raw-image"_s << u"public.camera-raw-image"_s
                                << true;
    QTest::newRow("cr2 is image") << u"com.canon.cr2-raw-image"_s << u"public.image"_s << true;
    // The raw type is kept apart from TIFF, although typeOfFile_data() uses TIFF bytes for its raw
    // file.
    QTest::newRow("cr2 is not tiff") << u"com.canon.cr2-raw-image"_s << u"public.tiff"_s << false;
    QTest::newRow("folder is not image") << u"public.folder"_s << u"public.image"_s << false;
    QTest::newRow("plain text is text") << u"public.plain-text"_s << u"public.text"_s << true;
    QTest::newRow("case is exact") << u"public.JPEG"_s << u"public.image"_s << false;
    QTest::newRow("empty") << QString() << u"public.image"_s << false;
    QTest::newRow("other image type")
        << dyn + u"image.x-portable-pixmap"_s << u"public.image"_s << true;
    QTest::newRow("MIME parent") << dyn + u"image.x-portable-pixmap"_s
                                 << dyn + u"image.x-portable-anymap"_s << true;
    QTest::newRow("MIME parent in the table")
        << dyn + u"image.x-tiff-multipage"_s << u"public.tiff"_s << true;
    QTest::newRow("non-image MIME parent")
        << dyn + u"image.openraster"_s << dyn + u"application.zip"_s << true;
    QTest::newRow("zip is not image") << dyn + u"application.zip"_s << u"public.image"_s << false;
    // An identifier made under an older database whose type is an alias now.
    QTest::newRow("alias of a table type")
        << dyn + u"image.x-icon"_s << u"com.microsoft.ico"_s << true;
    QTest::newRow("image type the database forgot")
        << dyn + u"image.x-never-heard-of"_s << u"public.image"_s << true;
    QTest::newRow("other type the database forgot")
        << dyn + u"application.x-never-heard-of"_s << u"public.image"_s << false;
    // Only the first half of a MIME name follows the prefix here, so no type can be recovered from
    // it and it must not pass as an image.
    QTest::newRow("malformed dynamic") << dyn + u"image"_s << u"public.image"_s << false;
}

void TestISTypeDatabase::conformance()
{
    QFETCH(QString, type);
    QFETCH(QString, target);
    QFETCH(bool, conforms);
    // Swapping the arguments would break the one-way rows: the first is the type in question, the
    // second the one it should belong to.
    QCOMPARE(ISTypeDatabase::conformsTo(type, target), conforms);
}

void TestISTypeDatabase::storedIdentifiersAreStable_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("uti");
    // The catalogue stores these identifiers: they must never change.
    QTest::newRow("jpeg") << u"image/jpeg"_s << u"public.jpeg"_s;
    QTest::newRow("jp2") << u"image/jp2"_s << u"public.jpeg-2000"_s;
    QTest::newRow("icns") << u"image/x-icns"_s << u"com.apple.icns"_s;
    // The alias rows pass a name that the MIME database resolves to another main name, so the
    // lookup has to follow aliases before it picks the identifier.
    QTest::newRow("ico by alias") << u"image/x-icon"_s << u"com.microsoft.ico"_s;
    QTest::newRow("tga") << u"image/x-tga"_s << u"com.truevision.tga-image"_s;
    QTest::newRow("exr") << u"image/x-exr"_s << u"com.ilm.openexr-image"_s;
    QTest::newRow("ai") << u"application/illustrator"_s << u"com.adobe.illustrator.ai-image"_s;
    QTest::newRow("psd by alias") << u"image/x-psd"_s << u"com.adobe.photoshop-image"_s;
    QTest::newRow("webp") << u"image/webp"_s << u"org.webmproject.webp"_s;
    QTest::newRow("heic") << u"image/heic"_s << u"public.heif"_s;
    QTest::newRow("avif") << u"image/avif"_s << u"public.avif"_s;
    QTest::newRow("nef") << u"image/x-nikon-nef"_s << u"com.nikon.raw-image"_s;
    QTest::newRow("arw") << u"image/x-sony-arw"_s << u"com.sony.arw-raw-image"_s;
    QTest::newRow("raf") << u"image/x-fuji-raf"_s << u"com.fuji.raw-image"_s;
    QTest::newRow("orf") << u"image/x-olympus-orf"_s << u"com.olympus.raw-image"_s;
    QTest::newRow("rw2") << u"image/x-panasonic-rw2"_s << u"com.panasonic.rw2-raw-image"_s;
    // This row and the next spell out the generated form in full instead of using dynamicPrefix(),
    // so a changed prefix is noticed here.
    QTest::newRow("ppm") << u"image/x-portable-pixmap"_s
                         << u"org.freedesktop.mime.image.x-portable-pixmap"_s;
    QTest::newRow("svgz") << u"image/svg+xml-compressed"_s
                          << u"org.freedesktop.mime.image.svg+xml-compressed"_s;
    // The database's default type says nothing about a file, so it is treated like a name that
    // does not exist and gives an empty identifier.
    QTest::newRow("unknown data") << u"application/octet-stream"_s << QString();
    QTest::newRow("not a type") << u"no/such-type"_s << QString();
}

void TestISTypeDatabase::storedIdentifiersAreStable()
{
    QFETCH(QString, mime);
    QFETCH(QString, uti);
    QCOMPARE(ISTypeDatabase::typeIdentifierForMimeName(mime), uti);
}

void TestISTypeDatabase::everyMimeTypeRoundTrips()
{
    // Every type the database knows gets one identifier of its own, and the identifier leads
    // back to the type, so that conformance can be worked out from the stored text alone.
    QHash<QString, QString> owners;
    const QList<QMimeType> all = QMimeDatabase().allMimeTypes();
    // Guards against an empty or cut-down MIME database, with which the loop below would pass
    // without having checked much.
    QVERIFY(all.size() > 100);
    for (const QMimeType &mimeType : all) {
        const QString uti = ISTypeDatabase::typeIdentifierForMimeType(mimeType);
        if (mimeType.isDefault()) {
            // The default type is the one exception: it has no identifier, so there is nothing to
            // lead back from.
            QCOMPARE(uti, QString());
            continue;
        }
        QVERIFY2(!uti.isEmpty(), qPrintable(mimeType.name()));
        // A second type with the same identifier would make the way back ambiguous. The map
        // remembers who had it first, so the message can name both types.
        QVERIFY2(!owners.contains(uti),
                 qPrintable(uti + u" for "_s + mimeType.name() + u" and "_s + owners.value(uti)));
        owners.insert(uti, mimeType.name());
        QCOMPARE(ISTypeDatabase::mimeNameForTypeIdentifier(uti), mimeType.name());
        // Every type under image/ has to be supported, including those that only have a generated
        // identifier.
        if (mimeType.name().startsWith(u"image/"_s))
            QVERIFY2(MMUtility::isSupportedUTI(uti), qPrintable(uti));
    }
}

void TestISTypeDatabase::everyCameraRawTypeIsRaw()
{
    int rawTypes = 0;
    for (const QMimeType &mimeType : QMimeDatabase().allMimeTypes()) {
        // inherits() also holds for the type itself, so the raw parent type is checked along with
        // its descendants.
        if (!mimeType.inherits(u"image/x-dcraw"_s))
            continue;
        ++rawTypes;
        const QString uti = ISTypeDatabase::typeIdentifierForMimeType(mimeType);
        // Name, group and support are derived from the identifier alone, so a raw type missing
        // from the mapping would show up in one of these checks.
        QCOMPARE(MMUtility::utiName(uti), u"CAMERA RAW"_s);
        QCOMPARE(MMUtility::fileGroupType(uti), u"public.camera-raw-image"_s);
        QVERIFY(MMUtility::isSupportedUTI(uti));
    }
    // Without a minimum the test would pass even if the database knew no raw types and the loop
    // skipped everything.
    QVERIFY(rawTypes >= 15);
}

HF_GUITEST_MAIN(TestISTypeDatabase)
#include "tst_ISTypeDatabase.moc"

/*
 * Builds small camera files in memory, writes them to a temporary folder and checks what the
 * application makes of them. One test gives files of the same meaningless bytes different names
 * and looks only at the type found. The other runs a whole import on a worker thread, then reads
 * the record back and compares the stored bytes, the thumbnail and the opened picture with what
 * its row expects. The rows come from the matching _data functions, and init and cleanup wrap each
 * row in a source folder and a vault of its own.
 */
#include "ISCameraFixtures.h"
#include "ISImportTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISMediaObject.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/MMUtility.h"
#include "operations/ISImportOperation.h"
#include "platform/ISTypeDatabase.h"
#include "vault/ISMediaCipher.h"

#include <thread>

using namespace Qt::StringLiterals;
using namespace ISCameraFixture;

namespace {

// Equal but for the rounding that a trip through the stored TIFF (premultiplied) brings.
bool samePicture(const QImage &a, const QImage &b)
{
    // Equal sizes also keep the loops below inside both images, since they run over the bounds of
    // the first one only.
    if (a.size() != b.size())
        return false;
    // Premultiplying leaves no colour in a fully transparent pixel, so two such pixels match
    // whatever colours they held before.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            // The margin holds for each channel by itself: 100 against 102 passes, 100 against 103
            // fails, and one such pixel makes the pictures differ.
            if (qAbs(qRed(p) - qRed(q)) > 2 || qAbs(qGreen(p) - qGreen(q)) > 2 ||
                qAbs(qBlue(p) - qBlue(q)) > 2 || qAbs(qAlpha(p) - qAlpha(q)) > 2)
                return false;
        }
    }
    return true;
}

} // namespace

// Photos from cameras and phones: imported as they are, shown as pictures, opened whole; a
// damaged one is kept and shown as its type's icon.
class TestISCameraFormats : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void importPicksThemUp_data();
    void importPicksThemUp();
    void importThumbnailAndOpen_data();
    void importThumbnailAndOpen();

private:
    std::unique_ptr<QTemporaryDir> m_sources;
    std::unique_ptr<ISImportTest::Vault> m_vault;
};

// A failure here keeps Qt Test from running the row, so the tests can use main() without checking
// it again.
void TestISCameraFormats::init()
{
    m_sources = std::make_unique<QTemporaryDir>();
    m_vault = std::make_unique<ISImportTest::Vault>();
    QVERIFY(m_vault->main());
}

// Takes things down in the reverse order of init: first the vault, then the folder its files were
// imported from.
void TestISCameraFormats::cleanup()
{
    m_vault.reset();
    m_sources.reset();
}

// Each row pairs a file name with the general type it must conform to. Upper-case endings are
// among them because cameras often write them that way.
void TestISCameraFormats::importPicksThemUp_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("conformsTo");

    const QString raw = u"public.camera-raw-image"_s;
    // The file name is also the row's name, so a failure shows at once which ending was not
    // recognised.
    for (const char *name :
         {"a.dng", "a.DNG", "a.cr2", "a.cr3", "a.nef", "a.arw", "a.orf", "a.raf", "a.rw2", "a.pef"})
        QTest::newRow(name) << QString::fromLatin1(name) << raw;
    QTest::newRow("a.heic") << u"a.heic"_s << u"public.heif"_s;
    QTest::newRow("a.HEIF") << u"a.HEIF"_s << u"public.heif"_s;
    QTest::newRow("a.avif") << u"a.avif"_s << u"public.avif"_s;
}

void TestISCameraFormats::importPicksThemUp()
{
    QFETCH(QString, name);
    QFETCH(QString, conformsTo);

    const QString path = m_sources->filePath(name);
    // The content is the same for every row and is no image, so the type can only come from the
    // name's ending.
    QVERIFY(ISImportTest::writeBytes(path, QByteArray(4096, '\x5a')));
    const QString uti = MMUtility::uti(path);
    // The type found may be a more special one, such as a maker's own raw type, so it is tested
    // for conformance and not for equality. The message shows what was found instead.
    QVERIFY2(ISTypeDatabase::conformsTo(uti, conformsTo), qPrintable(uti));
    QVERIFY(MMUtility::isSupportedUTI(uti));
}

void TestISCameraFormats::importThumbnailAndOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("uti");
    QTest::addColumn<int>("orientation"); // 0: damaged
    // The letters of the colour channels lit in the marked corner: "r" for red, "rg" for yellow.
    // Damaged rows leave it empty, as they never get to that check.
    QTest::addColumn<QString>("thumbnailMarker");

    const QSize size(240, 160);
    Dng withPreview;
    withPreview.preview = Preview::Jpeg;
    withPreview.previewSize = size;
    withPreview.orientation = 6;
    const QByteArray previewed = dngBytes(withPreview);
    const QByteArray developed = dngBytes(Dng());
    const QImage picture = scene(size, Qt::red, Qt::blue);
    const QByteArray heic = heifBytes(picture, heif_compression_HEVC, 8);
    // A fixture that could not be built ends the function before it has added a row. The HEVC
    // encoder is therefore required here, unlike the AV1 one below.
    QVERIFY(!previewed.isEmpty() && !developed.isEmpty() && !heic.isEmpty());

    const QString dng = u"com.adobe.raw-image"_s;
    const QString heif = u"public.heif"_s;
    // The thumbnail of a raw file with a preview is the preview (yellow marker).
    QTest::newRow("DNG with a preview, turned")
        << u"IMG_0001.dng"_s << previewed << dng << 6 << u"rg"_s;
    QTest::newRow("DNG without a preview") << u"IMG_0002.DNG"_s << developed << dng << 1 << u"r"_s;
    // The first third of a good file keeps its beginning but lacks most of the data. Orientation 0
    // sends the row to the icon checks.
    QTest::newRow("DNG cut short")
        << u"IMG_0003.dng"_s << developed.left(developed.size() / 3) << dng << 0 << QString();
    QTest::newRow("HEIC, turned") << u"IMG_0004.HEIC"_s << heic << heif << 8 << u"r"_s;
    QTest::newRow("HEIC cut short")
        << u"IMG_0005.heic"_s << heic.left(heic.size() / 3) << heif << 0 << QString();
    // Not each libheif build can write AV1, so this row exists only where the encoder does.
    if (hasHeifEncoder(heif_compression_AV1))
        QTest::newRow("AVIF") << u"IMG_0006.avif"_s << heifBytes(picture, heif_compression_AV1)
                              << u"public.avif"_s << 1 << u"r"_s;
}

void TestISCameraFormats::importThumbnailAndOpen()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, uti);
    QFETCH(int, orientation);
    QFETCH(QString, thumbnailMarker);

    const QString source = m_sources->filePath(name);
    QVERIFY(ISImportTest::writeBytes(source, bytes));
    // The type's icon is drawn on the main thread, which the worker would wait for in vain while
    // this thread joins it.
    const QImage icon = ISMediaObject::genericIcon(uti);
    ISImportOperation operation;
    operation.setImportMediaArray({source});
    // The lambda holds the operation by reference, which is sound because the thread is joined
    // before the operation goes out of scope.
    std::thread worker([&operation] { operation.main(); });
    worker.join();
    // This thread ran no events while it was joined, so what the worker posted to its objects is
    // still queued and is delivered now, before the vault is queried.
    QCoreApplication::sendPostedEvents();

    const QList<ISPhotoFile *> photos = m_vault->main()->fetch<ISPhotoFile>();
    // This has to come before constFirst(), which needs a list that is not empty.
    QCOMPARE(photos.size(), 1);
    const ISPhotoFile *photo = photos.constFirst();
    QCOMPARE(photo->fileUTI(), uti);
    // The vault keeps the file as it came, damaged or not.
    const std::optional<QByteArray> payload = ISMediaObject::photoObject(*photo).payloadData();
    QVERIFY(payload);
    QCOMPARE(*payload, bytes);

    const ISMediaObject item = ISMediaObject::photoObject(*photo);
    const QImage thumbnail = item.thumbnailImage();
    const QImage image = item.mediaImage();
    // A damaged file still has a record and its bytes, but its thumbnail is the icon fetched
    // before the import and opening it gives a null image.
    if (orientation == 0) {
        QVERIFY(samePicture(thumbnail, icon));
        QVERIFY(image.isNull());
        return;
    }
    // The fixtures are 240 by 160 as stored. Orientations 6 and 8 are quarter turns, so those rows
    // expect 160 by 240, and the marker is looked for in the corner it has moved to.
    const QSize size = turnsSideways(orientation) ? QSize(160, 240) : QSize(240, 160);
    const Qt::Corner corner = markerCorner(orientation);
    QCOMPARE(thumbnail.size(), size);
    QCOMPARE(litChannels(thumbnail.pixel(quadrantCentre(thumbnail, corner))), thumbnailMarker);
    QCOMPARE(image.size(), size);
    // The opened picture has a red marker in every row that gets here. For the DNG with a preview
    // the thumbnail was yellow, so this also proves that opening it does not just return the
    // preview.
    QCOMPARE(litChannels(image.pixel(quadrantCentre(image, corner))), u"r"_s);
}

HF_GUITEST_MAIN(TestISCameraFormats)
#include "tst_ISCameraFormats.moc"

/*
 * Encodes pictures as HEIF and decodes the same bytes twice through libheif, once with the decoder
 * that ISHevcDecoder installs and once with libheif's own, then compares the results.
 * initTestCase() installs the decoder first, as decode() asks for it by its id. The
 * picturesDecoded() counter shows that the installed decoder really did the work, since equal
 * planes alone would not.
 */
#include "ISCameraFixtures.h"
#include "ISTestSandbox.h"

#include "platform/ISHeifImage.h"
#include "platform/ISHevcDecoder.h"

#include <QRandomGenerator>

#include <libheif/heif.h>

#include <memory>

using namespace ISCameraFixture;
using namespace Qt::StringLiterals;

// HEVC pictures decoded on worker threads give what libheif's own decoder gives.
class TestISHevcDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void samePlanesAsLibheifsOwn_data();
    void samePlanesAsLibheifsOwn();
    void photosDecodeThroughIt();
    void damagedStreamsEndAsLibheifsOwn();
};

namespace {

// A picture with fine detail, so that every part of the decoder has work.
QImage noisyPicture(QSize size, bool alpha, quint32 seed)
{
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The seed fixes the noise, so a failing picture is the same on the next run.
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int noise = int(random.bounded(40));
            // The mask makes bright values wrap: 254 + 39 = 293 becomes 37, which adds hard edges
            // to the smooth ramps.
            line[x] = qRgba((x * 255 / size.width() + noise) & 0xFF,
                            (y * 255 / size.height() + noise) & 0xFF, (x ^ y) & 0xFF,
                            alpha ? (x + y) & 0xFF : 255);
        }
    }
    return image;
}

using ContextPointer = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using HandlePointer = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;
using ImagePointer = std::unique_ptr<heif_image, decltype(&heif_image_release)>;

struct Decoded
{
    heif_error_code code = heif_error_Ok;
    // Absent channels are left out, so an index means the same channel in two results only if both
    // pictures have the same channels.
    QList<QByteArray> planes; // Y, Cb, Cr, alpha: each row's bytes, as many as there are
    QByteArray colour;        // the image's nclx profile, field by field
};

// The primary image in its own colour space, by the named decoder.
Decoded decode(const QByteArray &bytes, const char *decoderID, int threads)
{
    Decoded decoded;
    const ContextPointer context(heif_context_alloc(), &heif_context_free);
    // Keeps libheif from starting decoding threads of its own; the thread count is then up to the
    // scope further down.
    heif_context_set_max_decoding_threads(context.get(), 0);
    // The context refers to the caller's bytes instead of copying them, so they must outlive it.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                   size_t(bytes.size()), nullptr)
            .code != heif_error_Ok)
        return {heif_error_Invalid_input, {}, {}};
    heif_image_handle *rawHandle = nullptr;
    heif_context_get_primary_image_handle(context.get(), &rawHandle);
    const HandlePointer handle(rawHandle, &heif_image_handle_release);
    std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(
        heif_decoding_options_alloc(), &heif_decoding_options_free);
    options->decoder_id = decoderID;
    // Rotation, mirroring and cropping stay undone, so that the planes are compared as the decoder
    // gave them.
    options->ignore_transformations = 1;
    heif_image *rawImage = nullptr;
    // Named, so that it lives through the decode call below; an unnamed temporary would be
    // destroyed before it.
    const ISHevcDecoder::Threads scope(threads);
    // Undefined colour space and chroma ask for no conversion, which could otherwise hide or add
    // differences.
    const heif_error result = heif_decode_image(handle.get(), &rawImage, heif_colorspace_undefined,
                                                heif_chroma_undefined, options.get());
    const ImagePointer image(rawImage, &heif_image_release);
    decoded.code = result.code;
    if (result.code != heif_error_Ok || !image)
        return decoded;
    // Asks for every channel a picture might have, as the colour space is not fixed; those without
    // a plane are skipped.
    for (const heif_channel channel :
         {heif_channel_Y, heif_channel_Cb, heif_channel_Cr, heif_channel_R, heif_channel_G,
          heif_channel_B, heif_channel_Alpha, heif_channel_interleaved}) {
        int stride = 0;
        const uint8_t *plane = heif_image_get_plane_readonly(image.get(), channel, &stride);
        if (!plane)
            continue;
        const int width = heif_image_get_width(image.get(), channel);
        const int height = heif_image_get_height(image.get(), channel);
        // Rounded up to whole bytes: 8 bits give 1, 10 bits would give 2.
        const int bytesPerSample = (heif_image_get_bits_per_pixel(image.get(), channel) + 7) / 8;
        QByteArray rows;
        // Copies only the visible part of each row. The stride may differ between decoders, and
        // the padding behind the row has no defined content.
        for (int y = 0; y < height; ++y)
            rows.append(reinterpret_cast<const char *>(plane) + qsizetype(y) * stride,
                        qsizetype(width) * bytesPerSample);
        decoded.planes.append(rows);
    }
    heif_color_profile_nclx *nclx = nullptr;
    // Without a profile the field stays empty, and two pictures without one compare equal.
    if (heif_image_get_nclx_color_profile(image.get(), &nclx).code == heif_error_Ok && nclx) {
        decoded.colour = QByteArray::number(int(nclx->color_primaries)) + ' ' +
                         QByteArray::number(int(nclx->transfer_characteristics)) + ' ' +
                         QByteArray::number(int(nclx->matrix_coefficients)) + ' ' +
                         QByteArray::number(int(nclx->full_range_flag));
        heif_nclx_color_profile_free(nclx);
    }
    return decoded;
}

constexpr char kOurs[] = "hollowfern-libde265";
constexpr char kLibheifs[] = "libde265";

} // namespace

void TestISHevcDecoder::initTestCase()
{
    // A skip in initTestCase() skips all the tests of the class.
    if (!hasHeifEncoder(heif_compression_HEVC))
        QSKIP("this libheif has no HEVC encoder");
    ISHevcDecoder::install();
}

void TestISHevcDecoder::samePlanesAsLibheifsOwn_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("threads");

    QTest::newRow("one thread") << QSize(640, 480) << false << 50 << 1;
    QTest::newRow("many threads") << QSize(1280, 960) << false << 50 << 8;
    // HEVC's coding tree blocks are at least 16 pixels high, so 120 lines make no more than 8 rows
    // of them for 15 threads.
    QTest::newRow("more threads than rows") << QSize(200, 120) << false << 90 << 15;
    // The stored size is cropped from whole coding blocks.
    QTest::newRow("odd size") << QSize(333, 211) << false << 70 << 4;
    // Alpha is a monochrome picture of its own.
    QTest::newRow("alpha") << QSize(500, 300) << true << 60 << 4;
    QTest::newRow("nearly lossless") << QSize(256, 256) << false << 100 << 4;
}

void TestISHevcDecoder::samePlanesAsLibheifsOwn()
{
    QFETCH(QSize, size);
    QFETCH(bool, alpha);
    QFETCH(int, quality);
    QFETCH(int, threads);

    // Seeded with the width, so rows of different widths get different noise, yet the same on each
    // run.
    const QByteArray bytes = heifBytes(noisyPicture(size, alpha, quint32(size.width())),
                                       heif_compression_HEVC, 1, quality);
    QVERIFY(!bytes.isEmpty());
    const quint64 before = ISHevcDecoder::picturesDecoded();
    const Decoded ours = decode(bytes, kOurs, threads);
    QCOMPARE(ours.code, heif_error_Ok);
    // Read before the reference is decoded, so only the first decode counts. With alpha there are
    // two coded pictures, hence 2.
    QCOMPARE(ISHevcDecoder::picturesDecoded(), before + (alpha ? 2 : 1));
    const Decoded reference = decode(bytes, kLibheifs, 1);
    QCOMPARE(reference.code, heif_error_Ok);
    QCOMPARE(ours.planes.size(), alpha ? 4 : 3);
    QCOMPARE(ours.planes.size(), reference.planes.size());
    // Exact equality is fair, although the coding is lossy: HEVC defines the decoded samples to
    // the bit. The message names the plane instead of printing its bytes.
    for (qsizetype i = 0; i < ours.planes.size(); ++i)
        QVERIFY2(ours.planes.at(i) == reference.planes.at(i), qPrintable(u"plane %1"_s.arg(i)));
    QCOMPARE(ours.colour, reference.colour);
}

void TestISHevcDecoder::photosDecodeThroughIt()
{
    // The decoder every photo's read takes, whether or not anyone installed it before.
    const QImage picture = noisyPicture({800, 600}, false, 7);
    const QByteArray bytes = heifBytes(picture, heif_compression_HEVC, 1, 80);
    const quint64 before = ISHevcDecoder::picturesDecoded();
    QString error;
    const QImage read = ISHeifImage::read(bytes, 0, &error);
    QVERIFY2(!read.isNull(), qPrintable(error));
    QCOMPARE(ISHevcDecoder::picturesDecoded(), before + 1);
    QCOMPARE(read.size(), picture.size());
    // A lossy picture: close to the original, not equal.
    const QRgb original = picture.pixel(400, 300);
    const QRgb decoded = read.pixel(400, 300);
    // Red and green are both 127 plus a noise of up to 39 here, so 48 leaves room even if the
    // coding smooths the noise away. Blue is x ^ y, which jumps between neighbours, and is not
    // compared.
    QVERIFY(qAbs(qRed(original) - qRed(decoded)) < 48);
    QVERIFY(qAbs(qGreen(original) - qGreen(decoded)) < 48);
}

void TestISHevcDecoder::damagedStreamsEndAsLibheifsOwn()
{
    // The coded picture's bytes overwritten past its headers: libheif's own decoder and this
    // one agree on whether a picture comes out, and of what size (how the damage is hidden
    // depends on how the rows were shared among threads), and nothing crashes.
    const QByteArray bytes =
        heifBytes(noisyPicture({640, 480}, false, 3), heif_compression_HEVC, 1, 50);
    // The box type of the coded data; its content begins 4 bytes further on, which is the first
    // place damaged below.
    const qsizetype mdat = bytes.indexOf("mdat");
    QVERIFY(mdat > 0);
    for (const qsizetype at : {mdat + 4, mdat + 40, mdat + 400}) {
        QByteArray damaged = bytes;
        // Overwrites 64 bytes, or fewer at the end of the file. The values follow from the index,
        // so both decoders meet the same damage.
        for (qsizetype i = at; i < qMin(damaged.size(), at + 64); ++i)
            damaged[i] = char(0xA5 ^ i);
        const Decoded ours = decode(damaged, kOurs, 4);
        const Decoded reference = decode(damaged, kLibheifs, 1);
        // Only success is compared, as the two may name different errors for the same damage. When
        // both fail, there are no planes and the loop below has nothing to do.
        QCOMPARE(ours.code == heif_error_Ok, reference.code == heif_error_Ok);
        QCOMPARE(ours.planes.size(), reference.planes.size());
        for (qsizetype i = 0; i < ours.planes.size(); ++i)
            QCOMPARE(ours.planes.at(i).size(), reference.planes.at(i).size());
    }
}

HF_GUITEST_MAIN(TestISHevcDecoder)
#include "tst_ISHevcDecoder.moc"

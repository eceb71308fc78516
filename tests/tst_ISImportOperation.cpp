/*
 * Runs a single import operation on a worker thread against a temporary vault and compares its
 * results with the records, the payload and thumbnail folders and the source files. Test rows vary
 * the source's format, its faults, the batch size and the moment of cancelling. Work flows from
 * written sources through run(), which waits for the worker and delivers posted events, to
 * records(), which reads the main context. Records are therefore only worth reading after run()
 * has returned. The last test also steers the operation from inside, through a milestone hook and
 * two globals.
 */
#include "ISCameraFixtures.h"
#include "ISHeaderBombs.h"
#include "ISImportTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISPhotoFile.h"
#include "operations/ISImportOperation.h"
#include "vault/ISMediaCipher.h"

#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <atomic>
#include <thread>

#include <tiffio.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace ISImportTest;

namespace {

// What a thumbnail's TIFF header says. The numbers count only when opened is true, which needs all
// three tags to have been read.
struct TiffFacts
{
    bool opened = false;
    quint16 compression = 0;
    quint32 width = 0;
    quint32 height = 0;
};

// Goes through a temporary file because TIFFOpen takes a path. Any failure returns facts with
// opened still false. The handle is declared after the directory, so it is closed before the
// directory is removed.
TiffFacts tiffFacts(const QByteArray &tiff)
{
    TiffFacts facts;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"thumbnail.tif"_s);
    if (!writeBytes(path, tiff))
        return facts;
    std::unique_ptr<TIFF, decltype(&TIFFClose)> file(
        TIFFOpen(QFile::encodeName(path).constData(), "r"), &TIFFClose);
    if (!file)
        return facts;
    // TIFFGetField writes through untyped variadic pointers, so the field types must match the
    // tags: 16 bits for the compression, 32 bits for width and height.
    facts.opened = TIFFGetField(file.get(), TIFFTAG_COMPRESSION, &facts.compression) == 1 &&
                   TIFFGetField(file.get(), TIFFTAG_IMAGEWIDTH, &facts.width) == 1 &&
                   TIFFGetField(file.get(), TIFFTAG_IMAGELENGTH, &facts.height) == 1;
    return facts;
}

// A JPEG whose orientation tag says: turn a quarter clockwise to show.
QByteArray withOrientation6(const QByteArray &jpeg)
{
    // The sizes are given explicitly because the literals contain zero bytes, at which a plain
    // QByteArray(const char *) would stop.
    const QByteArray tiff = QByteArray("MM\0*\0\0\0\x08", 8) + QByteArray("\0\x01", 2) +
                            QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) +
                            QByteArray("\0\0\0\0", 4);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes but not the marker. Here the block is 8 + 2 + 12
    // + 4 = 26 bytes, 32 with the prefix, so the length is 34, stored high byte first as 0 and 34.
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    // The segment goes right behind the two-byte start-of-image marker, which must stay first in a
    // JPEG.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

// One batch of an import: records, enciphered payloads and thumbnails, one save.
class TestISImportOperation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void importsIntoTheVault_data();
    void importsIntoTheVault();
    void unimportableSourcesLeaveNothing_data();
    void unimportableSourcesLeaveNothing();
    void oneSavePerBatch_data();
    void oneSavePerBatch();
    void stopMidBatchKeepsEachPhotoOnce();

private:
    // Runs the operation on a worker thread, then lets the posted merges reach the main context.
    void run(ISImportOperation &operation);
    // Sees what has been merged into the main context, so call it after run().
    QList<ISPhotoFile *> records() const { return m_vault->main()->fetch<ISPhotoFile>(); }

    std::unique_ptr<QTemporaryDir> m_sources;
    std::unique_ptr<Vault> m_vault;
};

// A fresh vault for each row lets the tests compare whole folder listings and record counts.
void TestISImportOperation::init()
{
    m_sources = std::make_unique<QTemporaryDir>();
    m_vault = std::make_unique<Vault>();
    QVERIFY(m_vault->main());
}

void TestISImportOperation::cleanup()
{
    m_vault.reset();
    m_sources.reset();
}

// Calls main() directly, with no queue involved. After the join the worker is done, so callers can
// read the operation's results without a lock.
void TestISImportOperation::run(ISImportOperation &operation)
{
    std::thread worker([&operation] { operation.main(); });
    worker.join();
    QCoreApplication::sendPostedEvents();
}

void TestISImportOperation::importsIntoTheVault_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("thumbnailSize"); // an empty size: any icon within 512 by 512

    // The longer side is brought down to 512 and the ratio kept: 640x480 scaled by 0.8 gives
    // 512x384, and 300x1200 gives 128x512.
    QTest::newRow("landscape") << u"jpeg"_s << 640 << 480 << QSize(512, 384);
    QTest::newRow("portrait") << u"jpeg"_s << 300 << 1200 << QSize(128, 512);
    QTest::newRow("small, not enlarged") << u"jpeg"_s << 100 << 80 << QSize(100, 80);
    // The stored pixels are 640x480 but shown as 480x640, so the thumbnail must come out upright
    // at 384x512.
    QTest::newRow("orientation tag") << u"rotated"_s << 640 << 480 << QSize(384, 512);
    QTest::newRow("the date it was taken") << u"taken"_s << 640 << 480 << QSize(512, 384);
    QTest::newRow("undecodable") << u"garbage"_s << 0 << 0 << QSize();
    // Stored with its type's icon, never decoded.
    QTest::newRow("header claiming 49157x27397") << u"bomb"_s << 0 << 0 << QSize();
    // A HEIF photo with "mif1" as its main brand, a thumbnail item and a second picture: the
    // primary picture, whatever the file's name says.
    QTest::newRow("HEIF of the general brand") << u"heif"_s << 640 << 480 << QSize(512, 384);
}

void TestISImportOperation::importsIntoTheVault()
{
    QFETCH(QString, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, thumbnailSize);

    // The name ends in .jpg for every kind, and the type expected below is public.jpeg for every
    // kind too, HEIF and garbage included: it follows the name, not the content.
    const QString source = m_sources->filePath(u"Holiday 01.jpg"_s);
    if (kind == u"garbage") {
        // A fixed pattern, the same on each run. The remainder of 251 keeps the values within 0 to
        // 250, starting 13, 151, so the 0xFF that opens a JPEG never occurs.
        QByteArray bytes(70000, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919 + 13) % 251);
        QVERIFY(writeBytes(source, bytes));
    } else if (kind == u"bomb") {
        QVERIFY(writeBytes(source, ISHeaderBomb::jpeg(true)));
    } else if (kind == u"heif") {
        if (!ISCameraFixture::hasHeifEncoder(heif_compression_HEVC))
            QSKIP("this libheif has no HEVC encoder");
        const QByteArray heif = ISCameraFixture::heifCollectionBytes(
            ISCameraFixture::scene({width, height}, Qt::red, Qt::blue),
            ISCameraFixture::scene({100, 150}, Qt::green, Qt::white), heif_compression_HEVC, 64);
        QVERIFY(writeBytes(source, heif));
    } else if (kind == u"taken") {
        QVERIFY(
            writeBytes(source, ISCameraFixture::jpegWithExif(
                                   QImage(width, height, QImage::Format_RGB32),
                                   ISCameraFixture::exifBlock("2019:05:06 14:03:00", "+09:00"))));
    } else {
        QVERIFY(writeJpeg(source, width, height, 3));
        if (kind == u"rotated")
            QVERIFY(writeBytes(source, withOrientation6(readBytes(source))));
    }
    const QByteArray sourceBytes = readBytes(source);
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // A time well in the past tells a date copied from the source from one taken at the moment
        // of import.
        QVERIFY(file.setFileTime(QDateTime(QDate(2020, 5, 17), QTime(10, 30), Qt::UTC),
                                 QFileDevice::FileModificationTime));
    }
    // Read back instead of reusing the constant, so the comparison is with what the file system
    // really kept.
    const QDateTime sourceTime = QFileInfo(source).lastModified();

    ISImportOperation operation;
    operation.setImportMediaArray({source});
    operation.setLocation(u"/vault/location"_s);
    run(operation);

    // The import must only read its source: neither the bytes nor the modification time may
    // change.
    QCOMPARE(readBytes(source), sourceBytes);
    QCOMPARE(QFileInfo(source).lastModified(), sourceTime);

    QCOMPARE(operation.importedMediaArray().size(), 1);
    const ISMediaObject media = operation.importedMediaArray().constFirst();
    const QList<ISPhotoFile *> photos = records();
    QCOMPARE(photos.size(), 1);
    const ISPhotoFile *photo = photos.constFirst();
    QCOMPARE(photo->fileID(), media.mediaID());
    QCOMPARE(photo->fileID().size(), 36);
    QCOMPARE(photo->fileDisplayName(), u"Holiday 01.jpg"_s);
    QCOMPARE(photo->fileUTI(), u"public.jpeg"_s);
    QCOMPARE(photo->fileSize(), sourceBytes.size());
    QCOMPARE(photo->fileModificationDate(), sourceTime);
    // The date it was taken, kept with its offset; looked for and none: an empty text.
    const bool taken = kind == u"taken";
    QCOMPARE(photo->fileCaptureDate(), taken ? u"2019-05-06T14:03:00+09:00"_s : u""_s);
    // QCOMPARE treats a null and an empty QString as equal, so the null case has to be ruled out
    // separately.
    QVERIFY(!photo->fileCaptureDate().isNull());
    // 14:03 at an offset of nine hours is 05:03 UTC. Without a capture date the source's
    // modification time is shown.
    const QDateTime shown = taken ? QDateTime(QDate(2019, 5, 6), QTime(5, 3), Qt::UTC) : sourceTime;
    QCOMPARE(media.mediaModificationDate(), shown);
    QCOMPARE(ISMediaObject::photoObject(*photo).mediaModificationDate(), shown);
    QCOMPARE(photo->fileRating(), 0);
    QCOMPARE(photo->fileStorage(), u"/vault/location"_s);
    QCOMPARE(photo->fileOriginalPath(), source);

    const QString payloadPath = QDir(Vault::payloadFolder()).filePath(photo->fileID() + u".ISF"_s);
    const QString thumbnailPath =
        QDir(Vault::thumbnailFolder()).filePath(photo->fileID() + u".IST"_s);
    QCOMPARE(photo->filePath(), payloadPath);
    QCOMPARE(photo->fileThumbnail(), thumbnailPath);
    QCOMPARE(media.mediaPath(), payloadPath);
    QCOMPARE(media.mediaThumbnail(), thumbnailPath);
    QCOMPARE(media.mediaOriginalPath(), source);
    // Comparing the whole listing also catches temporary or second files left beside the expected
    // one.
    QCOMPARE(entries(Vault::payloadFolder()), QStringList{photo->fileID() + u".ISF"_s});
    QCOMPARE(entries(Vault::thumbnailFolder()), QStringList{photo->fileID() + u".IST"_s});

    // The payload is the source, enciphered; never the plain bytes.
    QVERIFY(readBytes(payloadPath) != sourceBytes);
    const std::optional<QByteArray> payload = ISMediaCipher::decipherOlderFile(payloadPath);
    QVERIFY(payload);
    QCOMPARE(*payload, sourceBytes);

    const std::optional<QByteArray> thumbnail = ISMediaCipher::decipherOlderFile(thumbnailPath);
    QVERIFY(thumbnail);
    const TiffFacts facts = tiffFacts(*thumbnail);
    QVERIFY(facts.opened);
    QCOMPARE(facts.compression, quint16(COMPRESSION_LZW));
    // The default QSize is -1 by -1, which counts as empty, so rows that get an icon are only held
    // to the range of 1 to 512.
    if (thumbnailSize.isEmpty()) {
        QVERIFY(facts.width >= 1 && facts.width <= 512);
        QVERIFY(facts.height >= 1 && facts.height <= 512);
    } else {
        QCOMPARE(QSize(int(facts.width), int(facts.height)), thumbnailSize);
    }
}

// The faulty source is b.jpg, between two good ones. A fault of the source costs only that photo,
// while a folder that can't be made affects all three, so nothing is imported.
void TestISImportOperation::unimportableSourcesLeaveNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("imported"); // names, in batch order

    const QStringList goodOnes{u"a.jpg"_s, u"c.jpg"_s};
    QTest::newRow("folder with an image's name") << u"folder"_s << goodOnes;
    // No branch of the test handles this fault: b.jpg is simply never written, and the operation
    // is given a path with nothing behind it.
    QTest::newRow("removed after collection") << u"missing"_s << goodOnes;
    QTest::newRow("unreadable") << u"unreadable"_s << goodOnes;
    QTest::newRow("payload folder cannot be made") << u"payloadFolder"_s << QStringList();
    QTest::newRow("thumbnail folder cannot be made") << u"thumbnailFolder"_s << QStringList();
}

void TestISImportOperation::unimportableSourcesLeaveNothing()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, imported);

    QVERIFY(writeJpeg(m_sources->filePath(u"a.jpg"_s), 40, 30, 1));
    QVERIFY(writeJpeg(m_sources->filePath(u"c.jpg"_s), 40, 30, 2));
    const QString bad = m_sources->filePath(u"b.jpg"_s);
    if (fault == u"folder") {
        QVERIFY(QDir().mkpath(bad));
    } else if (fault == u"unreadable") {
        if (geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        QVERIFY(writeJpeg(bad, 40, 30, 3));
        QVERIFY(QFile::setPermissions(bad, QFileDevice::Permissions()));
    } else if (fault == u"payloadFolder" || fault == u"thumbnailFolder") {
        QVERIFY(writeJpeg(bad, 40, 30, 3));
        const QString folder =
            fault == u"payloadFolder" ? Vault::payloadFolder() : Vault::thumbnailFolder();
        // A plain file now holds the folder's name, so the operation can't create the folder.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(writeBytes(folder, "in the way"));
    }

    ISImportOperation operation;
    operation.setImportMediaArray(
        {m_sources->filePath(u"a.jpg"_s), bad, m_sources->filePath(u"c.jpg"_s)});
    run(operation);
    // The result is ignored because one row has no b.jpg to change.
    QFile::setPermissions(bad, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QStringList names;
    QStringList ids;
    for (const ISMediaObject &media : operation.importedMediaArray()) {
        names.append(QFileInfo(media.mediaOriginalPath()).fileName());
        ids.append(media.mediaID());
    }
    QCOMPARE(names, imported);

    QStringList recordIDs;
    for (const ISPhotoFile *photo : records())
        recordIDs.append(photo->fileID());
    // Compared in order, so the fetch has to give the records in the order of the batch.
    QCOMPARE(recordIDs, ids);

    // Exactly the pairs of the imported photos, no half-written or orphaned file.
    QStringList payloads;
    QStringList thumbnails;
    for (const QString &id : std::as_const(ids)) {
        payloads.append(id + u".ISF"_s);
        thumbnails.append(id + u".IST"_s);
    }
    // The ids are in batch order, so the names are sorted before they are compared with the folder
    // listings.
    payloads.sort();
    thumbnails.sort();
    // The blocked folder is a plain file and can't be listed. The other one is still checked and
    // must be empty: a payload whose thumbnail can't be stored may not stay behind.
    if (fault != u"payloadFolder")
        QCOMPARE(entries(Vault::payloadFolder()), payloads);
    if (fault != u"thumbnailFolder")
        QCOMPARE(entries(Vault::thumbnailFolder()), thumbnails);
}

void TestISImportOperation::oneSavePerBatch_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("cancelFirst");
    // One number per save, in order; an empty list means that no save takes place at all.
    QTest::addColumn<QList<int>>("insertsPerSave");

    QTest::newRow("batch of 20") << 20 << false << QList<int>{20};
    QTest::newRow("batch of 3") << 3 << false << QList<int>{3};
    QTest::newRow("cancelled before its first file") << 3 << true << QList<int>();
    QTest::newRow("nothing importable") << 0 << false << QList<int>();
}

void TestISImportOperation::oneSavePerBatch()
{
    QFETCH(int, files);
    QFETCH(bool, cancelFirst);
    QFETCH(QList<int>, insertsPerSave);

    QStringList batch;
    for (int i = 0; i < files; ++i) {
        batch.append(m_sources->filePath(u"photo %1.jpg"_s.arg(i)));
        QVERIFY(writeJpeg(batch.constLast(), 24, 16, i));
    }
    // The batch still holds one path, but no file is there. This differs from an empty batch: the
    // operation has work to try and must end without saving.
    if (files == 0)
        batch = {m_sources->filePath(u"gone.jpg"_s)};

    // The observer may be called away from the test's thread, so it appends under the lock. Both
    // locals are declared before the operation and so outlive it.
    QMutex mutex;
    QList<int> saves;
    ISImportOperation operation;
    operation.setImportMediaArray(batch);
    operation.setDidSaveObserver([&](const ISSaveNotification &notification) {
        const QMutexLocker locker(&mutex);
        saves.append(int(notification.insertedObjects.size()));
    });
    if (cancelFirst)
        operation.cancel();
    run(operation);

    // Checks the number of saves and their sizes at once: two saves of 10 would not equal {20}.
    QCOMPARE(saves, insertsPerSave);
    const int total = insertsPerSave.isEmpty() ? 0 : insertsPerSave.constFirst();
    QCOMPARE(records().size(), total);
    QCOMPARE(operation.importedMediaArray().size(), total);
    QCOMPARE(entries(Vault::payloadFolder()).size(), total);
}

namespace {
// The milestone hook captures nothing and reaches its counter and its operation through these.
// They are atomic because payloads can be written on several threads.
std::atomic<int> g_payloads{0};
std::atomic<ISImportOperation *> g_stopped{nullptr};
} // namespace

void TestISImportOperation::stopMidBatchKeepsEachPhotoOnce()
{
    // More files than the pool has threads and the import has decodes: a stop after the third
    // payload lets the files under way end and starts none of the others, those waiting for a
    // decode included. Every photo written has its one record and its own bytes.
    QStringList batch;
    for (int i = 0; i < 20; ++i) {
        batch.append(m_sources->filePath(u"photo %1.jpg"_s.arg(i)));
        QVERIFY(writeJpeg(batch.constLast(), 64, 48, i));
    }
    ISImportOperation operation;
    operation.setImportMediaArray(batch);
    // Both globals are set before the hook is installed, so its first call finds a zero count and
    // a valid operation.
    g_payloads.store(0);
    g_stopped.store(&operation);
    ISImportOperation::setMilestoneHook([](ISImportOperation::Milestone milestone) {
        // Other milestones don't touch the counter. The increment is atomic, so exactly one call
        // sees the value 3 and cancel() is called once, even when payloads finish together.
        if (milestone == ISImportOperation::Milestone::PayloadWritten && ++g_payloads == 3)
            g_stopped.load()->cancel();
    });
    run(operation);
    // The hook is static and would outlast this operation, leaving g_stopped pointing to a
    // destroyed object for a later import.
    ISImportOperation::setMilestoneHook(nullptr);

    const QList<ISMediaObject> &imported = operation.importedMediaArray();
    // Three payloads were written before the stop, so at least those must be kept. Reaching all 20
    // would mean the stop had no effect.
    QVERIFY2(imported.size() >= 3 && imported.size() < batch.size(),
             qPrintable(QString::number(imported.size())));
    // Files skipped by the stop don't count as failures.
    QVERIFY(operation.failures().isEmpty());
    const QList<ISPhotoFile *> photos = records();
    QCOMPARE(photos.size(), imported.size());
    QCOMPARE(entries(Vault::payloadFolder()).size(), imported.size());
    QCOMPARE(entries(Vault::thumbnailFolder()).size(), imported.size());
    qsizetype previous = -1;
    for (const ISMediaObject &media : imported) {
        const qsizetype index = batch.indexOf(media.mediaOriginalPath());
        // Strictly rising positions prove both batch order and the absence of duplicates. A path
        // from outside the batch gives -1, which fails as well, since previous starts at -1.
        QVERIFY(index > previous);
        previous = index;
    }
    QSet<QString> sources;
    for (const ISPhotoFile *photo : photos) {
        QVERIFY(!sources.contains(photo->fileOriginalPath()));
        sources.insert(photo->fileOriginalPath());
        const std::optional<QByteArray> payload =
            ISMediaCipher::decipherOlderFile(photo->filePath());
        QVERIFY(payload);
        // Comparing with the record's own source shows that files handled side by side did not
        // swap their contents.
        QCOMPARE(*payload, readBytes(photo->fileOriginalPath()));
    }
}

HF_GUITEST_MAIN(TestISImportOperation)
#include "tst_ISImportOperation.moc"

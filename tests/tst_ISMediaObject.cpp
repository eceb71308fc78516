/*
 * Tests the item that stands for a source file, a photo record or an album: what it takes from
 * each, how it answers keys and dates, and how it makes its thumbnail and full image. One store in
 * a temporary folder serves the whole run, and its context is handed to the data center before the
 * tests and withdrawn before the store is destroyed. Pictures carry a marker in their top-left
 * corner, are enciphered to a file and decoded through an item, so the corner where the marker
 * ends up shows which turn was applied. Tests that change the default locale rely on cleanup() to
 * restore it.
 */
#include "ISTestSandbox.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISMediaObject.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "catalogue/MMUtility.h"
#include "platform/ISDateFormatter.h"
#include "platform/ISThumbnailService.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISUserManager.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QtConcurrent>

#include <memory>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order declared, and a slot ending in _data fills the table
// for its namesake. The tests share one context and one folder, so photos saved by one are still
// there for those after it.
class TestISMediaObject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void sourceFileItem();
    void sourceFileThatIsGone();
    void photoItemFromRecord();
    void photoItemPathsAreTheRecordsFiles();
    void favoriteMarkFromRecord_data();
    void favoriteMarkFromRecord();
    void albumItemDescribesItsCount_data();
    void albumItemDescribesItsCount();
    void dateTextFollowsTheLocale_data();
    void dateTextFollowsTheLocale();
    void dateTextChangesAtLocalMidnight();
    void dateBatchKeepsItsLocale();
    void undefinedKeys_data();
    void undefinedKeys();
    void thumbnailTurnedByAngle_data();
    void thumbnailTurnedByAngle();
    void missingThumbnailShowsGenericIcon_data();
    void missingThumbnailShowsGenericIcon();
    void photoWithoutRecordHasNoThumbnail();
    void thumbnailDecodesOnWorkerThreadsWithoutTheStore();
    void thumbnailFitsTheCell_data();
    void thumbnailFitsTheCell();
    void albumThumbnailIsTheAlbumImage();
    void fullImageIsUprightAndPayloadUnchanged();
    void fullImageMissing_data();
    void fullImageMissing();

private:
    QString writeEnciphered(const QString &name, const QByteArray &plain);
    ISPhotoFile *insertPhoto(const QString &thumbnailPath);

    // Declared before the stack because members are destroyed in reverse order: the store is then
    // gone before its folder is removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ISStoreStack> m_stack;
    // Obtained from m_stack and not deleted here, so it must not be used once cleanupTestCase()
    // has reset the stack.
    ISManagedObjectContext *m_context = nullptr;
};

namespace {

// The two colours lie 210 apart in red and 200 in blue. That is more than twice the tolerance of
// near(), so no pixel can match both.
const QRgb kMarker = qRgb(230, 20, 20);
const QRgb kGround = qRgb(20, 40, 220);

// A landscape picture with a marker block in its top-left corner.
QImage markedPicture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kGround);
    // The marker takes a quarter of each side, rounded down: 10 x 5 pixels in a 40 x 20 picture,
    // 100 x 50 in a 400 x 200 one.
    for (int y = 0; y < size.height() / 4; ++y)
        for (int x = 0; x < size.width() / 4; ++x)
            image.setPixel(x, y, kMarker);
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Matters for JPEG, where it keeps the two flat colours close to their exact values; near()
    // absorbs the loss that remains.
    writer.setQuality(100);
    writer.write(image);
    return bytes;
}

// The JPEG with an Exif segment right after its start marker, holding only an orientation tag.
QByteArray withExifOrientation(const QByteArray &jpeg, quint16 orientation)
{
    // The lengths are passed explicitly here and below because the data holds zero bytes, at which
    // a plain C string would end.
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);   // big-endian header, first IFD at 8
    tiff.append("\x00\x01", 2);                         // one entry
    tiff.append("\x01\x12\x00\x03\x00\x00\x00\x01", 8); // Orientation, SHORT, count 1
    // The value field is four bytes wide and a SHORT fills the first two, so orientation 6 is
    // written as 00 06 00 00.
    tiff.append(char(orientation >> 8)).append(char(orientation & 0xff)).append("\x00\x00", 2);
    tiff.append("\x00\x00\x00\x00", 4); // no next IFD
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    // A JPEG segment's length counts its own two bytes but not the marker before it. The TIFF part
    // is 26 bytes, the Exif prefix makes it 32, and the length is 34, written as 00 22.
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    // The first two bytes must be the start marker, so this works on JPEG data only; another
    // format would be split after its second byte.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Each channel may differ by up to 39, which leaves room for JPEG loss and for blending when a
// picture is scaled.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 40 && qAbs(qGreen(a) - qGreen(b)) < 40 &&
           qAbs(qBlue(a) - qBlue(b)) < 40;
}

// The points lie two pixels in from the edges, away from blended borders: (2, 2) to (37, 17) in a
// 40 x 20 image. The thinnest marker sampled is 5 pixels across, so a point in the marked corner
// still falls inside it.
QPoint cornerPoint(const QImage &image, Qt::Corner corner)
{
    const int left = 2, top = 2, right = image.width() - 3, bottom = image.height() - 3;
    switch (corner) {
    case Qt::TopLeftCorner:
        return {left, top};
    case Qt::TopRightCorner:
        return {right, top};
    case Qt::BottomLeftCorner:
        return {left, bottom};
    case Qt::BottomRightCorner:
        return {right, bottom};
    }
    return {};
}

// The one corner of the image that shows the marker, checked against the other three.
void verifyMarkerAt(const QImage &image, Qt::Corner corner)
{
    // By default a failed QVERIFY2 returns from this helper only: the test is recorded as failed,
    // but the caller goes on to its next line. Checking all four corners also catches a picture
    // that is mirrored or filled with the marker colour.
    for (const Qt::Corner c :
         {Qt::TopLeftCorner, Qt::TopRightCorner, Qt::BottomLeftCorner, Qt::BottomRightCorner}) {
        const QRgb pixel = image.pixel(cornerPoint(image, c));
        QVERIFY2(near(pixel, c == corner ? kMarker : kGround),
                 qPrintable(u"corner %1: %2"_s.arg(int(c)).arg(pixel, 8, 16)));
    }
}

// Uses the default locale at the time the data function runs. The album test must not change the
// locale before it builds its item, or the digit grouping of 12345 could differ.
QString expectedCount(qint64 n, const char *key)
{
    return QLocale().toString(n) + u' ' + qtTrId(key);
}

} // namespace

void TestISMediaObject::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_stack = std::make_unique<ISStoreStack>(m_dir->filePath(u"store"_s), m_dir->path());
    QList<ISError> errors;
    m_context = m_stack->managedObjectContext(&errors);
    QVERIFY(m_context);
    // imageRepresentation() of a photo gives a null image while the data center has no main
    // context, so the context has to be set before the first test.
    ISDataCenter::sharedISDataCenter()->initMainMOC(m_context);
}

void TestISMediaObject::cleanupTestCase()
{
    // Withdrawn first, so that the data center is not left pointing to a context whose stack is
    // gone.
    ISDataCenter::sharedISDataCenter()->initMainMOC(nullptr);
    m_stack.reset();
}

void TestISMediaObject::cleanup()
{
    // Runs after each test function and each data row, also after a failed one, so a locale set by
    // one does not reach the next.
    QLocale::setDefault(QLocale::system());
}

// Records name their files under the vault folder, whatever path they were given.
static QString vaultFile(const QString &name)
{
    // The suffix alone picks the folder, and the match is case-sensitive: names ending in .IST go
    // with the thumbnails, other names with the payloads.
    return (name.endsWith(u".IST"_s) ? ISUserManager::encryptedThumbnailDirectory()
                                     : ISUserManager::encryptedFileDirectory()) +
           u'/' + name;
}

QString TestISMediaObject::writeEnciphered(const QString &name, const QByteArray &plain)
{
    const QString path = vaultFile(name);
    QString error;
    // A failed write only warns, and the path is returned all the same. Look for this message when
    // a test finds its fixture missing.
    if (!ISMediaCipher::encipherOlderDataToFile(plain, path, &error))
        qWarning("cannot write fixture: %s", qPrintable(error));
    return path;
}

ISPhotoFile *TestISMediaObject::insertPhoto(const QString &thumbnailPath)
{
    // The payload path set below is only a name, since no file is written for it. The fresh
    // identifier keeps the photos apart in the shared context and gives each its own payload name.
    auto *photo = m_context->insertNewObject<ISPhotoFile>();
    photo->setFileID(MMUtility::createUUID());
    photo->setFileDisplayName(u"holiday.png"_s);
    photo->setFileUTI(u"public.png"_s);
    photo->setFilePath(vaultFile(photo->fileID() + u".ISF"_s));
    photo->setFileStorage(m_dir->path());
    photo->setFileSize(1234);
    photo->setFileModificationDate(QDateTime(QDate(2022, 7, 9), QTime(12, 0)));
    // A null path, as in insertPhoto({}), leaves the thumbnail unset, which is how tests get a
    // record without one.
    if (!thumbnailPath.isNull())
        photo->setFileThumbnail(thumbnailPath);
    // qFail() records the failure but does not return, so callers still get a record they can
    // dereference.
    if (!m_context->save())
        QTest::qFail("the photo is not saved", __FILE__, __LINE__);
    return photo;
}

void TestISMediaObject::sourceFileItem()
{
    const QString path = m_dir->filePath(u"Beach Day.png"_s);
    const QByteArray bytes = encoded(markedPicture({16, 8}), "PNG");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // The time is set only after the data is written and the file closed, because a later
        // write would replace it. setFileTime() needs an open file, and Append opens it without
        // dropping its content.
        QVERIFY(file.open(QIODevice::Append));
        const QDateTime stamp(QDate(2021, 3, 4), QTime(12, 30));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // The expected date text below is in the US English form, so the result must not depend on the
    // system's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    const ISMediaObject item = ISMediaObject::mediaObject(path);
    QVERIFY(QRegularExpression(u"^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"_s)
                .match(item.mediaID())
                .hasMatch());
    QCOMPARE(item.imageUID(), item.mediaID());
    QCOMPARE(item.mediaPath(), path);
    QCOMPARE(item.mediaOriginalPath(), path);
    QCOMPARE(item.mediaName(), u"Beach Day.png"_s);
    QCOMPARE(item.imageTitle(), item.mediaName());
    QCOMPARE(item.mediaUTI(), u"public.png"_s);
    QCOMPARE(item.mediaSize(), quint64(bytes.size()));
    QCOMPARE(item.mediaModificationDate(), QDateTime(QDate(2021, 3, 4), QTime(12, 30)));
    QCOMPARE(item.mediaType(), int(ISMediaObject::PhotoMedia));
    QCOMPARE(item.mediaDesc(), u"Mar 4, 2021"_s);
    QCOMPARE(item.imageSubtitle(), item.mediaDesc());
    // No storage and no angle for a source file; an item made from a record takes both from it, as
    // photoItemFromRecord() checks.
    QVERIFY(item.mediaStorage().isNull());
    QCOMPARE(item.mediaAngle(), 0);

    // Every item of a source file is a new one.
    QVERIFY(ISMediaObject::mediaObject(path).mediaID() != item.mediaID());
}

void TestISMediaObject::sourceFileThatIsGone()
{
    const QString path = m_dir->filePath(u"gone.jpg"_s);
    // A file that is not there still gives an item with an identifier, path and name. What would
    // have been read from disk stays zero, invalid or empty.
    const ISMediaObject item = ISMediaObject::mediaObject(path);
    QCOMPARE(item.mediaPath(), path);
    QCOMPARE(item.mediaName(), u"gone.jpg"_s);
    QCOMPARE(item.mediaSize(), quint64(0));
    QVERIFY(!item.mediaModificationDate().isValid());
    QVERIFY(item.mediaDesc().isEmpty());
    QVERIFY(!item.mediaID().isEmpty());
}

void TestISMediaObject::photoItemFromRecord()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ISPhotoFile *record = insertPhoto({});
    // Set after insertPhoto() has saved, so the item must show the record's value in memory and
    // not the one last saved.
    record->setFileAngel(270);
    const ISMediaObject item = ISMediaObject::photoObject(*record);
    QCOMPARE(item.mediaID(), record->fileID());
    QCOMPARE(item.mediaUTI(), u"public.png"_s);
    QCOMPARE(item.mediaName(), u"holiday.png"_s);
    QCOMPARE(item.mediaPath(), record->filePath());
    QCOMPARE(item.mediaSize(), quint64(1234));
    QCOMPARE(item.mediaModificationDate(), QDateTime(QDate(2022, 7, 9), QTime(12, 0)));
    QCOMPARE(item.mediaType(), int(ISMediaObject::PhotoMedia));
    QCOMPARE(item.mediaDesc(), u"Jul 9, 2022"_s);
    QCOMPARE(item.mediaStorage(), m_dir->path());
    QCOMPARE(item.mediaAngle(), 270);
    // Unlike an item made from a source file, one made from a record has no original path. Its
    // thumbnail path stays null until the record gets one, which the next lines do.
    QVERIFY(item.mediaOriginalPath().isNull());
    QVERIFY(item.mediaThumbnail().isNull());

    record->setFileThumbnail(vaultFile(u"thumbnail.IST"_s));
    QCOMPARE(ISMediaObject::photoObject(*record).mediaThumbnail(), record->fileThumbnail());
    QCOMPARE(ISMediaObject::photoObject(*record).value(u"mediaThumbnail"_s).toString(),
             record->fileThumbnail());
}

void TestISMediaObject::photoItemPathsAreTheRecordsFiles()
{
    ISPhotoFile *record = insertPhoto(vaultFile(u"paths.IST"_s));
    const ISMediaObject item = ISMediaObject::photoObject(*record);
    QCOMPARE(item.mediaPath(), vaultFile(record->fileID() + u".ISF"_s));
    QCOMPARE(item.mediaThumbnail(), vaultFile(u"paths.IST"_s));
    QCOMPARE(item.value(u"mediaPath"_s).toString(), item.mediaPath());

    // An item given the same files by path is the same item.
    ISMediaObject samePaths = item;
    // Equality has to go by the resulting path, whether it came from the record or from a setter.
    // Both directions are compared because the two sides could hold the path differently.
    samePaths.setMediaPath(item.mediaPath());
    QCOMPARE(samePaths, item);
    QCOMPARE(item, samePaths);

    // Replacing one file keeps the other.
    ISMediaObject otherThumbnail = item;
    // The setters work on a copy, so item keeps its own paths and serves as the reference for both
    // replacements.
    otherThumbnail.setMediaThumbnail(vaultFile(u"other.IST"_s));
    QCOMPARE(otherThumbnail.mediaThumbnail(), vaultFile(u"other.IST"_s));
    QCOMPARE(otherThumbnail.mediaPath(), item.mediaPath());
    QVERIFY(otherThumbnail != item);
    ISMediaObject otherPayload = item;
    otherPayload.setMediaPath(vaultFile(u"other.ISF"_s));
    QCOMPARE(otherPayload.mediaPath(), vaultFile(u"other.ISF"_s));
    QCOMPARE(otherPayload.mediaThumbnail(), item.mediaThumbnail());
    QVERIFY(otherPayload != item);

    // An older vault's absolute path from another folder names the file in this one.
    QVERIFY(record->setValueAt(ISPhotoFile::FilePath, u"/elsewhere/ISF.package/old.ISF"_s));
    QVERIFY(record->setValueAt(ISPhotoFile::FileThumbnail, vaultFile(u"old.IST"_s)));
    const ISMediaObject older = ISMediaObject::photoObject(*record);
    // Of the stored payload path only the file name counts: /elsewhere/ISF.package/old.ISF becomes
    // old.ISF in the current payload folder. Item and record must agree on this, or they would
    // name different files.
    QCOMPARE(older.mediaPath(), vaultFile(u"old.ISF"_s));
    QCOMPARE(older.mediaPath(), record->filePath());
    QCOMPARE(older.mediaThumbnail(), vaultFile(u"old.IST"_s));
    QCOMPARE(older.mediaThumbnail(), record->fileThumbnail());

    // The paths are made from the item alone, on any thread.
    const QString path = QtConcurrent::run([item] { return item.mediaPath(); }).result();
    QCOMPARE(path, vaultFile(record->fileID() + u".ISF"_s));
}

// Only a rating of exactly 1 makes a favorite: 5 does not, and a deletion date takes the mark away
// even from a photo rated 1.
void TestISMediaObject::favoriteMarkFromRecord_data()
{
    QTest::addColumn<int>("rating");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("favorite");

    QTest::newRow("rated 1") << 1 << false << true;
    QTest::newRow("not rated") << 0 << false << false;
    QTest::newRow("rated otherwise") << 5 << false << false;
    // Only Recently Deleted shows it, and Favorites does not.
    QTest::newRow("rated 1, deleted") << 1 << true << false;
}

void TestISMediaObject::favoriteMarkFromRecord()
{
    QFETCH(int, rating);
    QFETCH(bool, deleted);
    QFETCH(bool, favorite);

    ISPhotoFile *record = insertPhoto({});
    record->setFileRating(rating);
    if (deleted)
        record->setFileDeletionDate(QDateTime(QDate(2024, 1, 2), QTime(3, 4)));
    QCOMPARE(ISMediaObject::photoObject(*record).mediaFavorite(), favorite);
}

void TestISMediaObject::albumItemDescribesItsCount_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("description");
    // Only a count of 1 takes the singular text, and 0 goes with the plural. The last row also
    // covers the locale's digit grouping.
    QTest::newRow("empty") << qint64(0) << expectedCount(0, "IDS_PHOTOS");
    QTest::newRow("one") << qint64(1) << expectedCount(1, "IDS_PHOTO");
    QTest::newRow("two") << qint64(2) << expectedCount(2, "IDS_PHOTOS");
    QTest::newRow("many") << qint64(12345) << expectedCount(12345, "IDS_PHOTOS");
}

void TestISMediaObject::albumItemDescribesItsCount()
{
    QFETCH(qint64, count);
    QFETCH(QString, description);
    // If both identifiers had the same text, the rows could not tell singular from plural.
    QVERIFY(qtTrId("IDS_PHOTO") != qtTrId("IDS_PHOTOS"));

    auto *album = m_context->insertNewObject<ISAlbum>();
    album->setAlbumID(MMUtility::createUUID());
    album->setAlbumName(u"Summer"_s);
    const QDateTime created(QDate(2020, 1, 2), QTime(8, 0));
    album->setAlbumCreationDate(created);

    // The count is passed in and the album holds no photos, so the description has to come from
    // the argument and not from counting the album's content.
    const ISMediaObject item = ISMediaObject::albumObject(*album, count);
    QCOMPARE(item.mediaDesc(), description);
    QCOMPARE(item.mediaID(), album->albumID());
    QCOMPARE(item.mediaName(), u"Summer"_s);
    QCOMPARE(item.mediaModificationDate(), created);
    QCOMPARE(item.mediaUTI(), u"public.album"_s);
    QCOMPARE(item.mediaType(), int(ISMediaObject::AlbumMedia));
    QVERIFY(item.mediaPath().isNull());
    QCOMPARE(item.mediaSize(), quint64(0));
    // The context is shared by all the tests, so the album is taken out again.
    m_context->deleteObject(album);
}

void TestISMediaObject::dateTextFollowsTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    // The rows run on one thread, so each also checks that a changed locale is picked up.
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << u"Mar 4, 2021"_s;
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << u"04.03.2021"_s;
    QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << u"4 mars 2021"_s;
    QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan) << u"2021/03/04"_s;
    QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << u"4 Mar 2021"_s;
}

void TestISMediaObject::dateTextFollowsTheLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QLocale::setDefault(locale);
    ISMediaObject item;
    // Midday local time: the same calendar day in every zone the test may run in.
    item.setMediaModificationDate(QDateTime(QDate(2021, 3, 4), QTime(12, 0)));
    // mediaTimeKey is no stored property but a text made from the modification date. Asking
    // directly and asking through value() must give the same answer.
    QCOMPARE(item.valueForUndefinedKey(u"mediaTimeKey"_s).toString(), text);
    QCOMPARE(item.value(u"mediaTimeKey"_s).toString(), text);
}

void TestISMediaObject::dateTextChangesAtLocalMidnight()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime midnight(QDate(2021, 3, 5), QTime(0, 0));
    // One second before midnight is still March 4, so a cached text for one side must not be given
    // for the other.
    const QDateTime lastSecond = midnight.addSecs(-1);
    // Fill the cache from both sides of midnight, in both orders.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(ISDateFormatter::mediumDateString(lastSecond), u"Mar 4, 2021"_s);
        QCOMPARE(ISDateFormatter::mediumDateString(midnight), u"Mar 5, 2021"_s);
        // 86399 seconds after midnight is 23:59:59 on the same day and 86400 is the next midnight,
        // given a local day of 24 hours.
        QCOMPARE(ISDateFormatter::mediumDateString(midnight.addSecs(86399)), u"Mar 5, 2021"_s);
        QCOMPARE(ISDateFormatter::mediumDateString(midnight.addSecs(86400)), u"Mar 6, 2021"_s);
    }
    // A change of locale is not answered from the old locale's texts.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(ISDateFormatter::mediumDateString(midnight), u"05.03.2021"_s);
}

void TestISMediaObject::dateBatchKeepsItsLocale()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime midday(QDate(2021, 3, 5), QTime(12, 0));
    {
        // A batch keeps the locale that was the default when it was opened, here US English,
        // although the default changes on the next line.
        const ISDateFormatter::Batch outer;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        {
            // Opened while the default is German, yet it must go on with the outer batch's locale.
            // Its end must not end the outer batch either, which the check after this block
            // covers.
            const ISDateFormatter::Batch inner;
            QCOMPARE(ISDateFormatter::mediumDateString(midday), u"Mar 5, 2021"_s);
        }
        // Still inside the outer batch.
        QCOMPARE(ISDateFormatter::mediumDateString(midday), u"Mar 5, 2021"_s);
    }
    // Once the batch is over, the texts follow the locale again; another thread never kept it.
    QCOMPARE(ISDateFormatter::mediumDateString(midday), u"05.03.2021"_s);
    QString elsewhere;
    std::unique_ptr<QThread> worker(
        QThread::create([&] { elsewhere = ISDateFormatter::mediumDateString(midday); }));
    {
        // This batch holds the German locale for the current thread only. The worker starts after
        // the default has become French, so it must answer in French.
        const ISDateFormatter::Batch batch;
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        worker->start();
        // The worker writes to elsewhere by reference, so it has to be finished before the text is
        // read and before its QThread object is destroyed.
        QVERIFY(worker->wait());
    }
    QCOMPARE(elsewhere, u"5 mars 2021"_s);
}

void TestISMediaObject::undefinedKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("answered");
    QTest::newRow("mediaTimeKey") << u"mediaTimeKey"_s << true;
    // Keys are matched exactly: an unknown name, a different case and an empty key all give an
    // invalid QVariant.
    QTest::newRow("other") << u"mediaColour"_s << false;
    QTest::newRow("wrong case") << u"MediaTimeKey"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TestISMediaObject::undefinedKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, answered);
    ISMediaObject item;
    item.setMediaName(u"x"_s);
    item.setMediaModificationDate(QDateTime(QDate(2019, 11, 30), QTime(12, 0)));
    const QVariant value = item.valueForUndefinedKey(key);
    QCOMPARE(value.isValid(), answered);
    // The system's locale applies here, so only the year can be expected, not the layout of the
    // date.
    if (answered)
        QVERIFY(value.toString().contains(u"2019"_s));
    // A property is answered by name, never as an undefined key.
    QCOMPARE(item.value(u"mediaName"_s).toString(), u"x"_s);
    QVERIFY(!item.valueForUndefinedKey(u"mediaName"_s).isValid());
}

void TestISMediaObject::thumbnailTurnedByAngle_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("corner");
    // Positive angles turn counter-clockwise on screen.
    QTest::newRow("0") << 0 << QSize(40, 20) << int(Qt::TopLeftCorner);
    // A quarter turn swaps the sides, 40 x 20 to 20 x 40, and counter-clockwise it takes the
    // marker from top left to bottom left. The rows for 270 and -90 describe the same turn and
    // expect the same result.
    QTest::newRow("90") << 90 << QSize(20, 40) << int(Qt::BottomLeftCorner);
    QTest::newRow("180") << 180 << QSize(40, 20) << int(Qt::BottomRightCorner);
    QTest::newRow("270") << 270 << QSize(20, 40) << int(Qt::TopRightCorner);
    QTest::newRow("-90") << -90 << QSize(20, 40) << int(Qt::TopRightCorner);
}

void TestISMediaObject::thumbnailTurnedByAngle()
{
    QFETCH(int, angle);
    QFETCH(QSize, size);
    QFETCH(int, corner);

    const QString thumbnail = writeEnciphered(MMUtility::createUUID() + u".IST"_s,
                                              encoded(markedPicture({40, 20}), "PNG"));
    const ISPhotoFile *record = insertPhoto(thumbnail);
    ISMediaObject item = ISMediaObject::photoObject(*record);
    const qint64 unturnedVersion = item.imageVersion();
    item.setMediaAngle(angle);
    // Setting angle 0 must leave the version as it was, and any other row must change it. A
    // picture cached by version would otherwise still be shown unturned.
    QCOMPARE(item.imageVersion() != unturnedVersion, angle != 0);

    const QImage image = item.imageRepresentation();
    QCOMPARE(image.size(), size);
    verifyMarkerAt(image, Qt::Corner(corner));
    // Without a maximum size, the thumbnail is the same picture as imageRepresentation().
    QCOMPARE(item.thumbnailImage(), image);
}

void TestISMediaObject::missingThumbnailShowsGenericIcon_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no thumbnail") << u"none"_s;
    QTest::newRow("file missing") << u"missing"_s;
    QTest::newRow("not enciphered") << u"plain"_s;
    QTest::newRow("enciphered non-image") << u"text"_s;
}

void TestISMediaObject::missingThumbnailShowsGenericIcon()
{
    QFETCH(QString, kind);
    // Stays null for "none", so insertPhoto() leaves the record without a thumbnail.
    QString thumbnail;
    if (kind == "missing"_L1) {
        thumbnail = vaultFile(u"nothing-here.IST"_s);
    } else if (kind == "plain"_L1) {
        thumbnail = vaultFile(u"plain.IST"_s);
        QFile file(thumbnail);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(encoded(markedPicture({8, 8}), "PNG"));
    } else if (kind == "text"_L1) {
        thumbnail = writeEnciphered(u"text.IST"_s, "not a picture at all");
    }
    const ISMediaObject item = ISMediaObject::photoObject(*insertPhoto(thumbnail));
    const QImage image = item.imageRepresentation();
    QVERIFY(!image.isNull());
    // Bytes that do not decipher are damage, marked as such; the others show the type's icon.
    QCOMPARE(image, kind == "plain"_L1 ? ISMediaObject::damagedImage()
                                       : ISMediaObject::genericIcon(u"public.png"_s));
    // At least 32 pixels wide, so the 16 x 16 request below cannot be met without scaling the icon
    // down.
    QVERIFY(image.width() >= 32);

    QCOMPARE(item.thumbnailImage(), image);
    const QImage small = item.thumbnailImage(QSize(16, 16));
    QVERIFY(!small.isNull());
    QVERIFY2(small.width() <= 16 && small.height() <= 16,
             qPrintable(u"%1x%2"_s.arg(small.width()).arg(small.height())));
}

void TestISMediaObject::photoWithoutRecordHasNoThumbnail()
{
    ISMediaObject item;
    item.setMediaID(MMUtility::createUUID());
    item.setMediaUTI(u"public.jpeg"_s);
    // With no record behind its identifier, the item gives a null image and not the generic icon
    // that a recorded photo without a thumbnail gets.
    QVERIFY(item.imageRepresentation().isNull());

    ISMediaObject other;
    other.setMediaType(7);
    QVERIFY(other.imageRepresentation().isNull());
}

void TestISMediaObject::thumbnailDecodesOnWorkerThreadsWithoutTheStore()
{
    const QString thumbnail = writeEnciphered(MMUtility::createUUID() + u".IST"_s,
                                              encoded(markedPicture({40, 20}), "PNG"));
    const ISMediaObject photo = ISMediaObject::photoObject(*insertPhoto(thumbnail));
    QCOMPARE(photo.mediaThumbnail(), thumbnail);

    // With no main context at all, only what the item carries can make its thumbnail.
    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    dataCenter->setMainManagedObjectContext(nullptr);
    // Puts the context back even when a failed check returns early, as the tests after this one
    // need it.
    const auto restore = qScopeGuard([&] { dataCenter->setMainManagedObjectContext(m_context); });
    // Shows that the context really is out of reach: this call depends on it and gives nothing,
    // while thumbnailImage() below must still work.
    QVERIFY(photo.imageRepresentation().isNull());

    struct Case
    {
        int angle;
        QSize size;
        Qt::Corner corner;
    };
    const QList<Case> cases = {{0, {40, 20}, Qt::TopLeftCorner},
                               {90, {20, 40}, Qt::BottomLeftCorner},
                               {180, {40, 20}, Qt::BottomRightCorner},
                               {270, {20, 40}, Qt::TopRightCorner}};
    QList<ISMediaObject> items;
    // Eight rounds of the four angles give 32 items, enough for several to be decoded at the same
    // time and for a mix-up between angles to show.
    for (int round = 0; round < 8; ++round) {
        for (const Case &c : cases) {
            ISMediaObject item = photo;
            item.setMediaAngle(c.angle);
            items.append(item);
        }
    }
    QThread *const mainThread = QThread::currentThread();
    const QList<std::pair<QImage, bool>> results =
        QtConcurrent::blockingMapped(items, [mainThread](const ISMediaObject &item) {
            // The lambda only gathers the image and whether it ran off the main thread; the checks
            // follow on the test's own thread.
            return std::pair(item.thumbnailImage(), QThread::currentThread() != mainThread);
        });
    QCOMPARE(results.size(), items.size());
    for (qsizetype i = 0; i < results.size(); ++i) {
        // blockingMapped() keeps the input order, and the items were added case by case, so the
        // remainder names the case: result 5 belongs to case 1, the 90 degree turn.
        const Case &c = cases.at(i % cases.size());
        QVERIFY(results.at(i).second);
        QCOMPARE(results.at(i).first.size(), c.size);
        verifyMarkerAt(results.at(i).first, c.corner);
    }

    // A thumbnail file that went missing falls back to the type's icon, also on a worker.
    ISMediaObject gone = photo;
    gone.setMediaThumbnail(m_dir->filePath(u"gone.IST"_s));
    const QImage icon = QtConcurrent::run([gone] { return gone.thumbnailImage(); }).result();
    QCOMPARE(icon, ISMediaObject::genericIcon(u"public.png"_s));
}

void TestISMediaObject::thumbnailFitsTheCell_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("orientationTag");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QSize>("maxSize");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("corner"); // -1: corners not checked

    // The stored picture is 400x200 with the marker top left.
    QTest::newRow("no bound") << "PNG"_ba << 0 << 0 << QSize() << QSize(400, 200)
                              << int(Qt::TopLeftCorner);
    QTest::newRow("never enlarged")
        << "PNG"_ba << 0 << 0 << QSize(1000, 1000) << QSize(400, 200) << int(Qt::TopLeftCorner);
    // The width sets the limit: 400 to 100 is a factor of 1/4, and 200 becomes 50.
    QTest::newRow("square cell") << "PNG"_ba << 0 << 0 << QSize(100, 100) << QSize(100, 50)
                                 << int(Qt::TopLeftCorner);
    QTest::newRow("import TIFF") << "TIFF"_ba << 0 << 0 << QSize(100, 100) << QSize(100, 50)
                                 << int(Qt::TopLeftCorner);
    // The bound applies to the turned picture: 200 x 400 scaled by 1/4 gives 50 x 100.
    QTest::newRow("turned 90") << "PNG"_ba << 0 << 90 << QSize(100, 100) << QSize(50, 100)
                               << int(Qt::BottomLeftCorner);
    // Turned, the picture is 200 x 400, and the cell's height of 50 is the limit: a factor of 1/8
    // gives 25 x 50.
    QTest::newRow("turned 270, wide cell")
        << "PNG"_ba << 0 << 270 << QSize(200, 50) << QSize(25, 50) << int(Qt::TopRightCorner);
    // Orientation 6 asks for a quarter turn clockwise, so the marker moves to the top right with
    // no angle set on the item.
    QTest::newRow("tag turns") << "JPEG"_ba << 6 << 0 << QSize(100, 100) << QSize(50, 100)
                               << int(Qt::TopRightCorner);
    // The tag turns clockwise and the angle counter-clockwise by the same amount. They cancel out,
    // leaving the size and corner of the unturned picture.
    QTest::newRow("tag and angle turn")
        << "JPEG"_ba << 6 << 90 << QSize(100, 100) << QSize(100, 50) << int(Qt::TopLeftCorner);
    // At 45 degrees the bounding box is a square with sides of (400 + 200) / 1.414, about 424, so
    // it fills the square cell. Its corners lie outside the turned picture, hence no corner check.
    QTest::newRow("diagonal") << "PNG"_ba << 0 << 45 << QSize(100, 100) << QSize(100, 100) << -1;
}

void TestISMediaObject::thumbnailFitsTheCell()
{
    QFETCH(QByteArray, format);
    QFETCH(int, orientationTag);
    QFETCH(int, angle);
    QFETCH(QSize, maxSize);
    QFETCH(QSize, size);
    QFETCH(int, corner);

    const QImage picture = markedPicture({400, 200});
    QByteArray bytes;
    // TIFF data comes from the thumbnail service and not from encoded(). If that fails, the bytes
    // stay empty and the check below stops the row.
    if (format == "TIFF")
        bytes = ISThumbnailService::tiffData(picture).value_or(QByteArray());
    else
        bytes = encoded(picture, format.constData());
    if (orientationTag)
        bytes = withExifOrientation(bytes, quint16(orientationTag));
    QVERIFY(!bytes.isEmpty());

    ISMediaObject item;
    item.setMediaID(MMUtility::createUUID());
    // The type is JPEG in all the rows, also for PNG and TIFF data, so decoding must go by the
    // bytes. No record is inserted either: the item carries the thumbnail path itself.
    item.setMediaUTI(u"public.jpeg"_s);
    item.setMediaThumbnail(writeEnciphered(item.mediaID() + u".IST"_s, bytes));
    item.setMediaAngle(angle);
    const QImage image = item.thumbnailImage(maxSize);
    QCOMPARE(image.size(), size);
    if (corner >= 0)
        verifyMarkerAt(image, Qt::Corner(corner));
}

void TestISMediaObject::albumThumbnailIsTheAlbumImage()
{
    const QImage expected(u":/resources/images/icon_gallery_thmbnail.png"_s);
    // Without this check, a resource that failed to load would be a null image, and comparing it
    // with another null image would pass.
    QVERIFY(!expected.isNull());
    ISMediaObject album;
    album.setMediaType(ISMediaObject::AlbumMedia);
    album.setMediaID(MMUtility::createUUID());
    // No album with this identifier is inserted, so the media type alone has to be enough to
    // choose the image.
    QCOMPARE(album.imageRepresentation(), expected);
    QCOMPARE(album.thumbnailImage(), expected);
    // Whatever its identifier names: a photo's identifier does not make it a photo.
    album.setMediaID(insertPhoto({})->fileID());
    QCOMPARE(album.imageRepresentation(), expected);
}

void TestISMediaObject::fullImageIsUprightAndPayloadUnchanged()
{
    // Stored 60x30 landscape, tagged "turn 90 degrees clockwise to show".
    const QByteArray jpeg = withExifOrientation(encoded(markedPicture({60, 30}), "JPEG"), 6);
    const QString payload = writeEnciphered(u"portrait.ISF"_s, jpeg);
    QFile file(payload);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The enciphered bytes are read before the image is decoded, so a payload rewritten by
    // mediaImage() would differ from them below.
    const QByteArray stored = file.readAll();
    file.close();

    ISMediaObject item;
    item.setMediaPath(payload);
    item.setMediaStorage(m_dir->path());
    item.setMediaAngle(90); // not applied to the full image
    const QImage image = item.mediaImage();
    // The tag turns 60 x 30 into 30 x 60 with the marker at the top right. Had the item's angle
    // been applied as well, the two turns would cancel and give 60 x 30 with the marker at the top
    // left.
    QCOMPARE(image.size(), QSize(30, 60));
    verifyMarkerAt(image, Qt::TopRightCorner);

    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), stored);
    // Comparing with the JPEG built above also shows that the orientation tag is still in the
    // payload, although the decoded image came out upright.
    QCOMPARE(ISMediaCipher::decipherOlderFile(payload).value_or(QByteArray()), jpeg);
}

void TestISMediaObject::fullImageMissing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no path") << u"none"_s;
    QTest::newRow("file missing") << u"missing"_s;
    QTest::newRow("not enciphered") << u"plain"_s;
    QTest::newRow("enciphered non-image") << u"text"_s;
}

void TestISMediaObject::fullImageMissing()
{
    QFETCH(QString, kind);
    ISMediaObject item;
    // "none" matches no branch, so that item keeps its unset path.
    if (kind == "missing"_L1) {
        item.setMediaPath(m_dir->filePath(u"absent.ISF"_s));
    } else if (kind == "plain"_L1) {
        item.setMediaPath(m_dir->filePath(u"plain.ISF"_s));
        QFile file(item.mediaPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(encoded(markedPicture({8, 8}), "PNG"));
    } else if (kind == "text"_L1) {
        item.setMediaPath(writeEnciphered(u"text.ISF"_s, "no image here"));
    }
    // The full image has no substitute: where a thumbnail falls back to the type's icon or the
    // damaged image, this gives a null image and the caller has to handle it.
    QVERIFY(item.mediaImage().isNull());
}

HF_GUITEST_MAIN(TestISMediaObject)
#include "tst_ISMediaObject.moc"

/*
 * Builds value objects for files, catalogue photos and albums, and turns them into images. Three
 * factories fill an item; thumbnail and full-size reads then decipher the item's file into bytes,
 * decode them and wipe the bytes once the image exists. An item made from a photo record keeps its
 * two paths as the record stores them, together with the vault folder, and the path getters
 * resolve them on demand. One flag covers both paths, so a setter resolves the pair before it
 * replaces either. Thumbnails that cannot be shown fall back to a type icon, or to a badged icon
 * when the cipher reports damage.
 */
#include "catalogue/ISMediaObject.h"

#include "catalogue/ISRecentlyDeleted.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/MMUtility.h"
#include "platform/ISCaptureDate.h"
#include "platform/ISDateFormatter.h"
#include "platform/ISImageDecoder.h"
#include "platform/ISThumbnailService.h"
#include "platform/ImageAdditions.h"
#include "vault/ISFileReference.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISSecretBytes.h"
#include "vault/ISUserManager.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

namespace {

QImage resourceImage(QLatin1StringView name)
{
    // A name without a matching resource gives a null image, which callers have to expect.
    return QImage(u":/resources/images/"_s + name + u".png"_s);
}

// The image fitted within maxSize (when valid), never enlarged.
QImage fitted(const QImage &image, const QSize &maxSize)
{
    // A default QSize is invalid and so means "no limit". With a limit of 100x100, a 400x200 image
    // becomes 100x50, while an 80x60 one is returned as it is.
    if (!maxSize.isValid() || image.isNull() ||
        (image.width() <= maxSize.width() && image.height() <= maxSize.height()))
        return image;
    return image.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Decodes image bytes upright, read small enough that turning the result by `degrees` fits it
// within maxSize (when valid): a grid cell's thumbnail need not be decoded at full size.
QImage decodeForTurn(const QByteArray &bytes, const QSize &maxSize, int degrees)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    // The reader applies the file's orientation tag itself, so the image comes out upright and
    // only the item's own turn is left to the caller.
    reader.setAutoTransform(true);
    if (const QSize stored = maxSize.isValid() ? reader.size() : QSize(); stored.isValid()) {
        // The scaled size is in the file's stored orientation; its tag and the turn may swap
        // width and height. Other angles are fitted after turning.
        const bool tagSwaps =
            reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        // The added 180 brings negative angles into range, since % keeps the sign in C++: -90
        // gives -90, then 90, and 270 gives 90 as well, so both swap the sides. 180 gives 0 and
        // does not.
        const bool turnSwaps = ((degrees % 180) + 180) % 180 == 90;
        QSize box = maxSize;
        // When the tag and the turn both swap the sides, the swaps cancel out and the box stays as
        // given. With just one of them, a 200x100 limit becomes a 100x200 box for the stored
        // pixels.
        if (tagSwaps != turnSwaps)
            box.transpose();
        // Only shrinks: 4000x3000 in a 200x200 box is read at 200x150. The 1x1 floor is for
        // extreme strips, as 10000x10 in a 100x100 box would otherwise come to a height of 0 and
        // an empty size.
        if (stored.width() > box.width() || stored.height() > box.height())
            reader.setScaledSize(stored.scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1}));
    }
    return reader.read();
}

} // namespace

// Each call draws a new ID, so two items made from the same path never compare equal by ID. A path
// with no file behind it still gives an item, with its name and type but without size and date
// taken from disk.
ISMediaObject ISMediaObject::mediaObject(const QString &path)
{
    ISMediaObject item;
    item.m_mediaID = MMUtility::createUUID();
    item.m_mediaPath = path;
    const QFileInfo info(path);
    item.m_mediaName = info.fileName();
    item.m_mediaUTI = MMUtility::uti(path);
    if (info.exists()) {
        // The clamp comes before the unsigned conversion, because a negative size would turn into
        // a huge one.
        item.m_mediaSize = quint64(std::max<qint64>(info.size(), 0));
        item.m_mediaModificationDate = info.lastModified();
    }
    item.m_mediaType = PhotoMedia;
    item.m_mediaDesc = ISDateFormatter::mediumDateString(item.m_mediaModificationDate);
    item.m_mediaOriginalPath = path;
    return item;
}

ISMediaObject ISMediaObject::photoObject(const ISPhotoFile &record)
{
    ISMediaObject item;
    item.m_mediaID = record.fileID();
    // The date the photo was taken where its file records one, else the file's.
    const QDateTime taken = ISCaptureDate::fromText(record.fileCaptureDate());
    item.m_mediaModificationDate = taken.isValid() ? taken : record.fileModificationDate();
    // The folder is implicitly shared: the item holds no path of its own until one is asked for.
    item.m_vaultFolder = ISFileReference::vaultFolder();
    // From here on both path members hold the record's stored form. Read them through mediaPath()
    // and mediaThumbnail(), which resolve them against the folder set above.
    item.m_pathsStored = true;
    item.m_mediaPath = record.storedFilePath();
    item.m_mediaSize = quint64(std::max<qint64>(record.fileSize(), 0));
    item.m_mediaName = record.fileDisplayName();
    item.m_mediaUTI = record.fileUTI();
    item.m_mediaType = PhotoMedia;
    item.m_mediaStorage = record.fileStorage();
    item.m_mediaAngle = record.fileAngel();
    item.m_mediaThumbnail = record.storedFileThumbnail();
    item.m_mediaFormat = record.fileFormat();
    item.m_mediaThumbnailFormat = record.fileThumbnailFormat();
    item.m_mediaDeletionDate = record.fileDeletionDate();
    // As the favorites source reads it: a deleted photo is in no source but Recently Deleted.
    item.m_mediaFavorite = record.fileRating() == 1 && !item.m_mediaDeletionDate.isValid();
    // A deleted photo shows the days it has left instead of its date.
    item.m_mediaDesc =
        item.m_mediaDeletionDate.isValid()
            ? ISRecentlyDeleted::daysLeftText(item.m_mediaDeletionDate)
            : ISDateFormatter::mediumDateString(taken.isValid() ? ISCaptureDate::wallClock(taken)
                                                                : item.m_mediaModificationDate);
    return item;
}

// The photo count is supplied by the caller and survives only as the description text. No path or
// thumbnail is set, since albums are drawn with a fixed icon.
ISMediaObject ISMediaObject::albumObject(const ISAlbum &record, qint64 photoCount)
{
    ISMediaObject item;
    item.m_mediaID = record.albumID();
    item.m_mediaName = record.albumName();
    item.m_mediaModificationDate = record.albumCreationDate();
    item.m_mediaUTI = u"public.album"_s;
    item.m_mediaType = AlbumMedia;
    item.m_mediaDesc = photoCountText(photoCount);
    return item;
}

// The count is clamped before it is narrowed to int: 3000000000 is passed on as 2147483647 instead
// of wrapping, and a negative count reads as 0.
QString ISMediaObject::photoCountText(qint64 photoCount)
{
    // The table's plural forms: "0 photos" and "1 photo" in English, "0 Fotos" in German.
    return qtTrId("IDS_PHOTO_COUNT", int(std::clamp<qint64>(photoCount, 0, INT_MAX)));
}

// Photos look up their record again, so the picture follows the catalogue's present thumbnail and
// not the one copied when the item was made. This goes through the main context and therefore
// belongs on the main thread. Without a context or a record the answer is a null image, not the
// generic icon.
QImage ISMediaObject::imageRepresentation() const
{
    if (m_mediaType != PhotoMedia)
        return thumbnailImage();

    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    ISManagedObjectContext *context = dataCenter->mainManagedObjectContext();
    if (!context)
        return {};
    const ISPhotoFile *record = dataCenter->queryPhotoFile(m_mediaID, context);
    if (!record)
        return {};

    // The changes go into a copy, leaving this item as it was. The thumbnail path and its format
    // must be replaced together, as the format is part of what the cipher is given to read that
    // file.
    ISMediaObject current = *this;
    current.setMediaThumbnail(record->fileThumbnail());
    current.m_mediaThumbnailFormat = record->fileThumbnailFormat();
    return current.thumbnailImage();
}

QImage ISMediaObject::thumbnailImage(const QSize &maxSize) const
{
    if (m_mediaType == AlbumMedia) {
        // Loaded at the first album drawn and kept for the life of the program; later calls only
        // fit it to the size asked for.
        static const QImage albumImage = resourceImage("icon_gallery_thmbnail"_L1);
        return fitted(albumImage, maxSize);
    }
    if (m_mediaType != PhotoMedia)
        return {};

    if (!m_mediaThumbnail.isEmpty()) {
        // Only the Damaged status leads to the badged icon. Any other failure to decipher, and
        // bytes that decipher but do not decode, fall through to the type icon at the end.
        ISMediaCipher::Status status = ISMediaCipher::Status::Ok;
        if (std::optional<QByteArray> bytes = thumbnailData(&status)) {
            QImage image = decodeForTurn(*bytes, maxSize, m_mediaAngle);
            // The image holds its own pixels by now, so the deciphered bytes can be cleared before
            // any further work.
            ISSecretBytes::wipe(*bytes);
            if (!image.isNull() && m_mediaAngle != 0)
                image = ImageAdditions::imageRotatedByDegrees(image, m_mediaAngle);
            // Decoding allowed for quarter turns only, so after a turn such as 45 degrees the
            // result may exceed maxSize and is fitted once more.
            if (!image.isNull())
                return fitted(image, maxSize);
        } else if (status == ISMediaCipher::Status::Damaged) {
            return damagedImage(maxSize);
        }
    }
    return fitted(genericIcon(m_mediaUTI), maxSize);
}

QImage ISMediaObject::damagedImage(const QSize &maxSize)
{
    // The generic photo icon with a red badge bearing "!" in its corner.
    QImage image =
        resourceImage("icon_generic_image"_L1).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A painter cannot be opened on a null image, so a missing icon is returned as it is.
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The badge scales with the shorter side: a 100x80 icon gives a side of 36, placed at (64, 44)
    // so that it touches the bottom right corner.
    const qreal side = std::min(image.width(), image.height()) * 0.45;
    const QRectF badge(image.width() - side, image.height() - side, side, side);
    painter.setPen(QPen(Qt::white, side / 12));
    painter.setBrush(QColor(0xd0, 0x20, 0x20));
    // The inset is half the pen's width (side / 24 against side / 12), which keeps the white
    // outline inside the badge's square and so inside the image.
    painter.drawEllipse(badge.adjusted(side / 24, side / 24, -side / 24, -side / 24));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(int(side * 0.7));
    painter.setFont(font);
    painter.drawText(badge, Qt::AlignCenter, u"!"_s);
    // Painting has to end before the image is scaled or handed out.
    painter.end();
    return fitted(image, maxSize);
}

// Resolves anew at each call and caches nothing, so reading a path leaves the item unchanged.
QString ISMediaObject::mediaPath() const
{
    if (!m_pathsStored)
        return m_mediaPath;
    return ISFileReference::resolvedUnder(m_mediaPath, m_vaultFolder, u"ISF.package");
}

QString ISMediaObject::mediaThumbnail() const
{
    if (!m_pathsStored)
        return m_mediaThumbnail;
    return ISFileReference::resolvedUnder(m_mediaThumbnail, m_vaultFolder, u"IST.package");
}

// Turns both stored paths into full ones for good; a second call does nothing. The getters depend
// on the folder and the flag, so these are cleared last: with the flag cleared first, the getters
// would return the stored text unresolved.
void ISMediaObject::resolvePaths()
{
    if (!m_pathsStored)
        return;
    m_mediaPath = mediaPath();
    m_mediaThumbnail = mediaThumbnail();
    m_vaultFolder = QString();
    m_pathsStored = false;
}

void ISMediaObject::setMediaPath(const QString &value)
{
    // Must come before the assignment. Otherwise the new value would be taken for a stored path
    // and resolved under the vault folder.
    resolvePaths();
    m_mediaPath = value;
}

void ISMediaObject::setMediaThumbnail(const QString &value)
{
    resolvePaths();
    m_mediaThumbnail = value;
}

bool ISMediaObject::operator==(const ISMediaObject &other) const
{
    // Two items in the same form are compared by their raw members, which avoids resolving any
    // path; for stored paths the folder has to match too. Only a mixed pair is resolved first, so
    // an item equals its copy after resolvePaths().
    const bool sameFiles =
        m_pathsStored == other.m_pathsStored
            ? m_mediaPath == other.m_mediaPath && m_mediaThumbnail == other.m_mediaThumbnail &&
                  m_vaultFolder == other.m_vaultFolder
            : mediaPath() == other.mediaPath() && mediaThumbnail() == other.mediaThumbnail();
    return sameFiles && m_mediaID == other.m_mediaID && m_mediaUTI == other.m_mediaUTI &&
           m_mediaName == other.m_mediaName && m_mediaDesc == other.m_mediaDesc &&
           m_mediaStorage == other.m_mediaStorage &&
           m_mediaOriginalPath == other.m_mediaOriginalPath &&
           m_mediaModificationDate == other.m_mediaModificationDate &&
           m_mediaDeletionDate == other.m_mediaDeletionDate && m_mediaSize == other.m_mediaSize &&
           m_mediaType == other.m_mediaType && m_mediaAngle == other.m_mediaAngle &&
           m_mediaFormat == other.m_mediaFormat &&
           m_mediaThumbnailFormat == other.m_mediaThumbnailFormat &&
           m_mediaFavorite == other.m_mediaFavorite;
}

// The ID, purpose and format go to the cipher along with the path, so changing any of them on an
// item changes how its file is read.
ISMediaCipher::File ISMediaObject::payloadFile() const
{
    return {m_mediaID, ISMediaCipher::Purpose::Payload, m_mediaFormat};
}

ISMediaCipher::File ISMediaObject::thumbnailFile() const
{
    return {m_mediaID, ISMediaCipher::Purpose::Thumbnail, m_mediaThumbnailFormat};
}

// Nullopt when the file cannot be deciphered. The bytes are plain image data, and the caller wipes
// them after use, as the callers here do.
std::optional<QByteArray> ISMediaObject::payloadData(ISMediaCipher::Status *status) const
{
    return ISMediaCipher::decipherFile(mediaPath(), payloadFile(), status);
}

std::optional<QByteArray> ISMediaObject::thumbnailData(ISMediaCipher::Status *status) const
{
    return ISMediaCipher::decipherFile(mediaThumbnail(), thumbnailFile(), status);
}

// Looks a field up by its text key. The keys must match exactly, "mediaAngel" included, and both
// path keys answer with resolved paths.
QVariant ISMediaObject::value(const QString &key) const
{
    if (key == "mediaID"_L1)
        return m_mediaID;
    if (key == "mediaUTI"_L1)
        return m_mediaUTI;
    if (key == "mediaName"_L1)
        return m_mediaName;
    if (key == "mediaPath"_L1)
        return mediaPath();
    if (key == "mediaSize"_L1)
        return m_mediaSize;
    if (key == "mediaModificationDate"_L1)
        return m_mediaModificationDate;
    if (key == "mediaType"_L1)
        return m_mediaType;
    if (key == "mediaDesc"_L1)
        return m_mediaDesc;
    if (key == "mediaStorage"_L1)
        return m_mediaStorage;
    if (key == "mediaAngel"_L1)
        return m_mediaAngle;
    if (key == "mediaOriginalPath"_L1)
        return m_mediaOriginalPath;
    if (key == "mediaThumbnail"_L1)
        return mediaThumbnail();
    if (key == "mediaFormat"_L1)
        return m_mediaFormat;
    if (key == "mediaThumbnailFormat"_L1)
        return m_mediaThumbnailFormat;
    if (key == "mediaFavorite"_L1)
        return m_mediaFavorite;
    return valueForUndefinedKey(key);
}

QVariant ISMediaObject::valueForUndefinedKey(const QString &key) const
{
    // A computed key with no field behind it: the date as text. Every other unknown key gives an
    // invalid QVariant.
    if (key == "mediaTimeKey"_L1)
        return ISDateFormatter::mediumDateString(m_mediaModificationDate);
    return {};
}

QImage ISMediaObject::mediaImage(ISMediaCipher::Status *status) const
{
    // Set before the empty-path return, so that a caller does not read that case as success.
    if (status)
        *status = ISMediaCipher::Status::Unreadable;
    if (m_mediaPath.isEmpty())
        return {};
    std::optional<QByteArray> bytes = payloadData(status);
    if (!bytes)
        return {};
    QImage image = decodeImage(*bytes);
    ISSecretBytes::wipe(*bytes);
    return image;
}

// Finds the reason by deciphering the whole payload again, so it costs as much as another read. A
// file that deciphers but does not decode gets the general text, since only the cipher's status is
// looked at.
QString ISMediaObject::openFailureText() const
{
    ISMediaCipher::Status status = ISMediaCipher::Status::Ok;
    if (m_mediaPath.isEmpty())
        return qtTrId("IDS_OPEN_FAILED");
    if (std::optional<QByteArray> bytes = payloadData(&status))
        ISSecretBytes::wipe(*bytes);
    if (status == ISMediaCipher::Status::Damaged)
        return qtTrId("IDS_PHOTO_FILE_DAMAGED");
    return qtTrId("IDS_OPEN_FAILED");
}

QImage ISMediaObject::viewImage(const QSize &box) const
{
    if (m_mediaPath.isEmpty())
        return {};
    std::optional<QByteArray> bytes = payloadData();
    if (!bytes)
        return {};
    // The bytes are wiped only after this returns, and also when decoding gave a null image.
    QImage image = ISImageDecoder::readForView(*bytes, box);
    ISSecretBytes::wipe(*bytes);
    return image;
}

QImage ISMediaObject::decodeImage(const QByteArray &bytes, QString *error)
{
    return ISImageDecoder::read(bytes, 0, error);
}

QImage ISMediaObject::genericIcon(const QString &typeIdentifier)
{
    return ISThumbnailService::typeIconForTypeIdentifier(typeIdentifier);
}

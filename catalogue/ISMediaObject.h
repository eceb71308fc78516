#pragma once

#include "vault/ISMediaCipher.h"

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVariant>

class ISAlbum;
class ISPhotoFile;

// The item every view of the library shows: a photo of the vault, an album, or, during import,
// a source file about to enter the vault. It carries the values the views display and sort by,
// and produces its thumbnail (deciphered from the vault's thumbnail file) and its full image
// (deciphered from the payload file).
//
// A plain value: copies are independent and cheap (the texts are implicitly shared), so the
// library can hold a hundred thousand of them. An item may be made on any thread and handed to
// another; like any value, one item is used by one thread at a time.
//
// Threads: `thumbnailImage` and `mediaImage` read only the item, the file system and the
// stateless media cipher, never a store context, and may run on any thread (the grid's
// thumbnail loader runs `thumbnailImage` on a thread pool). `imageRepresentation` looks the
// record up in the main store context and must run on the main thread.
class ISMediaObject
{
public:
    enum MediaType : int
    {
        PhotoMedia = 0,
        AlbumMedia = 1
    };

    ISMediaObject() = default;

    // The item for a source file: a new UUID, the path as both path and original path, the
    // file's display name, type identifier, size and modification date (0 and none when its
    // attributes cannot be read).
    static ISMediaObject mediaObject(const QString &path);
    // The item for a photo record of the vault. Thread: that of the record's context.
    static ISMediaObject photoObject(const ISPhotoFile &record);
    // The item for an album record holding `photoCount` photos. Thread: that of the record's
    // context.
    static ISMediaObject albumObject(const ISAlbum &record, qint64 photoCount);
    // The count and the word for photos in the table's plural form for that count.
    static QString photoCountText(qint64 photoCount);

    const QString &mediaID() const { return m_mediaID; }
    void setMediaID(const QString &value) { m_mediaID = value; }
    const QString &mediaUTI() const { return m_mediaUTI; }
    void setMediaUTI(const QString &value) { m_mediaUTI = value; }
    const QString &mediaName() const { return m_mediaName; }
    void setMediaName(const QString &value) { m_mediaName = value; }
    // The payload file's full path. A photo's item keeps its record's stored reference and makes
    // the path only when asked: a load need not build two paths for each of a hundred thousand
    // photos.
    QString mediaPath() const;
    void setMediaPath(const QString &value);
    quint64 mediaSize() const { return m_mediaSize; }
    void setMediaSize(quint64 value) { m_mediaSize = value; }
    const QDateTime &mediaModificationDate() const { return m_mediaModificationDate; }
    void setMediaModificationDate(const QDateTime &value) { m_mediaModificationDate = value; }
    int mediaType() const { return m_mediaType; }
    void setMediaType(int value) { m_mediaType = value; }
    const QString &mediaDesc() const { return m_mediaDesc; }
    void setMediaDesc(const QString &value) { m_mediaDesc = value; }
    const QString &mediaStorage() const { return m_mediaStorage; }
    void setMediaStorage(const QString &value) { m_mediaStorage = value; }
    // Rotation in degrees, counter-clockwise on screen.
    int mediaAngle() const { return m_mediaAngle; }
    void setMediaAngle(int value) { m_mediaAngle = value; }
    const QString &mediaOriginalPath() const { return m_mediaOriginalPath; }
    // The enciphered thumbnail file of a photo (the record's fileThumbnail); null when the photo
    // has none.
    // When the photo went to Recently Deleted; invalid for one in the library.
    const QDateTime &mediaDeletionDate() const { return m_mediaDeletionDate; }
    QString mediaThumbnail() const;
    void setMediaThumbnail(const QString &value);
    // Whether the photo is in Favorites: its record's fileRating is 1 and it is not in Recently
    // Deleted.
    bool mediaFavorite() const { return m_mediaFavorite; }
    void setMediaFavorite(bool value) { m_mediaFavorite = value; }

    // The format of the photo's payload and thumbnail files (the record's fileFormat and
    // fileThumbnailFormat, ISMediaCipher::Format).
    int mediaFormat() const { return m_mediaFormat; }
    void setMediaFormat(int value) { m_mediaFormat = value; }
    int mediaThumbnailFormat() const { return m_mediaThumbnailFormat; }
    void setMediaThumbnailFormat(int value) { m_mediaThumbnailFormat = value; }

    // The one reader of a photo's files: the plain bytes of the payload or the thumbnail, read
    // in the record's format and bound to the photo's mediaID; none when the file cannot be read
    // or fails authentication, and `status` then says which. Any thread.
    [[nodiscard]] std::optional<QByteArray>
    payloadData(ISMediaCipher::Status *status = nullptr) const;
    [[nodiscard]] std::optional<QByteArray>
    thumbnailData(ISMediaCipher::Status *status = nullptr) const;
    // What the cipher needs to know of the payload or thumbnail file.
    ISMediaCipher::File payloadFile() const;
    ISMediaCipher::File thumbnailFile() const;

    // --- Grid item ---

    // The grid's identity of the item: the mediaID.
    const QString &imageUID() const { return m_mediaID; }
    // The thumbnail to show: for a photo, thumbnailImage() of the thumbnail file that its record
    // in the main context names (null when there is no record); else thumbnailImage(). Main
    // thread only.
    QImage imageRepresentation() const;
    const QString &imageTitle() const { return m_mediaName; }
    const QString &imageSubtitle() const { return m_mediaDesc; }
    // Changes when the thumbnail must be drawn again (the rotation).
    qint64 imageVersion() const { return m_mediaAngle; }

    // The thumbnail from the item alone: for albums the album image; for photos the deciphered
    // mediaThumbnail turned by mediaAngle, the damaged marker when the thumbnail fails
    // authentication, or the generic icon of the type when there is none or it does not decode;
    // null for any other type. With a valid maxSize the image fits within
    // it (aspect ratio kept, never enlarged), decoded at that size where the format can. Any
    // thread.
    QImage thumbnailImage(const QSize &maxSize = {}) const;

    // Key-value access: the properties by name; anything else goes to valueForUndefinedKey.
    QVariant value(const QString &key) const;
    // "mediaTimeKey": the medium-style date text of mediaModificationDate; any other key an
    // invalid QVariant.
    QVariant valueForUndefinedKey(const QString &key) const;

    // The full image of a photo, deciphered from its payload with the file's orientation
    // applied (mediaAngle is not); null when there is no path, the file cannot be read or its
    // bytes do not decode; then `status` says whether the file was unreadable or damaged (Ok when
    // it opened but did not decode). The plain bytes stay in memory only.
    QImage mediaImage(ISMediaCipher::Status *status = nullptr) const;
    // Why mediaImage() gave no image, for the viewer to say: "This photo is damaged." when the
    // payload fails authentication, else that it cannot be opened. Reads the payload again.
    QString openFailureText() const;
    // The marker a photo whose thumbnail is damaged shows in the grid, at most maxSize.
    static QImage damagedImage(const QSize &maxSize = {});
    // The photo for a view of `box` device pixels: as mediaImage, but a JPEG is read at the
    // reduced scale that still covers it (ISImageDecoder::readForView; its whole size in
    // ISImageDecoder::pictureSize).
    QImage viewImage(const QSize &box) const;

    // The generic icon for files of the type (the desktop theme's, else a built-in one); any
    // thread (the theme is drawn on the main thread).
    static QImage genericIcon(const QString &typeIdentifier);
    // Decodes image bytes at full size with their orientation applied (camera raw files
    // developed, HEIF through libheif: ISImageDecoder); null, with `error` set when it is
    // given, when they do not decode.
    static QImage decodeImage(const QByteArray &bytes, QString *error = nullptr);

    // Items are equal when they show the same values and name the same files, however each holds
    // its paths.
    bool operator==(const ISMediaObject &other) const;

private:
    QString m_mediaID;
    QString m_mediaUTI;
    QString m_mediaName;
    // The payload and thumbnail files: full paths, or while m_pathsStored the record's stored
    // references under m_vaultFolder, the vault folder when the item was made.
    QString m_mediaPath;
    QString m_mediaDesc;
    QString m_mediaStorage;
    QString m_mediaOriginalPath;
    QString m_mediaThumbnail;
    QString m_vaultFolder;
    QDateTime m_mediaModificationDate;
    QDateTime m_mediaDeletionDate;
    quint64 m_mediaSize = 0;
    int m_mediaType = PhotoMedia;
    int m_mediaAngle = 0;
    int m_mediaFormat = ISMediaCipher::Older;
    int m_mediaThumbnailFormat = ISMediaCipher::Older;
    bool m_mediaFavorite = false;
    bool m_pathsStored = false;

    // Makes both paths full, before one of them is replaced.
    void resolvePaths();
};

// Its members are all relocatable: lists of 100,000 items grow by moving memory, not by copying
// every item.
Q_DECLARE_TYPEINFO(ISMediaObject, Q_RELOCATABLE_TYPE);

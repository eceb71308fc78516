#pragma once

// A vault for one test: a store stack on a temporary folder, handed to the data center as its
// main context, and the vault's own payload and thumbnail folders (in the sandbox), emptied.
// Photos are enciphered with the media cipher and catalogued through the main context, as an
// import leaves them.

#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "catalogue/MMUtility.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISUserManager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

class ISVaultFixture
{
public:
    struct Photo
    {
        QByteArray bytes;
        QString originalPath;
        QString displayName;
        int angle = 0;
        QString uti = QStringLiteral("public.jpeg");
        qint64 size = -1;    // -1: the size of the bytes
        bool sealed = false; // sealed files (a vault key must be installed), else the older kind
    };

    ISVaultFixture()
    {
        emptyVaultFolders();
        m_stack =
            std::make_unique<ISStoreStack>(m_dir.filePath(QStringLiteral("store")), m_dir.path());
        m_main = m_stack->managedObjectContext();
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(m_main);
    }
    ~ISVaultFixture()
    {
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
        emptyVaultFolders();
    }
    ISVaultFixture(const ISVaultFixture &) = delete;
    ISVaultFixture &operator=(const ISVaultFixture &) = delete;

    bool isValid() const { return m_dir.isValid() && m_main; }
    ISManagedObjectContext *main() const { return m_main; }
    QString root() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static QString payloadFolder() { return ISUserManager::encryptedFileDirectory(); }
    static QString thumbnailFolder() { return ISUserManager::encryptedThumbnailDirectory(); }
    QString storeFilePath() const { return m_stack->storeFilePath(); }

    // Enciphers the payload and a thumbnail, inserts the record and saves; the fileID, or an
    // empty text when a file could not be written.
    QString addPhoto(const Photo &photo)
    {
        const QString id = MMUtility::createUUID();
        const QString payload = payloadFolder() + u'/' + id + QStringLiteral(".ISF");
        const QString thumbnail = thumbnailFolder() + u'/' + id + QStringLiteral(".IST");
        QString error;
        ISMediaCipher::File payloadFile{id, ISMediaCipher::Purpose::Payload};
        ISMediaCipher::File thumbnailFile{id, ISMediaCipher::Purpose::Thumbnail};
        if (photo.sealed) {
            if (!ISMediaCipher::encipherDataToFile(photo.bytes, payload, payloadFile, &error) ||
                !ISMediaCipher::encipherDataToFile(QByteArrayLiteral("thumbnail"), thumbnail,
                                                   thumbnailFile, &error) ||
                payloadFile.format != ISMediaCipher::Sealed)
                return {};
        } else if (!ISMediaCipher::encipherOlderDataToFile(photo.bytes, payload, &error) ||
                   !ISMediaCipher::encipherOlderDataToFile(QByteArrayLiteral("thumbnail"),
                                                           thumbnail, &error)) {
            return {};
        }
        ISPhotoFile *record = m_main->insertNewObject<ISPhotoFile>();
        if (photo.sealed) {
            record->setFileFormat(payloadFile.format);
            record->setFileThumbnailFormat(thumbnailFile.format);
        }
        record->setFileID(id);
        record->setFilePath(payload);
        record->setFileThumbnail(thumbnail);
        record->setFileOriginalPath(photo.originalPath);
        record->setFileDisplayName(photo.displayName);
        record->setFileAngel(photo.angle);
        record->setFileUTI(photo.uti);
        record->setFileSize(photo.size < 0 ? photo.bytes.size() : photo.size);
        return m_main->save() ? id : QString();
    }

    // Flips one bit in the middle of a file, as a damaged disk or a tamperer would.
    static bool flipByte(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return false;
        QByteArray bytes = file.readAll();
        if (bytes.isEmpty())
            return false;
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x04);
        return file.seek(0) && file.write(bytes) == bytes.size();
    }

    bool addMembership(const QString &fileID, const QString &albumID)
    {
        ISAlbumFile *membership = m_main->insertNewObject<ISAlbumFile>();
        membership->setFileID(fileID);
        membership->setAlbumID(albumID);
        return m_main->save();
    }

    static QByteArray jpeg(int width, int height, QColor colour = Qt::darkCyan)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return bytes;
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

private:
    static void emptyVaultFolders()
    {
        for (const QString &folder : {payloadFolder(), thumbnailFolder()}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ISStoreStack> m_stack;
    ISManagedObjectContext *m_main = nullptr;
};

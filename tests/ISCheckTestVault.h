#pragma once

// A vault for the health check's tests: photos imported as the import does it (payload,
// thumbnail, record), in a catalogue in the given folder handed to the data center, and then
// damaged in every way the check knows.

#include "ISImportTestHelpers.h"
#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISImportJournal.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "catalogue/MMUtility.h"
#include "operations/ISImportOperation.h"
#include "vault/ISMediaKey.h"
#include "vault/ISUserManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>
#include <thread>

class ISCheckTestVault
{
public:
    // A vault of the current kind: photos under a random vault key. The user manager is made
    // first, as in the application: making it loads the key file, which starts without a key.
    static bool installVaultKey()
    {
        ISUserManager::sharedISUserManager();
        ISSecretBytes key(ISMediaKey::kLength);
        QRandomGenerator::securelySeeded().fillRange(reinterpret_cast<quint32 *>(key.data()),
                                                     ISMediaKey::kLength / 4);
        ISMediaKey::setVaultKeyRequired(true);
        return ISMediaKey::install(key);
    }

    // What damage() did, by photo.
    struct Damage
    {
        QString soundPhoto;       // untouched, in the album
        QString missingPayload;   // payload file removed
        QString truncatedPayload; // payload file cut to half its length
        QString missingThumbnail; // thumbnail file removed
        QString orphanPayload;    // record removed, its files left
        QString missingMember;    // a membership of this id, which no photo has
        QString albumID;
    };

    // The catalogue lives in storeFolder (the vault folder for a vault the application opens).
    explicit ISCheckTestVault(const QString &storeFolder)
    {
        for (const QString &folder : {ISUserManager::encryptedFileDirectory(),
                                      ISUserManager::encryptedThumbnailDirectory()}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        m_stack = std::make_unique<ISStoreStack>(storeFolder, storeFolder);
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main());
    }
    ~ISCheckTestVault()
    {
        QCoreApplication::sendPostedEvents();
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    }
    ISCheckTestVault(const ISCheckTestVault &) = delete;
    ISCheckTestVault &operator=(const ISCheckTestVault &) = delete;

    ISManagedObjectContext *main() const { return m_stack->managedObjectContext(); }
    QString storeFilePath() const { return m_stack->storeFilePath(); }
    static QString payloadFolder() { return ISUserManager::encryptedFileDirectory(); }
    static QString thumbnailFolder() { return ISUserManager::encryptedThumbnailDirectory(); }
    static QString payloadPath(const QString &id)
    {
        return payloadFolder() + u'/' + id + QStringLiteral(".ISF");
    }
    static QString thumbnailPath(const QString &id)
    {
        return thumbnailFolder() + u'/' + id + QStringLiteral(".IST");
    }

    // Imports `count` small JPEGs; their ids in import order, empty on failure.
    QStringList importPhotos(int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = m_sources.filePath(QStringLiteral("photo-%1.jpg").arg(m_next));
            if (!ISImportTest::writeJpeg(path, 64 + 8 * i, 48, m_next++))
                return {};
            paths.append(path);
        }
        ISImportOperation operation;
        operation.setImportMediaArray(paths);
        operation.setLocation(ISUserManager::dataLocation());
        std::thread worker([&operation] { operation.main(); });
        worker.join();
        QCoreApplication::sendPostedEvents();
        if (!main()->save() || !ISImportJournal::clear(operation.journalPath(), nullptr))
            return {};
        QStringList ids;
        for (const ISMediaObject &item : operation.importedMediaArray())
            ids.append(item.mediaID());
        return ids.size() == count ? ids : QStringList();
    }

    bool addAlbum(const QString &name, const QString &albumID)
    {
        return ISDataCenter::sharedISDataCenter()->addAlbum(name, albumID, main());
    }
    bool addMembership(const QString &fileID, const QString &albumID)
    {
        auto *membership = main()->insertNewObject<ISAlbumFile>();
        membership->setFileID(fileID);
        membership->setAlbumID(albumID);
        return main()->save();
    }
    // Removes the record only, as a crash before the catalogue was saved would leave it.
    bool forgetRecord(const QString &fileID)
    {
        ISPhotoFile *record = ISDataCenter::sharedISDataCenter()->queryPhotoFile(fileID, main());
        if (!record)
            return false;
        main()->deleteObject(record);
        return main()->save();
    }
    static bool truncate(const QString &path)
    {
        QFile file(path);
        return file.exists() && file.resize(file.size() / 2);
    }

    // Five photos and an album, damaged in every way the check knows; an empty soundPhoto on
    // failure.
    Damage damage()
    {
        Damage damage;
        const QStringList ids = importPhotos(5);
        damage.albumID = MMUtility::createUUID();
        if (ids.size() != 5 || !addAlbum(QStringLiteral("Trips"), damage.albumID) ||
            !addMembership(ids[0], damage.albumID))
            return {};
        damage.missingPayload = ids[1];
        damage.truncatedPayload = ids[2];
        damage.missingThumbnail = ids[3];
        damage.orphanPayload = ids[4];
        damage.missingMember = MMUtility::createUUID();
        if (!QFile::remove(payloadPath(ids[1])) || !truncate(payloadPath(ids[2])) ||
            !QFile::remove(thumbnailPath(ids[3])) || !forgetRecord(ids[4]) ||
            !addMembership(damage.missingMember, damage.albumID))
            return {};
        damage.soundPhoto = ids[0];
        return damage;
    }

private:
    QTemporaryDir m_sources;
    std::unique_ptr<ISStoreStack> m_stack;
    int m_next = 0;
};

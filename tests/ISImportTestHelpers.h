#pragma once

// A fresh catalogue and empty vault folders for import tests, and small photographs to import.

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISStoreStack.h"
#include "vault/ISUserManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

namespace ISImportTest {

// A small photograph-like JPEG (a gradient that differs with the seed).
inline bool writeJpeg(const QString &path, int width, int height, int seed = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 255 / width + seed * 37) % 256, (y * 255 / height) % 256,
                                (seed * 91 + x + y) % 256));
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "JPG", 85);
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of a folder, hidden ones and left-over temporary files included.
inline QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A catalogue of its own handed to the data center, and emptied vault folders.
class Vault
{
public:
    Vault() : m_stack(std::make_unique<ISStoreStack>(m_storeDir.path(), m_storeDir.path()))
    {
        for (const QString &folder : {ISUserManager::encryptedFileDirectory(),
                                      ISUserManager::encryptedThumbnailDirectory()}) {
            QFile::remove(folder); // a file a test put in the folder's way
            QDir(folder).removeRecursively();
        }
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(
            m_stack->managedObjectContext());
    }
    ~Vault()
    {
        // Merges still posted belong to this catalogue.
        QCoreApplication::sendPostedEvents();
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    }
    ISManagedObjectContext *main() const { return m_stack->managedObjectContext(); }
    QString storeFilePath() const { return m_stack->storeFilePath(); }
    static QString payloadFolder() { return ISUserManager::encryptedFileDirectory(); }
    static QString thumbnailFolder() { return ISUserManager::encryptedThumbnailDirectory(); }

private:
    QTemporaryDir m_storeDir;
    std::unique_ptr<ISStoreStack> m_stack;
};

} // namespace ISImportTest

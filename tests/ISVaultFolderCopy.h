#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>

// Vault folders copied and compared behind Hollowfern's back, for the tests of a vault that is
// opened, copied in or checked somewhere else.
namespace ISVaultFolderCopy {

// Copies a folder with everything in it; false when any of it could not be copied.
inline bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator entries(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(path);
        if (entries.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target))
            return false;
    }
    return true;
}

// The photo files and "vault.key" of a vault folder with their hashes: what a whole copy holds
// byte for byte (the catalogue is compared by what it lists).
inline QMap<QString, QByteArray> vaultFiles(const QString &folder)
{
    QMap<QString, QByteArray> result;
    QDirIterator entries(folder, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (!relative.startsWith(u"ISF.package/") && !relative.startsWith(u"IST.package/") &&
            relative != u"vault.key")
            continue;
        QFile file(path);
        result.insert(relative,
                      file.open(QIODevice::ReadOnly)
                          ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                          : QByteArray());
    }
    return result;
}

} // namespace ISVaultFolderCopy

#include "vault/ISFileReference.h"

#include "vault/ISVaultFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QReadWriteLock>

using namespace Qt::StringLiterals;

namespace {

// The vault folder and its two package folders, made once: a load resolves two paths for each of
// a hundred thousand records.
struct Folders
{
    QString vault;
    QString payloads;
    QString thumbnails;
};

QReadWriteLock g_lock;
Folders g_folders;
bool g_known = false;

QString known(QString Folders::*which)
{
    {
        const QReadLocker locker(&g_lock);
        if (g_known)
            return g_folders.*which;
    }
    const QString folder = ISVaultFolders::vaultFolder();
    const QWriteLocker locker(&g_lock);
    g_folders = {folder, folder + u"/ISF.package"_s, folder + u"/IST.package"_s};
    g_known = true;
    return g_folders.*which;
}

} // namespace

QString ISFileReference::vaultFolder()
{
    return known(&Folders::vault);
}

void ISFileReference::forgetVaultFolder()
{
    const QWriteLocker locker(&g_lock);
    g_known = false;
    g_folders = {};
}

QString ISFileReference::payloadFile(const QString &reference)
{
    if (reference.isEmpty())
        return reference;
    return resolved(reference, known(&Folders::payloads));
}

QString ISFileReference::thumbnailFile(const QString &reference)
{
    if (reference.isEmpty())
        return reference;
    return resolved(reference, known(&Folders::thumbnails));
}

QString ISFileReference::stored(const QString &path)
{
    if (path.isNull())
        return QString();
    return QFileInfo(path).fileName();
}

QString ISFileReference::resolved(const QString &reference, const QString &packageFolder)
{
    if (reference.isEmpty())
        return reference;
    if (isStoredForm(reference)) {
        // One allocation: the path is made for every record that a load turns into an item.
        QString path;
        path.reserve(packageFolder.size() + 1 + reference.size());
        path.append(packageFolder).append(u'/').append(reference);
        return path;
    }
    const QFileInfo info(reference);
    if (QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(packageFolder))
        return reference;
    // An older vault's path from wherever the vault folder was before it was copied or moved.
    return packageFolder + u'/' + info.fileName();
}

QString ISFileReference::resolvedUnder(const QString &reference, const QString &vaultFolder,
                                       QStringView package)
{
    if (reference.isEmpty())
        return reference;
    if (!isStoredForm(reference))
        return resolved(reference, vaultFolder + u'/' + package.toString());
    QString path;
    path.reserve(vaultFolder.size() + package.size() + 2 + reference.size());
    path.append(vaultFolder).append(u'/').append(package).append(u'/').append(reference);
    return path;
}

bool ISFileReference::isStoredForm(const QString &reference)
{
    return !reference.isEmpty() && !reference.contains(u'/') && reference != u"." &&
           reference != u"..";
}

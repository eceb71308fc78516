#include "vault/ISFileReference.h"

#include "vault/ISVaultFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QReadWriteLock>

using namespace Qt::StringLiterals;

namespace {

QReadWriteLock g_lock;
QString g_vaultFolder;
bool g_known = false;

} // namespace

QString ISFileReference::vaultFolder()
{
    {
        const QReadLocker locker(&g_lock);
        if (g_known)
            return g_vaultFolder;
    }
    const QString folder = ISVaultFolders::vaultFolder();
    const QWriteLocker locker(&g_lock);
    g_vaultFolder = folder;
    g_known = true;
    return folder;
}

void ISFileReference::forgetVaultFolder()
{
    const QWriteLocker locker(&g_lock);
    g_known = false;
    g_vaultFolder.clear();
}

QString ISFileReference::payloadFile(const QString &reference)
{
    if (reference.isEmpty())
        return reference;
    return resolved(reference, vaultFolder() + u"/ISF.package"_s);
}

QString ISFileReference::thumbnailFile(const QString &reference)
{
    if (reference.isEmpty())
        return reference;
    return resolved(reference, vaultFolder() + u"/IST.package"_s);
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
    if (isStoredForm(reference))
        return packageFolder + u'/' + reference;
    const QFileInfo info(reference);
    if (QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(packageFolder))
        return reference;
    // An older vault's path from wherever the vault folder was before it was copied or moved.
    return packageFolder + u'/' + info.fileName();
}

bool ISFileReference::isStoredForm(const QString &reference)
{
    return !reference.isEmpty() && !reference.contains(u'/') && reference != u"." &&
           reference != u"..";
}

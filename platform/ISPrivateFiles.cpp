#include "platform/ISPrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>

bool ISPrivateFiles::makeFolder(const QString &path, bool *created)
{
    if (created)
        *created = false;
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray nativePath = QFile::encodeName(path);
    if (::mkdir(nativePath.constData(), 0700) != 0)
        return errno == EEXIST && QFileInfo(path).isDir();
    // The umask may have taken bits away; the folder must still be usable by its owner.
    ::chmod(nativePath.constData(), 0700);
    if (created)
        *created = true;
    return true;
}

bool ISPrivateFiles::openAtomically(QSaveFile &file, QString *error)
{
    // The save file would write to wherever a link in the target's place points; a private
    // file is never written through a link.
    struct stat status;
    if (::lstat(QFile::encodeName(file.fileName()).constData(), &status) == 0 &&
        S_ISLNK(status.st_mode)) {
        if (error)
            *error = writeError(file.fileName(), qt_error_string(ELOOP));
        return false;
    }
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = writeError(file.fileName(), file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

bool ISPrivateFiles::writeAtomically(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile file(path);
    if (!openAtomically(file, error))
        return false;
    if (file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = writeError(path, file.errorString());
        return false;
    }
    return true;
}

QString ISPrivateFiles::readError(const QString &path, const QString &reason)
{
    return qtTrId("IDS_FILE_READ_FAILED").arg(QDir::toNativeSeparators(path), reason);
}

QString ISPrivateFiles::writeError(const QString &path, const QString &reason)
{
    return qtTrId("IDS_FILE_WRITE_FAILED").arg(QDir::toNativeSeparators(path), reason);
}

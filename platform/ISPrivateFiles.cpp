#include "platform/ISPrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(int *errorNumber, int value)
{
    if (errorNumber)
        *errorNumber = value;
    return false;
}

bool describe(const QString &path, bool followLinks, ISPrivateFiles::Status *result,
              int *errorNumber)
{
    *result = ISPrivateFiles::Status();
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat info;
    const int rc = followLinks ? ::stat(nativePath.constData(), &info)
                               : ::lstat(nativePath.constData(), &info);
    if (rc != 0)
        return errno == ENOENT || fail(errorNumber, errno);
    result->exists = true;
    result->isSymLink = S_ISLNK(info.st_mode);
    result->isRegular = S_ISREG(info.st_mode);
    result->isFolder = S_ISDIR(info.st_mode);
    result->mode = int(info.st_mode & 07777);
    result->owner = uint(info.st_uid);
    result->size = qint64(info.st_size);
    return true;
}

} // namespace

ISPrivateFiles::File::~File()
{
    close(nullptr);
}

ISPrivateFiles::File::File(File &&other) noexcept : m_descriptor(other.m_descriptor)
{
    other.m_descriptor = -1;
}

ISPrivateFiles::File &ISPrivateFiles::File::operator=(File &&other) noexcept
{
    if (this != &other) {
        close(nullptr);
        m_descriptor = other.m_descriptor;
        other.m_descriptor = -1;
    }
    return *this;
}

bool ISPrivateFiles::File::close(int *errorNumber)
{
    if (m_descriptor < 0)
        return true;
    // Not retried after EINTR: on Linux the descriptor is gone either way.
    const int rc = ::close(m_descriptor);
    m_descriptor = -1;
    return rc == 0 || fail(errorNumber, errno);
}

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

bool ISPrivateFiles::makeFolders(const QString &path, int *errorNumber)
{
    const QString clean = QDir::cleanPath(path);
    Status existing;
    if (!statFollowingLinks(clean, &existing, errorNumber))
        return false;
    if (existing.exists)
        return existing.isFolder || fail(errorNumber, ENOTDIR);
    const qsizetype slash = clean.lastIndexOf(u'/');
    if (slash > 0 && !makeFolders(clean.left(slash), errorNumber))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) != 0 && errno != EEXIST)
        return fail(errorNumber, errno);
    return true;
}

bool ISPrivateFiles::openAtomically(QSaveFile &file, QString *error)
{
    // The save file would write to wherever a link in the target's place points; a private
    // file is never written through a link.
    Status existing;
    if (statNoFollow(file.fileName(), &existing, nullptr) && existing.isSymLink) {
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

bool ISPrivateFiles::createExclusive(const QString &path, int mode, File *file, int *errorNumber)
{
    // With O_EXCL the call fails on a link in the path's last place too; O_NOFOLLOW says so
    // once more.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(),
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (descriptor < 0)
        return fail(errorNumber, errno);
    *file = File(descriptor);
    return true;
}

bool ISPrivateFiles::writeComplete(const File &file, const QByteArray &data, int *errorNumber)
{
    qsizetype offset = 0;
    while (offset < data.size()) {
        const ssize_t written =
            ::write(file.descriptor(), data.constData() + offset, size_t(data.size() - offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errorNumber, errno);
        }
        // No progress would loop for ever.
        if (written == 0)
            return fail(errorNumber, EIO);
        offset += written;
    }
    return true;
}

bool ISPrivateFiles::sync(const File &file, int *errorNumber)
{
    return ::fsync(file.descriptor()) == 0 || fail(errorNumber, errno);
}

bool ISPrivateFiles::syncPath(const QString &path, int *errorNumber)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return fail(errorNumber, errno);
    File file(descriptor);
    return sync(file, errorNumber) && file.close(errorNumber);
}

bool ISPrivateFiles::statNoFollow(const QString &path, Status *status, int *errorNumber)
{
    return describe(path, false, status, errorNumber);
}

bool ISPrivateFiles::statFollowingLinks(const QString &path, Status *status, int *errorNumber)
{
    return describe(path, true, status, errorNumber);
}

bool ISPrivateFiles::removeFile(const QString &path, int *errorNumber)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT ||
           fail(errorNumber, errno);
}

bool ISPrivateFiles::renameNoReplace(const QString &from, const QString &to, int *errorNumber)
{
    const QByteArray nativeFrom = QFile::encodeName(from);
    const QByteArray nativeTo = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, nativeFrom.constData(), AT_FDCWD, nativeTo.constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return fail(errorNumber, errno);
    // A file system without the flag: a second link fails on a taken name just the same.
    if (::link(nativeFrom.constData(), nativeTo.constData()) != 0)
        return fail(errorNumber, errno);
    return ::unlink(nativeFrom.constData()) == 0 || fail(errorNumber, errno);
}

bool ISPrivateFiles::setMode(const QString &path, int mode, int *errorNumber)
{
    return ::fchmodat(AT_FDCWD, QFile::encodeName(path).constData(), mode_t(mode),
                      AT_SYMLINK_NOFOLLOW) == 0 ||
           fail(errorNumber, errno);
}

bool ISPrivateFiles::openRegularForReading(QFile &file, QString *error)
{
    const QString path = file.fileName();
    const auto refuse = [&](const QString &reason) {
        if (error)
            *error = readError(path, reason);
        return false;
    };
    // Opening a FIFO waits for a writer and opening a device may act on it, so the type is
    // looked at first; the open itself never waits, and what it opened is looked at again.
    Status status;
    int errorNumber = 0;
    if (!statFollowingLinks(path, &status, &errorNumber))
        return refuse(errorText(errorNumber));
    if (!status.exists)
        return refuse(errorText(ENOENT));
    if (!status.isRegular)
        return refuse(qtTrId("IDS_FILE_NOT_REGULAR"));
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return refuse(errorText(errno));
    File opened(descriptor);
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        return refuse(errorText(errno));
    if (!S_ISREG(info.st_mode))
        return refuse(qtTrId("IDS_FILE_NOT_REGULAR"));
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refuse(errorText(errno));
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return refuse(file.errorString());
    // The file closes the descriptor from now on.
    opened.release();
    return true;
}

QString ISPrivateFiles::errorText(int errorNumber)
{
    return qt_error_string(errorNumber);
}

QString ISPrivateFiles::readError(const QString &path, const QString &reason)
{
    return qtTrId("IDS_FILE_READ_FAILED").arg(QDir::toNativeSeparators(path), reason);
}

QString ISPrivateFiles::writeError(const QString &path, const QString &reason)
{
    return qtTrId("IDS_FILE_WRITE_FAILED").arg(QDir::toNativeSeparators(path), reason);
}

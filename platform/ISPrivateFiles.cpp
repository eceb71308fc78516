#include "platform/ISPrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The faults a test has armed, each with the number of its calls seen so far.
struct ArmedFault
{
    ISPrivateFiles::Fault fault;
    int seen = 0;
};
QMutex g_faultMutex;
QList<ArmedFault> g_faults;
// Read without the lock, so that the calls cost nothing while no test arms a fault.
std::atomic<bool> g_faultsArmed{false};

// Answers false in every case, so that a caller can write "return call == 0 || fail(errorNumber,
// errno)": the right side runs only after a failure, while errno still holds the reason.
bool fail(int *errorNumber, int value)
{
    if (errorNumber)
        *errorNumber = value;
    return false;
}

// The path of a file being read, also when it was opened from a descriptor.
QString readPath(const QFile &file)
{
    return file.fileName().isEmpty() ? file.objectName() : file.fileName();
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
    // A writer that cares closes first and checks; here only the descriptor must not leak.
    (void)close(nullptr);
}

ISPrivateFiles::File::File(File &&other) noexcept
    : m_descriptor(other.m_descriptor), m_path(std::move(other.m_path))
{
    other.m_descriptor = -1;
}

ISPrivateFiles::File &ISPrivateFiles::File::operator=(File &&other) noexcept
{
    if (this != &other) {
        (void)close(nullptr); // as in the destructor
        m_descriptor = other.m_descriptor;
        m_path = std::move(other.m_path);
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
    // Set even when the close failed, so that the destructor does not close the number again.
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
    // Another process can make the folder between the check above and this call; EEXIST with a
    // folder there is then a success, with created still false.
    if (::mkdir(nativePath.constData(), 0700) != 0)
        return errno == EEXIST && QFileInfo(path).isDir();
    // The umask may have taken bits away; the folder must still be usable by its owner.
    ::chmod(nativePath.constData(), 0700);
    if (created)
        *created = true;
    return true;
}

// Climbs to the first level that exists and makes folders on the way back: for /a/b/c with only /a
// there, the call for /a/b finds /a and makes b, then this one makes c.
bool ISPrivateFiles::makeFolders(const QString &path, int *errorNumber)
{
    const QString clean = QDir::cleanPath(path);
    Status existing;
    if (!statFollowingLinks(clean, &existing, errorNumber))
        return false;
    if (existing.exists)
        return existing.isFolder || fail(errorNumber, ENOTDIR);
    const qsizetype slash = clean.lastIndexOf(u'/');
    // A slash at position 0 means that the parent is the root, and -1 a relative name without a
    // parent; both end the recursion.
    if (slash > 0 && !makeFolders(clean.left(slash), errorNumber))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) != 0 && errno != EEXIST)
        return fail(errorNumber, errno);
    return true;
}

ISPrivateFiles::AtomicFile::~AtomicFile()
{
    cancel();
}

bool ISPrivateFiles::AtomicFile::open(int *errorNumber)
{
    cancel();
    // A rename over a link would replace the link, but a private file in a link's place is
    // never what the caller meant to write.
    Status existing;
    if (!statNoFollow(m_path, &existing, errorNumber))
        return false;
    if (existing.isSymLink)
        return fail(errorNumber, ELOOP);
    // A file without a name until commit, so that a crash leaves nothing behind; a file system
    // without such files gets a named temporary one.
    const int unnamed = ::open(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(),
                               O_TMPFILE | O_WRONLY | O_CLOEXEC, mode_t(0600));
    if (unnamed >= 0) {
        m_file = File(unnamed, m_path);
        return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return fail(errorNumber, errno);
    QByteArray name = QFile::encodeName(m_path) + ".XXXXXX";
    // mkostemp makes the file with mode 0600 and O_EXCL.
    const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0)
        return fail(errorNumber, errno);
    m_temporaryPath = QFile::decodeName(name);
    m_file = File(descriptor, m_path);
    return true;
}

bool ISPrivateFiles::AtomicFile::write(QByteArrayView data, int *errorNumber)
{
    if (!m_file.isOpen())
        return fail(errorNumber, EBADF);
    return writeComplete(m_file, QByteArray::fromRawData(data.data(), data.size()), errorNumber);
}

bool ISPrivateFiles::AtomicFile::commit(int *errorNumber)
{
    if (!m_file.isOpen())
        return fail(errorNumber, EBADF);
    if (!sync(m_file, errorNumber)) {
        cancel();
        return false;
    }
    int injected = 0;
    if (injectedFault(Call::Rename, m_path, &injected)) {
        cancel();
        return fail(errorNumber, injected);
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    if (m_temporaryPath.isEmpty()) {
        const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(m_file.descriptor());
        const auto link = [&procPath](const QString &name) {
            return ::linkat(AT_FDCWD, procPath.constData(), AT_FDCWD,
                            QFile::encodeName(name).constData(), AT_SYMLINK_FOLLOW) == 0;
        };
        // A new file gets its name in one step, so that not even a crash leaves a part behind.
        if (link(m_path))
            return m_file.close(errorNumber) && syncPath(folder, errorNumber);
        // One that replaces another gets a name beside it for the moment of the rename.
        for (int attempt = 0; errno == EEXIST && attempt < 100 && m_temporaryPath.isEmpty();
             ++attempt) {
            const QString name =
                m_path + u".%1"_s.arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
            if (link(name))
                m_temporaryPath = name;
        }
        if (m_temporaryPath.isEmpty()) {
            const int linkError = errno;
            cancel();
            return fail(errorNumber, linkError);
        }
    }
    if (!m_file.close(errorNumber)) {
        cancel();
        return false;
    }
    if (::rename(QFile::encodeName(m_temporaryPath).constData(),
                 QFile::encodeName(m_path).constData()) != 0) {
        const int renameError = errno;
        cancel();
        return fail(errorNumber, renameError);
    }
    m_temporaryPath.clear();
    // The new name is on the disk only once the folder is.
    return syncPath(folder, errorNumber);
}

void ISPrivateFiles::AtomicFile::cancel()
{
    // The temporary file is thrown away: how its close went does not matter.
    (void)m_file.close(nullptr);
    if (!m_temporaryPath.isEmpty())
        ::unlink(QFile::encodeName(std::exchange(m_temporaryPath, QString())).constData());
}

bool ISPrivateFiles::writeAtomically(const QString &path, const QByteArray &data, QString *error,
                                     int *errorNumber)
{
    AtomicFile file(path);
    int failure = 0;
    if (!file.open(&failure) || !file.write(data, &failure) || !file.commit(&failure)) {
        if (error)
            *error = writeError(path, errorText(failure));
        return fail(errorNumber, failure);
    }
    return true;
}

void ISPrivateFiles::injectFault(const Fault &fault)
{
    const QMutexLocker locker(&g_faultMutex);
    g_faults.append({fault, 0});
    g_faultsArmed.store(true);
}

void ISPrivateFiles::clearFaults()
{
    const QMutexLocker locker(&g_faultMutex);
    g_faults.clear();
    g_faultsArmed.store(false);
}

bool ISPrivateFiles::injectedFault(Call call, const QString &path, int *errorNumber)
{
    if (!g_faultsArmed.load())
        return false;
    const QMutexLocker locker(&g_faultMutex);
    bool hit = false;
    for (ArmedFault &armed : g_faults) {
        const Fault &fault = armed.fault;
        if (fault.call != call || (!fault.pathPart.isEmpty() && !path.contains(fault.pathPart)))
            continue;
        ++armed.seen;
        if (!hit && (armed.seen == fault.nth || (fault.persistent && armed.seen > fault.nth))) {
            hit = true;
            if (errorNumber)
                *errorNumber = fault.errorNumber;
        }
    }
    return hit;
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
    *file = File(descriptor, path);
    return true;
}

bool ISPrivateFiles::writeComplete(const File &file, const QByteArray &data, int *errorNumber)
{
    if (injectedFault(Call::Write, file.path(), errorNumber))
        return false;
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
    if (injectedFault(Call::Sync, file.path(), errorNumber))
        return false;
    return ::fsync(file.descriptor()) == 0 || fail(errorNumber, errno);
}

bool ISPrivateFiles::syncPath(const QString &path, int *errorNumber)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return fail(errorNumber, errno);
    File file(descriptor, path);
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
    // A fault matches either name.
    if (injectedFault(Call::Rename, from + u'\n' + to, errorNumber))
        return false;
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

bool ISPrivateFiles::openRegularForReading(QFile &file, QString *error, QString *reason)
{
    const QString path = file.fileName();
    const auto refuse = [&](const QString &cause) {
        if (error)
            *error = readError(path, cause);
        if (reason)
            *reason = cause;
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
    // The file closes the descriptor from now on. Opened from a descriptor, it forgets its
    // name, which faults are matched against.
    opened.release();
    file.setObjectName(path);
    return true;
}

qint64 ISPrivateFiles::read(QFile &file, char *data, qint64 maxSize, int *errorNumber)
{
    if (injectedFault(Call::Read, readPath(file), errorNumber))
        return -1;
    errno = 0;
    const qint64 length = file.read(data, maxSize);
    if (length < 0)
        fail(errorNumber, errno != 0 ? errno : EIO);
    return length;
}

bool ISPrivateFiles::readAll(QFile &file, QByteArray *data, int *errorNumber)
{
    data->clear();
    if (injectedFault(Call::Read, readPath(file), errorNumber))
        return false;
    errno = 0;
    *data = file.readAll();
    if (file.error() == QFileDevice::NoError)
        return true;
    data->clear();
    return fail(errorNumber, errno != 0 ? errno : EIO);
}

QString ISPrivateFiles::errorText(int errorNumber)
{
    return qt_error_string(errorNumber);
}

QString ISPrivateFiles::readError(const QString &path, const QString &reason)
{
    // Both values go in with one arg() call, so a "%2" inside a path is not taken for a place to
    // fill, as it could be with two calls in a row.
    return qtTrId("IDS_FILE_READ_FAILED").arg(QDir::toNativeSeparators(path), reason);
}

QString ISPrivateFiles::writeError(const QString &path, const QString &reason)
{
    return qtTrId("IDS_FILE_WRITE_FAILED").arg(QDir::toNativeSeparators(path), reason);
}

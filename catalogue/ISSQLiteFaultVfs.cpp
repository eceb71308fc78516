/*
 * Adds a SQLite file layer that can make a read, write or sync fail on request and otherwise hands
 * the call to the default layer. The first call of name() registers the layer. SQLite then opens
 * files through openFile(), which sets up a File and picks a method table, and later calls on that
 * file go through the table to the file underneath. Failures leave their system error in two
 * thread-local slots, one taken by lastError() for SQLite and one by takeLastError() for the
 * program.
 */
#include "catalogue/ISSQLiteFaultVfs.h"

#include "platform/ISPrivateFiles.h"

#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

constexpr char kName[] = "hollowfern-faults";

// The default layer's file follows this one in the same allocation.
struct File
{
    // Must stay the first member: SQLite only knows a sqlite3_file pointer, and the functions
    // below cast it back to File.
    sqlite3_file base;
    sqlite3_file *real;
    const char *path; // SQLite keeps the name alive while the file is open
};

// Set by registerLayer() before SQLite can open a file through this layer, and not changed after
// that.
sqlite3_vfs *g_default = nullptr;
sqlite3_vfs g_vfs;
// One table per version of the default layer's methods, so that SQLite sees the same version.
sqlite3_io_methods g_methods[3];
// The error of the last injected failure on this thread, for sqlite3_system_errno().
thread_local int t_injectedError = 0;
// The error of the last failed read, write or sync on this thread, injected or not.
thread_local int t_lastError = 0;

// Keeps the system's error of a call that failed.
int noted(int rc)
{
    // A short read is not a system failure, so errno could hold an old, unrelated value then. For
    // real failures errno is copied at once, before another call can overwrite it.
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        t_lastError = errno;
    return rc;
}

sqlite3_file *real(sqlite3_file *file)
{
    return reinterpret_cast<File *>(file)->real;
}

// Whether an armed fault makes this call fail; the SQLite result code when it does.
int injected(sqlite3_file *file, ISPrivateFiles::Call call, int ioError)
{
    // SQLite opens temporary files with a null name, so the path can be null here.
    const char *path = reinterpret_cast<File *>(file)->path;
    int errorNumber = 0;
    if (!ISPrivateFiles::injectedFault(call, QString::fromUtf8(path ? path : ""), &errorNumber))
        return SQLITE_OK;
    // Both slots are filled because they are emptied separately: SQLite asking for the last error
    // must not take it away from takeLastError().
    t_injectedError = errorNumber;
    t_lastError = errorNumber;
    // The result depends on the call as well as the error: ENOSPC on a write gives SQLITE_FULL,
    // but on a sync it gives the caller's SQLITE_IOERR_FSYNC.
    if (call == ISPrivateFiles::Call::Write && (errorNumber == ENOSPC || errorNumber == EDQUOT))
        return SQLITE_FULL;
    return ioError;
}

int closeFile(sqlite3_file *file)
{
    // Nothing is freed here, as the memory of both files is one block that belongs to SQLite.
    sqlite3_file *underlying = real(file);
    return underlying->pMethods ? underlying->pMethods->xClose(underlying) : SQLITE_OK;
}

int readFile(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    if (const int rc = injected(file, ISPrivateFiles::Call::Read, SQLITE_IOERR_READ))
        return rc;
    return noted(real(file)->pMethods->xRead(real(file), buffer, amount, offset));
}

int writeFile(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    // SQLITE_OK is 0, so the branch is taken only for an injected fault. The default layer is then
    // not called and the file's content stays as it was.
    if (const int rc = injected(file, ISPrivateFiles::Call::Write, SQLITE_IOERR_WRITE))
        return rc;
    return noted(real(file)->pMethods->xWrite(real(file), buffer, amount, offset));
}

int syncFile(sqlite3_file *file, int flags)
{
    if (const int rc = injected(file, ISPrivateFiles::Call::Sync, SQLITE_IOERR_FSYNC))
        return rc;
    return noted(real(file)->pMethods->xSync(real(file), flags));
}

// Forwarded without a fault check or noted(), so a failed truncate does not show up in
// takeLastError().
int truncateFile(sqlite3_file *file, sqlite3_int64 size)
{
    return real(file)->pMethods->xTruncate(real(file), size);
}

int fileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return real(file)->pMethods->xFileSize(real(file), size);
}

int lock(sqlite3_file *file, int level)
{
    return real(file)->pMethods->xLock(real(file), level);
}

int unlock(sqlite3_file *file, int level)
{
    return real(file)->pMethods->xUnlock(real(file), level);
}

int checkReservedLock(sqlite3_file *file, int *result)
{
    return real(file)->pMethods->xCheckReservedLock(real(file), result);
}

int fileControl(sqlite3_file *file, int operation, void *argument)
{
    return real(file)->pMethods->xFileControl(real(file), operation, argument);
}

int sectorSize(sqlite3_file *file)
{
    return real(file)->pMethods->xSectorSize(real(file));
}

int deviceCharacteristics(sqlite3_file *file)
{
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}

// SQLite calls the four shared-memory methods only when the file's table has version 2 or higher,
// so the default layer has them too.
int shmMap(sqlite3_file *file, int region, int size, int extend, void volatile **memory)
{
    return real(file)->pMethods->xShmMap(real(file), region, size, extend, memory);
}

int shmLock(sqlite3_file *file, int offset, int count, int flags)
{
    return real(file)->pMethods->xShmLock(real(file), offset, count, flags);
}

void shmBarrier(sqlite3_file *file)
{
    real(file)->pMethods->xShmBarrier(real(file));
}

int shmUnmap(sqlite3_file *file, int deleteFlag)
{
    return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
}

// This and unfetch() need version 3 of the method table.
int fetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **pointer)
{
    return real(file)->pMethods->xFetch(real(file), offset, amount, pointer);
}

int unfetch(sqlite3_file *file, sqlite3_int64 offset, void *pointer)
{
    return real(file)->pMethods->xUnfetch(real(file), offset, pointer);
}

int openFile(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *shim = reinterpret_cast<File *>(file);
    // Cleared first, so that a failed open leaves a file SQLite will not try to close.
    shim->base.pMethods = nullptr;
    shim->real = reinterpret_cast<sqlite3_file *>(shim + 1);
    shim->path = name;
    // The default layer gets its own sqlite3_vfs rather than this one, and opens into the space
    // behind the File.
    const int rc = g_default->xOpen(g_default, name, shim->real, flags, outFlags);
    // SQLite calls xClose only when pMethods is set; the default layer leaves it null when its
    // open fails.
    if (const sqlite3_io_methods *methods = shim->real->pMethods)
        shim->base.pMethods = &g_methods[std::clamp(methods->iVersion, 1, 3) - 1];
    return rc;
}

int lastError(sqlite3_vfs *, int length, char *text)
{
    // An injected error is handed out once and leaves the text buffer untouched; the next call
    // asks the default layer again.
    if (const int injectedError = std::exchange(t_injectedError, 0))
        return injectedError;
    return g_default->xGetLastError(g_default, length, text);
}

bool registerLayer()
{
    g_default = sqlite3_vfs_find(nullptr);
    if (!g_default || g_default->iVersion < 2)
        return false;
    const sqlite3_io_methods methods{3,
                                     closeFile,
                                     readFile,
                                     writeFile,
                                     truncateFile,
                                     syncFile,
                                     fileSize,
                                     lock,
                                     unlock,
                                     checkReservedLock,
                                     fileControl,
                                     sectorSize,
                                     deviceCharacteristics,
                                     shmMap,
                                     shmLock,
                                     shmBarrier,
                                     shmUnmap,
                                     fetch,
                                     unfetch};
    // The tables differ only in their version. A file whose own methods report version 2 gets
    // g_methods[1], and SQLite then leaves xFetch and xUnfetch alone.
    for (int version = 1; version <= 3; ++version) {
        g_methods[version - 1] = methods;
        g_methods[version - 1].iVersion = version;
    }
    // Everything but opening a file and the last error is the default layer's own.
    g_vfs = *g_default;
    g_vfs.zName = kName;
    // The copied link belongs to the default layer's place in SQLite's list; registering sets this
    // layer's own.
    g_vfs.pNext = nullptr;
    // SQLite allocates this many bytes per open file, so it must cover both parts. With a 24-byte
    // File and a default layer that needs 120 bytes, it is 144.
    g_vfs.szOsFile = int(sizeof(File)) + g_default->szOsFile;
    g_vfs.xOpen = openFile;
    g_vfs.xGetLastError = lastError;
    // The 0 keeps the default layer as the default, so only connections that ask for this one by
    // name use it.
    return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
}

} // namespace

int ISSQLiteFaultVfs::takeLastError()
{
    // A later successful call does not clear the slot, so an error nobody took stays until the
    // next take on this thread.
    return std::exchange(t_lastError, 0);
}

const char *ISSQLiteFaultVfs::name()
{
    // The static makes concurrent first calls wait for a single registration. A failure is
    // remembered as well and not tried again.
    static const bool registered = registerLayer();
    return registered ? kName : nullptr;
}

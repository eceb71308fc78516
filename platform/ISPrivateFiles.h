#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cerrno>
#include <utility>

class QFile;

// Files and folders that only the user may read: folders of mode 0700, files of mode 0600
// written atomically (a temporary file renamed over the target on success, removed otherwise).
// Also the few system calls the rest of the program needs for files it must not write through a
// link: exclusive creation, complete writes, sync, and looking at a path without following it.
// A call that fails says so, with the system's error number where one is asked for (errorNumber
// may be null); errorText() makes it readable.
// Every write, sync, rename and read of these calls first asks the fault list, which is empty
// unless a test has armed it (injectFault), so that a test can make the N-th of them fail with
// the error of its choice.
// Stateless apart from the fault list; any thread may call it. A File belongs to one thread at
// a time.
class ISPrivateFiles
{
public:
    // An open file descriptor, closed when the File goes. Move-only.
    class File
    {
    public:
        File() = default;
        // Takes over an open descriptor; the path is only what faults are matched against.
        explicit File(int descriptor, QString path = {})
            : m_descriptor(descriptor), m_path(std::move(path))
        {
        }
        ~File();
        File(File &&other) noexcept;
        File &operator=(File &&other) noexcept;
        File(const File &) = delete;
        File &operator=(const File &) = delete;

        bool isOpen() const { return m_descriptor >= 0; }
        int descriptor() const { return m_descriptor; }
        const QString &path() const { return m_path; }
        // Closes it now, so that a failing close is seen; closing a closed File is no failure.
        [[nodiscard]] bool close(int *errorNumber);
        // Hands the descriptor over to the caller, who closes it from now on.
        int release() { return std::exchange(m_descriptor, -1); }

    private:
        int m_descriptor = -1;
        QString m_path;
    };

    // A file written all at once: the data goes to a new file without a name (mode 0600) in the
    // target's folder, and commit() syncs it, gives it the target's name (for a new target in one
    // step, otherwise through a rename over the old file) and syncs the folder, so that the
    // target holds the old content or the new one, never a part, and a crash leaves no partial
    // file behind. Going away uncommitted leaves nothing. Where the file system has no unnamed
    // files, a named temporary one beside the target stands in. Move-only.
    class AtomicFile
    {
    public:
        explicit AtomicFile(QString path) : m_path(std::move(path)) {}
        ~AtomicFile();
        AtomicFile(const AtomicFile &) = delete;
        AtomicFile &operator=(const AtomicFile &) = delete;

        const QString &path() const { return m_path; }
        // A symbolic link in the target's place is refused (ELOOP), never written through.
        [[nodiscard]] bool open(int *errorNumber);
        [[nodiscard]] bool write(QByteArrayView data, int *errorNumber);
        // Every step checked: a failed sync of the file or of its folder is a failed commit.
        [[nodiscard]] bool commit(int *errorNumber);
        // Removes the temporary file; the target stays as it was.
        void cancel();

    private:
        QString m_path;
        QString m_temporaryPath;
        File m_file;
    };

    // The calls that a fault can make fail.
    enum class Call
    {
        Write,
        Sync,
        Rename,
        Read,
    };
    // The nth call of the kind from now on (1: the next one) fails with the error number, and
    // with persistent every one after it as well, as a full disk does. With pathPart set, only
    // calls on a path that contains it count (for a sync of a folder, the folder's path).
    struct Fault
    {
        Call call = Call::Write;
        int nth = 1;
        int errorNumber = EIO;
        bool persistent = false;
        QString pathPart;
    };
    // For tests: arms a fault, next to those armed already. Any thread.
    static void injectFault(const Fault &fault);
    // Disarms every fault.
    static void clearFaults();
    // Whether an armed fault makes this call fail, and with which error; counts the call. For
    // the few writers that go through a library of their own (the catalogue).
    [[nodiscard]] static bool injectedFault(Call call, const QString &path, int *errorNumber);

    // What is at a path.
    struct Status
    {
        bool exists = false;
        bool isSymLink = false;
        bool isRegular = false;
        bool isFolder = false;
        // The permission bits (07777).
        int mode = 0;
        // The owner's user id.
        uint owner = 0;
        // Bytes, for a regular file.
        qint64 size = 0;
    };

    // Makes the folder with mode 0700 (missing parents get the usual mode). True when a folder
    // is there afterwards; created tells whether this call made it. A folder that already exists
    // is left as it is.
    [[nodiscard]] static bool makeFolder(const QString &path, bool *created = nullptr);
    // Makes the folder and every missing parent, each with mode 0700 (less the umask); a folder
    // that is there is left as it is. False with the error of the first level that failed
    // (ENOTDIR when a file is in the way).
    [[nodiscard]] static bool makeFolders(const QString &path, int *errorNumber);
    // Replaces the file's content with the data, completely or not at all, through an
    // AtomicFile. A symbolic link in the file's place is refused, never written through.
    // errorNumber, when asked, gets the system's error alone.
    [[nodiscard]] static bool writeAtomically(const QString &path, const QByteArray &data,
                                              QString *error, int *errorNumber = nullptr);

    // Creates a new file with the mode (less the umask) and opens it for writing into file.
    // Anything already at the path is refused with EEXIST, a symbolic link too (dangling or not):
    // nothing is ever opened or written through a link.
    [[nodiscard]] static bool createExclusive(const QString &path, int mode, File *file,
                                              int *errorNumber);
    // Writes all of the data, going on after short writes and interrupted calls.
    [[nodiscard]] static bool writeComplete(const File &file, const QByteArray &data,
                                            int *errorNumber);
    // Waits until what was written has reached the disk.
    [[nodiscard]] static bool sync(const File &file, int *errorNumber);
    // The same for a file or folder that is not open: a folder's entries (a new file's name)
    // reach the disk only through the folder. A symbolic link is refused (ELOOP).
    [[nodiscard]] static bool syncPath(const QString &path, int *errorNumber);
    // What is at the path, a symbolic link itself rather than what it points to. Nothing there
    // is no failure: status->exists is false.
    [[nodiscard]] static bool statNoFollow(const QString &path, Status *status, int *errorNumber);
    // The same, following links to what they point to.
    [[nodiscard]] static bool statFollowingLinks(const QString &path, Status *status,
                                                 int *errorNumber);
    // Removes the file, or the link itself rather than what it points to; nothing there counts
    // as removed.
    [[nodiscard]] static bool removeFile(const QString &path, int *errorNumber);
    // Gives the file another name on the same file system, unchanged; fails with EEXIST rather
    // than replace anything at the new name.
    [[nodiscard]] static bool renameNoReplace(const QString &from, const QString &to,
                                              int *errorNumber);
    // Sets the permission bits of the file itself; a symbolic link is refused, never followed.
    [[nodiscard]] static bool setMode(const QString &path, int mode, int *errorNumber);
    // Opens the file for reading only when it is a regular file (after links), and never
    // waits to do so: a FIFO, socket or device is refused before it is opened.
    // reason, when asked, gets the cause alone, without the file's name.
    [[nodiscard]] static bool openRegularForReading(QFile &file, QString *error,
                                                    QString *reason = nullptr);
    // Reads from a file opened for reading: up to maxSize bytes (0 at its end), or -1 on a
    // failure, with its error number.
    static qint64 read(QFile &file, char *data, qint64 maxSize, int *errorNumber);
    // The rest of the file; false on a failure, with its error number.
    [[nodiscard]] static bool readAll(QFile &file, QByteArray *data, int *errorNumber);

    // The system's text for an error number.
    static QString errorText(int errorNumber);
    // The message for a file that could not be read or written, with the system's reason.
    static QString readError(const QString &path, const QString &reason);
    static QString writeError(const QString &path, const QString &reason);
};

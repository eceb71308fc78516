/*
 * Tests the low-level file layer on real files, in a fresh temporary folder for each test row. A
 * case sets up files, links, folders or pipes, calls the layer, and judges the outcome by errno
 * values, by modes read with lstat() and by what is left on disk. Later cases arm faults that make
 * a chosen call fail; these are shared by the whole process and counted down by matching calls, so
 * init() clears them before each test. With them the atomic write is stopped at one step after
 * another to see which content survives.
 */
#include "ISNonRegularFiles.h"
#include "ISTestSandbox.h"

#include "platform/ISPrivateFiles.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Empty on purpose. With a handler installed a signal interrupts a blocking call, whereas an
// ignored signal would not, and the default action of SIGUSR1 would end the process.
void ignoreSignal(int) {}

} // namespace

// The file calls behind which the program keeps its system calls: exclusive creation that never
// goes through a link, complete writes, sync, looking at a path without following it, removing
// and making folders. Modes and kinds are checked with the system's own calls, not the code under
// test.
class TestISPrivateFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void createExclusiveRefusesWhatIsThere_data();
    void createExclusiveRefusesWhatIsThere();
    void createExclusiveMode_data();
    void createExclusiveMode();
    void writeCompleteAfterShortWrites();
    void failuresAreReported();
    void status_data();
    void status();
    void statusFailure();
    void removeFile();
    void renameNoReplace();
    void setModeNeverFollowsALink();
    void openRegularForReading_data();
    void openRegularForReading();
    void makeFolders();
    void writeAtomically();
    void faultsFailAtomicWrites_data();
    void faultsFailAtomicWrites();
    void faultsCountCalls();
    void faultsFailReads();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    static int systemMode(const QString &path)
    {
        // lstat() makes a link report its own mode. The mask 07777 drops the file type bits, and
        // -1 for a failure matches no expected mode.
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return -1;
        return int(info.st_mode & 07777);
    }
    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // A short write counts as a failure too, since the number of bytes accepted has to match.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened gives the same empty array as an empty file, so the tests
        // compare with content that is not empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // What the folder holds besides the named file.
    QStringList others(const QString &name) const
    {
        // Hidden entries are included because a temporary file may start with a dot, and system
        // entries because Qt lists a dangling link only with that flag.
        QStringList names =
            QDir(m_dir->path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(name);
        return names;
    }

    // Replaced by init(), which deletes the previous test's folder with all it holds.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestISPrivateFiles::init()
{
    // A test that stopped at a failed check may have left a fault armed, and it would then hit the
    // file calls of this one.
    ISPrivateFiles::clearFaults();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestISPrivateFiles::createExclusiveRefusesWhatIsThere_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("regular file") << u"file"_s;
    QTest::newRow("link to a file") << u"link"_s;
    QTest::newRow("dangling link") << u"dangling"_s;
    QTest::newRow("folder") << u"folder"_s;
}

void TestISPrivateFiles::createExclusiveRefusesWhatIsThere()
{
    QFETCH(QString, kind);

    const QString target = path(u"someone else's file"_s);
    const QString name = path(u"new"_s);
    if (kind == u"file"_s) {
        QVERIFY(writeFile(name, "precious"));
    } else if (kind == u"folder"_s) {
        QVERIFY(QDir().mkpath(name));
    } else {
        // A dangling link is made like the other link, except that its target is never written.
        if (kind == u"link"_s)
            QVERIFY(writeFile(target, "precious"));
        QVERIFY(QFile::link(target, name));
    }

    ISPrivateFiles::File file;
    int errorNumber = 0;
    QVERIFY(!ISPrivateFiles::createExclusive(name, 0600, &file, &errorNumber));
    // The error is the same for all four kinds, the folder included, and the File stays closed, so
    // nothing can be written to what was there.
    QCOMPARE(errorNumber, EEXIST);
    QVERIFY(!file.isOpen());
    if (kind == u"file"_s)
        QCOMPARE(readFile(name), "precious"_ba);
    if (kind == u"link"_s || kind == u"dangling"_s)
        QVERIFY(QFileInfo(name).isSymLink());
    if (kind == u"link"_s)
        QCOMPARE(readFile(target), "precious"_ba);
    // Not even an empty file appears where a dangling link points.
    if (kind == u"dangling"_s)
        QVERIFY(!QFileInfo::exists(target));
}

void TestISPrivateFiles::createExclusiveMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("expected");
    QTest::newRow("private") << 0600 << 0 << 0600;
    QTest::newRow("group may read") << 0640 << 0 << 0640;
    // Permission is checked when a file is opened and not at each write, so the descriptor from
    // the creation can write although 0400 gives the owner no write permission.
    QTest::newRow("read-only") << 0400 << 0 << 0400;
    // 0666 without the bits of 022 leaves 0644, so the mask must take effect. In the next row 077
    // takes nothing away from 0600.
    QTest::newRow("umask applies") << 0666 << 022 << 0644;
    QTest::newRow("private under a wide umask") << 0600 << 077 << 0600;
}

void TestISPrivateFiles::createExclusiveMode()
{
    QFETCH(int, mode);
    QFETCH(int, mask);
    QFETCH(int, expected);

    // The umask belongs to the whole process. It is put back before the first check, since a
    // failed check returns and would leave it changed for later tests.
    const mode_t previous = ::umask(mode_t(mask));
    ISPrivateFiles::File file;
    int errorNumber = 0;
    const bool created = ISPrivateFiles::createExclusive(path(u"new"_s), mode, &file, &errorNumber);
    ::umask(previous);
    QVERIFY2(created, qPrintable(ISPrivateFiles::errorText(errorNumber)));
    QVERIFY(file.isOpen());
    QCOMPARE(systemMode(path(u"new"_s)), expected);

    // Open for writing even when the mode does not let the owner write.
    QVERIFY(ISPrivateFiles::writeComplete(file, "content"_ba, &errorNumber));
    QVERIFY(ISPrivateFiles::sync(file, &errorNumber));
    // Closing can report an error of its own, so its result is checked like that of the write and
    // the sync.
    QVERIFY(file.close(&errorNumber));
    QVERIFY(!file.isOpen());
    QVERIFY(QFileInfo(path(u"new"_s)).isFile());
    QCOMPARE(QFileInfo(path(u"new"_s)).size(), 7);
}

void TestISPrivateFiles::writeCompleteAfterShortWrites()
{
    // A pipe that a slow reader drains while signals keep interrupting the writer: each
    // interruption after a partial transfer ends that write short, one before any transfer ends
    // it with EINTR. Everything must still arrive, in order.
    struct sigaction action = {};
    action.sa_handler = ignoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: interrupted writes return
    struct sigaction previous = {};
    QCOMPARE(::sigaction(SIGUSR1, &action, &previous), 0);

    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    ISPrivateFiles::File readEnd(ends[0]);
    ISPrivateFiles::File writeEnd(ends[1]);

    // 8 MiB is far more than a pipe holds by default, so the writer has to block and wait for the
    // reader many times.
    QByteArray data(8 * 1024 * 1024, Qt::Uninitialized);
    // The i * 7 part repeats every 256 bytes, and i / 4096 shifts each 4 KiB block by one: byte 0
    // is 0 while byte 4096 is 1. Two neighbouring blocks that changed places would therefore show
    // in the comparison.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((i * 7 + i / 4096) & 0xFF);

    // The thread writes these two and the test reads them only after join(), so they need no lock.
    bool written = false;
    int errorNumber = 0;
    std::thread writer([&] {
        written = ISPrivateFiles::writeComplete(writeEnd, data, &errorNumber);
        // Closed only so that the reader sees the end; what it read is compared below.
        (void)writeEnd.close(nullptr);
    });
    QByteArray received;
    char chunk[16384];
    for (;;) {
        // The system's own read() keeps the layer's reading out of a test of its writing.
        const ssize_t got = ::read(readEnd.descriptor(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means that the writer has closed its end and the pipe is drained. An error ends the
        // loop as well and then shows as a size that does not match.
        if (got <= 0)
            break;
        // One signal follows each chunk. At 16 KiB or less per read, 8 MiB takes at least 512
        // rounds, so at least that many signals are sent. The thread's handle stays valid until
        // join(), even when the thread has already run to its end.
        received.append(chunk, got);
        ::pthread_kill(writer.native_handle(), SIGUSR1);
    }
    // The join must come before the old action is restored: a late SIGUSR1 meeting the default
    // action would end the process.
    writer.join();
    ::sigaction(SIGUSR1, &previous, nullptr);

    QVERIFY2(written, qPrintable(ISPrivateFiles::errorText(errorNumber)));
    QCOMPARE(received.size(), data.size());
    QVERIFY(received == data);
}

void TestISPrivateFiles::failuresAreReported()
{
    int errorNumber = 0;
    // A File made without a descriptor is not open, and writing and syncing must both say so with
    // EBADF.
    const ISPrivateFiles::File closed;
    QVERIFY(!ISPrivateFiles::writeComplete(closed, "bytes"_ba, &errorNumber));
    QCOMPARE(errorNumber, EBADF);
    // Back to 0, so that the value checked next cannot be left over from the call before.
    errorNumber = 0;
    QVERIFY(!ISPrivateFiles::sync(closed, &errorNumber));
    QCOMPARE(errorNumber, EBADF);

    // A pipe cannot be synced.
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    const ISPrivateFiles::File readEnd(ends[0]);
    const ISPrivateFiles::File writeEnd(ends[1]);
    errorNumber = 0;
    // fsync() answers EINVAL for a pipe, and sync() has to pass that on and not treat it as done.
    QVERIFY(!ISPrivateFiles::sync(writeEnd, &errorNumber));
    QCOMPARE(errorNumber, EINVAL);

    // A missing folder.
    ISPrivateFiles::File file;
    errorNumber = 0;
    // Creating a file does not create its parent: the absent folder gives ENOENT.
    QVERIFY(!ISPrivateFiles::createExclusive(path(u"missing/new"_s), 0600, &file, &errorNumber));
    QCOMPARE(errorNumber, ENOENT);
    QVERIFY(!ISPrivateFiles::errorText(errorNumber).isEmpty());
}

void TestISPrivateFiles::status_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("followLinks");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("isSymLink");
    QTest::addColumn<bool>("isRegular");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<int>("mode");
    // Nothing there is still an answer: the call has to succeed, with each flag false and the mode
    // 0.
    QTest::newRow("nothing") << u"nothing"_s << false << false << false << false << false << 0;
    QTest::newRow("regular file") << u"file"_s << false << true << false << true << false << 0640;
    QTest::newRow("folder") << u"folder"_s << false << true << false << false << true << 0750;
    // On Linux a link has the mode 0777 whatever its target allows. The target has 0640, so the
    // mode too tells whether the link was followed.
    QTest::newRow("link to a file, not followed")
        << u"link"_s << false << true << true << false << false << 0777;
    QTest::newRow("dangling link, not followed")
        << u"dangling"_s << false << true << true << false << false << 0777;
    QTest::newRow("link to a file, followed")
        << u"link"_s << true << true << false << true << false << 0640;
    QTest::newRow("link to a folder, followed")
        << u"folder link"_s << true << true << false << false << true << 0750;
    // Followed to its end, a dangling link is reported like a missing path, while the row that
    // does not follow it sees the link itself.
    QTest::newRow("dangling link, followed")
        << u"dangling"_s << true << false << false << false << false << 0;
}

void TestISPrivateFiles::status()
{
    QFETCH(QString, kind);
    QFETCH(bool, followLinks);

    // The whole set is made for each row, and the row picks one by name. Two names are left out:
    // nothing, which is looked up as a missing path, and gone, so that the link to it dangles.
    QVERIFY(writeFile(path(u"file"_s), "x"));
    // Set explicitly, so the result does not depend on the umask: 0400 + 0200 + 0040 = 0640. The
    // folder gets its 0750 in the same way.
    QVERIFY(QFile::setPermissions(path(u"file"_s), QFileDevice::ReadOwner |
                                                       QFileDevice::WriteOwner |
                                                       QFileDevice::ReadGroup));
    QVERIFY(QDir().mkpath(path(u"folder"_s)));
    QVERIFY(QFile::setPermissions(path(u"folder"_s),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ExeGroup));
    QVERIFY(QFile::link(path(u"file"_s), path(u"link"_s)));
    QVERIFY(QFile::link(path(u"folder"_s), path(u"folder link"_s)));
    QVERIFY(QFile::link(path(u"gone"_s), path(u"dangling"_s)));

    // What an earlier call left is answered afresh.
    ISPrivateFiles::Status status{true, true, true, true, 07777};
    int errorNumber = 0;
    const bool answered =
        followLinks ? ISPrivateFiles::statFollowingLinks(path(kind), &status, &errorNumber)
                    : ISPrivateFiles::statNoFollow(path(kind), &status, &errorNumber);
    QVERIFY2(answered, qPrintable(ISPrivateFiles::errorText(errorNumber)));
    QTEST(status.exists, "exists");
    QTEST(status.isSymLink, "isSymLink");
    QTEST(status.isRegular, "isRegular");
    QTEST(status.isFolder, "isFolder");
    QTEST(status.mode, "mode");
}

void TestISPrivateFiles::statusFailure()
{
    // Below a file: the path cannot be looked at, which is not the same as nothing being there.
    QVERIFY(writeFile(path(u"file"_s), "x"));
    ISPrivateFiles::Status status;
    int errorNumber = 0;
    QVERIFY(!ISPrivateFiles::statNoFollow(path(u"file/inside"_s), &status, &errorNumber));
    // ENOTDIR, because a regular file stands where the path needs a folder. A merely missing entry
    // would have been a success with exists set to false.
    QCOMPARE(errorNumber, ENOTDIR);
    errorNumber = 0;
    QVERIFY(!ISPrivateFiles::statFollowingLinks(path(u"file/inside"_s), &status, &errorNumber));
    QCOMPARE(errorNumber, ENOTDIR);
}

void TestISPrivateFiles::removeFile()
{
    QVERIFY(writeFile(path(u"target"_s), "precious"));
    QVERIFY(QFile::link(path(u"target"_s), path(u"link"_s)));
    int errorNumber = 0;
    QVERIFY(ISPrivateFiles::removeFile(path(u"link"_s), &errorNumber));
    // isSymLink() looks at the link itself. exists() would follow it and could not tell a removed
    // link from a dangling one.
    QVERIFY(!QFileInfo(path(u"link"_s)).isSymLink());
    QCOMPARE(readFile(path(u"target"_s)), "precious"_ba);

    QVERIFY(ISPrivateFiles::removeFile(path(u"target"_s), &errorNumber));
    QVERIFY(!QFileInfo::exists(path(u"target"_s)));
    // Nothing there is no failure.
    QVERIFY(ISPrivateFiles::removeFile(path(u"target"_s), &errorNumber));

    QVERIFY(QDir().mkpath(path(u"folder"_s)));
    QVERIFY(!ISPrivateFiles::removeFile(path(u"folder"_s), &errorNumber));
    // Linux answers EISDIR when unlink() is given a folder. The error has to reach the caller, and
    // the folder has to stay.
    QCOMPARE(errorNumber, EISDIR);
    QVERIFY(QFileInfo(path(u"folder"_s)).isDir());
}

void TestISPrivateFiles::renameNoReplace()
{
    QVERIFY(writeFile(path(u"damaged"_s), "kept as it is"));
    QVERIFY(writeFile(path(u"taken"_s), "someone else's"));
    int errorNumber = 0;
    // A plain rename() would silently replace the file called taken. Here the move is refused and
    // both files keep their content.
    QVERIFY(!ISPrivateFiles::renameNoReplace(path(u"damaged"_s), path(u"taken"_s), &errorNumber));
    QCOMPARE(errorNumber, EEXIST);
    QCOMPARE(readFile(path(u"taken"_s)), "someone else's"_ba);
    QCOMPARE(readFile(path(u"damaged"_s)), "kept as it is"_ba);

    QVERIFY(ISPrivateFiles::renameNoReplace(path(u"damaged"_s), path(u"kept"_s), &errorNumber));
    QVERIFY(!QFileInfo::exists(path(u"damaged"_s)));
    QCOMPARE(readFile(path(u"kept"_s)), "kept as it is"_ba);
}

void TestISPrivateFiles::setModeNeverFollowsALink()
{
    QVERIFY(writeFile(path(u"target"_s), "precious"));
    // 0400 + 0200 + 0004 gives 0604, which differs from the 0600 asked for below, so a change made
    // through the link would be noticed.
    QVERIFY(QFile::setPermissions(path(u"target"_s), QFileDevice::ReadOwner |
                                                         QFileDevice::WriteOwner |
                                                         QFileDevice::ReadOther));
    QVERIFY(QFile::link(path(u"target"_s), path(u"link"_s)));
    int errorNumber = 0;
    QVERIFY(!ISPrivateFiles::setMode(path(u"link"_s), 0600, &errorNumber));
    QCOMPARE(systemMode(path(u"target"_s)), 0604);

    // The same call works on the file itself, so the refusal above is due to the link.
    QVERIFY2(ISPrivateFiles::setMode(path(u"target"_s), 0600, &errorNumber),
             qPrintable(ISPrivateFiles::errorText(errorNumber)));
    QCOMPARE(systemMode(path(u"target"_s)), 0600);
}

void TestISPrivateFiles::openRegularForReading_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");
    // The names end in .jpg whatever the kind, so a refusal cannot rest on the name.
    QTest::newRow("regular file") << u"photo.jpg"_s << true;
    QTest::newRow("link to a regular file") << u"link.jpg"_s << true;
    QTest::newRow("missing") << u"missing.jpg"_s << false;
    QTest::newRow("folder") << u"folder.jpg"_s << false;
    // Opening a FIFO for reading normally waits until something opens it for writing, and here
    // nothing does.
    QTest::newRow("FIFO") << u"fifo.jpg"_s << false;
    QTest::newRow("link to a FIFO") << u"fifo-link.jpg"_s << false;
    QTest::newRow("character device") << u"null.jpg"_s << false;
}

void TestISPrivateFiles::openRegularForReading()
{
    QFETCH(QString, name);
    QFETCH(bool, opens);
    QVERIFY(writeFile(path(u"photo.jpg"_s), "the bytes"));
    QVERIFY(QFile::link(path(u"photo.jpg"_s), path(u"link.jpg"_s)));
    QVERIFY(QDir().mkpath(path(u"folder.jpg"_s)));
    QVERIFY(ISNonRegularFiles::make(ISNonRegularFiles::Kind::Fifo, path(u"fifo.jpg"_s)));
    QVERIFY(ISNonRegularFiles::make(ISNonRegularFiles::Kind::LinkToFifo, path(u"fifo-link.jpg"_s)));
    QVERIFY(ISNonRegularFiles::make(ISNonRegularFiles::Kind::CharacterDevice, path(u"null.jpg"_s)));

    const QString target = path(name);
    // An empty optional means that the call did not come back. The lambda copies the values it
    // needs and reports through its return value, which is compared below.
    const std::optional<QByteArray> read =
        ISNonRegularFiles::callUnlessHung<QByteArray>(target, [target, opens] {
            QFile file(target);
            QString error;
            // A refusal has to come with an error text. Given one, an expected refusal yields the
            // empty array that the last line compares with; otherwise the words returned here make
            // that comparison fail.
            if (!ISPrivateFiles::openRegularForReading(file, &error))
                return error.isEmpty() || opens ? "no error text"_ba : QByteArray();
            return file.readAll();
        });
    // Has to come before the comparison, which dereferences the optional.
    QVERIFY2(read, "the open waited");
    QCOMPARE(*read, opens ? "the bytes"_ba : QByteArray());
}

void TestISPrivateFiles::makeFolders()
{
    // Under this umask, folders made with the usual 0777 would come out as 0755. The new ones must
    // have 0700 instead, the parents made on the way as well as the last.
    const mode_t previous = ::umask(022);
    int errorNumber = 0;
    const bool made = ISPrivateFiles::makeFolders(path(u"a/b/c"_s), &errorNumber);
    ::umask(previous);
    QVERIFY2(made, qPrintable(ISPrivateFiles::errorText(errorNumber)));
    for (const QString &folder : {u"a"_s, u"a/b"_s, u"a/b/c"_s}) {
        QVERIFY(QFileInfo(path(folder)).isDir());
        QCOMPARE(systemMode(path(folder)), 0700);
    }

    // A folder that is there is left as it is, also behind a link.
    QVERIFY(QFile::setPermissions(path(u"a"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ExeGroup));
    // A folder that exists counts as success and keeps its 0750; 0700 is for the folders the call
    // makes.
    QVERIFY(ISPrivateFiles::makeFolders(path(u"a"_s), &errorNumber));
    QCOMPARE(systemMode(path(u"a"_s)), 0750);
    QVERIFY(QFile::link(path(u"a"_s), path(u"link"_s)));
    // The link stands in the middle of the path and is followed, so d appears in the real folder
    // a.
    QVERIFY(ISPrivateFiles::makeFolders(path(u"link/d"_s), &errorNumber));
    QVERIFY(QFileInfo(path(u"a/d"_s)).isDir());

    // A file in the way.
    QVERIFY(writeFile(path(u"file"_s), "x"));
    errorNumber = 0;
    // The file is first the last part of the path and then a parent. Both give the same error, and
    // the file survives both.
    QVERIFY(!ISPrivateFiles::makeFolders(path(u"file"_s), &errorNumber));
    QCOMPARE(errorNumber, ENOTDIR);
    errorNumber = 0;
    QVERIFY(!ISPrivateFiles::makeFolders(path(u"file/e/f"_s), &errorNumber));
    QCOMPARE(errorNumber, ENOTDIR);
    QVERIFY(QFileInfo(path(u"file"_s)).isFile());
}

void TestISPrivateFiles::writeAtomically()
{
    const QString target = path(u"file"_s);
    QString error;
    QVERIFY2(ISPrivateFiles::writeAtomically(target, "first"_ba, &error), qPrintable(error));
    // The caller passes no mode, and the file comes out readable and writable for its owner alone.
    QCOMPARE(systemMode(target), 0600);
    QVERIFY2(ISPrivateFiles::writeAtomically(target, "second"_ba, &error), qPrintable(error));
    QCOMPARE(readFile(target), "second"_ba);
    // Two writes have succeeded, and neither may leave a temporary file beside the target.
    QCOMPARE(others(u"file"_s), QStringList());

    // An unfinished file goes, and leaves no trace beside the target.
    {
        // The block ends without the file having been put in place, so its destructor has to
        // discard what was written and leave the old content alone.
        ISPrivateFiles::AtomicFile file(target);
        int errorNumber = 0;
        QVERIFY(file.open(&errorNumber));
        QVERIFY(file.write("never", &errorNumber));
    }
    QCOMPARE(readFile(target), "second"_ba);
    QCOMPARE(others(u"file"_s), QStringList());

    // Never through a link.
    QVERIFY(writeFile(path(u"elsewhere"_s), "kept"));
    QVERIFY(QFile::link(path(u"elsewhere"_s), path(u"link"_s)));
    QVERIFY(!ISPrivateFiles::writeAtomically(path(u"link"_s), "bytes"_ba, &error));
    // The failure comes back as a text here and not as a number, so it is searched for the text
    // that belongs to ELOOP.
    QVERIFY(error.contains(ISPrivateFiles::errorText(ELOOP)));
    QCOMPARE(readFile(path(u"elsewhere"_s)), "kept"_ba);
}

void TestISPrivateFiles::faultsFailAtomicWrites_data()
{
    QTest::addColumn<ISPrivateFiles::Call>("call");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("errorNumber");
    // Whether the new content is in place all the same (a folder that did not sync).
    QTest::addColumn<bool>("replaced");

    // The rows follow the steps of an atomic write: content, sync of the file, rename, sync of the
    // folder. Up to the rename the old content stays. After it the new content is in place
    // although the call reports a failure.
    QTest::newRow("write, disk full") << ISPrivateFiles::Call::Write << 1 << ENOSPC << false;
    QTest::newRow("sync of the file") << ISPrivateFiles::Call::Sync << 1 << EIO << false;
    QTest::newRow("rename") << ISPrivateFiles::Call::Rename << 1 << EROFS << false;
    // The second sync within one write is the folder's, so the same call appears again with 2.
    QTest::newRow("sync of the folder") << ISPrivateFiles::Call::Sync << 2 << EIO << true;
}

void TestISPrivateFiles::faultsFailAtomicWrites()
{
    QFETCH(ISPrivateFiles::Call, call);
    QFETCH(int, nth);
    QFETCH(int, errorNumber);
    QFETCH(bool, replaced);

    const QString target = path(u"file"_s);
    // Written before the fault is armed, so that its own calls do not use up the count.
    QVERIFY(ISPrivateFiles::writeAtomically(target, "old"_ba, nullptr));
    ISPrivateFiles::injectFault({call, nth, errorNumber, false, {}});
    QString error;
    QVERIFY(!ISPrivateFiles::writeAtomically(target, "new"_ba, &error));
    QVERIFY2(error.contains(ISPrivateFiles::errorText(errorNumber)), qPrintable(error));
    QCOMPARE(readFile(target), replaced ? "new"_ba : "old"_ba);
    // The temporary file has to be gone after a failed write too.
    QCOMPARE(others(u"file"_s), QStringList());

    // The fault was used up: the next write goes through.
    QVERIFY2(ISPrivateFiles::writeAtomically(target, "again"_ba, &error), qPrintable(error));
    QCOMPARE(readFile(target), "again"_ba);
}

void TestISPrivateFiles::faultsCountCalls()
{
    // The third write on a matching path fails, and every one after it.
    ISPrivateFiles::injectFault({ISPrivateFiles::Call::Write, 3, ENOSPC, true, u"photo"_s});
    QStringList results;
    // photo1 is the first matching write, other is not counted and photo2 is the second. photo3 is
    // the third and fails, and photo4 fails because the fault stays armed.
    for (const QString &name : {u"photo1"_s, u"other"_s, u"photo2"_s, u"photo3"_s, u"photo4"_s}) {
        int errorNumber = 0;
        ISPrivateFiles::File file;
        QVERIFY(ISPrivateFiles::createExclusive(path(name), 0600, &file, &errorNumber));
        results.append(ISPrivateFiles::writeComplete(file, "bytes"_ba, &errorNumber)
                           ? u"ok"_s
                           : ISPrivateFiles::errorText(errorNumber));
    }
    const QString full = ISPrivateFiles::errorText(ENOSPC);
    QCOMPARE(results, (QStringList{u"ok"_s, u"ok"_s, u"ok"_s, full, full}));

    // A rename matches either of its names.
    ISPrivateFiles::clearFaults();
    ISPrivateFiles::injectFault({ISPrivateFiles::Call::Rename, 1, EXDEV, false, u"aside"_s});
    int errorNumber = 0;
    // The fault matches the new name and fires once: this rename fails and leaves the file where
    // it was, and the same call after it goes through.
    QVERIFY(!ISPrivateFiles::renameNoReplace(path(u"other"_s), path(u"aside"_s), &errorNumber));
    QCOMPARE(errorNumber, EXDEV);
    QVERIFY(QFileInfo::exists(path(u"other"_s)));
    QVERIFY(ISPrivateFiles::renameNoReplace(path(u"other"_s), path(u"aside"_s), &errorNumber));

    // Cleared: nothing fails any more.
    ISPrivateFiles::injectFault({ISPrivateFiles::Call::Sync, 1, EIO, true, {}});
    // The fault just armed would fail each sync from the first on, so the sync that succeeds below
    // shows that clearing removed it.
    ISPrivateFiles::clearFaults();
    QVERIFY(ISPrivateFiles::syncPath(m_dir->path(), &errorNumber));
}

void TestISPrivateFiles::faultsFailReads()
{
    // 3 MiB read in pieces of 1 MiB takes three reads, so the second can fail with data still to
    // come.
    QByteArray data(3 << 20, 'x');
    QVERIFY(writeFile(path(u"file"_s), data));
    ISPrivateFiles::injectFault({ISPrivateFiles::Call::Read, 2, EIO, false, u"file"_s});
    QFile file(path(u"file"_s));
    QVERIFY(ISPrivateFiles::openRegularForReading(file, nullptr));
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    int errorNumber = 0;
    QCOMPARE(ISPrivateFiles::read(file, chunk.data(), chunk.size(), &errorNumber), chunk.size());
    // A failed read answers -1 and must leave the position alone, since the next step continues
    // from there.
    QCOMPARE(ISPrivateFiles::read(file, chunk.data(), chunk.size(), &errorNumber), -1);
    QCOMPARE(errorNumber, EIO);

    QByteArray rest;
    QVERIFY(ISPrivateFiles::readAll(file, &rest, &errorNumber));
    // 1 MiB was read before the fault, so 3 - 1 = 2 MiB remain.
    QCOMPARE(rest.size(), 2 << 20);
    ISPrivateFiles::injectFault({ISPrivateFiles::Call::Read, 1, EIO, false, {}});
    // Back to the start, so that there is something to read when the fault fires.
    QVERIFY(file.seek(0));
    QVERIFY(!ISPrivateFiles::readAll(file, &rest, &errorNumber));
    // The array still held 2 MiB from the call that succeeded. A failed one has to empty it, so
    // that old or partial content is not taken for the file's.
    QVERIFY(rest.isEmpty());
}

// Nothing here needs a GUI, so a QCoreApplication is enough. The include after it is needed
// because a Q_OBJECT class is defined in a .cpp file.
HF_TEST_MAIN(TestISPrivateFiles, QCoreApplication)
#include "tst_ISPrivateFiles.moc"

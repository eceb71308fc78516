/*
 * Checks how photos are handed to an external mail composer: compose() writes the images as JPEG
 * files into an owner-only folder and starts a program with one --attach pair per file. A shell
 * script stands in for that program and leaves its arguments in a record file, which the tests
 * wait for and compare. The composer program, the candidate folders and the record are shared by
 * the whole process, so cleanup() resets them after each test. The executable has a second role as
 * well: started with --hold-attachments, it makes an attachment folder and waits to be killed,
 * which gives one test a process that really died.
 */
#include "ISTestSandbox.h"

#include "platform/ISMailComposer.h"

#include <QImageReader>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTextStream>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot it is named after, while initTestCase() runs once at the start and
// cleanup() after every test and every table row.
class TestISMailComposer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void attachesPrivateJpegs_data();
    void attachesPrivateJpegs();
    void laterMessagesKeepEarlierFiles();
    void noComposerFails_data();
    void noComposerFails();
    void nothingToSendFails();
    void cleanupRemovesFolder();
    void leftoversAreRemovedAtStart_data();
    void leftoversAreRemovedAtStart();
    void leftoverOfAKilledProcess();
    void mailNeedsAFolderInMemory_data();
    void mailNeedsAFolderInMemory();

private:
    QStringList recordedArguments();
    QString m_script;
    // The script renames its finished output to this path, so the file exists only once a composer
    // run is complete. It has to be removed before a test waits for another run.
    QString m_record;
};

// A short write counts as failure because the written size is compared with the full size. The
// QFile destructor closes the file on return, so callers can run or inspect it straight away.
static bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// QImage leaves new pixels uninitialised, so the fill is needed for defined contents. The tests
// tell pictures apart by their size and not by their colour.
static QImage picture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Used as a mask that must give zero: a mode of 0700 or 0600 passes, while 0640 fails because
// ReadGroup remains after the &.
static constexpr QFile::Permissions kGroupAndOther = QFile::ReadGroup | QFile::WriteGroup |
                                                     QFile::ExeGroup | QFile::ReadOther |
                                                     QFile::WriteOther | QFile::ExeOther;

void TestISMailComposer::initTestCase()
{
    // A stand-in composer that records its arguments, one a line, then renames the record into
    // place so that a reader never sees half of it.
    m_script = QDir::home().filePath(u"fake-composer"_s);
    m_record = QDir::home().filePath(u"composer-arguments"_s);
    // Inside the script $0 is its own path, so the partial record lies beside it in the home
    // folder and the mv is a plain rename there. An argument containing a newline would take up
    // two lines of the record.
    QVERIFY(writeFile(m_script, "#!/bin/sh\n"
                                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\n"
                                "mv \"$0.part\" \"" +
                                    QFile::encodeName(m_record) + "\"\n"));
    // A newly written file has no execute bit, and without it the script could not be started as a
    // program.
    QVERIFY(
        QFile::setPermissions(m_script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Never the real composer, not even for a moment.
    ISMailComposer::setComposerProgram(m_script);
}

void TestISMailComposer::cleanup()
{
    // This goes first, while the folder of the finished test is still the current one. Restoring
    // the script undoes what noComposerFails() sets, and a record left in place would be taken by
    // the next recordedArguments() for the result of its own run.
    ISMailComposer::cleanup();
    ISMailComposer::resetCandidateFolders();
    ISMailComposer::setComposerProgram(m_script);
    QFile::remove(m_record);
}

// Polls every 10 ms for up to 3000 rounds, about 30 seconds. If no record appears, the result is a
// single marker line, so a comparison of sizes or paths in the caller fails with a readable value.
QStringList TestISMailComposer::recordedArguments()
{
    // The composer runs detached; wait until it has written its record (bounded, so a composer
    // that never ran fails the test rather than hanging it).
    for (int i = 0; i < 3000 && !QFileInfo::exists(m_record); ++i)
        QTest::qWait(10);
    QFile file(m_record);
    if (!file.open(QIODevice::ReadOnly))
        return {u"<composer did not run>"_s};
    // Each argument ends with a newline, so the split leaves an empty piece at the end:
    // "--attach\nx\n" gives "--attach", "x" and "". Dropping the last piece leaves one entry per
    // argument, and an empty record gives an empty list.
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

void TestISMailComposer::attachesPrivateJpegs_data()
{
    QTest::addColumn<int>("imageCount");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expectedFiles");
    QTest::newRow("plain names") << 2 << QStringList{u"IMG_0001.HEIC"_s, u"Beach day.png"_s}
                                 << QStringList{u"IMG_0001.jpg"_s, u"Beach day.jpg"_s};
    // All three names come down to the base "a" once the suffix is replaced, so the later ones are
    // numbered from 2 to stay distinct within one message.
    QTest::newRow("same name twice") << 3 << QStringList{u"a.png"_s, u"a.jpg"_s, u"a"_s}
                                     << QStringList{u"a.jpg"_s, u"a 2.jpg"_s, u"a 3.jpg"_s};
    // Only the last path part survives, with either kind of slash, and control characters and the
    // leading dot are dropped. ".." and "dir/" leave nothing usable and fall back to Photo; the
    // second of them becomes "Photo 2" because the first already took the name.
    QTest::newRow("hostile names")
        << 7 << QStringList{u"../../etc/x"_s,   u"/etc/passwd"_s, u".."_s,  u"a\nb\u0007.png"_s,
                            u"..\\..\\w.ini"_s, u".hidden.jpg"_s, u"dir/"_s}
        << QStringList{u"x.jpg"_s, u"passwd.jpg"_s, u"Photo.jpg"_s,  u"ab.jpg"_s,
                       u"w.jpg"_s, u"hidden.jpg"_s, u"Photo 2.jpg"_s};
    QTest::newRow("fewer names than photos")
        << 2 << QStringList{u"only.tif"_s} << QStringList{u"only.jpg"_s, u"Photo.jpg"_s};
}

void TestISMailComposer::attachesPrivateJpegs()
{
    QFETCH(int, imageCount);
    QFETCH(QStringList, names);
    QFETCH(QStringList, expectedFiles);
    QList<QImage> images;
    // The sizes run 40x30, 41x31 and so on, so the size read back from a file shows which image
    // went into it, and a mix-up between images and names would be noticed.
    for (int i = 0; i < imageCount; ++i)
        images.append(picture(40 + i, 30 + i, QColor::fromHsv(i * 40, 200, 200)));

    // The marker text proves that a successful compose() leaves the error string alone, so callers
    // may look at it only after a failure.
    QString error = u"untouched"_s;
    QVERIFY(ISMailComposer::compose(images, names, &error));
    QCOMPARE(error, u"untouched"_s);

    const QString folder = ISMailComposer::attachmentFolder();
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    QVERIFY(!runtime.isEmpty());
    // The added slash makes this a test for a real parent folder: without it a runtime path ending
    // in "/run" would also match a sibling such as "/run2".
    QVERIFY2(folder.startsWith(runtime + u'/'), qPrintable(folder));
    const QFile::Permissions folderMode = QFileInfo(folder).permissions();
    QVERIFY(folderMode.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(!(folderMode & kGroupAndOther));

    const QStringList arguments = recordedArguments();
    QCOMPARE(arguments.size(), 2 * imageCount);
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    for (int i = 0; i < imageCount; ++i) {
        QCOMPARE(arguments.at(2 * i), u"--attach"_s);
        const QFileInfo file(arguments.at(2 * i + 1));
        QCOMPARE(file.fileName(), expectedFiles.at(i));
        // Both sides are canonical paths, so links and ".." parts are resolved before comparing
        // and a file that only seems to lie in the folder does not pass.
        QVERIFY2(file.canonicalFilePath().startsWith(canonicalFolder + u'/'),
                 qPrintable(file.filePath()));
        QVERIFY(!(file.permissions() & kGroupAndOther));
        QImageReader reader(file.filePath());
        QCOMPARE(reader.format(), "jpeg"_ba);
        QCOMPARE(reader.size(), images.at(i).size());
    }
}

void TestISMailComposer::laterMessagesKeepEarlierFiles()
{
    // The mail program may read an attachment only when the message is sent.
    QVERIFY(ISMailComposer::compose({picture(10, 10, Qt::red)}, {u"same.jpg"_s}));
    const QStringList first = recordedArguments();
    // Without this removal the second recordedArguments() would find the old record at once and
    // return the first message's path again.
    QFile::remove(m_record);
    QVERIFY(ISMailComposer::compose({picture(20, 20, Qt::blue)}, {u"same.jpg"_s}));
    const QStringList second = recordedArguments();
    QCOMPARE(first.size(), 2);
    QCOMPARE(second.size(), 2);
    QVERIFY(first.at(1) != second.at(1));
    // Both messages use the name same.jpg. The different sizes show that the first file still
    // holds its own picture and was not overwritten by the second.
    QCOMPARE(QImageReader(first.at(1)).size(), QSize(10, 10));
    QCOMPARE(QImageReader(second.at(1)).size(), QSize(20, 20));
}

// The rows cover a bare name, absolute paths, a relative path and an empty setting. Each must end
// in the same error, whether the program is missing or merely cannot be run.
void TestISMailComposer::noComposerFails_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("not installed") << u"hollowfern-no-such-composer"_s;
    QTest::newRow("missing path") << u"/nonexistent/xdg-email"_s;
    QTest::newRow("not executable") << u"plain-file"_s;
    QTest::newRow("relative path") << u"../fake-composer"_s;
    QTest::newRow("empty") << QString();
}

void TestISMailComposer::noComposerFails()
{
    QFETCH(QString, program);
    // The table holds only a marker here; the real path is built in the home folder. writeFile()
    // sets no execute bit, so the file exists but cannot be started.
    if (program == u"plain-file"_s) {
        program = QDir::home().filePath(program);
        QVERIFY(writeFile(program, "#!/bin/sh\n"));
    }
    ISMailComposer::setComposerProgram(program);
    QString error;
    QVERIFY(!ISMailComposer::compose({picture(8, 8, Qt::red)}, {u"a.jpg"_s}, &error));
    QCOMPARE(error, qtTrId("IDS_MAIL_NO_COMPOSER"));
    // No photo was left behind in a file.
    const QString folder = ISMailComposer::attachmentFolder();
    // compose() may fail before or after making its folder, and both are accepted. The check is
    // needed because QDir with an empty path means the current directory, whose entries have
    // nothing to do with this test.
    if (!folder.isEmpty())
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestISMailComposer::nothingToSendFails()
{
    QString error;
    QVERIFY(!ISMailComposer::compose({}, {}, &error));
    QCOMPARE(error, qtTrId("IDS_MAIL_PREPARE_FAILED"));
    // Cleared so that the second comparison cannot pass on the text left by the first call.
    error.clear();
    // A list of two null images is not empty, yet it holds nothing that can be written, so it must
    // fail in the same way as an empty list.
    QVERIFY(!ISMailComposer::compose({QImage(), QImage()}, {u"a"_s, u"b"_s}, &error));
    QCOMPARE(error, qtTrId("IDS_MAIL_PREPARE_FAILED"));
    QCOMPARE(
        QDir(ISMailComposer::attachmentFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList());
}

void TestISMailComposer::cleanupRemovesFolder()
{
    QVERIFY(ISMailComposer::compose({picture(8, 8, Qt::red)}, {u"a.jpg"_s}));
    // value(1) gives an empty string when the record is too short, so the existence check below
    // fails normally, where at(1) would stop the whole program.
    const QString attached = recordedArguments().value(1);
    const QString folder = ISMailComposer::attachmentFolder();
    QVERIFY(QFileInfo::exists(attached));

    ISMailComposer::cleanup();
    QVERIFY(!QFileInfo::exists(attached));
    QVERIFY(!QFileInfo::exists(folder));
    // The empty path marks that no folder is held now; the next compose() has to make one.
    QCOMPARE(ISMailComposer::attachmentFolder(), QString());

    // A later message gets a fresh folder.
    QFile::remove(m_record);
    QVERIFY(ISMailComposer::compose({picture(8, 8, Qt::red)}, {u"b.jpg"_s}));
    QVERIFY(QFileInfo::exists(recordedArguments().value(1)));
}

// A leftover goes only when it is a real folder, has the expected name, belongs to this user and
// is not held by a running process. Each row that expects false breaks one of these conditions.
void TestISMailComposer::leftoversAreRemovedAtStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    QTest::newRow("ours, no lock (died before taking it)") << u"unlocked"_s << true;
    QTest::newRow("ours, in the memory folder") << u"in memory folder"_s << true;
    QTest::newRow("another name") << u"other name"_s << false;
    QTest::newRow("a file named like ours") << u"file"_s << false;
    QTest::newRow("a link named like ours") << u"link"_s << false;
    QTest::newRow("another owner") << u"other owner"_s << false;
    QTest::newRow("held by this process") << u"own"_s << false;
}

void TestISMailComposer::leftoversAreRemovedAtStart()
{
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir runtime(QDir::home().filePath(u"run-XXXXXX"_s));
    QTemporaryDir memory(QDir::home().filePath(u"shm-XXXXXX"_s));
    QTemporaryDir elsewhere(QDir::home().filePath(u"elsewhere-XXXXXX"_s));
    QVERIFY(runtime.isValid() && memory.isValid() && elsewhere.isValid());
    // Our own folder goes before the folders that hold it.
    const auto release = qScopeGuard([] { ISMailComposer::cleanup(); });
    ISMailComposer::setCandidateFolders(runtime.path(), memory.path());

    // A photo of an earlier message, in a folder named as ours unless the row says otherwise.
    const QString base = kind == u"in memory folder"_s ? memory.path() : runtime.path();
    QString entry = base + (kind == u"other name"_s ? u"/hollowfern-photos-a1B2c3"_s
                                                    : u"/hollowfern-mail-a1B2c3"_s);
    QString photo = entry + u"/message-1/IMG_1.jpg"_s;
    // compose() makes this folder itself, so it is held by the running test process. The invented
    // entry and photo paths are replaced by the real ones.
    if (kind == u"own"_s) {
        QVERIFY(ISMailComposer::compose({picture(8, 8, Qt::red)}, {u"IMG_1.jpg"_s}));
        entry = ISMailComposer::attachmentFolder();
        photo = recordedArguments().value(1);
    } else if (kind == u"file"_s) {
        photo = entry;
        QVERIFY(writeFile(photo, "photo"));
    } else if (kind == u"link"_s) {
        // The photo lies behind the link, in a folder that is no candidate. A removal that
        // followed the link would delete it, and the existence check further down would notice.
        photo = elsewhere.path() + u"/message-1/IMG_1.jpg"_s;
        QVERIFY(QDir().mkpath(QFileInfo(photo).absolutePath()));
        QVERIFY(writeFile(photo, "photo"));
        QVERIFY(QFile::link(elsewhere.path(), entry));
    } else {
        QVERIFY(QDir().mkpath(QFileInfo(photo).absolutePath()));
        QVERIFY(writeFile(photo, "photo"));
    }
    // The && keeps chown from running for the other rows. It fails without root rights, and then
    // the row is skipped because the situation cannot be set up.
    if (kind == u"other owner"_s &&
        QProcess::execute(u"chown"_s, {u"-R"_s, u"65534:65534"_s, entry}) != 0)
        QSKIP("making a folder of another owner needs root");
    QVERIFY(QFileInfo::exists(photo));

    QStringList failed;
    // Entries that are passed over are not failures: the call returns true and the failed list
    // stays empty in the rows that keep their entry as well.
    QVERIFY(ISMailComposer::removeLeftovers(&failed));
    QCOMPARE(failed, QStringList());
    QCOMPARE(QFileInfo::exists(photo), !removed);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too;
    // otherwise a link whose target had gone would count as removed.
    QCOMPARE(QFileInfo(entry).exists() || QFileInfo(entry).isSymLink(), !removed);
    // Nothing else in the candidate folders is touched.
    if (removed)
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
}

void TestISMailComposer::leftoverOfAKilledProcess()
{
    QTemporaryDir runtime(QDir::home().filePath(u"run-XXXXXX"_s));
    QVERIFY(runtime.isValid());
    ISMailComposer::setCandidateFolders(runtime.path(), QString());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    child.setProcessEnvironment(environment);
    // The test starts its own executable again. With the program name this makes three arguments,
    // which is the form main() looks for.
    child.start(QCoreApplication::applicationFilePath(), {u"--hold-attachments"_s, runtime.path()});
    QVERIFY(child.waitForStarted());
    QString folder;
    // Waits at most 100 times 100 ms, about ten seconds, and stops early if the child exits. In
    // that case the line read next is empty and the check shows the child's error output.
    for (int i = 0; i < 100 && !child.canReadLine() && child.state() == QProcess::Running; ++i)
        child.waitForReadyRead(100);
    folder = QString::fromLocal8Bit(child.readLine()).trimmed();
    QVERIFY2(!folder.isEmpty(), child.readAllStandardError().constData());
    QVERIFY(folder.startsWith(runtime.path() + u'/'));
    const QString photo = folder + u"/message-1/held.jpg"_s;
    QVERIFY(QFileInfo::exists(photo));

    // While its process runs, its photos may still be read by the mail program.
    QVERIFY(ISMailComposer::removeLeftovers());
    QVERIFY(QFileInfo::exists(photo));

    child.kill(); // SIGKILL: no clean-up of its own runs
    // The process must have ended before the second removeLeftovers(), which is expected to treat
    // the same folder differently only because its owner is no longer running.
    QVERIFY(child.waitForFinished());
    QVERIFY(QFileInfo::exists(photo));
    QStringList failed;
    QVERIFY(ISMailComposer::removeLeftovers(&failed));
    QCOMPARE(failed, QStringList());
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// The runtime folder is accepted even on a disk, but the memory folder has to be on a tmpfs. When
// neither can be used, sending must fail rather than put photos somewhere else.
void TestISMailComposer::mailNeedsAFolderInMemory_data()
{
    QTest::addColumn<QString>("runtimeFolder");
    QTest::addColumn<QString>("memoryFolder");
    QTest::addColumn<bool>("sent");
    // "disk" and "tmpfs" stand for a folder made by the test on such a file system.
    QTest::newRow("runtime folder") << u"disk"_s << QString() << true;
    QTest::newRow("no runtime folder, memory folder on tmpfs") << QString() << u"tmpfs"_s << true;
    QTest::newRow("no runtime folder, memory folder on disk") << QString() << u"disk"_s << false;
    QTest::newRow("no runtime folder, no memory folder") << QString() << QString() << false;
    QTest::newRow("runtime folder gone, memory folder gone")
        << u"/nonexistent/run"_s << u"/nonexistent/shm"_s << false;
}

void TestISMailComposer::mailNeedsAFolderInMemory()
{
    QFETCH(QString, runtimeFolder);
    QFETCH(QString, memoryFolder);
    QFETCH(bool, sent);
    QTemporaryDir disk(QDir::home().filePath(u"disk-XXXXXX"_s));
    QVERIFY(disk.isValid());
    std::unique_ptr<QTemporaryDir> tmpfs;
    // Turns the table's markers into real paths and passes other values through, so an empty or
    // nonexistent path reaches the composer unchanged. The tmpfs folder is made only for the row
    // that asks for it.
    const auto place = [&](const QString &folder) -> QString {
        if (folder == u"disk"_s)
            return disk.path();
        if (folder != u"tmpfs"_s)
            return folder;
        tmpfs = std::make_unique<QTemporaryDir>(u"/dev/shm/hollowfern-test-XXXXXX"_s);
        return tmpfs->isValid() ? tmpfs->path() : QString();
    };
    runtimeFolder = place(runtimeFolder);
    memoryFolder = place(memoryFolder);
    const auto release = qScopeGuard([] { ISMailComposer::cleanup(); });
    // With the home folder on a tmpfs, the row that expects a refusal for a disk folder would be
    // accepted. The runtime row still runs, since its memory folder is empty.
    if (memoryFolder == disk.path() && ISMailComposer::isMemoryFileSystem(disk.path()))
        QSKIP("the test's home folder is on a tmpfs");
    if (tmpfs && !ISMailComposer::isMemoryFileSystem(tmpfs->path()))
        QSKIP("/dev/shm is not a tmpfs here");
    ISMailComposer::setCandidateFolders(runtimeFolder, memoryFolder);

    QString error;
    QCOMPARE(ISMailComposer::compose({picture(8, 8, Qt::red)}, {u"a.jpg"_s}, &error), sent);
    if (!sent) {
        QCOMPARE(error, qtTrId("IDS_MAIL_NO_PRIVATE_FOLDER"));
        QVERIFY(error != u"IDS_MAIL_NO_PRIVATE_FOLDER"_s); // the table has a text for it
        QCOMPARE(ISMailComposer::attachmentFolder(), QString());
        // Not written anywhere else instead, and the composer never started.
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        // The composer runs detached, so a missing record proves little at once. The wait gives a
        // wrongly started script time to write one.
        QTest::qWait(200);
        QVERIFY(!QFileInfo::exists(m_record));
        return;
    }
    const QString folder = ISMailComposer::attachmentFolder();
    // The runtime folder has precedence, and the memory folder is expected only when no runtime
    // folder is given.
    const QString expectedBase = runtimeFolder.isEmpty() ? memoryFolder : runtimeFolder;
    QCOMPARE(QFileInfo(folder).absolutePath(), expectedBase);
    QVERIFY(!(QFileInfo(folder).permissions() & kGroupAndOther));
    QVERIFY(QFileInfo(recordedArguments().value(1)).absoluteFilePath().startsWith(folder + u'/'));
}

// Run as a child by leftoverOfAKilledProcess: makes an attachment folder in the given runtime
// folder, prints its path and waits to be killed.
static int holdAttachments(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    ISMailComposer::setCandidateFolders(QString::fromLocal8Bit(argv[2]), QString());
    // The program "true" ignores its arguments and exits at once, so compose() succeeds here
    // without the script and without writing a record.
    ISMailComposer::setComposerProgram(QStandardPaths::findExecutable(u"true"_s));
    if (!ISMailComposer::compose({picture(8, 8, Qt::red)}, {u"held.jpg"_s}))
        return 1;
    // Qt::endl flushes the line, which the parent needs while this process is still alive. The
    // event loop then keeps the process, and with it the hold on the folder, until it is killed.
    QTextStream(stdout) << ISMailComposer::attachmentFolder() << Qt::endl;
    return app.exec();
}

int main(int argc, char *argv[])
{
    // This has to come before qExec(), which would take --hold-attachments for an unknown option
    // of its own and refuse to run.
    if (argc == 3 && qstrcmp(argv[1], "--hold-attachments") == 0)
        return holdAttachments(argc, argv);
    ISTestSandbox sandbox;
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    // The tests compare errors with qtTrId(), which returns the bare id when no text is installed.
    // One test explicitly requires a text that differs from its id.
    ISStringTable::install();
    TestISMailComposer tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_ISMailComposer.moc"

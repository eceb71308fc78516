/*
 * Checks the rule of one primary instance per folder, and the drawing of the title-bar button. All
 * the ISSingleInstance objects of a test live in this one process and thread, so a later start
 * reaches the first only while the event loop runs, which is why the tests wait instead of looking
 * at once. In handOver(), a second start passes paths to a first that has already acquired the
 * folder, and the lists that the first emits come back for comparison. The folders are temporary,
 * so no test meets another's lock or socket.
 */
#include "ISTestSandbox.h"

#include "app/ISSingleInstance.h"
#include "platform/ISCurrentUser.h"
#include "platform/ui/MLColoredButton.h"

#include <QApplication>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The path comes back only when all five bytes were written; an empty string means that the file
// could not be made.
QString writeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("photo") == 5 ? path : QString();
}

// The files that a later start handing these paths to a first one brings there.
QList<QStringList> handOver(ISSingleInstance &first, const QString &folder,
                            const QStringList &paths)
{
    // Both spies are attached before the second start exists, so no signal it causes can be
    // missed.
    QSignalSpy handed(&first, &ISSingleInstance::filesHanded);
    QSignalSpy activated(&first, &ISSingleInstance::activationRequested);
    ISSingleInstance second(folder);
    // The marker list equals neither an empty result nor a list of real paths, so a failed
    // hand-over fails the caller's comparison even where no files are expected.
    if (second.acquire(paths) != ISSingleInstance::Result::AnotherRunning ||
        !QTest::qWaitFor([&] { return activated.count() == 1; }))
        return {{u"not handed over"_s}};
    // Some callers expect no list at all, and that can only be told after giving a wrong one time
    // to arrive.
    QTest::qWait(50); // the list follows the activation
    QList<QStringList> lists;
    // One entry per emission: two files in one signal give {{a, b}}, in two signals {{a}, {b}}, so
    // callers also see how the files were grouped.
    for (const QList<QVariant> &arguments : std::as_const(handed))
        lists.append(arguments.at(0).toStringList());
    return lists;
}

} // namespace

// One process per vault, and the title-bar button's colours.
class TestISSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartBringsTheFirstToTheFront();
    void lockOfADeadProcessIsTakenOver();
    void unusableFolderFails();
    void handedFilesAreChecked();
    void otherUsersFilesAreRefused();
    void overlongRequestIsDropped();
    void runtimeFolder_data();
    void runtimeFolder();
    void buttonColours_data();
    void buttonColours();
};

void TestISSingleInstance::secondStartBringsTheFirstToTheFront()
{
    QTemporaryDir folder;
    auto first = std::make_unique<ISSingleInstance>(folder.path());
    QCOMPARE(first->acquire(), ISSingleInstance::Result::Primary);
    QVERIFY(QFile::exists(first->lockFilePath()));
    QSignalSpy activated(first.get(), &ISSingleInstance::activationRequested);

    ISSingleInstance second(folder.path());
    QCOMPARE(second.acquire(), ISSingleInstance::Result::AnotherRunning);
    QVERIFY(!second.isPrimary());
    // The request is handled by the first instance in this same thread, so the count rises only
    // while this macro runs the event loop.
    QTRY_COMPARE(activated.count(), 1);

    // Once the first has ended, the next start runs.
    first.reset();
    // The second object is still alive here, so this also shows that a start which found another
    // running holds nothing that blocks the next one.
    ISSingleInstance third(folder.path());
    QCOMPARE(third.acquire(), ISSingleInstance::Result::Primary);
}

void TestISSingleInstance::lockOfADeadProcessIsTakenOver()
{
    QTemporaryDir folder;
    // Constructing the object takes no lock; it is needed early only to learn where the lock file
    // belongs.
    ISSingleInstance instance(folder.path());
    {
        // The lock file of a process that no longer runs on this machine.
        QFile lock(instance.lockFilePath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Process id, application name and host name, one per line, as QLockFile lays them out.
        // The host must be this machine's, since a process id says nothing about another host, and
        // the id is far above the largest one Linux gives out.
        lock.write("2147483646\nhollowfern\n" + QSysInfo::machineHostName().toUtf8() + '\n');
    }
    QCOMPARE(instance.acquire(), ISSingleInstance::Result::Primary);
}

void TestISSingleInstance::unusableFolderFails()
{
    QTemporaryDir folder;
    // Nothing can be created beneath a regular file, not even by root, so the failure does not
    // depend on who runs the test. It must be told apart from AnotherRunning.
    const QString notAFolder = folder.filePath(u"file"_s);
    QFile file(notAFolder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    ISSingleInstance instance(notAFolder);
    QCOMPARE(instance.acquire(), ISSingleInstance::Result::Failed);
    QVERIFY(!instance.isPrimary());
}

void TestISSingleInstance::handedFilesAreChecked()
{
    QTemporaryDir folder;
    ISSingleInstance first(folder.path());
    QCOMPARE(first.acquire(), ISSingleInstance::Result::Primary);

    QTemporaryDir files;
    const QString photo = writeFile(files.filePath(u"a photo.jpg"_s));
    // The line break would split this name in two if the request were taken apart at line ends.
    const QString other = writeFile(files.filePath(u"b\nline.jpg"_s)); // any name goes through
    const QString linkToPhoto = files.filePath(u"link.jpg"_s);
    QVERIFY(QFile::link(photo, linkToPhoto));
    const QString linkToDevice = files.filePath(u"device.jpg"_s);
    QVERIFY(QFile::link(u"/dev/null"_s, linkToDevice));
    const QString subfolder = files.filePath(u"folder"_s);
    QVERIFY(QDir().mkdir(subfolder));
    QVERIFY(!photo.isEmpty() && !other.isEmpty());

    // Of the seven paths, the folder, the link to a device, the missing file and the device itself
    // fall out. The link to the photo is reported under its own path, not its target's.
    const QList<QStringList> handed =
        handOver(first, folder.path(),
                 {photo, subfolder, linkToDevice, files.filePath(u"gone.jpg"_s), linkToPhoto,
                  u"/dev/zero"_s, other});
    // One list of the regular files, in their order; a link to one is one.
    QCOMPARE(handed, (QList<QStringList>{{photo, linkToPhoto, other}}));

    // A start with nothing acceptable only brings the window to the front.
    QCOMPARE(handOver(first, folder.path(), {subfolder}), QList<QStringList>());
}

void TestISSingleInstance::otherUsersFilesAreRefused()
{
    QTemporaryDir folder;
    ISSingleInstance first(folder.path());
    QCOMPARE(first.acquire(), ISSingleInstance::Result::Primary);
    QTemporaryDir files;
    const QString mine = writeFile(files.filePath(u"mine.jpg"_s));
    QVERIFY(!mine.isEmpty());

    // Judged by the owner's user id, whatever the permissions let this process read.
    if (::geteuid() == 0) {
        // Only root can give a file away, so this part runs for root alone; root could read the
        // file anyway, which leaves the owner as the one ground for refusing it.
        const QString theirs = writeFile(files.filePath(u"theirs.jpg"_s));
        QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        QCOMPARE(handOver(first, folder.path(), {theirs, mine}), (QList<QStringList>{{mine}}));
    }
    // Raising the expected owner by one makes the test's own file a stranger's, which covers runs
    // without root. It comes last because the setting stays on `first`.
    first.setFileOwner(ISCurrentUser::userID() + 1);
    QCOMPARE(handOver(first, folder.path(), {mine}), QList<QStringList>());
}

void TestISSingleInstance::overlongRequestIsDropped()
{
    QTemporaryDir folder;
    ISSingleInstance first(folder.path());
    QCOMPARE(first.acquire(), ISSingleInstance::Result::Primary);
    QSignalSpy handed(&first, &ISSingleInstance::filesHanded);
    QLocalSocket socket;
    // A bare socket is used because acquire() would build a proper request.
    socket.connectToServer(first.serverPath());
    QVERIFY(socket.waitForConnected(2000));
    // 6 + 65536 = 65542 bytes in one request. That the first instance hangs up is the sign that it
    // gave up on it, so the spy is read only after the disconnection.
    socket.write("open /" + QByteArray(64 * 1024, 'a'));
    QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(handed.count(), 0);

    // The next start is heard as before.
    QTemporaryDir files;
    const QString photo = writeFile(files.filePath(u"a.jpg"_s));
    QCOMPARE(handOver(first, folder.path(), {photo}), (QList<QStringList>{{photo}}));
}

void TestISSingleInstance::runtimeFolder_data()
{
    QTest::addColumn<QByteArray>("runtime");
    QTest::addColumn<bool>("inRuntime");
    // Taken from the environment while the rows are built, so the variable must hold an absolute
    // path when the test starts.
    QTest::newRow("XDG_RUNTIME_DIR") << qgetenv("XDG_RUNTIME_DIR") << true;
    QTest::newRow("unset") << QByteArray() << false;
    QTest::newRow("relative") << QByteArray("run") << false;
}

void TestISSingleInstance::runtimeFolder()
{
    QFETCH(QByteArray, runtime);
    QFETCH(bool, inRuntime);

    const QByteArray kept = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime);
    const QString folder = ISSingleInstance::runtimeFolder();
    // Put back before the first comparison, because a failing QCOMPARE leaves the function at once
    // and later tests would run with the changed value.
    qputenv("XDG_RUNTIME_DIR", kept);
    const QString expected =
        inRuntime ? QString::fromLocal8Bit(runtime) + u"/org.hollowfern.Hollowfern"_s
                  : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        u"/org.hollowfern.Hollowfern"_s;
    QCOMPARE(folder, expected);
    // Made, private to the user.
    QFileInfo info(folder);
    QVERIFY(info.isDir());
    // In QFileDevice's permission flags 0x0070 covers the group and 0x0007 everyone else; the
    // owner's bits are not looked at.
    QCOMPARE(int(info.permissions() & 0x0077), 0);
}

void TestISSingleInstance::buttonColours_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<QColor>("disabledColour");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("fill");

    const QColor blue(55, 123, 221);
    const QColor grey = QColor::fromRgbF(0.53f, 0.53f, 0.53f);
    QTest::newRow("enabled") << true << false << grey << QColor(Qt::white) << blue;
    QTest::newRow("pressed") << true << true << grey << QColor(Qt::white) << QColor(Qt::darkGray);
    QTest::newRow("disabled") << false << false << grey << grey << blue;
    // An invalid QColor means that no disabled colour was set, and the text falls back to dark
    // grey. The fill stays blue in both disabled rows; only pressing changes it.
    QTest::newRow("disabled, no colour")
        << false << false << QColor() << QColor(Qt::darkGray) << blue;
}

void TestISSingleInstance::buttonColours()
{
    QFETCH(bool, enabled);
    QFETCH(bool, pressed);
    QFETCH(QColor, disabledColour);
    QFETCH(QColor, text);
    QFETCH(QColor, fill);

    MLColoredButton button(u"Lock"_s);
    button.setTextColor(Qt::white);
    button.setDisableTextColor(disabledColour);
    button.setBackgroundColor(QColor(55, 123, 221));
    button.setEnabled(enabled);
    // Gives the pressed look without a click, so no event has to be sent.
    button.setDown(pressed);
    QCOMPARE(button.currentTextColor(), text);
    QCOMPARE(button.currentFillColor(), fill);

    // The fill shows inside the rounded edge; the corner stays clear.
    button.resize(80, 24);
    const QImage image = button.grab().toImage();
    // Column 40 is the middle of the 80 pixels and row 2 lies just under the top edge, above the
    // label, so the text cannot disturb the sample.
    QCOMPARE(QColor(image.pixel(40, 2)).rgb(), fill.rgb());
    QVERIFY(QColor(image.pixel(0, 0)).rgb() != fill.rgb());
}

HF_WIDGETTEST_MAIN(TestISSingleInstance)
#include "tst_ISSingleInstance.moc"

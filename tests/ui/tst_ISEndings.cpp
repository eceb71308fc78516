/*
 * Starts the test binary again as a child process that runs the real application, ends that child
 * with a signal and expects a normal exit with code 0. main() picks the role from the first
 * argument, and without a child argument it runs the tests. A line on the child's standard output
 * tells the parent that the child is ready for its signal. The sandbox has to exist before a child
 * starts. Once the child is gone, the parent inspects what is left: the mail folder, the
 * single-instance claim and the stored album.
 */
#include "ISTestSandbox.h"
#include "app/ISAppDelegate.h"
#include "app/ISLaunch.h"
#include "app/ISSingleInstance.h"
#include "catalogue/ISAlbum.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISStoreStack.h"
#include "platform/ISMailComposer.h"
#include "vault/ISUserManager.h"

#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <csignal>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// main() has to match these before QTest::qExec() sees them, which would stop at them as unknown
// options.
constexpr char kChildArgument[] = "--run-application";
constexpr char kAlertChildArgument[] = "--run-application-to-alert";
const QString kAlbumID = u"PENDING-ALBUM"_s;

// The child: the real application, with an album made but not saved and a photo prepared for
// mail; it says where that photo is and waits to be ended.
int runChild(int argc, char *argv[])
{
    QApplication application(argc, argv);
    return ISLaunch::run(application, [](ISAppDelegate &delegate, ISWindow &) {
        ISManagedObjectContext *main = delegate.managedObjectContext();
        ISAlbum *album = main ? main->insertNewObject<ISAlbum>() : nullptr;
        if (album) {
            // Nothing here saves the context, so the parent finds this ID in the store later only
            // if ending the child saved it.
            album->setAlbumID(kAlbumID);
            album->setAlbumName(u"Unsaved"_s);
        }
        // The standard command true ignores its arguments and exits with 0, so no mail program is
        // needed.
        ISMailComposer::setComposerProgram(u"true"_s);
        QImage photo(4, 4, QImage::Format_RGB32);
        photo.fill(Qt::red);
        const bool prepared = ISMailComposer::compose({photo}, {u"a.jpg"_s});
        // The failure text lets the parent stop at its folder check and show the reason, instead
        // of waiting 20 seconds for a line.
        std::printf("%s\n", prepared && album ? qPrintable(ISMailComposer::attachmentFolder())
                                              : "not ready");
        // Output to a pipe is buffered, so without the flush the line would stay in the child
        // while the parent waits.
        std::fflush(stdout);
    });
}

// The child for a start that shows an alert: the real application, which says when the alert is
// up and waits there to be ended.
int runAlertChild(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // A timer also fires inside a modal dialog's own event loop, so the alert is noticed while
    // run() has not yet returned.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        if (qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            poll.stop();
            std::printf("alert\n");
            std::fflush(stdout);
        }
    });
    poll.start(50);
    return ISLaunch::run(application);
}

} // namespace

class TestISEndings : public QObject
{
    Q_OBJECT

private slots:
    void signalEndsLikeQuit_data();
    void signalEndsLikeQuit();
    void signalEndsStartAlert_data();
    void signalEndsStartAlert();
};

void TestISEndings::signalEndsLikeQuit_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestISEndings::signalEndsLikeQuit()
{
    QFETCH(int, signalNumber);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildArgument)});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 20000);
    const QString folder = QString::fromLocal8Bit(child.readLine()).trimmed();
    // The folder must exist before the signal, or finding it gone afterwards would prove nothing.
    QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));

    QCOMPARE(::kill(pid_t(child.processId()), signalNumber), 0);
    QVERIFY(child.waitForFinished(20000));
    // A signal left to its default action kills the process, which QProcess reports as CrashExit.
    // NormalExit shows that the child handled it.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    // The quit-time save ran, the photo for mail is gone, and the vault is free again.
    QVERIFY(!QFileInfo::exists(folder));
    ISSingleInstance instance(ISSingleInstance::runtimeFolder());
    QCOMPARE(instance.acquire(), ISSingleInstance::Result::Primary);
    // A new stack reads the child's files. The count must be 1, so a lost album and a doubled one
    // both fail.
    ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                       ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *context = stack.managedObjectContext();
    QVERIFY(context);
    QCOMPARE(ISDataCenter::sharedISDataCenter()->queryAlbums(kAlbumID, context).size(), 1);
}

void TestISEndings::signalEndsStartAlert_data()
{
    QTest::addColumn<QString>("damaged"); // a file of the vault, written over with noise
    QTest::newRow("damaged catalogue")
        << QDir(ISUserManager::databaseFilesDirectory())
               .filePath(QString::fromUtf16(ISPersistentStoreCoordinator::kStoreFileName));
    QTest::newRow("damaged key file") << ISUserManager::userStorage(u"Hollowfern.USD"_s);
}

void TestISEndings::signalEndsStartAlert()
{
    QFETCH(QString, damaged);
    // The test functions share one sandbox, so files left by an earlier row or test must not
    // decide which alert appears.
    QDir(ISUserManager::databaseFilesDirectory()).removeRecursively();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir().mkpath(QFileInfo(damaged).absolutePath());
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray(4096, '\x5a')) == 4096);
    file.close();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kAlertChildArgument)});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 20000);
    QCOMPARE(child.readLine().trimmed(), QByteArray("alert"));

    QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    ISSingleInstance instance(ISSingleInstance::runtimeFolder());
    QCOMPARE(instance.acquire(), ISSingleInstance::Result::Primary);
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], kAlertChildArgument) == 0)
        return runAlertChild(argc, argv);
    // The child runs in the parent's sandbox, which it inherits through the environment.
    if (argc > 1 && qstrcmp(argv[1], kChildArgument) == 0)
        return runChild(argc, argv);
    // Made after the child branches, so a child does not set up a sandbox of its own.
    ISTestSandbox sandbox;
    QApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    ISStringTable::install();
    TestISEndings tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_ISEndings.moc"

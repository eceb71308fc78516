/*
 * Checks the way of files from a second start of the application to an import in the first. The
 * second process hands its paths to ISSingleInstance, whose signal passes them to the window; the
 * window keeps them while locked and offers them after an unlock. Start builds delegate and window
 * for each test, while the registered user is made once and shared. Counting the files in the
 * vault folder shows whether an import took place.
 */
#include "ISTestSandbox.h"

#include "app/GuideWindowController.h"
#include "app/ISAppDelegate.h"
#include "app/ISSingleInstance.h"
#include "app/ISWindow.h"
#include "library/ui/ISLibraryController.h"
#include "library/ui/ISLibraryViewController.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISLockViewController.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"fern-open-42"_s;

// The application as main() puts it together, on the lock screen of a vault with a password.
struct Start
{
    Start()
    {
        // Takes the user from disk again, as a new process would.
        ISUserManager::sharedISUserManager().reload();
        // Errors go to the test's log, so no dialog appears that would wait for an answer.
        delegate.setErrorPresenter([](const ISError &error) {
            qWarning("unexpected error: %s", qPrintable(error.description));
            return false;
        });
        delegate.setWindow(&window);
        window.setWindowDelegate(&delegate);
        window.show();
        delegate.applicationDidFinishLaunching();
    }
    // Runs before the members are destroyed, so the window no longer refers to the delegate by
    // then.
    ~Start() { window.setWindowDelegate(nullptr); }

    ISLibraryViewController *library() const
    {
        return window.libraryController()->libraryViewController();
    }
    // Types the password as a user would and waits until the fade is over too, so that the next
    // step meets a settled window. False if that takes too long.
    bool unlock()
    {
        QLineEdit *field = window.lockViewController()->passwordField();
        field->clear();
        QTest::keyClicks(field, kPassword);
        QTest::keyClick(field, Qt::Key_Return);
        return QTest::qWaitFor([this] {
            return window.viewIndex() == ISWindow::LibraryView && !window.isLocked() &&
                   !window.isFading();
        });
    }
    bool lock()
    {
        window.lock();
        return QTest::qWaitFor([this] { return window.isLocked() && !window.isFading(); });
    }

    ISAppDelegate delegate;
    ISWindow window;
};

// Returns an empty path if the image cannot be saved; callers check for that before going on.
QString writePhoto(const QString &name, Qt::GlobalColor colour)
{
    const QString folder = QDir::home().filePath(u"Pictures"_s);
    QDir().mkpath(folder);
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir(folder).filePath(name);
    return image.save(path, "JPEG") ? path : QString();
}

qsizetype photosInVault()
{
    // Counts files on disk and not catalogue entries. A folder that does not exist counts as 0, as
    // after init().
    return QDir(ISUserManager::encryptedFileDirectory()).entryList(QDir::Files).size();
}

// Found by role, so the button's wording and language do not matter; null if the alert has no such
// button.
QPushButton *button(QMessageBox *alert, QMessageBox::ButtonRole role)
{
    for (QAbstractButton *candidate : alert->buttons())
        if (alert->buttonRole(candidate) == role)
            return qobject_cast<QPushButton *>(candidate);
    return nullptr;
}

} // namespace

// "Open With Hollowfern": files given to a start reach the running Hollowfern and are offered
// for import once the vault is unlocked.
class TestISOpenWith : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void secondStartHandsItsPhotosOver();
    void lockKeepsTheOfferForTheNextUnlock();
};

void TestISOpenWith::initTestCase()
{
    ISVaultConfig::reset();
    GuideWindowController::setShowGuide(false);
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    // Registered once for all tests: init() clears the vault folder only, and the password keeps
    // working.
    QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword));
}

void TestISOpenWith::init()
{
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
}

void TestISOpenWith::secondStartHandsItsPhotosOver()
{
    const QString red = writePhoto(u"red.jpg"_s, Qt::red);
    const QString blue = writePhoto(u"blue.jpg"_s, Qt::blue);
    QVERIFY(!red.isEmpty() && !blue.isEmpty());

    Start start;
    QCOMPARE(start.window.viewIndex(), qint64(ISWindow::LockView));
    // Must be the primary before the second process starts, or that process would find no one to
    // hand its files to.
    ISSingleInstance instance(ISSingleInstance::runtimeFolder());
    QCOMPARE(instance.acquire(), ISSingleInstance::Result::Primary);
    // Start does not make this connection, so it is made here.
    QObject::connect(&instance, &ISSingleInstance::filesHanded, &start.window,
                     &ISWindow::openFiles);
    QSignalSpy handed(&instance, &ISSingleInstance::filesHanded);

    // The second start, as the file manager's Open With runs it; it ends at once.
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QStringLiteral(HF_APPLICATION), {red, blue});
    // Polled with the event loop running, because this same process has to receive the files. A
    // blocking wait would keep it from answering.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE(handed.count(), 1);
    QCOMPARE(handed.at(0).at(0).toStringList(), (QStringList{red, blue}));

    // Nothing is offered, let alone imported, while the vault is locked.
    QTest::qWait(100);
    QVERIFY(!start.window.openFilesAlert());
    QCOMPARE(photosInVault(), 0);

    QVERIFY(start.unlock());
    QTRY_VERIFY(start.window.openFilesAlert());
    QMessageBox *offer = start.window.openFilesAlert();
    // The number picks the plural form, so the text also proves that both files were counted.
    QCOMPARE(offer->text(), qtTrId("IDS_OPEN_FILES_OFFER", 2));
    QCOMPARE(offer->windowModality(), Qt::WindowModal);
    button(offer, QMessageBox::AcceptRole)->click();

    // One import of both, ended with the usual question about the originals.
    QTRY_VERIFY_WITH_TIMEOUT(start.library()->finishAlert(), 20000);
    QCOMPARE(start.library()->finishAlert()->text(), qtTrId("IDS_FINISH_NOTIFICATION").arg(2));
    QCOMPARE(start.library()->importedResult().size(), 2);
    QCOMPARE(photosInVault(), 2);
    // Escape answers the question without touching the originals, which the check below confirms.
    QTest::keyClick(start.library()->finishAlert(), Qt::Key_Escape);
    QTRY_VERIFY(!start.library()->finishAlert());
    QVERIFY(QFile::exists(red) && QFile::exists(blue));
    QVERIFY(!start.window.openFilesAlert());
}

void TestISOpenWith::lockKeepsTheOfferForTheNextUnlock()
{
    const QString green = writePhoto(u"green.jpg"_s, Qt::green);
    QVERIFY(!green.isEmpty());
    Start start;
    QVERIFY(start.unlock());

    // Open while unlocked: offered at once. Not a photo type: not offered.
    const QString text = QDir::home().filePath(u"notes.txt"_s);
    QFile notes(text);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a photo");
    notes.close();
    // Two files are given, yet the offer counts one: the text file is left out.
    start.window.openFiles({green, text});
    QTRY_VERIFY(start.window.openFilesAlert());
    QCOMPARE(start.window.openFilesAlert()->text(), qtTrId("IDS_OPEN_FILES_OFFER", 1));

    // A lock ends the offer without importing; the next unlock offers the file again.
    QVERIFY(start.lock());
    QTRY_VERIFY(!start.window.openFilesAlert());
    // The offer closed because of the lock, which must not count as accepting it.
    QCOMPARE(photosInVault(), 0);
    QVERIFY(start.unlock());
    QTRY_VERIFY(start.window.openFilesAlert());
    QCOMPARE(start.window.openFilesAlert()->text(), qtTrId("IDS_OPEN_FILES_OFFER", 1));

    // Cancel drops them.
    button(start.window.openFilesAlert(), QMessageBox::RejectRole)->click();
    QTRY_VERIFY(!start.window.openFilesAlert());
    // An absence cannot be waited for, so half a second is allowed for a late offer or import to
    // show itself.
    QTest::qWait(500);
    QVERIFY(!start.window.openFilesAlert());
    QVERIFY(!start.library()->isImporting());
    QCOMPARE(photosInVault(), 0);
}

HF_WIDGETTEST_MAIN(TestISOpenWith)
#include "tst_ISOpenWith.moc"

/*
 * Runs the application as a user would, with a real window, catalogue, key file and vault folder
 * on disk. A Start builds the delegate and the window and tears them down at its end, so one Start
 * after another stands for quitting and starting again, with the files carrying the state across.
 * initTestCase() empties the application files folder and the vault folder, and each later test
 * empties them again before it makes its own vault. Password checks and key making run off the
 * main thread, so the steps wait for a condition instead of reading the result straight after a
 * key press.
 */
#include "ISTestSandbox.h"

#include "app/GuideWindowController.h"
#include "app/ISAppDelegate.h"
#include "app/ISWindow.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISPhotoFile.h"
#include "library/ISThumbnailLoader.h"
#include "library/ui/ISImageBrowserView.h"
#include "library/ui/ISLibraryController.h"
#include "library/ui/ISLibraryViewController.h"
#include "operations/ISBatchProcessController.h"
#include "operations/ISImportController.h"
#include "operations/ISImportControllerDelegate.h"
#include "platform/ui/MLColoredButton.h"
#include "platform/ui/MMSpinnerView.h"
#include "vault/ISCipher.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISMediaKey.h"
#include "vault/ISUserManager.h"
#include "vault/ISUserSetting.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISChangePasswordWindowController.h"
#include "vault/ui/ISLockViewController.h"
#include "vault/ui/ISPasswordController.h"
#include "vault/ui/ISPasswordWindowController.h"
#include "vault/ui/ISWizardController.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Six characters long; userPath() uses the first five as an entry that is too short to unlock
// with.
const QString kFirstPassword = u"abc123"_s;
const QString kNewPassword = u"fern-2024"_s;

// Records what the re-entry dialog answers.
class PasswordAnswers : public ISPasswordControllerDelegate
{
public:
    void passwordCorrect(ISPasswordController *controller) override
    {
        correctTags.append(controller->passwordTag());
    }
    void passwordCancel(ISPasswordController *controller) override
    {
        cancelTags.append(controller->passwordTag());
    }
    // Lists and not flags, so that a callback that comes twice, or with the tag of another
    // request, shows up in the comparison.
    QList<qint64> correctTags;
    QList<qint64> cancelTags;
};

// One start of the application in this process: a delegate and its window, as main() makes
// them, with every error the store would present recorded instead.
// With recordErrors off, the alerts are the real ones.
struct Start
{
    explicit Start(bool recordErrors = true)
    {
        // The user manager is one object for the whole process, so it reloads here, as a new
        // process would begin with nothing in memory.
        ISUserManager::sharedISUserManager().reload();
        delegate = std::make_unique<ISAppDelegate>();
        window = std::make_unique<ISWindow>();
        delegate->setWindow(window.get());
        window->setWindowDelegate(delegate.get());
        // Set before applicationDidFinishLaunching(), so that errors met while launching are
        // caught too. The lambda holds this Start's address; a Start therefore stays where it was
        // made and is neither copied nor moved.
        if (recordErrors)
            delegate->setErrorPresenter([this](const ISError &error) {
                errors.append(error);
                return false;
            });
        window->move(120, 80);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Comes last: by now the window and the delegate know each other and the window is shown.
        delegate->applicationDidFinishLaunching();
    }
    ~Start()
    {
        // The window holds a plain pointer to the delegate, so the link is cut first, then the
        // window goes, then the delegate. Left to the members' own destruction, errors would go
        // first, while the presenter could still append to it.
        window->setWindowDelegate(nullptr);
        window.reset();
        delegate.reset();
    }

    std::unique_ptr<ISAppDelegate> delegate;
    std::unique_ptr<ISWindow> window;
    QList<ISError> errors;
};

QString keyFilePath()
{
    return QDir(ISUserManager::applicationFilesDirectory()).filePath(u"Hollowfern.USD"_s);
}

QByteArray readFile(const QString &path)
{
    // A file that is missing or cannot be opened gives the same empty result as an empty one.
    // Comparing two results therefore proves something only when one of them is known to hold
    // bytes.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the folders above the file as needed, so callers can name a folder that does not
    // exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A small JPEG of its own colour.
QByteArray jpeg(QColor colour)
{
    // A single even colour passes through JPEG and scaling almost unchanged, so a test can
    // recognise the photo by one pixel of its thumbnail.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The import ends through this callback, not with the return of import(); importFiles() polls the
// flag.
class ImportDone : public ISImportControllerDelegate
{
public:
    void importFinished(ISImportController *) override { finished = true; }
    bool finished = false;
};

// Imports the files, as a drop on the library does, and waits for the end.
bool importFiles(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    // Declared before the controller, so that it is destroyed after it and the delegate pointer
    // stays valid as long as the controller lives.
    ImportDone done;
    ISImportController import;
    import.setDelegate(&done);
    import.import(urls, false);
    // Gives false when the wait runs out before the import has ended. The result says nothing
    // about how many files were taken in, so callers check the records.
    return QTest::qWaitFor([&done] { return done.finished; });
}

QList<const ISPhotoFile *> photoRecords()
{
    // Stays empty when the data center has no context, as after a Start has closed.
    QList<const ISPhotoFile *> records;
    if (ISManagedObjectContext *main =
            ISDataCenter::sharedISDataCenter()->mainManagedObjectContext())
        for (const ISPhotoFile *record : main->fetch<ISPhotoFile>())
            records.append(record);
    // The order by display name makes indexes dependable: in userPath() "a red one" is at 0 and "b
    // blue one" at 1.
    std::sort(records.begin(), records.end(), [](const ISPhotoFile *a, const ISPhotoFile *b) {
        return a->fileDisplayName() < b->fileDisplayName();
    });
    return records;
}

// The export command's run on its thread into the folder, as the folder panel answers it.
class ExportWindow : public ISBatchProcessWindow
{
public:
    explicit ExportWindow(QString folder) : m_folder(std::move(folder)) {}
    void chooseExportFolder(std::function<void(const QString &)> chosen) override
    {
        // Answers within the call itself, so the export goes ahead with no panel to click through.
        chosen(m_folder);
    }

private:
    QString m_folder;
};

class ExportDone : public ISBatchProcessControllerDelegate
{
public:
    void processFinished(ISBatchProcessController *, int, const ISBatchProcessed &done) override
    {
        // The exported items as the controller reports them; the tests check their number and then
        // read the files themselves.
        exported = done.items;
        finished = true;
    }
    QStringList exported;
    bool finished = false;
};

QStringList exportPhotos(const QStringList &fileIDs, const QString &folder)
{
    ExportDone done;
    ISBatchProcessController controller(&done);
    controller.batchProcess(fileIDs, ISBatchProcessController::ExportFiles,
                            std::make_unique<ExportWindow>(folder));
    // A run that does not end in time gives an empty list, so the callers' check of the size fails
    // instead of hanging.
    if (!QTest::qWaitFor([&done] { return done.finished; }))
        return {};
    return done.exported;
}

bool libraryShowing(const ISWindow &window)
{
    // True only after the fade. While the library fades in, viewIndex() already says LibraryView
    // but isLocked() still holds, as userPath() checks step by step.
    return window.viewIndex() == ISWindow::LibraryView && !window.isLocked() &&
           window.libraryController()->isVisible() && !window.lockViewController()->isVisible();
}

bool lockShowing(const ISWindow &window)
{
    // The reverse of libraryShowing(). On locking, viewIndex() and isLocked() change at once, so
    // it is the two visibility checks that hold this back until the fade is over.
    return window.viewIndex() == ISWindow::LockView && window.isLocked() &&
           window.lockViewController()->isVisible() && !window.libraryController()->isVisible();
}

} // namespace

class TestISAppEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void userPath();
    void damagedKeyFileIsKeptAndTold_data();
    void damagedKeyFileIsKeptAndTold();
    void lostKeyFileOpensWithTheVaultsPassword();
    void newVaultOnlyBesideTheOldOne();

private:
    // Types the password on the lock screen and presses Return.
    static void typeOnLockScreen(ISWindow &window, const QString &password);
    // Waits until the fade to the library has ended.
    static bool unlock(ISWindow &window, const QString &password);
};

void TestISAppEndToEnd::initTestCase()
{
    ISVaultConfig::reset();
    // Keeps the guide sheet from opening over the window at each Start and taking the focus the
    // tests type into.
    GuideWindowController::setShowGuide(false);
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
}

void TestISAppEndToEnd::typeOnLockScreen(ISWindow &window, const QString &password)
{
    QLineEdit *field = window.lockViewController()->passwordField();
    // A refused password stays in the field, so without this the next one would be typed onto its
    // end. The function returns while the check is still running; callers wait for the verdict.
    field->clear();
    QTest::keyClicks(field, password);
    QTest::keyClick(field, Qt::Key_Return);
}

bool TestISAppEndToEnd::unlock(ISWindow &window, const QString &password)
{
    // Waits twice, for the verdict and then for the fade. A wrong password leaves the view at
    // LockView, so the function returns false right after the verdict and does not sit out the
    // second wait.
    typeOnLockScreen(window, password);
    // The check runs off the main thread; the fade starts with its verdict.
    if (!QTest::qWaitFor([&window] { return !window.lockViewController()->isChecking(); }) ||
        window.viewIndex() != ISWindow::LibraryView)
        return false;
    return QTest::qWaitFor([&window] { return libraryShowing(window); });
}

// One long test, because each step starts from what the last one left: the password set in the
// wizard opens the second start, the photos imported there are exported, and their stored bytes
// are compared again after the password change.
void TestISAppEndToEnd::userPath()
{
    QVERIFY(!QFile::exists(keyFilePath()));

    // First start: the wizard.
    {
        // The block ends this Start before the second one begins, so there is only one window and
        // one delegate at a time.
        Start first;
        QVERIFY(QTest::qWaitForWindowExposed(first.window.get()));
        QVERIFY(first.errors.isEmpty());
        // The catalogue is open while the wizard still shows, before there is any password.
        QVERIFY(ISDataCenter::sharedISDataCenter()->mainManagedObjectContext());
        ISWindow &window = *first.window;
        // QCOMPARE wants the same type on both sides, hence the cast of the enum value.
        QCOMPARE(window.viewIndex(), qint64(ISWindow::WizardView));
        QVERIFY(window.isLocked());
        QVERIFY(window.wizardController()->isVisible());
        QVERIFY(!window.lockViewController());
        QVERIFY(!window.lockButn()->isVisible());
        QVERIFY(!window.importButn()->isVisible());

        ISWizardController *wizard = window.wizardController();
        QTest::keyClicks(wizard->securePasswordField(), kFirstPassword);
        QTest::keyClick(wizard->securePasswordField(), Qt::Key_Tab);
        QTest::keyClicks(wizard->secureConfirmPasswordField(), kFirstPassword);
        QTest::keyClick(wizard->secureConfirmPasswordField(), Qt::Key_Return);

        // The vault's key is made and wrapped off the main thread, behind the spinner.
        QVERIFY(wizard->isBusy());
        QTRY_VERIFY(libraryShowing(window));
        QVERIFY(!wizard->isVisible());
        QVERIFY(window.lockButn()->isVisible());
        QVERIFY(window.importButn()->isVisible());
        QVERIFY(QFile::exists(keyFilePath()));
        QVERIFY(ISUserManager::isRegistered());

        // Watched before the window closes: closing it must lead to the end of the application,
        // and exactly once.
        QSignalSpy terminated(first.delegate.get(), &ISAppDelegate::terminateNow);
        QVERIFY(window.close());
        QCOMPARE(terminated.count(), 1);
    }
    // The data center keeps no context of a closed start.
    QVERIFY(!ISDataCenter::sharedISDataCenter()->mainManagedObjectContext());

    // Second start: the lock screen with an empty focused field; the library exists, hidden.
    Start second;
    // This Start lasts to the end of the test, so the later steps share its window, its password
    // field and its shake animation.
    ISWindow &window = *second.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(second.errors.isEmpty());
    QVERIFY(lockShowing(window));
    QVERIFY(window.libraryController());
    QVERIFY(!window.wizardController());
    QLineEdit *field = window.lockViewController()->passwordField();
    QPushButton *unlockButton = window.lockViewController()->unlockButn();
    QVERIFY(field->text().isEmpty());
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QVERIFY(!window.lockButn()->isVisible());

    // Five characters keep Unlock disabled.
    QTest::keyClicks(field, kFirstPassword.left(5));
    QVERIFY(!unlockButton->isEnabled());
    // Return is a second way to submit, so it must be refused as well: with "abc12" in the field
    // nothing may happen.
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(lockShowing(window));

    // A wrong password shakes the window, which ends where it started.
    const QPoint start = window.pos();
    typeOnLockScreen(window, u"wrong-password"_s);
    // The key press returns before the password has been checked, so the verdict cannot be read
    // yet.
    QVERIFY(window.lockViewController()->isChecking());
    QTRY_VERIFY(window.findChild<QPropertyAnimation *>(u"ISShakeAnimation"_s));
    auto *shake = window.findChild<QPropertyAnimation *>(u"ISShakeAnimation"_s);
    QVERIFY(shake);
    QCOMPARE(shake->targetObject(), &window);
    // It moves 1 % of the width to either side of where it stood, and back.
    const int dx = qRound(window.frameGeometry().width() * 0.01);
    // With a difference of 0 the three positions below would fall together and the comparison
    // would show no movement. A frame 1000 wide gives 10, so a window at x 120 visits 110, 120 and
    // 130.
    QVERIFY(dx > 0);
    QSet<int> shakeXs;
    for (const QVariantAnimation::KeyValue &key : shake->keyValues()) {
        // The shake runs sideways only: each key position keeps the height at which the window
        // stood.
        QCOMPARE(key.second.toPoint().y(), start.y());
        shakeXs.insert(key.second.toPoint().x());
    }
    QCOMPARE(shakeXs, QSet<int>({start.x() - dx, start.x(), start.x() + dx}));
    QCOMPARE(shake->keyValueAt(1.0).toPoint(), start);
    // The animation advances with the event loop, which does not run between finding it and this
    // line, so its end is not missed.
    QSignalSpy shaken(shake, &QAbstractAnimation::finished);
    QTRY_COMPARE(shaken.count(), 1);
    QCOMPARE(window.pos(), start);
    QVERIFY(lockShowing(window));
    QCOMPARE(field->text(), u"wrong-password"_s);

    // Until then the photos cannot be read: the vault's key is not at hand.
    QVERIFY(!ISMediaKey::isInstalled());
    QVERIFY(!ISMediaKey::current());

    // The right one fades to the library; the vault stays locked until the fade ends.
    typeOnLockScreen(window, kFirstPassword);
    QTRY_COMPARE(window.viewIndex(), qint64(ISWindow::LibraryView));
    // The view index has changed with the verdict while the vault still counts as locked;
    // libraryShowing() turns true only after both have settled.
    QVERIFY(window.isLocked());
    QVERIFY(window.isFading());
    QVERIFY(!window.lockButn()->isVisible());
    QTRY_VERIFY(libraryShowing(window));
    QVERIFY(window.lockButn()->isVisible());
    QVERIFY(ISMediaKey::isInstalled());

    // Two photos imported, under the vault's key: the configured media key opens neither.
    const QString camera = QDir::home().filePath(u"camera"_s);
    // The bytes written to the camera folder are kept, to be compared with what is stored,
    // deciphered and exported.
    const QByteArray red = jpeg(Qt::red);
    const QByteArray blue = jpeg(Qt::blue);
    QVERIFY(writeFile(camera + u"/a red one.jpg"_s, red));
    QVERIFY(writeFile(camera + u"/b blue one.jpg"_s, blue));
    // Dropped on the window with a text file, which is left out; the grid shows them at once
    // and the end asks about the originals, which Cancel keeps.
    QVERIFY(writeFile(camera + u"/notes.txt"_s, "words"));
    ISLibraryViewController *library = window.libraryController()->libraryViewController();
    {
        // The events only point to this data and do not own it, so it has to outlive both of them.
        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(camera + u"/a red one.jpg"_s),
                         QUrl::fromLocalFile(camera + u"/b blue one.jpg"_s),
                         QUrl::fromLocalFile(camera + u"/notes.txt"_s)});
        const QPointF centre = QRectF(window.rect()).center();
        QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &dropped, Qt::LeftButton,
                              Qt::NoModifier);
        // As in a real drag, the window is asked on entry first; only an accepted entry lets a
        // drop follow.
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(centre, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        QVERIFY(drop.isAccepted());
    }
    QTRY_VERIFY(library->finishAlert());
    // Three files were dropped and two count: the text file was left out.
    QCOMPARE(library->mediaArrayController()->count(), 2);
    QCOMPARE(library->finishAlert()->text(), qtTrId("IDS_FINISH_NOTIFICATION").arg(2));
    QTest::keyClick(library->finishAlert(), Qt::Key_Escape);
    QTRY_VERIFY(!library->finishAlert());
    // The offscreen platform gives activation back to no window once a dialog has gone.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(QFile::exists(camera + u"/a red one.jpg"_s));
    const QList<const ISPhotoFile *> records = photoRecords();
    QCOMPARE(records.size(), qsizetype(2));
    QStringList fileIDs;
    QList<QByteArray> storedBefore;
    for (const ISPhotoFile *record : records) {
        fileIDs.append(record->fileID());
        // Copied into storedBefore first, because the bytes are handed to decryptWithKey() next
        // and then compared with the photos. The stored form is needed again after the password
        // change.
        QByteArray payload = readFile(record->filePath());
        storedBefore.append(payload);
        // Passes when the configured key is refused, and also when deciphering goes through but
        // gives neither photo.
        QVERIFY(!ISCipher::decryptWithKey(payload, ISVaultConfig::defaultMediaKeyText()) ||
                (payload != red && payload != blue));
        // Sealed, both files, and so recorded.
        QVERIFY(storedBefore.constLast().startsWith("HFSEALED"));
        QCOMPARE(record->fileFormat(), int(ISMediaCipher::Sealed));
        QCOMPARE(record->fileThumbnailFormat(), int(ISMediaCipher::Sealed));
    }
    // Index 0 is the red photo thanks to the sorting in photoRecords().
    QCOMPARE(*ISMediaObject::photoObject(*records.at(0)).payloadData(), red);
    // Exported, deciphered, byte for byte.
    const QString exportFolder = QDir::home().filePath(u"exported"_s);
    QVERIFY(QDir().mkpath(exportFolder));
    QStringList exported = exportPhotos(fileIDs, exportFolder);
    QCOMPARE(exported.size(), qsizetype(2));
    QCOMPARE(readFile(exportFolder + u"/a red one.jpg"_s), red);
    QCOMPARE(readFile(exportFolder + u"/b blue one.jpg"_s), blue);

    // Lock returns to the lock screen: the buttons go at once, the fade follows.
    window.lockButn()->click();
    QCOMPARE(window.viewIndex(), qint64(ISWindow::LockView));
    QVERIFY(window.isLocked());
    QVERIFY(!window.lockButn()->isVisible());
    QTRY_VERIFY(lockShowing(window));
    // After a lock the field comes back empty, whereas a refused password had stayed in it.
    QVERIFY(field->text().isEmpty());
    QTRY_COMPARE(QApplication::focusWidget(), field);

    // With lock-on-minimise on, minimising locks at once, without a fade.
    QVERIFY(unlock(window, kFirstPassword));
    // Switched on just for this step and off again below, so that hiding the window later on does
    // not lock it.
    ISUserSetting::setLockScreenOnWinMinimize(true);
    window.showMinimized();
    // Checked with no wait in between, since minimising has to lock within the call.
    QVERIFY(lockShowing(window));
    QVERIFY(!window.isFading());
    ISUserSetting::setLockScreenOnWinMinimize(false);
    window.showNormal();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The re-entry dialog hands its tag back on cancel and on the right password.
    QVERIFY(unlock(window, kFirstPassword));
    // Shared by both requests, so the second can also show that it added nothing to the cancel
    // list.
    PasswordAnswers answers;
    {
        ISPasswordController request;
        request.setPasswordTag(7);
        request.setDelegate(&answers);
        QVERIFY(request.inputPassword(&window));
        ISPasswordWindowController *dialog = request.passwordWindowController();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // While the dialog asks for the password, the window behind it takes no files.
        QVERIFY(!window.acceptsDrops());
        dialog->cancelButn()->click();
        QCOMPARE(answers.cancelTags, QList<qint64>{7});
        QVERIFY(answers.correctTags.isEmpty());
    }
    {
        ISPasswordController request;
        request.setPasswordTag(3);
        request.setDelegate(&answers);
        request.inputPassword(&window);
        ISPasswordWindowController *dialog = request.passwordWindowController();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->secureField()->insert(u"not-it-at-all"_s);
        dialog->okButn()->click();
        // After a wrong password the dialog stays open with its message, and the delegate hears
        // nothing.
        QTRY_VERIFY(dialog->wrongPasswordField()->isVisible());
        QVERIFY(answers.correctTags.isEmpty());
        dialog->secureField()->clear();
        dialog->secureField()->insert(kFirstPassword);
        dialog->okButn()->click();
        QTRY_COMPARE(answers.correctTags, QList<qint64>{3});
        QCOMPARE(answers.cancelTags, QList<qint64>{7});
    }

    // The change dialog refuses a wrong current password and accepts a change.
    {
        ISChangePasswordWindowController dialog(&window);
        QSignalSpy ended(&dialog, &QDialog::finished);
        dialog.beginSheet();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.oldPasswordSecureField()->insert(u"wrong-current"_s);
        dialog.passwordSecureField()->insert(kNewPassword);
        dialog.verifyPasswordSecureField()->insert(kNewPassword);
        dialog.changePasswordButn()->click();
        QTRY_VERIFY(dialog.wrongPasswordField()->isVisible());
        // A wrong current password must neither reach the confirming alert nor end the dialog.
        QVERIFY(!dialog.resetAlert());
        QCOMPARE(ended.count(), 0);

        // insert() adds at the cursor, so text left over would join the new entry: "wrong-current"
        // and "abc123" would become "wrong-currentabc123". All three fields are therefore emptied
        // first.
        dialog.oldPasswordSecureField()->clear();
        dialog.oldPasswordSecureField()->insert(kFirstPassword);
        dialog.passwordSecureField()->clear();
        dialog.passwordSecureField()->insert(kNewPassword);
        dialog.verifyPasswordSecureField()->clear();
        dialog.verifyPasswordSecureField()->insert(kNewPassword);
        dialog.changePasswordButn()->click();
        QTRY_VERIFY(dialog.resetAlert());
        QMessageBox *alert = dialog.resetAlert();
        QVERIFY(alert);
        // The change is complete only once the alert has been answered; then the dialog ends with
        // 1, which is QDialog::Accepted.
        alert->defaultButton()->click();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toInt(), 1);
    }

    // The same vault key, wrapped again: no photo was enciphered again.
    for (qsizetype i = 0; i < records.size(); ++i)
        QCOMPARE(readFile(records.at(i)->filePath()), storedBefore.at(i));

    // After the change only the new password unlocks.
    window.lock();
    QTRY_VERIFY(lockShowing(window));
    typeOnLockScreen(window, kFirstPassword);
    // Without waiting for the verdict the next line would pass merely because the check was still
    // running.
    QTRY_VERIFY(!window.lockViewController()->isChecking());
    QVERIFY(lockShowing(window));
    // The refusal shakes the window again. Its position is compared only after the animation has
    // stopped, since it would be off by a few pixels in between.
    QTRY_VERIFY(shake->state() == QAbstractAnimation::Stopped);
    QCOMPARE(window.pos(), start);
    QVERIFY(unlock(window, kNewPassword));
}

void TestISAppEndToEnd::damagedKeyFileIsKeptAndTold_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("truncated by one byte") << u"truncated"_s;
    QTest::newRow("a flipped bit") << u"flipped bit"_s;
    QTest::newRow("other bytes") << u"other bytes"_s;
    // Handled apart from the other damage: an empty file is neither kept nor reported.
    QTest::newRow("empty file") << u"empty"_s;
    QTest::newRow("other bytes, no free name to keep them") << u"no free name"_s;
}

// Makes a registered user, damages the key file in one of five ways and starts the application
// with real alerts. What follows depends on the row: the file is kept under a new name and
// reported, left in place when no name is free, or passed over when it is empty.
void TestISAppEndToEnd::damagedKeyFileIsKeptAndTold()
{
    QFETCH(QString, damage);
    const QDir support(ISUserManager::applicationFilesDirectory());
    QDir(support).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    ISUserManager &users = ISUserManager::sharedISUserManager();
    users.reload();
    QVERIFY(users.setUsername(u"someone"_s, kFirstPassword));
    QFile file(keyFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The damage starts from the real content: "truncated" drops the last byte, "flipped bit"
    // changes one bit of the sixth, and "other bytes" keeps the length but fills it with one
    // value, so the length alone does not give it away.
    QByteArray bytes = file.readAll();
    file.close();
    if (damage == u"truncated")
        bytes.chop(1);
    else if (damage == u"flipped bit")
        bytes[5] = char(bytes.at(5) ^ 0x04);
    else if (damage == u"other bytes" || damage == u"no free name")
        bytes = QByteArray(bytes.size(), '\x5a');
    else
        bytes.clear();
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QStringList blockers;
    if (damage == u"no free name") {
        // Every name the next seconds could give is taken.
        const QDateTime now = QDateTime::currentDateTime();
        // Takes 100 names for each of three seconds, 300 files in all, so the start finds none
        // free even if the clock moves on a little. The first name of a second has no number; the
        // others end in -2 to -100.
        for (int second = 0; second < 3; ++second) {
            const QString stem =
                u"Hollowfern.USD.damaged-"_s + now.addSecs(second).toString(u"yyyy-MM-dd-HHmmss"_s);
            for (int number = 1; number <= 100; ++number) {
                blockers.append(number == 1 ? stem : stem + u'-' + QString::number(number));
                QFile blocker(support.filePath(blockers.constLast()));
                QVERIFY(blocker.open(QIODevice::WriteOnly));
            }
        }
    }

    // The alerts as the user sees them, answered as they come.
    QStringList alerts;
    // A modal alert runs its own event loop inside the constructor of Start, so nothing after that
    // line runs until the alert has been answered. The timer keeps firing in that inner loop and
    // clicks the alert away.
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&alerts] {
        if (auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            alerts.append(alert->text());
            // The informative text becomes an entry of its own, so one alert with both texts gives
            // two entries, as the last row expects.
            if (!alert->informativeText().isEmpty())
                alerts.append(alert->informativeText());
            alert->buttons().constFirst()->click();
        }
    });
    answer.start(20);
    Start start(false);
    answer.stop();

    // The start goes on to the wizard either way: when the file could be moved, to ask for the
    // password of the vault that is still there.
    QCOMPARE(start.window->viewIndex(), qint64(ISWindow::WizardView));
    // Only the row without a free name goes to the plain wizard; in the others, the empty file
    // included, the wizard asks for the password of the vault that is there.
    QCOMPARE(start.window->wizardController()->isOpeningExistingVault(), damage != u"no free name");
    QVERIFY(!ISUserManager::isRegistered());
    // A file stands at the usual place in each row, even when the damaged one has been kept under
    // another name.
    QVERIFY(QFileInfo(keyFilePath()).isFile());
    const QStringList kept =
        support.entryList({u"Hollowfern.USD.damaged-*"_s}, QDir::AllEntries | QDir::Hidden);
    if (damage == u"no free name") {
        // Left where it is, and never written over: no password can be set over it.
        QCOMPARE(alerts.size(), qsizetype(2));
        QCOMPARE(alerts.constFirst(), qtTrId("IDS_KEY_FILE_DAMAGED_NOT_KEPT"));
        QCOMPARE(alerts.constLast(), users.damagedKeyFileError());
        // The directory listing comes sorted by name, while the names were made in order of
        // number, where "-10" follows "-9". Equal lists then show that no further file was made.
        blockers.sort();
        QCOMPARE(kept, blockers);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        file.close();
        // The refusal protects the damaged file: setting a password would write a new key file
        // over it.
        QVERIFY(!users.setUsername(u"someone"_s, kNewPassword));
        return;
    }
    if (bytes.isEmpty()) {
        QCOMPARE(alerts, QStringList());
        QCOMPARE(kept, QStringList());
        return;
    }
    // One file only, with the damaged bytes unchanged, so whatever could be recovered from them is
    // still there.
    QCOMPARE(kept.size(), qsizetype(1));
    const QString keptPath = support.filePath(kept.constFirst());
    QFile keptFile(keptPath);
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QCOMPARE(keptFile.readAll(), bytes);
    // Only the owner may read and write the kept file. Qt reports the rights of the owner and of
    // the current user separately, which is why both pairs are named.
    QCOMPARE(keptFile.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadUser | QFileDevice::WriteUser);
    // The vault is still there ("vault.key"): the user is told to open it with its password.
    QCOMPARE(
        alerts,
        QStringList{
            qtTrId("IDS_KEY_FILE_DAMAGED_KEPT_VAULT").arg(QDir::toNativeSeparators(keptPath))});
    QVERIFY(alerts.constFirst().contains(kept.constFirst()));
}

namespace {

// A first start that makes a vault with one photo; the fileID of the photo.
QString vaultWithOnePhoto(const QByteArray &photo)
{
    // Starts from empty folders, goes through the wizard, imports the photo and closes again. Each
    // step that fails returns an empty id, so a caller has a single thing to check.
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    // Ends when the function returns, so the caller can begin its own Start on the files left
    // behind.
    Start first;
    ISWizardController *wizard = first.window->wizardController();
    if (!wizard || wizard->isOpeningExistingVault())
        return {};
    QTest::keyClicks(wizard->securePasswordField(), kFirstPassword);
    QTest::keyClicks(wizard->secureConfirmPasswordField(), kFirstPassword);
    QTest::keyClick(wizard->secureConfirmPasswordField(), Qt::Key_Return);
    if (!QTest::qWaitFor([&first] { return libraryShowing(*first.window); }))
        return {};
    const QString source = QDir::home().filePath(u"camera/only one.jpg"_s);
    if (!writeFile(source, photo) || !importFiles({source}) || photoRecords().size() != 1)
        return {};
    // Taken before the window closes, as the catalogue's context does not outlast the Start.
    const QString id = photoRecords().constFirst()->fileID();
    first.window->close();
    return id;
}

} // namespace

void TestISAppEndToEnd::lostKeyFileOpensWithTheVaultsPassword()
{
    const QByteArray green = jpeg(Qt::green);
    const QString id = vaultWithOnePhoto(green);
    QVERIFY(!id.isEmpty());
    // The key file is lost; the vault folder, with "vault.key", is all there is.
    QVERIFY(QFile::remove(keyFilePath()));

    {
        Start second;
        ISWindow &window = *second.window;
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(window.viewIndex(), qint64(ISWindow::WizardView));
        ISWizardController *wizard = window.wizardController();
        QVERIFY(wizard->isOpeningExistingVault());
        QVERIFY(wizard->tipsField()->text().contains(
            QDir::toNativeSeparators(ISVaultFolders::vaultFolder())));
        // The vault has its password already, so there is nothing to confirm, and Return in the
        // first field submits.
        QVERIFY(!wizard->secureConfirmPasswordField()->isVisible());
        QVERIFY(wizard->newVaultButn()->isVisible());
        QCOMPARE(wizard->finishButn()->text(), qtTrId("IDS_OPEN_VAULT"));

        // A wrong password opens nothing and writes nothing.
        QTest::keyClicks(wizard->securePasswordField(), u"not the password"_s);
        QTest::keyClick(wizard->securePasswordField(), Qt::Key_Return);
        QVERIFY(wizard->isBusy());
        QVERIFY(wizard->spinnerView()->isSpinning());
        QTRY_VERIFY(!wizard->isBusy());
        QVERIFY(wizard->passwordTipsField()->isVisible());
        QCOMPARE(wizard->passwordTipsField()->text(), qtTrId("IDS_PASSWORD_INCORRECT"));
        // The spinner has stopped and the message is up, yet nobody is registered: a refused
        // attempt must leave the user where they were, free to try again.
        QVERIFY(!ISUserManager::isRegistered());
        QCOMPARE(window.viewIndex(), qint64(ISWindow::WizardView));

        // The right one writes the key file again and opens the library with its photo.
        wizard->securePasswordField()->clear();
        QTest::keyClicks(wizard->securePasswordField(), kFirstPassword);
        QTest::keyClick(wizard->securePasswordField(), Qt::Key_Return);
        QTRY_VERIFY(libraryShowing(window));
        QVERIFY(ISUserManager::isRegistered());
        const QString exportFolder = QDir::home().filePath(u"exported after the loss"_s);
        QVERIFY(QDir().mkpath(exportFolder));
        // The payload is stored enciphered under the vault's own key, so getting the same bytes
        // back shows that the password recovered that very key and not a new one.
        QCOMPARE(exportPhotos({id}, exportFolder).size(), qsizetype(1));
        QCOMPARE(readFile(exportFolder + u"/only one.jpg"_s), green);
        QVERIFY(second.errors.isEmpty());
        // Closed and torn down before the third Start, which has to find all it needs on disk.
        window.close();
    }

    // From now on it is an ordinary vault again: the lock screen, and the same password.
    Start third;
    QVERIFY(QTest::qWaitForWindowActive(third.window.get()));
    QVERIFY(lockShowing(*third.window));
    QVERIFY(unlock(*third.window, kFirstPassword));
    QCOMPARE(*ISMediaObject::photoObject(*photoRecords().constFirst()).payloadData(), green);
    // The grid, hidden behind the lock screen until now, decodes its thumbnail with the key.
    const ISMediaObject item = ISMediaObject::photoObject(*photoRecords().constFirst());
    ISThumbnailLoader *loader = third.window->libraryController()
                                    ->libraryViewController()
                                    ->browserView()
                                    ->thumbnailLoader();
    // The thumbnail is decoded in the background, so thumbnail() is asked again and again until it
    // reports Ready.
    QTRY_COMPARE(loader->thumbnail(item).state, ISThumbnailLoader::State::Ready);
    // The photo's own green, not the generic icon of a thumbnail that does not decipher.
    const QImage thumbnail = loader->thumbnail(item).image;
    // The centre pixel stands for the whole picture. JPEG does not keep colours exactly, so pure
    // green (0, 255, 0) is given some room: green above 200, red and blue below 60.
    const QRgb centre = thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 2);
    QVERIFY2(qGreen(centre) > 200 && qRed(centre) < 60 && qBlue(centre) < 60,
             qPrintable(QColor(centre).name()));
}

void TestISAppEndToEnd::newVaultOnlyBesideTheOldOne()
{
    const QByteArray green = jpeg(Qt::green);
    QVERIFY(!vaultWithOnePhoto(green).isEmpty());
    QVERIFY(QFile::remove(keyFilePath()));
    const QString vault = ISVaultFolders::vaultFolder();
    // Names and bytes are noted before the application starts, for comparison with the folder that
    // is set aside later.
    const QStringList payloads = QDir(vault + u"/ISF.package"_s).entryList(QDir::Files);
    QCOMPARE(payloads.size(), qsizetype(1));
    const QByteArray payload = readFile(vault + u"/ISF.package/"_s + payloads.constFirst());
    const QByteArray vaultKey = readFile(vault + u"/vault.key"_s);
    // readFile() gives nothing when it fails, and two empty results would be equal; this makes the
    // later comparisons mean something.
    QVERIFY(!vaultKey.isEmpty());

    Start start;
    ISWindow &window = *start.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ISWizardController *wizard = window.wizardController();
    QVERIFY(wizard->isOpeningExistingVault());

    // Asked first; the safe answer is the default, and leaves everything as it is.
    wizard->newVaultButn()->click();
    // The alert does not block: click() has returned and the alert can be looked at and answered
    // from here.
    QMessageBox *alert = wizard->newVaultAlert();
    QVERIFY(alert);
    QVERIFY(alert->text().contains(QDir::toNativeSeparators(vault)));
    QCOMPARE(alert->defaultButton()->text(), qtTrId("IDS_CANCEL"));
    alert->defaultButton()->click();
    // The wizard must have let go of the first alert, or the second click below could be judged by
    // the old one.
    QTRY_VERIFY(!wizard->newVaultAlert());
    QVERIFY(wizard->isOpeningExistingVault());
    QCOMPARE(readFile(vault + u"/vault.key"_s), vaultKey);

    // Taken before the folder is set aside, as the reference for the date in its new name.
    const QDateTime before = QDateTime::currentDateTime();
    wizard->newVaultButn()->click();
    alert = wizard->newVaultAlert();
    QVERIFY(alert);
    QPushButton *startButton = nullptr;
    // The button that goes ahead is not the default one, so it is looked up by its text.
    for (QAbstractButton *button : alert->buttons())
        if (button->text() == qtTrId("IDS_START_NEW_VAULT_BUTTON"))
            startButton = qobject_cast<QPushButton *>(button);
    QVERIFY(startButton);
    startButton->click();
    QTRY_VERIFY(!wizard->newVaultAlert());

    // The old vault is kept whole under a dated name beside the new, empty one.
    const QStringList kept = QFileInfo(vault).dir().entryList(
        {QFileInfo(vault).fileName() + u".old-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(kept.size(), qsizetype(1));
    const QString keptFolder = QFileInfo(vault).dir().filePath(kept.constFirst());
    // The date is whatever follows the last ".old-": from "name.old-2024-05-01-101500" it reads
    // 2024-05-01 10:15:00.
    const QDateTime stamp =
        QDateTime::fromString(kept.constFirst().section(u".old-"_s, -1), u"yyyy-MM-dd-HHmmss"_s);
    QVERIFY(stamp.isValid());
    // The name carries whole seconds only and some time passes between the click and the move,
    // hence the 2 seconds.
    QVERIFY(qAbs(stamp.secsTo(before)) <= 2);
    QCOMPARE(readFile(keptFolder + u"/vault.key"_s), vaultKey);
    QCOMPARE(readFile(keptFolder + u"/ISF.package/"_s + payloads.constFirst()), payload);
    QVERIFY(QFileInfo::exists(keptFolder + u"/Hollowfern3.storedata"_s));
    QVERIFY(wizard->tipsField()->text().contains(QDir::toNativeSeparators(keptFolder)));
    // With the old vault out of the way the wizard turns into the one for a first start, within
    // the same run, and asks for a new password twice.
    QVERIFY(!wizard->isOpeningExistingVault());
    QVERIFY(wizard->secureConfirmPasswordField()->isVisible());
    // The catalogue now lives in the new folder, and is empty.
    QVERIFY(ISDataCenter::sharedISDataCenter()->mainManagedObjectContext());
    // The old photo must not appear here: its record stays with the catalogue in the folder that
    // was set aside.
    QVERIFY(photoRecords().isEmpty());

    QTest::keyClicks(wizard->securePasswordField(), kNewPassword);
    QTest::keyClicks(wizard->secureConfirmPasswordField(), kNewPassword);
    QTest::keyClick(wizard->secureConfirmPasswordField(), Qt::Key_Return);
    QTRY_VERIFY(libraryShowing(window));
    QVERIFY(ISUserManager::isRegistered());
    QVERIFY(QFileInfo::exists(vault + u"/vault.key"_s));
    // The new vault gets key material of its own and does not take over the file of the old one.
    QVERIFY(readFile(vault + u"/vault.key"_s) != vaultKey);
    QVERIFY(photoRecords().isEmpty());
    // Checked again now that the new password is set, since writing the new key file must not
    // reach into the kept folder.
    QCOMPARE(readFile(keptFolder + u"/vault.key"_s), vaultKey);
    QVERIFY(start.errors.isEmpty());
}

HF_WIDGETTEST_MAIN(TestISAppEndToEnd)
#include "tst_ISAppEndToEnd.moc"

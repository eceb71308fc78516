/*
 * Takes one vault through two starts of the application in the same process. The first start sets
 * the password in the wizard, imports five photos, then zooms, pans, turns and steps through them
 * in the preview; the second unlocks with the same password and checks that the turn was stored.
 * Start builds and tears down the delegate and window in a fixed order, and the helpers below it
 * make a JPEG with an orientation tag and read the catalogue back in name order. The first start
 * must be destroyed before the second is built, since both work on the shared user manager and
 * data centre.
 */
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "app/GuideWindowController.h"
#include "app/ISAppDelegate.h"
#include "app/ISWindow.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISPhotoFile.h"
#include "library/ui/ISLibraryController.h"
#include "operations/ISImportController.h"
#include "operations/ISImportControllerDelegate.h"
#include "platform/ISMenuAction.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ui/ISLockViewController.h"
#include "vault/ui/ISWizardController.h"
#include "viewer/MMImageView.h"
#include "viewer/ui/ISPreviewViewController.h"
#include "viewer/ui/MMImageClip.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Typed into the wizard at the first start and into the lock view at the second, so both have to
// use the same string.
const QString kPassword = u"abc123"_s;

// One start of the application, as main() makes it; store errors are recorded, not shown.
struct Start
{
    // The user manager outlives a Start, so reload() comes first to make it read the stored state
    // again, as a new process would. Delegate and window know each other before start-up runs, and
    // start-up comes last, on a window already shown.
    Start()
    {
        ISUserManager::sharedISUserManager().reload();
        delegate = std::make_unique<ISAppDelegate>();
        window = std::make_unique<ISWindow>();
        delegate->setWindow(window.get());
        window->setWindowDelegate(delegate.get());
        // The lambda keeps this. The unique_ptr members rule out copying a Start and the declared
        // destructor rules out an implicit move, so the pointer stays good while the delegate
        // lives.
        delegate->setErrorPresenter([this](const ISError &error) {
            errors.append(error);
            return false;
        });
        window->resize(1000, 720);
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        delegate->applicationDidFinishLaunching();
    }
    ~Start()
    {
        // The window lets go of its delegate and is destroyed while the delegate still exists. The
        // explicit resets also matter for errors, which is declared last and would otherwise be
        // destroyed before the delegate whose presenter writes to it.
        window->setWindowDelegate(nullptr);
        window.reset();
        delegate.reset();
    }
    // Also waits for the fade to end, so a caller does not send keys to a window still changing
    // views.
    bool libraryShowing() const
    {
        return window->viewIndex() == ISWindow::LibraryView && !window->isLocked() &&
               !window->isFading();
    }
    ISLibraryController *host() const { return window->libraryController(); }
    // Null when the host has no preview or one of another type, so the tests check the result
    // before they use it.
    ISPreviewViewController *preview() const
    {
        return dynamic_cast<ISPreviewViewController *>(host()->previewViewController());
    }
    // Opens the photos as the library does when one is double-clicked.
    void open(const QList<ISMediaObject> &items, qint64 index) const
    {
        host()->previewLibraryViewController(host()->libraryViewController(), items, index);
    }

    std::unique_ptr<ISAppDelegate> delegate;
    std::unique_ptr<ISWindow> window;
    QList<ISError> errors;
};

class ImportDone : public ISImportControllerDelegate
{
public:
    void importFinished(ISImportController *) override { finished = true; }
    bool finished = false;
};

// A JPEG whose orientation tag says "turn a quarter clockwise to show" (6).
QByteArray taggedPortrait(int width, int height)
{
    // The JPEG itself is stored unturned: 60 by 40 pixels with tag 6 must show as 40 by 60.
    const QByteArray jpeg = ISVaultFixture::jpeg(width, height, Qt::darkGreen);
    // Lengths are given throughout because the data holds zero bytes; built as a plain C string,
    // the array would end at the first one.
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2a\0\0\0\x08", 8);                  // big-endian TIFF, IFD at 8
    exif += QByteArray("\0\x01", 2);                              // one entry
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12); // Orientation, SHORT, 6
    exif += QByteArray("\0\0\0\0", 4);                            // no next IFD
    QByteArray segment("\xFF\xE1", 2);
    // A segment's length counts its own two bytes but not the marker: 6 + 8 + 2 + 12 + 4 = 32
    // bytes of data, so 34 is written, high byte first.
    const quint16 length = qToBigEndian(quint16(exif.size() + 2));
    segment += QByteArray(reinterpret_cast<const char *>(&length), 2) + exif;
    // The first two bytes are the start-of-image marker, which must stay in front; the tag segment
    // goes right behind it.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Gives an empty list when no main context is open. Otherwise the items are sorted by name, since
// the fetch asks for no order.
QList<ISMediaObject> libraryItems()
{
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    QList<ISMediaObject> items;
    if (!main)
        return items;
    for (const ISPhotoFile *record : main->fetch<ISPhotoFile>())
        items.append(ISMediaObject::photoObject(*record));
    std::sort(items.begin(), items.end(), [](const ISMediaObject &a, const ISMediaObject &b) {
        return a.mediaName() < b.mediaName();
    });
    return items;
}

// Returns -1 for an unknown name. Callers hand the result straight to at(), so they may ask only
// for names they know to be there.
qsizetype indexNamed(const QList<ISMediaObject> &items, const QString &name)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).mediaName() == name)
            return i;
    }
    return -1;
}

} // namespace

class TestISPreviewEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void turnSurvivesARestart();
};

void TestISPreviewEndToEnd::initTestCase()
{
    ISVaultConfig::reset();
    GuideWindowController::setShowGuide(false);
    // With the application files gone, the first start finds no user and opens the wizard, which
    // the test checks for.
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
}

void TestISPreviewEndToEnd::turnSurvivesARestart()
{
    // The one value carried from the first start to the second; the record itself is looked up
    // again in the newly opened store.
    QString portraitID;
    {
        Start first;
        ISWindow &window = *first.window;
        QVERIFY(QTest::qWaitForWindowActive(&window));
        ISWizardController *wizard = window.wizardController();
        QVERIFY(wizard);
        QTest::keyClicks(wizard->securePasswordField(), kPassword);
        QTest::keyClicks(wizard->secureConfirmPasswordField(), kPassword);
        QTest::keyClick(wizard->secureConfirmPasswordField(), Qt::Key_Return);
        QTRY_VERIFY(first.libraryShowing());

        // Five photos, one of them a portrait stored sideways with its orientation tag.
        const QString sources = QDir::home().filePath(u"camera"_s);
        QVERIFY(QDir().mkpath(sources));
        // The leading digits fix the order after sorting, so stepping right from the portrait
        // meets the square, the damaged and the wide photo in turn.
        const QList<std::pair<QString, QByteArray>> files = {
            {u"1 landscape.jpg"_s, ISVaultFixture::jpeg(60, 40)},
            {u"2 portrait.jpg"_s, taggedPortrait(60, 40)},
            {u"3 square.jpg"_s, ISVaultFixture::jpeg(30, 30)},
            {u"4 damaged.jpg"_s, ISVaultFixture::jpeg(50, 50)},
            {u"5 wide.jpg"_s, ISVaultFixture::jpeg(80, 20)}};
        QList<QUrl> urls;
        for (const auto &[name, bytes] : files) {
            QVERIFY(ISVaultFixture::writeFile(QDir(sources).filePath(name), bytes));
            urls.append(QUrl::fromLocalFile(QDir(sources).filePath(name)));
        }
        // Declared outside the inner block so that it outlives the controller that reports to it.
        // The flag is read without waiting, so the import has to finish within that block.
        ImportDone done;
        {
            ISImportController import;
            import.setDelegate(&done);
            import.import(urls, false);
        }
        QVERIFY(done.finished);
        QList<ISMediaObject> items = libraryItems();
        QCOMPARE(items.size(), 5);
        // The damaged one: its payload no longer deciphers to an image.
        const qsizetype damaged = indexNamed(items, u"4 damaged.jpg"_s);
        // Overwritten after the import, so the catalogue record is sound and only opening the
        // photo fails.
        QVERIFY(ISVaultFixture::writeFile(items.at(damaged).mediaPath(), "not a photo any more"));

        const qsizetype portrait = indexNamed(items, u"2 portrait.jpg"_s);
        portraitID = items.at(portrait).mediaID();
        first.open(items, portrait);
        ISPreviewViewController *preview = first.preview();
        QVERIFY(preview);
        QVERIFY(first.host()->isPreviewActive());
        QTRY_VERIFY(preview->isVisible());
        QTRY_VERIFY(!preview->isLoading());
        // Upright, as its tag says.
        QCOMPARE(preview->imageView()->originalSize(), QSizeF(40, 60));
        QCOMPARE(preview->nameField()->text(), u"2 portrait.jpg"_s);
        QVERIFY(preview->imageDesc().startsWith("40 x 60, "_L1));

        // Zoom from the menu, pan with the mouse.
        window.menuItem(ISMenuAction::ZoomIn)->trigger();
        QCOMPARE(preview->zoomMode(), int(ISPreviewViewController::ZoomFree));
        preview->zoom(8.0);
        MMImageClip *clip = preview->imageClip();
        QTest::mousePress(clip, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(clip, QPoint(160, 130));
        QTest::mouseRelease(clip, Qt::LeftButton, {}, QPoint(160, 130));
        // A centred photo has its centre at (500, 500); the drag by (60, 30) has to move it away.
        QVERIFY(clip->center() != QPointF(500, 500));

        // Turn with the menu's key: a quarter counter-clockwise.
        QVERIFY(window.menuItem(ISMenuAction::RotateLeft)->isEnabled());
        QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(preview->imageView()->angle(), 90);
        // The quarter turn swaps the sides, 40 by 60 to 60 by 40, and must leave the zoom at 8.
        QCOMPARE(preview->imageView()->originalSize(), QSizeF(60, 40));
        QCOMPARE(preview->zoomFactor(), 8.0);

        // Step on with the keys, past the damaged photo.
        preview->setFocus();
        // The preview may pass the focus on to a child, so the keys go to whichever widget has it.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key_Right);
        QCOMPARE(preview->nameField()->text(), u"3 square.jpg"_s);
        QCOMPARE(preview->zoomMode(), int(ISPreviewViewController::ZoomFit));
        QTest::keyClick(focus, Qt::Key_Right);
        QCOMPARE(preview->nameField()->text(), u"4 damaged.jpg"_s);
        QTRY_VERIFY(!preview->isLoading());
        QVERIFY(preview->failedField()->isVisible());
        QVERIFY(preview->imageDesc().isEmpty());
        QTest::keyClick(focus, Qt::Key_Space);
        QCOMPARE(preview->nameField()->text(), u"5 wide.jpg"_s);
        QTRY_VERIFY(!preview->isLoading());
        QVERIFY(!preview->failedField()->isVisible());
        const QString screenshots = qEnvironmentVariable("HF_SCREENSHOT_DIR");
        // Runs only when the variable names a folder; otherwise the test goes on from the last
        // photo.
        if (!screenshots.isEmpty()) {
            QTest::keyClick(focus, Qt::Key_Left, Qt::ShiftModifier);
            QTest::keyClick(focus, Qt::Key_Left);
            QTest::keyClick(focus, Qt::Key_Left);
            QTest::qWait(1000); // the strip's thumbnails come in
            QVERIFY(window.grab().save(QDir(screenshots).filePath(u"preview.png"_s)));
        }

        // Escape goes back to the library, which gets the turned item.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!first.host()->isPreviewActive());
        // The items stay readable after the preview has been left, which is how the turn reaches
        // the library.
        const QList<ISMediaObject> back = preview->media();
        QCOMPARE(back.at(indexNamed(back, u"2 portrait.jpg"_s)).mediaAngle(), 90);
        QVERIFY(first.errors.isEmpty());
        QVERIFY(window.close());
    }

    // A new start: the turn was kept.
    Start second;
    ISWindow &window = *second.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QLineEdit *field = window.lockViewController()->passwordField();
    QTest::keyClicks(field, kPassword);
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(second.libraryShowing());
    const ISPhotoFile *record = ISDataCenter::sharedISDataCenter()->queryPhotoFile(
        portraitID, ISDataCenter::sharedISDataCenter()->mainManagedObjectContext());
    QVERIFY(record);
    QCOMPARE(record->fileAngel(), 90);
    const QList<ISMediaObject> items = libraryItems();
    second.open(items, indexNamed(items, u"2 portrait.jpg"_s));
    QVERIFY(second.preview());
    QTRY_VERIFY(!second.preview()->isLoading());
    QCOMPARE(second.preview()->imageView()->angle(), 90);
    // The tag brings the photo upright to 40 by 60 and the stored 90 degrees turn that to 60 by
    // 40, so both have to be applied.
    QCOMPARE(second.preview()->imageView()->originalSize(), QSizeF(60, 40));
    QVERIFY(second.errors.isEmpty());
}

HF_WIDGETTEST_MAIN(TestISPreviewEndToEnd)
#include "tst_ISPreviewEndToEnd.moc"

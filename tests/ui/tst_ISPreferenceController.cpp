/*
 * Runs the preferences window and its three panes inside a working application and checks what
 * they show, store and allow. App joins the delegate, the main window and the preference
 * controller; unlock() gives the password and enters the library, and open() triggers the menu
 * command and answers a password request if one comes. init() clears settings and data and stores
 * a fresh user before each row. The panes read their settings once, when made, so a row that needs
 * other values stores them before it opens the window. The later tests follow a vault move, locks
 * that end open dialogs, and the commands and keys that act in each state.
 */
#include "ISTestLabels.h"
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "app/GuideWindowController.h"
#include "app/ISAppDelegate.h"
#include "app/ISGeneralPanel.h"
#include "app/ISPasswordPanel.h"
#include "app/ISPreferenceController.h"
#include "app/ISPreferenceWindowController.h"
#include "app/ISSecurityPanel.h"
#include "app/ISWindow.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "library/ISSlideshowDataSource.h"
#include "operations/ISBatchProcessController.h"
#include "operations/ui/ISBatchProcessSheet.h"
#include "operations/ui/ISProgressWindowController.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISVolumeInfo.h"
#include "platform/ui/MLColoredButton.h"
#include "vault/ISUserManager.h"
#include "vault/ISUserSetting.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISChangePasswordWindowController.h"
#include "vault/ui/ISPasswordController.h"
#include "vault/ui/ISPasswordWindowController.h"
#include "viewer/ui/ISSlideshowWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The larger side of the box that an image's visible pixels take.
int paintedExtent(const QImage &image)
{
    // A null rectangle united with a pixel's gives the pixel's, so the box grows from the first
    // painted pixel, and a blank image gives 0. Alpha up to 64 is passed over, so that a faint
    // smoothed edge does not widen the box.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64)
                box |= QRect(x, y, 1, 1);
    // Pixels from x 2 to 29 and y 5 to 20 make a box of 28 by 16, and the answer is 28.
    return std::max(box.width(), box.height());
}

// App::open() types this password by itself, so it opens a high-level window only while the user
// still has it.
const QString kPassword = u"secret1"_s;
// The MD5 digests of "1" and "0": how the two lock flags are stored.
const QString kDigestOfOne = u"c4ca4238a0b923820dcc509a6f75849b"_s;
// A flag switched off is stored as this digest; the key is not removed.
const QString kDigestOfZero = u"cfcd208495d565ef66e7dff9f98764da"_s;

// init() removes these, so a row finds them unset. The window's own two keys are among them:
// without that, a test would open on the pane and at the place where an earlier one left off.
const QStringList kSettingKeys{
    u"security_key_level"_s,
    u"security_key_level_1"_s,
    u"security_key_level_2"_s,
    u"IS_REMOVE_FROM_FAVORITES_WARNING"_s,
    u"IS_REMOVE_FROM_ALBUM_WARNING"_s,
    u"IS_REMOVE_ALBUM_WARNING"_s,
    u"IS_DELETE_FILES_WARNING"_s,
    u"IS_SLIDESHOW_LOOP"_s,
    u"IS_SLIDESHOW_DURATION_INDEX"_s,
    u"IS_DATA_LOCATION"_s,
    ISPreferenceWindowController::selectedPaneKey(),
    ISPreferenceWindowController::positionKey(),
};

bool verifies(const QString &password)
{
    // False both for a wrong password and for a check that could not be made. A right password
    // also brings the vault's key to hand, and some tests call this for that effect before they
    // read or write photos.
    bool isCorrect = false;
    return ISUserManager::sharedISUserManager().verifyPassword(password, &isCorrect) && isCorrect;
}

// The application as main() makes it: the delegate, the main window and the preferences.
struct App
{
    App()
    {
        // The shared manager outlives each App, so it is told to read again before the window or
        // the delegate asks it for anything.
        ISUserManager::sharedISUserManager().reload();
        preferences.setMainWindow(&window);
        // Lets a move started in the account pane reach the delegate, which changes the folder the
        // application works on. The lambda holds this, so it is good only while the App stands.
        preferences.setVaultSwitcher([this](const QString &folder, QString *error) {
            return delegate.switchVaultFolder(folder, error);
        });
        delegate.setWindow(&window);
        delegate.setPreferenceController(&preferences);
        // Errors are gathered instead of shown, so no alert holds up a test and a test can demand
        // that none came.
        delegate.setErrorPresenter([this](const ISError &error) {
            errors.append(error);
            return false;
        });
        // The window gets its delegate before it is shown, so nothing that showing sets off finds
        // it missing.
        window.setWindowDelegate(&delegate);
        window.move(100, 60);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // Cut before the members go. The preferences are destroyed ahead of the window, and a callback
    // from the closing window could lead the delegate to them.
    ~App() { window.setWindowDelegate(nullptr); }

    // The library shows, unlocked: the password given, so that the vault's key is at hand.
    void unlock()
    {
        // The verdict is not looked at; the call is made for the key it leaves behind.
        bool isCorrect = false;
        ISUserManager::sharedISUserManager().verifyPassword(kPassword, &isCorrect);
        // False enters with the library open; menuPerState() passes true to get the lock screen.
        window.enter(false);
    }
    // The Preferences command, the password given when it is asked for.
    ISPreferenceWindowController *open(bool *asked = nullptr)
    {
        // Either the window opens within this call or the delegate is left holding a password
        // request, and asked reports which of the two it was.
        window.menuItem(ISMenuAction::ShowPreference)->trigger();
        if (asked)
            *asked = delegate.passwordController();
        if (ISPasswordController *request = delegate.passwordController()) {
            // The text is put in and the button clicked directly, so this works even when the
            // password sheet is not the active window.
            request->passwordWindowController()->secureField()->insert(kPassword);
            request->passwordWindowController()->okButn()->click();
            // The check runs off the main thread.
            if (!QTest::qWaitFor([this] { return !delegate.passwordController(); }))
                return nullptr;
        }
        // The first test keeps the getter from being called when no window has been made. Null
        // therefore means that the preferences are not on screen, and the callers check for it.
        return preferences.hasPreferenceWindowController() &&
                       preferences.preferenceWindowController()->isVisible()
                   ? preferences.preferenceWindowController()
                   : nullptr;
    }

    // Destruction runs backwards through these: the preferences go first, then the window, and the
    // delegate both point to goes last.
    ISAppDelegate delegate;
    ISWindow window;
    ISPreferenceController preferences;
    QList<ISError> errors;
};

ISVolumeInfo localDisk(const QString &)
{
    // The path is not looked at: each folder reads as ext4 on an internal disk. The rules for a
    // data location then accept a temporary folder, whatever file system the tests really run on.
    ISVolumeInfo volume;
    volume.isValid = true;
    volume.rootPath = u"/"_s;
    volume.device = u"/dev/nvme0n1p2"_s;
    volume.fileSystemType = u"ext4"_s;
    return volume;
}

// A preview that records the commands it is sent.
class SpyPreview : public QWidget, public ISPreviewScreen
{
public:
    using QWidget::QWidget;
    QWidget *view() override { return this; }
    void setPreviewDelegate(ISPreviewViewControllerDelegate *delegate) override { (void)delegate; }
    void setMedia(const QList<ISMediaObject> &items, qint64 index) override
    {
        (void)index;
        // The items are kept for media(), while the index is dropped, so this preview cannot tell
        // which of several photos is current.
        m_media = items;
    }
    QList<ISMediaObject> media() const override { return m_media; }
    using QWidget::setFocus;
    // Both bases have a setFocus() without arguments. This one answers the interface and passes on
    // to the widget's version that takes a reason, which is a different function, so the call does
    // not come back here.
    void setFocus() override { QWidget::setFocus(Qt::OtherFocusReason); }
    void zoomIn(QAction *) override { calls.append(u"zoomIn"_s); }
    void zoomOut(QAction *) override { calls.append(u"zoomOut"_s); }
    void zoomActual(QAction *) override { calls.append(u"zoomActual"_s); }
    void zoomFit(QAction *) override { calls.append(u"zoomFit"_s); }
    void rotateLeft(QAction *) override { calls.append(u"rotateLeft"_s); }
    void rotateRight(QAction *) override { calls.append(u"rotateRight"_s); }
    void slideshow(QAction *) override { calls.append(u"slideshow"_s); }
    // One entry for each command, in order. Comparing the whole list with a single name also
    // catches a key that acts twice or sets off two commands.
    QStringList calls;

private:
    QList<ISMediaObject> m_media;
};

// A slideshow of plain grey slides.
struct GreySlides : ISSlideshowDataSource
{
    qint64 numberOfSlideshowItems() const override { return 3; }
    // The index is not looked at and no file is read, so the show runs without a vault.
    QImage slideshowItemAtIndex(qint64) override
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::gray);
        return image;
    }
};

template <class T> T *child(QWidget *window, const QString &name)
{
    // Null for a missing window as for a missing child, so the caller has one pointer to check. T
    // must match the widget's class or a base of it, or the child is passed over.
    return window ? window->findChild<T *>(name) : nullptr;
}

} // namespace

class TestISPreferenceController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowAndPanes();
    void levelTextsAreNeverCut();
    void lastPaneAndPositionKept();
    void openingTwiceReadsOnce();
    void controlsWriteTheirSettings_data();
    void controlsWriteTheirSettings();
    void panesShowStoredValues_data();
    void panesShowStoredValues();
    void durationUnit_data();
    void durationUnit();
    void resetTurnsConfirmationsOn();
    void dataLocationRefused_data();
    void dataLocationRefused();
    void vaultMovesThroughTheAccountPane();
    void lockStopsAMove();
    void locksEndTheChangeDialog_data();
    void locksEndTheChangeDialog();
    void lockClosesTheExportPanel();
    void highLevelAsksFirst_data();
    void highLevelAsksFirst();
    void menuPerState_data();
    void menuPerState();
    void menuKeys_data();
    void menuKeys();
    void keysBelongToTheMainWindow_data();
    void keysBelongToTheMainWindow();
};

void TestISPreferenceController::initTestCase()
{
    ISVaultConfig::reset();
    // Switched off once for the run, so no guide window comes up beside the windows under test.
    GuideWindowController::setShowGuide(false);
}

void TestISPreferenceController::init()
{
    QSettings settings;
    for (const QString &key : kSettingKeys)
        settings.remove(key);
    // Writes the removals out before anything else opens the settings; some tests read the same
    // file through a second QSettings.
    settings.sync();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    // The vault is the folder named after the bundle identifier inside the data location, so just
    // that is removed and the location itself stays.
    QDir(ISUserManager::dataLocation() + u'/' + ISApplicationInfo::bundleIdentifier())
        .removeRecursively();
    // Only after the files are gone, or the manager would still know the last row's user when the
    // new one is stored.
    ISUserManager::sharedISUserManager().reload();
    QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword));
    // The default for all rows; dataLocationRefused() puts its own inspector in its place.
    ISVolumeInfo::setInspector(localDisk);
}

void TestISPreferenceController::cleanup()
{
    // The inspector of dataLocationRefused() refers to that test's local variables, which no
    // longer exist by now, so it must not stay set into the next row.
    ISVolumeInfo::setInspector(nullptr);
    // cleanup() runs after a failed check too, so a slideshow left over cannot hold the active
    // window in the next row.
    ISSlideshowWindow::stopAll();
}

void TestISPreferenceController::windowAndPanes()
{
    App app;
    app.unlock();
    ISPreferenceWindowController *window = app.open();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(window->windowTitle(), qtTrId("IDS_PREFERENCES"));
    QCOMPARE(window->parentWidget(), &app.window);
    QVERIFY(!window->isModal());
    QCOMPARE(window->windowModality(), Qt::NonModal);

    // Account, Security, General: checkable items, one at a time, image over label.
    QToolBar *toolbar = window->toolbar();
    QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    const QList<QAction *> items = toolbar->actions();
    QCOMPARE(items.size(), 3);
    const QStringList identifiers{u"ACCOUNT"_s, u"SECURITY"_s, u"GENERAL"_s};
    const QStringList labels{qtTrId("IDS_ACCOUNT"), qtTrId("IDS_SECURITY"), qtTrId("IDS_GENERAL")};
    const QList<ISPreferencePane *> panes = window->panes();
    QCOMPARE(panes.size(), 3);
    // QCOMPARE wants one type on both sides, and the cast also adjusts the address when the pane
    // is not the panel's first base.
    QCOMPARE(panes.at(0), static_cast<ISPreferencePane *>(app.preferences.passwordPanel()));
    QCOMPARE(panes.at(1), static_cast<ISPreferencePane *>(app.preferences.securityPanel()));
    QCOMPARE(panes.at(2), static_cast<ISPreferencePane *>(app.preferences.generalPanel()));
    for (int index = 0; index < 3; ++index) {
        QCOMPARE(items.at(index)->objectName(), identifiers.at(index));
        QCOMPARE(items.at(index)->text(), labels.at(index));
        QVERIFY(items.at(index)->isCheckable());
        QVERIFY(!items.at(index)->icon().isNull());
        // The exclusive group is what takes the check mark off the other items when one is
        // triggered.
        QVERIFY(items.at(index)->actionGroup() && items.at(index)->actionGroup()->isExclusive());
        QCOMPARE(panes.at(index)->identifier(), identifiers.at(index));
        QCOMPARE(panes.at(index)->toolbarItemLabel(), labels.at(index));
    }
    // init() removed the stored pane, so the window falls back to the first one.
    QCOMPARE(window->selectedPane(), panes.at(0));
    QVERIFY(items.at(0)->isChecked());

    // The three pictures fill the same square, and their buttons are of one height.
    QList<int> painted;
    // A set: one entry at the end means that the three heights are equal.
    QSet<int> buttonHeights;
    for (QAction *item : items) {
        const QImage image = item->icon().pixmap(toolbar->iconSize()).toImage();
        QCOMPARE(image.size(), toolbar->iconSize());
        painted.append(paintedExtent(image));
        buttonHeights.insert(toolbar->widgetForAction(item)->height());
    }
    const auto [smallest, largest] = std::minmax_element(painted.cbegin(), painted.cend());
    // The smallest picture must reach 80 percent of the largest, in whole numbers: 20 against 24
    // passes with 200 >= 192, 19 against 24 fails with 190.
    QVERIFY2(*smallest * 10 >= *largest * 8,
             qPrintable(u"painted extents %1, %2, %3"_s.arg(painted.at(0))
                            .arg(painted.at(1))
                            .arg(painted.at(2))));
    QCOMPARE(buttonHeights.size(), 1);

    // Each item shows its pane, and the window takes that pane's height.
    QSet<int> heights;
    // Backwards, so that the first trigger already leaves the selected pane and no step picks the
    // pane that is showing.
    for (int index : {2, 1, 0}) {
        items.at(index)->trigger();
        QCOMPARE(window->selectedPane(), panes.at(index));
        QCOMPARE(window->stackedWidget()->currentWidget(), panes.at(index)->view());
        for (int other = 0; other < 3; ++other)
            QCOMPARE(items.at(other)->isChecked(), other == index);
        // Layout requests are posted. Sending them now lets the new pane's height reach the window
        // before it is read below.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget *view = panes.at(index)->view();
        const int width = window->stackedWidget()->width();
        // A pane with wrapped text needs a height that depends on its width. Its sizeHint() may
        // assume another width, so it is used only for panes without such text.
        QCOMPARE(window->stackedWidget()->height(), view->hasHeightForWidth()
                                                        ? view->heightForWidth(width)
                                                        : view->sizeHint().height());
        heights.insert(window->height());
        QVERIFY(labelsFit(window));
    }
    // The panes differ in height, and so does the window with them.
    QCOMPARE(heights.size(), 3);
}

// Each level's explanation shows whole, and the pane does not change its size between them.
void TestISPreferenceController::levelTextsAreNeverCut()
{
    App app;
    app.unlock();
    ISPreferenceWindowController *window = app.open();
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    QVERIFY(window->selectPane(u"SECURITY"_s));
    ISSecurityPanel *security = app.preferences.securityPanel();
    QLabel *intro = security->securityIntroField();
    QSize paneSize;
    // High, standard and high again, so the change is seen in both directions and the first text
    // is seen once more after the other.
    for (const int level : {1, 0, 1}) {
        // The ids in the button group are the security levels themselves.
        security->securityMatrix()->button(level)->click();
        QCoreApplication::processEvents();
        // heightForWidth() is what the wrapped text needs at the label's present width; a smaller
        // label would cut its last lines.
        QVERIFY2(intro->height() >= intro->heightForWidth(intro->width()),
                 qPrintable(intro->text()));
        // A label can be tall enough and still be clipped by the widget around it. The visible
        // region takes that clipping into account.
        QVERIFY(intro->visibleRegion().boundingRect().height() >=
                intro->heightForWidth(intro->width()));
        // A default QSize is invalid, so the first round has nothing to compare with and only
        // records the size.
        if (paneSize.isValid())
            QCOMPARE(security->size(), paneSize);
        paneSize = security->size();
    }
}

void TestISPreferenceController::lastPaneAndPositionKept()
{
    QPoint position;
    {
        // The block ends this App, window and panes included, so the second one can know only what
        // was stored.
        App app;
        app.unlock();
        ISPreferenceWindowController *window = app.open();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->selectPane(u"GENERAL"_s));
        // An offset from where the window came up, so that the stored place differs from the one a
        // fresh window would take.
        window->move(window->pos() + QPoint(40, 30));
        // Read back, not computed, since the window system may not grant the exact place asked
        // for.
        position = window->pos();
        window->close();
    }
    // The next process opens the preferences where they were left.
    App app;
    app.unlock();
    ISPreferenceWindowController *window = app.open();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->selectedPane()->identifier(), u"GENERAL"_s);
    QCOMPARE(window->pos(), position);
}

void TestISPreferenceController::openingTwiceReadsOnce()
{
    App app;
    app.unlock();
    ISPreferenceWindowController *window = app.open();
    QVERIFY(window);
    ISPasswordPanel *account = app.preferences.passwordPanel();
    ISSecurityPanel *security = app.preferences.securityPanel();
    ISGeneralPanel *general = app.preferences.generalPanel();
    QVERIFY(!security->hideChck()->isChecked());
    QVERIFY(general->slideshowWarpAroundButn()->isChecked());
    app.preferences.closePreferencePanel();
    QVERIFY(!window->isVisible());

    // Changed behind the panes' backs: they read their settings once, when made.
    ISUserSetting::setLockScreenOnAppHidden(true);
    ISUserSetting::setSlideshowLoop(false);
    // Closing only hid the window: the same object comes back with the same panes, which is why
    // nothing is read again.
    QCOMPARE(app.open(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(app.preferences.passwordPanel(), account);
    QCOMPARE(app.preferences.securityPanel(), security);
    QCOMPARE(app.preferences.generalPanel(), general);
    QCOMPARE(window->panes().size(), 3);
    // The box still shows the old value. Code that changes a setting elsewhere while the panes
    // exist does not reach them by storing it.
    QVERIFY(!security->hideChck()->isChecked());
    QVERIFY(general->slideshowWarpAroundButn()->isChecked());
}

void TestISPreferenceController::controlsWriteTheirSettings_data()
{
    QTest::addColumn<QString>("pane");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("choice"); // the combo box's index to choose; -1: click the control
    QTest::addColumn<QString>("key");
    // A click flips a check box, so this value decides the direction a row tests: nothing stored
    // tests the step away from the default.
    QTest::addColumn<QVariant>("before"); // stored before the pane is made; invalid: nothing
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QVariant>("readBack");

    QTest::newRow("lock when hidden, on")
        << u"SECURITY"_s << u"hideChck"_s << -1 << u"security_key_level_1"_s << QVariant()
        << kDigestOfOne << QVariant(true);
    QTest::newRow("lock when hidden, off")
        << u"SECURITY"_s << u"hideChck"_s << -1 << u"security_key_level_1"_s
        << QVariant(kDigestOfOne) << kDigestOfZero << QVariant(false);
    QTest::newRow("lock when minimised, on")
        << u"SECURITY"_s << u"miniChck"_s << -1 << u"security_key_level_2"_s << QVariant()
        << kDigestOfOne << QVariant(true);
    QTest::newRow("lock when minimised, off")
        << u"SECURITY"_s << u"miniChck"_s << -1 << u"security_key_level_2"_s
        << QVariant(kDigestOfOne) << kDigestOfZero << QVariant(false);
    QTest::newRow("high level") << u"SECURITY"_s << u"highRadio"_s << -1 << u"security_key_level"_s
                                << QVariant() << u"1"_s << QVariant(1);
    // The stored high level makes open() pass through the password request before the pane can be
    // reached.
    QTest::newRow("standard level")
        << u"SECURITY"_s << u"standardRadio"_s << -1 << u"security_key_level"_s << QVariant(1)
        << u"0"_s << QVariant(0);
    QTest::newRow("desktop lock off")
        << u"SECURITY"_s << u"sessionLockChck"_s << -1 << u"IS_LOCK_ON_SESSION_LOCK"_s << QVariant()
        << u"false"_s << QVariant(false);
    // The setting holds the minutes and not the position: index 2 in the popup is stored as 5.
    QTest::newRow("idle 5 minutes")
        << u"SECURITY"_s << u"idlePopup"_s << 2 << u"IS_IDLE_LOCK_MINUTES"_s << QVariant() << u"5"_s
        << QVariant(5);
    QTest::newRow("cover on") << u"SECURITY"_s << u"coverChck"_s << -1
                              << u"IS_HIDE_PHOTOS_WHEN_INACTIVE"_s << QVariant() << u"true"_s
                              << QVariant(true);
    QTest::newRow("loop off") << u"GENERAL"_s << u"slideshowWarpAroundButn"_s << -1
                              << u"IS_SLIDESHOW_LOOP"_s << QVariant() << u"false"_s
                              << QVariant(false);
    QTest::newRow("loop on") << u"GENERAL"_s << u"slideshowWarpAroundButn"_s << -1
                             << u"IS_SLIDESHOW_LOOP"_s << QVariant(false) << u"true"_s
                             << QVariant(true);
    // On by default: the first click turns it off.
    QTest::newRow("keep deleted photos off")
        << u"GENERAL"_s << u"keepDeletedPhotosButn"_s << -1 << u"IS_KEEP_DELETED_PHOTOS"_s
        << QVariant() << u"false"_s << QVariant(false);
    QTest::newRow("keep deleted photos on")
        << u"GENERAL"_s << u"keepDeletedPhotosButn"_s << -1 << u"IS_KEEP_DELETED_PHOTOS"_s
        << QVariant(false) << u"true"_s << QVariant(true);
    QTest::newRow("0.5 s") << u"GENERAL"_s << u"slideshowDurationComboBox"_s << 0
                           << u"IS_SLIDESHOW_DURATION_INDEX"_s << QVariant() << u"0"_s
                           << QVariant(0);
    // Here the index itself is stored. The list goes up in half seconds from 0.5, so index 4 is
    // 0.5 + 4 * 0.5 = 2.5 s.
    QTest::newRow("2.5 s") << u"GENERAL"_s << u"slideshowDurationComboBox"_s << 4
                           << u"IS_SLIDESHOW_DURATION_INDEX"_s << QVariant() << u"4"_s
                           << QVariant(4);
    // Starts from index 3, which is 2 s, so the row also covers a value replacing one already
    // stored.
    QTest::newRow("5 s") << u"GENERAL"_s << u"slideshowDurationComboBox"_s << 9
                         << u"IS_SLIDESHOW_DURATION_INDEX"_s << QVariant(3) << u"9"_s
                         << QVariant(9);
}

// Each control writes its key at once, without Apply, and the setting reads the value back.
void TestISPreferenceController::controlsWriteTheirSettings()
{
    QFETCH(QString, pane);
    QFETCH(QString, control);
    QFETCH(int, choice);
    QFETCH(QString, key);
    QFETCH(QVariant, before);
    QFETCH(QString, stored);
    QFETCH(QVariant, readBack);

    // Stored before the App is made, since the panes will not look again. An invalid variant
    // stores nothing and leaves the default in force.
    if (before.isValid()) {
        QSettings settings;
        settings.setValue(key, before);
    }
    // Keyed by settings key. at() throws for a key that is not listed, so a new data row with a
    // new key needs its getter here.
    const std::map<QString, std::function<QVariant()>> getters{
        {u"security_key_level"_s, [] { return QVariant(ISUserSetting::securityLevel()); }},
        {u"security_key_level_1"_s,
         [] { return QVariant(ISUserSetting::lockScreenOnAppHidden()); }},
        {u"security_key_level_2"_s,
         [] { return QVariant(ISUserSetting::lockScreenOnWinMinimize()); }},
        {u"IS_SLIDESHOW_LOOP"_s, [] { return QVariant(ISUserSetting::isSlideshowLoop()); }},
        {u"IS_KEEP_DELETED_PHOTOS"_s, [] { return QVariant(ISUserSetting::keepDeletedPhotos()); }},
        {u"IS_LOCK_ON_SESSION_LOCK"_s,
         [] { return QVariant(ISUserSetting::lockScreenOnSessionLock()); }},
        {u"IS_IDLE_LOCK_MINUTES"_s, [] { return QVariant(ISUserSetting::idleLockMinutes()); }},
        {u"IS_HIDE_PHOTOS_WHEN_INACTIVE"_s,
         [] { return QVariant(ISUserSetting::hidePhotosWhenInactive()); }},
        {u"IS_SLIDESHOW_DURATION_INDEX"_s,
         [] { return QVariant(ISUserSetting::slideshowDurationIndex()); }},
    };

    App app;
    app.unlock();
    ISPreferenceWindowController *window = app.open();
    QVERIFY(window);
    QVERIFY(window->selectPane(pane));
    // Found by object name within the window, so the control column has to match the names that
    // the panes give their widgets.
    QWidget *widget = child<QWidget>(window, control);
    QVERIFY2(widget, qPrintable(control));
    QVERIFY(widget->isVisible());
    // setCurrentIndex() emits currentIndexChanged but not activated, so the pane has to listen to
    // the former. A click goes 6 pixels from the left, onto the indicator: the middle of a wide
    // check box can lie beyond its text, where a click does nothing.
    if (choice >= 0)
        qobject_cast<QComboBox *>(widget)->setCurrentIndex(choice);
    else
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));

    // In the settings file at once, in the form it is kept in.
    QSettings settings;
    // Compared as text, because an INI file keeps text: true is "true", 5 is "5", and the two lock
    // flags are their digests.
    QCOMPARE(settings.value(key).toString(), stored);
    QSettings fromDisk(settings.fileName(), QSettings::IniFormat);
    QCOMPARE(fromDisk.value(key).toString(), stored);
    QCOMPARE(getters.at(key)(), readBack);
}

void TestISPreferenceController::panesShowStoredValues_data()
{
    QTest::addColumn<bool>("changed");
    QTest::newRow("fresh defaults") << false;
    QTest::newRow("changed") << true;
}

void TestISPreferenceController::panesShowStoredValues()
{
    QFETCH(bool, changed);
    // Each value here is the opposite of the default or another choice, so a pane that ignored the
    // store would fail somewhere below.
    if (changed) {
        ISUserSetting::setLockScreenOnAppHidden(true);
        ISUserSetting::setLockScreenOnWinMinimize(true);
        ISUserSetting::setSecurityLevel(1);
        ISUserSetting::setSlideshowLoop(false);
        ISUserSetting::setSlideshowDurationIndex(4);
    }
    App app;
    app.unlock();
    // The high level asks first.
    bool asked = false;
    QVERIFY(app.open(&asked));
    // Of the changed settings only the level asks for the password, and it is at its standard
    // value in the fresh row.
    QCOMPARE(asked, changed);

    ISPasswordPanel *account = app.preferences.passwordPanel();
    QCOMPARE(account->resetPasswordButn()->text(), qtTrId("IDS_CHANGE_PASSWORD"));
    QCOMPARE(account->databaseField()->text(), qtTrId("IDS_DATA_PATH"));
    QCOMPARE(account->databasePathField()->text(),
             QDir::toNativeSeparators(ISUserManager::dataLocation()));
    QVERIFY(account->databasePathField()->isReadOnly());
    QCOMPARE(account->databaseIntroField()->text(), qtTrId("IDS_STORAGE_TIPS"));
    QCOMPARE(account->selectFolderButn()->text(), qtTrId("IDS_CHOOSE_FOLDER"));

    ISSecurityPanel *security = app.preferences.securityPanel();
    QCOMPARE(security->hideChck()->text(), qtTrId("IDS_LOCK_HIDDEN"));
    QCOMPARE(security->hideChck()->isChecked(), changed);
    QCOMPARE(security->miniChck()->text(), qtTrId("IDS_LOCK_MINIMIZED"));
    QCOMPARE(security->miniChck()->isChecked(), changed);
    QCOMPARE(security->securityLevelField()->text(), qtTrId("IDS_SECURITY_LEVEL"));
    // The id of the checked button is the stored level, 0 or 1.
    QCOMPARE(security->securityMatrix()->checkedId(), changed ? 1 : 0);
    QCOMPARE(security->securityMatrix()->button(0)->text(), qtTrId("IDS_STANDARD"));
    QCOMPARE(security->securityMatrix()->button(1)->text(), qtTrId("IDS_HIGH"));
    QCOMPARE(security->securityIntroField()->text(),
             qtTrId(changed ? "IDS_HIGH_INTRO" : "IDS_STANDARD_INTRO"));

    ISGeneralPanel *general = app.preferences.generalPanel();
    QCOMPARE(general->resetButn()->text(), qtTrId("IDS_RESET_MESSAGE"));
    QCOMPARE(general->resetIntroField()->text(), qtTrId("IDS_RESET_INTRO"));
    QCOMPARE(general->slideshowSettingsBox()->title(), qtTrId("IDS_SLIDESHOW_SETTINGS"));
    QCOMPARE(general->slideshowWarpAroundButn()->text(), qtTrId("IDS_LOOP"));
    QCOMPARE(general->slideshowWarpAroundButn()->isChecked(), !changed);
    QCOMPARE(general->slideshowDurationField()->text(), qtTrId("IDS_DURATION"));
    QComboBox *durations = general->slideshowDurationComboBox();
    QVERIFY(!durations->isEditable());
    QStringList texts;
    for (int index = 0; index < durations->count(); ++index)
        texts.append(durations->itemText(index));
    const QLocale locale;
    QStringList expected;
    // The texts follow the locale: 0.5 reads "0,5" where the comma is the decimal sign, and 1.0
    // reads "1" without decimals.
    for (double seconds : {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0})
        expected.append(locale.toString(seconds));
    QCOMPARE(texts, expected);
    // Index 1 is 1 s and takes the singular, index 4 is 2.5 s and takes the plural.
    QCOMPARE(durations->currentIndex(), changed ? 4 : 1);
    QCOMPARE(general->slideshowSecondsField()->text(),
             qtTrId(changed ? "IDS_SECONDS" : "IDS_SECOND"));
}

void TestISPreferenceController::durationUnit_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("unit");
    // The singular covers everything up to one second, half a second included.
    QTest::newRow("0: 0.5 s") << 0 << 0 << u"IDS_SECOND"_s;
    QTest::newRow("1: 1 s") << 1 << 1 << u"IDS_SECOND"_s;
    QTest::newRow("2: 1.5 s") << 2 << 2 << u"IDS_SECONDS"_s;
    QTest::newRow("9: 5 s") << 9 << 9 << u"IDS_SECONDS"_s;
    // What plays for an index outside the list: 1 s.
    QTest::newRow("12 stored") << 12 << 1 << u"IDS_SECOND"_s;
    // Below the list as well as above it: both fall back to index 1, where clamping would have
    // given 0 and 9.
    QTest::newRow("-1 stored") << -1 << 1 << u"IDS_SECOND"_s;
}

void TestISPreferenceController::durationUnit()
{
    QFETCH(int, index);
    QFETCH(int, shown);
    QFETCH(QString, unit);

    ISUserSetting::setSlideshowDurationIndex(index);
    App app;
    app.unlock();
    QVERIFY(app.open());
    ISGeneralPanel *general = app.preferences.generalPanel();
    QCOMPARE(general->slideshowDurationComboBox()->currentIndex(), shown);
    // The bytes from toLatin1() live to the end of the full expression, long enough for qtTrId()
    // to read them.
    QCOMPARE(general->slideshowSecondsField()->text(), qtTrId(unit.toLatin1().constData()));
    // Showing writes nothing.
    QCOMPARE(ISUserSetting::slideshowDurationIndex(), index);

    // Choosing another and back shows the unit of each.
    general->slideshowDurationComboBox()->setCurrentIndex(shown == 2 ? 1 : 2);
    // The detour goes to index 2, or to 1 when 2 is already shown, since setting the same index
    // again would emit nothing. From 0 and 1 the unit turns plural, from 2 singular; from 9 it
    // stays plural.
    QCOMPARE(general->slideshowSecondsField()->text(),
             qtTrId(shown == 2 ? "IDS_SECOND" : "IDS_SECONDS"));
    general->slideshowDurationComboBox()->setCurrentIndex(shown);
    QCOMPARE(general->slideshowSecondsField()->text(), qtTrId(unit.toLatin1().constData()));
    // A choice is written where showing was not: a stored 12 was left alone above and has become 1
    // by now.
    QCOMPARE(ISUserSetting::slideshowDurationIndex(), shown);
}

void TestISPreferenceController::resetTurnsConfirmationsOn()
{
    // All four are off to begin with, so the click has something to change in each.
    ISUserSetting::setShowRemoveFromFavoritesMessage(false);
    ISUserSetting::setShowRemoveFromAlbumMessage(false);
    ISUserSetting::setShowRemoveAlbumMessage(false);
    ISUserSetting::setShowDeleteFileMessage(false);
    App app;
    app.unlock();
    ISPreferenceWindowController *window = app.open();
    QVERIFY(window->selectPane(u"GENERAL"_s));
    QTest::mouseClick(app.preferences.generalPanel()->resetButn(), Qt::LeftButton);
    QVERIFY(ISUserSetting::isShowRemoveFromFavoritesMessage());
    QVERIFY(ISUserSetting::isShowRemoveFromAlbumMessage());
    QVERIFY(ISUserSetting::isShowRemoveAlbumMessage());
    QVERIFY(ISUserSetting::isShowDeleteFileMessage());
    QSettings fromDisk(QSettings().fileName(), QSettings::IniFormat);
    for (const QString &key :
         {u"IS_REMOVE_FROM_FAVORITES_WARNING"_s, u"IS_REMOVE_FROM_ALBUM_WARNING"_s,
          u"IS_REMOVE_ALBUM_WARNING"_s, u"IS_DELETE_FILES_WARNING"_s})
        QCOMPARE(fromDisk.value(key).toString(), u"true"_s);
}

void TestISPreferenceController::dataLocationRefused_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("removableDisk");
    QTest::addColumn<QString>("message");

    QTest::newRow("removable disk")
        << u"ext4"_s << u"/mnt/disk"_s << true << u"IDS_REMOVEABLE_MESSAGE"_s;
    // The removable flag is off and the mount point is not one for user media, so the file system
    // type alone must give a network volume away.
    QTest::newRow("network") << u"nfs"_s << u"/net/photos"_s << false
                             << u"IDS_REMOVEABLE_MESSAGE"_s;
    // Type and flag would both be accepted here; the mount point under /run/media is what gets it
    // refused.
    QTest::newRow("user mount") << u"ext4"_s << u"/run/media/ann/disk"_s << false
                                << u"IDS_REMOVEABLE_MESSAGE"_s;
    // Neither removable nor on a network, so the file system is the reason, and the message is the
    // other one.
    QTest::newRow("fuseblk") << u"fuseblk"_s << u"/mnt/windows"_s << false
                             << u"IDS_UNSUPPORT_DISK_FORMAT_MESSAGE"_s;
    QTest::newRow("vfat") << u"vfat"_s << u"/boot/efi"_s << false
                          << u"IDS_UNSUPPORT_DISK_FORMAT_MESSAGE"_s;
    // Both reasons hold. The removable message wins, so that test has to come before the one for
    // the format.
    QTest::newRow("vfat on a USB stick")
        << u"vfat"_s << u"/media/ann/STICK"_s << true << u"IDS_REMOVEABLE_MESSAGE"_s;
}

// Through the folder panel, with the volume layer telling what the volume is.
void TestISPreferenceController::dataLocationRefused()
{
    QFETCH(QString, type);
    QFETCH(QString, root);
    QFETCH(bool, removableDisk);
    QFETCH(QString, message);

    QString asked;
    // Captures by reference, so a row's values and the path asked about pass straight through.
    // cleanup() takes it off before the next row.
    ISVolumeInfo::setInspector([&](const QString &path) {
        asked = path;
        ISVolumeInfo volume;
        volume.isValid = true;
        volume.fileSystemType = type;
        volume.rootPath = root;
        volume.isRemovableDisk = removableDisk;
        return volume;
    });
    // Declared before the App, so the folder is removed only after the application is gone.
    QTemporaryDir chosen;
    App app;
    app.unlock();
    ISPreferenceWindowController *window = app.open();
    ISPasswordPanel *account = app.preferences.passwordPanel();
    const QString shown = account->databasePathField()->text();

    QTest::mouseClick(account->selectFolderButn(), Qt::LeftButton);
    QFileDialog *panel = account->folderPanel();
    QVERIFY(panel);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->parentWidget(), window);
    QCOMPARE(panel->windowModality(), Qt::WindowModal);
    QCOMPARE(panel->fileMode(), QFileDialog::Directory);
    // Without the read-only option the user can make a new folder inside the panel.
    QVERIFY(!panel->testOption(QFileDialog::ReadOnly));
    // The panel stands in the parent folder with the chosen one selected, as after a single click
    // on it. Standing inside the folder would test another path through the dialog.
    panel->setDirectory(QFileInfo(chosen.path()).absolutePath());
    panel->selectFile(chosen.path());
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QVERIFY(QMetaObject::invokeMethod(panel, "accept"));
    // The volume was asked about within accept(), and about the chosen folder itself, not its
    // parent.
    QCOMPARE(asked, chosen.path());

    QMessageBox *alert = account->alert();
    QVERIFY(alert);
    QVERIFY(QTest::qWaitForWindowExposed(alert));
    QCOMPARE(alert->text(), qtTrId(message.toLatin1().constData()));
    QCOMPARE(alert->informativeText(), QString());
    QCOMPARE(alert->icon(), QMessageBox::Warning);
    QCOMPARE(alert->windowModality(), Qt::WindowModal);
    QCOMPARE(alert->parentWidget(), window);
    QCOMPARE(alert->buttons().size(), 1);
    QCOMPARE(alert->buttons().constFirst()->text(), qtTrId("IDS_OK"));

    // Nothing recorded, nothing made, the field as it was.
    QCOMPARE(ISVaultFolders::recordedDataLocation(), QString());
    // Hidden entries are listed too, so a dot file left behind by a trial write would count.
    QCOMPARE(QDir(chosen.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QCOMPARE(account->databasePathField()->text(), shown);
    QVERIFY(!account->vaultMover()->isRunning());
    alert->buttons().constFirst()->click();
    QTRY_VERIFY(!account->alert());
}

void TestISPreferenceController::vaultMovesThroughTheAccountPane()
{
    App app;
    // This test needs the catalogue open, which is seen in the context that is there afterwards;
    // the tests of plain settings do without this call.
    app.delegate.applicationDidFinishLaunching();
    QVERIFY(app.errors.isEmpty());
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    QVERIFY(main);
    // Photos are written under the vault's key, which the password gives.
    QVERIFY(verifies(kPassword));
    QStringList ids;
    for (int index = 0; index < 3; ++index) {
        const QString id = MMUtility::createUUID();
        const QString payload = ISUserManager::encryptedFileDirectory() + u'/' + id + u".ISF"_s;
        QString error;
        // The content carries the photo's own id, so two payloads mixed up by the move would be
        // noticed when they are read back.
        QVERIFY(ISMediaCipher::encipherOlderDataToFile("photo " + id.toUtf8(), payload, &error));
        ISPhotoFile *record = main->insertNewObject<ISPhotoFile>();
        record->setFileID(id);
        record->setFilePath(payload);
        // The record keeps the data location beside the full path, so it has two values that a
        // move makes out of date.
        record->setFileStorage(ISUserManager::dataLocation());
        ids.append(id);
    }
    // Saved before the move begins, so the three records are in the store that gets moved.
    QVERIFY(main->save());
    // Taken now: once the vault has moved, the same call answers with the new folder.
    const QString oldVault = ISUserManager::databaseFilesDirectory();
    app.unlock();

    QTemporaryDir chosen;
    QVERIFY(app.open());
    ISPasswordPanel *account = app.preferences.passwordPanel();
    // Listening starts before the move does, so its end cannot slip by.
    QSignalSpy finished(account->vaultMover(), &ISVaultMover::finished);
    // Goes in behind the folder panel, straight to the step that follows the choice.
    account->chooseDataLocation(chosen.path());
    ISProgressWindowController *sheet = account->progressSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->parentWidget(), app.preferences.preferenceWindowController());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->descField()->text(), qtTrId("IDS_MOVING_VAULT"));
    // A second choice waits for the first.
    account->chooseDataLocation(chosen.path());
    // The refusal is an alert of its own; the move under way and its progress sheet go on.
    QVERIFY(account->alert());
    QCOMPARE(account->alert()->text(), qtTrId("IDS_VAULT_MOVE_BUSY"));
    account->alert()->done(0);
    QTRY_VERIFY(!account->alert());

    QVERIFY(finished.wait(20000));
    // The first argument tells whether the move was carried out.
    QCOMPARE(finished.constFirst().value(0).toBool(), true);
    QTRY_VERIFY(!account->progressSheet());
    QVERIFY(!account->alert());
    QCOMPARE(account->databasePathField()->text(), QDir::toNativeSeparators(chosen.path()));
    QVERIFY(!QFileInfo::exists(oldVault));

    // The running application reads the moved vault.
    const QString newVault = chosen.path() + u'/' + ISApplicationInfo::bundleIdentifier();
    ISManagedObjectContext *moved = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    // The catalogue was opened again from the new folder. The old pointer is only compared as an
    // address here and must not be used any more.
    QVERIFY(moved && moved != main);
    QCOMPARE(moved->persistentStoreCoordinator()->storePath(),
             newVault + u"/Hollowfern3.storedata"_s);
    const QList<ISPhotoFile *> records = moved->fetch<ISPhotoFile>();
    QCOMPARE(records.size(), ids.size());
    for (const ISPhotoFile *record : records) {
        // The stored paths were rewritten as well: each names the new vault, its package folder
        // and the photo's id.
        QCOMPARE(record->filePath(), newVault + u"/ISF.package/"_s + record->fileID() + u".ISF"_s);
        // Reading the payload shows that the file arrived whole and that the key in memory still
        // opens it.
        QCOMPARE(ISMediaObject::photoObject(*record).payloadData(),
                 std::optional<QByteArray>("photo " + record->fileID().toUtf8()));
    }
    // So do imports from now on.
    QCOMPARE(ISUserManager::encryptedFileDirectory(), newVault + u"/ISF.package"_s);
    QVERIFY(app.errors.isEmpty());
    // The recorded location is taken back, because the chosen folder is deleted at the end of this
    // test and later tests would look for their vault there.
    QVERIFY(ISVaultFolders::restoreDataLocation(QString(), nullptr));
}

// The lock ends the move's progress sheet like any other: the move stops, the vault stays.
void TestISPreferenceController::lockStopsAMove()
{
    App app;
    app.delegate.applicationDidFinishLaunching();
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    QVERIFY(main);
    QVERIFY(verifies(kPassword));
    ISPhotoFile *record = main->insertNewObject<ISPhotoFile>();
    record->setFileID(MMUtility::createUUID());
    // The path is worked out before the record gets it, since the file is written first: a record
    // should not name a payload that is not there.
    const QString payload =
        ISUserManager::encryptedFileDirectory() + u'/' + record->fileID() + u".ISF"_s;
    QString error;
    QVERIFY(ISMediaCipher::encipherOlderDataToFile("photo", payload, &error));
    record->setFilePath(payload);
    QVERIFY(main->save());
    app.unlock();

    QTemporaryDir chosen;
    QVERIFY(app.open());
    ISPasswordPanel *account = app.preferences.passwordPanel();
    QSignalSpy finished(account->vaultMover(), &ISVaultMover::finished);
    account->chooseDataLocation(chosen.path());
    QVERIFY(account->progressSheet());
    // Right after the start, while the progress sheet is up, so the lock meets a move that has not
    // reported its end.
    app.window.menuItem(ISMenuAction::Lock)->trigger();
    QVERIFY(!app.preferences.preferenceWindowController()->isVisible());

    QVERIFY(finished.wait(20000));
    // The two values are success and cancelled, so a stopped move reports false, true. That is how
    // it differs from a failure, and why no alert follows.
    QCOMPARE(finished.constFirst().value(0).toBool(), false);
    QCOMPARE(finished.constFirst().value(1).toBool(), true);
    QVERIFY(!account->alert());
    // The data location is still the sandbox's own, taken from the environment.
    QCOMPARE(ISUserManager::dataLocation(), QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")));
    // Whatever the mover had put in the new folder by then has been cleared away.
    QCOMPARE(QDir(chosen.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    // The same context object as before: the application was not switched to another vault even
    // for a moment.
    QCOMPARE(ISDataCenter::sharedISDataCenter()->mainManagedObjectContext(), main);
    // The lock wiped the key; the password brings it back, and the photo is whole.
    QVERIFY(!ISMediaCipher::decipherOlderFile(payload));
    QVERIFY(verifies(kPassword));
    QCOMPARE(ISMediaCipher::decipherOlderFile(payload), std::optional<QByteArray>("photo"));
}

void TestISPreferenceController::locksEndTheChangeDialog_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("confirming"); // the change was made, its confirmation is up
    QTest::newRow("lock command") << u"command"_s << false;
    QTest::newRow("lock button") << u"button"_s << false;
    QTest::newRow("hide") << u"hide"_s << false;
    QTest::newRow("minimise") << u"minimise"_s << false;
    QTest::newRow("lock command, confirmation up") << u"command"_s << true;
}

void TestISPreferenceController::locksEndTheChangeDialog()
{
    QFETCH(QString, trigger);
    QFETCH(bool, confirming);

    // A row turns on only the setting that its own trigger needs. Hiding and minimising lock the
    // window because of these two; the command and the button need neither.
    ISUserSetting::setLockScreenOnAppHidden(trigger == "hide"_L1);
    ISUserSetting::setLockScreenOnWinMinimize(trigger == "minimise"_L1);
    App app;
    app.unlock();
    ISPreferenceWindowController *window = app.open();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    ISPasswordPanel *account = app.preferences.passwordPanel();
    QTest::mouseClick(account->resetPasswordButn(), Qt::LeftButton);
    // The pane lets go of the dialog at once while the object may live until the event loop turns,
    // so its end is watched through this pointer.
    QPointer<ISChangePasswordWindowController> dialog = account->changePasswordWindowController();
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), window);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QSignalSpy ended(dialog.data(), &QDialog::finished);
    dialog->oldPasswordSecureField()->setText(kPassword);
    dialog->passwordSecureField()->setText(u"another1"_s);
    dialog->verifyPasswordSecureField()->setText(u"another1"_s);
    // By the time this alert is up the new password is stored, so a lock from here on can no
    // longer take the change back.
    if (confirming) {
        dialog->changePasswordButn()->click();
        QTRY_VERIFY(dialog->resetAlert());
    }

    if (trigger == "command"_L1)
        app.window.menuItem(ISMenuAction::Lock)->trigger();
    else if (trigger == "button"_L1)
        app.window.lockButn()->click();
    else if (trigger == "hide"_L1)
        app.window.menuItem(ISMenuAction::Hide)->trigger();
    else
        app.window.menuItem(ISMenuAction::Minimize)->trigger();
    // No waiting: the window is locked by the time the trigger returns, for each of the four ways.
    QVERIFY(app.window.isLocked());

    // Ended once, with 0 unless the new password had been stored; the preferences close.
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.constFirst().constFirst().toInt(), confirming ? 1 : 0);
    QVERIFY(!account->changePasswordWindowController());
    QTRY_VERIFY(!dialog);
    QVERIFY(!window->isVisible());
    // Exactly one of the two passwords may work: the old one if the dialog was cut off, the new
    // one if the change had been made.
    QCOMPARE(verifies(kPassword), !confirming);
    QCOMPARE(verifies(u"another1"_s), confirming);
    // A modal window left over would keep the user from the lock screen, so no visible window may
    // still be modal, whoever it belongs to.
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (const QWidget *other : windows)
        QVERIFY2(!other->isVisible() || other->windowModality() == Qt::NonModal,
                 qPrintable(other->objectName()));
}

// The export folder panel is over the window and the preferences were never opened: a lock
// closes the panel, and nothing is exported.
void TestISPreferenceController::lockClosesTheExportPanel()
{
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    const QString id =
        vault.addPhoto({ISVaultFixture::jpeg(40, 30), u"/photos/a.jpg"_s, u"a.jpg"_s});
    QVERIFY(!id.isEmpty());
    QTemporaryDir exportFolder;

    // Finished and cancelled go into one count, because the batch has not begun while the folder
    // is still being chosen and neither may come.
    struct Ends : ISBatchProcessControllerDelegate
    {
        void processFinished(ISBatchProcessController *, int, const ISBatchProcessed &) override
        {
            ++count;
        }
        void processCanceled(ISBatchProcessController *, int, const ISBatchProcessed &) override
        {
            ++count;
        }
        int count = 0;
    } ends;

    App app;
    app.unlock();
    auto batch = std::make_unique<ISBatchProcessController>(&ends);
    auto sheet = std::make_unique<ISBatchProcessSheet>(&app.window);
    // Taken before the sheet is moved into the batch, after which the local pointer is empty.
    ISBatchProcessSheet *window = sheet.get();
    batch->batchProcess({id}, ISBatchProcessController::ExportFiles, std::move(sheet));
    QPointer<QFileDialog> panel = window->folderPanel();
    QVERIFY(panel);
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    // The panel gets a usable folder, so an export that went ahead in spite of the lock would
    // leave files to find.
    panel->setDirectory(exportFolder.path());

    app.window.menuItem(ISMenuAction::Lock)->trigger();
    QVERIFY(app.window.isLocked());
    QVERIFY(!app.preferences.hasPreferenceWindowController());
    QTRY_VERIFY(!panel);
    // A late start can only be ruled out by giving it time to happen.
    QTest::qWait(100);
    QVERIFY(!batch->isRunning());
    QCOMPARE(ends.count, 0);
    QCOMPARE(QDir(exportFolder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList());
}

void TestISPreferenceController::highLevelAsksFirst_data()
{
    QTest::addColumn<QString>("typed"); // empty: cancel
    QTest::addColumn<bool>("opens");
    QTest::newRow("cancelled") << QString() << false;
    // Seven characters, so OK is enabled and the entry is really checked; a shorter one would
    // never be sent.
    QTest::newRow("wrong, then cancelled") << u"not it!"_s << false;
    QTest::newRow("right password") << kPassword << true;
}

void TestISPreferenceController::highLevelAsksFirst()
{
    QFETCH(QString, typed);
    QFETCH(bool, opens);

    App app;
    app.unlock();
    // Set on the open window, which stays open.
    ISPreferenceWindowController *window = app.open();
    QVERIFY(window->selectPane(u"SECURITY"_s));
    // The click goes near the button's top left corner, onto the round indicator and not the empty
    // space after the text.
    QTest::mouseClick(app.preferences.securityPanel()->securityMatrix()->button(1), Qt::LeftButton,
                      {}, QPoint(4, 4));
    QCOMPARE(ISUserSetting::securityLevel(), 1);
    // Raising the level does not throw out a user who is already inside; it counts from the next
    // opening.
    QVERIFY(window->isVisible());
    window->close();

    app.window.menuItem(ISMenuAction::ShowPreference)->trigger();
    // The window exists from the first opening but must stay hidden until the password has been
    // given.
    QVERIFY(!window->isVisible());
    ISPasswordController *request = app.delegate.passwordController();
    QVERIFY(request);
    ISPasswordWindowController *dialog = request->passwordWindowController();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->parentWidget(), &app.window);
    if (!typed.isEmpty()) {
        dialog->secureField()->insert(typed);
        // The dialog is a plain pointer and may be gone after a right password. The wait below
        // therefore asks for the request first and reads the dialog only while the request lives.
        dialog->okButn()->click();
        // The verdict comes from the worker.
        QTRY_VERIFY(!app.delegate.passwordController() || !dialog->isChecking());
    }
    if (!opens)
        dialog->cancelButn()->click();
    // Both ways of ending release the request, so the next menu command can start a new one.
    QVERIFY(!app.delegate.passwordController());
    QCOMPARE(window->isVisible(), opens);
}

void TestISPreferenceController::menuPerState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("preferences");
    QTest::addColumn<bool>("library"); // import, new album, lock
    QTest::addColumn<bool>("photo");   // zoom and rotate
    QTest::newRow("wizard") << u"wizard"_s << false << false << false;
    QTest::newRow("locked") << u"locked"_s << false << false << false;
    // The password has been accepted but the library is not in front yet; the commands stay off
    // until the fade is over.
    QTest::newRow("unlocking") << u"unlocking"_s << false << false << false;
    QTest::newRow("library") << u"library"_s << true << true << false;
    QTest::newRow("preview") << u"preview"_s << true << false << true;
}

void TestISPreferenceController::menuPerState()
{
    QFETCH(QString, state);
    QFETCH(bool, preferences);
    QFETCH(bool, library);
    QFETCH(bool, photo);

    App app;
    SpyPreview *preview = nullptr;
    if (state == "wizard"_L1) {
        app.window.showWizard();
    } else if (state == "locked"_L1) {
        app.window.enter(true);
    } else if (state == "unlocking"_L1) {
        app.window.enter(true);
        // Called in place of typing the password, to stop the test in the middle of the fade.
        app.window.passwordCorrect(app.window.lockViewController());
        QVERIFY(app.window.isFading());
    } else {
        app.unlock();
    }
    if (state == "preview"_L1) {
        ISLibraryController *host = app.window.libraryController();
        // The factory has to be in place before the preview is asked for, since that request is
        // what calls it.
        host->setPreviewFactory([&preview](QWidget *parent) {
            preview = new SpyPreview(parent);
            return preview;
        });
        // One empty media object is enough: the menu depends on the preview being active and not
        // on what it shows.
        host->previewLibraryViewController(host->libraryViewController(), {ISMediaObject()}, 0);
        QVERIFY(host->isPreviewActive());
    }

    const ISWindow &window = app.window;
    QCOMPARE(window.menuItem(ISMenuAction::ShowPreference)->isEnabled(), preferences);
    // The same answer is wanted from the action and from the delegate's validation, so the two
    // cannot drift apart.
    QCOMPARE(app.delegate.validateMenuItem(window.menuItem(ISMenuAction::ShowPreference)),
             preferences);
    QCOMPARE(window.menuItem(ISMenuAction::Import)->isEnabled(), library);
    QCOMPARE(window.menuItem(ISMenuAction::NewAlbum)->isEnabled(), library);
    // Lock goes with the preferences and not with import: in the preview it is enabled while
    // import and a new album are not.
    QCOMPARE(window.menuItem(ISMenuAction::Lock)->isEnabled(), preferences);
    for (const ISMenuAction action :
         {ISMenuAction::ZoomIn, ISMenuAction::ZoomOut, ISMenuAction::ZoomActual,
          ISMenuAction::ZoomFit, ISMenuAction::RotateLeft, ISMenuAction::RotateRight})
        QCOMPARE(window.menuItem(action)->isEnabled(), photo);
    QCOMPARE(window.menuItem(ISMenuAction::PlaySlideshow)->isEnabled(), photo);
    for (const ISMenuAction action :
         {ISMenuAction::MenuHelp, ISMenuAction::MenuFAQ, ISMenuAction::MenuCCS})
        QVERIFY(window.menuItem(action)->isEnabled());
    // The preferences reach the real window.
    window.menuItem(ISMenuAction::ShowPreference)->trigger();
    // Triggering a disabled action sends nothing, so in the first three states no window may have
    // been made.
    QCOMPARE(app.preferences.hasPreferenceWindowController(), preferences);
}

void TestISPreferenceController::menuKeys_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("command");
    QTest::newRow("Ctrl+R") << QKeySequence(Qt::CTRL | Qt::Key_R) << u"rotateRight"_s;
    QTest::newRow("Ctrl+]") << QKeySequence(Qt::CTRL | Qt::Key_BracketRight) << u"rotateRight"_s;
    QTest::newRow("Ctrl+Shift+R") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)
                                  << u"rotateLeft"_s;
    QTest::newRow("Ctrl+[") << QKeySequence(Qt::CTRL | Qt::Key_BracketLeft) << u"rotateLeft"_s;
    QTest::newRow("Ctrl+=") << QKeySequence(Qt::CTRL | Qt::Key_Equal) << u"zoomIn"_s;
    QTest::newRow("Ctrl++") << QKeySequence(Qt::CTRL | Qt::Key_Plus) << u"zoomIn"_s;
    QTest::newRow("Ctrl+-") << QKeySequence(Qt::CTRL | Qt::Key_Minus) << u"zoomOut"_s;
    QTest::newRow("Ctrl+0") << QKeySequence(Qt::CTRL | Qt::Key_0) << u"zoomActual"_s;
    QTest::newRow("Ctrl+9") << QKeySequence(Qt::CTRL | Qt::Key_9) << u"zoomFit"_s;
    // The key depends on the desktop, so it is left empty here and looked up in the test.
    QTest::newRow("preferences") << QKeySequence() << u"preferences"_s;
}

void TestISPreferenceController::menuKeys()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, command);

    App app;
    app.unlock();
    SpyPreview *preview = nullptr;
    ISLibraryController *host = app.window.libraryController();
    host->setPreviewFactory([&preview](QWidget *parent) {
        preview = new SpyPreview(parent);
        return preview;
    });
    host->previewLibraryViewController(host->libraryViewController(), {ISMediaObject()}, 0);
    // Qt passes shortcuts on only within the active window, so the keys would be lost before this.
    QVERIFY(QTest::qWaitForWindowActive(&app.window));

    if (command == "preferences"_L1) {
        // A desktop may define no key for preferences, and the list is then empty; Ctrl+comma
        // takes its place. With several keys the first one counts.
        const QList<QKeySequence> desktop = QKeySequence::keyBindings(QKeySequence::Preferences);
        keys = desktop.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Comma) : desktop.constFirst();
        QCOMPARE(app.window.menuItem(ISMenuAction::ShowPreference)->shortcut(), keys);
    }
    // A shortcut is looked up from the widget that receives the key, so it is sent where the
    // user's focus is, or to the window if nothing has it.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &app.window;
    QTest::keySequence(target, keys);
    if (command == "preferences"_L1) {
        QVERIFY(app.preferences.hasPreferenceWindowController());
        QVERIFY(app.preferences.preferenceWindowController()->isVisible());
    } else {
        // The list must hold this one name and nothing else, so a key bound to two actions fails
        // here.
        QCOMPARE(preview->calls, QStringList{command});
    }
}

void TestISPreferenceController::keysBelongToTheMainWindow_data()
{
    QTest::addColumn<QString>("active");
    QTest::newRow("main window") << u"main"_s;
    QTest::newRow("preferences") << u"preferences"_s;
    QTest::newRow("slideshow") << u"slideshow"_s;
}

// The menu's keys act only while the main window is the active one.
void TestISPreferenceController::keysBelongToTheMainWindow()
{
    QFETCH(QString, active);

    App app;
    app.unlock();
    SpyPreview *preview = nullptr;
    ISLibraryController *host = app.window.libraryController();
    host->setPreviewFactory([&preview](QWidget *parent) {
        preview = new SpyPreview(parent);
        return preview;
    });
    host->previewLibraryViewController(host->libraryViewController(), {ISMediaObject()}, 0);

    GreySlides slides;
    // The slideshow ends before its source goes.
    const auto stopSlideshow = qScopeGuard([] { ISSlideshowWindow::stopAll(); });
    QWidget *target = &app.window;
    if (active == "preferences"_L1) {
        target = app.open();
    } else if (active == "slideshow"_L1) {
        target = ISSlideshowWindow::runSlideshowWithDataSource(&slides, {}, &app.window);
        QVERIFY(target);
        // The slideshow is a window of its own and has to be in front, or the main window would
        // still receive the keys.
        target->activateWindow();
    } else {
        QApplication::setActiveWindow(&app.window);
    }
    QVERIFY(QTest::qWaitForWindowActive(target));
    // Makes sure that the row tests the window it names, since a wrong active window could make
    // the two refusals pass for nothing.
    QCOMPARE(QApplication::activeWindow(), target);

    const bool acts = active == "main"_L1;
    QTest::keyClick(target, Qt::Key_R, Qt::ControlModifier);
    // Ctrl+R reaches the preview only from the main window; the other two must let it fall without
    // passing it on.
    QCOMPARE(preview->calls, acts ? QStringList{u"rotateRight"_s} : QStringList());
    // The lock is tried last because it takes the library away, and the rotation could not be
    // checked after it.
    QTest::keyClick(target, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(app.window.isLocked(), acts);
}

HF_WIDGETTEST_MAIN(TestISPreferenceController)
#include "tst_ISPreferenceController.moc"

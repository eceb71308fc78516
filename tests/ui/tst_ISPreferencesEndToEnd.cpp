/*
 * Drives the real main window through the vault preferences and checks what they change. One test
 * sets them by clicks and keys, reopens them behind the password, and follows them into the
 * minimise lock and the slideshow; the other minimises both windows through their window state and
 * opens the preferences again after the unlock. Both wire a delegate, a window and a preference
 * controller together before start-up runs, and unlock through the lock view before they use a
 * menu action. They share the user manager, the settings and the vault folder, so the second test
 * clears the vault before it begins.
 */
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "app/GuideWindowController.h"
#include "app/ISAppDelegate.h"
#include "app/ISGeneralPanel.h"
#include "app/ISPreferenceController.h"
#include "app/ISPreferenceWindowController.h"
#include "app/ISSecurityPanel.h"
#include "app/ISWindow.h"
#include "platform/ISCurrentUser.h"
#include "vault/ISUserManager.h"
#include "vault/ISUserSetting.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISLockViewController.h"
#include "vault/ui/ISPasswordController.h"
#include "vault/ui/ISPasswordWindowController.h"
#include "viewer/ui/ISSlideshowWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"fern-2024"_s;

// Two photos in the vault, as imports leave them.
bool fillVault()
{
    // The stack is local, so it is gone before a test starts the application on the same folders;
    // the records last only through the save at the end.
    ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                       ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    if (!main)
        return false;
    const QList<QColor> colours{Qt::darkGreen, Qt::darkBlue};
    for (qsizetype index = 0; index < colours.size(); ++index) {
        const QString id = MMUtility::createUUID();
        const QString payload = ISUserManager::encryptedFileDirectory() + u'/' + id + u".ISF"_s;
        const QString thumbnail =
            ISUserManager::encryptedThumbnailDirectory() + u'/' + id + u".IST"_s;
        const QByteArray bytes = ISVaultFixture::jpeg(320, 200, colours.at(index));
        QString error;
        // Both files are written before the record is inserted, so a failed write returns without
        // a record for a photo that has no files, and without saving.
        if (!ISMediaCipher::encipherOlderDataToFile(bytes, payload, &error) ||
            !ISMediaCipher::encipherOlderDataToFile(ISVaultFixture::jpeg(64, 40, colours.at(index)),
                                                    thumbnail, &error))
            return false;
        ISPhotoFile *record = main->insertNewObject<ISPhotoFile>();
        record->setFileID(id);
        record->setFilePath(payload);
        record->setFileThumbnail(thumbnail);
        record->setFileStorage(ISUserManager::dataLocation());
        record->setFileDisplayName(u"photo %1.jpg"_s.arg(index + 1));
        record->setFileOriginalPath(u"/photos/photo %1.jpg"_s.arg(index + 1));
        record->setFileUTI(u"public.jpeg"_s);
        // The size recorded is that of the plain JPEG, not of the enciphered payload on disk.
        record->setFileSize(bytes.size());
        record->setFileModificationDate(QDateTime::currentDateTime());
    }
    return main->save();
}

// Asks for the view index, the lock flag and real visibility together, so a window that has
// changed views but is still locked does not count.
bool libraryShowing(const ISWindow &window)
{
    return window.viewIndex() == ISWindow::LibraryView && !window.isLocked() &&
           window.libraryController()->isVisible();
}

// Needs the opposite lock flag to libraryShowing(), so the two can never both hold; a window
// halfway through the change satisfies neither.
bool lockShowing(const ISWindow &window)
{
    return window.viewIndex() == ISWindow::LockView && window.isLocked() &&
           window.lockViewController()->isVisible();
}

// Clears the field first, so that text left from an earlier lock cannot join the password. Returns
// false if the library has not come up within the default wait of five seconds.
bool unlock(ISWindow &window)
{
    QLineEdit *field = window.lockViewController()->passwordField();
    field->clear();
    QTest::keyClicks(field, kPassword);
    QTest::keyClick(field, Qt::Key_Return);
    return QTest::qWaitFor([&window] { return libraryShowing(window); });
}

// Clicks six pixels in from the left edge, where the box or radio indicator sits. The middle of a
// widget stretched wider than its text can lie outside the area that reacts to a click.
void clickAtLeft(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
}

} // namespace

// QtTest runs the private slots in the order they are declared, so the vault and settings the
// first test leaves behind are what the second one finds.
class TestISPreferencesEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settingsTakeEffect();
    void reopenedAfterAMinimiseLock();
};

void TestISPreferencesEndToEnd::initTestCase()
{
    ISVaultConfig::reset();
    GuideWindowController::setShowGuide(false);
}

// Unlock, set the high level, lock on minimise, 2.5 s and no loop; the next opening asks for
// the password, minimising locks, and the slideshow plays 2.5 s a slide and stops on the last.
void TestISPreferencesEndToEnd::settingsTakeEffect()
{
    // The photos and the password are in place before start-up runs, which is why the window has
    // to open on the lock view below.
    QVERIFY(fillVault());
    ISUserManager::sharedISUserManager().reload();
    QVERIFY(
        ISUserManager::sharedISUserManager().setUsername(ISCurrentUser::loginName(), kPassword));

    // Locals go in reverse order: the guard runs first, then the preferences, the window and,
    // last, the delegate. The switcher's reference to the delegate therefore stays good as long as
    // the preferences exist.
    ISAppDelegate delegate;
    ISWindow window;
    ISPreferenceController preferences;
    preferences.setMainWindow(&window);
    preferences.setVaultSwitcher([&delegate](const QString &folder, QString *error) {
        return delegate.switchVaultFolder(folder, error);
    });
    delegate.setPreferenceController(&preferences);
    delegate.setWindow(&window);
    window.setWindowDelegate(&delegate);
    // A failing QVERIFY returns from the test at once, so the slideshow is stopped and the window
    // cut from its delegate in a guard rather than on the last lines.
    const auto detach = qScopeGuard([&window] {
        ISSlideshowWindow::stopAll();
        window.setWindowDelegate(nullptr);
    });
    window.show();
    QApplication::setActiveWindow(&window);
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(lockShowing(window));
    QVERIFY(unlock(window));

    // The standard level opens the preferences at once.
    window.menuItem(ISMenuAction::ShowPreference)->trigger();
    QVERIFY(!delegate.passwordController());
    ISPreferenceWindowController *prefs = preferences.preferenceWindowController();
    QVERIFY(QTest::qWaitForWindowExposed(prefs));
    QVERIFY(prefs->selectPane(u"SECURITY"_s));
    ISSecurityPanel *security = preferences.securityPanel();
    // Button 1 is the high level, the one that makes the next opening ask for the password; its id
    // is read back after the reopening.
    clickAtLeft(security->securityMatrix()->button(1));
    clickAtLeft(security->miniChck());
    QVERIFY(prefs->selectPane(u"GENERAL"_s));
    ISGeneralPanel *general = preferences.generalPanel();
    QComboBox *durations = general->slideshowDurationComboBox();
    durations->setFocus();
    // Each Down press moves one entry, so the change arrives as it would from the keyboard. Entry
    // 4 is the one for 2.5 seconds.
    while (durations->currentIndex() < 4)
        QTest::keyClick(durations, Qt::Key_Down);
    // The text follows the locale, so it may read 2.5 or 2,5.
    QCOMPARE(durations->currentText(), QLocale().toString(2.5));
    // One click clears the box, as the check after the reopening shows, so the slideshow must stay
    // on its last slide.
    clickAtLeft(general->slideshowWarpAroundButn());
    QCOMPARE(general->slideshowSecondsField()->text(), qtTrId("IDS_SECONDS"));
    // The same pointer is shown and read again below, so closing may hide this window but must not
    // delete it.
    prefs->close();

    // The next opening asks for the password first.
    window.menuItem(ISMenuAction::ShowPreference)->trigger();
    QVERIFY(!prefs->isVisible());
    ISPasswordController *request = delegate.passwordController();
    QVERIFY(request);
    ISPasswordWindowController *dialog = request->passwordWindowController();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTest::keyClicks(dialog->secureField(), kPassword);
    QTest::keyClick(dialog->secureField(), Qt::Key_Return);
    // The check runs off the main thread.
    QTRY_VERIFY(prefs->isVisible());
    // What was set shows.
    QCOMPARE(security->securityMatrix()->checkedId(), 1);
    QVERIFY(security->miniChck()->isChecked());
    QVERIFY(!security->hideChck()->isChecked());
    QCOMPARE(durations->currentIndex(), 4);
    QVERIFY(!general->slideshowWarpAroundButn()->isChecked());
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Minimising locks, and the preferences close with it.
    window.menuItem(ISMenuAction::Minimize)->trigger();
    // Checked without waiting: the menu action has to lock in the same call, not when the window
    // system reports the new state.
    QVERIFY(lockShowing(window));
    QVERIFY(!prefs->isVisible());
    // The window system's own word of the minimising comes later; it must find the vault locked.
    QTest::qWait(100);
    window.showNormal();
    QTRY_VERIFY(!window.isMinimized());
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(unlock(window));

    // The slideshow: 2.5 s a slide, and it stays on the last one.
    ISLibraryViewController *library = window.libraryController()->libraryViewController();
    QTRY_VERIFY(!library->isLoading() && library->mediaArrayController()->count() == 2);
    QAction *play = window.menuItem(ISMenuAction::PlaySlideshow);
    QTRY_VERIFY(play->isEnabled());
    play->trigger();
    // A QPointer turns null if the slideshow window is deleted, so the later checks never read a
    // dangling pointer.
    QPointer<ISSlideshowWindow> slideshow = ISSlideshowWindow::runningSlideshow();
    QVERIFY(slideshow);
    auto *slideTimer = slideshow->findChild<QTimer *>(u"slideTimer"_s);
    QVERIFY(slideTimer);
    // 2.5 seconds as the timer's milliseconds: 2.5 * 1000 = 2500.
    QCOMPARE(slideTimer->interval(), 2500);
    QTRY_COMPARE(slideshow->currentIndex(), qint64(0));
    slideshow->advance();
    QTRY_COMPARE(slideshow->currentIndex(), qint64(1));
    // The slide must be in place and the fade over before the next advance, so that the call below
    // acts on the last slide at rest.
    QTRY_VERIFY(!slideshow->isWaitingForSlide() && !slideshow->isFading());
    slideshow->advance();
    // With two slides, wrapping around would give index 0 and a slide to wait for; index 1 with
    // nothing pending shows that the slideshow stopped there.
    QCOMPARE(slideshow->currentIndex(), qint64(1));
    QVERIFY(!slideshow->isWaitingForSlide());
}

// Minimised by the window system while the preferences were active: the lock closes them, and
// after the unlock they open again as a normal window, in the middle of the main window on a
// first start, and the main window stays.
void TestISPreferencesEndToEnd::reopenedAfterAMinimiseLock()
{
    // A vault of its own: the unlock before gave the older vault a vault key of its own.
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    QFile::remove(ISUserManager::userStorage(u"Hollowfern.USD"_s));
    ISUserManager::sharedISUserManager().reload();
    QVERIFY(
        ISUserManager::sharedISUserManager().setUsername(ISCurrentUser::loginName(), kPassword));
    ISUserSetting::setSecurityLevel(0); // the preferences open without the password
    ISUserSetting::setLockScreenOnWinMinimize(true);
    // Without a saved position the window takes its first-start place, which the distance check
    // below relies on.
    QSettings().remove(ISPreferenceWindowController::positionKey());

    ISAppDelegate delegate;
    ISWindow window;
    ISPreferenceController preferences;
    preferences.setMainWindow(&window);
    delegate.setPreferenceController(&preferences);
    delegate.setWindow(&window);
    window.setWindowDelegate(&delegate);
    const auto detach = qScopeGuard([&window] { window.setWindowDelegate(nullptr); });
    window.setGeometry(200, 150, 900, 600);
    window.show();
    QApplication::setActiveWindow(&window);
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(unlock(window));

    window.menuItem(ISMenuAction::ShowPreference)->trigger();
    ISPreferenceWindowController *prefs = preferences.preferenceWindowController();
    QVERIFY(QTest::qWaitForWindowExposed(prefs));
    // The main window covers 200..1099 by 150..749, so its centre is (649, 449). The sum of the
    // horizontal and vertical offsets may reach 39, which leaves room for rounding and window
    // frames.
    QVERIFY((prefs->geometry().center() - window.geometry().center()).manhattanLength() < 40);

    // The window system minimises the preferences with the main window.
    prefs->setWindowState(prefs->windowState() | Qt::WindowMinimized);
    // The state is set directly, not through the Minimize action, so the lock has to follow from
    // the state change; hence the wait where the other test checks at once. The OR keeps the
    // window's other state flags.
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
    QTRY_VERIFY(lockShowing(window));
    QVERIFY(!prefs->isVisible());
    window.showNormal();
    QTRY_VERIFY(!window.isMinimized());
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(unlock(window));

    // The first opening must shed the minimised state the preferences had at the lock; the second
    // shows that an ordinary close leaves them fit to open again.
    for (int opening = 0; opening < 2; ++opening) {
        window.menuItem(ISMenuAction::ShowPreference)->trigger();
        QTRY_VERIFY(prefs->isVisible());
        QVERIFY(!prefs->isMinimized());
        QVERIFY(!window.isMinimized());
        QVERIFY(libraryShowing(window));
        prefs->close();
    }
}

HF_WIDGETTEST_MAIN(TestISPreferencesEndToEnd)
#include "tst_ISPreferencesEndToEnd.moc"

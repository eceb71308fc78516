/*
 * Tests the main window together with its application delegate: which commands work on which
 * screen, locking and unlocking with their fades, drops, the kept frame, and quitting. Fixture
 * joins a real window and delegate to spies for the library and the preferences, and go() brings
 * the window to the screen a row asks for. The tests then trigger menu items or send events and
 * read the window's state and the spies' counters. User settings, the shared data centre and the
 * user manager outlive a single test, so tests that depend on them set them up first.
 */
#include "ISCheckTestVault.h"
#include "ISFakeProgram.h"
#include "ISImportTestHelpers.h"
#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"

#include "app/GuideWindowController.h"
#include "app/ISAppDelegate.h"
#include "app/ISPreferenceController.h"
#include "app/ISWindow.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISMediaObject.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "library/ui/ISLibraryOutlineView.h"
#include "library/ui/ISLibraryViewController.h"
#include "operations/ISVaultBackup.h"
#include "operations/ui/ISVaultCheckController.h"
#include "platform/ACURL.h"
#include "platform/ui/ISModalWindow.h"
#include "platform/ui/MLColoredButton.h"
#include "vault/ISMediaKey.h"
#include "vault/ISUserManager.h"
#include "vault/ISUserSetting.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISPasswordController.h"
#include "vault/ui/ISPasswordWindowController.h"

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <QScopeGuard>
#include <QScreen>
#include <QTableWidget>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Set by the test and read by the hook on the backup's side. While it is true the backup can't get
// past the start of its verification.
std::atomic<bool> s_holdAtVerify{false};
// Tells the test that the backup has arrived; a test clears it before starting, since an earlier
// row may have left it true.
std::atomic<bool> s_atVerify{false};

// Holds a backup as its verification begins until let go.
void holdAtVerify(ISVaultBackup::Step step)
{
    if (step != ISVaultBackup::Step::Verify)
        return;
    // Set ahead of the loop, because the test lets go only after seeing it.
    s_atVerify.store(true);
    while (s_holdAtVerify.load())
        QThread::msleep(5);
}

// A library screen that records what the window hands it.
class SpyLibrary : public ISLibraryController
{
public:
    using ISLibraryController::ISLibraryController;
    // The overrides do not call the base class, so an unlock or an import is counted here without
    // the library's real work being done.
    void vaultDidUnlock() override { ++unlocks; }
    bool supportDragDrop() const override { return takesDrops; }
    // One entry per call: three files dropped together are one list of three paths, and a drop
    // handed over twice would show as two entries.
    void dragOperation(const QStringList &paths) override { drops.append(paths); }
    void import(QAction *sender) override
    {
        (void)sender;
        ++imports;
    }
    // Read through supportDragDrop(), so a test can turn drops off while the window is already
    // open.
    bool takesDrops = true;
    int unlocks = 0;
    int imports = 0;
    QList<QStringList> drops;
};

// Counts the requests to show and close the panel without calling the base class, so no panel
// comes up in these tests.
class SpyPreferences : public ISPreferenceController
{
public:
    void showPreferencePanel() override { ++shown; }
    void closePreferencePanel() override { ++closed; }
    int shown = 0;
    int closed = 0;
};

enum class Screen
{
    Wizard,
    // The lock screen, with the library behind it and not visible.
    Locked,
    // The time between an accepted password and the end of the cross-fade; most commands must
    // still be off then.
    Unlocking,
    Unlocked,
};

// A window with its delegate, the library screen replaced by a spy.
struct Fixture
{
    Fixture()
    {
        // Set before any screen is entered, so that the library the window builds is the spy.
        // Until the window calls the factory, library stays null.
        window.setLibraryFactory([this](QWidget *parent) {
            library = new SpyLibrary(parent);
            return library;
        });
        delegate.setWindow(&window);
        delegate.setPreferenceController(&preferences);
        window.setWindowDelegate(&delegate);
        window.show();
    }
    // The delegate is unhooked first, so that nothing the window does while it is being destroyed
    // reaches the delegate.
    ~Fixture() { window.setWindowDelegate(nullptr); }

    void go(Screen screen)
    {
        switch (screen) {
        case Screen::Wizard:
            window.showWizard();
            break;
        case Screen::Locked:
            // enter(true) goes to the lock screen and enter(false) straight to the library,
            // neither with a password or a fade to wait for.
            window.enter(true);
            break;
        case Screen::Unlocking:
            window.enter(true);
            // Starts the fade and returns while it is running, which is exactly the state wanted.
            // A test that lets events run for long will find the library unlocked.
            window.passwordCorrect(window.lockViewController());
            break;
        case Screen::Unlocked:
            window.enter(false);
            break;
        }
    }

    // The order matters: members are destroyed from the last to the first, so the window goes
    // before the delegate and the preferences it was joined to.
    SpyPreferences preferences;
    ISAppDelegate delegate;
    ISWindow window;
    SpyLibrary *library = nullptr;
};

// The caller owns the result; the tests put it in a unique_ptr, because the events made from it do
// not take it over.
QMimeData *urlData(const QList<QUrl> &urls)
{
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// Drags the data over the window and drops it; answers whether the drag was taken.
bool dropOnto(ISWindow &window, QMimeData *data, std::optional<QPoint> at = std::nullopt)
{
    // The centre of the window lies on the grid's side and not over the sidebar, so the default is
    // a place where drops are welcome.
    const QPoint point = at.value_or(window.rect().center());
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    // Sent directly, so the answer is in the event as soon as the call returns and no real drag is
    // needed.
    QApplication::sendEvent(&window, &enter);
    // A refused drag gets no drop, as would be the case with a real one.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(point), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // The source offers both copy and move, and the window must choose copy: a source told that
    // its files were moved may delete them.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

} // namespace

// Lets Screen be a column of test data. The macro has to stand outside every namespace, which is
// why it comes after the unnamed one.
Q_DECLARE_METATYPE(Screen)

class TestISWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void menuEnabling_data();
    void menuEnabling();
    void menuTitles();
    void everyMenuHasItsOwnMnemonics();
    void lockShortcut_data();
    void lockShortcut();
    void lockRequestsOutsideTheLibrary_data();
    void lockRequestsOutsideTheLibrary();
    void lockDuringTheUnlockFade();
    void checkVaultEndsWithTheLock();
    void checkVaultWithoutCatalogueSaysWhy();
    void backupAcrossALockShowsItsResultAfterTheUnlock_data();
    void backupAcrossALockShowsItsResultAfterTheUnlock();
    void helpPageWithoutBrowserSaysSo_data();
    void helpPageWithoutBrowserSaysSo();
    void lockTakesTheKeyboardAtOnce_data();
    void lockTakesTheKeyboardAtOnce();
    void unlockWorkStartsAtEveryUnlock();
    void titleButtons();
    void windowIcon();
    void drops_data();
    void drops();
    void dropsRefusedUnderASheet();
    void dropsRefusedOnTheSidebar();
    void dropsRefusedWhileTheLibraryTakesNone();
    void frameKeptAcrossStarts();
    void frameOffEveryScreenNotRestored();
    void shortcutsListTheRealKeys();
    void hideAndMinimise_data();
    void hideAndMinimise();
    void preferences_data();
    void preferences();
    void closingQuitsAndClosesPreferences();
    void storeErrorsPresentedAndFilesLeftAlone();
    void quitWhenTheSaveFails_data();
    void quitWhenTheSaveFails();
    void alerts();
};

void TestISWindow::initTestCase()
{
    ISVaultConfig::reset();
    GuideWindowController::setShowGuide(false);
}

void TestISWindow::init()
{
    // Several tests below switch these on, and the settings last beyond one test, so each starts
    // from everything off.
    ISUserSetting::setLockScreenOnAppHidden(false);
    ISUserSetting::setLockScreenOnWinMinimize(false);
    ISUserSetting::setSecurityLevel(0);
}

void TestISWindow::menuEnabling_data()
{
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<bool>("library");     // import, lock, new album, sort, slideshow
    QTest::addColumn<bool>("preferences"); // and every other screen-bound item

    QTest::newRow("wizard") << Screen::Wizard << false << false;
    QTest::newRow("locked") << Screen::Locked << false << false;
    // An accepted password is not enough: until the fade is over the commands stay as they are on
    // the lock screen.
    QTest::newRow("unlocking") << Screen::Unlocking << false << false;
    QTest::newRow("unlocked") << Screen::Unlocked << true << true;
}

void TestISWindow::menuEnabling()
{
    QFETCH(Screen, screen);
    QFETCH(bool, library);
    QFETCH(bool, preferences);

    Fixture fixture;
    fixture.go(screen);
    const ISWindow &window = fixture.window;

    // These do not touch the vault and have to work on all four screens.
    for (const ISMenuAction action :
         {ISMenuAction::MenuHelp, ISMenuAction::MenuFAQ, ISMenuAction::MenuCCS, ISMenuAction::Quit,
          ISMenuAction::About, ISMenuAction::Minimize})
        QVERIFY2(window.menuItem(action)->isEnabled(), qPrintable(window.menuItem(action)->text()));
    for (const ISMenuAction action :
         {ISMenuAction::Import, ISMenuAction::Lock, ISMenuAction::CheckVault,
          ISMenuAction::BackUpVault, ISMenuAction::NewAlbum, ISMenuAction::AddToAlbum})
        QCOMPARE(window.menuItem(action)->isEnabled(), library);
    // An empty library has nothing to play.
    QVERIFY(!window.menuItem(ISMenuAction::PlaySlideshow)->isEnabled());
    for (QAction *sort : window.sortMenuItems())
        QCOMPARE(sort->isEnabled(), library);
    // The library view is showing, not a single photo: zoom and rotate stay off.
    for (const ISMenuAction action :
         {ISMenuAction::ZoomIn, ISMenuAction::ZoomOut, ISMenuAction::ZoomActual,
          ISMenuAction::ZoomFit, ISMenuAction::RotateLeft, ISMenuAction::RotateRight})
        QVERIFY(!window.menuItem(action)->isEnabled());
    QCOMPARE(window.menuItem(ISMenuAction::ShowPreference)->isEnabled(), preferences);
    // The delegate's own rule has to agree with what the menu item shows.
    QCOMPARE(fixture.delegate.validateMenuItem(window.menuItem(ISMenuAction::ShowPreference)),
             preferences);

    // A disabled command does nothing even when its shortcut gets through.
    window.menuItem(ISMenuAction::Import)->setEnabled(true);
    // The item was enabled by force, so this shows that the command looks at the screen itself and
    // does not rely on being greyed out.
    window.menuItem(ISMenuAction::Import)->trigger();
    // Null when the window has not built a library by now; then there is nothing that could have
    // counted an import.
    if (fixture.library)
        QCOMPARE(fixture.library->imports, library ? 1 : 0);
}

void TestISWindow::lockShortcut_data()
{
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<bool>("locks");
    QTest::newRow("unlocked") << Screen::Unlocked << true;
    QTest::newRow("locked") << Screen::Locked << false;
    QTest::newRow("wizard") << Screen::Wizard << false;
}

// The Lock command's key works wherever the keyboard focus is in the window, and only where the
// library can be locked.
void TestISWindow::lockShortcut()
{
    QFETCH(Screen, screen);
    QFETCH(bool, locks);

    Fixture fixture;
    ISWindow &window = fixture.window;
    QApplication::setActiveWindow(&window);
    // Keys follow the focus, and without an active window there might be no focused widget to send
    // them to.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    fixture.go(screen);
    const qint64 before = window.viewIndex();
    // The key goes to whatever has the focus on that screen, for example the password field, and
    // to the window itself if nothing has.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, Qt::Key_L, Qt::ControlModifier);
    // From the library the view changes to the lock screen; on the other two screens the key must
    // leave the view as it was.
    QCOMPARE(window.viewIndex(), locks ? qint64(ISWindow::LockView) : before);
    // Holds for all three rows, as the wizard counts as locked too.
    QVERIFY(window.isLocked());
}

void TestISWindow::menuTitles()
{
    Fixture fixture;
    const ISWindow &window = fixture.window;
    const QString name = ISApplicationInfo::applicationName();
    QCOMPARE(window.windowTitle(), name);
    // The texts as shown, without their mnemonic markers.
    const auto shown = [&window](ISMenuAction action) {
        return window.menuItem(action)->text().remove(u'&');
    };
    QCOMPARE(shown(ISMenuAction::About), qtTrId("IDS_MENU_ABOUT").arg(name));
    // About names the version, whatever the application object was told.
    const QRegularExpression about(u"^%1 \\d+\\.\\d+"_s.arg(QRegularExpression::escape(name)));
    QVERIFY2(about.match(ISAppDelegate::aboutText()).hasMatch(),
             qPrintable(ISAppDelegate::aboutText()));
    QCOMPARE(shown(ISMenuAction::Hide), qtTrId("IDS_MENU_HIDE").arg(name));
    QCOMPARE(shown(ISMenuAction::Quit), qtTrId("IDS_MENU_QUIT").arg(name));
    QVERIFY(shown(ISMenuAction::Quit).contains(name));
    QCOMPARE(shown(ISMenuAction::Import), qtTrId("IDS_ADD_PHOTOS"));
    QCOMPARE(shown(ISMenuAction::MenuCCS), qtTrId("IDS_MENU_CCS"));
    QCOMPARE(window.sortMenuItems().size(), 4);
    for (int order = 0; order < 4; ++order) {
        const QAction *item = window.sortMenuItems().at(order);
        // The item's data is its position, 0 to 3, which the sort command can use as the order
        // without looking at the text.
        QCOMPARE(item->data().toInt(), order);
        // The grid's sort submenu marks its choice the same way.
        QVERIFY(item->actionGroup() && item->actionGroup()->isExclusive());
    }
    QCOMPARE(window.albumMenu()->actions().size(), 3);
    QVERIFY(window.albumMenu()->actions().at(2)->menu());
}

void TestISWindow::lockRequestsOutsideTheLibrary_data()
{
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<bool>("animate");
    QTest::newRow("wizard, animated") << Screen::Wizard << true;
    QTest::newRow("wizard, at once") << Screen::Wizard << false;
    QTest::newRow("locked, animated") << Screen::Locked << true;
    QTest::newRow("locked, at once") << Screen::Locked << false;
}

void TestISWindow::lockRequestsOutsideTheLibrary()
{
    QFETCH(Screen, screen);
    QFETCH(bool, animate);

    Fixture fixture;
    fixture.go(screen);
    ISWindow &window = fixture.window;
    const qint64 index = window.viewIndex();
    // Both ways of asking for a lock are tried one after the other; with no library open, neither
    // may change anything or start a fade.
    window.lockScreen(animate);
    window.lock();
    QCOMPARE(window.viewIndex(), index);
    QVERIFY(window.isLocked());
    QVERIFY(!window.isFading());
    QVERIFY(!window.lockButn()->isVisible());
    // Closing the preferences is part of a real lock, so a count of 0 shows that the request was
    // dropped before that step.
    QCOMPARE(fixture.preferences.closed, 0);
    if (screen == Screen::Wizard)
        QVERIFY(window.wizardController()->isVisible());
    else
        QVERIFY(window.lockViewController()->isVisible() && !fixture.library->isVisible());
}

void TestISWindow::lockTakesTheKeyboardAtOnce_data()
{
    QTest::addColumn<bool>("animate");
    QTest::newRow("cross-faded") << true;
    QTest::newRow("at once") << false;
}

// Once locked, no key may reach the library, also while it is still fading out.
void TestISWindow::lockTakesTheKeyboardAtOnce()
{
    QFETCH(bool, animate);

    Fixture fixture;
    ISWindow &window = fixture.window;
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    fixture.go(Screen::Unlocked);
    // The host hands the keyboard to its active screen.
    QTRY_VERIFY(QApplication::focusWidget() &&
                fixture.library->isAncestorOf(QApplication::focusWidget()));

    window.lockScreen(animate);
    // With the cross-fade the lock is still under way at this point, without it the lock is
    // already complete.
    QCOMPARE(window.isFading(), animate);
    // Looked up with no event processed since the lock, because a key pressed at that very moment
    // must not reach the library either.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QVERIFY(focus != fixture.library && !fixture.library->isAncestorOf(focus));
    QCOMPARE(focus, window.lockViewController()->passwordField());
    QTRY_VERIFY(!window.isFading());
    // The end of the fade must not hand the focus on to another widget.
    QCOMPARE(QApplication::focusWidget(), window.lockViewController()->passwordField());
}

void TestISWindow::checkVaultEndsWithTheLock()
{
    // Declared before the fixture, so the vault is still there while the window and a check in it
    // are being taken down.
    ISImportTest::Vault vault;
    Fixture fixture;
    fixture.go(Screen::Unlocked);
    QAction *check = fixture.window.menuItem(ISMenuAction::CheckVault);
    QVERIFY(check->isEnabled());
    check->trigger();
    QPointer<ISVaultCheckController> controller = fixture.window.vaultCheckController();
    QVERIFY(controller);
    // One check at a time.
    QVERIFY(!check->isEnabled());
    // The check has ended by now and its report is up, so it is the report, not a running check,
    // that the lock has to clear away.
    QTRY_VERIFY(controller->reportWindow() && controller->reportWindow()->isVisible());

    // Locking ends the report and the command; nothing of it stays over the lock screen.
    fixture.window.lock();
    QTRY_VERIFY(!controller);
    QVERIFY(!fixture.window.vaultCheckController());
    const QList<QDialog *> dialogs = fixture.window.findChildren<QDialog *>();
    // Hidden dialogs may remain as children until they are deleted; a visible one would be
    // readable over the lock screen.
    for (const QDialog *dialog : dialogs)
        QVERIFY2(!dialog->isVisible(), qPrintable(dialog->objectName()));
    // Off for another reason than before: the check is over, but the window is locked.
    QVERIFY(!check->isEnabled());
}

void TestISWindow::backupAcrossALockShowsItsResultAfterTheUnlock_data()
{
    QTest::addColumn<bool>("endsWhileLocked");
    QTest::newRow("ends while locked") << true;
    QTest::newRow("ends after the unlock") << false;
}

void TestISWindow::backupAcrossALockShowsItsResultAfterTheUnlock()
{
    QFETCH(bool, endsWhileLocked);
    // A vault key to back up, made once.
    static bool registered = false;
    // std::exchange gives the old value, so the first row registers the user and the second one
    // skips this block.
    if (!std::exchange(registered, true)) {
        QString error;
        QVERIFY2(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, u"fern-window"_s,
                                                                  &error),
                 qPrintable(error));
    }
    // The row before locked the vault, which wiped its key.
    if (!ISMediaKey::isInstalled())
        QVERIFY(ISCheckTestVault::installVaultKey());
    const QString vaultFolder = ISUserManager::databaseFilesDirectory();
    // The side files go with the database, so that no write-ahead log from the row before is
    // applied to the new catalogue.
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(vaultFolder + u"/Hollowfern3.storedata"_s + suffix);
    ISCheckTestVault vault(vaultFolder);
    QCOMPARE(vault.importPhotos(2).size(), 2);
    QTemporaryDir folders;
    const QString folder = folders.filePath(u"Backup"_s);
    QVERIFY(QDir().mkpath(folder));
    // The hold has to be on before the backup starts, or a small vault could be through its
    // verification before the lock comes.
    s_atVerify.store(false);
    s_holdAtVerify.store(true);
    ISVaultBackup::setStepHook(&holdAtVerify);
    // Runs on every way out, also when a failed QVERIFY returns early, and lets a waiting hook go
    // before the hook is removed.
    const auto unhook = qScopeGuard([] {
        s_holdAtVerify.store(false);
        ISVaultBackup::setStepHook(nullptr);
    });

    Fixture fixture;
    fixture.go(Screen::Unlocked);
    ISWindow &window = fixture.window;
    QAction *backUp = window.menuItem(ISMenuAction::BackUpVault);
    backUp->trigger();
    QVERIFY(window.vaultBackupController());
    QFileDialog *panel = window.vaultBackupController()->folderPanel();
    QVERIFY(panel && panel->isVisible());
    panel->setDirectory(QFileInfo(folder).absolutePath());
    panel->selectFile(folder);
    // The call goes through QDialog because accept() is protected in QFileDialog; being virtual,
    // it still runs the panel's version.
    static_cast<QDialog *>(panel)->accept();
    // From here the backup stands still, and the test decides whether it ends before or after the
    // unlock.
    QTRY_VERIFY(s_atVerify.load());

    // Searches anew at each call and treats a hidden alert as none, so it can be used both to wait
    // for the alert and to prove its absence.
    const auto resultAlert = [&window]() -> QMessageBox * {
        auto *alert = window.findChild<QMessageBox *>(u"backupAlert"_s);
        return alert && alert->isVisible() ? alert : nullptr;
    };
    window.lock();
    QTRY_VERIFY(!window.isFading());
    QVERIFY(window.isLocked());
    // In this row the backup ends behind the lock screen and its controller goes, so the result
    // has to be kept somewhere until the unlock. In the other row the backup stays held until the
    // library is open again.
    if (endsWhileLocked) {
        s_holdAtVerify.store(false);
        QTRY_VERIFY(!window.vaultBackupController());
        // Nothing shows over the lock screen.
        QVERIFY(!resultAlert());
    }
    window.passwordCorrect(window.lockViewController());
    QTRY_VERIFY(!window.isLocked());
    // Ends the hold for the second row; in the first it was already off and this changes nothing.
    s_holdAtVerify.store(false);
    // What the backup did is not lost with the lock.
    QTRY_VERIFY(resultAlert());
    // The 2 picks the plural form for the two photos, and 5, 0 and 0 fill the placeholders in
    // rising order.
    QCOMPARE(resultAlert()->text(), qtTrId("IDS_BACKUP_DONE", 2).arg(5).arg(0).arg(0));
    QVERIFY(QFileInfo::exists(folder + u"/backup.manifest"_s));
    resultAlert()->buttons().constFirst()->click();
    QTRY_VERIFY(!window.vaultBackupController());
    QVERIFY(backUp->isEnabled());
    // Shown once.
    window.lock();
    QTRY_VERIFY(!window.isFading());
    window.passwordCorrect(window.lockViewController());
    QTRY_VERIFY(!window.isLocked());
    // An alert that must not come can't be waited for, so a late one is given 50 ms to appear.
    QTest::qWait(50);
    QVERIFY(!resultAlert());
}

void TestISWindow::checkVaultWithoutCatalogueSaysWhy()
{
    Fixture fixture;
    fixture.go(Screen::Unlocked);
    // Taken away after the unlock, so the command is still enabled but finds no catalogue when it
    // starts.
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    fixture.window.menuItem(ISMenuAction::CheckVault)->trigger();
    QVERIFY(!fixture.window.vaultCheckController());
    auto *alert = fixture.window.findChild<QMessageBox *>(u"checkAlert"_s);
    // The alert is there as soon as the command returns, with no check started and so no
    // controller.
    QVERIFY(alert && alert->isVisible());
    QVERIFY(alert->text().contains(qtTrId("IDS_CHECK_NO_CATALOGUE")));
    alert->done(0);
    // A command that failed to start must not leave its item disabled, as a running check does.
    QVERIFY(fixture.window.menuItem(ISMenuAction::CheckVault)->isEnabled());
}

void TestISWindow::helpPageWithoutBrowserSaysSo_data()
{
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<bool>("alert");
    QTest::newRow("opened") << 0 << false;
    QTest::newRow("xdg-open without a browser (exit 3)") << 3 << true;
}

void TestISWindow::helpPageWithoutBrowserSaysSo()
{
    QFETCH(int, exitStatus);
    QFETCH(bool, alert);
    // Stands in for the program that opens web pages: it ends with the row's exit status and keeps
    // the arguments it was given.
    ISFakeProgram opener(u"fake-opener"_s, exitStatus);
    ACURL::setOpenerProgram(opener.path());
    Fixture fixture;
    fixture.go(Screen::Unlocked);
    for (const ISMenuAction action :
         {ISMenuAction::MenuHelp, ISMenuAction::MenuFAQ, ISMenuAction::MenuCCS}) {
        fixture.window.menuItem(action)->trigger();
        // Read right after the trigger, so the program must have been started and have noted its
        // arguments before the command returns.
        QVERIFY(!opener.arguments().isEmpty());
        // The alert depends on the exit status, which comes later. An expected alert is waited
        // for; where none is expected, 300 ms are allowed for one to turn up.
        if (alert)
            QTRY_VERIFY(fixture.window.findChild<QMessageBox *>(u"browserAlert"_s));
        else
            QTest::qWait(300);
        QMessageBox *shown = fixture.window.findChild<QMessageBox *>(u"browserAlert"_s);
        QCOMPARE(shown != nullptr, alert);
        if (shown) {
            QVERIFY(shown->isVisible());
            QCOMPARE(shown->text(), qtTrId("IDS_HELP_PAGE_NOT_OPENED"));
            // Deleted at once and not just closed, or the next item of the loop would find this
            // alert and take it for its own.
            delete shown;
        }
        // The arguments noted for this item are removed, so that the check in the next round can't
        // pass on an old call.
        QFile::remove(opener.path() + u".arguments"_s);
    }
    // The opener is set for the whole program, not for this window, so it is put back for the
    // tests that follow.
    ACURL::setOpenerProgram(u"xdg-open"_s);
}

void TestISWindow::lockDuringTheUnlockFade()
{
    Fixture fixture;
    fixture.go(Screen::Unlocking);
    ISWindow &window = fixture.window;
    QVERIFY(window.isFading());

    // The Lock command waits for the fade; hiding with its setting on locks at once.
    window.lock();
    // The view index already names the library although the fade towards it is still running, and
    // the ignored command leaves both as they are.
    QCOMPARE(window.viewIndex(), qint64(ISWindow::LibraryView));
    QVERIFY(window.isFading());
    ISUserSetting::setLockScreenOnAppHidden(true);
    // Called directly instead of through the Hide item, so the window is locked here without being
    // minimised.
    fixture.delegate.applicationWillHide();
    QCOMPARE(window.viewIndex(), qint64(ISWindow::LockView));
    // The running fade is stopped, not reversed: the lock screen is fully there when the call
    // returns.
    QVERIFY(!window.isFading());
    QVERIFY(window.lockViewController()->isVisible());
    QVERIFY(!fixture.library->isVisible());
    QCOMPARE(fixture.preferences.closed, 1);
    // The stopped fade reports nothing later.
    QTest::qWait(ISWindow::fadeDurationMs * 2);
    QVERIFY(window.isLocked());
    QVERIFY(!fixture.library->isVisible());

    // The library's own lock request is taken during a fade.
    window.passwordCorrect(window.lockViewController());
    QVERIFY(window.isFading());
    fixture.library->requestLock();
    // Unlike the Lock command, this turns the view back at once; the fade to the lock screen may
    // still be running, so its end is waited for.
    QCOMPARE(window.viewIndex(), qint64(ISWindow::LockView));
    QTRY_VERIFY(!window.isFading());
    QVERIFY(window.isLocked());
    QVERIFY(!fixture.library->isVisible());
}

void TestISWindow::unlockWorkStartsAtEveryUnlock()
{
    Fixture fixture;
    fixture.go(Screen::Locked);
    ISWindow &window = fixture.window;
    for (int unlock = 0; unlock < 3; ++unlock) {
        window.passwordCorrect(window.lockViewController());
        // The window counts as locked until the fade is over, so this also waits for the work that
        // is due after it.
        QTRY_VERIFY(!window.isLocked());
        // The work due after an unlock (expiry, capture dates) starts at every one.
        QCOMPARE(fixture.library->unlocks, unlock + 1);
        // Back to the lock screen and through the fade before the next round, since a password
        // accepted halfway would test something else.
        window.lock();
        QTRY_VERIFY(!window.isFading());
    }
}

void TestISWindow::windowIcon()
{
    Fixture fixture;
    const QIcon icon = fixture.window.windowIcon();
    QVERIFY(!icon.isNull());
    for (const int size : {16, 48, 256}) {
        const QImage shown = icon.pixmap(size).toImage();
        // QIcon may give a smaller picture than asked for when it has none of that size, so this
        // shows that all three sizes are really there.
        QCOMPARE(shown.size(), QSize(size, size));
        QCOMPARE(shown, ISApplicationInfo::applicationIcon().pixmap(size).toImage());
    }
}

void TestISWindow::titleButtons()
{
    Fixture fixture;
    ISWindow &window = fixture.window;
    for (MLColoredButton *button : {window.lockButn(), window.importButn()}) {
        // Both buttons sit in a view of their own and not in the menu bar, so their place has to
        // be compared in window coordinates further down.
        QCOMPARE(button->parentWidget(), window.accessoryView());
        QCOMPARE(button->textColor(), ISWindow::buttonTextColor());
        QCOMPARE(button->disableTextColor(), ISWindow::buttonDisabledTextColor());
        QCOMPARE(button->backgroundColor(), ISWindow::buttonBackgroundColor());
    }
    // Over the menu bar's corner, which keeps room for it.
    QWidget *corner = window.menuBar()->cornerWidget(Qt::TopRightCorner);
    QVERIFY(corner);
    QCOMPARE(window.lockButn()->text(), qtTrId("IDS_LOCK"));
    QCOMPARE(window.importButn()->text(), qtTrId("IDS_IMPORT_MEIDA"));
    // Fixed as numbers, because the comparisons above would still hold if the colour itself were
    // changed.
    QCOMPARE(ISWindow::buttonBackgroundColor().rgb(), qRgb(55, 123, 221));

    // Laid out first while the buttons are hidden, as at start.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    // Entering the library shows the two buttons, and the menu bar has to be laid out again around
    // them.
    fixture.go(Screen::Unlocked);
    QVERIFY(window.lockButn()->isVisible());
    // Shown buttons get their full size inside the menu bar, not a corner sized while hidden.
    QCoreApplication::processEvents();
    // Once the menu bar has made room for them.
    QTRY_VERIFY(window.menuBar()->geometry().contains(
        QRect(corner->mapTo(&window, QPoint(0, 0)), corner->size())));
    for (MLColoredButton *button : {window.lockButn(), window.importButn()}) {
        // No narrower than its own size hint, so that the text is not cut off.
        QVERIFY(button->width() >= button->sizeHint().width());
        // The button's rectangle is brought into window coordinates, the same ones the geometry of
        // the menu bar is given in.
        const QRect inWindow(button->mapTo(&window, QPoint(0, 0)), button->size());
        QVERIFY(window.menuBar()->geometry().contains(inWindow));
        // Inside the room kept for it, which also ties the place of the buttons to the corner
        // widget when the window is resized or its font changes.
        QVERIFY(QRect(corner->mapTo(&window, QPoint(0, 0)), corner->size()).contains(inWindow));
        // No menu title runs under them.
        for (QAction *title : window.menuBar()->actions())
            QVERIFY(!window.menuBar()
                         ->actionGeometry(title)
                         .translated(window.menuBar()->mapTo(&window, QPoint(0, 0)))
                         .intersects(inWindow));
    }
    window.importButn()->click();
    // One click gives one import; a click connected twice would count 2.
    QCOMPARE(fixture.library->imports, 1);

    // The preview has a Lock button of its own: one Lock on screen, not two.
    ISMediaObject photo;
    photo.setMediaID(u"A"_s);
    // Opens the preview from the library view with a single photo at index 0, which is all that is
    // needed to change the title buttons.
    fixture.library->previewLibraryViewController(fixture.library->libraryViewController(), {photo},
                                                  0);
    QVERIFY(fixture.library->isPreviewActive());
    QVERIFY(!window.lockButn()->isVisible());
    QVERIFY(!window.importButn()->isVisible());
    fixture.library->leavePreviewViewController(fixture.library->previewViewController());
    // Leaving the preview must bring both back, since the window is still unlocked.
    QVERIFY(window.lockButn()->isVisible());
    QVERIFY(window.importButn()->isVisible());

    window.lockButn()->click();
    // Gone as soon as the click returns, without waiting for the fade, so neither can be pressed
    // during it.
    QVERIFY(!window.lockButn()->isVisible());
    QVERIFY(!window.importButn()->isVisible());
    QVERIFY(window.isLocked());
}

void TestISWindow::drops_data()
{
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("accepted");
    // One entry for each call to the library, in which all paths of one drop come together.
    QTest::addColumn<QList<QStringList>>("handed");

    // The names are in neither alphabetical order nor one folder, and one has a space, so sorting,
    // grouping or leftover URL encoding would show.
    const QList<QUrl> three = {QUrl::fromLocalFile(u"/photos/b.jpg"_s),
                               QUrl::fromLocalFile(u"/photos/a b.png"_s),
                               QUrl::fromLocalFile(u"/other/c.tif"_s)};
    QTest::newRow("three files, in order")
        << Screen::Unlocked << three << true
        << QList<QStringList>{{u"/photos/b.jpg"_s, u"/photos/a b.png"_s, u"/other/c.tif"_s}};
    QTest::newRow("web address left out")
        << Screen::Unlocked
        << QList<QUrl>{QUrl(u"https://example.org/x.jpg"_s), QUrl::fromLocalFile(u"/p/x.jpg"_s)}
        << true << QList<QStringList>{{u"/p/x.jpg"_s}};
    // The drag is taken because it holds URLs, but no local file is left after sorting out, and
    // the library is then not called at all.
    QTest::newRow("web address only")
        << Screen::Unlocked << QList<QUrl>{QUrl(u"https://example.org/x.jpg"_s)} << true
        << QList<QStringList>{};
    QTest::newRow("locked") << Screen::Locked << three << false << QList<QStringList>{};
    // During the fade the library is already in view, but files must not go in before the unlock
    // is complete.
    QTest::newRow("unlocking") << Screen::Unlocking << three << false << QList<QStringList>{};
    QTest::newRow("wizard") << Screen::Wizard << three << false << QList<QStringList>{};
}

void TestISWindow::drops()
{
    QFETCH(Screen, screen);
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, accepted);
    QFETCH(QList<QStringList>, handed);

    Fixture fixture;
    fixture.go(screen);
    const std::unique_ptr<QMimeData> data(urlData(urls));
    QCOMPARE(dropOnto(fixture.window, data.get()), accepted);
    // Without a library there is nobody to hand files to, and the refusal has been checked above.
    if (!fixture.library)
        return;
    // Handed over after the drop has ended, not during it.
    QVERIFY(fixture.library->drops.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(fixture.library->drops, handed);
}

void TestISWindow::dropsRefusedUnderASheet()
{
    Fixture fixture;
    fixture.go(Screen::Unlocked);
    const std::unique_ptr<QMimeData> data(urlData({QUrl::fromLocalFile(u"/p/a.jpg"_s)}));
    {
        // The sheet lives only in this block, so the second drop meets the same window without it.
        ISModalWindow sheet(&fixture.window);
        sheet.beginSheet();
        // Waits until the sheet is really on screen, as the refusal has to hold for what the user
        // would see.
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(!dropOnto(fixture.window, data.get()));
        // Ends the sheet before it goes out of scope, so that the window is free for the next
        // drop.
        sheet.cancel();
    }
    QVERIFY(dropOnto(fixture.window, data.get()));
    // Exactly 1 also shows that the refused drop was not kept back and delivered later.
    QTRY_COMPARE(fixture.library->drops.size(), 1);
}

void TestISWindow::dropsRefusedOnTheSidebar()
{
    Fixture fixture;
    fixture.go(Screen::Unlocked);
    // The place of the sidebar is read next and has a meaning only once the library is laid out
    // and visible.
    QTRY_VERIFY(fixture.library->isVisible());
    const std::unique_ptr<QMimeData> data(urlData({QUrl::fromLocalFile(u"/p/a.jpg"_s)}));
    QWidget *sidebar = fixture.library->libraryViewController()->libraryOutlineView();
    QVERIFY(sidebar && sidebar->isVisible());
    // The middle of the sidebar in the window's coordinates, since the events are sent to the
    // window and not to the sidebar.
    const QPoint overSidebar = sidebar->mapTo(&fixture.window, sidebar->rect().center());
    QVERIFY(!dropOnto(fixture.window, data.get(), overSidebar));
    QCoreApplication::processEvents();
    QVERIFY(fixture.library->drops.isEmpty());
    // Beside it, on the grid's side, the window takes it.
    QVERIFY(dropOnto(fixture.window, data.get()));
    QTRY_COMPARE(fixture.library->drops.size(), 1);
}

void TestISWindow::dropsRefusedWhileTheLibraryTakesNone()
{
    Fixture fixture;
    fixture.go(Screen::Unlocked);
    const std::unique_ptr<QMimeData> data(urlData({QUrl::fromLocalFile(u"/p/a.jpg"_s)}));
    // Changed after the library was opened, so the window has to ask at the time of the drag and
    // can't rely on an earlier answer.
    fixture.library->takesDrops = false;
    QVERIFY(!dropOnto(fixture.window, data.get()));
    QCoreApplication::processEvents();
    QVERIFY(fixture.library->drops.isEmpty());
}

void TestISWindow::frameKeptAcrossStarts()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Lies a little inside the screen and differs from the default frame in place and size, so it
    // can't be matched by chance.
    const QRect kept(available.topLeft() + QPoint(20, 30), QSize(500, 400));
    {
        ISWindow first;
        QCOMPARE(first.geometry(), ISWindow::defaultFrame(available));
        first.show();
        first.setGeometry(kept);
        // The frame must have been stored once the window is closed; the second window then takes
        // it up when it is made, before it is shown.
        QVERIFY(first.close());
    }
    ISWindow second;
    QCOMPARE(second.geometry(), kept);
    // The rectangle is 1100 by 720 in the middle of the screen: (3000 - 1100) / 2 is 950 and (2000
    // - 720) / 2 is 640.
    QVERIFY(ISWindow::defaultFrame(QRect(0, 0, 3000, 2000)).contains(QRect(950, 640, 1100, 720)));
    // A screen smaller than that size is filled completely, so the window does not reach past its
    // edges.
    QCOMPARE(ISWindow::defaultFrame(QRect(0, 0, 800, 600)), QRect(0, 0, 800, 600));
}

// Alt and a letter reach every menu and every item, each letter once per menu; F10 opens the
// first menu.
void TestISWindow::everyMenuHasItsOwnMnemonics()
{
    Fixture fixture;
    fixture.go(Screen::Unlocked);
    QMenuBar *bar = fixture.window.menuBar();
    // Stops at the first fault and puts it into the text, which stays empty when all is well. Each
    // call has its own set of letters, so the same letter may be used in two different menus.
    const auto letters = [](const QList<QAction *> &items, QString *fault) {
        QSet<QChar> seen;
        for (const QAction *item : items) {
            if (item->isSeparator())
                continue;
            const QString text = item->text();
            const qsizetype marker = text.indexOf(u'&');
            // A marker in the last place has no letter after it and counts as missing.
            if (marker < 0 || marker + 1 >= text.size()) {
                *fault = text + u": no mnemonic"_s;
                return;
            }
            // Compared in lower case, because Alt with F and with f is the same key.
            const QChar letter = text.at(marker + 1).toLower();
            if (seen.contains(letter)) {
                *fault = text + u": letter taken"_s;
                return;
            }
            seen.insert(letter);
        }
    };
    QString fault;
    // The titles are checked among themselves first, then the items of each menu. Items in
    // submenus are not looked at.
    letters(bar->actions(), &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    for (const QAction *title : bar->actions()) {
        QVERIFY(title->menu());
        letters(title->menu()->actions(), &fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // No menu may be active beforehand, or the check after F10 would pass without the key doing
    // anything.
    QVERIFY(!bar->activeAction());
    QApplication::setActiveWindow(&fixture.window);
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &fixture.window,
                    Qt::Key_F10);
    QTRY_COMPARE(bar->activeAction(), bar->actions().constFirst());
    // Closes the menu again, so that the window is not destroyed with it open.
    QTest::keyClick(bar, Qt::Key_Escape);
}

void TestISWindow::frameOffEveryScreenNotRestored()
{
    // A place that no ordinary screen covers, as may be left over from a monitor that is no longer
    // connected.
    ISUserSetting::setWindowFrame(QRect(9000, 9000, 500, 400), false);
    ISWindow window;
    QCOMPARE(window.geometry(),
             ISWindow::defaultFrame(QGuiApplication::primaryScreen()->availableGeometry()));
}

void TestISWindow::shortcutsListTheRealKeys()
{
    ISWindow window;
    // No library or delegate is needed for this, so the window is used without the fixture.
    window.menuItem(ISMenuAction::KeyboardShortcuts)->trigger();
    auto *table = window.findChild<QTableWidget *>(u"shortcutsTable"_s);
    QVERIFY(table);
    const QAction *lock = window.menuItem(ISMenuAction::Lock);
    bool listed = false;
    // Looks for a row that has both the item's own text without its marker and its shortcut as the
    // platform writes it. The test goes by the action, so a changed key has to show up in the
    // table too.
    for (int row = 0; row < table->rowCount(); ++row)
        listed = listed || (table->item(row, 0)->text() == lock->text().remove(u'&') &&
                            table->item(row, 1)->text() ==
                                lock->shortcut().toString(QKeySequence::NativeText));
    QVERIFY(listed);
}

void TestISWindow::hideAndMinimise_data()
{
    QTest::addColumn<Screen>("screen");
    QTest::addColumn<bool>("hide"); // Hide command, else minimise
    QTest::addColumn<bool>("onHidden");
    QTest::addColumn<bool>("onMinimized");
    QTest::addColumn<bool>("locks");

    QTest::newRow("hide, setting on") << Screen::Unlocked << true << true << false << true;
    QTest::newRow("hide, setting off") << Screen::Unlocked << true << false << false << false;
    // Hiding minimises the window, so the setting for minimising is enough to lock.
    QTest::newRow("hide, minimise setting") << Screen::Unlocked << true << false << true << true;
    QTest::newRow("minimise, setting on") << Screen::Unlocked << false << false << true << true;
    // The other way round does not hold: minimising is not hiding, and the setting for hiding
    // alone leaves the library open.
    QTest::newRow("minimise, setting off") << Screen::Unlocked << false << true << false << false;
    // With both settings on there is still nothing to lock on the wizard, so the view has to stay.
    QTest::newRow("hide on the wizard") << Screen::Wizard << true << true << true << false;
    QTest::newRow("minimise while locked") << Screen::Locked << false << true << true << false;
}

void TestISWindow::hideAndMinimise()
{
    QFETCH(Screen, screen);
    QFETCH(bool, hide);
    QFETCH(bool, onHidden);
    QFETCH(bool, onMinimized);
    QFETCH(bool, locks);

    // Set before the window is made; init() turns both off again for the next test.
    ISUserSetting::setLockScreenOnAppHidden(onHidden);
    ISUserSetting::setLockScreenOnWinMinimize(onMinimized);
    Fixture fixture;
    fixture.go(screen);
    ISWindow &window = fixture.window;
    const qint64 before = window.viewIndex();
    if (hide)
        window.menuItem(ISMenuAction::Hide)->trigger();
    else
        window.menuItem(ISMenuAction::Minimize)->trigger();
    // Holds for both commands, as Hide has no state of its own here but minimises the window.
    QVERIFY(window.isMinimized());
    // The lock is complete at once. A fade still running would leave the library to be seen when
    // the window comes back or in a preview of it.
    QVERIFY(!window.isFading());
    if (locks) {
        QCOMPARE(window.viewIndex(), qint64(ISWindow::LockView));
        QVERIFY(window.isLocked());
        // Asked in relation to the window, so that the answer does not depend on the window itself
        // being minimised.
        QVERIFY(window.lockViewController()->isVisibleTo(&window));
        QVERIFY(!fixture.library->isVisibleTo(&window));
        QCOMPARE(fixture.preferences.closed, 1);
    } else {
        QCOMPARE(window.viewIndex(), before);
        // Nothing was locked by the command: an open library stays open, and the wizard and the
        // lock screen count as locked as they did before.
        QCOMPARE(window.isLocked(), screen != Screen::Unlocked);
        QCOMPARE(fixture.preferences.closed, 0);
    }
}

void TestISWindow::preferences_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("typed"); // empty: cancel the re-entry
    QTest::addColumn<int>("shown");

    QTest::newRow("standard") << 0 << QString() << 1;
    QTest::newRow("high, cancelled") << 1 << QString() << 0;
    QTest::newRow("high, wrong then cancelled") << 1 << u"not the one"_s << 0;
    QTest::newRow("high, right password") << 1 << u"secret1"_s << 1;
}

void TestISWindow::preferences()
{
    QFETCH(int, level);
    QFETCH(QString, typed);
    QFETCH(int, shown);

    // Clears the user and the vault left by other tests and has the manager read its state again,
    // so that the new user starts with a known password.
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    ISUserManager::sharedISUserManager().reload();
    QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, u"secret1"_s));
    ISUserSetting::setSecurityLevel(level);

    Fixture fixture;
    fixture.go(Screen::Unlocked);
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
    fixture.window.menuItem(ISMenuAction::ShowPreference)->trigger();
    if (level == 1) {
        // At level 1 the command just asks for the password; the panel has to wait for the answer.
        QCOMPARE(fixture.preferences.shown, 0);
        QPointer<ISPasswordController> request = fixture.delegate.passwordController();
        QVERIFY(request);
        QCOMPARE(request->passwordTag(), qint64(1));
        ISPasswordWindowController *dialog = request->passwordWindowController();
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &fixture.window);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        if (!typed.isEmpty()) {
            dialog->secureField()->insert(typed);
            // Two outcomes end the wait: the right password ends the request, a wrong one leaves
            // the dialog open with its check finished. The request is tested first, because the
            // dialog may be gone together with it.
            dialog->okButn()->click();
            // The verdict comes from the worker.
            QTRY_VERIFY(!request || !dialog->isChecking());
        }
        // In these rows the dialog is still open, either untouched or after a wrong password, and
        // has to be cancelled.
        if (shown == 0)
            dialog->cancelButn()->click();
        // The delegate lets go of the request at once, while the object itself is deleted later
        // and has to be waited for.
        QVERIFY(!fixture.delegate.passwordController());
        QTRY_VERIFY(!request);
    }
    QCOMPARE(fixture.preferences.shown, shown);
}

void TestISWindow::closingQuitsAndClosesPreferences()
{
    Fixture fixture;
    fixture.go(Screen::Unlocked);
    QSignalSpy terminated(&fixture.delegate, &ISAppDelegate::terminateNow);
    fixture.window.menuItem(ISMenuAction::Quit)->trigger();
    QVERIFY(!fixture.window.isVisible());
    QCOMPARE(fixture.preferences.closed, 1);
    // Quit also closes the window, and the two together must still end the application just once.
    QCOMPARE(terminated.count(), 1);
}

void TestISWindow::storeErrorsPresentedAndFilesLeftAlone()
{
    // Files where both the vault folder and the support folder belong.
    const QString vault =
        ISUserManager::dataLocation() + u'/' + ISApplicationInfo::bundleIdentifier();
    const QString support = ISUserManager::applicationFilesDirectory();
    // Real folders at these places would keep the plain files below from being made.
    QDir(support).removeRecursively();
    QDir(vault).removeRecursively();
    QDir().mkpath(QFileInfo(vault).absolutePath());
    QDir().mkpath(QFileInfo(support).absolutePath());
    // With a plain file in each place, neither folder can be created, and the program must not
    // clear the files out of the way.
    for (const QString &path : {vault, support}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    ISUserManager::sharedISUserManager().reload();

    QList<ISError> presented;
    {
        Fixture fixture;
        // Takes the place of the alert, so the errors can be read and no dialog blocks the test.
        fixture.delegate.setErrorPresenter([&presented](const ISError &error) {
            presented.append(error);
            return false;
        });
        fixture.delegate.applicationDidFinishLaunching();
        // Two errors in a fixed order: the first names the path that is a file, the second says
        // that the store could not be opened as a result.
        QCOMPARE(presented.size(), 2);
        QCOMPARE(presented.at(0).domain, u"YOUR_ERROR_DOMAIN"_s);
        QCOMPARE(presented.at(0).code, 101);
        QCOMPARE(presented.at(0).description, qtTrId("IDS_STORE_FOLDER_IS_FILE").arg(support));
        QCOMPARE(presented.at(1).code, 9999);
        QCOMPARE(presented.at(1).description, qtTrId("IDS_STORE_INIT_FAILED"));
        QCOMPARE(presented.at(1).failureReason, qtTrId("IDS_STORE_INIT_FAILED_REASON"));
        QVERIFY(!ISDataCenter::sharedISDataCenter()->mainManagedObjectContext());
        // The application still starts, with nothing to save at quit.
        QCOMPARE(fixture.window.viewIndex(), qint64(ISWindow::WizardView));
        // With no catalogue there are no changes to lose, so quitting goes through without a save.
        QVERIFY(fixture.delegate.applicationShouldTerminate());
    }
    // Looked at after the window and the delegate are gone, so that shutting down is covered as
    // well. The files are removed to free both places for later tests.
    for (const QString &path : {vault, support}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
        QVERIFY(QFile::remove(path));
    }
}

void TestISWindow::quitWhenTheSaveFails_data()
{
    QTest::addColumn<bool>("quitAnyway");
    QTest::newRow("quit anyway") << true;
    QTest::newRow("cancel") << false;
}

void TestISWindow::quitWhenTheSaveFails()
{
    QFETCH(bool, quitAnyway);

    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    ISUserManager::sharedISUserManager().reload();
    Fixture fixture;
    QList<ISError> presented;
    int asked = 0;
    fixture.delegate.setErrorPresenter([&presented](const ISError &error) {
        presented.append(error);
        return false;
    });
    // Answers for the user as the row says and counts how often the question is put.
    fixture.delegate.setQuitQuestion([&asked, quitAnyway] {
        ++asked;
        return quitAnyway;
    });
    fixture.delegate.applicationDidFinishLaunching();
    ISManagedObjectContext *context =
        ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    QVERIFY(context);
    const QString store = fixture.delegate.storeStack().storeFilePath();
    // The trigger makes the database refuse any new photo record, which gives a failed save
    // without touching the application's code.
    QVERIFY(ISStoreTest::exec(store, u"CREATE TRIGGER refuse BEFORE INSERT ON ISPhotoFile BEGIN "
                                     u"SELECT RAISE(ABORT, 'refused'); END;"_s));
    // One new record gives the context something to save. It is inserted in memory and meets the
    // trigger only when it is saved.
    context->insertNewObject<ISPhotoFile>()->setFileID(u"P1"_s);

    QSignalSpy terminated(&fixture.delegate, &ISAppDelegate::terminateNow);
    // Closing goes the whole way: the delegate tries to save, shows the error once, asks once, and
    // the answer decides between ending and staying open.
    fixture.window.close();
    QCOMPARE(presented.size(), 1);
    QCOMPARE(asked, 1);
    QCOMPARE(terminated.count(), quitAnyway ? 1 : 0);
    QCOMPARE(fixture.window.isVisible(), !quitAnyway);
    // After Cancel the record must still be waiting in the context, so that the user can try again
    // without losing it.
    if (!quitAnyway)
        QVERIFY(context->hasChanges());
    QVERIFY(ISStoreTest::exec(store, u"DROP TRIGGER refuse;"_s));
    // The question would now be answered with no, so a yes from the delegate can only come from a
    // save that went through.
    fixture.delegate.setQuitQuestion([] { return false; });
    QVERIFY(fixture.delegate.applicationShouldTerminate());
}

void TestISWindow::alerts()
{
    const ISError error{u"YOUR_ERROR_DOMAIN"_s, 101, u"What failed"_s, u"Why it failed"_s};
    // The alert is built but not shown, so its texts and buttons can be read without anybody
    // having to answer it.
    const std::unique_ptr<QMessageBox> errorAlert = ISAppDelegate::errorAlert(error, nullptr);
    QCOMPARE(errorAlert->text(), error.description);
    QCOMPARE(errorAlert->informativeText(), error.failureReason);
    QCOMPARE(errorAlert->buttons().size(), 1);
    QCOMPARE(errorAlert->buttons().at(0)->text(), qtTrId("IDS_OK"));

    const std::unique_ptr<QMessageBox> quit = ISAppDelegate::quitAlert(nullptr);
    QCOMPARE(quit->text(), qtTrId("IDS_QUIT_SAVE_FAILED_MESSAGE"));
    QCOMPARE(quit->informativeText(), qtTrId("IDS_QUIT_SAVE_FAILED_INFORM"));
    // Quitting is the default button, and its accept role is what sets it apart from Cancel,
    // whatever the language of the labels.
    QCOMPARE(quit->defaultButton()->text(), qtTrId("IDS_QUIT_ANYWAY"));
    QCOMPARE(quit->buttonRole(quit->defaultButton()), QMessageBox::AcceptRole);
    QCOMPARE(quit->buttons().size(), 2);
    // The order of buttons() is not relied on; Cancel is whichever of the two is not the default.
    QAbstractButton *cancel = quit->buttons().at(0) == quit->defaultButton()
                                  ? quit->buttons().at(1)
                                  : quit->buttons().at(0);
    QCOMPARE(cancel->text(), qtTrId("IDS_CANCEL"));
    QCOMPARE(quit->buttonRole(cancel), QMessageBox::RejectRole);
}

HF_WIDGETTEST_MAIN(TestISWindow)
#include "tst_ISWindow.moc"

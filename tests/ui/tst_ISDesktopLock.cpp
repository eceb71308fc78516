/*
 * Tests how the application locks itself, or covers its photos, when the desktop locks, sleeps,
 * goes idle or turns to another application. Fake login manager and screen saver services on a
 * test bus send the signals, ISDesktopLock receives them, and the tests read the outcome from the
 * window and from what the fakes recorded. Tests with signals first call waitUntilHeard(), so that
 * nothing is sent too early; settle() then makes sure everything sent has arrived, so that the
 * absence of a lock can be checked too. Idle time runs on a clock set by the test. The fakes live
 * through all tests, so their counts can carry over.
 */
#include "ISFakeDesktop.h"
#include "ISTestSandbox.h"

#include "app/GuideWindowController.h"
#include "app/ISAppDelegate.h"
#include "app/ISDesktopLock.h"
#include "app/ISPrivacyCover.h"
#include "app/ISWindow.h"
#include "platform/ISIdleWatcher.h"
#include "platform/ISLoginManager.h"
#include "platform/ISScreenSaver.h"
#include "vault/ISUserManager.h"
#include "vault/ISUserSetting.h"
#include "vault/ISVaultConfig.h"
#include "vault/ui/ISLockViewController.h"
#include "viewer/ui/ISSlideshowWindow.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Needed by the last test, which unlocks through the lock screen; the others open the library
// directly with enter(false).
const QString kPassword = u"fern-42"_s;

// Global because a Qt message handler is a plain function with no object to keep state in. init()
// empties the list before each test.
QStringList g_log;
// The handler in place before init() installed captureLog(); cleanup() puts it back.
QtMessageHandler g_previousHandler = nullptr;

// Keeps what the application says in its log; the rest goes on as before.
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Lines of this category are kept and not passed on, so a test that fails over them has to
    // print g_log itself, as desktopLocks() does.
    if (QLatin1StringView(context.category) == "hollowfern.app"_L1)
        g_log.append(message);
    else if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Counts the kept lines that contain the text, with case heeded. Used to show that a missing
// service is reported once and not again.
qsizetype logLines(const QString &about)
{
    return std::count_if(g_log.cbegin(), g_log.cend(),
                         [&about](const QString &line) { return line.contains(about); });
}

// Hears the fake screen saver's probe on the session bus, the connection ISScreenSaver uses.
class Probe : public QObject
{
    Q_OBJECT

public:
    Probe()
    {
        // The empty service name accepts the signal from any sender. The slot is named with SLOT()
        // because this connect() takes its name as a string.
        QDBusConnection::sessionBus().connect(QString(), u"/org/freedesktop/ScreenSaver"_s,
                                              u"org.hollowfern.Probe"_s, u"Probe"_s, this,
                                              SLOT(heard()));
    }
    // settle() waits for exactly one, and makes a new Probe each time so that the count starts at
    // zero.
    int count = 0;

public slots:
    void heard() { ++count; }
};

// Three small slides.
class Slides : public ISSlideshowDataSource
{
public:
    qint64 numberOfSlideshowItems() const override { return 3; }
    QImage slideshowItemAtIndex(qint64 index) override
    {
        QImage image(64, 48, QImage::Format_RGB32);
        // One flat colour for each slide, with hues 0, 90 and 180, so a single pixel is enough to
        // tell whether a slide is showing.
        image.fill(QColor::fromHsv(int(index) * 90, 200, 200));
        return image;
    }
    void slideshowDidStop() override { ++stops; }
    // Counts how often a slideshow using this source came to its end, whether it was stopped
    // directly or by a lock.
    int stops = 0;
};

// The main window with the library open and the desktop lock on it.
struct Desktop
{
    // With start false the lock is built but start() is not called. Tests that need neither of the
    // bus services use this.
    explicit Desktop(bool start = true)
    {
        window.move(100, 80);
        window.show();
        // false opens the library without a password; true would lead to the lock screen, as
        // coverNeverCovers() uses it.
        window.enter(false);
        lock = std::make_unique<ISDesktopLock>(&window);
        if (start)
            lock->start();
    }
    ~Desktop()
    {
        // Slideshows are stopped while the lock still exists, and the lock goes before the window
        // it points to.
        ISSlideshowWindow::stopAll();
        lock.reset();
    }

    // Not the plain opposite of lockShowing(): under the privacy cover the library is hidden
    // without a lock, and both are false. That is why tests compare both.
    bool libraryShowing() const
    {
        return window.viewIndex() == ISWindow::LibraryView && !window.isLocked() &&
               window.libraryController()->isVisible();
    }
    bool lockShowing() const
    {
        return window.viewIndex() == ISWindow::LockView &&
               window.lockViewController()->isVisible() && !window.libraryController()->isVisible();
    }

    // Declared before the lock, so it is also destroyed after it.
    ISWindow window;
    std::unique_ptr<ISDesktopLock> lock;
};

// The events that the rows of desktopLocks_data() name and desktopLocks() turns into signals from
// the fakes.
enum class Trigger
{
    OurSessionLock,
    OtherSessionLock,
    ScreenSaverOn,
    ScreenSaverOff,
    GnomeScreenSaverOn,
    Sleep,
};

} // namespace

class TestISDesktopLock : public QObject
{
    Q_OBJECT

public:
    // The bus is made in main() before the application and handed in here. This object does not
    // own it.
    explicit TestISDesktopLock(ISTestBus *bus) : m_bus(bus) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void desktopLocks_data();
    void desktopLocks();
    void sleepWaitsForTheLock();
    void noServicesOnTheBus();
    void noLoginBus();

    void idleTime_data();
    void idleTime();
    void idleFollowsTheSetting();
    void lockScreenIsNotInputForTheLibrary();

    void coverHidesThePhotos();
    void coverNeverCovers_data();
    void coverNeverCovers();
    void coverGoesWithALock();
    void coverLeavesAnOpenDialog();
    void coverOverASlideshow_data();
    void coverOverASlideshow();

    void slideshowKeepsTheScreenSaverOff();
    void idleLocksDuringASlideshow();
    void lockEndsSlideshowAndConfirmation();

private:
    // Until both fakes surely hear the application: its sleep inhibitor is held (taken after
    // it subscribed to the login manager) and the session bus has answered after its own
    // subscriptions.
    bool waitUntilHeard(Desktop &desktop);
    // Until every signal the fakes sent so far has reached the application.
    bool settle(Desktop &desktop);

    ISTestBus *m_bus;
    // Both fakes are made once in initTestCase() and kept for the whole run. init() registers
    // their names again and clears only the recorded screen saver calls.
    std::unique_ptr<ISFakeLoginManager> m_login;
    std::unique_ptr<ISFakeScreenSaver> m_screenSaver;
};

// If this fails, Qt Test runs none of the tests, so they can take a running bus and both fakes for
// granted.
void TestISDesktopLock::initTestCase()
{
    QVERIFY2(m_bus->isRunning(), qPrintable(m_bus->error()));
    GuideWindowController::setShowGuide(false);
    m_login = std::make_unique<ISFakeLoginManager>(m_bus->address());
    m_screenSaver = std::make_unique<ISFakeScreenSaver>(m_bus->address());
}

void TestISDesktopLock::init()
{
    // noServicesOnTheBus() takes both names off the bus, so they are put back before each test.
    QVERIFY(m_login->registerService());
    QVERIFY(m_screenSaver->registerService());
    // The list of inhibitions is not cleared here. Tests that run a slideshow therefore wait until
    // it is empty again before they end.
    m_screenSaver->calls.clear();
    ISUserSetting::setLockScreenOnSessionLock(true);
    // Zero turns the idle lock off. Together with the lines around it, this gives each test the
    // same settings, whatever the last one changed.
    ISUserSetting::setIdleLockMinutes(0);
    ISUserSetting::setHidePhotosWhenInactive(false);
    g_log.clear();
    g_previousHandler = qInstallMessageHandler(captureLog);
}

void TestISDesktopLock::cleanup()
{
    qInstallMessageHandler(g_previousHandler);
    // A cover test that stopped half way may have left the application marked as inactive.
    // Emitting the signal tells its listeners that it is active again.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
}

bool TestISDesktopLock::waitUntilHeard(Desktop &desktop)
{
    // The login manager is waited for through the sleep delay, which the application takes after
    // its subscription there.
    if (!QTest::qWaitFor([&desktop] { return desktop.lock->loginManager()->holdsSleepDelay(); }))
        return false;
    // A blocking question about a name that need not exist. Only a valid reply counts, not what it
    // says: by then the bus has dealt with the subscriptions sent earlier on this connection.
    return QDBusConnection::sessionBus()
        .interface()
        ->isServiceRegistered(u"org.hollowfern.None"_s)
        .isValid();
}

bool TestISDesktopLock::settle(Desktop &desktop)
{
    // Signals from one sender reach a connection in the order they were sent.
    Probe probe;
    // A round trip before the probe is sent, so that the subscription made by Probe is in force at
    // the bus and the signal cannot be missed.
    if (!QDBusConnection::sessionBus()
             .interface()
             ->isServiceRegistered(u"org.hollowfern.None"_s)
             .isValid())
        return false;
    // Sent by the same fake as ActiveChanged, so once it is heard, any earlier screen saver signal
    // has been delivered as well.
    m_screenSaver->sendProbe();
    QSignalSpy resumed(desktop.lock->loginManager(), &ISLoginManager::resumed);
    // Serves as the end mark for the login manager's signals, since "not about to sleep" does not
    // lock. Each fake needs its own mark, because signals from different senders have no fixed
    // order between them.
    m_login->sendPrepareForSleep(false);
    // Gives false when either mark does not come in time, and the callers fail on that.
    return QTest::qWaitFor([&] { return probe.count == 1 && resumed.count() == 1; });
}

// The first six rows leave the setting on and differ in the signal. The last three repeat signals
// that lock in the rows above, with the setting off, and expect no lock.
void TestISDesktopLock::desktopLocks_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<bool>("settingOn");
    QTest::addColumn<bool>("locks");

    QTest::newRow("Lock for our session") << Trigger::OurSessionLock << true << true;
    QTest::newRow("Lock for another session") << Trigger::OtherSessionLock << true << false;
    QTest::newRow("ActiveChanged(true)") << Trigger::ScreenSaverOn << true << true;
    QTest::newRow("ActiveChanged(false)") << Trigger::ScreenSaverOff << true << false;
    QTest::newRow("GNOME ActiveChanged(true)") << Trigger::GnomeScreenSaverOn << true << true;
    QTest::newRow("PrepareForSleep(true)") << Trigger::Sleep << true << true;
    QTest::newRow("Lock for our session, setting off") << Trigger::OurSessionLock << false << false;
    QTest::newRow("ActiveChanged(true), setting off") << Trigger::ScreenSaverOn << false << false;
    QTest::newRow("PrepareForSleep(true), setting off") << Trigger::Sleep << false << false;
}

void TestISDesktopLock::desktopLocks()
{
    QFETCH(Trigger, trigger);
    QFETCH(bool, settingOn);
    QFETCH(bool, locks);

    Desktop desktop;
    QVERIFY(waitUntilHeard(desktop));
    // The application finds its session by asking with its own process number. The last entry is
    // taken because init() does not clear this list.
    QCOMPARE(m_login->askedPids.last(), quint32(QCoreApplication::applicationPid()));
    QCOMPARE(desktop.lock->loginManager()->sessionPath(), ISFakeLoginManager::ourSession);
    // Switched off only after the application has subscribed, so the change has to work on a
    // running lock. The sleep delay must be given up at once, with no wait.
    if (!settingOn) {
        ISUserSetting::setLockScreenOnSessionLock(false);
        QVERIFY(!desktop.lock->loginManager()->holdsSleepDelay());
    }

    switch (trigger) {
    case Trigger::OurSessionLock:
        m_login->sendLock(ISFakeLoginManager::ourSession);
        break;
    case Trigger::OtherSessionLock:
        m_login->sendLock(ISFakeLoginManager::otherSession);
        break;
    case Trigger::ScreenSaverOn:
        m_screenSaver->sendActiveChanged(true);
        break;
    case Trigger::ScreenSaverOff:
        m_screenSaver->sendActiveChanged(false);
        break;
    case Trigger::GnomeScreenSaverOn:
        m_screenSaver->sendActiveChanged(true, true);
        break;
    case Trigger::Sleep:
        m_login->sendPrepareForSleep(true);
        break;
    }
    // Needed above all by the rows that expect no lock: without it they would pass simply because
    // the signal had not arrived yet.
    QVERIFY(settle(desktop));
    QCOMPARE(desktop.lockShowing(), locks);
    QCOMPARE(desktop.libraryShowing(), !locks);
    // Nothing about missing services when both are there.
    QVERIFY2(g_log.isEmpty(), qPrintable(g_log.join(u'\n')));
}

// The delay inhibitor must be held until the library is out of sight and be given up after that.
// Given up sooner, the computer could go to sleep with the photos still on the screen.
void TestISDesktopLock::sleepWaitsForTheLock()
{
    Desktop desktop;
    QVERIFY(waitUntilHeard(desktop));
    // The fake goes on counting over all tests, so the one just taken is the last. With 3 taken so
    // far, its index is 2.
    const int inhibitor = m_login->inhibitorCount() - 1;
    QVERIFY(m_login->isHeld(inhibitor));
    QCOMPARE(
        m_login->inhibitArguments,
        QStringList({u"sleep"_s, u"Hollowfern"_s, qtTrId("IDS_SLEEP_INHIBIT_REASON"), u"delay"_s}));

    // What the login manager would see at the moment the window locks.
    bool heldAtLock = false;
    bool libraryHiddenAtLock = false;
    // Looks at the state at the very moment of the change. Checked only after the lock, a delay
    // given up too early could not be told from one given up in time.
    connect(&desktop.window, &ISWindow::screenChanged, this, [&] {
        // Opening the library again further down changes the screen too, and must not overwrite
        // what was recorded for the lock.
        if (desktop.window.viewIndex() != ISWindow::LockView)
            return;
        heldAtLock = m_login->isHeld(inhibitor);
        libraryHiddenAtLock = !desktop.window.libraryController()->isVisible();
    });
    m_login->sendPrepareForSleep(true);
    QTRY_VERIFY(desktop.lockShowing());
    QVERIFY(heldAtLock);
    QVERIFY(libraryHiddenAtLock);
    // Waited for, because the release reaches the fake from outside this process step, while the
    // window has already changed.
    QTRY_VERIFY(!m_login->isHeld(inhibitor));
    QVERIFY(!desktop.lock->loginManager()->holdsSleepDelay());

    // Waking up locked takes no new inhibitor; opening the vault again does.
    QVERIFY(settle(desktop));
    // With 3 inhibitors at the start the count is still 3 after waking up. Opening the library
    // makes it 4, and the new one, index 3, is held.
    QCOMPARE(m_login->inhibitorCount(), inhibitor + 1);
    desktop.window.enter(false);
    QTRY_COMPARE(m_login->inhibitorCount(), inhibitor + 2);
    QTRY_VERIFY(m_login->isHeld(inhibitor + 1));
}

void TestISDesktopLock::noServicesOnTheBus()
{
    // Both names go before the lock is made, so it meets a working bus on which neither service
    // can be found.
    m_login->unregister();
    m_screenSaver->unregister();
    Desktop desktop;
    QTRY_COMPARE(logLines(u"login manager"_s), 1);
    QTRY_COMPARE(logLines(u"screen saver"_s), 1);
    // Together with the two counts above this means one line for each missing service and nothing
    // else.
    QCOMPARE(g_log.size(), 2);

    // Locking and unlocking asks for the sleep delay again; still nothing to hear, nothing new
    // to say, and the window works.
    desktop.window.lockScreen(false);
    desktop.window.enter(false);
    // A round trip on the session bus, followed by a short turn of the event loop, gives late
    // replies the chance to add a log line before the count is compared.
    QVERIFY(QDBusConnection::sessionBus()
                .interface()
                ->isServiceRegistered(u"org.hollowfern.None"_s)
                .isValid());
    QTest::qWait(50);
    QCOMPARE(g_log.size(), 2);
    QVERIFY(desktop.libraryShowing());
    QVERIFY(desktop.lock->loginManager()->sessionPath().isEmpty());
    QVERIFY(!desktop.lock->loginManager()->holdsSleepDelay());
}

// Here the login manager's bus itself cannot be reached, unlike in noServicesOnTheBus(), where
// only the names are missing. The screen saver must go on working alone.
void TestISDesktopLock::noLoginBus()
{
    // Kept so that it can be set again as soon as the desktop is built; later tests need the
    // address of the real test bus.
    const QByteArray address = qgetenv(ISLoginManager::busAddressVariable);
    const QByteArray nowhere = "unix:path=" + QDir::tempPath().toUtf8() + "/hollowfern-no-bus";
    qputenv(ISLoginManager::busAddressVariable, nowhere);
    // Held by a pointer so that it can be built exactly between the two changes of the variable
    // and still live on to the end of the test.
    auto desktop = std::make_unique<Desktop>();
    qputenv(ISLoginManager::busAddressVariable, address);

    // No waiting: the failed connection has to be logged by the time the desktop is built.
    QCOMPARE(logLines(u"login manager's bus"_s), 1);
    QVERIFY(QTest::qWaitFor([&] { return desktop->lock->screenSaver(); }));
    // The screen saver still locks.
    QVERIFY(QDBusConnection::sessionBus()
                .interface()
                ->isServiceRegistered(u"org.hollowfern.None"_s)
                .isValid());
    m_screenSaver->sendActiveChanged(true);
    QTRY_VERIFY(desktop->lockShowing());
    QCOMPARE(g_log.size(), 1);
}

// All times count from the start, and the limit is 300 seconds after the last input. With input at
// 240 the vault locks at 540 and not at 539; with input at 60 and 270 it is the later one that
// counts, so it locks at 570.
void TestISDesktopLock::idleTime_data()
{
    QTest::addColumn<QList<int>>("inputAtSeconds");
    QTest::addColumn<int>("checkAtSeconds");
    QTest::addColumn<bool>("locks");

    QTest::newRow("4:59 without input") << QList<int>() << 299 << false;
    QTest::newRow("5:00 without input") << QList<int>() << 300 << true;
    QTest::newRow("input at 4:00, then 8:59") << QList<int>{240} << 539 << false;
    QTest::newRow("input at 4:00, then 9:00") << QList<int>{240} << 540 << true;
    QTest::newRow("input at 1:00 and 4:30, then 9:29") << QList<int>{60, 270} << 569 << false;
    QTest::newRow("input at 1:00 and 4:30, then 9:30") << QList<int>{60, 270} << 570 << true;
}

void TestISDesktopLock::idleTime()
{
    QFETCH(QList<int>, inputAtSeconds);
    QFETCH(int, checkAtSeconds);
    QFETCH(bool, locks);

    ISUserSetting::setIdleLockMinutes(5);
    Desktop desktop(false);
    qint64 now = 0;
    ISIdleWatcher *idle = desktop.lock->idleWatcher();
    // The watcher reads this variable as its time in milliseconds. The test moves it and calls
    // check() itself, so minutes pass without any waiting.
    idle->setClock([&now] { return now; });
    QVERIFY(idle->isRunning());

    QWidget *library = desktop.window.libraryController();
    for (const int second : std::as_const(inputAtSeconds)) {
        now = qint64(second) * 1000;
        // Checked before the input is sent: the gap up to it must not lock the vault, and only
        // then does the input start the count again.
        idle->check();
        QVERIFY(desktop.libraryShowing());
        // The position depends on the second, so that each move in a row is a real one: 60 gives x
        // = 30 and 270 gives x = 40.
        QTest::mouseMove(library, QPoint(20 + second % 50, 30));
    }
    now = qint64(checkAtSeconds) * 1000;
    idle->check();
    QCOMPARE(desktop.lockShowing(), locks);
    QCOMPARE(desktop.libraryShowing(), !locks);
}

// The watcher follows each change of the setting at once, with no new lock object: 0 stops it, and
// 15 minutes become 900000 milliseconds.
void TestISDesktopLock::idleFollowsTheSetting()
{
    Desktop desktop(false);
    ISIdleWatcher *idle = desktop.lock->idleWatcher();
    QVERIFY(!idle->isRunning());
    ISUserSetting::setIdleLockMinutes(15);
    QVERIFY(idle->isRunning());
    QCOMPARE(idle->timeout(), qint64(15) * 60 * 1000);
    ISUserSetting::setIdleLockMinutes(0);
    QVERIFY(!idle->isRunning());
}

void TestISDesktopLock::lockScreenIsNotInputForTheLibrary()
{
    ISUserSetting::setIdleLockMinutes(5);
    Desktop desktop(false);
    qint64 now = 0;
    ISIdleWatcher *idle = desktop.lock->idleWatcher();
    idle->setClock([&now] { return now; });

    desktop.window.lockScreen(false);
    // With the lock screen up there is nothing left to lock, so the watcher stands still and
    // typing must not start it.
    QVERIFY(!idle->isRunning());
    // Someone types at the lock screen for ten minutes.
    QLineEdit *field = desktop.window.lockViewController()->passwordField();
    for (int minute = 1; minute <= 10; ++minute) {
        now = qint64(minute) * 60 * 1000;
        QTest::keyClicks(field, u"x"_s);
        QVERIFY(!idle->isRunning());
    }

    // The idle time of the library counts from the moment it shows again.
    now = qint64(12) * 60 * 1000;
    desktop.window.enter(false);
    QVERIFY(idle->isRunning());
    // The library opened at 720 seconds. At 1019 it has been open for 299 seconds and stays; one
    // second later the five minutes are full and the vault locks.
    now += 299 * 1000;
    idle->check();
    QVERIFY(desktop.libraryShowing());
    now += 1000;
    idle->check();
    QVERIFY(desktop.lockShowing());
}

void TestISDesktopLock::coverHidesThePhotos()
{
    ISUserSetting::setHidePhotosWhenInactive(true);
    Desktop desktop(false);
    ISPrivacyCover *cover = desktop.lock->privacyCover();
    QVERIFY(!cover->isVisible());

    // The signal is emitted by hand in the cover tests, so they do not depend on a window manager
    // really moving the focus.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(cover->isVisible());
    QCOMPARE(cover->geometry(), desktop.window.controllerView()->rect());
    QCOMPARE(cover->findChild<QLabel *>(u"privacyCoverName"_s)->text(), u"Hollowfern"_s);
    QVERIFY(!desktop.window.libraryController()->isVisible());
    // Looks at every widget inside the library and not just the outer one, so that no part with
    // photos stays visible on its own.
    const QList<QWidget *> shown = desktop.window.libraryController()->findChildren<QWidget *>();
    for (const QWidget *widget : shown)
        QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
    // What the window draws now is the cover.
    const QImage drawn = desktop.window.controllerView()->grab().toImage();
    // A point close to the lower left corner, where only the background of the cover is expected
    // and not its text.
    QCOMPARE(drawn.pixelColor(4, drawn.height() - 4).rgb(), cover->bgColor().rgb());

    // Follows the window's size.
    desktop.window.resize(desktop.window.size() + QSize(40, 30));
    QTRY_COMPARE(cover->geometry(), desktop.window.controllerView()->rect());

    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(!cover->isVisible());
    QVERIFY(desktop.libraryShowing());
}

// The first two screens show no photos, so the cover stays away even with the setting on. The
// third does show them, but with the setting off.
void TestISDesktopLock::coverNeverCovers_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<bool>("settingOn");

    QTest::newRow("lock screen") << int(ISWindow::LockView) << true;
    QTest::newRow("wizard") << int(ISWindow::WizardView) << true;
    QTest::newRow("library, setting off") << int(ISWindow::LibraryView) << false;
}

void TestISDesktopLock::coverNeverCovers()
{
    QFETCH(int, screen);
    QFETCH(bool, settingOn);

    ISUserSetting::setHidePhotosWhenInactive(settingOn);
    // Put together here and not with Desktop, which opens the library each time.
    ISWindow window;
    window.show();
    if (screen == ISWindow::WizardView)
        window.showWizard();
    else
        window.enter(screen == ISWindow::LockView);
    ISDesktopLock lock(&window);
    // The casts give all branches of the condition the common type QWidget, as the controllers are
    // different classes.
    QWidget *shown =
        screen == ISWindow::WizardView ? static_cast<QWidget *>(window.wizardController())
        : screen == ISWindow::LockView ? static_cast<QWidget *>(window.lockViewController())
                                       : window.libraryController();

    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(!lock.privacyCover()->isVisible());
    QVERIFY(shown->isVisible());
}

// The cover and the lock screen must not be mixed up: a lock takes the cover away at once, and the
// return of the user must not bring back the library.
void TestISDesktopLock::coverGoesWithALock()
{
    ISUserSetting::setHidePhotosWhenInactive(true);
    Desktop desktop(false);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(desktop.lock->privacyCover()->isVisible());

    // Locked while away: the lock screen shows, uncovered, and stays when the user is back.
    desktop.window.lockScreen(false);
    QVERIFY(desktop.lockShowing());
    QVERIFY(!desktop.lock->privacyCover()->isVisible());
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(desktop.lockShowing());
    QVERIFY(!desktop.lock->privacyCover()->isVisible());
}

void TestISDesktopLock::coverLeavesAnOpenDialog()
{
    ISUserSetting::setHidePhotosWhenInactive(true);
    Desktop desktop(false);
    // A window of its own above the main one, with a question still unanswered. Covering the
    // photos must neither hide it nor answer it.
    QMessageBox question(QMessageBox::Question, u"Hollowfern"_s, u"Go on?"_s,
                         QMessageBox::Yes | QMessageBox::No, &desktop.window);
    question.setWindowModality(Qt::WindowModal);
    question.show();
    QVERIFY(QTest::qWaitForWindowExposed(&question));

    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(desktop.lock->privacyCover()->isVisible());
    QVERIFY(question.isVisible());
    QVERIFY(!desktop.lock->privacyCover()->isAncestorOf(&question));
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(question.isVisible());
    QVERIFY(desktop.libraryShowing());
}

// The middle row matters for the return: a slideshow that the user had paused must not start to
// play when the cover goes.
void TestISDesktopLock::coverOverASlideshow_data()
{
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("pausedBefore");
    QTest::newRow("playing") << true << false;
    QTest::newRow("paused by the user") << true << true;
    QTest::newRow("setting off") << false << false;
}

void TestISDesktopLock::coverOverASlideshow()
{
    QFETCH(bool, setting);
    QFETCH(bool, pausedBefore);
    ISUserSetting::setHidePhotosWhenInactive(setting);
    Desktop desktop;
    QVERIFY(waitUntilHeard(desktop));
    Slides slides;
    ISSlideshowWindow *slideshow =
        ISSlideshowWindow::runSlideshowWithDataSource(&slides, {}, &desktop.window);
    QVERIFY(slideshow);
    QTRY_VERIFY(slideshow->currentIndex() >= 0);
    // Held, so that its end below reaches the screen saver before the next test.
    QTRY_COMPARE(m_screenSaver->inhibitions.size(), 1);
    if (pausedBefore)
        slideshow->togglePause();
    // Any pixel will do, since each slide has one flat colour. It is compared with the middle of
    // the slideshow window, before, during and after the cover.
    const QRgb slide = slides.slideshowItemAtIndex(slideshow->currentIndex()).pixel(0, 0);
    const auto showsTheSlide = [slideshow, slide] {
        return slideshow->grab().toImage().pixel(slideshow->rect().center()) == slide;
    };
    QVERIFY(showsTheSlide());

    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QCOMPARE(slideshow->isCovered(), setting);
    // Covered means paused as well. For the rows in order this expects true, true and false, and
    // after the return false, true and false.
    QCOMPARE(slideshow->isPaused(), setting || pausedBefore);
    QCOMPARE(showsTheSlide(), !setting);

    // Back in front: as it was, a pause by the user kept.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(!slideshow->isCovered());
    QCOMPARE(slideshow->isPaused(), pausedBefore);
    QVERIFY(showsTheSlide());
    // Its screen saver inhibition is over before the next test counts calls.
    ISSlideshowWindow::stopAll();
    QTRY_COMPARE(m_screenSaver->inhibitions.size(), 0);
}

void TestISDesktopLock::slideshowKeepsTheScreenSaverOff()
{
    ISUserSetting::setIdleLockMinutes(5);
    Desktop desktop;
    QVERIFY(waitUntilHeard(desktop));
    // The fake writes each call down as one line of text, made of the method, the application's
    // name and the reason.
    const QString inhibit = u"Inhibit Hollowfern "_s + qtTrId("IDS_SLIDESHOW_INHIBIT_REASON");
    Slides slides;

    QVERIFY(ISSlideshowWindow::runSlideshowWithDataSource(&slides, {}, &desktop.window));
    QTRY_COMPARE(m_screenSaver->calls, QStringList{inhibit});
    QCOMPARE(m_screenSaver->inhibitions.size(), 1);
    // An unattended slideshow still counts as away.
    QVERIFY(desktop.lock->idleWatcher()->isRunning());

    ISSlideshowWindow::stopAll();
    QTRY_COMPARE(m_screenSaver->inhibitions.size(), 0);
    // The calls come in pairs: Inhibit and UnInhibit for the first slideshow, then the same for
    // the second. That makes 2 here and 4 at the end.
    QCOMPARE(m_screenSaver->calls.size(), 2);
    QVERIFY(m_screenSaver->calls.at(1).startsWith("UnInhibit "_L1));
    QVERIFY(desktop.lock->idleWatcher()->isRunning());

    // A lock ends the slideshow and lets the screen saver come on.
    QVERIFY(ISSlideshowWindow::runSlideshowWithDataSource(&slides, {}, &desktop.window));
    QTRY_COMPARE(m_screenSaver->inhibitions.size(), 1);
    m_login->sendLock(ISFakeLoginManager::ourSession);
    QTRY_VERIFY(desktop.lockShowing());
    QVERIFY(!ISSlideshowWindow::runningSlideshow());
    QTRY_COMPARE(m_screenSaver->inhibitions.size(), 0);
    QCOMPARE(m_screenSaver->calls.size(), 4);
    QCOMPARE(m_screenSaver->calls.at(2), inhibit);
    QVERIFY(m_screenSaver->calls.at(3).startsWith("UnInhibit "_L1));
    // One stop came from stopAll() and one from the lock.
    QCOMPARE(slides.stops, 2);
}

// Slides that change by themselves are no input. With a limit of one minute, the vault is still
// open at 59 seconds and locks at 61.
void TestISDesktopLock::idleLocksDuringASlideshow()
{
    ISUserSetting::setIdleLockMinutes(1);
    Desktop desktop;
    QVERIFY(waitUntilHeard(desktop));
    qint64 now = 0;
    ISIdleWatcher *idle = desktop.lock->idleWatcher();
    // The watcher was already running, so the time of the test replaces the real one before the
    // slideshow begins.
    idle->setClock([&now] { return now; });
    Slides slides;
    QVERIFY(ISSlideshowWindow::runSlideshowWithDataSource(&slides, {}, &desktop.window));
    QTRY_COMPARE(m_screenSaver->inhibitions.size(), 1);

    now = 59 * 1000;
    idle->check();
    QVERIFY(ISSlideshowWindow::runningSlideshow());
    QVERIFY(desktop.libraryShowing());

    // A minute without input, however many slides went by: the vault locks, the slideshow ends
    // and the screen saver may come on again.
    now = 61 * 1000;
    idle->check();
    QVERIFY(desktop.lockShowing());
    QVERIFY(!ISSlideshowWindow::runningSlideshow());
    QCOMPARE(slides.stops, 1);
    QTRY_COMPARE(m_screenSaver->inhibitions.size(), 0);
    QVERIFY(!desktop.lock->screenSaver()->isInhibiting());
}

// The whole application with a real password, locked by the session while a slideshow runs and a
// question about deleting a photo is open. The lock has to end both, and the question must end as
// if it had been cancelled.
void TestISDesktopLock::lockEndsSlideshowAndConfirmation()
{
    ISVaultConfig::reset();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword));
    ISUserManager::sharedISUserManager().reload();

    // The application as main() puts it together.
    ISAppDelegate delegate;
    // Errors are written as warnings, so no error message of the application can stand in the way
    // of the test.
    delegate.setErrorPresenter([](const ISError &error) {
        qWarning("unexpected error: %s", qPrintable(error.description));
        return false;
    });
    ISWindow window;
    delegate.setWindow(&window);
    window.setWindowDelegate(&delegate);
    ISDesktopLock desktopLock(&window);
    desktopLock.start();
    window.show();
    delegate.applicationDidFinishLaunching();
    // A user with a password exists, so the launch leads to the lock screen; without one the
    // wizard would come up.
    QCOMPARE(window.viewIndex(), qint64(ISWindow::LockView));

    QLineEdit *field = window.lockViewController()->passwordField();
    QTest::keyClicks(field, kPassword);
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(window.viewIndex() == ISWindow::LibraryView && !window.isLocked());
    // The sleep delay is taken once the library is open, which also shows that the login manager
    // has been subscribed to before the signal below is sent.
    QTRY_VERIFY(desktopLock.loginManager()->holdsSleepDelay());

    // A photo of the vault that the confirmation would delete.
    const QString photo = QDir(ISUserManager::encryptedFileDirectory()).filePath(u"photo"_s);
    QVERIFY(QDir().mkpath(ISUserManager::encryptedFileDirectory()));
    QFile file(photo);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("enciphered");
    file.close();

    Slides slides;
    QVERIFY(ISSlideshowWindow::runSlideshowWithDataSource(&slides, {}, &window));
    QTRY_COMPARE(m_screenSaver->inhibitions.size(), 1);
    auto *confirmation =
        new QMessageBox(QMessageBox::Warning, u"Hollowfern"_s, u"Delete the photo?"_s,
                        QMessageBox::NoButton, &window, Qt::Sheet);
    QPushButton *deleteButton = confirmation->addButton(u"Delete"_s, QMessageBox::AcceptRole);
    confirmation->addButton(qtTrId("IDS_CANCEL"), QMessageBox::RejectRole);
    // Stays -1 while the question is open, so the 0 expected at the end proves that it was ended
    // and that Delete was not the button.
    int ended = -1;
    // Stands in for the code behind such a question: the photo is deleted only if Delete was
    // really clicked, and closing it in any other way leaves the file alone.
    connect(confirmation, &QMessageBox::finished, this, [&](int) {
        ended = confirmation->clickedButton() == deleteButton ? 1 : 0;
        if (ended == 1)
            QFile::remove(photo);
    });
    confirmation->open();
    QVERIFY(QTest::qWaitForWindowExposed(confirmation));

    m_login->sendLock(ISFakeLoginManager::ourSession);
    QTRY_VERIFY(window.viewIndex() == ISWindow::LockView && window.isLocked());
    QVERIFY(window.lockViewController()->isVisible());
    QVERIFY(!window.libraryController()->isVisible());
    QVERIFY(!ISSlideshowWindow::runningSlideshow());
    QCOMPARE(slides.stops, 1);
    QTRY_COMPARE(m_screenSaver->inhibitions.size(), 0);
    QTRY_VERIFY(!desktopLock.loginManager()->holdsSleepDelay());
    QVERIFY(QFile::exists(photo));

    // The confirmation ended as cancelled with the lock; the photo stays.
    QCOMPARE(ended, 0);
    QVERIFY(QFile::exists(photo));
    delete confirmation;
    // The desktop lock goes first, then the window, then the delegate. Detached here, the window
    // has no delegate to call while it is destroyed.
    window.setWindowDelegate(nullptr);
}

// Written out because the test object needs the bus. Locals are destroyed in reverse order, so the
// application ends before the bus, and the sandbox goes last.
int main(int argc, char *argv[])
{
    ISTestSandbox sandbox;
    // Before the application: the buses are looked up at their first use.
    ISTestBus bus;
    QApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    ISStringTable::install();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestISDesktopLock tc(&bus);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_ISDesktopLock.moc"

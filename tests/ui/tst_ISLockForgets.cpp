#include "ISTestSandbox.h"

#include "app/GuideWindowController.h"
#include "app/ISAppDelegate.h"
#include "app/ISDesktopLock.h"
#include "app/ISShortcutsDialog.h"
#include "app/ISWindow.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/MMImageCache.h"
#include "library/ISSourceTreeModel.h"
#include "library/ISThumbnailLoader.h"
#include "library/ui/ISImageBrowserView.h"
#include "library/ui/ISLibraryController.h"
#include "library/ui/ISLibraryOutlineView.h"
#include "library/ui/ISLibraryViewController.h"
#include "library/ui/MMListImageBrowserView.h"
#include "operations/ISImportController.h"
#include "operations/ISImportControllerDelegate.h"
#include "platform/ISClipboard.h"
#include "platform/ISFreedMemory.h"
#include "platform/ISIdleWatcher.h"
#include "platform/ISScreenSaver.h"
#include "vault/ISMediaKey.h"
#include "vault/ISUserManager.h"
#include "vault/ISUserSetting.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISLockViewController.h"
#include "viewer/MMImageView.h"
#include "viewer/ui/ISPreviewViewController.h"
#include "viewer/ui/ISSlideshowWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QtTest>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"fern-lock-7"_s;
const QString kAlbumName = u"Secret Trip"_s;
// Odd values no part of the interface draws: the photo's pixels are told apart from all else.
constexpr QRgb kSecretColour = qRgb(0x3b, 0xa7, 0x5d);
constexpr QRgb kOtherColour = qRgb(0x91, 0x1d, 0xc3);
// The shortest run of the photo's pixels the heap scan reports: longer than the largest block
// the C library keeps, unwiped, in its per-thread cache (1032 bytes), so that what it finds is
// an image, or a part of one, that was kept or freed without being overwritten.
constexpr qsizetype kPixelRun = 400;

// A PNG of one colour, wide enough that no row of it fits the C library's smallest blocks. The
// image made for it is wiped before it goes, so the test itself leaves no pixels behind.
QByteArray png(QRgb colour)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    image.fill(Qt::black);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class ImportDone : public ISImportControllerDelegate
{
public:
    void importFinished(ISImportController *) override { finished = true; }
    bool finished = false;
};

// The application as main() puts it together, with the desktop lock not on the bus.
struct App
{
    App()
    {
        ISUserManager::sharedISUserManager().reload();
        delegate.setErrorPresenter([](const ISError &error) {
            qWarning("unexpected error: %s", qPrintable(error.description));
            return false;
        });
        delegate.setWindow(&window);
        window.setWindowDelegate(&delegate);
        desktopLock = std::make_unique<ISDesktopLock>(&window);
        window.move(100, 80);
        window.show();
        QApplication::setActiveWindow(&window);
        delegate.applicationDidFinishLaunching();
    }
    ~App()
    {
        ISSlideshowWindow::stopAll();
        desktopLock.reset();
        window.setWindowDelegate(nullptr);
    }

    ISLibraryController *host() const { return window.libraryController(); }
    ISLibraryViewController *library() const { return host()->libraryViewController(); }
    ISPreviewViewController *preview() const
    {
        return dynamic_cast<ISPreviewViewController *>(host()->previewViewController());
    }
    bool libraryShowing() const
    {
        return window.viewIndex() == ISWindow::LibraryView && !window.isLocked() &&
               host()->isVisible();
    }
    bool lockShowing() const
    {
        return window.viewIndex() == ISWindow::LockView && window.isLocked() &&
               window.lockViewController()->isVisible() && !host()->isVisible();
    }
    bool unlock()
    {
        QLineEdit *field = window.lockViewController()->passwordField();
        field->clear();
        QTest::keyClicks(field, kPassword);
        QTest::keyClick(field, Qt::Key_Return);
        return QTest::qWaitFor([this] { return libraryShowing(); });
    }

    ISAppDelegate delegate;
    ISWindow window;
    std::unique_ptr<ISDesktopLock> desktopLock;
};

enum class Trigger
{
    Command,
    Minimise,
    Idle,
    Desktop,
};

QStringList albumTitles(ISLibraryOutlineView *sidebar)
{
    ISSourceTreeModel *model = sidebar->sourceTreeController();
    const QModelIndex section = model->sectionIndex(MMChildNode::AlbumsSection);
    QStringList titles;
    for (int row = 0; row < model->rowCount(section); ++row)
        titles.append(model->index(row, 0, section).data().toString());
    return titles;
}

// The titles in the album menu's add-to-album submenu, as it was last filled.
QStringList albumMenuNames(const ISWindow &window)
{
    QStringList names;
    if (const QAction *addToAlbum = window.menuItem(ISMenuAction::AddToAlbum))
        for (const QAction *item : addToAlbum->menu()->actions())
            names.append(item->text());
    return names;
}

// Whether any label or image view of the application holds the colour.
bool widgetShowsColour(QRgb colour)
{
    const QList<QWidget *> widgets = QApplication::allWidgets();
    for (const QWidget *widget : widgets) {
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            const QImage image = label->pixmap().toImage();
            if (!image.isNull() && image.pixel(image.rect().center()) == colour)
                return true;
        }
    }
    return false;
}

// Where in the process's heap (the main one, the other threads' arenas and the blocks mapped on
// their own: every private anonymous writable mapping but the threads' stacks) the colour's
// pixels lie in a run of at least `minimumRun`: as 32-bit pixels in either channel order, or as
// packed 24-bit ones. Empty when nowhere. A thread's stack is a mapping of the default stack
// size right above its guard page. Reads through /proc/self/mem, so a mapping that goes
// meanwhile is skipped rather than faulted on.
QString findPixels(QRgb colour, qsizetype minimumRun)
{
    const quint32 argb = 0xff000000u | colour;
    const quint32 rgba = 0xff000000u | quint32(qBlue(colour)) << 16 | quint32(qGreen(colour)) << 8 |
                         quint32(qRed(colour));
    const unsigned char rgb[3] = {uchar(qRed(colour)), uchar(qGreen(colour)), uchar(qBlue(colour))};
    const unsigned char bgr[3] = {rgb[2], rgb[1], rgb[0]};

    QFile mapsFile(u"/proc/self/maps"_s);
    if (!mapsFile.open(QIODevice::ReadOnly))
        return u"no maps"_s;
    const QList<QByteArray> maps = mapsFile.readAll().split('\n');
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (memory < 0)
        return u"no mem"_s;
    constexpr size_t kChunk = size_t(1) << 20;
    void *mapped =
        ::mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        ::close(memory);
        return u"no buffer"_s;
    }
    const auto *chunk = static_cast<const unsigned char *>(mapped);
    const quintptr own = quintptr(mapped);
    size_t stackSize = 0;
    pthread_attr_t attributes;
    if (::pthread_getattr_default_np(&attributes) == 0) {
        ::pthread_attr_getstacksize(&attributes, &stackSize);
        ::pthread_attr_destroy(&attributes);
    }
    QString found;
    quintptr guardEnd = 0; // the end of the last mapping that was a guard
    for (const QByteArray &line : maps) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5)
            continue;
        const QList<QByteArray> range = fields.at(0).split('-');
        const quintptr start = range.at(0).toULongLong(nullptr, 16);
        const quintptr end = range.at(1).toULongLong(nullptr, 16);
        const bool afterGuard = start == guardEnd;
        guardEnd = fields.at(1).startsWith("---") ? end : 0;
        if (!fields.at(1).startsWith("rw"))
            continue;
        const QByteArray name = fields.size() > 5 ? fields.at(5) : QByteArray();
        if (!name.isEmpty() && name != "[heap]")
            continue;
        if (name.isEmpty() && afterGuard && end - start == stackSize)
            continue;
        for (quintptr at = start; at < end && found.isEmpty(); at += kChunk) {
            if (at == own)
                continue;
            const ssize_t read =
                ::pread(memory, mapped, std::min<quintptr>(kChunk, end - at), off_t(at));
            if (read <= 0)
                continue;
            qsizetype run = 0;
            for (ssize_t i = 0; i + 4 <= read; i += 4) {
                quint32 word;
                std::memcpy(&word, chunk + i, 4);
                run = word == argb || word == rgba ? run + 1 : 0;
                if (run >= minimumRun) {
                    found = u"32-bit pixels at %1 in %2"_s.arg(at + i, 0, 16)
                                .arg(QString::fromLatin1(line));
                    break;
                }
            }
            for (const unsigned char *pattern : {rgb, bgr}) {
                qsizetype length = 0;
                for (ssize_t i = 0; i < read && found.isEmpty(); ++i) {
                    if (chunk[i] == pattern[length % 3])
                        ++length;
                    else
                        length = chunk[i] == pattern[0] ? 1 : 0;
                    if (length >= 3 * minimumRun)
                        found = u"24-bit pixels at %1 in %2"_s.arg(at + i, 0, 16)
                                    .arg(QString::fromLatin1(line));
                }
            }
        }
        if (!found.isEmpty())
            break;
    }
    ::munmap(mapped, kChunk);
    ::close(memory);
    return found;
}

} // namespace

class TestISLockForgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lockForgetsThePhotos_data();
    void lockForgetsThePhotos();
    void lockClosesEveryWindow();
    void wrongPasswordLeavesNothing();
    void lockClearsTheClipboard_data();
    void lockClearsTheClipboard();
    void heapHoldsNoPixelsAfterALock();

private:
    // Shows the secret photo in the grid, the preview with its strip, and a slideshow.
    static void viewEverything(App &app);
    static void lock(App &app, Trigger trigger);

    QString m_secretID;
    bool m_wipesFreedMemory = false;
    QString m_wipeError;
};

void TestISLockForgets::initTestCase()
{
    // As main() does; a sanitizer's allocator refuses.
    m_wipesFreedMemory = ISFreedMemory::wipeOnFree(&m_wipeError);
    ISVaultConfig::reset();
    GuideWindowController::setShowGuide(false);
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword));

    // Two photos and an album, through the import as the user makes them.
    App app;
    QVERIFY(app.unlock());
    const QString camera = QDir::home().filePath(u"camera"_s);
    QVERIFY(writeFile(camera + u"/a secret.png"_s, png(kSecretColour)));
    QVERIFY(writeFile(camera + u"/b other.png"_s, png(kOtherColour)));
    ImportDone done;
    ISImportController import;
    import.setDelegate(&done);
    import.import({QUrl::fromLocalFile(camera + u"/a secret.png"_s),
                   QUrl::fromLocalFile(camera + u"/b other.png"_s)},
                  false);
    QTRY_VERIFY(done.finished);
    QVERIFY(QDir(camera).removeRecursively());
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    QVERIFY(ISDataCenter::sharedISDataCenter()->addAlbum(kAlbumName, u"album-1"_s, main));
    app.library()->reload(ISLibraryLoader::AllMediaSource);
    QTRY_COMPARE(app.library()->mediaArrayController()->count(), 2);
    m_secretID = app.library()->mediaArrayController()->arrangedObject(0).mediaID();
    QVERIFY(!m_secretID.isEmpty());
}

void TestISLockForgets::init()
{
    ISUserSetting::setLockScreenOnWinMinimize(false);
    ISUserSetting::setLockScreenOnSessionLock(true);
    ISUserSetting::setIdleLockMinutes(0);
}

void TestISLockForgets::cleanup()
{
    ISSlideshowWindow::stopAll();
}

void TestISLockForgets::viewEverything(App &app)
{
    ISLibraryViewController *library = app.library();
    QTRY_COMPARE(library->mediaArrayController()->count(), 2);
    QCOMPARE(library->mediaArrayController()->arrangedObject(0).mediaName(), u"a secret.png"_s);
    ISThumbnailLoader *grid = library->browserView()->thumbnailLoader();
    QTRY_VERIFY(grid->cacheCost() > 0);
    ISLibraryOutlineView *sidebar = library->libraryOutlineView();
    sidebar->expand(sidebar->sourceTreeController()->sectionIndex(MMChildNode::AlbumsSection));
    QCOMPARE(albumTitles(sidebar), QStringList{kAlbumName});
    app.host()->menuNeedsUpdate(app.window.albumMenu());
    QVERIFY(albumMenuNames(app.window).contains(kAlbumName));

    library->mediaArrayController()->setSelectionIndexes({1});
    library->cellWasDoubleClickedAtIndex(library->browserView(), 0);
    ISPreviewViewController *preview = app.preview();
    QVERIFY(preview);
    QVERIFY(app.host()->isPreviewActive());
    QTRY_VERIFY(!preview->imageView()->image().isNull());
    QCOMPARE(preview->imageView()->image().pixel(10, 10), kSecretColour);
    QTRY_VERIFY(preview->imageBrowserView()->thumbnailLoader()->cacheCost() > 0);

    app.window.menuItem(ISMenuAction::PlaySlideshow)->trigger();
    ISSlideshowWindow *slideshow = ISSlideshowWindow::runningSlideshow();
    QVERIFY(slideshow);
    QTRY_VERIFY(!slideshow->currentSlide().isNull());
}

void TestISLockForgets::lock(App &app, Trigger trigger)
{
    switch (trigger) {
    case Trigger::Command:
        app.window.menuItem(ISMenuAction::Lock)->trigger();
        break;
    case Trigger::Minimise:
        ISUserSetting::setLockScreenOnWinMinimize(true);
        app.window.showMinimized();
        break;
    case Trigger::Idle: {
        qint64 now = 0;
        ISIdleWatcher *idle = app.desktopLock->idleWatcher();
        idle->setClock([&now] { return now; });
        ISUserSetting::setIdleLockMinutes(1);
        now = 61 * 1000;
        idle->check();
        idle->setClock({});
        break;
    }
    case Trigger::Desktop:
        emit app.desktopLock->screenSaver()->activated();
        break;
    }
    QTRY_VERIFY(app.lockShowing());
    if (trigger == Trigger::Minimise) {
        app.window.showNormal();
        QApplication::setActiveWindow(&app.window);
        QVERIFY(QTest::qWaitForWindowActive(&app.window));
    }
}

void TestISLockForgets::lockForgetsThePhotos_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::newRow("lock command") << Trigger::Command;
    QTest::newRow("minimise") << Trigger::Minimise;
    QTest::newRow("idle") << Trigger::Idle;
    QTest::newRow("desktop") << Trigger::Desktop;
}

void TestISLockForgets::lockForgetsThePhotos()
{
    QFETCH(Trigger, trigger);
    App app;
    QVERIFY(app.unlock());
    viewEverything(app);
    ISLibraryViewController *library = app.library();
    ISPreviewViewController *preview = app.preview();
    ISThumbnailLoader *grid = library->browserView()->thumbnailLoader();
    ISThumbnailLoader *strip = preview->imageBrowserView()->thumbnailLoader();

    lock(app, trigger);
    // Every cache is empty, no item or name is left, and the key is gone.
    QVERIFY(!ISSlideshowWindow::runningSlideshow());
    QCOMPARE(grid->cacheCost(), qint64(0));
    QCOMPARE(grid->queuedCount(), 0);
    QCOMPARE(library->mediaArrayController()->count(), 0);
    QVERIFY(library->mediaArrayController()->content().isEmpty());
    QCOMPARE(albumTitles(library->libraryOutlineView()), QStringList{QString()});
    QVERIFY(preview->media().isEmpty());
    QVERIFY(preview->imageView()->image().isNull());
    QVERIFY(preview->imageCache()->cachedMediaPaths().isEmpty());
    QCOMPARE(strip->cacheCost(), qint64(0));
    QVERIFY(preview->nameField()->text().isEmpty());
    QVERIFY(!widgetShowsColour(kSecretColour));
    QVERIFY(!albumMenuNames(app.window).contains(kAlbumName));
    QVERIFY(!ISMediaKey::isInstalled());
    QVERIFY(!ISMediaKey::current());

    // The unlock brings it all back as it was: the preview on the same photo, the selection
    // behind it, the album's name.
    QVERIFY(app.unlock());
    QVERIFY(ISMediaKey::isInstalled());
    QVERIFY(app.host()->isPreviewActive());
    QTRY_VERIFY(!preview->imageView()->image().isNull());
    QCOMPARE(preview->imageView()->image().pixel(10, 10), kSecretColour);
    QCOMPARE(preview->media().size(), qsizetype(2));
    QCOMPARE(preview->media().at(preview->currentIndex()).mediaID(), m_secretID);
    QCOMPARE(library->mediaArrayController()->count(), 2);
    QCOMPARE(library->mediaArrayController()->selectionIndexes(), QList<int>{1});
    QCOMPARE(albumTitles(library->libraryOutlineView()), QStringList{kAlbumName});
}

void TestISLockForgets::lockClosesEveryWindow()
{
    App app;
    QVERIFY(app.unlock());
    app.window.menuItem(ISMenuAction::KeyboardShortcuts)->trigger();
    app.window.menuItem(ISMenuAction::About)->trigger();
    auto *shortcuts = app.window.findChild<ISShortcutsDialog *>();
    QVERIFY(shortcuts && shortcuts->isVisible());
    QPointer<QMessageBox> about = app.delegate.aboutBox();
    QVERIFY(about && about->isVisible());

    app.window.menuItem(ISMenuAction::Lock)->trigger();
    QVERIFY(!shortcuts->isVisible());
    QTRY_VERIFY(!about);
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (const QWidget *top : windows)
        QVERIFY2(top == &app.window || !top->isVisible(), qPrintable(top->objectName()));
}

void TestISLockForgets::wrongPasswordLeavesNothing()
{
    App app;
    ISLibraryViewController *library = app.library();
    // At launch nothing of the vault is read.
    QCoreApplication::processEvents();
    QVERIFY(library->isForgotten());
    QCOMPARE(library->mediaArrayController()->count(), 0);

    // The names and albums of a vault with a vault key open only under the key: while a
    // password is checked the rows are read with their sealed values unopened, and no item,
    // name or album title is made of them.
    QLineEdit *field = app.window.lockViewController()->passwordField();
    QTest::keyClicks(field, u"not the password"_s);
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(app.window.lockViewController()->isChecking());
    QVERIFY(library->isForgotten());
    QVERIFY(library->isPrefetching());
    QVERIFY(library->loader()->isWaitingForKey());
    QCOMPARE(library->mediaArrayController()->count(), 0);
    QVERIFY(!albumTitles(library->libraryOutlineView()).contains(kAlbumName));
    // The wrong password gives up the rows read (wiped), and nothing waits for a key.
    QTRY_VERIFY(!app.window.lockViewController()->isChecking());
    QVERIFY(app.lockShowing());
    QVERIFY(library->isForgotten());
    QVERIFY(!library->isPrefetching());
    QVERIFY(!library->loader()->isWaitingForKey());
    QVERIFY(!library->isLoading());
    QVERIFY(library->loader()->waitForDone(10'000));
    QCOMPARE(library->mediaArrayController()->count(), 0);
    QVERIFY(library->mediaArrayController()->content().isEmpty());
    QVERIFY(!albumTitles(library->libraryOutlineView()).contains(kAlbumName));
    QVERIFY(!ISMediaKey::isInstalled());

    // The right one opens what its own check read.
    QVERIFY(app.unlock());
    QTRY_COMPARE(library->mediaArrayController()->count(), 2);
    QCOMPARE(library->mediaArrayController()->arrangedObject(0).mediaName(), u"a secret.png"_s);
    ISLibraryOutlineView *sidebar = library->libraryOutlineView();
    sidebar->expand(sidebar->sourceTreeController()->sectionIndex(MMChildNode::AlbumsSection));
    QTRY_COMPARE(albumTitles(sidebar), QStringList{kAlbumName});
    QVERIFY(!library->isPrefetching());
}

void TestISLockForgets::lockClearsTheClipboard_data()
{
    QTest::addColumn<bool>("ours");
    QTest::newRow("copied here") << true;
    QTest::newRow("copied elsewhere") << false;
}

void TestISLockForgets::lockClearsTheClipboard()
{
    QFETCH(bool, ours);
    App app;
    QVERIFY(app.unlock());
    ISClipboard::setText(u"a secret.png"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"a secret.png"_s);
    if (!ours && QGuiApplication::clipboard()->ownsClipboard())
        QSKIP("Every text set in this process is this application's on this platform");
    // Another application's text replaced ours; the lock leaves it.
    if (!ours)
        QGuiApplication::clipboard()->setText(u"a shopping list"_s);
    app.window.menuItem(ISMenuAction::Lock)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), ours ? QString() : u"a shopping list"_s);
}

void TestISLockForgets::heapHoldsNoPixelsAfterALock()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("A sanitizer's allocator keeps freed memory for itself and overwrites none of it");
#endif
    QVERIFY2(m_wipesFreedMemory, qPrintable(m_wipeError));
    {
        App app;
        QVERIFY(app.unlock());
        viewEverything(app);
        // The photo is in memory while it shows: the scan finds it.
        QVERIFY(!findPixels(kSecretColour, kPixelRun).isEmpty());
        lock(app, Trigger::Command);
        // A decode or scaling in flight when the lock came ends, and its image is dropped; what
        // a cache kept would stay for good.
        QString found;
        QTRY_VERIFY2_WITH_TIMEOUT((found = findPixels(kSecretColour, kPixelRun)).isEmpty(),
                                  qPrintable(found), 5000);
    }
}

HF_WIDGETTEST_MAIN(TestISLockForgets)

#include "tst_ISLockForgets.moc"

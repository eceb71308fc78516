/*
 * Drives an ISLibraryController as its window and its two screens would, and checks which screen
 * receives each request. A Fixture shows the host with a factory that hands it a FakePreview, and
 * openPreview swaps the library view for that preview through the host's own delegate method. The
 * tests then call the host's commands, or call back through the delegate the preview was given,
 * and read what the preview recorded or what changed in the library's array controller.
 * fixture.preview stays null until the first openPreview, so a test has to open the preview before
 * it looks at it.
 */
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"
#include "library/ISLibraryLoader.h"
#include "library/ISMediaArrayController.h"
#include "library/MMChildNode.h"
#include "library/ui/ISLibraryController.h"
#include "library/ui/ISLibraryOutlineView.h"
#include "library/ui/ISLibraryViewController.h"
#include "platform/ISCommandCenter.h"

#include <QAction>
#include <QKeyEvent>

using namespace Qt::StringLiterals;

namespace {

// A preview that records what the host sends it.
class FakePreview : public QWidget, public ISPreviewScreen
{
public:
    using QWidget::QWidget;
    QWidget *view() override { return this; }
    // Kept so that a test can call the host back just as a real preview would, for instance to
    // leave or to report a lock.
    void setPreviewDelegate(ISPreviewViewControllerDelegate *value) override { delegate = value; }
    void setMedia(const QList<ISMediaObject> &value, qint64 index) override
    {
        items = value;
        // Appended rather than overwritten, so the list also shows how often one preview was
        // handed media. Opening at 1 and then at NotFound leaves two entries in that order.
        indexes.append(index);
    }
    QList<ISMediaObject> media() const override { return items; }
    void back(QAction *) override { calls.append(u"back"_s); }
    void orderBy(QAction *) override { calls.append(u"orderBy"_s); }
    void zoomIn(QAction *) override { calls.append(u"zoomIn"_s); }
    void rotateLeft(QAction *) override { calls.append(u"rotateLeft"_s); }
    void slideshow(QAction *) override { calls.append(u"slideshow"_s); }
    using QWidget::setFocus;

    ISPreviewViewControllerDelegate *delegate = nullptr;
    QList<ISMediaObject> items;
    QList<qint64> indexes;
    QStringList calls;
};

// Counts lock requests without looking at the sender, so requests coming from the library view and
// from the preview add up in one number.
class LockSpy : public ISLibraryControllerDelegate
{
public:
    void lockLibraryController(ISLibraryController *) override { ++locks; }
    int locks = 0;
};

// Only the identifier is set. That is enough here because the tests tell photos apart by ID; the
// remaining properties keep their defaults, such as the angle of 0 that the turning test relies
// on.
ISMediaObject photo(const QString &id)
{
    ISMediaObject item;
    item.setMediaID(id);
    return item;
}

struct Fixture
{
    // The factory is set before the host is shown and captures this, so a Fixture has to stay
    // where it was constructed. The preview is created with the parent the host passes in, and the
    // fixture keeps a plain pointer that it never deletes.
    Fixture()
    {
        host.setPreviewFactory([this](QWidget *parent) {
            ++made;
            preview = new FakePreview(parent);
            return preview;
        });
        host.resize(400, 300);
        host.show();
    }
    // Takes the same way in as a double-click or command in the library would: the library view is
    // named as the sender and the host does the switching.
    void openPreview(const QList<ISMediaObject> &items, qint64 index)
    {
        host.previewLibraryViewController(host.libraryViewController(), items, index);
    }

    ISLibraryController host;
    FakePreview *preview = nullptr;
    // Number of factory calls. It stays at 1 however often the preview is opened, because the host
    // keeps the first one.
    int made = 0;
};

} // namespace

class TestISLibraryController : public QObject
{
    Q_OBJECT

private slots:
    void previewIsMadeOnceAndReused();
    void menuItems_data();
    void menuItems();
    void sortIsOffInTheAlbumsSection();
    void selectAllTakesTheWholeGrid();
    void commandsReachThePreviewOnlyWhileItShows();
    void escapeLeavesOnlyThePreview();
    void locksReachTheWindow();
    void turnsInThePreviewReachTheLibrary();
    void dropsOnlyWhileTheLibraryShows();
};

void TestISLibraryController::previewIsMadeOnceAndReused()
{
    Fixture fixture;
    QVERIFY(!fixture.host.previewViewController());
    fixture.openPreview({photo(u"A"_s), photo(u"B"_s)}, 1);
    QCOMPARE(fixture.made, 1);
    QVERIFY(fixture.host.isPreviewActive());
    QVERIFY(fixture.preview->isVisible());
    QVERIFY(!fixture.host.libraryViewController()->isVisible());
    QCOMPARE(fixture.preview->delegate, &fixture.host);
    QCOMPARE(fixture.preview->geometry(), fixture.host.rect());

    // The preview asks to leave through its delegate; the host hides it but does not delete it,
    // which is why the pointer is still usable below.
    fixture.preview->delegate->leavePreviewViewController(fixture.preview);
    QVERIFY(!fixture.host.isPreviewActive());
    QVERIFY(!fixture.preview->isVisible());
    QVERIFY(fixture.host.libraryViewController()->isVisible());

    // NotFound has to come through to the preview unchanged, not clamped to a valid row such as 0.
    fixture.openPreview({photo(u"C"_s)}, ISPreviewScreen::NotFound);
    QCOMPARE(fixture.made, 1);
    QCOMPARE(fixture.preview->items, QList<ISMediaObject>{photo(u"C"_s)});
    QCOMPARE(fixture.preview->indexes, (QList<qint64>{1, ISPreviewScreen::NotFound}));
}

// Each row gives a command and whether its action is enabled with the library showing and then
// with the preview showing. Sort is true in both; zooming and rotating belong to the preview,
// importing and albums to the library.
void TestISLibraryController::menuItems_data()
{
    QTest::addColumn<ISMenuAction>("command");
    QTest::addColumn<bool>("inLibrary");
    QTest::addColumn<bool>("inPreview");

    QTest::newRow("zoom in") << ISMenuAction::ZoomIn << false << true;
    QTest::newRow("zoom fit") << ISMenuAction::ZoomFit << false << true;
    QTest::newRow("rotate right") << ISMenuAction::RotateRight << false << true;
    QTest::newRow("import") << ISMenuAction::Import << true << false;
    QTest::newRow("new album") << ISMenuAction::NewAlbum << true << false;
    QTest::newRow("add to album") << ISMenuAction::AddToAlbum << true << false;
    QTest::newRow("sort") << ISMenuAction::OrderBy << true << true;
    // The library view has no photos here, so only the preview plays.
    QTest::newRow("slideshow") << ISMenuAction::PlaySlideshow << false << true;
}

void TestISLibraryController::menuItems()
{
    QFETCH(ISMenuAction, command);
    QFETCH(bool, inLibrary);
    QFETCH(bool, inPreview);

    Fixture fixture;
    // The host's own action: its state is pushed as the context changes.
    QAction *item = fixture.host.commandCenter()->action(command);
    QVERIFY(item);
    QCOMPARE(item->isEnabled(), inLibrary);
    // The same action object is checked again after the switch, so the host must update it in
    // place rather than replace it.
    fixture.openPreview({photo(u"A"_s)}, 0);
    QCOMPARE(item->isEnabled(), inPreview);
}

// The albums section keeps its albums in the store's order: the main menu's sort items are
// disabled there and do not re-sort.
void TestISLibraryController::sortIsOffInTheAlbumsSection()
{
    ISVaultFixture vault;
    Fixture fixture;
    ISLibraryViewController *view = fixture.host.libraryViewController();
    // OrderBy has several actions, one for each sort mode. value(1) yields null if the list is
    // shorter, which the next check catches, and the action's data holds the mode that ends up in
    // sortMode().
    QAction *byDate = fixture.host.commandCenter()->actions(ISMenuAction::OrderBy).value(1);
    QVERIFY(byDate);
    QCOMPARE(byDate->data().toInt(), 1);
    QVERIFY(byDate->isEnabled());

    view->libraryOutlineView()->selectNode(ISLibraryLoader::AllAlbumsSource);
    QTRY_COMPARE(view->selectedSourceType(), int(ISLibraryLoader::AllAlbumsSource));
    QVERIFY(!byDate->isEnabled());
    // Calling orderBy directly bypasses the disabled menu item, so this shows that the host itself
    // refuses to sort and does not rely on the action being greyed out.
    const int before = view->mediaArrayController()->sortMode();
    fixture.host.orderBy(byDate);
    QCOMPARE(view->mediaArrayController()->sortMode(), before);

    view->libraryOutlineView()->selectNode(ISLibraryLoader::AllMediaSource);
    QTRY_COMPARE(view->selectedSourceType(), int(ISLibraryLoader::AllMediaSource));
    QVERIFY(byDate->isEnabled());
    fixture.host.orderBy(byDate);
    QCOMPARE(view->mediaArrayController()->sortMode(), 1);
}

void TestISLibraryController::selectAllTakesTheWholeGrid()
{
    // Declared before the fixture so that it is destroyed after it: the host's views go while the
    // vault they read from still exists.
    ISVaultFixture vault;
    for (int i = 0; i < 3; ++i)
        QVERIFY(
            !vault.addPhoto({ISVaultFixture::jpeg(8, 8), u"/p/%1.jpg"_s.arg(i), u"%1.jpg"_s.arg(i)})
                 .isEmpty());
    Fixture fixture;
    ISLibraryViewController *view = fixture.host.libraryViewController();
    QAction *selectAll = fixture.host.commandCenter()->action(ISMenuAction::SelectAll);
    QVERIFY(selectAll);
    view->libraryOutlineView()->selectNode(ISLibraryLoader::AllMediaSource);
    // The rows may be there before the load has ended, so both the count and the loading flag are
    // awaited before the selection is made.
    QTRY_COMPARE(view->mediaArrayController()->count(), 3);
    QTRY_VERIFY(!view->isLoading());
    QVERIFY(selectAll->isEnabled());
    fixture.host.selectAll(selectAll);
    QCOMPARE(view->mediaArrayController()->selectedIdentifiers().size(), 3);

    // Nothing to select in the preview.
    fixture.openPreview({photo(u"A"_s)}, 0);
    QVERIFY(!selectAll->isEnabled());
}

void TestISLibraryController::commandsReachThePreviewOnlyWhileItShows()
{
    Fixture fixture;
    // Opened and left once so that a preview exists but is hidden. Without this there would be no
    // object whose call list could prove that nothing arrived.
    fixture.openPreview({photo(u"A"_s)}, 0);
    fixture.preview->delegate->leavePreviewViewController(fixture.preview);
    // With the library view active the photo commands go nowhere.
    fixture.host.zoomIn(nullptr);
    fixture.host.rotateLeft(nullptr);
    fixture.host.orderBy(nullptr);
    QVERIFY(fixture.preview->calls.isEmpty());

    fixture.openPreview({photo(u"A"_s)}, 0);
    fixture.host.zoomIn(nullptr);
    fixture.host.rotateLeft(nullptr);
    fixture.host.orderBy(nullptr);
    fixture.host.slideshow(nullptr);
    // The exact list also proves that the three earlier calls left no trace and that each command
    // is passed on once, in order.
    QCOMPARE(fixture.preview->calls,
             (QStringList{u"zoomIn"_s, u"rotateLeft"_s, u"orderBy"_s, u"slideshow"_s}));
}

void TestISLibraryController::escapeLeavesOnlyThePreview()
{
    Fixture fixture;
    // A QKeyEvent starts out accepted, so finding it not accepted afterwards means the host
    // explicitly ignored it and left Escape to others while the library shows.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    fixture.host.keyDown(&escape);
    QVERIFY(!escape.isAccepted());

    fixture.openPreview({photo(u"A"_s)}, 0);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s);
    fixture.host.keyDown(&other);
    QVERIFY(fixture.preview->calls.isEmpty());
    // A fresh event is used, because the first one already carries the ignored state.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    fixture.host.keyDown(&again);
    QCOMPARE(fixture.preview->calls, QStringList{u"back"_s});
}

void TestISLibraryController::locksReachTheWindow()
{
    Fixture fixture;
    // Without a delegate the request is dropped.
    fixture.host.lockLibraryViewController(fixture.host.libraryViewController());
    LockSpy window;
    fixture.host.setDelegate(&window);
    fixture.host.lockLibraryViewController(fixture.host.libraryViewController());
    fixture.openPreview({photo(u"A"_s)}, 0);
    fixture.preview->delegate->lockPreviewViewController(fixture.preview);
    // One request from the library view and one from the preview. The request made before the
    // delegate was set is not delivered late, or this would be 3.
    QCOMPARE(window.locks, 2);
}

void TestISLibraryController::turnsInThePreviewReachTheLibrary()
{
    Fixture fixture;
    ISMediaArrayController *media = fixture.host.libraryViewController()->mediaArrayController();
    media->setContent(QList<ISMediaObject>{photo(u"A"_s), photo(u"B"_s)});
    fixture.openPreview(media->arrangedObjects(), 1);
    // A separate copy is turned, so the library's own B can only change if the host carries the
    // reported change over. A has to keep its angle, which shows the match is made by identifier
    // and not applied to the whole grid.
    ISMediaObject turned = photo(u"B"_s);
    turned.setMediaAngle(90);
    fixture.preview->delegate->previewDidChangeMedia(fixture.preview, turned);
    QCOMPARE(media->arrangedObject(media->rowOfIdentifier(u"B"_s)).mediaAngle(), 90);
    QCOMPARE(media->arrangedObject(media->rowOfIdentifier(u"A"_s)).mediaAngle(), 0);
}

void TestISLibraryController::dropsOnlyWhileTheLibraryShows()
{
    Fixture fixture;
    QVERIFY(fixture.host.supportDragDrop());
    fixture.openPreview({photo(u"A"_s)}, 0);
    QVERIFY(!fixture.host.supportDragDrop());
    fixture.preview->delegate->leavePreviewViewController(fixture.preview);
    QVERIFY(fixture.host.supportDragDrop());
}

HF_WIDGETTEST_MAIN(TestISLibraryController)
#include "tst_ISLibraryController.moc"

/*
 * Checks that a library command is the same QAction wherever it is offered, and that its enabled
 * state follows the library context. Before each test, and each row of a table, init builds a
 * vault with two photos and a shown window, and waits until the library has loaded; cleanup takes
 * both down again. One test counts how often a command runs when chosen by button, key or trigger.
 * The other leads one window through selection, albums, preview, a running check and the lock, and
 * reads the actions after each step, so its steps build on each other.
 */
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "app/ISWindow.h"
#include "catalogue/ISDataCenter.h"
#include "library/ISLibraryContext.h"
#include "library/ISLibraryLoader.h"
#include "library/ui/ISImageBrowserView.h"
#include "library/ui/ISLibraryController.h"
#include "library/ui/ISLibraryOutlineView.h"
#include "library/ui/ISLibraryViewController.h"
#include "platform/ISCommandCenter.h"
#include "vault/ISUserSetting.h"

#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A preview that shows nothing; the host only needs one to switch to.
class StillPreview : public QWidget, public ISPreviewScreen
{
public:
    using QWidget::QWidget;
    // The widget is its own view, so the host can place the object it got from the factory
    // directly.
    QWidget *view() override { return this; }
    // The delegate is dropped, so this preview never asks to be left; the test has to tell the
    // host.
    void setPreviewDelegate(ISPreviewViewControllerDelegate *) override {}
    void setMedia(const QList<ISMediaObject> &, qint64) override {}
    using QWidget::setFocus;
};

// Every action of the menu and its submenus.
QList<QAction *> allItems(const QMenu *menu)
{
    // Goes depth first and lists an item before those of its submenu, so contains finds an action
    // at whatever depth it sits. Separators are actions too and are listed.
    QList<QAction *> items;
    for (QAction *item : menu->actions()) {
        items.append(item);
        if (item->menu())
            items += allItems(item->menu());
    }
    return items;
}

} // namespace

// The commands of the library are one action each, shared by the menu bar, the grid's context
// menu, the button row and the keys, and enabled as the library context says.
class TestISLibraryCommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around every row of a table, so no row sees the selection or
    // handler of the one before.
    void init();
    void cleanup();
    void oneActionPerCommand_data();
    void oneActionPerCommand();
    void enablingFollowsTheContext();

private:
    bool showLibrary();

    // Members are destroyed in reverse order, so the window also goes before the vault if cleanup
    // did not run.
    std::unique_ptr<ISVaultFixture> m_vault;
    std::unique_ptr<ISWindow> m_window;
    // Borrowed from the window's library controller and valid only as long as m_window; never
    // deleted here.
    ISLibraryViewController *m_view = nullptr;
};

void TestISLibraryCommands::init()
{
    ISUserSetting::setKeepDeletedPhotos(true);
    m_vault = std::make_unique<ISVaultFixture>();
    // A failed check in init makes Qt Test skip the test function, so the tests can rely on a
    // filled vault and a loaded view.
    QVERIFY(m_vault->isValid());
    QStringList photos;
    for (const char *name : {"a.jpg", "b.jpg"}) {
        ISVaultFixture::Photo photo;
        photo.bytes = ISVaultFixture::jpeg(8, 8);
        photo.displayName = QString::fromLatin1(name);
        photo.originalPath = u"/originals/"_s + photo.displayName;
        photos.append(m_vault->addPhoto(photo));
        // An empty identifier means that the photo was not added.
        QVERIFY(!photos.constLast().isEmpty());
    }
    QVERIFY(ISDataCenter::sharedISDataCenter()->setRating(photos, 0, m_vault->main()));
    QVERIFY(showLibrary());
}

void TestISLibraryCommands::cleanup()
{
    // The window goes first because its views work on the vault's photos; m_view would dangle
    // after this, so it is cleared.
    m_window.reset();
    m_view = nullptr;
    m_vault.reset();
}

// Returns false if the window is not exposed or the library does not finish loading in time; init
// turns that into a failure.
bool TestISLibraryCommands::showLibrary()
{
    m_window = std::make_unique<ISWindow>();
    m_window->enter(false);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return false;
    // Set before a preview is asked for. The widget gets the parent it is handed, which then owns
    // it.
    m_window->libraryController()->setPreviewFactory(
        [](QWidget *parent) { return new StillPreview(parent); });
    m_view = m_window->libraryController()->libraryViewController();
    return QTest::qWaitFor([this] {
        // Loading runs in the background, so all three must hold at once: the right source, no
        // load under way and both photos from init in the list.
        return m_view->selectedSourceType() == ISLibraryLoader::AllMediaSource &&
               !m_view->isLoading() && m_view->mediaArrayController()->count() == 2;
    });
}

// An empty menu or button and a key of 0 switch their check off. inContext is tested both ways:
// false demands that the action is absent from the context menu.
void TestISLibraryCommands::oneActionPerCommand_data()
{
    QTest::addColumn<ISMenuAction>("command");
    QTest::addColumn<QString>("menu");   // of the menu bar; empty: none
    QTest::addColumn<bool>("inContext"); // in the grid's item context menu
    QTest::addColumn<QString>("button"); // of the button row or the title bar; empty: none
    QTest::addColumn<int>("key");        // in the grid; 0: none

    QTest::newRow("delete") << ISMenuAction::Delete << QString() << true << u"deleteButn"_s
                            << int(Qt::Key_Delete);
    QTest::newRow("add to favorites")
        << ISMenuAction::AddToFavorite << QString() << true << u"favoritesButn"_s << 0;
    QTest::newRow("export") << ISMenuAction::Export << QString() << false << u"exportButn"_s << 0;
    QTest::newRow("mail") << ISMenuAction::Mail << QString() << false << u"mailButn"_s << 0;
    QTest::newRow("open") << ISMenuAction::OpenMediaObject << QString() << true << QString() << 0;
    QTest::newRow("import") << ISMenuAction::Import << u"fileMenu"_s << false << u"importButn"_s
                            << 0;
    QTest::newRow("lock") << ISMenuAction::Lock << u"fileMenu"_s << false << u"lockButn"_s << 0;
    QTest::newRow("new album") << ISMenuAction::NewAlbum << u"albumMenu"_s << false << QString()
                               << 0;
    QTest::newRow("sort") << ISMenuAction::OrderBy << u"viewMenu"_s << false << QString() << 0;
}

void TestISLibraryCommands::oneActionPerCommand()
{
    QFETCH(ISMenuAction, command);
    QFETCH(QString, menu);
    QFETCH(bool, inContext);
    QFETCH(QString, button);
    QFETCH(int, key);

    ISCommandCenter *commands = m_window->commandCenter();
    QCOMPARE(m_view->commandCenter(), commands);
    // Sorting has four actions under one command, the other commands in the table one each. For
    // sorting, the action fetched next stands for the four.
    QCOMPARE(commands->actions(command).size(), command == ISMenuAction::OrderBy ? 4 : 1);
    QAction *action = commands->action(command);
    // What runs is the action's command, whichever way it was chosen.
    int runs = 0;
    // The handler only counts, so choosing delete or lock does not disturb the steps that follow.
    // The sender must be the very action fetched above, which matters for sorting, where four
    // share the handler.
    commands->setHandler(command, [&runs, action](QAction *sender) {
        QCOMPARE(sender, action);
        ++runs;
    });
    // Commands such as delete need a selection, and a freshly loaded library has none.
    m_view->mediaArrayController()->setSelectionIndexes({0});
    QVERIFY(action->isEnabled());
    // Goes up by one for each way the command is chosen. Delete ends at 3, by button, key and
    // trigger; open has neither button nor key and ends at 1.
    int expected = 0;

    if (!menu.isEmpty()) {
        auto *bar = m_window->findChild<QMenu *>(menu);
        QVERIFY(bar);
        QVERIFY(allItems(bar).contains(action));
    }
    // The caller owns the menu, so it is held in a unique_ptr.
    std::unique_ptr<QMenu> context(m_view->itemContextMenu(0, QString(), nullptr));
    QCOMPARE(allItems(context.get()).contains(action), inContext);
    if (!button.isEmpty()) {
        // Searched from the window, not the view, because a button may sit in the title bar.
        auto *tool = m_window->findChild<QAbstractButton *>(button);
        QVERIFY(tool);
        QVERIFY(tool->isEnabled());
        QTest::mouseClick(tool, Qt::LeftButton);
        QCOMPARE(runs, ++expected);
        // Its state is the action's.
        action->setEnabled(false);
        QVERIFY(!tool->isEnabled());
        // Has to be back on for the rest of the test: a disabled QAction ignores trigger, and the
        // last count would fall short.
        action->setEnabled(true);
        QVERIFY(tool->isEnabled());
    }
    if (key) {
        // The key belongs to the grid, so the grid takes the focus before the key is sent to it.
        m_view->browserView()->setFocus();
        QTest::keyClick(m_view->browserView(), Qt::Key(key));
        QCOMPARE(runs, ++expected);
    }
    action->trigger();
    QCOMPARE(runs, ++expected);
}

void TestISLibraryCommands::enablingFollowsTheContext()
{
    ISCommandCenter *commands = m_window->commandCenter();
    QAction *remove = commands->action(ISMenuAction::Delete);
    QAction *favorite = commands->action(ISMenuAction::AddToFavorite);
    QAction *unfavorite = commands->action(ISMenuAction::RemoveFromFavorite);
    QAction *restore = commands->action(ISMenuAction::Restore);
    QAction *selectAll = commands->action(ISMenuAction::SelectAll);
    QAction *zoomIn = commands->action(ISMenuAction::ZoomIn);
    QAction *check = commands->action(ISMenuAction::CheckVault);
    auto *deleteButn = m_view->findChild<QToolButton *>(u"deleteButn"_s);
    QVERIFY(deleteButn);
    // No menu opens in this test: every state below was pushed as the context changed.
    QSignalSpy opened(m_window->findChild<QMenu *>(u"fileMenu"_s), &QMenu::aboutToShow);
    ISLibraryContext *context = m_window->context();
    // The window and the view must share one context object; otherwise changes made in the view
    // would not reach the window's actions.
    QCOMPARE(m_view->context(), context);

    QVERIFY(!context->hasSelection());
    QVERIFY(!remove->isEnabled() && !deleteButn->isEnabled() && !favorite->isEnabled());
    // Select all and the vault check do not depend on a selection, so they are on from the start.
    QVERIFY(selectAll->isEnabled());
    QVERIFY(check->isEnabled());

    m_view->mediaArrayController()->setSelectionIndexes({0, 1});
    QCOMPARE(context->selectedCount(), 2);
    QVERIFY(remove->isEnabled() && deleteButn->isEnabled() && favorite->isEnabled());
    // Neither photo is a favorite yet, so only adding is offered, not removing.
    QVERIFY(!unfavorite->isEnabled());
    QVERIFY(!restore->isEnabled());

    // Marked favorites: the way back opens.
    m_view->addToFavorite();
    QVERIFY(context->isEverySelectedFavorite());
    QVERIFY(unfavorite->isEnabled());

    // The albums section holds albums: nothing of the photos' commands applies there.
    m_view->libraryOutlineView()->selectNode(ISLibraryLoader::AllAlbumsSource);
    // The switch of source and the load behind it may finish later, so both are polled. The cast
    // gives both sides of the comparison the same type.
    QTRY_COMPARE(context->sourceType(), int(ISLibraryLoader::AllAlbumsSource));
    QTRY_VERIFY(!context->isLoading());
    QVERIFY(!favorite->isEnabled());
    for (QAction *sort : commands->actions(ISMenuAction::OrderBy))
        QVERIFY(!sort->isEnabled());
    m_view->libraryOutlineView()->selectNode(ISLibraryLoader::AllMediaSource);
    QTRY_VERIFY(context->sourceType() == ISLibraryLoader::AllMediaSource && !context->isLoading() &&
                context->itemCount() == 2);
    // Selects a photo again after the change of source. Without it, delete would be off in the
    // preview merely for want of a selection, and the check below would prove nothing.
    m_view->mediaArrayController()->setSelectionIndexes({0});

    // The preview: its commands on, the grid's off.
    QVERIFY(!zoomIn->isEnabled());
    auto *host = m_window->libraryController();
    host->previewLibraryViewController(m_view, {m_view->mediaArrayController()->arrangedObject(0)},
                                       0);
    QVERIFY(context->isPreviewActive());
    QVERIFY(zoomIn->isEnabled());
    QVERIFY(!remove->isEnabled() && !selectAll->isEnabled());
    // Delete comes back on without a new selection, so the selection has outlasted the preview.
    host->leavePreviewViewController(host->previewViewController());
    QVERIFY(!zoomIn->isEnabled() && remove->isEnabled());

    // A check that runs keeps a second one off.
    context->setBusy(ISLibraryContext::Checking, true);
    QVERIFY(!check->isEnabled());
    context->setBusy(ISLibraryContext::Checking, false);
    QVERIFY(check->isEnabled());

    // Locked: nothing of the vault can be chosen, whatever is selected.
    m_window->lockScreen(false);
    QVERIFY(context->isLocked());
    // Delete and favorite were on through the selection, so only the lock can have turned them
    // off. Lock itself is off as well while the window is locked.
    for (QAction *item :
         {remove, favorite, selectAll, check, commands->action(ISMenuAction::Import),
          commands->action(ISMenuAction::Lock)})
        QVERIFY2(!item->isEnabled(), qPrintable(item->text()));
    QVERIFY(!deleteButn->isEnabled());
    // Quitting does not touch the vault and has to stay possible from the locked window.
    QVERIFY(commands->action(ISMenuAction::Quit)->isEnabled());
    QCOMPARE(opened.size(), 0);
}

HF_WIDGETTEST_MAIN(TestISLibraryCommands)
#include "tst_ISLibraryCommands.moc"

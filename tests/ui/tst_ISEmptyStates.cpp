/*
 * Drives a real library view over a temporary vault and checks the message that covers the grid
 * when no item is listed. Each test builds the vault first, then the view with makeView, and
 * switches or reloads sources through showSource, which waits for the load. The message widget is
 * looked up once and kept, since the same one is shown, hidden and refilled as loads, edits of the
 * media array and typed searches change the list. Which text appears depends on the source and on
 * whether a search is hiding items. The later tests cover the import button, drops, the context
 * menu and the recovery key warning.
 */
#include "ISLibraryViewHost.h"
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "catalogue/ISDataCenter.h"
#include "library/ui/ISEmptyStateView.h"
#include "library/ui/ISImageBrowserView.h"
#include "library/ui/ISLibraryOutlineView.h"
#include "library/ui/ISLibraryViewController.h"
#include "platform/ISCommandCenter.h"
#include "vault/ISRecoveryKey.h"
#include "vault/ISUserManager.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Stands for the album in showSource too, so a test that shows an AlbumSource has to add an album
// under this ID first.
const QString kTrip = u"album-trip"_s;

// Translates a message ID from a data row. A row with an empty ID expects an empty text, so that
// case never reaches the translation lookup.
QString text(const QString &key)
{
    return key.isEmpty() ? QString() : qtTrId(key.toLatin1().constData());
}

// Builds an object in memory only. It goes straight into the media array and not into the vault,
// which lets a test change the list without starting a load.
ISMediaObject item(const QString &mediaID, const QString &name)
{
    ISMediaObject object;
    object.setMediaID(mediaID);
    object.setMediaName(name);
    object.setMediaUTI(u"public.jpeg"_s);
    return object;
}

} // namespace

// The message the library grid shows while it has nothing to show.
class TestISEmptyStates : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around every test function and also around every data row, so
    // each row starts with a fresh vault and a fresh view.
    void init();
    void cleanup();

    void emptySource_data();
    void emptySource();
    void photosAddedAndSourceChanged();
    void searchWithoutMatch_data();
    void searchWithoutMatch();
    void searchOnAnEmptySource();
    void importButtonRunsTheImportCommand();
    void dropsAndMenusReachTheGrid();
    void dropOnTheMessageImports();
    void warnsWhileThereIsNoRecoveryKey();

private:
    void makeView();
    // Selects the source in the sidebar and waits until its load has delivered.
    bool showSource(int type, int count);
    QString addPhoto(const QString &name);
    // Searches by object name below m_view, so makeView must have run before this is called.
    ISEmptyStateView *emptyView() const
    {
        return m_view->findChild<ISEmptyStateView *>(u"emptyStateView"_s);
    }
    QLineEdit *searchField() const { return m_view->findChild<QLineEdit *>(u"searchField"_s); }

    // Declared before m_library, so it is destroyed after it: members go in reverse order, and the
    // view never outlives the vault it reads. cleanup keeps the same order by hand.
    std::unique_ptr<ISVaultFixture> m_vault;
    ISLibraryViewHost m_library;
    QWidget *m_host = nullptr; // m_library's
    ISLibraryViewController *m_view = nullptr;
    int m_imports = 0;
};

void TestISEmptyStates::init()
{
    m_vault = std::make_unique<ISVaultFixture>();
    QVERIFY(m_vault->isValid());
    // One test object serves all functions and rows, so a count left by an earlier test would
    // carry over without this.
    m_imports = 0;
}

void TestISEmptyStates::cleanup()
{
    // The view goes before the vault it shows. The two plain pointers lead into m_library and
    // would dangle after the reset, so they are cleared with it.
    m_library.reset();
    m_host = nullptr;
    m_view = nullptr;
    m_vault.reset();
}

// Shows the view on the current vault. The callback receives the controller and replaces the
// import command's action with a counter, so a click on the button can be checked as a number and
// starts no real import.
void TestISEmptyStates::makeView()
{
    QVERIFY(m_library.show([this](ISLibraryViewController *view) {
        // The window's command, which the title bar's button also runs.
        ISCommandCenter *commands = view->commandCenter();
        commands->setHandler(ISMenuAction::Import, [this](QAction *) { ++m_imports; });
    }));
    m_host = m_library.window.get();
    m_view = m_library.view;
}

bool TestISEmptyStates::showSource(int type, int count)
{
    // The spy has to exist before the source is selected or reloaded; otherwise a load that
    // delivers at once would be missed and the wait would run into its timeout.
    QSignalSpy loaded(m_view->loader(), &ISLibraryLoader::mediaLoaded);
    ISLibraryOutlineView *sidebar = m_view->libraryOutlineView();
    // A source that is already selected is reloaded instead, so that there is a load to wait for.
    // In photosAddedAndSourceChanged the first All Photos call expects 0 items, and the second,
    // after a photo was stored, takes the reload branch and expects 1.
    if (m_view->selectedSourceType() != type) {
        if (type == ISLibraryLoader::AlbumSource)
            sidebar->selectAlbumNode(kTrip);
        else
            sidebar->selectNode(type);
    } else {
        m_view->reload(type, type == ISLibraryLoader::AlbumSource ? kTrip : QString());
    }
    // Waits for a delivery, for the end of loading, for the right source and for the expected
    // count together, because one alone could still describe the previous source. Two empty
    // sources, for example, both have a count of 0. A timeout returns false, which the caller's
    // QVERIFY reports.
    return QTest::qWaitFor([&] {
        return loaded.count() >= 1 && !m_view->isLoading() &&
               m_view->selectedSourceType() == type &&
               m_view->mediaArrayController()->count() == count;
    });
}

// Stores a small JPEG in the vault and returns its ID, which callers check for being empty. An
// open view does not list the photo until its next load. The name matters to the search tests,
// since the typed text must not match it.
QString TestISEmptyStates::addPhoto(const QString &name)
{
    ISVaultFixture::Photo photo;
    photo.bytes = ISVaultFixture::jpeg(8, 8);
    photo.displayName = name;
    photo.originalPath = u"/originals/"_s + name;
    return m_vault->addPhoto(photo);
}

void TestISEmptyStates::emptySource_data()
{
    // The column is an int, so the rows cast the enum value: Qt Test insists that the type
    // streamed in matches the column's. An empty title means that the title label is expected to
    // be hidden, not merely blank.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("importShown");

    QTest::newRow("all photos") << int(ISLibraryLoader::AllMediaSource)
                                << u"IDS_EMPTY_VAULT_TITLE"_s << u"IDS_EMPTY_VAULT_DETAIL"_s
                                << true;
    QTest::newRow("favorites") << int(ISLibraryLoader::FavoritesSource) << QString()
                               << u"IDS_EMPTY_FAVORITES"_s << false;
    QTest::newRow("albums section")
        << int(ISLibraryLoader::AllAlbumsSource) << QString() << u"IDS_EMPTY_ALBUMS"_s << false;
    QTest::newRow("an empty album")
        << int(ISLibraryLoader::AlbumSource) << QString() << u"IDS_EMPTY_ALBUM"_s << false;
}

void TestISEmptyStates::emptySource()
{
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(bool, importShown);

    // The other rows add no album, which keeps the albums section itself empty.
    if (type == ISLibraryLoader::AlbumSource)
        QVERIFY(ISDataCenter::sharedISDataCenter()->addAlbum(u"Trip"_s, kTrip, m_vault->main()));
    makeView();
    QVERIFY(showSource(type, 0));
    ISEmptyStateView *empty = emptyView();
    QVERIFY(empty);
    QVERIFY(empty->isVisible());
    // It covers the grid's viewport, at whatever size that has.
    QWidget *viewport = m_view->browserView()->viewport();
    QCOMPARE(empty->parentWidget(), viewport);
    QCOMPARE(empty->geometry(), viewport->rect());
    m_host->resize(1000, 700);
    // Retried because a resize may reach the viewport, and then the message, only after events
    // have been processed.
    QTRY_COMPARE(empty->geometry(), viewport->rect());
    QCOMPARE(empty->titleField()->isVisible(), !title.isEmpty());
    if (!title.isEmpty())
        QCOMPARE(empty->titleField()->text(), text(title));
    QCOMPARE(empty->detailField()->text(), text(detail));
    QCOMPARE(empty->importButn()->isVisible(), importShown);

    // Not while the source loads again.
    m_view->reload(type, type == ISLibraryLoader::AlbumSource ? kTrip : QString());
    // Checked before any event is processed: the load ends later, through the event loop, so the
    // view must already count as loading when reload returns.
    QVERIFY(m_view->isLoading());
    // isHidden asks whether this widget itself was hidden, whereas !isVisible would also be true
    // if only a parent were out of sight.
    QVERIFY(empty->isHidden());
    QTRY_VERIFY(!m_view->isLoading());
    QVERIFY(empty->isVisible());

    // Gone as soon as there is something to show; back once the last item has left.
    ISMediaArrayController *media = m_view->mediaArrayController();
    // The array's changes must update the message within the call, so these checks follow directly
    // without a retry.
    media->addObjects({item(u"new"_s, u"new.jpg"_s)});
    QVERIFY(empty->isHidden());
    QCOMPARE(media->removeObjects({u"new"_s}), 1);
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->detailField()->text(), text(detail));
}

void TestISEmptyStates::photosAddedAndSourceChanged()
{
    makeView();
    ISEmptyStateView *empty = emptyView();
    QVERIFY(showSource(ISLibraryLoader::AllMediaSource, 0));
    QVERIFY(empty->isVisible());

    // Photos reach the store; the next load shows them and no message.
    QVERIFY(!addPhoto(u"a.jpg"_s).isEmpty());
    QVERIFY(showSource(ISLibraryLoader::AllMediaSource, 1));
    QVERIFY(!empty->isVisible());

    // None of them is a favorite.
    QVERIFY(showSource(ISLibraryLoader::FavoritesSource, 0));
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->detailField()->text(), qtTrId("IDS_EMPTY_FAVORITES"));

    QVERIFY(showSource(ISLibraryLoader::AllMediaSource, 1));
    QVERIFY(!empty->isVisible());
}

void TestISEmptyStates::searchWithoutMatch_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");

    QTest::newRow("all photos") << int(ISLibraryLoader::AllMediaSource) << u"zzz"_s;
    QTest::newRow("albums section") << int(ISLibraryLoader::AllAlbumsSource) << u"zzz"_s;
    // A label that detects rich text would render this as a bold zz, so the test also requires the
    // plain text format.
    QTest::newRow("markup is shown as typed")
        << int(ISLibraryLoader::AllMediaSource) << u"<b>zz</b>"_s;
}

void TestISEmptyStates::searchWithoutMatch()
{
    QFETCH(int, type);
    QFETCH(QString, typed);

    // Both a photo and an album are stored for every row, so each source tested here starts with
    // exactly one item: a.jpg in All Photos, Trip in the albums section.
    QVERIFY(!addPhoto(u"a.jpg"_s).isEmpty());
    QVERIFY(ISDataCenter::sharedISDataCenter()->addAlbum(u"Trip"_s, kTrip, m_vault->main()));
    makeView();
    QVERIFY(showSource(type, 1));
    ISEmptyStateView *empty = emptyView();
    QVERIFY(!empty->isVisible());

    // Typed a key at a time: the message follows the whole text, not its first letter.
    QTest::keyClicks(searchField(), typed);
    // With "zzz" the list is already empty after the first z and stays at 0 for the next two. A
    // message refreshed only when the count changes would still quote "z".
    QCOMPARE(m_view->mediaArrayController()->count(), 0);
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->titleField()->text(), qtTrId("IDS_EMPTY_SEARCH_TITLE"));
    QVERIFY(empty->titleField()->isVisible());
    QCOMPARE(empty->detailField()->text(), qtTrId("IDS_EMPTY_SEARCH_DETAIL").arg(typed));
    QCOMPARE(empty->detailField()->textFormat(), Qt::PlainText);
    QVERIFY(!empty->importButn()->isVisible());

    // Clearing the search shows the items again, without the message.
    QTest::keyClick(searchField(), Qt::Key_Escape);
    QCOMPARE(m_view->mediaArrayController()->count(), 1);
    QVERIFY(!empty->isVisible());
}

void TestISEmptyStates::searchOnAnEmptySource()
{
    makeView();
    ISEmptyStateView *empty = emptyView();
    // The search is typed into a view whose list is already empty, so the count stays at 0 and
    // only the reason for the empty list is in question.
    QTest::keyClicks(searchField(), u"zzz"_s);
    // The vault is empty whatever the search: the message says so.
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->titleField()->text(), qtTrId("IDS_EMPTY_VAULT_TITLE"));

    // An import brings a photo that the search hides: now it is the search that finds nothing.
    ISMediaArrayController *media = m_view->mediaArrayController();
    media->addObjects({item(u"a"_s, u"a.jpg"_s)});
    // count() covers only what passes the search: a.jpg is held but does not contain "zzz". The
    // count is 0 as before, so the choice between the two titles must look at the unfiltered
    // items.
    QCOMPARE(media->count(), 0);
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->titleField()->text(), qtTrId("IDS_EMPTY_SEARCH_TITLE"));
    QVERIFY(!empty->importButn()->isVisible());

    media->addObjects({item(u"z"_s, u"zzz.jpg"_s)});
    QCOMPARE(media->count(), 1);
    QVERIFY(!empty->isVisible());

    // The match leaves: the hidden photo is still there, so the search finds nothing again.
    media->removeObjects({u"z"_s});
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->titleField()->text(), qtTrId("IDS_EMPTY_SEARCH_TITLE"));
    // And once the hidden one leaves too, the vault is empty.
    media->removeObjects({u"a"_s});
    QCOMPARE(empty->titleField()->text(), qtTrId("IDS_EMPTY_VAULT_TITLE"));
}

void TestISEmptyStates::importButtonRunsTheImportCommand()
{
    makeView();
    QPushButton *button = emptyView()->importButn();
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_imports, 1);

    // The command's enabling rules decide, as for the title bar's button.
    ISCommandCenter *commands = m_view->commandCenter();
    m_view->context()->setBusy(ISLibraryContext::Importing, true);
    QVERIFY(!button->isEnabled());
    // Even a click that gets through runs nothing: the rule is asked again.
    button->setEnabled(true);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_imports, 1);
    m_view->context()->setBusy(ISLibraryContext::Importing, false);
    QVERIFY(button->isEnabled());

    // A center without the command offers no button that would do nothing.
    ISCommandCenter bare;
    m_view->setCommandCenter(&bare);
    QVERIFY(!button->isVisible());
    m_view->setCommandCenter(commands);
    QVERIFY(button->isVisible());
}

void TestISEmptyStates::dropsAndMenusReachTheGrid()
{
    makeView();
    ISEmptyStateView *empty = emptyView();
    QVERIFY(empty->isVisible());
    const QPoint onText = empty->detailField()->geometry().center();
    const QPoint onButton = empty->importButn()->geometry().center();

    for (const QPoint &point : {onText, onButton}) {
        // The widget under the pointer, as the window finds it.
        QWidget *target = m_host->childAt(empty->mapTo(m_host, point));
        // childAt must pass over the text labels: a label found here would receive the drag itself
        // instead of the message view.
        QVERIFY(target == empty || target == empty->importButn());
        // Events carry positions in the receiver's own coordinates. For a button whose corner lies
        // at (100, 50), the point (140, 62) becomes (40, 12); for the message view the point stays
        // unchanged.
        const QPoint local = target->mapFrom(empty, point);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(u"/photos/a.jpg"_s)});
        QDragEnterEvent enter(local, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        // The source offers both copy and move. The answer has to be copy, because a source that
        // is told its data was moved may delete the original.
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(local), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
    }

    // A right-click on the message is one on the grid's background.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, onText, empty->mapToGlobal(onText));
    QApplication::sendEvent(empty, &rightClick);
    QVERIFY(m_view->contextMenu());
    QCOMPARE(m_view->contextMenu()->objectName(), u"backgroundContextMenu"_s);
    m_view->contextMenu()->close();
    // The menu is open without blocking, or sendEvent would not have returned yet. The view may
    // let go of it only after close, hence the retry.
    QTRY_VERIFY(!m_view->contextMenu());
}

void TestISEmptyStates::dropOnTheMessageImports()
{
    // Removes its files when it goes out of scope, so it has to last until the import has read the
    // photo.
    QTemporaryDir camera;
    const QString photo = camera.filePath(u"first.jpg"_s);
    QVERIFY(ISVaultFixture::writeFile(photo, ISVaultFixture::jpeg(16, 12)));
    makeView();
    ISEmptyStateView *empty = emptyView();
    QVERIFY(empty->isVisible());

    const QPoint point = empty->titleField()->geometry().center();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(photo)});
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(empty, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(empty, &drop);
    QVERIFY(drop.isAccepted());

    // The import runs once the drop has ended; its photo replaces the message.
    QTRY_VERIFY(m_view->finishAlert());
    QCOMPARE(m_view->importedResult().size(), 1);
    // No showSource call comes before this: the import itself must add the photo to the list on
    // display.
    QCOMPARE(m_view->mediaArrayController()->count(), 1);
    QVERIFY(!empty->isVisible());
    m_view->finishAlert()->close();
    // The import copies, so the dropped file must still be in its place.
    QVERIFY(QFile::exists(photo));
}

void TestISEmptyStates::warnsWhileThereIsNoRecoveryKey()
{
    ISUserManager &manager = ISUserManager::sharedISUserManager();
    QString error;
    // Creates the state under test: a user with a password but no recovery key yet.
    QVERIFY2(manager.setUsername(u"someone"_s, u"the password"_s, &error), qPrintable(error));
    makeView();
    QVERIFY(showSource(ISLibraryLoader::AllMediaSource, 0));
    ISEmptyStateView *empty = emptyView();
    QVERIFY(empty->warningField()->isVisible());
    QCOMPARE(empty->warningField()->text(), qtTrId("IDS_NO_RECOVERY_KEY_WARNING"));
    // Only the empty vault says it, not an empty album or favorites.
    QVERIFY(showSource(ISLibraryLoader::FavoritesSource, 0));
    // The favorites message is on screen here, so the warning label itself has to be hidden.
    QVERIFY(empty->warningField()->isHidden());

    QVERIFY(manager.setRecoveryKey(*ISRecoveryKey::generate(), &error));
    // Favorites is still selected, so this switches back through the sidebar, and the new load
    // must drop the warning now that a key is set.
    QVERIFY(showSource(ISLibraryLoader::AllMediaSource, 0));
    QVERIFY(empty->isVisible());
    QVERIFY(empty->warningField()->isHidden());
}

HF_WIDGETTEST_MAIN(TestISEmptyStates)
#include "tst_ISEmptyStates.moc"

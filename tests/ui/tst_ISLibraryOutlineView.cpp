#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "catalogue/ISDataCenter.h"
#include "library/ISSourceTreeModel.h"
#include "library/ui/ISLibraryOutlineView.h"
#include "library/ui/MMImageAndTextCell.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A node as the tests name it: "photos", "favorites", "deleted", "albums" or "album:<albumID>".
QString describe(const MMChildNode *node)
{
    if (!node)
        return u"none"_s;
    switch (node->nodeType()) {
    case MMChildNode::AllPhotos:
        return u"photos"_s;
    case MMChildNode::Favorites:
        return u"favorites"_s;
    case MMChildNode::AlbumsSection:
        return u"albums"_s;
    case MMChildNode::RecentlyDeleted:
        return u"deleted"_s;
    case MMChildNode::Album:
        return u"album:"_s + node->representedObject();
    }
    return u"?"_s;
}

// A snapshot taken when the delegate is asked. It holds strings rather than the node, because the
// node may be removed or get its old title back once the answer is given.
struct Request
{
    int action;
    QString node;
    QString title;
};

// Plays the library view: selects all photos when the sidebar is loaded, records what it is
// told and asked, and answers requests as the test says.
struct RecordingDelegate : ISLibraryOutlineViewDelegate
{
    void outlineViewLoaded(ISLibraryOutlineView *outlineView) override
    {
        ++loaded;
        // This selection is itself reported, so loading ends with "photos" in selections.
        // makeSidebar() checks for that entry and clears it.
        outlineView->selectNode(0);
    }
    void outlineViewSelectionDidChange(ISLibraryOutlineView *outlineView,
                                       MMChildNode *childNode) override
    {
        // The view must have switched its selection before it reports. On a mismatch QCOMPARE
        // returns from this callback, so the selection is not recorded either.
        QCOMPARE(outlineView->selectedNode(), childNode);
        selections.append(describe(childNode));
    }
    bool outlineView(ISLibraryOutlineView *outlineView, int action,
                     MMChildNode *selectedNode) override
    {
        // Recorded before the answer runs, since an answer may remove the node from the tree.
        requests.append({action, describe(selectedNode), selectedNode->nodeTitle()});
        return answer ? answer(outlineView, action, selectedNode) : false;
    }

    int loaded = 0;
    QStringList selections;
    QList<Request> requests;
    // May be left empty, in which case requests are recorded and refused with false.
    std::function<bool(ISLibraryOutlineView *, int, MMChildNode *)> answer;
};

// The brace lists in the tests follow this order, id first and name second.
// ISDataCenter::addAlbum() takes them the other way round.
struct Album
{
    QString id;
    QString name;
};

// Sends one press, move or release by itself, so a test can look at the view between them, which
// QTest::mouseClick would not allow. The buttons argument is the state after the event: LeftButton
// for a press or a move with the button held, NoButton for the release.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Qt Test runs the private slots as tests, feeding a slot from the one of the same name ending in
// _data, and calls init() and cleanup() around the run of every data row. The helpers under plain
// private are not slots and so are not run as tests.
class TestISLibraryOutlineView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modelPassesTester();
    void startsWithSectionsAndAllPhotos();
    void expandingRebuildsAlbumsFromStore();
    void userSelectionReportedOnRelease();
    void ownChangesAreNotReported();
    void addButtonLeavesSelectionAlone_data();
    void addButtonLeavesSelectionAlone();
    void selectAlbumNodeByIdentifier_data();
    void selectAlbumNodeByIdentifier();
    void buttonsActOnlyWhenReleasedInside_data();
    void buttonsActOnlyWhenReleasedInside();
    void removalSelectsNeighbour_data();
    void removalSelectsNeighbour();
    void removeRequestAnswers_data();
    void removeRequestAnswers();
    void removeAlbumFollowsSelection_data();
    void removeAlbumFollowsSelection();
    void refusedRenameRestoresTitle_data();
    void refusedRenameRestoresTitle();
    void emptyTitleCannotBeCommitted_data();
    void emptyTitleCannotBeCommitted();
    void escapeCancelsRename();
    void doubleClickAndEditKey_data();
    void doubleClickAndEditKey();

private:
    void makeSidebar(const QList<Album> &albums);
    QModelIndex section() const;
    QModelIndex album(const QString &id) const;
    QModelIndex rowIndex(const QString &name) const;
    QPoint centreOf(const QModelIndex &index) const { return m_view->visualRect(index).center(); }
    void click(const QModelIndex &index);
    QString selected() const { return describe(m_view->selectedNode()); }
    QLineEdit *editor() const;
    void startEditing(const QString &albumID);
    // The cast relies on the view installing an MMImageAndTextCell as its item delegate. The tests
    // use it to read which button is drawn as pressed, and m_view must exist by then.
    const MMImageAndTextCell *cell() const
    {
        return static_cast<const MMImageAndTextCell *>(m_view->itemDelegate());
    }

    std::unique_ptr<ISVaultFixture> m_vault;
    std::unique_ptr<QWidget> m_window;
    // A second widget that can take the focus, so that a test can move it out of the title editor.
    // Like m_view it is a child of m_window, which deletes it.
    QLineEdit *m_otherField = nullptr;
    ISLibraryOutlineView *m_view = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // The view is handed this as a raw pointer, so it has to outlive m_window.
    std::unique_ptr<RecordingDelegate> m_delegate;
};

// If a check fails here, Qt Test skips the test function, so no test runs on a vault that could
// not be set up.
void TestISLibraryOutlineView::init()
{
    m_vault = std::make_unique<ISVaultFixture>();
    QVERIFY(m_vault->isValid());
    m_delegate = std::make_unique<RecordingDelegate>();
}

// Takes things down in order of dependence: the tester watches the view's model, the window
// deletes the view, and the view points to the delegate. The vault goes last because the model
// reads its store. Resetting an empty pointer does nothing, which covers modelPassesTester(),
// where no window is made.
void TestISLibraryOutlineView::cleanup()
{
    m_tester.reset();
    m_window.reset();
    m_view = nullptr;
    m_delegate.reset();
    m_vault.reset();
}

// Leaves the sidebar shown and focused, all photos selected, the albums section collapsed and the
// record of selections empty. The albums are stored before the view is made, as their rows are
// read from the store. A failed check in here returns from this helper alone, not from the test
// that called it.
void TestISLibraryOutlineView::makeSidebar(const QList<Album> &albums)
{
    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    for (const Album &entry : albums)
        QVERIFY(center->addAlbum(entry.name, entry.id, m_vault->main()));

    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_view = new ISLibraryOutlineView(m_window.get());
    m_otherField = new QLineEdit(m_window.get());
    layout->addWidget(m_view);
    layout->addWidget(m_otherField);
    // From here on the tester follows the model's changes, so the view tests also check its row
    // signals and indexes. In QtTest mode an inconsistency counts as a test failure.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_view->sourceTreeController(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_view->setLibraryOutlineViewDelegate(m_delegate.get());
    m_window->resize(240, 400);
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    // Widgets get the keyboard focus only in an active window, and startEditing() and the test
    // that moves the focus away both depend on it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The loaded call comes on a later turn of the event loop, so it has to be polled for. The
    // delegate answers it by selecting row 0, which explains the single "photos" entry cleared
    // below.
    QTRY_COMPARE(m_delegate->loaded, 1);
    QCOMPARE(m_delegate->selections, QStringList{u"photos"_s});
    m_delegate->selections.clear();
    m_view->setFocus();
}

QModelIndex TestISLibraryOutlineView::section() const
{
    return m_view->sourceTreeController()->sectionIndex(MMChildNode::AlbumsSection);
}

QModelIndex TestISLibraryOutlineView::album(const QString &id) const
{
    return m_view->sourceTreeController()->albumIndex(id);
}

// "photos", "favorites", "albums" or an album's id.
QModelIndex TestISLibraryOutlineView::rowIndex(const QString &name) const
{
    const ISSourceTreeModel *model = m_view->sourceTreeController();
    if (name == "photos"_L1)
        return model->sectionIndex(MMChildNode::AllPhotos);
    if (name == "favorites"_L1)
        return model->sectionIndex(MMChildNode::Favorites);
    if (name == "albums"_L1)
        return section();
    return album(name);
}

// Clicks at the centre of the row's visual rectangle. A row inside a collapsed section has none,
// so expand the section before clicking an album.
void TestISLibraryOutlineView::click(const QModelIndex &index)
{
    QVERIFY(index.isValid());
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, centreOf(index));
}

// Finds the title editor among the viewport's children, or null when no title is being edited. A
// closed editor is hidden and deleted later, so it can still be a child for a while; the
// visibility check passes over it. m_otherField belongs to the window and is not found here.
QLineEdit *TestISLibraryOutlineView::editor() const
{
    const QList<QLineEdit *> fields = m_view->viewport()->findChildren<QLineEdit *>();
    for (QLineEdit *field : fields) {
        if (field->isVisible())
            return field;
    }
    return nullptr;
}

// The click makes the album current, and F2 then opens its editor. Waiting for the focus matters
// because the tests go on to type into the editor or to take the focus away from it. The click is
// also reported as a selection, so rename tests look at requests instead.
void TestISLibraryOutlineView::startEditing(const QString &albumID)
{
    m_view->expand(section());
    click(album(albumID));
    QTest::keyClick(m_view, Qt::Key_F2);
    QVERIFY(editor());
    QTRY_VERIFY(editor()->hasFocus());
}

void TestISLibraryOutlineView::modelPassesTester()
{
    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    for (const char *id : {"A", "B", "C", "D", "E"})
        QVERIFY(center->addAlbum(u"Album "_s + QLatin1StringView(id), QLatin1StringView(id),
                                 m_vault->main()));
    ISSourceTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.buildSections();
    model.buildSections();
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(model.hasChildren(model.sectionIndex(MMChildNode::AlbumsSection)));

    const auto albumIDs = [&model] {
        QStringList ids;
        const QModelIndex parent = model.sectionIndex(MMChildNode::AlbumsSection);
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            ids.append(model.parent(index) == parent
                           ? index.data(ISSourceTreeModel::AlbumIDRole).toString()
                           : u"wrong parent"_s);
        }
        return ids;
    };
    QVERIFY(model.reloadAlbums());
    QCOMPARE(albumIDs(), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}));
    QVERIFY(model.reloadAlbums());
    QCOMPARE(albumIDs(), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}));
    QCOMPARE(model.index(1, 0, model.sectionIndex(MMChildNode::AlbumsSection)).data().toString(),
             u"Album B"_s);

    QVERIFY(model.addAlbum(u"New"_s, u"F"_s));
    QVERIFY(!model.addAlbum(u"Again"_s, u"F"_s));
    QVERIFY(!model.addAlbum(u"No id"_s, QString()));
    QCOMPARE(model.removeAlbums({u"B"_s, u"C"_s, u"E"_s, u"X"_s}), 3);
    QCOMPARE(albumIDs(), (QStringList{u"A"_s, u"D"_s, u"F"_s}));
    model.setNodeTitle(model.albumIndex(u"D"_s), u"Renamed"_s);
    QCOMPARE(model.albumIndex(u"D"_s).data().toString(), u"Renamed"_s);
    // A new name moves the album to its place by name.
    QCOMPARE(albumIDs(), (QStringList{u"A"_s, u"F"_s, u"D"_s}));
    model.setNodeTitle(model.albumIndex(u"D"_s), u"Album 10"_s);
    QCOMPARE(albumIDs(), (QStringList{u"D"_s, u"A"_s, u"F"_s}));
    QVERIFY(model.addAlbum(u"Album 9"_s, u"G"_s));
    QCOMPARE(albumIDs(), (QStringList{u"G"_s, u"D"_s, u"A"_s, u"F"_s}));
    QCOMPARE(model.removeAlbums({u"G"_s}), 1);
    QVERIFY(model.flags(model.albumIndex(u"D"_s)) & Qt::ItemIsEditable);
    QVERIFY(!(model.flags(model.sectionIndex(MMChildNode::AlbumsSection)) & Qt::ItemIsEditable));

    // Without a store the rows stay as they are.
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    QVERIFY(!model.reloadAlbums());
    QCOMPARE(albumIDs(), (QStringList{u"D"_s, u"A"_s, u"F"_s}));
}

void TestISLibraryOutlineView::startsWithSectionsAndAllPhotos()
{
    makeSidebar({{u"T"_s, u"Trip"_s}});
    const ISSourceTreeModel *model = m_view->sourceTreeController();
    QCOMPARE(m_view->objectName(), u"libraryOutlineView"_s);
    QCOMPARE(model->objectName(), u"sourceTreeController"_s);
    QCOMPARE(model->rowCount(), 3);
    const QStringList keys{u"IDS_SECRET_PHOTOS"_s, u"IDS_FAVORITES"_s, u"IDS_SECRET_ALBUM"_s};
    // Row, nodeType and nodeGroup are the same number for a section: 0 for all photos, 1 for
    // favorites, 2 for the albums. Inserting or reordering a section or an enum value therefore
    // breaks this loop, and selectNode(0) in the delegate too.
    for (int row = 0; row < 3; ++row) {
        const MMChildNode *node = model->nodeFromIndex(model->index(row, 0));
        QCOMPARE(int(node->nodeType()), row);
        QCOMPARE(node->nodeGroup(), row);
        QCOMPARE(node->isLeaf(), row != 2);
        QCOMPARE(node->nodeTitle(), qtTrId(keys[row].toLatin1().constData()));
        // qtTrId gives back the id itself when no translation is loaded, and the comparison above
        // would then pass with both sides wrong.
        QVERIFY(node->nodeTitle() != keys[row]);
        QVERIFY(!node->nodeIcon().pixmap(16, 16).isNull());
    }
    QVERIFY(!m_view->isExpanded(section()));
    QCOMPARE(selected(), u"photos"_s);
    QCOMPARE(m_delegate->loaded, 1);

    // The delegate, set after the sidebar is made, still hears of the sections, on the next turn.
    RecordingDelegate late;
    // Declared after late and so destroyed before it, which keeps the view from outliving the
    // delegate it points to.
    ISLibraryOutlineView view;
    view.setLibraryOutlineViewDelegate(&late);
    QCOMPARE(late.loaded, 0);
    QTRY_COMPARE(late.loaded, 1);
    QCOMPARE(late.selections, QStringList{u"photos"_s});
}

void TestISLibraryOutlineView::expandingRebuildsAlbumsFromStore()
{
    makeSidebar({{u"T"_s, u"Trip"_s}, {u"H"_s, u"Home"_s}});
    const ISSourceTreeModel *model = m_view->sourceTreeController();
    const auto titles = [&] {
        QStringList result;
        for (int row = 0; row < model->rowCount(section()); ++row)
            result.append(model->index(row, 0, section()).data().toString());
        return result;
    };
    m_view->expand(section());
    // In name order, not the store's.
    QCOMPARE(titles(), (QStringList{u"Home"_s, u"Trip"_s}));
    const MMChildNode *trip = model->nodeFromIndex(album(u"T"_s));
    QCOMPARE(trip->nodeType(), MMChildNode::Album);
    QCOMPARE(trip->nodeGroup(), 2);
    QVERIFY(trip->isLeaf());

    m_view->collapse(section());
    QVERIFY(ISDataCenter::sharedISDataCenter()->addAlbum(u"Later"_s, u"L"_s, m_vault->main()));
    m_view->expand(section());
    QCOMPARE(titles(), (QStringList{u"Home"_s, u"Later"_s, u"Trip"_s}));
    m_view->collapse(section());
    m_view->expand(section());
    QCOMPARE(titles(), (QStringList{u"Home"_s, u"Later"_s, u"Trip"_s}));

    // An album selected before a rebuild stays selected, and nothing is reported.
    click(album(u"H"_s));
    m_delegate->selections.clear();
    m_view->collapse(section());
    m_view->expand(section());
    QCOMPARE(selected(), u"album:H"_s);
    QVERIFY(m_delegate->selections.isEmpty());

    // The keyboard collapses and expands it too.
    click(section());
    QTest::keyClick(m_view, Qt::Key_Left);
    QVERIFY(!m_view->isExpanded(section()));
    QTest::keyClick(m_view, Qt::Key_Right);
    QVERIFY(m_view->isExpanded(section()));
    QCOMPARE(titles(), (QStringList{u"Home"_s, u"Later"_s, u"Trip"_s}));
    QCOMPARE(m_delegate->selections, QStringList{u"albums"_s});
}

void TestISLibraryOutlineView::userSelectionReportedOnRelease()
{
    makeSidebar({});
    const QModelIndex favorites = rowIndex(u"favorites"_s);
    // The press moves the selection at once, but the delegate hears of it on release, so press and
    // release are sent apart here.
    sendMouse(m_view->viewport(), QEvent::MouseButtonPress, centreOf(favorites), Qt::LeftButton);
    QCOMPARE(selected(), u"favorites"_s);
    QVERIFY(m_delegate->selections.isEmpty());
    sendMouse(m_view->viewport(), QEvent::MouseButtonRelease, centreOf(favorites), Qt::NoButton);
    QCOMPARE(m_delegate->selections, QStringList{u"favorites"_s});

    // Clicking the selected row, or beside the rows, changes nothing.
    click(favorites);
    // The point lies 5 pixels above the viewport's bottom edge, below the three collapsed rows of
    // a window 400 pixels high.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {},
                      QPoint(10, m_view->viewport()->height() - 5));
    // In Qt's usual selection handling a Ctrl-click on a selected row deselects it. The sidebar
    // must keep its selection instead.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(favorites));
    QCOMPARE(selected(), u"favorites"_s);
    QCOMPARE(m_delegate->selections, QStringList{u"favorites"_s});

    // Keyboard changes are reported without any mouse release. Down goes from favorites to the
    // albums section, the next row.
    QTest::keyClick(m_view, Qt::Key_Down);
    QCOMPARE(m_delegate->selections, (QStringList{u"favorites"_s, u"albums"_s}));
    m_view->selectNode(0);
    QCOMPARE(m_delegate->selections, (QStringList{u"favorites"_s, u"albums"_s, u"photos"_s}));
    m_view->selectNode(0);
    // Selecting the current node again and asking for row 7, when there are three sections, both
    // change nothing, so the count stays at 3.
    m_view->selectNode(7);
    QCOMPARE(m_delegate->selections.size(), 3);
}

void TestISLibraryOutlineView::ownChangesAreNotReported()
{
    makeSidebar({{u"A"_s, u"One"_s}, {u"B"_s, u"Two"_s}});
    click(rowIndex(u"favorites"_s));
    m_delegate->selections.clear();

    m_view->expand(section());
    QVERIFY(ISDataCenter::sharedISDataCenter()->addAlbum(u"Three"_s, u"C"_s, m_vault->main()));
    // The album is stored before its node is added, because the later collapse and expand rebuild
    // the rows from the store. The repeated call carries an id that is already there and is
    // ignored: 2 albums and 1 new one make 3 rows.
    m_view->addAlbumNode(u"Three"_s, u"C"_s);
    m_view->addAlbumNode(u"Three"_s, u"C"_s);
    QCOMPARE(m_view->sourceTreeController()->rowCount(section()), 3);
    m_view->removeAlbum({u"A"_s});
    m_view->collapse(section());
    m_view->expand(section());
    // Adding, removing and rebuilding rows shifts the tree around the selection. Neither the
    // selected node nor the delegate may notice.
    QCOMPARE(selected(), u"favorites"_s);
    QVERIFY(m_delegate->selections.isEmpty());
}

void TestISLibraryOutlineView::addButtonLeavesSelectionAlone_data()
{
    QTest::addColumn<QString>("selection");
    QTest::newRow("all photos") << u"photos"_s;
    QTest::newRow("albums section") << u"albums"_s;
    QTest::newRow("an album") << u"A"_s;
}

void TestISLibraryOutlineView::addButtonLeavesSelectionAlone()
{
    QFETCH(QString, selection);
    makeSidebar({{u"A"_s, u"One"_s}});
    m_view->expand(section());
    click(rowIndex(selection));
    const QString before = selected();
    m_delegate->selections.clear();

    // The section has its add button whether or not its row is selected, unlike an album's remove
    // button.
    const QRect button = m_view->buttonRect(section());
    QVERIFY(!button.isEmpty());
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, button.center());
    // The delegate has no answer set and so refuses, but the request must still come once, for the
    // section and not for the selected row.
    QCOMPARE(m_delegate->requests.size(), 1);
    QCOMPARE(m_delegate->requests[0].action, int(ISLibraryOutlineViewDelegate::NewAlbumAction));
    QCOMPARE(m_delegate->requests[0].node, u"albums"_s);
    QCOMPARE(selected(), before);
    QVERIFY(m_delegate->selections.isEmpty());
}

void TestISLibraryOutlineView::selectAlbumNodeByIdentifier_data()
{
    QTest::addColumn<QString>("albumID");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("reports");

    QTest::newRow("first of two of one name")
        << u"T1"_s << u"album:T1"_s << QStringList{u"album:T1"_s};
    QTest::newRow("second of two of one name")
        << u"T2"_s << u"album:T2"_s << QStringList{u"album:T2"_s};
    // An unknown id still expands the section, but the selection stays where it was and nothing is
    // reported.
    QTest::newRow("no such album") << u"X"_s << u"albums"_s << QStringList();
}

void TestISLibraryOutlineView::selectAlbumNodeByIdentifier()
{
    QFETCH(QString, albumID);
    QFETCH(QString, expected);
    QFETCH(QStringList, reports);
    // A rename can give two albums one name.
    makeSidebar({{u"T1"_s, u"Trip"_s}, {u"H"_s, u"Home"_s}, {u"T2"_s, u"Trip"_s}});
    // Starts from the section selected and its rows not yet expanded, so selectAlbumNode() has to
    // open it by itself. Both albums titled Trip exist, and only the id tells them apart.
    click(section());
    m_delegate->selections.clear();

    m_view->selectAlbumNode(albumID);
    QVERIFY(m_view->isExpanded(section()));
    QCOMPARE(selected(), expected);
    QCOMPARE(m_delegate->selections, reports);
}

void TestISLibraryOutlineView::buttonsActOnlyWhenReleasedInside_data()
{
    QTest::addColumn<bool>("removeButton");
    QTest::addColumn<QList<QPoint>>("moves"); // offsets from the button's centre
    QTest::addColumn<bool>("acts");

    // 60 pixels to the left is enough to leave the button while staying at the height of its row.
    const QPoint away(-60, 0);
    for (bool remove : {false, true}) {
        const char *name = remove ? "remove" : "add";
        QTest::addRow("%s: released inside", name) << remove << QList<QPoint>{} << true;
        QTest::addRow("%s: moved within", name) << remove << QList<QPoint>{{3, 3}} << true;
        QTest::addRow("%s: released outside", name) << remove << QList<QPoint>{away} << false;
        QTest::addRow("%s: out and back in", name) << remove << QList<QPoint>{away, {0, 0}} << true;
    }
}

void TestISLibraryOutlineView::buttonsActOnlyWhenReleasedInside()
{
    QFETCH(bool, removeButton);
    QFETCH(QList<QPoint>, moves);
    QFETCH(bool, acts);
    makeSidebar({{u"A"_s, u"One"_s}, {u"B"_s, u"Two"_s}});
    m_delegate->answer = [](ISLibraryOutlineView *, int, MMChildNode *) { return true; };
    m_view->expand(section());
    const QModelIndex row = removeButton ? album(u"A"_s) : section();
    if (removeButton) {
        // An album gets its remove button when it is selected: the rectangle is empty before the
        // click and not empty after it.
        QVERIFY(m_view->buttonRect(row).isEmpty());
        click(row);
    }
    const QString before = selected();
    const QRect button = m_view->buttonRect(row);
    QVERIFY(!button.isEmpty());
    // A persistent index follows the row should the model change, where a plain one could go
    // stale.
    const QPersistentModelIndex persistentRow = row;

    QWidget *viewport = m_view->viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, button.center(), Qt::LeftButton);
    QCOMPARE(cell()->pressedButton(), QModelIndex(persistentRow));
    QPoint last = button.center();
    for (const QPoint &offset : std::as_const(moves)) {
        last = button.center() + offset;
        sendMouse(viewport, QEvent::MouseMove, last, Qt::LeftButton);
        // The pressed look follows the pointer: it goes when the pointer leaves the button and
        // returns when it comes back, as in the "out and back in" rows.
        QCOMPARE(cell()->pressedButton().isValid(), button.contains(last));
    }
    // Pressing and dragging neither select the row nor ask the delegate. The request waits for the
    // release.
    QCOMPARE(selected(), before);
    QVERIFY(m_delegate->requests.isEmpty());
    sendMouse(viewport, QEvent::MouseButtonRelease, last, Qt::NoButton);
    QVERIFY(!cell()->pressedButton().isValid());

    QCOMPARE(m_delegate->requests.size(), acts ? 1 : 0);
    if (acts) {
        QCOMPARE(m_delegate->requests[0].action,
                 int(removeButton ? ISLibraryOutlineViewDelegate::RemoveAlbumAction
                                  : ISLibraryOutlineViewDelegate::NewAlbumAction));
        QCOMPARE(m_delegate->requests[0].node, removeButton ? u"album:A"_s : u"albums"_s);
    }
    // The album is gone only when its remove button acted. Adding leaves it, and so does a release
    // outside.
    QCOMPARE(album(u"A"_s).isValid(), !(removeButton && acts));
}

void TestISLibraryOutlineView::removalSelectsNeighbour_data()
{
    QTest::addColumn<QStringList>("albums");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<QString>("expected");

    const QStringList three{u"A"_s, u"B"_s, u"C"_s};
    // The same four cases run for both ways of removing, so the button and the direct call must
    // choose the same neighbour.
    for (bool button : {true, false}) {
        const char *how = button ? "button" : "call";
        QTest::addRow("%s: middle takes the next", how)
            << three << u"B"_s << button << u"album:C"_s;
        QTest::addRow("%s: first takes the next", how) << three << u"A"_s << button << u"album:B"_s;
        QTest::addRow("%s: last takes the previous", how)
            << three << u"C"_s << button << u"album:B"_s;
        QTest::addRow("%s: only album takes the section", how)
            << QStringList{u"A"_s} << u"A"_s << button << u"albums"_s;
    }
}

void TestISLibraryOutlineView::removalSelectsNeighbour()
{
    QFETCH(QStringList, albums);
    QFETCH(QString, removed);
    QFETCH(bool, byButton);
    QFETCH(QString, expected);
    QList<Album> entries;
    for (const QString &id : std::as_const(albums))
        entries.append({id, u"Album "_s + id});
    makeSidebar(entries);
    m_delegate->answer = [](ISLibraryOutlineView *, int action, MMChildNode *) {
        return action == ISLibraryOutlineViewDelegate::RemoveAlbumAction;
    };
    m_view->expand(section());
    click(album(removed));
    m_delegate->selections.clear();

    // The button asks the delegate first, which gives 1 request. removeSelectedNode() removes
    // straight away and gives 0.
    if (byButton)
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {},
                          m_view->buttonRect(album(removed)).center());
    else
        m_view->removeSelectedNode();

    QVERIFY(!album(removed).isValid());
    QCOMPARE(m_view->sourceTreeController()->rowCount(section()), albums.size() - 1);
    QCOMPARE(selected(), expected);
    // Exactly one report, for the node that took over. Steps in between, such as a moment with no
    // selection, must not reach the delegate.
    QCOMPARE(m_delegate->selections, QStringList{expected});
    QCOMPARE(m_delegate->requests.size(), byButton ? 1 : 0);
}

void TestISLibraryOutlineView::removeRequestAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QStringList>("reports");

    QTest::newRow("no: the node stays") << u"no"_s << true << QStringList();
    QTest::newRow("yes: the node goes") << u"yes"_s << false << QStringList{u"album:C"_s};
    // A library view that removes the node itself before answering yes: removed once.
    QTest::newRow("removed by the delegate, then yes")
        << u"removes itself"_s << false << QStringList{u"album:C"_s};
}

void TestISLibraryOutlineView::removeRequestAnswers()
{
    QFETCH(QString, answer);
    QFETCH(bool, kept);
    QFETCH(QStringList, reports);
    makeSidebar({{u"A"_s, u"One"_s}, {u"B"_s, u"Two"_s}, {u"C"_s, u"Three"_s}});
    // In the "removes itself" case the node is gone before the view gets its yes, and the
    // selection has already moved to C.
    m_delegate->answer = [answer](ISLibraryOutlineView *view, int, MMChildNode *) {
        if (answer == "removes itself"_L1)
            view->removeSelectedNode();
        return answer != "no"_L1;
    };
    m_view->expand(section());
    click(album(u"B"_s));
    m_delegate->selections.clear();

    m_view->removeNode();
    QCOMPARE(m_delegate->requests.size(), 1);
    QCOMPARE(m_delegate->requests[0].node, u"album:B"_s);
    QCOMPARE(album(u"B"_s).isValid(), kept);
    // If the view acted on the yes by removing whatever is selected, C would go as well and 1 row
    // would be left instead of 2.
    QCOMPARE(m_view->sourceTreeController()->rowCount(section()), kept ? 3 : 2);
    QCOMPARE(m_delegate->selections, reports);
    QCOMPARE(selected(), kept ? u"album:B"_s : u"album:C"_s);
}

void TestISLibraryOutlineView::removeAlbumFollowsSelection_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("reports");

    QTest::newRow("another section")
        << u"favorites"_s << QStringList{u"A"_s, u"C"_s} << u"favorites"_s << QStringList();
    QTest::newRow("the albums section")
        << u"albums"_s << QStringList{u"B"_s} << u"albums"_s << QStringList();
    QTest::newRow("another album")
        << u"C"_s << QStringList{u"A"_s, u"B"_s} << u"album:C"_s << QStringList();
    // The grid must not go on showing an album that is gone.
    QTest::newRow("the selected album and its neighbour")
        << u"B"_s << QStringList{u"B"_s, u"C"_s} << u"album:D"_s << QStringList{u"album:D"_s};
}

void TestISLibraryOutlineView::removeAlbumFollowsSelection()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, removed);
    QFETCH(QString, expected);
    QFETCH(QStringList, reports);
    makeSidebar({{u"A"_s, u"1"_s}, {u"B"_s, u"2"_s}, {u"C"_s, u"3"_s}, {u"D"_s, u"4"_s}});
    m_view->expand(section());
    click(rowIndex(selection));
    m_delegate->selections.clear();

    // A selection that survives is kept without a report. When B is selected and B and C go
    // together, the next album still there is D, which is selected and reported once.
    m_view->removeAlbum(removed);
    for (const QString &id : std::as_const(removed))
        QVERIFY(!album(id).isValid());
    QCOMPARE(m_view->sourceTreeController()->rowCount(section()), 4 - removed.size());
    QCOMPARE(selected(), expected);
    QCOMPARE(m_delegate->selections, reports);
}

void TestISLibraryOutlineView::refusedRenameRestoresTitle_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("title");

    QTest::newRow("delegate accepts") << u"yes"_s << u"Holiday"_s;
    QTest::newRow("delegate refuses") << u"no"_s << u"Trip"_s;
    QTest::newRow("store stores") << u"store"_s << u"Holiday"_s;
    QTest::newRow("store refuses: album gone") << u"store, album gone"_s << u"Trip"_s;
}

void TestISLibraryOutlineView::refusedRenameRestoresTitle()
{
    QFETCH(QString, answer);
    QFETCH(QString, title);
    makeSidebar({{u"T"_s, u"Trip"_s}});
    const QString store = m_vault->storeFilePath();
    m_delegate->answer = [answer, store](ISLibraryOutlineView *, int action, MMChildNode *node) {
        // Requests other than renaming are refused, whatever the case.
        if (action != ISLibraryOutlineViewDelegate::RenameAlbumAction || answer == "no"_L1)
            return false;
        if (answer == "yes"_L1)
            return true;
        // In the "album gone" case the row is deleted directly in the store file while the node is
        // still in the tree, so setAlbumName() has no album to rename and its refusal reaches the
        // view.
        if (answer.contains("gone"_L1) &&
            !ISStoreTest::exec(store, u"DELETE FROM ISAlbum WHERE albumID = 'T'"_s))
            return false;
        ISDataCenter *center = ISDataCenter::sharedISDataCenter();
        // The node already has the typed title at this point, so its own nodeTitle() is the new
        // name to store.
        return center->setAlbumName(node->representedObject(), node->nodeTitle(),
                                    center->mainManagedObjectContext());
    };
    startEditing(u"T"_s);
    editor()->selectAll();
    QTest::keyClicks(editor(), u"Holiday"_s);
    QTest::keyClick(editor(), Qt::Key_Return);
    QTRY_VERIFY(!editor());

    QCOMPARE(m_delegate->requests.size(), 1);
    QCOMPARE(m_delegate->requests[0].action, int(ISLibraryOutlineViewDelegate::RenameAlbumAction));
    QCOMPARE(m_delegate->requests[0].node, u"album:T"_s);
    // The node carries the new title while the delegate is asked.
    QCOMPARE(m_delegate->requests[0].title, u"Holiday"_s);
    QCOMPARE(album(u"T"_s).data().toString(), title);
    // The "yes" case accepts without writing anything, so the store is compared only where
    // setAlbumName() was called and accepted.
    if (answer == "store"_L1)
        QCOMPARE(ISStoreTest::query(store, u"SELECT albumName FROM ISAlbum"_s),
                 QStringList{u"Holiday"_s});
}

void TestISLibraryOutlineView::emptyTitleCannotBeCommitted_data()
{
    QTest::addColumn<bool>("focusAway");
    QTest::newRow("Return keeps editing") << false;
    QTest::newRow("focus moving away cancels") << true;
}

void TestISLibraryOutlineView::emptyTitleCannotBeCommitted()
{
    QFETCH(bool, focusAway);
    makeSidebar({{u"T"_s, u"Trip"_s}});
    // The delegate would accept any title. If the old title survives, it is because the view did
    // not ask.
    m_delegate->answer = [](ISLibraryOutlineView *, int, MMChildNode *) { return true; };
    startEditing(u"T"_s);
    editor()->selectAll();
    QTest::keyClick(editor(), Qt::Key_Backspace);
    QCOMPARE(editor()->text(), QString());

    if (focusAway) {
        // Unlike Return, losing the focus ends the editing even with an empty title, and the album
        // keeps its old name without a request.
        m_otherField->setFocus();
        QTRY_VERIFY(!editor());
        QVERIFY(m_delegate->requests.isEmpty());
        QCOMPARE(album(u"T"_s).data().toString(), u"Trip"_s);
        return;
    }
    QTest::keyClick(editor(), Qt::Key_Return);
    // Gives an editor that was going to close the time to do so. A check straight after the key
    // could pass too early.
    QTest::qWait(20);
    QVERIFY(editor());
    QVERIFY(m_delegate->requests.isEmpty());
    QCOMPARE(album(u"T"_s).data().toString(), u"Trip"_s);

    // The refused Return must leave the editor usable: typing one letter makes the title valid,
    // and the next Return commits it with a single request.
    QTest::keyClicks(editor(), u"X"_s);
    QTest::keyClick(editor(), Qt::Key_Return);
    QTRY_VERIFY(!editor());
    QCOMPARE(m_delegate->requests.size(), 1);
    QCOMPARE(album(u"T"_s).data().toString(), u"X"_s);
}

void TestISLibraryOutlineView::escapeCancelsRename()
{
    makeSidebar({{u"T"_s, u"Trip"_s}});
    // Accepts everything, so a rename sent by mistake would show in the title as well as in the
    // requests.
    m_delegate->answer = [](ISLibraryOutlineView *, int, MMChildNode *) { return true; };
    startEditing(u"T"_s);
    QTest::keyClicks(editor(), u" and more"_s);
    QTest::keyClick(editor(), Qt::Key_Escape);
    QTRY_VERIFY(!editor());
    // Waits for a commit that might follow the closing of the editor, for instance when it loses
    // the focus.
    QTest::qWait(20);
    QVERIFY(m_delegate->requests.isEmpty());
    QCOMPARE(album(u"T"_s).data().toString(), u"Trip"_s);
}

void TestISLibraryOutlineView::doubleClickAndEditKey_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("editKey"); // F2 instead of a double-click
    QTest::addColumn<bool>("edits");
    QTest::addColumn<bool>("expands");

    QTest::newRow("double-click an album") << u"T"_s << false << true << false;
    QTest::newRow("F2 on an album") << u"T"_s << true << true << false;
    QTest::newRow("double-click the albums section") << u"albums"_s << false << false << true;
    // F2 has no fallback on a section: it neither opens an editor nor expands it, while a
    // double-click does expand it.
    QTest::newRow("F2 on the albums section") << u"albums"_s << true << false << false;
    QTest::newRow("double-click all photos") << u"photos"_s << false << false << false;
    QTest::newRow("F2 on favorites") << u"favorites"_s << true << false << false;
}

void TestISLibraryOutlineView::doubleClickAndEditKey()
{
    QFETCH(QString, row);
    QFETCH(bool, editKey);
    QFETCH(bool, edits);
    QFETCH(bool, expands);
    makeSidebar({{u"T"_s, u"Trip"_s}});
    // An album can be clicked only with its section open, so those two cases start expanded and
    // the others start collapsed.
    const bool startExpanded = row == "T"_L1;
    if (startExpanded)
        m_view->expand(section());
    const QModelIndex index = rowIndex(row);
    click(index);

    if (editKey)
        QTest::keyClick(m_view, Qt::Key_F2);
    else
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, centreOf(index));
    QCOMPARE(editor() != nullptr, edits);
    // The section's state flips only where expands is set. For the album true != false leaves it
    // open, for the double-clicked section false != true opens it, and for all photos false !=
    // false leaves it closed.
    QCOMPARE(m_view->isExpanded(section()), startExpanded != expands);
    if (expands) {
        QCOMPARE(m_view->sourceTreeController()->rowCount(section()), 1);
        // A second double-click folds the section again. The row count before it shows that
        // opening this way loads the album too.
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, centreOf(index));
        QVERIFY(!m_view->isExpanded(section()));
    }
    // Opening an editor asks nothing of the delegate; a rename request comes with a commit.
    QVERIFY(m_delegate->requests.isEmpty());
}

HF_WIDGETTEST_MAIN(TestISLibraryOutlineView)
#include "tst_ISLibraryOutlineView.moc"

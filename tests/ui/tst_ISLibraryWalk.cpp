/*
 * Walks one library screen from its first load to the preview and back in a single test, on a
 * fixture vault with three photos, one favorite and two albums. Each source change goes through
 * the outline view or a double-click; the test waits for loading to end, then compares the
 * controller's rows with the count label and the favorites button. The steps share one host and
 * build on each other, so their order matters: the source and sort order left by one step are
 * where the next begins. FakePreview takes the place of the real preview and keeps what it was
 * given.
 */
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"
#include "catalogue/ISDataCenter.h"
#include "library/ui/ISImageBrowserView.h"
#include "library/ui/ISLibraryController.h"
#include "platform/ISCommandCenter.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// A preview that goes back when asked, as the real one does.
class FakePreview : public QWidget, public ISPreviewScreen
{
public:
    using QWidget::QWidget;
    QWidget *view() override { return this; }
    void setPreviewDelegate(ISPreviewViewControllerDelegate *value) override { delegate = value; }
    void setMedia(const QList<ISMediaObject> &value, qint64 index) override
    {
        items = value;
        start = index;
    }
    QList<ISMediaObject> media() const override { return items; }
    // The delegate is used without a null check, so setPreviewDelegate has to run before back is
    // called.
    void back(QAction *) override { delegate->leavePreviewViewController(this); }
    using QWidget::setFocus;

    ISPreviewViewControllerDelegate *delegate = nullptr;
    QList<ISMediaObject> items;
    // Stays -1 until setMedia runs, so a start of 0 in the test proves that an index arrived.
    qint64 start = -1;
};

// Follows the arranged order, so comparing the result checks filter and sort along with the
// content.
QStringList names(const ISMediaArrayController &media)
{
    QStringList result;
    for (const ISMediaObject &item : media.arrangedObjects())
        result.append(item.mediaName());
    return result;
}

} // namespace

// A few photos and two albums walked through the real library screen: the sources, the count,
// the buttons, search, sort, and a trip to the preview and back.
class TestISLibraryWalk : public QObject
{
    Q_OBJECT

private slots:
    void walk();
};

void TestISLibraryWalk::walk()
{
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    const QByteArray bytes = ISVaultFixture::jpeg(8, 6);
    const QString beach = vault.addPhoto({bytes, u"/p/beach.jpg"_s, u"beach.jpg"_s});
    const QString dog = vault.addPhoto({bytes, u"/p/Dog.png"_s, u"Dog.png"_s, 0, u"public.png"_s});
    // All three photos share the same JPEG bytes; this one alone passes 5000, and it is the one
    // expected last when sorting by size.
    const QString cafe =
        vault.addPhoto({bytes, u"/p/café.jpg"_s, u"café.jpg"_s, 0, u"public.jpeg"_s, 5000});
    QVERIFY(!beach.isEmpty() && !dog.isEmpty() && !cafe.isEmpty());
    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    QVERIFY(center->setRating({dog}, 1, vault.main()));
    QVERIFY(center->addAlbum(u"Summer"_s, u"ALBUM-1"_s, vault.main()));
    QVERIFY(center->addAlbum(u"Pets"_s, u"ALBUM-2"_s, vault.main()));
    // value_or(0) turns a failed call into 0, so a failure and a partial add both miss the
    // expected 2.
    QVERIFY(center->addMediaToAlbum(u"ALBUM-1"_s, {beach, cafe}, vault.main()).value_or(0) == 2);

    ISCommandCenter commands;
    QList<QAction *> sorts;
    // The index in sorts equals the order value given to the action, so sorts.at(0) is the name
    // order and sorts.at(3) the size order used below.
    for (int order = 0; order < 4; ++order) {
        sorts.append(commands.addAction(ISMenuAction::OrderBy, u"order"_s, {}, order));
        sorts.last()->setCheckable(true);
    }
    ISLibraryController host;
    host.setCommandCenter(&commands);
    FakePreview *preview = nullptr;
    // The lambda writes to the local variable by reference; preview stays null until the host
    // calls the factory.
    host.setPreviewFactory(
        [&preview](QWidget *parent) { return preview = new FakePreview(parent); });
    host.resize(900, 600);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    ISLibraryViewController *library = host.libraryViewController();
    ISMediaArrayController *media = library->mediaArrayController();
    auto *count = library->findChild<QLabel *>(u"descField"_s);
    auto *favorites = library->findChild<QToolButton *>(u"favoritesButn"_s);
    auto *search = library->findChild<QLineEdit *>(u"searchField"_s);
    QVERIFY(count && favorites && search);
    const auto loaded = [&] {
        return !library->isLoading() && library->browserView()->isVisible();
    };

    // All photos, by name, at start.
    QTRY_VERIFY(loaded() && media->count() == 3);
    QCOMPARE(library->selectedSourceType(), 0);
    QVERIFY(sorts.at(0)->isChecked());
    // Case is ignored here: by plain character codes "Dog.png" would come first, since D is 68 and
    // b is 98.
    QCOMPARE(names(*media), (QStringList{u"beach.jpg"_s, u"café.jpg"_s, u"Dog.png"_s}));
    QCOMPARE(count->text(), u"3 "_s + qtTrId("IDS_PHOTOS"));
    QVERIFY(!favorites->isHidden());

    // Favorites hides its button.
    library->libraryOutlineView()->selectNode(1);
    // The source type is polled together with the count, because a source change does not have to
    // be finished when selectNode returns.
    QTRY_VERIFY(loaded() && library->selectedSourceType() == 1 && media->count() == 1);
    QCOMPARE(count->text(), u"1 "_s + qtTrId("IDS_PHOTO"));
    QVERIFY(favorites->isHidden());

    // The albums section counts albums; an album's item tells its photos.
    library->libraryOutlineView()->selectNode(2);
    QTRY_VERIFY(loaded() && library->selectedSourceType() == 2 && media->count() == 2);
    QCOMPARE(count->text(), u"2 "_s + qtTrId("IDS_ALBUMS"));
    QVERIFY(favorites->isHidden());
    // Looking the row up by identifier keeps the test independent of how albums are ordered.
    const int summer = media->rowOfIdentifier(u"ALBUM-1"_s);
    QVERIFY(summer >= 0);
    QCOMPARE(media->arrangedObject(summer).mediaDesc(), ISMediaObject::photoCountText(2));

    // Double-clicking an album opens it.
    library->cellWasDoubleClickedAtIndex(library->browserView(), summer);
    QTRY_VERIFY(loaded() && library->selectedSourceType() == 3);
    QTRY_COMPARE(names(*media), (QStringList{u"beach.jpg"_s, u"café.jpg"_s}));
    QVERIFY(!favorites->isHidden());

    // Back to all photos: search ignores case and marks, and outlives the source change.
    library->libraryOutlineView()->selectNode(0);
    QTRY_VERIFY(loaded() && library->selectedSourceType() == 0 && media->count() == 3);
    QTest::keyClicks(search, u"CAFE"_s);
    // Compared without waiting, so the filter has to be applied by the time the keystrokes return.
    QCOMPARE(names(*media), QStringList{u"café.jpg"_s});
    QCOMPARE(count->text(), u"1 "_s + qtTrId("IDS_PHOTO"));
    QTest::keyClick(search, Qt::Key_Escape);
    QVERIFY(search->text().isEmpty());
    QCOMPARE(media->count(), 3);

    // Sort by size: smallest first, and the item is ticked.
    host.orderBy(sorts.at(3));
    // The other two photos have identical bytes, so just the last place is checked.
    QCOMPARE(names(*media).last(), u"café.jpg"_s);
    QVERIFY(sorts.at(3)->isChecked());
    QVERIFY(!sorts.at(0)->isChecked());

    // A photo opens in the preview; Escape comes back to the same source.
    library->cellWasDoubleClickedAtIndex(library->browserView(), 0);
    QVERIFY(host.isPreviewActive());
    // The preview gets the whole arranged list plus a start row, not just the photo that was
    // opened.
    QCOMPARE(preview->items.size(), 3);
    QCOMPARE(preview->start, 0);
    // The event is built by hand and passed straight to keyDown, so keyboard focus plays no part
    // in this step.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    host.keyDown(&escape);
    QVERIFY(!host.isPreviewActive());
    QVERIFY(library->isVisible());
    QCOMPARE(media->count(), 3);
    QCOMPARE(library->selectedSourceType(), 0);
}

HF_WIDGETTEST_MAIN(TestISLibraryWalk)
#include "tst_ISLibraryWalk.moc"

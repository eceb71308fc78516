/*
 * Drives the library view over a small vault and checks, after each step, what the grid holds,
 * what the store file holds and which question, alert or menu is open. init() builds the same
 * start for each data row: three photos, rated 1 and in the album Trip, with Beach left empty, so
 * the expected counts are worked out from 3 photos and 2 albums. A test first sets the settings
 * and store its first load should see, then shows the view, picks a source and rows, and runs a
 * command. Results are read by SQL from the store file as well as from the view, so a change made
 * in just one of the two fails. cleanup() lets the view go before the vault under it. Two tests
 * build a whole window instead of the bare view, to take in locking and real mouse and keyboard
 * use.
 */
#include "ISCameraFixtures.h"
#include "ISLibraryViewHost.h"
#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "app/GuideWindowController.h"
#include "app/ISWindow.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISRecentlyDeleted.h"
#include "library/ISSourceTreeModel.h"
#include "library/ISThumbnailLoader.h"
#include "library/ui/ISImageBrowserCell.h"
#include "library/ui/ISImageBrowserView.h"
#include "library/ui/ISLibraryController.h"
#include "library/ui/ISLibraryOutlineView.h"
#include "library/ui/ISLibraryViewController.h"
#include "library/ui/ISNewAlbumWindowController.h"
#include "operations/ISBatchProcessController.h"
#include "operations/ui/ISBatchProcessSheet.h"
#include "operations/ui/ISBatchRequests.h"
#include "operations/ui/ISProgressWindowController.h"
#include "platform/ISCommandCenter.h"
#include "platform/ISDateFormatter.h"
#include "vault/ISFileReference.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISUserManager.h"
#include "vault/ISUserSetting.h"
#include "vault/ISVaultConfig.h"
#include "vault/ui/ISPasswordController.h"
#include "vault/ui/ISPasswordWindowController.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The files stored references name: records keep the file name under the vault folder.
QString inVault(const QString &reference)
{
    // The suffix alone picks the lookup, and the comparison minds case: a name ending in .IST goes
    // to the thumbnails, any other to the payloads.
    return reference.endsWith(u".IST"_s) ? ISFileReference::thumbnailFile(reference)
                                         : ISFileReference::payloadFile(reference);
}

// Keeps the order and number of the references, so a row "filePath|fileThumbnail" split at the bar
// comes back as two paths, payload first.
QStringList inVault(const QStringList &references)
{
    QStringList files;
    for (const QString &reference : references)
        files.append(inVault(reference));
    return files;
}

// Identifiers, not names: the albums are shown as Trip and Beach. Queries and menu item data use
// the identifiers, and doubleClickOpensTheAlbumByIdentifier() gives both albums one name to prove
// that the name is not what is looked up.
const QString kTrip = u"album-trip"_s;
const QString kBeach = u"album-beach"_s;
const QString kPassword = u"secret1"_s;

// What the library view asks of its host.
class HostSpy : public ISLibraryViewControllerDelegate
{
public:
    void previewLibraryViewController(ISLibraryViewController *, const QList<ISMediaObject> &items,
                                      qint64 index) override
    {
        previews.append(items);
        indexes.append(index);
    }
    void lockLibraryViewController(ISLibraryViewController *) override { ++locks; }

    // Filled together with indexes, one entry per call, so previews[i] and indexes[i] belong to
    // the same request.
    QList<QList<ISMediaObject>> previews;
    QList<qint64> indexes;
    int locks = 0;
};

// The Latin-1 bytes are a temporary that lives to the end of the statement, long enough for
// qtTrId(). For a key with no translation loaded qtTrId() gives back the key itself, which is what
// a failed comparison then prints.
QString text(const QString &key)
{
    return qtTrId(key.toLatin1().constData());
}

// A menu as the user reads it: "-" for a separator, "title >" for a submenu.
QStringList describe(const QMenu *menu)
{
    // Texts are taken as they are, with no mnemonic mark removed, so the comparison suits menus
    // that were built but not opened. walk() looks at an opened menu and strips the & itself.
    QStringList entries;
    const QList<QAction *> items = menu->actions();
    for (const QAction *item : items) {
        if (item->isSeparator())
            entries.append(u"-"_s);
        else if (item->menu())
            entries.append(item->text() + u" >"_s);
        else
            entries.append(item->text());
    }
    return entries;
}

// The same from string keys: "IDS_X>" names a submenu; other entries are taken as they are.
QStringList expectedMenu(const QStringList &keys)
{
    // For example, "IDS_ADD_TO_ALBUM>" loses its last character, is translated and gets " >" back,
    // the form describe() gives a submenu. "-" and album names such as "Trip" do not start with
    // IDS_ and pass unchanged.
    QStringList entries;
    for (const QString &key : keys) {
        if (key.startsWith("IDS_"_L1))
            entries.append(key.endsWith(u'>') ? text(key.chopped(1)) + u" >"_s : text(key));
        else
            entries.append(key);
    }
    return entries;
}

// Needs both a submenu and the right title, so a plain item with the same text is passed over.
// Gives null when there is none, and callers check that before they use it.
QMenu *submenu(const QMenu *menu, const QString &key)
{
    const QList<QAction *> items = menu->actions();
    for (const QAction *item : items)
        if (item->menu() && item->text() == text(key))
            return item->menu();
    return nullptr;
}

// "albums" is the question before removing whole albums, "album" the one before taking photos out
// of an album. The last has no test of its own: a word not listed here reads the "album" setting.
bool settingValue(const QString &setting)
{
    if (setting == "delete"_L1)
        return ISUserSetting::isShowDeleteFileMessage();
    if (setting == "favorites"_L1)
        return ISUserSetting::isShowRemoveFromFavoritesMessage();
    if (setting == "albums"_L1)
        return ISUserSetting::isShowRemoveAlbumMessage();
    return ISUserSetting::isShowRemoveFromAlbumMessage();
}

// Takes the same words as settingValue() and falls back in the same way. The two must be changed
// together, since confirmation() writes with this one and reads the result with the other.
void setSetting(const QString &setting, bool shown)
{
    if (setting == "delete"_L1)
        ISUserSetting::setShowDeleteFileMessage(shown);
    else if (setting == "favorites"_L1)
        ISUserSetting::setShowRemoveFromFavoritesMessage(shown);
    else if (setting == "albums"_L1)
        ISUserSetting::setShowRemoveAlbumMessage(shown);
    else
        ISUserSetting::setShowRemoveFromAlbumMessage(shown);
}

// Settings and the clock outlive a test, so they are put back before the next one. An empty clock
// takes the place of one a test installed, whose fixed date would otherwise still decide how old a
// deletion is.
void resetSettings(bool shown)
{
    for (const QString &setting : {u"delete"_s, u"favorites"_s, u"albums"_s, u"album"_s})
        setSetting(setting, shown);
    ISUserSetting::setKeepDeletedPhotos(true);
    ISRecentlyDeleted::setClockForTesting({});
}

} // namespace

// Qt Test runs the private slots as tests in the order of their declaration, with init() and
// cleanup() around each data row, and uses a slot named x_data to fill the table for x. Helpers
// are therefore declared under plain private, or they would be run as tests too.
class TestISLibraryViewController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void confirmation_data();
    void confirmation();
    void deletingFromAllPhotos();
    void deleteMovesToRecentlyDeleted_data();
    void deleteMovesToRecentlyDeleted();
    void restoreKeepsFavoriteAndAlbums();
    void deleteNowAsksWithCancelAsDefault();
    void expiredPhotosLeaveAtUnlock();
    void recentlyDeletedIsOutOfEverySource();
    void oldPhotosGainTheirDatesAfterUnlock();
    void removingFromFavoritesKeepsThePhoto();
    void removingFromAnAlbum_data();
    void removingFromAnAlbum();
    void removingAlbums_data();
    void removingAlbums();
    void finishedDeletionRemovesWhatWasDeleted_data();
    void finishedDeletionRemovesWhatWasDeleted();
    void newAlbum_data();
    void newAlbum();
    void sidebarRemovesAnAlbum_data();
    void sidebarRemovesAnAlbum();
    void favoritesAndAlbumsLeaveTheGrid();
    void favoritesItemFollowsTheSelection_data();
    void favoritesItemFollowsTheSelection();
    void favoriteMarkFollowsAddAndRemove_data();
    void favoriteMarkFollowsAddAndRemove();
    void contextMenus_data();
    void contextMenus();
    void albumSubmenu_data();
    void albumSubmenu();
    void sortSubmenuTicksTheOrder();
    void rightClicks();
    void mainMenuAlbumItems_data();
    void mainMenuAlbumItems();
    void keys_data();
    void keys();
    void openSendsTheSelection();
    void doubleClickOpensTheAlbumByIdentifier();
    void buttons_data();
    void buttons();
    void bottomBarKeepsItsPlaces();
    void exportWithPassword_data();
    void exportWithPassword();
    void mailWithPassword();
    void refusedSourceDeletionIsShown();
    void forgetKeepsThePlace();
    void lockEndsTheSheets_data();
    void lockEndsTheSheets();
    void walk();

private:
    // Call it after the settings and store changes that the first load should see; a change made
    // later reaches the store but not the items already in the grid. It expects exactly three
    // photos, so a test with another number shows the library itself.
    void makeView();
    // Selects the source in the sidebar and waits until its load has delivered.
    bool showSource(int type, const QString &albumID, int count);
    // Rows are positions in the grid's present order, not in m_photos. Where the photo matters,
    // most tests look its row up with rowOfIdentifier(). A few rely on row n being m_photos[n],
    // which holds for a.jpg, b.jpg and c.jpg in the order the grid starts with.
    void select(const QList<int> &rows);
    QString photoCount() const;
    // Whether the grid's cell of the photo shows the favorite's heart, once thumbnails are in.
    bool heartShown(const QString &mediaID) const;
    // Gives the count as text, as the query does, so callers compare it with u"3"_s and not with a
    // number.
    QString membershipCount(const QString &albumID) const;
    // Deleting files for good runs as a batch in the background and is awaited with
    // QTRY_VERIFY(batchesDone()). Changes to the store alone, such as leaving an album or moving
    // to Recently Deleted, start no batch, and their tests use a plain QVERIFY to say so.
    bool batchesDone() const;
    // Whether the library's alert tells that the catalogue refused the change, and why.
    bool refusalShown() const;

    // Declared before m_library, so that it would also be destroyed after it: the view must not
    // outlive the vault it reads.
    std::unique_ptr<ISVaultFixture> m_vault;
    ISLibraryViewHost m_library;
    QWidget *m_host = nullptr; // m_library's
    // Belongs to m_library as well, and is null until the library is shown. The tests that build
    // an ISWindow leave it null and use the window's own view.
    ISLibraryViewController *m_view = nullptr;
    HostSpy m_spy;
    // Identifiers in the order the photos were added, which is also their order by name. walk()
    // appends two more, so init() empties the list each time.
    QStringList m_photos; // a.jpg, b.jpg, c.jpg
    QByteArray m_bytes;   // each photo's
};

void TestISLibraryViewController::initTestCase()
{
    // Once for the whole run is enough: resetSettings() does not touch this setting, so it holds
    // for the tests that open a window.
    GuideWindowController::setShowGuide(false);
}

void TestISLibraryViewController::init()
{
    resetSettings(true);
    // At 0 an export goes straight to its folder panel. The tests that want the password asked for
    // raise the level to 1 themselves.
    ISUserSetting::setSecurityLevel(0);
    // The test object is shared by the tests, so calls noted in an earlier one would otherwise
    // count in this one.
    m_spy = HostSpy();
    m_vault = std::make_unique<ISVaultFixture>();
    QVERIFY(m_vault->isValid());
    m_photos.clear();
    // The three photos share the same bytes, so whichever one a test exports can be compared with
    // m_bytes.
    m_bytes = ISVaultFixture::jpeg(8, 8);
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) {
        ISVaultFixture::Photo photo;
        photo.bytes = m_bytes;
        photo.displayName = QString::fromLatin1(name);
        photo.originalPath = u"/originals/"_s + photo.displayName;
        const QString id = m_vault->addPhoto(photo);
        QVERIFY(!id.isEmpty());
        m_photos.append(id);
    }
    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    // A rating of 1 makes a favorite and 0 an ordinary photo. Tests about adding favorites set the
    // rating back to 0 before they show the view.
    QVERIFY(center->setRating(m_photos, 1, m_vault->main()));
    QVERIFY(center->addAlbum(u"Trip"_s, kTrip, m_vault->main()));
    QVERIFY(center->addAlbum(u"Beach"_s, kBeach, m_vault->main()));
    // Comparing with a filled optional checks two things at once: that the call gave a count at
    // all, and that the count is 3. Beach stays empty, which lets a test tell the two albums apart
    // by their number of photos.
    QCOMPARE(center->addMediaToAlbum(kTrip, m_photos, m_vault->main()), std::optional<int>(3));
}

void TestISLibraryViewController::cleanup()
{
    // The view goes first, as it may still be loading photos or thumbnails from the vault. The two
    // plain pointers are cleared because what they pointed to went with it.
    m_library.reset();
    m_host = nullptr;
    m_view = nullptr;
    m_vault.reset();
}

void TestISLibraryViewController::makeView()
{
    // The delegate is set in the callback show() takes and not once show() has returned, so the
    // wait for the first load is already behind by the time the test goes on with the spy in
    // place.
    QVERIFY(m_library.show([this](ISLibraryViewController *view) { view->setDelegate(&m_spy); }));
    m_host = m_library.window.get();
    m_view = m_library.view;
    QCOMPARE(m_view->mediaArrayController()->count(), 3);
}

bool TestISLibraryViewController::showSource(int type, const QString &albumID, int count)
{
    return m_library.showSource(type, albumID, count);
}

void TestISLibraryViewController::select(const QList<int> &rows)
{
    m_view->mediaArrayController()->setSelectionIndexes(rows);
}

QString TestISLibraryViewController::photoCount() const
{
    // A query gives one string per row, with the columns joined by | and SQL NULL written as
    // <null>. Here that is one row with one number, such as "3". Photos in Recently Deleted are
    // counted too, as their records stay.
    return ISStoreTest::query(m_vault->storeFilePath(), u"SELECT COUNT(*) FROM ISPhotoFile"_s)
        .value(0);
}

bool TestISLibraryViewController::heartShown(const QString &mediaID) const
{
    ISImageBrowserView *grid = m_view->browserView();
    const ISThumbnailLoader *loader = grid->thumbnailLoader();
    // One turn of the event loop lets a pending repaint run and ask for its thumbnails. Without it
    // the loader could look idle just because it had not been given any work yet.
    QTest::qWait(0);
    // A thumbnail that arrives later would be painted over the cell after the picture is taken, so
    // both the queue and the running loads must be empty. If that does not happen in time the
    // answer is false.
    if (!QTest::qWaitFor(
            [loader] { return loader->queuedCount() == 0 && loader->runningCount() == 0; }))
        return false;
    const int row = m_view->mediaArrayController()->rowOfIdentifier(mediaID);
    const QRect cell = grid->visualRect(m_view->mediaArrayController()->index(row));
    // The same two functions the cell uses for its layout give the place of the heart, so the
    // search follows when the layout changes. visualRect() is in viewport coordinates, which is
    // why the viewport and not the whole grid is grabbed below.
    const QRect heart = ISImageBrowserCell::favoriteFrame(grid->cell()->imageFrame(cell));
    // Lightness runs from 0 to 255. Dark cyan, (0, 128, 128), has 64 and white has 255, so the
    // limit of 200 lies well clear of the photo and still takes in the slightly darker pixels at
    // the heart's edge. One light pixel is enough.
    const QImage shot = grid->viewport()->grab().toImage();
    // The thumbnails are dark cyan; the heart is white.
    for (int y = heart.top(); y <= heart.bottom(); ++y)
        for (int x = heart.left(); x <= heart.right(); ++x)
            if (shot.pixelColor(x, y).lightness() > 200)
                return true;
    return false;
}

QString TestISLibraryViewController::membershipCount(const QString &albumID) const
{
    // COUNT(*) gives a row even when nothing matches, so an album that no longer exists reads as
    // "0" and not as an empty string.
    return ISStoreTest::query(
               m_vault->storeFilePath(),
               u"SELECT COUNT(*) FROM ISAlbumFile WHERE albumID = '%1'"_s.arg(albumID))
        .value(0);
}

bool TestISLibraryViewController::batchesDone() const
{
    return m_view->batchProcessControllers().isEmpty();
}

bool TestISLibraryViewController::refusalShown() const
{
    // The message is compared by its start alone, since more text may follow it, while the reason
    // must match in full. With no alert in the window findChild() gives null and the answer is
    // false.
    const auto *alert = m_host->findChild<QMessageBox *>(u"libraryAlert"_s);
    return alert && alert->isVisible() &&
           alert->text().startsWith(qtTrId("IDS_STORE_SAVE_FAILED")) &&
           alert->informativeText() == qtTrId("IDS_STORE_SAVE_FAILED_REASON");
}

// Builds 48 rows: eight cases of source and flag, each with one and with two items selected, and
// each of those confirmed, cancelled and not asked. Message, button and explanation change with
// the number selected, so they come as pairs of keys.
void TestISLibraryViewController::confirmation_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("removeFiles");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("inform");

    struct Case
    {
        // In the paired arrays, index 0 is the wording for one item and index 1 for several; the
        // loop below reads them with n - 1.
        const char *name;
        int type;
        bool removeFiles;
        const char *setting;
        const char *message[2];
        const char *button[2];
        const char *inform[2];
    };
    const char *const deleteMessage[2] = {"IDS_DELETE_PHOTO_MESSAGE", "IDS_DELETE_PHOTOS_MESSAGE"};
    // The flag matters just for Favorites and a single album, where it chooses between deleting
    // the photo and taking it out of the source. All Photos and the albums section appear with
    // both values to pin down that it changes nothing there. Removing from an album uses the same
    // explanation for one photo and for two.
    const Case cases[] = {
        {"all photos",
         0,
         true,
         "delete",
         {deleteMessage[0], deleteMessage[1]},
         {"IDS_DELETE_PHOTO", "IDS_DELETE_PHOTOS"},
         {"IDS_CANNOT_UNDO", "IDS_CANNOT_UNDO"}},
        {"all photos, flag no",
         0,
         false,
         "delete",
         {deleteMessage[0], deleteMessage[1]},
         {"IDS_DELETE_PHOTO", "IDS_DELETE_PHOTOS"},
         {"IDS_CANNOT_UNDO", "IDS_CANNOT_UNDO"}},
        {"favorites, delete",
         1,
         true,
         "delete",
         {deleteMessage[0], deleteMessage[1]},
         {"IDS_DELETE_PHOTO", "IDS_DELETE_PHOTOS"},
         {"IDS_CANNOT_UNDO", "IDS_CANNOT_UNDO"}},
        {"favorites, remove",
         1,
         false,
         "favorites",
         {"IDS_REMOVE_PHOTO_FROM_FAVORITES_MESSAGE", "IDS_REMOVE_PHOTOS_FROM_FAVORITES_MESSAGE"},
         {"IDS_REMOVE_PHOTO", "IDS_REMOVE_PHOTOS"},
         {"IDS_REMOVE_PHOTO_FAVORITES_INFORM", "IDS_REMOVE_PHOTOS_FAVORITES_INFORM"}},
        {"albums section",
         2,
         false,
         "albums",
         {"IDS_REMOVE_ALBUM_FROM_LIBRARY_MESSAGE", "IDS_REMOVE_ALBUMS_FROM_LIBRARY_MESSAGE"},
         {"IDS_REMOVE_ALBUM", "IDS_REMOVE_ALBUMS"},
         {"IDS_REMOVE_ALBUM_INFORM", "IDS_REMOVE_ALBUMS_INFORM"}},
        {"albums section, flag yes",
         2,
         true,
         "albums",
         {"IDS_REMOVE_ALBUM_FROM_LIBRARY_MESSAGE", "IDS_REMOVE_ALBUMS_FROM_LIBRARY_MESSAGE"},
         {"IDS_REMOVE_ALBUM", "IDS_REMOVE_ALBUMS"},
         {"IDS_REMOVE_ALBUM_INFORM", "IDS_REMOVE_ALBUMS_INFORM"}},
        {"album, delete",
         3,
         true,
         "delete",
         {deleteMessage[0], deleteMessage[1]},
         {"IDS_DELETE_PHOTO", "IDS_DELETE_PHOTOS"},
         {"IDS_CANNOT_UNDO", "IDS_CANNOT_UNDO"}},
        {"album, remove",
         3,
         false,
         "album",
         {"IDS_REMOVE_PHOTO_FROM_ALBUM_MESSAGE", "IDS_REMOVE_PHOTOS_FROM_ALBUM_MESSAGE"},
         {"IDS_REMOVE_PHOTO", "IDS_REMOVE_PHOTOS"},
         {"IDS_REMOVE_ALBUM_INFORM", "IDS_REMOVE_ALBUM_INFORM"}},
    };
    for (const Case &entry : cases) {
        for (int n = 1; n <= 2; ++n) {
            const QString m = QString::fromLatin1(entry.message[n - 1]);
            const QString b = QString::fromLatin1(entry.button[n - 1]);
            const QString i = QString::fromLatin1(entry.inform[n - 1]);
            const QString s = QString::fromLatin1(entry.setting);
            for (bool confirmed : {true, false}) {
                // Names come out like "favorites, remove, 2 selected, cancelled with the box on".
                // The source, number and answer are all in the name, so a failing row can be run
                // alone.
                const QString row = u"%1, %2 selected, %3 with the box on"_s.arg(
                    QLatin1StringView(entry.name), QString::number(n),
                    confirmed ? u"confirmed"_s : u"cancelled"_s);
                QTest::newRow(row.toUtf8().constData()) << entry.type << entry.removeFiles << n
                                                        << true << confirmed << s << m << b << i;
            }
            // With the question turned off there is nobody to say no, so these rows count as
            // confirmed and expect the work to be done at once.
            const QString row = u"%1, %2 selected, not asked"_s.arg(QLatin1StringView(entry.name),
                                                                    QString::number(n));
            QTest::newRow(row.toUtf8().constData())
                << entry.type << entry.removeFiles << n << false << true << s << m << b << i;
        }
    }
}

void TestISLibraryViewController::confirmation()
{
    QFETCH(int, type);
    QFETCH(bool, removeFiles);
    QFETCH(int, n);
    QFETCH(bool, asked);
    QFETCH(bool, confirmed);
    QFETCH(QString, setting);
    QFETCH(QString, message);
    QFETCH(QString, button);
    QFETCH(QString, inform);

    // Deletion for good, as it is without Recently Deleted.
    ISUserSetting::setKeepDeletedPhotos(false);
    // init() has turned the four questions on, so switching off this one also shows that each
    // source reads its own setting.
    if (!asked)
        setSetting(setting, false);
    makeView();
    // The albums section lists the 2 albums; the other sources used here hold the 3 photos.
    const int shown = type == ISLibraryLoader::AllAlbumsSource ? 2 : 3;
    QVERIFY(showSource(type, kTrip, shown));
    // For a single item the second row is taken, not the first, so that acting on the first row in
    // place of the selected one would be noticed.
    select(n == 1 ? QList<int>{1} : QList<int>{0, 1});
    // The identifiers are noted now because the selection is gone from the grid once its items are
    // deleted.
    const QStringList chosen = m_view->selectedMediaIDArray();
    QCOMPARE(chosen.size(), n);

    // Called directly and not through a command, because a command fixes the flag itself and could
    // not give combinations such as the albums section with the flag set.
    m_view->deleteSelection(m_view->libraryOutlineView()->selectedNode(), removeFiles);
    QMessageBox *box = m_view->confirmation();
    if (asked) {
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->text(), text(message));
        QCOMPARE(box->informativeText(), text(inform));
        // Return alone never deletes for good.
        QCOMPARE(box->defaultButton()->text(),
                 setting == "delete"_L1 ? qtTrId("IDS_CANCEL") : text(button));
        QCOMPARE(box->escapeButton()->text(), qtTrId("IDS_CANCEL"));
        QCOMPARE(box->buttons().size(), 2);
        QVERIFY(box->checkBox());
        QCOMPARE(box->checkBox()->text(), qtTrId("IDS_AC_DONTSHOWAGAIN"));
        QVERIFY(!box->checkBox()->isChecked());
        // Nothing is done while the question is open.
        QCOMPARE(m_view->mediaArrayController()->count(), shown);
        // Ticked before a yes and before a no, so that the cancelled rows can prove that the tick
        // alone changes no setting.
        box->checkBox()->setChecked(true);
        if (confirmed) {
            // The button is found by its wording because that is what differs between deleting and
            // removing. If no button carries the expected text the pointer stays null and the test
            // stops here.
            QAbstractButton *yes = nullptr;
            for (QAbstractButton *candidate : box->buttons())
                if (candidate->text() == text(button))
                    yes = candidate;
            QVERIFY(yes);
            yes->click();
        } else {
            QTest::keyClick(box, Qt::Key_Escape);
        }
        QVERIFY(!m_view->confirmation());
        // The box turns the question off only with a yes.
        QCOMPARE(settingValue(setting), !confirmed);
    } else {
        QVERIFY(!box);
        QVERIFY(!settingValue(setting));
    }

    const bool done = !asked || confirmed;
    // All photos knows no other removal than from the vault.
    const bool photosGo = done && (type == ISLibraryLoader::AllMediaSource ||
                                   (removeFiles && type != ISLibraryLoader::AllAlbumsSource));
    QTRY_VERIFY(batchesDone());
    // Lets the signals sent at the end of the batch be delivered, so that the counts below see the
    // view after its last update.
    QCoreApplication::processEvents();
    QCOMPARE(m_view->mediaArrayController()->count(), done ? shown - n : shown);
    for (const QString &id : chosen)
        QCOMPARE(m_view->mediaArrayController()->rowOfIdentifier(id) < 0, done);
    QCOMPARE(photoCount(), QString::number(photosGo ? 3 - n : 3));
    // Only here do albums themselves go: with one selected 2 - 1 = 1 is left. Taking photos out of
    // an album leaves both albums in place.
    const bool albumsGo = done && type == ISLibraryLoader::AllAlbumsSource;
    QCOMPARE(ISStoreTest::query(m_vault->storeFilePath(), u"SELECT COUNT(*) FROM ISAlbum"_s),
             QStringList{QString::number(albumsGo ? 2 - n : 2)});
}

void TestISLibraryViewController::deletingFromAllPhotos()
{
    // Both settings are needed for a direct deletion: without keeping there is no move to Recently
    // Deleted, and with the message off no question stands in between.
    ISUserSetting::setKeepDeletedPhotos(false);
    setSetting(u"delete"_s, false);
    makeView();
    const QString id = m_photos[1];
    // Read before the deletion, because the record that names the files goes with them. The row
    // holds the payload and the thumbnail, joined by |.
    const QStringList paths = ISStoreTest::query(
        m_vault->storeFilePath(),
        u"SELECT filePath, fileThumbnail FROM ISPhotoFile WHERE fileID = '%1'"_s.arg(id));
    QCOMPARE(paths.size(), 1);
    const QStringList files = inVault(paths[0].split(u'|'));
    for (const QString &file : files)
        QVERIFY(QFile::exists(file));

    select({m_view->mediaArrayController()->rowOfIdentifier(id)});
    m_view->deleteMedia();
    QTRY_VERIFY(batchesDone());
    for (const QString &file : files)
        QVERIFY(!QFile::exists(file));
    // The query orders by identifier, which need not be the order in which the photos were added,
    // so the expected list is sorted too.
    QStringList kept{m_photos[0], m_photos[2]};
    kept.sort();
    QCOMPARE(ISStoreTest::query(m_vault->storeFilePath(),
                                u"SELECT fileID FROM ISPhotoFile ORDER BY fileID"_s),
             kept);
    // The photo was in Trip from the start, so this shows that its membership goes with its
    // record.
    QCOMPARE(ISStoreTest::query(m_vault->storeFilePath(),
                                u"SELECT COUNT(*) FROM ISAlbumFile WHERE fileID = '%1'"_s.arg(id)),
             QStringList{u"0"_s});
    QCOMPARE(m_view->mediaArrayController()->count(), 2);
    QCOMPARE(m_view->mediaArrayController()->rowOfIdentifier(id), -1);
}

void TestISLibraryViewController::deleteMovesToRecentlyDeleted_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("command");
    // Favorites have a delete command of their own, as plain removal there means something else.
    // The three rows must nevertheless end in the same move.
    QTest::newRow("all photos, Delete") << 0 << int(ISMenuAction::Delete);
    QTest::newRow("favorites, Delete") << 1 << int(ISMenuAction::DeleteFromFavorite);
    QTest::newRow("album, Delete") << 3 << int(ISMenuAction::Delete);
}

void TestISLibraryViewController::deleteMovesToRecentlyDeleted()
{
    QFETCH(int, type);
    QFETCH(int, command);
    const QDateTime deletedAt(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // The lambda holds its own copy of the date, as it stays installed after this function has
    // returned, until the next init() takes it away.
    ISRecentlyDeleted::setClockForTesting([deletedAt] { return deletedAt; });
    makeView();
    // The section is in the sidebar only while it has something to show, so it must be absent
    // before the first deletion and present after it.
    QVERIFY(!m_view->libraryOutlineView()
                 ->sourceTreeController()
                 ->sectionIndex(MMChildNode::RecentlyDeleted)
                 .isValid());
    QVERIFY(showSource(type, kTrip, 3));
    const QString id = m_photos[1];
    select({m_view->mediaArrayController()->rowOfIdentifier(id)});
    // Triggered through the command centre, the way a menu item or button does it, so the choice
    // between asking and moving is tested too.
    m_view->commandCenter()->action(ISMenuAction(command))->trigger();
    // No question: it can be undone.
    QVERIFY(!m_view->confirmation());
    // Not awaited: the move writes a date to the store and has no files to work on, so no batch
    // may have been started.
    QVERIFY(batchesDone());
    QCOMPARE(m_view->mediaArrayController()->count(), 2);
    QCOMPARE(m_view->mediaArrayController()->rowOfIdentifier(id), -1);
    // The record and its files stay; only its deletion date is set.
    QCOMPARE(photoCount(), u"3"_s);
    // The query picks whichever records have a deletion date, so it does not assume which photo
    // was marked. The date is stored as milliseconds since 1970 in UTC, and the fixed clock makes
    // the expected number exact.
    QCOMPARE(ISStoreTest::query(
                 m_vault->storeFilePath(),
                 u"SELECT fileDeletionDate, filePath FROM ISPhotoFile WHERE fileDeletionDate "
                 u"IS NOT NULL"_s)
                 .value(0)
                 .section(u'|', 0, 0),
             QString::number(deletedAt.toMSecsSinceEpoch()));
    const QString payload = inVault(
        ISStoreTest::query(m_vault->storeFilePath(),
                           u"SELECT filePath FROM ISPhotoFile WHERE fileID = '%1'"_s.arg(id))
            .value(0));
    QVERIFY(QFile::exists(payload));

    // Recently Deleted shows below Favorites, with the photo and its days.
    const ISSourceTreeModel *model = m_view->libraryOutlineView()->sourceTreeController();
    const QModelIndex section = model->sectionIndex(MMChildNode::RecentlyDeleted);
    QVERIFY(section.isValid());
    QCOMPARE(section.row(), model->sectionIndex(MMChildNode::Favorites).row() + 1);
    QCOMPARE(section.data().toString(), qtTrId("IDS_RECENTLY_DELETED"));
    // Photos are kept for 30 days from deletion. Three days have passed, so 30 - 3 = 27 days must
    // be shown as left.
    ISRecentlyDeleted::setClockForTesting([deletedAt] { return deletedAt.addDays(3); });
    QVERIFY(showSource(ISLibraryLoader::RecentlyDeletedSource, QString(), 1));
    const ISMediaObject shown = m_view->mediaArrayController()->arrangedObject(0);
    QCOMPARE(shown.mediaID(), id);
    QCOMPARE(shown.mediaDesc(), qtTrId("IDS_DAYS_LEFT", 27));
}

void TestISLibraryViewController::restoreKeepsFavoriteAndAlbums()
{
    makeView();
    const QString id = m_photos[0];
    select({m_view->mediaArrayController()->rowOfIdentifier(id)});
    m_view->deleteMedia();
    // The deleted photo is the one item there, which is why row 0 can be selected without looking
    // it up.
    QVERIFY(showSource(ISLibraryLoader::RecentlyDeletedSource, QString(), 1));
    // Nothing but these two may act on a deleted photo.
    select({0});
    ISCommandCenter *commands = m_view->commandCenter();
    // Adding to an album is its albums' items, the menu item only opens them.
    const auto enabled = [this, commands](ISMenuAction command) {
        return command == ISMenuAction::AddToAlbum ? m_view->canAddToAlbum()
                                                   : commands->action(command)->isEnabled();
    };
    for (const ISMenuAction command :
         {ISMenuAction::OpenMediaObject, ISMenuAction::AddToFavorite, ISMenuAction::AddToAlbum,
          ISMenuAction::Export, ISMenuAction::Mail, ISMenuAction::PlaySlideshow})
        QVERIFY2(!enabled(command), qPrintable(QString::number(int(command))));
    QVERIFY(enabled(ISMenuAction::Restore));
    QVERIFY(enabled(ISMenuAction::DeleteNow));
    // The buttons say so too: Restore shows here only, Delete is Delete Now.
    auto *restoreButn = m_view->findChild<QToolButton *>(u"restoreButn"_s);
    auto *deleteButn = m_view->findChild<QToolButton *>(u"deleteButn"_s);
    QVERIFY(restoreButn && deleteButn);
    QVERIFY(restoreButn->isVisible());
    QVERIFY(restoreButn->isEnabled());
    QCOMPARE(deleteButn->toolTip(), qtTrId("IDS_DELETE_NOW"));
    QVERIFY(!m_view->findChild<QToolButton *>(u"favoritesButn"_s)->isVisible());

    commands->action(ISMenuAction::Restore)->trigger();
    // Checked without waiting: restoring clears a date in the store and touches no file, so the
    // grid is already empty when trigger() returns.
    QCOMPARE(m_view->mediaArrayController()->count(), 0);
    // Emptied, Recently Deleted goes, and All Photos is shown again.
    QVERIFY(!m_view->libraryOutlineView()
                 ->sourceTreeController()
                 ->sectionIndex(MMChildNode::RecentlyDeleted)
                 .isValid());
    QVERIFY(showSource(ISLibraryLoader::AllMediaSource, QString(), 3));
    QVERIFY(!restoreButn->isVisible());
    QCOMPARE(deleteButn->toolTip(), qtTrId("IDS_DELETE"));
    // The row reads "1|<null>": the rating is still 1 and the deletion date is cleared. This is
    // what brings the photo back into All Photos and Favorites below with no separate step.
    QCOMPARE(
        ISStoreTest::query(
            m_vault->storeFilePath(),
            u"SELECT fileRating, fileDeletionDate FROM ISPhotoFile WHERE fileID = '%1'"_s.arg(id)),
        QStringList{u"1|<null>"_s});
    QCOMPARE(membershipCount(kTrip), u"3"_s);
    QVERIFY(showSource(ISLibraryLoader::FavoritesSource, QString(), 3));
    QVERIFY(showSource(ISLibraryLoader::AlbumSource, kTrip, 3));
}

void TestISLibraryViewController::deleteNowAsksWithCancelAsDefault()
{
    makeView();
    const QString id = m_photos[2];
    // The paths are read while the record exists, and checked at the end to show that Delete Now
    // removes both files from the disk.
    const QStringList files = inVault(
        ISStoreTest::query(
            m_vault->storeFilePath(),
            u"SELECT filePath, fileThumbnail FROM ISPhotoFile WHERE fileID = '%1'"_s.arg(id))
            .value(0)
            .split(u'|'));
    QCOMPARE(files.size(), 2);
    select({m_view->mediaArrayController()->rowOfIdentifier(id)});
    m_view->deleteMedia();
    QVERIFY(showSource(ISLibraryLoader::RecentlyDeletedSource, QString(), 1));
    select({0});

    // Return takes the default answer, Cancel: nothing goes.
    m_view->commandCenter()->action(ISMenuAction::DeleteNow)->trigger();
    QMessageBox *box = m_view->confirmation();
    QVERIFY(box);
    QCOMPARE(box->informativeText(), qtTrId("IDS_CANNOT_UNDO"));
    QCOMPARE(box->defaultButton()->text(), qtTrId("IDS_CANCEL"));
    // Sent to the box itself and not to a button, so that the box has to choose its default
    // answer. Compare sidebarRemovesAnAlbum(), where nothing is deleted for good and Return means
    // yes.
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!m_view->confirmation());
    QVERIFY(batchesDone());
    // Still 3, as the count takes in the photo waiting in Recently Deleted.
    QCOMPARE(photoCount(), u"3"_s);

    // The Delete key in Recently Deleted is Delete Now.
    QTest::keyClick(m_view->browserView(), Qt::Key_Delete);
    box = m_view->confirmation();
    QVERIFY(box);
    QCOMPARE(box->defaultButton()->text(), qtTrId("IDS_CANCEL"));
    QAbstractButton *yes = nullptr;
    for (QAbstractButton *candidate : box->buttons())
        if (candidate->text() == qtTrId("IDS_DELETE_PHOTO"))
            yes = candidate;
    QVERIFY(yes);
    yes->click();
    QTRY_VERIFY(batchesDone());
    QCOMPARE(photoCount(), u"2"_s);
    for (const QString &file : files)
        QVERIFY(!QFile::exists(file));
    // Emptied, Recently Deleted goes, and All Photos shows.
    QTRY_VERIFY(!m_view->libraryOutlineView()
                     ->sourceTreeController()
                     ->sectionIndex(MMChildNode::RecentlyDeleted)
                     .isValid());
    QVERIFY(showSource(ISLibraryLoader::AllMediaSource, QString(), 2));
}

void TestISLibraryViewController::expiredPhotosLeaveAtUnlock()
{
    // The first photo is deleted on day 0 and the second on day 10. On day 29 neither has had its
    // 30 days; on day 30 the first has, while the second has had just 20.
    const QDateTime start(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);
    ISRecentlyDeleted::setClockForTesting([start] { return start; });
    makeView();
    select({m_view->mediaArrayController()->rowOfIdentifier(m_photos[0])});
    m_view->deleteMedia();
    ISRecentlyDeleted::setClockForTesting([start] { return start.addDays(10); });
    select({m_view->mediaArrayController()->rowOfIdentifier(m_photos[1])});
    m_view->deleteMedia();
    const QString expiring =
        inVault(ISStoreTest::query(
                    m_vault->storeFilePath(),
                    u"SELECT filePath FROM ISPhotoFile WHERE fileID = '%1'"_s.arg(m_photos[0]))
                    .value(0));

    // A day before the first one's end: nothing is due.
    ISRecentlyDeleted::setClockForTesting([start] { return start.addDays(29); });
    // Called directly to play an unlock, which is when photos past their time are looked for.
    // Moving the clock alone removes nothing.
    m_view->vaultDidUnlock();
    QVERIFY(batchesDone());
    QCOMPARE(photoCount(), u"3"_s);

    // Thirty days after: the first goes, in the background, with no sheet; the second stays.
    ISRecentlyDeleted::setClockForTesting([start] { return start.addDays(30); });
    m_view->vaultDidUnlock();
    // The batch is already listed when the call returns, so it can be caught before it ends. It
    // has no modal window, because nobody asked for this deletion and it must not hold up the
    // library.
    QCOMPARE(m_view->batchProcessControllers().size(), 1);
    QVERIFY(!m_view->batchProcessControllers().constFirst()->modalWindow());
    QTRY_VERIFY(batchesDone());
    QCOMPARE(
        ISStoreTest::query(m_vault->storeFilePath(),
                           u"SELECT fileID FROM ISPhotoFile WHERE fileDeletionDate IS NOT NULL"_s),
        QStringList{m_photos[1]});
    QCOMPARE(photoCount(), u"2"_s);
    QVERIFY(!QFile::exists(expiring));
    // The second photo is still kept, so the section must stay although a photo has just left it.
    QVERIFY(m_view->libraryOutlineView()
                ->sourceTreeController()
                ->sectionIndex(MMChildNode::RecentlyDeleted)
                .isValid());
}

void TestISLibraryViewController::recentlyDeletedIsOutOfEverySource()
{
    makeView();
    select({m_view->mediaArrayController()->rowOfIdentifier(m_photos[0])});
    m_view->deleteMedia();
    // The deleted photo was a favorite and a member of Trip, and its rating and membership are not
    // removed. Both sources must therefore leave it out by its deletion date: 3 - 1 = 2.
    QVERIFY(showSource(ISLibraryLoader::FavoritesSource, QString(), 2));
    QVERIFY(showSource(ISLibraryLoader::AlbumSource, kTrip, 2));
    // The album counts only the photos in the library.
    QVERIFY(showSource(ISLibraryLoader::AllAlbumsSource, QString(), 2));
    QVERIFY(showSource(ISLibraryLoader::AllMediaSource, QString(), 2));
    // The search looks only in what the source shows.
    m_view->searchMedia(u"a.jpg"_s);
    // a.jpg is the photo deleted above, so finding nothing shows that the search does not reach
    // into Recently Deleted. Clearing the search brings back the two photos that are left.
    QCOMPARE(m_view->mediaArrayController()->count(), 0);
    m_view->searchMedia(QString());
    // The slideshow plays what the grid holds.
    QCOMPARE(m_view->mediaArrayController()->arrangedObjects().size(), 2);
}

void TestISLibraryViewController::oldPhotosGainTheirDatesAfterUnlock()
{
    // b.jpg's payload turns out to hold the date it was taken.
    const QString payload =
        inVault(ISStoreTest::query(
                    m_vault->storeFilePath(),
                    u"SELECT filePath FROM ISPhotoFile WHERE fileID = '%1'"_s.arg(m_photos[1]))
                    .value(0));
    QString error;
    // Written straight into the payload file, behind the store's back, so the record has no date
    // while the picture has one. Must come before vaultDidUnlock(), which starts the pass that
    // reads it.
    QVERIFY(ISMediaCipher::encipherOlderDataToFile(
        ISCameraFixture::jpegWithExif(QImage(8, 8, QImage::Format_RGB32),
                                      ISCameraFixture::exifBlock("2019:05:06 14:03:00", "+09:00")),
        payload, &error));
    makeView();
    ISMediaArrayController *media = m_view->mediaArrayController();
    // Sorting by date is set before the pass runs, so the test also sees that a date found later
    // moves its photo to the right row.
    media->setSortMode(ISMediaArrayController::SortByDate);
    m_view->vaultDidUnlock();
    // The pass works in the background: it must be running when the call returns, and the test
    // then waits for its end.
    QVERIFY(m_view->captureDatePass()->isRunning());
    // The library is usable meanwhile.
    QVERIFY(m_view->isEnabled());
    QTRY_VERIFY(!m_view->captureDatePass()->isRunning());
    // The picture says 14:03 with an offset of +09:00, which is 05:03 in UTC. The stored moment is
    // the UTC one, while the text under the photo is made from the camera's own 14:03.
    const QDateTime taken(QDate(2019, 5, 6), QTime(5, 3), Qt::UTC);
    const int row = media->rowOfIdentifier(m_photos[1]);
    QCOMPARE(media->arrangedObject(row).mediaModificationDate(), taken);
    QCOMPARE(media->arrangedObject(row).mediaDesc(),
             ISDateFormatter::mediumDateString(QDateTime(QDate(2019, 5, 6), QTime(14, 3))));
    // The others have no date at all: the one dated now comes first in date order.
    QCOMPARE(row, 0);
    // Also the photos in which no date was found have a value now. NULL stands for a photo not yet
    // looked at, and the pass must leave none of those behind.
    QCOMPARE(
        ISStoreTest::query(m_vault->storeFilePath(),
                           u"SELECT count(*) FROM ISPhotoFile WHERE fileCaptureDate IS NULL"_s),
        QStringList{u"0"_s});
}

void TestISLibraryViewController::removingFromFavoritesKeepsThePhoto()
{
    setSetting(u"favorites"_s, false);
    makeView();
    QVERIFY(showSource(ISLibraryLoader::FavoritesSource, QString(), 3));
    const QString id = m_photos[0];
    select({m_view->mediaArrayController()->rowOfIdentifier(id)});
    // The photo leaves the grid because the source shown is Favorites.
    // favoriteMarkFollowsAddAndRemove() does the same from All Photos and an album, where it has
    // to stay.
    m_view->removeFromFavorite();
    QCOMPARE(m_view->mediaArrayController()->count(), 2);
    QCOMPARE(m_view->mediaArrayController()->rowOfIdentifier(id), -1);
    QVERIFY(batchesDone());
    QCOMPARE(
        ISStoreTest::query(m_vault->storeFilePath(),
                           u"SELECT fileRating FROM ISPhotoFile WHERE fileID = '%1'"_s.arg(id)),
        QStringList{u"0"_s});
    QCOMPARE(photoCount(), u"3"_s);
    QVERIFY(showSource(ISLibraryLoader::AllMediaSource, QString(), 3));
}

void TestISLibraryViewController::removingFromAnAlbum_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("the store removes") << false;
    QTest::newRow("the store refuses") << true;
}

void TestISLibraryViewController::removingFromAnAlbum()
{
    QFETCH(bool, refused);
    setSetting(u"album"_s, false);
    // The trigger makes SQLite abort each DELETE on the table while reading goes on as before. The
    // view loads normally and is refused just when it tries to save, which is the case the alert
    // is for.
    if (refused)
        QVERIFY(ISStoreTest::exec(m_vault->storeFilePath(),
                                  u"CREATE TRIGGER keep BEFORE DELETE ON ISAlbumFile BEGIN "
                                  u"SELECT RAISE(ABORT, 'kept'); END;"_s));
    makeView();
    QVERIFY(showSource(ISLibraryLoader::AlbumSource, kTrip, 3));
    // Two rows that are not neighbours, so the removal has to handle a broken selection. When it
    // works 3 - 2 = 1 photo is left, both in the grid and in the store.
    select({0, 2});
    m_view->removeFromAlbum();
    QVERIFY(batchesDone());
    QCOMPARE(m_view->mediaArrayController()->count(), refused ? 3 : 1);
    QCOMPARE(membershipCount(kTrip), refused ? u"3"_s : u"1"_s);
    QCOMPARE(refusalShown(), refused);
    // The photos stay in the vault either way.
    QCOMPARE(photoCount(), u"3"_s);
}

void TestISLibraryViewController::removingAlbums_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("the store removes") << false;
    QTest::newRow("the store refuses") << true;
}

void TestISLibraryViewController::removingAlbums()
{
    QFETCH(bool, refused);
    setSetting(u"albums"_s, false);
    // This time the table of albums refuses, not the table of memberships.
    if (refused)
        QVERIFY(ISStoreTest::exec(m_vault->storeFilePath(),
                                  u"CREATE TRIGGER keep BEFORE DELETE ON ISAlbum BEGIN "
                                  u"SELECT RAISE(ABORT, 'kept'); END;"_s));
    makeView();
    QVERIFY(showSource(ISLibraryLoader::AllAlbumsSource, QString(), 2));
    const ISSourceTreeModel *model = m_view->libraryOutlineView()->sourceTreeController();
    m_view->libraryOutlineView()->expand(model->sectionIndex(MMChildNode::AlbumsSection));
    // Both nodes are seen in the sidebar first. Without that, their absence after the removal
    // would prove nothing.
    QVERIFY(model->albumIndex(kTrip).isValid());
    QVERIFY(model->albumIndex(kBeach).isValid());
    select({0, 1});
    m_view->deleteMedia();
    QVERIFY(batchesDone());
    // Only what the store removed leaves the grid and the sidebar.
    QCOMPARE(m_view->mediaArrayController()->count(), refused ? 2 : 0);
    QCOMPARE(model->albumIndex(kTrip).isValid(), refused);
    QCOMPARE(model->albumIndex(kBeach).isValid(), refused);
    QCOMPARE(refusalShown(), refused);
    QCOMPARE(ISStoreTest::query(m_vault->storeFilePath(), u"SELECT COUNT(*) FROM ISAlbum"_s),
             QStringList{refused ? u"2"_s : u"0"_s});
    // Memberships go with their album or not at all: "0" when it was removed, but still "3" when
    // the store refused, so that a refused removal does not leave an emptied album.
    QCOMPARE(membershipCount(kTrip), refused ? u"3"_s : u"0"_s);
    QCOMPARE(photoCount(), u"3"_s);
    QVERIFY(showSource(ISLibraryLoader::AllMediaSource, QString(), 3));
}

void TestISLibraryViewController::finishedDeletionRemovesWhatWasDeleted_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("a photo the vault cannot delete") << u"gone"_s;
    QTest::newRow("selection moved during a one-photo deletion") << u"moved"_s;
    QTest::newRow("the files cannot be journalled") << u"unjournalled"_s;
}

void TestISLibraryViewController::finishedDeletionRemovesWhatWasDeleted()
{
    QFETCH(QString, scenario);
    ISUserSetting::setKeepDeletedPhotos(false);
    setSetting(u"delete"_s, false);
    makeView();
    ISMediaArrayController *media = m_view->mediaArrayController();
    if (scenario == "gone"_L1) {
        // Its record went behind the library's back: the deletion finds nothing to delete.
        QVERIFY(
            ISStoreTest::exec(m_vault->storeFilePath(),
                              u"DELETE FROM ISPhotoFile WHERE fileID = '%1'"_s.arg(m_photos[1])));
        select({0, 1});
        m_view->deleteMedia();
        QTRY_VERIFY(batchesDone());
        QCOMPARE(media->rowOfIdentifier(m_photos[0]), -1);
        QVERIFY(media->rowOfIdentifier(m_photos[1]) >= 0);
        QVERIFY(media->rowOfIdentifier(m_photos[2]) >= 0);
        // Of 3 records one was removed by the query above and one by the deletion, so 1 is left.
        QCOMPARE(photoCount(), u"1"_s);
    } else if (scenario == "unjournalled"_L1) {
        // A file where the journals go: nothing is deleted, and the user is told.
        const QString journals =
            QDir(ISUserManager::databaseFilesDirectory()).filePath(u"import-journal"_s);
        QDir(journals).removeRecursively();
        QFile blocker(journals);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        select({0});
        m_view->deleteMedia();
        QTRY_VERIFY(batchesDone());
        // Doubles as a check that the file was still in the way during the deletion, and clears
        // the path for the tests that follow.
        QVERIFY(QFile::remove(journals));
        QVERIFY(media->rowOfIdentifier(m_photos[0]) >= 0);
        QCOMPARE(photoCount(), u"3"_s);
        auto *alert = m_host->findChild<QMessageBox *>(u"libraryAlert"_s);
        QVERIFY(alert);
        QCOMPARE(alert->text(), qtTrId("IDS_DELETE_PHOTOS_FAILED"));
        QVERIFY(!alert->informativeText().isEmpty());
    } else {
        select({0});
        m_view->deleteMedia();
        // No progress sheet holds the window: the user selects another photo meanwhile.
        QVERIFY(!batchesDone());
        select({2});
        QTRY_VERIFY(batchesDone());
        QCOMPARE(media->rowOfIdentifier(m_photos[0]), -1);
        QVERIFY(media->rowOfIdentifier(m_photos[1]) >= 0);
        QVERIFY(media->rowOfIdentifier(m_photos[2]) >= 0);
        // c.jpg was selected as row 2 and is row 1 once a.jpg has gone. The selection has to stay
        // with the photo, not with the row number, and the finished batch must remove what it
        // deleted, not what is selected by then.
        QCOMPARE(m_view->selectedMediaIDArray(), QStringList{m_photos[2]});
        QCOMPARE(photoCount(), u"2"_s);
    }
}

void TestISLibraryViewController::newAlbum_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("refused");
    // With selected photos the New Album command puts them into the album; the sidebar's button
    // ignores them. The last row uses the same selection as the first to show that difference.
    QTest::addColumn<bool>("fromSidebar"); // the albums row's add button
    QTest::newRow("all photos, three selected") << 0 << false << false;
    QTest::newRow("favorites, three selected") << 1 << false << false;
    QTest::newRow("albums section") << 2 << false << false;
    QTest::newRow("all photos, the store refuses") << 0 << true << false;
    QTest::newRow("albums section, the store refuses") << 2 << true << false;
    QTest::newRow("all photos, three selected, sidebar's add button") << 0 << false << true;
}

void TestISLibraryViewController::newAlbum()
{
    QFETCH(int, type);
    QFETCH(bool, refused);
    QFETCH(bool, fromSidebar);
    makeView();
    const int shown = type == ISLibraryLoader::AllAlbumsSource ? 2 : 3;
    QVERIFY(showSource(type, QString(), shown));
    if (type != ISLibraryLoader::AllAlbumsSource)
        select({0, 1, 2});
    const QStringList chosen = m_view->mediaArrayController()->selectedIdentifiers();
    // Installed after init() has added its two albums, which this trigger would have refused as
    // well.
    if (refused)
        QVERIFY(ISStoreTest::exec(m_vault->storeFilePath(),
                                  u"CREATE TRIGGER keep BEFORE INSERT ON ISAlbum BEGIN "
                                  u"SELECT RAISE(ABORT, 'kept'); END;"_s));
    const ISSourceTreeModel *model = m_view->libraryOutlineView()->sourceTreeController();
    const QModelIndex section = model->sectionIndex(MMChildNode::AlbumsSection);
    // Counted before, so a refused album can be shown to have left no node behind.
    const int nodes = model->rowCount(section);

    if (fromSidebar)
        m_view->libraryOutlineView()->newAlbum();
    else
        m_view->newAlbum(nullptr);
    ISNewAlbumWindowController *sheet = m_view->albumWindowController();
    QVERIFY(sheet);
    // The Return key sent below must reach a window that is really up, so the sheet is awaited
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    sheet->albumField()->setText(u"Holiday"_s);
    QTest::keyClick(sheet, Qt::Key_Return);
    QVERIFY(!m_view->albumWindowController());

    const QStringList stored = ISStoreTest::query(
        m_vault->storeFilePath(), u"SELECT albumID FROM ISAlbum WHERE albumName = 'Holiday'"_s);
    QCOMPARE(refusalShown(), refused);
    if (refused) {
        QVERIFY(stored.isEmpty());
        QCOMPARE(model->rowCount(section), nodes);
        QCOMPARE(m_view->mediaArrayController()->count(), shown);
        return;
    }
    QCOMPARE(stored.size(), 1);
    const QString &albumID = stored[0];
    QVERIFY(model->albumIndex(albumID).isValid());
    QCOMPARE(model->albumIndex(albumID).data().toString(), u"Holiday"_s);
    if (type == ISLibraryLoader::AllAlbumsSource) {
        QCOMPARE(membershipCount(albumID), u"0"_s);
        ISMediaArrayController *media = m_view->mediaArrayController();
        // The two albums of init() and the new one. In this source the album joins the grid as an
        // item and must look like a loaded one, with its type, name, photo count of 0 and date.
        QCOMPARE(media->count(), 3);
        const int row = media->rowOfIdentifier(albumID);
        QVERIFY(row >= 0);
        const ISMediaObject &item = media->arrangedObject(row);
        QCOMPARE(item.mediaType(), int(ISMediaObject::AlbumMedia));
        QCOMPARE(item.mediaName(), u"Holiday"_s);
        QCOMPARE(item.mediaDesc(), ISMediaObject::photoCountText(0));
        QVERIFY(item.mediaModificationDate().isValid());
    } else {
        // The add button makes an empty album and leaves the grid's choice as it was.
        QCOMPARE(membershipCount(albumID), fromSidebar ? u"0"_s : u"3"_s);
        QCOMPARE(m_view->mediaArrayController()->count(), 3);
        QCOMPARE(m_view->mediaArrayController()->selectedIdentifiers(), chosen);
    }
}

void TestISLibraryViewController::sidebarRemovesAnAlbum_data()
{
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed with the box on") << true << true;
    QTest::newRow("cancelled with the box on") << true << false;
    QTest::newRow("not asked") << false << true;
}

void TestISLibraryViewController::sidebarRemovesAnAlbum()
{
    QFETCH(bool, asked);
    QFETCH(bool, confirmed);
    // When the question is off the table still says confirmed, as the removal goes ahead.
    setSetting(u"albums"_s, asked);
    makeView();
    QVERIFY(showSource(ISLibraryLoader::AlbumSource, kTrip, 3));
    ISLibraryOutlineView *sidebar = m_view->libraryOutlineView();
    // Acts on the node selected in the sidebar, here Trip. The grid's selection plays no part.
    sidebar->removeNode();
    if (asked) {
        QMessageBox *box = m_view->confirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), qtTrId("IDS_REMOVE_ALBUM_FROM_LIBRARY_MESSAGE"));
        // The default is the removal and not Cancel, because the photos stay in the vault. This is
        // why Return confirms below.
        QCOMPARE(box->defaultButton()->text(), qtTrId("IDS_REMOVE_ALBUM"));
        QCOMPARE(box->informativeText(), qtTrId("IDS_REMOVE_ALBUM_INFORM"));
        // The node stays while the user decides.
        QVERIFY(sidebar->sourceTreeController()->albumIndex(kTrip).isValid());
        box->checkBox()->setChecked(true);
        QTest::keyClick(box, confirmed ? Qt::Key_Return : Qt::Key_Escape);
        QCOMPARE(ISUserSetting::isShowRemoveAlbumMessage(), !confirmed);
    }
    // Checked straight away: the removal is done in the store with no batch to wait for.
    QCOMPARE(sidebar->sourceTreeController()->albumIndex(kTrip).isValid(), !confirmed);
    QCOMPARE(ISStoreTest::query(m_vault->storeFilePath(),
                                u"SELECT COUNT(*) FROM ISAlbum WHERE albumID = '%1'"_s.arg(kTrip)),
             QStringList{confirmed ? u"0"_s : u"1"_s});
    QCOMPARE(photoCount(), u"3"_s);
    if (confirmed) {
        // Another source is shown in its place: the next album.
        QVERIFY(showSource(ISLibraryLoader::AlbumSource, kBeach, 0));
    }
}

void TestISLibraryViewController::favoritesAndAlbumsLeaveTheGrid()
{
    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    // Done before the view loads, so no photo starts as a favorite and exactly the two selected
    // ones can become favorites.
    QVERIFY(center->setRating(m_photos, 0, m_vault->main()));
    makeView();
    select({0, 2});
    m_view->addToFavorite();
    QCOMPARE(m_view->mediaArrayController()->count(), 3);
    QCOMPARE(m_view->selectedMediaIDArray().size(), 2);
    QCOMPARE(ISStoreTest::query(m_vault->storeFilePath(),
                                u"SELECT COUNT(*) FROM ISPhotoFile WHERE fileRating = 1"_s),
             QStringList{u"2"_s});

    // Stands for an item of the album submenu: the action's command says what to do and its data
    // says which album. addToAlbum() takes the album from that data, not from the item's text,
    // which is left empty here.
    QAction item;
    ISMenuActions::setMenuAction(&item, ISMenuAction::AddToAlbum);
    item.setData(kBeach);
    m_view->addToAlbum(&item);
    // Joining an album or Favorites must not take a photo out of the source that is shown, so the
    // grid keeps its 3.
    QCOMPARE(m_view->mediaArrayController()->count(), 3);
    QCOMPARE(membershipCount(kBeach), u"2"_s);
    QVERIFY(showSource(ISLibraryLoader::FavoritesSource, QString(), 2));
}

void TestISLibraryViewController::favoritesItemFollowsTheSelection_data()
{
    QTest::addColumn<int>("type");
    // These numbers and those in the next column are positions in m_photos; the test turns them
    // into rows, so the table does not depend on how a source is sorted.
    QTest::addColumn<QList<int>>("favorites"); // of a.jpg, b.jpg, c.jpg
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("offered"); // empty: neither item

    // The rule behind the rows: Remove is offered when at least one photo is selected and each
    // selected one is a favorite, Add otherwise. With nothing selected Add is there but disabled,
    // and Recently Deleted has neither.
    const QString add = u"IDS_ADD_TO_FAVORITES"_s;
    const QString remove = u"IDS_REMOVE_FROM_FAVORITES"_s;
    const int all = ISLibraryLoader::AllMediaSource;
    const int album = ISLibraryLoader::AlbumSource;
    QTest::newRow("all photos, nothing selected")
        << all << QList<int>{0, 1, 2} << QList<int>{} << add;
    QTest::newRow("all photos, a favorite") << all << QList<int>{0} << QList<int>{0} << remove;
    QTest::newRow("all photos, another photo") << all << QList<int>{0} << QList<int>{1} << add;
    QTest::newRow("all photos, a favorite and another")
        << all << QList<int>{0} << QList<int>{0, 1} << add;
    QTest::newRow("all photos, every one a favorite")
        << all << QList<int>{0, 1, 2} << QList<int>{0, 1, 2} << remove;
    QTest::newRow("album, a favorite") << album << QList<int>{1} << QList<int>{1} << remove;
    QTest::newRow("album, a favorite and another")
        << album << QList<int>{1} << QList<int>{1, 2} << add;
    QTest::newRow("favorites") << int(ISLibraryLoader::FavoritesSource) << QList<int>{0, 1}
                               << QList<int>{0} << remove;
    QTest::newRow("recently deleted, a favorite")
        << int(ISLibraryLoader::RecentlyDeletedSource) << QList<int>{0, 1, 2} << QList<int>{0}
        << QString();
}

void TestISLibraryViewController::favoritesItemFollowsTheSelection()
{
    QFETCH(int, type);
    QFETCH(QList<int>, favorites);
    QFETCH(QList<int>, selected);
    QFETCH(QString, offered);

    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    // Takes back the ratings of init(), then marks just the photos the row names as favorites.
    QVERIFY(center->setRating(m_photos, 0, m_vault->main()));
    QStringList favoriteIDs;
    for (int photo : favorites)
        favoriteIDs.append(m_photos.at(photo));
    QVERIFY(center->setRating(favoriteIDs, 1, m_vault->main()));
    makeView();
    int shown = 3;
    // Recently Deleted holds nothing yet, so a.jpg is put there first. Rows for this source can
    // therefore select photo 0 alone.
    if (type == ISLibraryLoader::RecentlyDeletedSource) {
        select({m_view->mediaArrayController()->rowOfIdentifier(m_photos[0])});
        m_view->deleteMedia();
        shown = 1;
    } else if (type == ISLibraryLoader::FavoritesSource) {
        shown = int(favorites.size());
    }
    QVERIFY(showSource(type, kTrip, shown));
    QList<int> rows;
    for (int photo : selected)
        rows.append(m_view->mediaArrayController()->rowOfIdentifier(m_photos.at(photo)));
    select(rows);

    std::unique_ptr<QMenu> menu(m_view->itemContextMenu(type, kTrip, nullptr));
    const QStringList entries = describe(menu.get());
    // Both keys are tested against the menu, so having the two items at once fails as surely as
    // having the wrong one.
    for (const QString &key : {u"IDS_ADD_TO_FAVORITES"_s, u"IDS_REMOVE_FROM_FAVORITES"_s})
        QCOMPARE(entries.contains(text(key)), key == offered);
    const QList<QAction *> items = menu->actions();
    for (const QAction *item : items) {
        if (offered.isEmpty() || item->text() != text(offered))
            continue;
        // The text is not enough: an item that reads Remove but still carries the Add command
        // would do the wrong thing.
        QCOMPARE(ISMenuActions::menuAction(item), offered == u"IDS_ADD_TO_FAVORITES"_s
                                                      ? ISMenuAction::AddToFavorite
                                                      : ISMenuAction::RemoveFromFavorite);
        QCOMPARE(item->isEnabled(), !selected.isEmpty());
    }
}

void TestISLibraryViewController::favoriteMarkFollowsAddAndRemove_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("asked");

    QTest::newRow("all photos") << int(ISLibraryLoader::AllMediaSource) << false;
    QTest::newRow("all photos, asked") << int(ISLibraryLoader::AllMediaSource) << true;
    QTest::newRow("album") << int(ISLibraryLoader::AlbumSource) << false;
}

void TestISLibraryViewController::favoriteMarkFollowsAddAndRemove()
{
    QFETCH(int, type);
    QFETCH(bool, asked);

    setSetting(u"favorites"_s, asked);
    QVERIFY(ISDataCenter::sharedISDataCenter()->setRating(m_photos, 0, m_vault->main()));
    makeView();
    QVERIFY(showSource(type, kTrip, 3));
    ISMediaArrayController *media = m_view->mediaArrayController();
    const QString id = m_photos[1];
    // Returns a copy of the item, looked up anew. It has to be called again after each change, as
    // a copy kept from before would go on showing the old mark.
    const auto item = [media, &id] { return media->arrangedObject(media->rowOfIdentifier(id)); };
    const auto rating = [this, &id] {
        return ISStoreTest::query(
                   m_vault->storeFilePath(),
                   u"SELECT fileRating FROM ISPhotoFile WHERE fileID = '%1'"_s.arg(id))
            .value(0);
    };
    QVERIFY(!item().mediaFavorite());
    // Checked before anything changes, so a later heart can be put down to addToFavorite() and not
    // to something light that was in that place all along.
    QVERIFY(!heartShown(id));
    select({media->rowOfIdentifier(id)});

    m_view->addToFavorite();
    QCOMPARE(rating(), u"1"_s);
    QVERIFY(item().mediaFavorite());
    QVERIFY(heartShown(id));
    // A photo that was not selected must stay without a heart, or the mark would be following the
    // grid and not the photo.
    QVERIFY(!heartShown(m_photos[0]));

    // The menu now offers the way back, which keeps the photo where it is.
    std::unique_ptr<QMenu> menu(m_view->itemContextMenu(type, kTrip, nullptr));
    QAction *remove = nullptr;
    for (QAction *candidate : menu->actions())
        if (ISMenuActions::menuAction(candidate) == ISMenuAction::RemoveFromFavorite)
            remove = candidate;
    QVERIFY(remove);
    QVERIFY(remove->isEnabled());
    remove->trigger();
    if (asked) {
        QMessageBox *box = m_view->confirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), text(u"IDS_REMOVE_PHOTO_FROM_FAVORITES_MESSAGE"_s));
        QCOMPARE(box->informativeText(), text(u"IDS_REMOVE_PHOTO_FAVORITES_INFORM"_s));
        // Nothing changes while it is open.
        QVERIFY(item().mediaFavorite());
        QAbstractButton *yes = nullptr;
        for (QAbstractButton *candidate : box->buttons())
            if (candidate->text() == text(u"IDS_REMOVE_PHOTO"_s))
                yes = candidate;
        QVERIFY(yes);
        // From here on both variants must end alike: rating 0, no heart, and the photo still in
        // its row and selected, since neither All Photos nor an album depends on the rating.
        yes->click();
    } else {
        QVERIFY(!m_view->confirmation());
    }
    QCOMPARE(rating(), u"0"_s);
    QVERIFY(!item().mediaFavorite());
    QVERIFY(!heartShown(id));
    QCOMPARE(media->count(), 3);
    QCOMPARE(m_view->selectedMediaIDArray(), QStringList{id});
    QVERIFY(batchesDone());
    QCOMPARE(photoCount(), u"3"_s);
    QCOMPARE(membershipCount(kTrip), u"3"_s);
}

void TestISLibraryViewController::contextMenus_data()
{
    // Tells a click on empty space from one on a photo. The empty space offers what needs no
    // selection: the order, or New Album where albums are shown.
    QTest::addColumn<bool>("background");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("entries");

    const QString open = u"IDS_OPEN"_s;
    const QString albums = u"IDS_ADD_TO_ALBUM>"_s;
    const QString order = u"IDS_ORDER_BY>"_s;
    const QString sep = u"-"_s;
    // Add to Favorites is expected although the three photos are favorites: contextMenus() selects
    // nothing, and without a selection the menu offers Add.
    QTest::newRow("all photos") << false << 0 << QStringList{open,   sep,
                                                             albums, u"IDS_ADD_TO_FAVORITES"_s,
                                                             sep,    u"IDS_DELETE"_s,
                                                             sep,    order};
    QTest::newRow("favorites")
        << false << 1
        << QStringList{
               open, sep,  albums, sep, u"IDS_REMOVE_FROM_FAVORITES"_s, sep, u"IDS_DELETE"_s,
               sep,  order};
    QTest::newRow("albums section") << false << 2 << QStringList{u"IDS_DELETE"_s};
    QTest::newRow("one album") << false << 3 << QStringList{open,   sep,
                                                            albums, u"IDS_REMOVE_FROM_ALBUM"_s,
                                                            sep,    u"IDS_ADD_TO_FAVORITES"_s,
                                                            sep,    u"IDS_DELETE"_s,
                                                            sep,    order};
    // 7 is not one of the sources used in these tests. Such a number must give an empty menu, not
    // one borrowed from another source.
    QTest::newRow("other") << false << 7 << QStringList();
    QTest::newRow("background, all photos") << true << 0 << QStringList{order};
    QTest::newRow("background, favorites") << true << 1 << QStringList{order};
    QTest::newRow("background, albums section") << true << 2 << QStringList{u"IDS_NEW_ALBUM"_s};
    QTest::newRow("background, one album") << true << 3 << QStringList{order};
    QTest::newRow("background, other") << true << 7 << QStringList();
}

void TestISLibraryViewController::contextMenus()
{
    QFETCH(bool, background);
    QFETCH(int, type);
    QFETCH(QStringList, entries);
    makeView();
    std::unique_ptr<QMenu> menu(background ? m_view->backgroundContextMenu(type, nullptr)
                                           : m_view->itemContextMenu(type, kTrip, nullptr));
    QCOMPARE(describe(menu.get()), expectedMenu(entries));

    // The commands act on this view: the delete item of a source is the command that source
    // deletes with.
    const QList<QAction *> items = menu->actions();
    for (const QAction *item : items) {
        if (item->text() != qtTrId("IDS_DELETE"))
            continue;
        // One label, three commands: in Favorites it is that source's own delete, in the albums
        // section it removes albums, elsewhere it deletes photos. An item with the right text and
        // the wrong command would pass the comparison above.
        const ISMenuAction expected = type == 1   ? ISMenuAction::DeleteFromFavorite
                                      : type == 2 ? ISMenuAction::DeleteAlbum
                                                  : ISMenuAction::Delete;
        QCOMPARE(ISMenuActions::menuAction(item), expected);
    }
}

void TestISLibraryViewController::albumSubmenu_data()
{
    QTest::addColumn<bool>("onlyTrip");
    QTest::addColumn<QString>("excluded");
    QTest::addColumn<bool>("mainMenu");
    QTest::addColumn<QStringList>("entries");

    // Albums come in the order they were added, Trip before Beach. New Album follows after a
    // separator, except in the main menu, where it is left out. With no album to list the
    // separator goes too, so no menu starts with one.
    QTest::newRow("every album") << false << QString() << false
                                 << QStringList{u"Trip"_s, u"Beach"_s, u"-"_s, u"IDS_NEW_ALBUM"_s};
    QTest::newRow("without the album shown")
        << false << kTrip << false << QStringList{u"Beach"_s, u"-"_s, u"IDS_NEW_ALBUM"_s};
    QTest::newRow("no other album") << true << kTrip << false << QStringList{u"IDS_NEW_ALBUM"_s};
    QTest::newRow("main menu") << false << QString() << true << QStringList{u"Trip"_s, u"Beach"_s};
    QTest::newRow("main menu, no other album") << true << kTrip << true << QStringList();
}

void TestISLibraryViewController::albumSubmenu()
{
    QFETCH(bool, onlyTrip);
    QFETCH(QString, excluded);
    QFETCH(bool, mainMenu);
    QFETCH(QStringList, entries);
    // Done before the view is made, so the menu is built from a catalogue that has just Trip.
    if (onlyTrip)
        QVERIFY(ISDataCenter::sharedISDataCenter()->removeAlbum({kBeach}, m_vault->main()));
    makeView();
    std::unique_ptr<QMenu> menu(m_view->albumMenu(excluded, mainMenu, nullptr));
    QCOMPARE(describe(menu.get()), expectedMenu(entries));
    const QList<QAction *> items = menu->actions();
    for (const QAction *item : items) {
        if (item->text() == u"Trip"_s || item->text() == u"Beach"_s) {
            QCOMPARE(ISMenuActions::menuAction(item), ISMenuAction::AddToAlbum);
            // The data must be the identifier: addToAlbum() reads it, and two albums may have the
            // same name.
            QCOMPARE(item->data().toString(), item->text() == u"Trip"_s ? kTrip : kBeach);
        }
    }

    // In a context menu, the item menu's submenu is this one.
    if (!mainMenu && !excluded.isEmpty()) {
        std::unique_ptr<QMenu> itemMenu(m_view->itemContextMenu(3, excluded, nullptr));
        QMenu *sub = submenu(itemMenu.get(), u"IDS_ADD_TO_ALBUM"_s);
        QVERIFY(sub);
        QCOMPARE(describe(sub), expectedMenu(entries));
    }
}

void TestISLibraryViewController::sortSubmenuTicksTheOrder()
{
    makeView();
    // The mode is a position in the list of orders: 0 name, 1 date, 2 type, 3 size. 1 is not in
    // the loop because each round ends by choosing it, so each round also starts from an order
    // different from the one it sets.
    for (int mode : {2, 0, 3}) {
        QAction order;
        order.setData(mode);
        m_view->orderBy(&order);
        std::unique_ptr<QMenu> menu(m_view->itemContextMenu(0, QString(), nullptr));
        QMenu *sort = submenu(menu.get(), u"IDS_ORDER_BY"_s);
        QVERIFY(sort);
        QCOMPARE(describe(sort), expectedMenu({u"IDS_FILE_NAME"_s, u"IDS_FILE_DATE"_s,
                                               u"IDS_FILE_TYPE"_s, u"IDS_FILE_SIZE"_s}));
        QStringList ticked;
        const QList<QAction *> items = sort->actions();
        for (const QAction *item : items) {
            // A choice of one, drawn with the round mark of the menu bar's View > Sort By.
            QVERIFY(item->actionGroup() && item->actionGroup()->isExclusive());
            if (item->isChecked())
                ticked.append(item->text());
        }
        const char *const keys[] = {"IDS_FILE_NAME", "IDS_FILE_DATE", "IDS_FILE_TYPE",
                                    "IDS_FILE_SIZE"};
        // Comparing the whole list shows that the expected order is ticked and that no second one
        // is.
        QCOMPARE(ticked, QStringList{qtTrId(keys[mode])});
        // Choosing another order from it sorts the grid.
        sort->actions().at(1)->trigger();
        QCOMPARE(m_view->orderMode(), qint64(1));
    }
}

void TestISLibraryViewController::rightClicks()
{
    makeView();
    ISImageBrowserView *grid = m_view->browserView();
    select({0});
    // The centre of the cell in viewport coordinates. The event needs the global point as well,
    // which is where a menu would open.
    const QPoint cell = grid->visualRect(m_view->mediaArrayController()->index(2)).center();
    QContextMenuEvent onCell(QContextMenuEvent::Mouse, cell, grid->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(grid->viewport(), &onCell);
    // The cell clicked becomes the selection the menu acts on.
    QCOMPARE(m_view->mediaArrayController()->selectionIndexes(), QList<int>{2});
    QVERIFY(m_view->contextMenu());
    QCOMPARE(m_view->contextMenu()->objectName(), u"itemContextMenu"_s);
    QTRY_VERIFY(m_view->contextMenu()->isVisible());
    m_view->contextMenu()->close();
    // Awaited, because contextMenu() becomes null some time after close(), once the event loop has
    // run. The next click would otherwise be checked against the old menu.
    QTRY_VERIFY(!m_view->contextMenu());

    // Five pixels in from the lower right corner. Three photos leave that corner free, and the
    // next line makes sure of it, as a point on a cell would open the other menu.
    const QPoint empty(grid->viewport()->width() - 5, grid->viewport()->height() - 5);
    QVERIFY(!grid->indexAt(empty).isValid());
    QContextMenuEvent onBackground(QContextMenuEvent::Mouse, empty,
                                   grid->viewport()->mapToGlobal(empty));
    QApplication::sendEvent(grid->viewport(), &onBackground);
    QVERIFY(m_view->contextMenu());
    QCOMPARE(m_view->contextMenu()->objectName(), u"backgroundContextMenu"_s);
    m_view->contextMenu()->close();
    QTRY_VERIFY(!m_view->contextMenu());

    // While a source loads, neither menu opens.
    m_view->reload(ISLibraryLoader::AllMediaSource);
    QVERIFY(m_view->isLoading());
    QApplication::sendEvent(grid->viewport(), &onCell);
    QApplication::sendEvent(grid->viewport(), &onBackground);
    QVERIFY(!m_view->contextMenu());
    QTRY_VERIFY(!m_view->isLoading());
}

void TestISLibraryViewController::mainMenuAlbumItems_data()
{
    QTest::addColumn<int>("type");
    // False hands over a second menu with the same title and layout but without the add-to-album
    // command. It must be left untouched, so a menu cannot be recognised by its title.
    QTest::addColumn<bool>("byIdentity");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("all photos") << 0 << true << QStringList{u"Trip"_s, u"Beach"_s} << true;
    QTest::newRow("one album: the others") << 3 << true << QStringList{u"Beach"_s} << true;
    QTest::newRow("albums section: disabled")
        << 2 << true << QStringList{u"Trip"_s, u"Beach"_s} << false;
    QTest::newRow("another menu with the same title") << 0 << false << QStringList() << true;
}

void TestISLibraryViewController::mainMenuAlbumItems()
{
    QFETCH(int, type);
    QFETCH(bool, byIdentity);
    QFETCH(QStringList, listed);
    QFETCH(bool, enabled);
    makeView();
    // The window's album menu: new album, a separator, and the add-to-album item.
    ISCommandCenter *commands = m_view->commandCenter();
    QMenu albumMenu(qtTrId("IDS_MENU_ALBUM"));
    albumMenu.addAction(commands->action(ISMenuAction::NewAlbum));
    albumMenu.addSeparator();
    QAction *addToAlbum = commands->action(ISMenuAction::AddToAlbum);
    QMenu *albums = new QMenu(&albumMenu);
    // Gives the shared command a submenu of its own, starting empty. menuNeedsUpdate() has to find
    // it through the command and fill it.
    addToAlbum->setMenu(albums);
    albumMenu.addAction(addToAlbum);
    QMenu sameTitle(qtTrId("IDS_MENU_ALBUM"));
    sameTitle.addAction(u"New"_s);
    sameTitle.addSeparator();
    sameTitle.addAction(u"Add"_s)->setMenu(new QMenu(&sameTitle));

    QVERIFY(showSource(type, kTrip, type == 2 ? 2 : 3));
    select({0, 1});
    m_view->menuNeedsUpdate(byIdentity ? &albumMenu : &sameTitle);
    QCOMPARE(describe(albums), listed);
    if (!byIdentity) {
        // The look-alike's submenu stays empty, and the table expects no entries in the real one
        // either, since it was not the menu that was handed over.
        QVERIFY(sameTitle.actions().at(2)->menu()->isEmpty());
        return;
    }
    const QList<QAction *> items = albums->actions();
    // Adding is tried twice for each item, by its trigger and by a direct call, so that the albums
    // section has to refuse inside addToAlbum() too and not just by a disabled item.
    for (QAction *item : items) {
        QCOMPARE(item->isEnabled(), enabled);
        item->trigger();
        m_view->addToAlbum(item);
    }
    // An album's identifier never becomes a photo's membership.
    const QStringList members =
        ISStoreTest::query(m_vault->storeFilePath(), u"SELECT fileID FROM ISAlbumFile"_s);
    for (const QString &member : members)
        QVERIFY(m_photos.contains(member));
    // Two photos were selected, and adding them twice still gives 2, as a photo is in an album
    // once. In the albums section the selection is two albums, and nothing may be added.
    QCOMPARE(membershipCount(kBeach), enabled ? u"2"_s : u"0"_s);

    // Opening the menu again shows the albums of now, once each.
    m_view->menuNeedsUpdate(&albumMenu);
    QCOMPARE(describe(albums), listed);
}

void TestISLibraryViewController::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("selected");
    // "ask" is the question before deletion, "open" a call to the delegate's preview, "menu" the
    // context menu. The test checks all three for each key, so "none" means that none of them
    // happened.
    QTest::addColumn<QString>("effect");

    QTest::newRow("Delete") << int(Qt::Key_Delete) << true << u"ask"_s;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << true << u"ask"_s;
    QTest::newRow("Return") << int(Qt::Key_Return) << true << u"open"_s;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << true << u"open"_s;
    QTest::newRow("Space") << int(Qt::Key_Space) << true << u"open"_s;
    QTest::newRow("Menu") << int(Qt::Key_Menu) << true << u"menu"_s;
    QTest::newRow("a letter") << int(Qt::Key_X) << true << u"none"_s;
    QTest::newRow("Delete, nothing selected") << int(Qt::Key_Delete) << false << u"none"_s;
    QTest::newRow("Backspace, nothing selected") << int(Qt::Key_Backspace) << false << u"none"_s;
    QTest::newRow("Return, nothing selected") << int(Qt::Key_Return) << false << u"none"_s;
    QTest::newRow("Menu, nothing selected") << int(Qt::Key_Menu) << false << u"none"_s;
}

void TestISLibraryViewController::keys()
{
    QFETCH(int, key);
    QFETCH(bool, selected);
    QFETCH(QString, effect);
    // The question before a deletion for good.
    ISUserSetting::setKeepDeletedPhotos(false);
    makeView();
    ISImageBrowserView *grid = m_view->browserView();
    grid->setFocus();
    // Starts at row 1, so the index handed to the preview can be told from a plain 0.
    select(selected ? QList<int>{1, 2} : QList<int>{});
    QTest::keyClick(grid, Qt::Key(key));

    QCOMPARE(m_view->confirmation() != nullptr, effect == "ask"_L1);
    if (effect == "ask"_L1)
        QCOMPARE(m_view->confirmation()->text(), qtTrId("IDS_DELETE_PHOTOS_MESSAGE"));
    QCOMPARE(m_spy.previews.size(), effect == "open"_L1 ? 1 : 0);
    if (effect == "open"_L1) {
        // As a double-click on the first selected photo: all photos, from that one.
        QCOMPARE(m_spy.previews[0], m_view->mediaArrayController()->arrangedObjects());
        QCOMPARE(m_spy.indexes[0], qint64(1));
    }
    QCOMPARE(m_view->contextMenu() != nullptr, effect == "menu"_L1);
    if (effect == "menu"_L1)
        QCOMPARE(m_view->contextMenu()->objectName(), u"itemContextMenu"_s);
    // A key at most opens something: with the question still unanswered, no photo has gone.
    QCOMPARE(photoCount(), u"3"_s);
}

void TestISLibraryViewController::openSendsTheSelection()
{
    makeView();
    select({0, 2});
    m_view->openMediaObject();
    QCOMPARE(m_spy.previews.size(), 1);
    QCOMPARE(m_spy.previews[0], m_view->mediaArrayController()->selectedObjects());
    // The command sends just the selected photos, with the largest qint64 as the index. Keys and
    // double-clicks send the whole grid with a real row instead, as keys() checks. A host has to
    // tell the two forms apart by this value.
    QCOMPARE(m_spy.indexes[0], std::numeric_limits<qint64>::max());

    // Albums are not photos to preview.
    QVERIFY(showSource(ISLibraryLoader::AllAlbumsSource, QString(), 2));
    select({0});
    m_view->openMediaObject();
    // Still the one call from before: opening an album this way must not reach the preview.
    QCOMPARE(m_spy.previews.size(), 1);

    m_view->lock();
    QCOMPARE(m_spy.locks, 1);
}

void TestISLibraryViewController::doubleClickOpensTheAlbumByIdentifier()
{
    // Both albums are now named Trip, so just the identifier can tell them apart. Beach is empty
    // and Trip has 3 photos, so the count at the end shows which one was opened.
    QVERIFY(ISDataCenter::sharedISDataCenter()->setAlbumName(kBeach, u"Trip"_s, m_vault->main()));
    makeView();
    QVERIFY(showSource(ISLibraryLoader::AllAlbumsSource, QString(), 2));
    ISImageBrowserView *grid = m_view->browserView();
    const int row = m_view->mediaArrayController()->rowOfIdentifier(kBeach);
    QVERIFY(row >= 0);
    // Set up before the double-click, or a quick load could be missed. The wait below asks for
    // exactly one, so loading the album twice fails as well.
    QSignalSpy loaded(m_view->loader(), &ISLibraryLoader::mediaLoaded);
    const QPoint cell = grid->visualRect(m_view->mediaArrayController()->index(row)).center();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    const MMChildNode *node = m_view->libraryOutlineView()->selectedNode();
    QVERIFY(node);
    QCOMPARE(int(node->nodeType()), int(MMChildNode::Album));
    // Read right after the click: the sidebar's selection changes at once, while the photos follow
    // when the load is done.
    QCOMPARE(node->representedObject(), kBeach);
    QTRY_VERIFY(loaded.count() == 1 && !m_view->isLoading());
    QCOMPARE(m_view->mediaArrayController()->count(), 0);
    QVERIFY(m_spy.previews.isEmpty());
}

void TestISLibraryViewController::buttons_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("deleteEnabled");
    QTest::addColumn<bool>("mailAndExportEnabled");

    QTest::newRow("all photos, selected") << 0 << true << true << true;
    QTest::newRow("all photos, nothing selected") << 0 << false << false << false;
    QTest::newRow("one album, selected") << 3 << true << true << true;
    QTest::newRow("albums section, selected") << 2 << true << true << false;
}

void TestISLibraryViewController::buttons()
{
    QFETCH(int, type);
    QFETCH(bool, selected);
    QFETCH(bool, deleteEnabled);
    // With deletion for good the button asks first, which gives the end of the test a question to
    // see.
    ISUserSetting::setKeepDeletedPhotos(false);
    QFETCH(bool, mailAndExportEnabled);
    // At level 1 an export or mail that is allowed shows itself by asking for the password, and no
    // folder panel or mail has to be dealt with.
    ISUserSetting::setSecurityLevel(1);
    makeView();
    QVERIFY(showSource(type, kTrip, type == 2 ? 2 : 3));
    select(selected ? QList<int>{0} : QList<int>{});
    auto *deleteButn = m_view->findChild<QToolButton *>(u"deleteButn"_s);
    auto *mailButn = m_view->findChild<QToolButton *>(u"mailButn"_s);
    auto *exportButn = m_view->findChild<QToolButton *>(u"exportButn"_s);
    QVERIFY(deleteButn && mailButn && exportButn);
    QCOMPARE(deleteButn->isEnabled(), deleteEnabled);
    QCOMPARE(mailButn->isEnabled(), mailAndExportEnabled);
    QCOMPARE(exportButn->isEnabled(), mailAndExportEnabled);
    // A greyed-out button's icon is drawn clearly fainter than an enabled one's.
    const auto opacity = [](const QToolButton *button, QIcon::Mode mode) {
        // Adds up the alpha of each pixel as a measure of how much is drawn. A solid 16 by 16 icon
        // gives 256 * 255 = 65280, so its disabled form would have to stay below 32640, less than
        // half. The fixed scale of 1.0 keeps both pictures the same size.
        const QImage image = button->icon()
                                 .pixmap(button->iconSize(), 1.0, mode)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        qint64 sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qAlpha(image.pixel(x, y));
        return sum;
    };
    for (const QToolButton *button : {deleteButn, mailButn, exportButn})
        QVERIFY2(opacity(button, QIcon::Disabled) * 2 < opacity(button, QIcon::Normal),
                 qPrintable(button->objectName()));

    // A command the rules refuse asks nothing, not even the password.
    m_view->exportMedia();
    m_view->mail();
    QCOMPARE(m_view->passwordController() != nullptr, mailAndExportEnabled);
    // The password question is cancelled, and after that no batch may have been started.
    if (m_view->passwordController())
        m_view->passwordController()->passwordWindowController()->cancel();
    QVERIFY(batchesDone());

    if (deleteEnabled) {
        deleteButn->click();
        QVERIFY(m_view->confirmation());
    }
}

// The count and the slider stay where they are whichever source shows.
void TestISLibraryViewController::bottomBarKeepsItsPlaces()
{
    makeView();
    auto *count = m_view->findChild<QLabel *>(u"descField"_s);
    auto *slider = m_view->findChild<QSlider *>(u"zoomSlider"_s);
    QVERIFY(count && slider);
    // The label's text changes with the source, and so may its width, so its centre is compared
    // and not its left edge. Half of an odd width is rounded, hence the one pixel allowed below.
    // The slider keeps its size and must not move at all.
    QList<int> countCentres;
    QList<int> sliderPlaces;
    // All Photos comes first and last, so a shift that appears only on the way back is caught too.
    for (const int type : {0, 1, 2, 3, 0}) {
        QVERIFY(showSource(type, kTrip, type == 2 ? 2 : 3));
        QCoreApplication::processEvents();
        countCentres.append(count->mapTo(m_view, count->rect().center()).x());
        sliderPlaces.append(slider->mapTo(m_view, QPoint(0, 0)).x());
    }
    for (int i = 1; i < countCentres.size(); ++i) {
        QVERIFY2(qAbs(countCentres.at(i) - countCentres.at(0)) <= 1,
                 qPrintable(u"source %1"_s.arg(i)));
        QCOMPARE(sliderPlaces.at(i), sliderPlaces.at(0));
    }
}

void TestISLibraryViewController::exportWithPassword_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("exported");
    QTest::newRow("cancel") << u"cancel"_s << false;
    // A wrong password has to leave the question open for another try, so this row still needs a
    // cancel to end it.
    QTest::newRow("wrong password, then cancel") << u"wrong"_s << false;
    QTest::newRow("right password") << u"right"_s << true;
    // The selection is emptied between the question and the answer. What is exported is the
    // selection at the time of the answer, so here nothing may start.
    QTest::newRow("right password, nothing selected by then") << u"right, none"_s << false;
}

void TestISLibraryViewController::exportWithPassword()
{
    QFETCH(QString, answer);
    QFETCH(bool, exported);
    // Clears the settings and user files and reads the empty state again, so that setUsername()
    // starts from no user and kPassword is the password in force. The wish to be asked is set
    // after that.
    ISVaultConfig::reset();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    ISUserManager::sharedISUserManager().reload();
    QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword));
    ISUserSetting::setSecurityLevel(1);
    makeView();
    select({0});
    const QString photo = m_view->selectedMediaIDArray().value(0);
    m_view->exportMedia();

    ISPasswordController *controller = m_view->passwordController();
    QVERIFY(controller);
    // 1 for an export and 2 in mailWithPassword(): the tag tells the two requests apart when the
    // password has been accepted.
    QCOMPARE(controller->passwordTag(), qint64(1));
    ISPasswordWindowController *dialog = controller->passwordWindowController();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(batchesDone());
    if (answer == "wrong"_L1) {
        QTest::keyClicks(dialog->secureField(), u"not-it-at-all"_s);
        dialog->okButn()->click();
        // The check runs off the main thread.
        QTRY_VERIFY(dialog->wrongPasswordField()->isVisible());
        QVERIFY(m_view->passwordController());
    }
    if (answer.startsWith("right"_L1)) {
        QTest::keyClicks(dialog->secureField(), kPassword);
        // Done after the password is typed and before it is sent, while the dialog is still open.
        if (answer.contains("none"_L1))
            select({});
        dialog->okButn()->click();
        QTRY_VERIFY(!m_view->passwordController());
    } else {
        QTest::keyClick(dialog, Qt::Key_Escape);
    }
    QVERIFY(!m_view->passwordController());
    QCOMPARE(m_view->batchProcessControllers().size(), exported ? 1 : 0);
    if (!exported)
        return;

    // The batch is listed and waits for a folder. The cast checks that its window is the sheet
    // with the folder panel; for any other window it gives null.
    const auto *sheet = dynamic_cast<const ISBatchProcessSheet *>(
        m_view->batchProcessControllers().constFirst()->modalWindow());
    QVERIFY(sheet);
    QFileDialog *panel = sheet->folderPanel();
    QVERIFY(panel);
    QTemporaryDir folder;
    // The panel came up while the password was checked, and is active by now: its name field
    // has the focus, and a selection is not written over what the user would be typing there.
    if (QWidget *focused = panel->focusWidget())
        focused->clearFocus();
    panel->setDirectory(folder.path());
    panel->selectFile(folder.path());
    QCOMPARE(panel->selectedFiles(), QStringList{folder.path()});
    // accept() is protected in QFileDialog but public in its base class QDialog. As it is virtual,
    // calling it through the base still runs the file dialog's own version, as its Open button
    // would.
    static_cast<QDialog *>(panel)->accept();
    QTRY_VERIFY(batchesDone());
    const QStringList written = QDir(folder.path()).entryList(QDir::Files);
    // The file gets its display name back, not the name it has in the vault, and the bytes read
    // next must equal those that went in.
    QCOMPARE(written, QStringList{u"a.jpg"_s});
    QCOMPARE(ISVaultFixture::readFile(folder.filePath(u"a.jpg"_s)), m_bytes);
    QCOMPARE(photo, m_photos[0]);
}

void TestISLibraryViewController::mailWithPassword()
{
    ISVaultConfig::reset();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    ISUserManager::sharedISUserManager().reload();
    QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword));
    ISUserSetting::setSecurityLevel(1);
    makeView();
    select({0});
    m_view->mail();
    ISPasswordController *controller = m_view->passwordController();
    QVERIFY(controller);
    QCOMPARE(controller->passwordTag(), qint64(2));
    // Cancelled: nothing is decoded.
    controller->passwordWindowController()->cancel();
    QVERIFY(!m_view->passwordController());
    QVERIFY(batchesDone());
    // The controller is deleted by the event loop and not inside cancel(), so its disappearance
    // has to be awaited. A dialog that stayed would keep what was typed in it.
    QTRY_VERIFY(m_host->findChildren<ISPasswordController *>().isEmpty());
}

void TestISLibraryViewController::refusedSourceDeletionIsShown()
{
    makeView();
    // A result made by hand and handed to the same method a finished batch reports to, with no
    // controller. This reaches the alert without having to make a real deletion of source files
    // fail.
    ISBatchProcessed processed;
    processed.error = ISErrors::storeSaveFailed();
    processed.error.description = u"Nothing was removed"_s;
    processed.error.failureReason = u"The catalogue could not be saved"_s;
    m_view->batchRequests()->processFinished(nullptr, ISBatchProcessController::DeleteSourceFiles,
                                             processed);
    auto *alert = m_host->findChild<QMessageBox *>(u"libraryAlert"_s);
    QVERIFY(alert);
    QTRY_VERIFY(alert->isVisible());
    QCOMPARE(alert->text(), processed.error.description);
    QCOMPARE(alert->informativeText(), processed.error.failureReason);
    QCOMPARE(alert->windowModality(), Qt::WindowModal);

    // One that did its work says nothing.
    m_view->batchRequests()->processFinished(nullptr, ISBatchProcessController::DeleteSourceFiles,
                                             ISBatchProcessed());
    // Still the alert from before: a result without an error adds no second one.
    QCOMPARE(m_host->findChildren<QMessageBox *>(u"libraryAlert"_s).size(), 1);
    // A lock ends it like every other sheet.
    m_view->endSheets();
    QTRY_VERIFY(m_host->findChildren<QMessageBox *>(u"libraryAlert"_s).isEmpty());
}

void TestISLibraryViewController::forgetKeepsThePlace()
{
    // Enough photos to make the grid scroll. The number is padded to three digits, "more 007.jpg",
    // so order by name is also order by number. With the three of init() that makes 303.
    for (int i = 0; i < 300; ++i) {
        ISVaultFixture::Photo photo;
        photo.bytes = m_bytes;
        photo.displayName = u"more %1.jpg"_s.arg(i, 3, 10, QChar(u'0'));
        QVERIFY(!m_vault->addPhoto(photo).isEmpty());
    }
    // Shown directly, because makeView() insists on three photos.
    QVERIFY(m_library.show());
    m_view = m_library.view;
    ISMediaArrayController *media = m_view->mediaArrayController();
    QCOMPARE(media->count(), 303);
    QScrollBar *bar = m_view->browserView()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Halfway down, so that a grid that falls back to the top, or jumps to the end, can be told
    // from one that kept its place.
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    select({150, 152});
    // Kept as identifiers, as the items are read from the store again and just the identifiers can
    // show that the same photos are selected.
    const QStringList selected = m_view->selectedMediaIDArray();

    m_view->forget();
    QCOMPARE(media->count(), 0);
    QVERIFY(m_view->selectedMediaIDArray().isEmpty());
    // Reloads asked for while forgotten load nothing.
    m_view->reload(ISLibraryLoader::FavoritesSource);
    QVERIFY(!m_view->isLoading());

    // Created before recall(), which loads in the background and tells of its end with this
    // signal. The spy goes on counting, so the second recall is awaited as 2.
    QSignalSpy recalled(m_view, &ISLibraryViewController::recalled);
    m_view->recall();
    QTRY_COMPARE(recalled.count(), 1);
    QCOMPARE(media->count(), 303);
    QCOMPARE(m_view->selectedSourceType(), int(ISLibraryLoader::AllMediaSource));
    QCOMPARE(m_view->selectedMediaIDArray(), selected);
    QCOMPARE(bar->value(), scrolled);

    // An album stays the source, with its name read again.
    QVERIFY(m_library.showSource(ISLibraryLoader::AlbumSource, kTrip, 3));
    m_view->forget();
    const QModelIndex trip =
        m_view->libraryOutlineView()->sourceTreeController()->albumIndex(kTrip);
    // Album names are let go together with the photos. The node is looked up again after recall(),
    // as an index from before may no longer hold.
    QVERIFY(trip.data().toString().isEmpty());
    m_view->recall();
    QTRY_COMPARE(recalled.count(), 2);
    QCOMPARE(m_view->selectedSourceType(), int(ISLibraryLoader::AlbumSource));
    QCOMPARE(media->count(), 3);
    QCOMPARE(
        m_view->libraryOutlineView()->sourceTreeController()->albumIndex(kTrip).data().toString(),
        u"Trip"_s);
}

void TestISLibraryViewController::lockEndsTheSheets_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::newRow("deletion question") << u"confirmation"_s;
    QTest::newRow("album removal question") << u"album question"_s;
    QTest::newRow("new album") << u"new album"_s;
    QTest::newRow("password for export") << u"password"_s;
    QTest::newRow("export folder") << u"folder"_s;
    QTest::newRow("context menu") << u"menu"_s;
}

void TestISLibraryViewController::lockEndsTheSheets()
{
    QFETCH(QString, sheet);
    ISUserSetting::setKeepDeletedPhotos(false);
    ISVaultConfig::reset();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    ISUserManager::sharedISUserManager().reload();
    QVERIFY(ISUserManager::sharedISUserManager().setUsername(u"someone"_s, kPassword));
    // For the folder case the level stays 0, so that the export passes the password by and has its
    // folder panel open when the lock comes.
    ISUserSetting::setSecurityLevel(sheet == "password"_L1 ? 1 : 0);

    // Locking belongs to the window, so this test needs a whole one with its own library view. Its
    // view is waited for below, since the window loads by itself.
    ISWindow window;
    window.enter(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ISLibraryViewController *view = window.libraryController()->libraryViewController();
    QTRY_VERIFY(view->selectedSourceType() == 0 && !view->isLoading() &&
                view->mediaArrayController()->count() == 3);
    view->mediaArrayController()->setSelectionIndexes({0, 1});

    if (sheet == "confirmation"_L1) {
        window.commandCenter()->action(ISMenuAction::Delete)->trigger();
        QVERIFY(view->confirmation());
        // Ticked but not answered. Being ended by the lock must count as a no, so the setting has
        // to be unchanged at the end.
        view->confirmation()->checkBox()->setChecked(true);
    } else if (sheet == "album question"_L1) {
        view->libraryOutlineView()->selectAlbumNode(kTrip);
        view->libraryOutlineView()->removeNode();
        QVERIFY(view->confirmation());
    } else if (sheet == "new album"_L1) {
        window.menuItem(ISMenuAction::NewAlbum)->trigger();
        QVERIFY(view->albumWindowController());
        view->albumWindowController()->albumField()->setText(u"Holiday"_s);
    } else if (sheet == "password"_L1 || sheet == "folder"_L1) {
        window.commandCenter()->action(ISMenuAction::Export)->trigger();
        if (sheet == "password"_L1) {
            QVERIFY(view->passwordController());
            QTest::keyClicks(view->passwordController()->passwordWindowController()->secureField(),
                             kPassword);
        } else {
            QCOMPARE(view->batchProcessControllers().size(), 1);
        }
    } else {
        // The key goes straight to the view's handler. It returns true for a key it has used, and
        // the menu must then be open.
        QKeyEvent menuKey(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
        QVERIFY(view->keyDownEvent(view->browserView(), &menuKey));
        QVERIFY(view->contextMenu());
    }

    // Comes while the sheet or menu of this row is still open and unanswered.
    window.lockScreen(false);
    QVERIFY(window.isLocked());
    QTRY_VERIFY(!view->confirmation() && !view->albumWindowController() &&
                !view->passwordController() && !view->contextMenu() &&
                view->batchProcessControllers().isEmpty());
    // Gives anything the closing sheets still have in the queue a chance to run, so that a late
    // deletion or album would show in the checks below.
    QCoreApplication::processEvents();
    // Nothing went, nothing was made, nothing was exported, and no question was turned off.
    QCOMPARE(photoCount(), u"3"_s);
    QCOMPARE(ISStoreTest::query(m_vault->storeFilePath(),
                                u"SELECT albumName FROM ISAlbum ORDER BY albumName"_s),
             (QStringList{u"Beach"_s, u"Trip"_s}));
    QCOMPARE(membershipCount(kTrip), u"3"_s);
    // The locked library holds no items; they all come back with the unlock.
    QCOMPARE(view->mediaArrayController()->count(), 0);
    view->recall();
    QTRY_COMPARE(view->mediaArrayController()->count(), 3);
    QVERIFY(ISUserSetting::isShowDeleteFileMessage());
    QVERIFY(ISUserSetting::isShowRemoveAlbumMessage());
    QVERIFY(window.findChildren<QFileDialog *>().isEmpty() ||
            !window.findChildren<QFileDialog *>().constFirst()->isVisible());
    // Catches a modal window that the checks by type do not know of. One left visible would hold
    // the window after the unlock.
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (const QWidget *top : windows)
        QVERIFY2(!(top->isVisible() && top->windowModality() == Qt::WindowModal),
                 qPrintable(top->objectName()));
}

void TestISLibraryViewController::walk()
{
    // Deletion for good, as it is without Recently Deleted.
    ISUserSetting::setKeepDeletedPhotos(false);
    // Two more photos, so that some are left after the first deletions.
    for (const char *name : {"d.jpg", "e.jpg"}) {
        ISVaultFixture::Photo photo;
        photo.bytes = ISVaultFixture::jpeg(8, 8, Qt::darkRed);
        photo.displayName = QString::fromLatin1(name);
        photo.originalPath = u"/originals/"_s + photo.displayName;
        const QString id = m_vault->addPhoto(photo);
        QVERIFY(!id.isEmpty());
        m_photos.append(id);
    }
    // With both albums gone the store has none, so the one the walk makes later can be read
    // without a WHERE.
    QVERIFY(ISDataCenter::sharedISDataCenter()->removeAlbum({kTrip, kBeach}, m_vault->main()));

    ISWindow window;
    window.resize(1000, 700);
    window.enter(false);
    window.show();
    // Keys go to the focus widget of the active window, so the typing in this test needs the
    // window to be active and not merely visible.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ISLibraryViewController *view = window.libraryController()->libraryViewController();
    ISMediaArrayController *media = view->mediaArrayController();
    ISImageBrowserView *grid = view->browserView();
    ISLibraryOutlineView *sidebar = view->libraryOutlineView();
    // Three photos from init() and the two added above.
    QTRY_VERIFY(view->selectedSourceType() == 0 && !view->isLoading() && media->count() == 5);
    // Worked out anew at each use, because the cells move up as photos leave the grid.
    const auto cellCentre = [&](int row) { return grid->visualRect(media->index(row)).center(); };

    // Select two photos and press Delete: the plural question, answered with the box on.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(0));
    // Control adds to the selection; a plain second click would replace it and lead to the
    // singular question.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(1));
    const QStringList first = view->selectedMediaIDArray();
    QCOMPARE(first, (QStringList{m_photos[0], m_photos[1]}));
    // Read before the deletion, as the records go with the files. The order of the rows does not
    // matter, since both files are checked alike.
    const QStringList files = inVault(
        ISStoreTest::query(m_vault->storeFilePath(),
                           u"SELECT filePath FROM ISPhotoFile WHERE fileID IN ('%1', '%2')"_s.arg(
                               first[0], first[1])));
    QCOMPARE(files.size(), 2);
    QTest::keyClick(grid, Qt::Key_Delete);
    QMessageBox *box = view->confirmation();
    QVERIFY(box);
    QCOMPARE(box->text(), qtTrId("IDS_DELETE_PHOTOS_MESSAGE"));
    box->checkBox()->setChecked(true);
    QAbstractButton *yes = nullptr;
    for (QAbstractButton *candidate : box->buttons())
        if (candidate->text() == qtTrId("IDS_DELETE_PHOTOS"))
            yes = candidate;
    QVERIFY(yes);
    yes->click();
    QTRY_VERIFY(view->batchProcessControllers().isEmpty());
    // 5 - 2 = 3. The grid is awaited on its own, as it may follow the end of the batch by a turn
    // of the event loop.
    QTRY_COMPARE(media->count(), 3);
    QCOMPARE(photoCount(), u"3"_s);
    for (const QString &file : files)
        QVERIFY(!QFile::exists(file));

    // The next Delete asks nothing.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(0));
    QTest::keyClick(grid, Qt::Key_Delete);
    // The box ticked with the yes above has turned the question off, so this deletion runs at once
    // and leaves 3 - 1 = 2.
    QVERIFY(!view->confirmation());
    QTRY_VERIFY(view->batchProcessControllers().isEmpty());
    QCOMPARE(media->count(), 2);
    QCOMPARE(photoCount(), u"2"_s);

    // An album from a selection, by the menu's New Album.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(1));
    window.menuItem(ISMenuAction::NewAlbum)->trigger();
    ISNewAlbumWindowController *sheet = view->albumWindowController();
    QVERIFY(sheet);
    // The name is typed key by key, as a user would, so the field must have the focus by itself;
    // nothing here gives it.
    QTRY_VERIFY(sheet->albumField()->hasFocus());
    QTest::keyClicks(sheet->albumField(), u"Trip"_s);
    QTest::keyClick(sheet->albumField(), Qt::Key_Return);
    QVERIFY(!view->albumWindowController());
    const QStringList made =
        ISStoreTest::query(m_vault->storeFilePath(), u"SELECT albumID, albumName FROM ISAlbum"_s);
    QCOMPARE(made.size(), 1);
    const QString albumID = made[0].section(u'|', 0, 0);
    QCOMPARE(made[0].section(u'|', 1), u"Trip"_s);
    QCOMPARE(membershipCount(albumID), u"2"_s);

    // The main menu's album items list it, usable while photos are selected.
    emit window.albumMenu()->aboutToShow();
    QMenu *mainAlbums = window.menuItem(ISMenuAction::AddToAlbum)->menu();
    QVERIFY(mainAlbums);
    QCOMPARE(describe(mainAlbums), QStringList{u"Trip"_s});
    QVERIFY(mainAlbums->actions().constFirst()->isEnabled());

    // Rename it in the sidebar. The offscreen platform gives the keyboard back to the window
    // only when told to.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const ISSourceTreeModel *model = sidebar->sourceTreeController();
    sidebar->expand(model->sectionIndex(MMChildNode::AlbumsSection));
    QModelIndex node = model->albumIndex(albumID);
    QVERIFY(node.isValid());
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualRect(node).center());
    QTest::keyClick(sidebar, Qt::Key_F2);
    // F2 opens the editor as a child of the tree's viewport. Its text is selected first, so that
    // typing replaces the old name and is not added to it.
    auto *editor = sidebar->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    editor->selectAll();
    QTest::keyClicks(editor, u"Holiday"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(ISStoreTest::query(m_vault->storeFilePath(), u"SELECT albumName FROM ISAlbum"_s),
                 QStringList{u"Holiday"_s});

    // Open it (the click above selected it), and remove one photo from it by its context menu.
    QTRY_VERIFY(view->selectedSourceType() == 3 && !view->isLoading() && media->count() == 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(1));
    // Noted now, because the removal below also takes the photo out of the selection.
    const QString leaving = view->selectedMediaIDArray().value(0);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, cellCentre(1),
                                 grid->viewport()->mapToGlobal(cellCentre(1)));
    QApplication::sendEvent(grid->viewport(), &rightClick);
    QMenu *menu = view->contextMenu();
    QVERIFY(menu);
    QAction *remove = nullptr;
    const QList<QAction *> items = menu->actions();
    // Shown with a mnemonic, as every menu item is.
    for (QAction *item : items)
        if (item->text().remove(u'&') == qtTrId("IDS_REMOVE_FROM_ALBUM")) {
            QVERIFY(item->text().contains(u'&'));
            remove = item;
        }
    QVERIFY(remove && remove->isEnabled());
    remove->trigger();
    menu->close();
    box = view->confirmation();
    QVERIFY(box);
    QCOMPARE(box->text(), qtTrId("IDS_REMOVE_PHOTO_FROM_ALBUM_MESSAGE"));
    // Here Return means yes: the photo just leaves the album, and the default button is the
    // removal.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(media->count(), 1);
    QCOMPARE(media->rowOfIdentifier(leaving), -1);
    QCOMPARE(membershipCount(albumID), u"1"_s);

    // Remove the album with its button in the sidebar.
    node = model->albumIndex(albumID);
    const QRect button = sidebar->buttonRect(node);
    QVERIFY(!button.isEmpty());
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, button.center());
    box = view->confirmation();
    QVERIFY(box);
    QCOMPARE(box->text(), qtTrId("IDS_REMOVE_ALBUM_FROM_LIBRARY_MESSAGE"));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!model->albumIndex(albumID).isValid());
    QCOMPARE(ISStoreTest::query(m_vault->storeFilePath(), u"SELECT COUNT(*) FROM ISAlbum"_s),
             QStringList{u"0"_s});

    // The photos stay in all photos.
    sidebar->selectNode(0);
    QTRY_VERIFY(view->selectedSourceType() == 0 && !view->isLoading() && media->count() == 2);
    QCOMPARE(photoCount(), u"2"_s);
}

// Gives the program its main(). As the class with Q_OBJECT is declared in a .cpp file, the code
// moc makes for it has to be included below, after the class.
HF_WIDGETTEST_MAIN(TestISLibraryViewController)
#include "tst_ISLibraryViewController.moc"

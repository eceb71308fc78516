/*
 * Runs imports through a real library view on a temporary vault and checks the catalogue, the
 * grid, the sidebar and the files left on disk. Before each test init() fills the vault with three
 * photos and an album; makeView() then shows the view, and writeSources() supplies JPEGs to
 * import. The import call runs a modal loop and returns when the import is over, so its results
 * can be read straight away, while a look inside it needs a timer queued beforehand. Deleting
 * originals, closing popovers and loading the panel's list finish later and are polled. The last
 * tests start a slideshow from the grid and open the information popover.
 */
#include "ISImportTestHelpers.h"
#include "ISLibraryViewHost.h"
#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "app/GuideWindowController.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISPhotoFile.h"
#include "library/ISSourceTreeModel.h"
#include "library/ui/ISImportPanel.h"
#include "library/ui/ISLibraryOutlineView.h"
#include "library/ui/ISLibraryViewController.h"
#include "operations/ui/ISLibraryInformationViewController.h"
#include "platform/ISCommandCenter.h"
#include "platform/ISPrivateFiles.h"
#include "vault/ISUserSetting.h"
#include "viewer/ISSlideshowRunner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A fixed identifier, so that queries and showSource can name the album without looking it up.
const QString kTrip = u"album-trip"_s;

QString text(const char *key)
{
    return qtTrId(key);
}

// Keeps the order of the items, so comparing two results checks the order of the grid as well as
// its contents.
QStringList identifiers(const QList<ISMediaObject> &items)
{
    QStringList ids;
    for (const ISMediaObject &item : items)
        ids.append(item.mediaID());
    return ids;
}

// Sorted because the order in which a message box returns its buttons is not what is tested. The
// expected lists must therefore be written in the sorted order of their texts.
QStringList buttonTexts(const QMessageBox *box)
{
    QStringList texts;
    const QList<QAbstractButton *> buttons = box->buttons();
    for (const QAbstractButton *button : buttons)
        texts.append(button->text());
    texts.sort();
    return texts;
}

// What a slideshow is shown: the source's slides and its cache, while it runs.
struct SlideshowSpy
{
    ISSlideshowDataSource *source = nullptr;
    ISSlideshowOptions options;
    // Becomes null by itself when the object is deleted, which is how the test ends the slideshow.
    QPointer<QObject> running;
};

// The host's side: whether the vault is locked.
class LockState : public ISLibraryViewControllerDelegate
{
public:
    bool isLibraryLocked(const ISLibraryViewController *) const override { return locked; }
    // Changed by a test while the view holds this object as its delegate; the view asks for it
    // through isLibraryLocked().
    bool locked = false;
};

} // namespace

// The library view's imports (panel, drops, the finish alert and the offer to delete the
// originals), its slideshow of the grid and the library information popover.
class TestISLibraryImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dropURLs_data();
    void dropURLs();
    void dropImportsTheFolderAndSkipsTheRest();
    void oneImportAtATime();
    void newPhotosJoinAllPhotosInSortOrder();
    void otherSourcesStayAsTheyAre_data();
    void otherSourcesStayAsTheyAre();
    void nothingImported();
    void importIntoTheSecondOfTwoNamesakes();
    void panelOKImports();
    void folderAlbumsJoinTheSidebar();
    void deleteAfterOnePhotoRemovesItsSource();
    void lockWithTheAlertOpenRemovesNothing();
    void lockDuringTheImportAsksNothing();
    void stoppedImportKeepsAndShowsWhatCameIn();
    void failuresAreNamedAndTheirOriginalsKept();
    void failedSaveOffersNoDeletion();
    void slideshowOfTheWholeGrid();
    void informationPopover();

private:
    void makeView();
    bool showSource(int type, const QString &albumID, int count);
    QStringList writeSources(const QStringList &names);
    QString scalar(const QString &sql) const;

    // The vault is declared before the view host, so it also outlives the view if the test object
    // is destroyed without a cleanup.
    std::unique_ptr<ISVaultFixture> m_vault;
    std::unique_ptr<QTemporaryDir> m_sources;
    ISLibraryViewHost m_library;
    QWidget *m_host = nullptr; // m_library's
    ISLibraryViewController *m_view = nullptr;
    QStringList m_photos; // b.jpg, d.jpg, f.jpg: in the vault, favorites and the album Trip
};

// Runs once before the first test and turns the guide off for all of them, so that its window does
// not come up among those the tests look for.
void TestISLibraryImport::initTestCase()
{
    GuideWindowController::setShowGuide(false);
}

// Runs before each test, so that none sees another's photos. The names b, d and f leave gaps on
// purpose: an imported a.jpg or c.jpg has to land before or between them, which a plain append
// would get wrong.
void TestISLibraryImport::init()
{
    // A saved setting, put back to a known value because it could otherwise carry over from an
    // earlier test.
    ISUserSetting::setIncludeSubfolders(false);
    m_vault = std::make_unique<ISVaultFixture>();
    QVERIFY(m_vault->isValid());
    m_sources = std::make_unique<QTemporaryDir>();
    QVERIFY(m_sources->isValid());
    m_photos.clear();
    for (const char *name : {"b.jpg", "d.jpg", "f.jpg"}) {
        ISVaultFixture::Photo photo;
        photo.bytes = ISVaultFixture::jpeg(8, 8);
        photo.displayName = QString::fromLatin1(name);
        photo.originalPath = u"/originals/"_s + photo.displayName;
        const QString id = m_vault->addPhoto(photo);
        QVERIFY(!id.isEmpty());
        m_photos.append(id);
    }
    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    QVERIFY(center->setRating(m_photos, 1, m_vault->main()));
    QVERIFY(center->addAlbum(u"Trip"_s, kTrip, m_vault->main()));
    // The returned count is the number of photos added, so 3 confirms that the album holds all of
    // them. Later checks build on it: two photos imported into Trip make 5.
    QCOMPARE(center->addMediaToAlbum(kTrip, m_photos, m_vault->main()), std::optional<int>(3));
}

// The order matters: faults and the presenter are global and would reach into the next test, and
// the view has to go before the vault and the source folder it works with. The two raw pointers
// refer into m_library and are cleared together with it.
void TestISLibraryImport::cleanup()
{
    ISPrivateFiles::clearFaults();
    ISSlideshowRunner::setPresenter({});
    m_library.reset();
    m_host = nullptr;
    m_view = nullptr;
    m_sources.reset();
    m_vault.reset();
}

// Called once the vault holds what the test needs, since the view loads its grid and sidebar from
// it. The count of 3 is the starting point for the sums in the tests, such as 3 + 2 = 5 after a
// drop.
void TestISLibraryImport::makeView()
{
    QVERIFY(m_library.show());
    m_host = m_library.window.get();
    m_view = m_library.view;
    QCOMPARE(m_view->mediaArrayController()->count(), 3);
}

bool TestISLibraryImport::showSource(int type, const QString &albumID, int count)
{
    return m_library.showSource(type, albumID, count);
}

QStringList TestISLibraryImport::writeSources(const QStringList &names)
{
    QStringList paths;
    int seed = 0;
    for (const QString &name : names) {
        const QString path = m_sources->filePath(name);
        if (!ISImportTest::writeJpeg(path, 16, 12, ++seed))
            return {};
        paths.append(path);
    }
    return paths;
}

// Queries the store file by its path instead of asking the view or the data centre, so it tells
// what was really saved. The result is text, hence comparisons such as "5"; a query without rows
// gives an empty string.
QString TestISLibraryImport::scalar(const QString &sql) const
{
    return ISStoreTest::query(m_vault->storeFilePath(), sql).value(0);
}

void TestISLibraryImport::dropURLs_data()
{
    QTest::addColumn<QStringList>("paths");
    // An empty list means that nothing in the drop is usable. A folder is taken as one URL and is
    // not expanded at this stage.
    QTest::addColumn<QStringList>("taken"); // the paths that become URLs, in order

    QTest::newRow("three images and a text file")
        << QStringList{u"a.jpg"_s, u"notes.txt"_s, u"b.png"_s, u"c.jpg"_s}
        << QStringList{u"a.jpg"_s, u"b.png"_s, u"c.jpg"_s};
    QTest::newRow("a folder and a text file")
        << QStringList{u"notes.txt"_s, u"Trip"_s} << QStringList{u"Trip"_s};
    QTest::newRow("nothing supported")
        << QStringList{u"notes.txt"_s, u"song.mp3"_s} << QStringList{};
}

void TestISLibraryImport::dropURLs()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, taken);

    // Made for every row, including those that do not drop it, so the folder exists on disk
    // whenever its name turns up in the list.
    QVERIFY(QDir(m_sources->path()).mkdir(u"Trip"_s));
    QStringList dropped;
    for (const QString &name : paths) {
        const QString path = m_sources->filePath(name);
        dropped.append(path);
        // Already made as a folder above; writing a file to that path would fail.
        if (name == "Trip"_L1)
            continue;
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The content follows the extension: real images for .jpg and .png, plain text for the
        // others, song.mp3 included.
        if (name.endsWith(".jpg"_L1) || name.endsWith(".png"_L1))
            QVERIFY(image.save(path));
        else
            QVERIFY(ISVaultFixture::writeFile(path, "not a picture\n"));
    }
    QList<QUrl> expected;
    for (const QString &name : taken)
        expected.append(QUrl::fromLocalFile(m_sources->filePath(name)));
    QCOMPARE(ISLibraryViewController::dropURLs(dropped), expected);
}

void TestISLibraryImport::dropImportsTheFolderAndSkipsTheRest()
{
    makeView();
    QVERIFY(QDir(m_sources->path()).mkdir(u"Trip"_s));
    QVERIFY(!writeSources({u"Trip/one.jpg"_s, u"Trip/two.jpg"_s}).isEmpty());
    QVERIFY(ISVaultFixture::writeFile(m_sources->filePath(u"notes.txt"_s), "words\n"));
    QVERIFY(m_view->supportDragDrop());

    // The folder brings in its two photos and the text file is passed over without stopping the
    // import: 3 + 2 = 5 in the store and in the grid.
    m_view->dragOperation({m_sources->filePath(u"Trip"_s), m_sources->filePath(u"notes.txt"_s)});
    QCOMPARE(m_view->importedResult().size(), 2);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM ISPhotoFile"_s), u"5"_s);
    QCOMPARE(m_view->mediaArrayController()->count(), 5);
    QVERIFY(!m_view->isImporting());
}

void TestISLibraryImport::oneImportAtATime()
{
    makeView();
    const QStringList sources = writeSources({u"a.jpg"_s});
    QVERIFY(!sources.isEmpty());
    // The import command, whose rule reads the import the view runs.
    QAction *importCommand = m_view->commandCenter()->action(ISMenuAction::Import);
    QVERIFY(importCommand);

    // Looked at from inside the running import's modal loop, when its first batch is saved.
    bool looked = false;
    // These three start with the value the test must not find, and looked starts false, so the
    // checks also fail if the timer never fires.
    bool dropsTaken = true;
    bool secondStarted = true;
    bool commandEnabled = true;
    // Queued before the import starts; it fires when the import's modal loop first handles events,
    // which puts the lambda inside the running import.
    QTimer::singleShot(0, this, [&] {
        looked = m_view->isImporting();
        dropsTaken = m_view->supportDragDrop();
        secondStarted = m_view->import({QUrl::fromLocalFile(sources.first())}, false, QString());
        commandEnabled = importCommand->isEnabled();
        // The menu's way in, which would normally open the panel. The test checks afterwards that
        // no panel was made.
        m_view->import(nullptr);
    });
    QVERIFY(m_view->import({QUrl::fromLocalFile(sources.first())}, false, QString()));
    QVERIFY(looked);
    QVERIFY(!dropsTaken);
    QVERIFY(!secondStarted);
    QVERIFY(!commandEnabled);
    QVERIFY(!m_view->importPanel());
    QCOMPARE(m_view->importedResult().size(), 1);
    // 3 photos and the one from the first import. A second import that had started after all would
    // give 5.
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM ISPhotoFile"_s), u"4"_s);
    // Once it has ended, all of it is offered again.
    QVERIFY(m_view->supportDragDrop());
    QVERIFY(importCommand->isEnabled());
}

void TestISLibraryImport::newPhotosJoinAllPhotosInSortOrder()
{
    makeView();
    // Connected after makeView(), so the first load of the grid is not counted and any signal seen
    // here comes from the import.
    QSignalSpy loads(m_view->loader(), &ISLibraryLoader::mediaLoaded);
    QList<QUrl> urls;
    for (const QString &path :
         writeSources({u"a.jpg"_s, u"c.jpg"_s, u"e.jpg"_s, u"g.jpg"_s, u"h.jpg"_s}))
        urls.append(QUrl::fromLocalFile(path));
    QCOMPARE(urls.size(), 5);

    QVERIFY(m_view->import(urls, false, QString()));
    QCOMPARE(loads.count(), 0); // no reload
    // The whole grid should now read a to h: the five new names slot in around b, d and f without
    // a reload.
    const QList<ISMediaObject> shown = m_view->mediaArrayController()->arrangedObjects();
    QCOMPARE(shown.size(), 8);
    QStringList names;
    for (const ISMediaObject &item : shown) {
        names.append(item.mediaName());
        // Drawn from the vault's thumbnail, as after a load, not as the type's icon.
        const ISPhotoFile *record =
            ISDataCenter::sharedISDataCenter()->queryPhotoFile(item.mediaID(), m_vault->main());
        QVERIFY(record);
        QCOMPARE(item.mediaThumbnail(), record->fileThumbnail());
    }
    // Compared with its own sorted copy, which holds whatever the exact names are, and without
    // regard to case.
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    QCOMPARE(names, sorted);

    QMessageBox *alert = m_view->finishAlert();
    QVERIFY(alert);
    QCOMPARE(alert->windowModality(), Qt::WindowModal);
    QCOMPARE(alert->text(), text("IDS_FINISH_NOTIFICATION").arg(5));
    // Cancel is both the default and the escape button, so neither Enter nor Escape deletes
    // originals by accident.
    QCOMPARE(alert->defaultButton()->text(), text("IDS_CANCEL"));
    QCOMPARE(alert->escapeButton()->text(), text("IDS_CANCEL"));
    QCOMPARE(buttonTexts(alert), (QStringList{text("IDS_CANCEL"), text("IDS_DELETE_PHOTOS")}));
    // Cancel keeps the originals.
    QTest::keyClick(alert, Qt::Key_Escape);
    QTRY_VERIFY(!m_view->finishAlert());
    // Deleting runs as a batch process, so an empty list shows that none was started, and the
    // files below confirm it.
    QVERIFY(m_view->batchProcessControllers().isEmpty());
    for (const QUrl &url : std::as_const(urls))
        QVERIFY(QFile::exists(url.toLocalFile()));
}

void TestISLibraryImport::otherSourcesStayAsTheyAre_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("albumID");
    QTest::addColumn<QString>("intoAlbum");
    QTest::addColumn<bool>("shown"); // the new photos join the grid

    QTest::newRow("favorites") << int(ISLibraryLoader::FavoritesSource) << QString() << QString()
                               << false;
    QTest::newRow("another album")
        << int(ISLibraryLoader::AlbumSource) << kTrip << QString() << false;
    // The album on screen shows what was just imported into it, as all photos does.
    QTest::newRow("the album imported into")
        << int(ISLibraryLoader::AlbumSource) << kTrip << kTrip << true;
}

void TestISLibraryImport::otherSourcesStayAsTheyAre()
{
    QFETCH(int, type);
    QFETCH(QString, albumID);
    QFETCH(QString, intoAlbum);
    QFETCH(bool, shown);

    makeView();
    QVERIFY(showSource(type, albumID, 3));
    // Taken before the import, in grid order b, d, f. For the rows where nothing should join, this
    // is also the expected result afterwards.
    QStringList expected = identifiers(m_view->mediaArrayController()->arrangedObjects());
    QSignalSpy loads(m_view->loader(), &ISLibraryLoader::mediaLoaded);
    const QStringList sources = writeSources({u"a.jpg"_s, u"c.jpg"_s});
    QVERIFY(m_view->import({QUrl::fromLocalFile(sources.at(0)), QUrl::fromLocalFile(sources.at(1))},
                           false, intoAlbum));
    QCOMPARE(m_view->importedResult().size(), 2);
    if (shown) {
        // In their sorted places among those shown: a.jpg, b.jpg, c.jpg, d.jpg, f.jpg.
        const QList<ISMediaObject> imported = m_view->importedResult();
        // Identifiers are only given out during the import, so the new photos are found by name;
        // an unknown name gives an empty string, which then fails the comparison.
        const auto named = [&imported](const QString &name) {
            for (const ISMediaObject &item : imported)
                if (item.mediaName() == name)
                    return item.mediaID();
            return QString();
        };
        expected = {named(u"a.jpg"_s), expected.at(0), named(u"c.jpg"_s), expected.at(1),
                    expected.at(2)};
    }
    QCOMPARE(identifiers(m_view->mediaArrayController()->arrangedObjects()), expected);
    QCOMPARE(loads.count(), 0);
    // The alert counts what was imported, not what the grid shows, so it says 2 for favorites as
    // well, where the grid stays at 3.
    QCOMPARE(m_view->finishAlert()->text(), text("IDS_FINISH_NOTIFICATION").arg(2));
}

void TestISLibraryImport::nothingImported()
{
    makeView();
    // An empty list is still a completed import and returns true. It ends with its own message and
    // a single OK button, as there are no originals to delete.
    QVERIFY(m_view->import({}, false, QString()));
    QMessageBox *alert = m_view->finishAlert();
    QVERIFY(alert);
    QCOMPARE(alert->text(), text("IDS_FINISH_NOTIFICATION_2"));
    QCOMPARE(buttonTexts(alert), QStringList{text("IDS_OK")});
    QCOMPARE(m_view->mediaArrayController()->count(), 3);
}

void TestISLibraryImport::importIntoTheSecondOfTwoNamesakes()
{
    // A rename can give two albums one name; the photos go to the one chosen.
    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    const QString second = u"album-second"_s;
    // The same name as the album made in init() but another identifier, so only the identifier can
    // tell the two apart.
    QVERIFY(center->addAlbum(u"Trip"_s, second, m_vault->main()));
    makeView();
    const QStringList sources = writeSources({u"a.jpg"_s});
    QVERIFY(m_view->import({QUrl::fromLocalFile(sources.first())}, false, second));
    // Counted by identifier, since the name would match both albums. The new photo is the only one
    // in the second album, and the first keeps its 3.
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM ISAlbumFile WHERE albumID = '%1'"_s.arg(second)),
             u"1"_s);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM ISAlbumFile WHERE albumID = '%1'"_s.arg(kTrip)), u"3"_s);
}

void TestISLibraryImport::panelOKImports()
{
    makeView();
    const QStringList sources = writeSources({u"a.jpg"_s, u"c.jpg"_s});
    m_view->import(nullptr);
    ISImportPanel *panel = m_view->importPanel();
    QVERIFY(panel);
    QCOMPARE(panel->windowModality(), Qt::WindowModal);
    // A second request while the panel is open makes no second panel.
    m_view->import(nullptr);
    QCOMPARE(m_view->importPanel(), panel);
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    // The panel's list fills some time after the folder is set, so the row count is polled before
    // rows are selected.
    panel->setDirectory(m_sources->path());
    auto *list = panel->findChild<QListView *>(u"listView"_s);
    QVERIFY(list);
    QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 2);
    // Rows are addressed under the list's root index, because the model's top level is not the
    // folder on show.
    for (int row = 0; row < 2; ++row)
        list->selectionModel()->select(list->model()->index(row, 0, list->rootIndex()),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The photos are meant to go into an album as well. Trip is the only one in this vault, and
    // the query below expects its 3 plus the 2 selected.
    panel->accessoryAlbumButn()->click();
    // Accepting the panel starts the import without the test calling it, so the result and the end
    // of the import are both awaited.
    panel->accept();

    QTRY_COMPARE(m_view->importedResult().size(), 2);
    QTRY_VERIFY(!m_view->isImporting());
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM ISAlbumFile WHERE albumID = '%1'"_s.arg(kTrip)), u"5"_s);
}

void TestISLibraryImport::folderAlbumsJoinTheSidebar()
{
    makeView();
    QVERIFY(QDir(m_sources->path()).mkpath(u"Holiday 2"_s));
    QCOMPARE(writeSources({u"Holiday 2/a.jpg"_s, u"Holiday 2/c.jpg"_s}).size(), 2);
    // "Trip" is taken: its folder makes "Trip 2".
    QVERIFY(QDir(m_sources->path()).mkpath(u"Trip"_s));
    QCOMPARE(writeSources({u"Trip/e.jpg"_s}).size(), 1);
    // The last argument asks for an album for each folder. Nothing is chosen as a target album,
    // which is why the identifier is empty.
    QVERIFY(m_view->import({QUrl::fromLocalFile(m_sources->filePath(u"Holiday 2"_s)),
                            QUrl::fromLocalFile(m_sources->filePath(u"Trip"_s))},
                           false, QString(), true));
    QCOMPARE(m_view->importedResult().size(), 3);
    const ISSourceTreeModel *model = m_view->libraryOutlineView()->sourceTreeController();
    // The titles are read from the sidebar's model, so this checks that the new albums show up
    // there without the view being built again.
    const QModelIndex section = model->sectionIndex(MMChildNode::AlbumsSection);
    QStringList titles;
    for (int row = 0; row < model->rowCount(section); ++row)
        titles.append(model->index(row, 0, section).data().toString());
    // In name order, with the albums that were there.
    QVERIFY2(titles.contains(u"Holiday 2"_s) && titles.contains(u"Trip 2"_s),
             qPrintable(titles.join(u", "_s)));
    // The name is only used to find the album; the photos are joined to it by identifier. "Holiday
    // 2" keeps its own number, as no album had that name before.
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM ISAlbumFile JOIN ISAlbum USING (albumID) WHERE "
                    u"albumName = 'Holiday 2'"_s),
             u"2"_s);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM ISAlbumFile JOIN ISAlbum USING (albumID) WHERE "
                    u"albumName = 'Trip 2'"_s),
             u"1"_s);
}

void TestISLibraryImport::deleteAfterOnePhotoRemovesItsSource()
{
    makeView();
    // keep.jpg lies beside the imported file but is not imported, which shows that the deletion
    // goes by file and does not clear the folder.
    const QStringList sources = writeSources({u"a.jpg"_s, u"keep.jpg"_s});
    QVERIFY(m_view->import({QUrl::fromLocalFile(sources.at(0))}, false, QString()));
    QMessageBox *alert = m_view->finishAlert();
    QVERIFY(alert);
    // One photo has its own text and its own button, separate from the plural ones used for five
    // or two.
    QCOMPARE(alert->text(), text("IDS_FINISH_NOTIFICATION_1").arg(1));
    QCOMPARE(buttonTexts(alert), (QStringList{text("IDS_CANCEL"), text("IDS_DELETE_PHOTO")}));
    auto *deletion = alert->findChild<QPushButton *>(u"deleteOriginalsButn"_s);
    QVERIFY(deletion);
    deletion->click();

    // The deletion runs after the click returns. The file's disappearance is awaited first and
    // then the end of the batch process, so nothing is still running when the rest is checked.
    QTRY_VERIFY(!QFile::exists(sources.at(0)));
    QTRY_VERIFY(m_view->batchProcessControllers().isEmpty());
    QVERIFY(QFile::exists(sources.at(1)));
    // Only the original goes. The store still has 3 + 1 photos, and the vault's copy still exists
    // and can be decoded.
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM ISPhotoFile"_s), u"4"_s);
    const ISMediaObject imported = m_view->importedResult().first();
    QVERIFY(QFile::exists(imported.mediaPath()));
    QVERIFY(!imported.mediaImage().isNull());
}

void TestISLibraryImport::lockWithTheAlertOpenRemovesNothing()
{
    makeView();
    const QStringList sources = writeSources({u"a.jpg"_s});
    QVERIFY(m_view->import({QUrl::fromLocalFile(sources.first())}, false, QString()));
    // A QPointer, because closing the sheets may delete the alert, and the wait below has to cope
    // with either a hidden or a deleted box.
    QPointer<QMessageBox> alert = m_view->finishAlert();
    QVERIFY(alert);
    m_view->endSheets();
    QTRY_VERIFY(!alert || !alert->isVisible());
    QVERIFY(m_view->batchProcessControllers().isEmpty());
    // Gives a deletion that was wrongly queued time to run before the file is looked for; without
    // the wait the check could pass too early.
    QTest::qWait(50);
    QVERIFY(QFile::exists(sources.first()));
}

void TestISLibraryImport::lockDuringTheImportAsksNothing()
{
    makeView();
    LockState host;
    // The delegate lives on this function's stack while the view lives until cleanup(), so it is
    // taken away again at the end.
    m_view->setDelegate(&host);
    const QStringList sources = writeSources({u"a.jpg"_s});
    // The vault locks while the import runs (its modal loop is on the stack).
    QTimer::singleShot(0, this, [&host] { host.locked = true; });
    QVERIFY(m_view->import({QUrl::fromLocalFile(sources.first())}, false, QString()));
    // Locking does not undo the import: the photo is stored and counted, only the question about
    // its original is left out.
    QCOMPARE(m_view->importedResult().size(), 1);
    QVERIFY(!m_view->finishAlert());
    // Looks at all the host's children, so a message box that the view made but did not report
    // through finishAlert() would be found too.
    QVERIFY(!m_host->findChild<QMessageBox *>());
    QVERIFY(QFile::exists(sources.first()));
    m_view->setDelegate(nullptr);
}

void TestISLibraryImport::stoppedImportKeepsAndShowsWhatCameIn()
{
    QStringList names;
    // Enough files to leave time for a stop. The numbers are padded to two digits, photo00.jpg to
    // photo44.jpg.
    for (int i = 0; i < 45; ++i)
        names.append(u"photo%1.jpg"_s.arg(i, 2, 10, QChar(u'0')));
    QVERIFY(!writeSources(names).isEmpty());
    makeView();

    // Stop in the waiting window as soon as it shows, and confirm.
    bool stopped = false;
    // Polls from inside the import's modal loop and works in two steps: it clicks Stop, and on a
    // later round clicks the confirmation. The confirmation is looked for first, because the Stop
    // button may still be visible behind it and would otherwise be clicked again. It queues itself
    // again every millisecond until it has confirmed or the import has ended.
    std::function<void()> stopWhenShown = [&] {
        // Searches all top-level windows, since neither the waiting window nor the confirmation is
        // handed to the test. Hidden buttons are skipped, so one from a window that has not come
        // up yet does not count.
        const auto find = [](const QString &name) -> QPushButton * {
            const QList<QWidget *> windows = QApplication::topLevelWidgets();
            for (QWidget *window : windows)
                if (auto *button = window->findChild<QPushButton *>(name);
                    button && button->isVisible())
                    return button;
            return nullptr;
        };
        if (QPushButton *confirm = find(u"stopImportButton"_s)) {
            confirm->click();
            stopped = true;
        } else if (QPushButton *stop = find(u"stopButn"_s); stop && !stopped) {
            stop->click();
        }
        // The second condition ends the polling when the import finishes before it could be
        // stopped, so no timer goes on firing with references to this function's locals.
        if (!stopped && m_view->isImporting())
            QTimer::singleShot(1, this, stopWhenShown);
    };
    QTimer::singleShot(0, this, stopWhenShown);
    QVERIFY(m_view->import({QUrl::fromLocalFile(m_sources->path())}, false, QString()));

    // Whatever had come in stays, is shown, and is all the alert counts.
    const qsizetype kept = m_view->importedResult().size();
    // How many photos came in depends on timing, so the test takes the number from the view and
    // checks that the store and the grid agree with it: with 20 kept, both have 23.
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM ISPhotoFile"_s).toLongLong(), qint64(3 + kept));
    QCOMPARE(m_view->mediaArrayController()->count(), 3 + kept);
    QMessageBox *alert = m_view->finishAlert();
    QVERIFY(alert);
    // Only checked if the stop was confirmed; on a fast machine all 45 may be in before that, and
    // the other checks still hold.
    if (stopped)
        QVERIFY(kept < 45);
    // None, one and several each have their own text, and a stopped import uses the same ones as a
    // finished import.
    QCOMPARE(alert->text(), kept == 0   ? text("IDS_FINISH_NOTIFICATION_2")
                            : kept == 1 ? text("IDS_FINISH_NOTIFICATION_1").arg(1)
                                        : text("IDS_FINISH_NOTIFICATION").arg(kept));
}

void TestISLibraryImport::failuresAreNamedAndTheirOriginalsKept()
{
    makeView();
    const QStringList sources =
        writeSources({u"a.jpg"_s, u"bad1.jpg"_s, u"bad2.jpg"_s, u"bad3.jpg"_s, u"bad4.jpg"_s,
                      u"bad5.jpg"_s, u"bad6.jpg"_s, u"bad7.jpg"_s});
    QCOMPARE(sources.size(), 8);
    QList<QUrl> urls;
    for (const QString &path : sources)
        urls.append(QUrl::fromLocalFile(path));
    // Makes reading fail with EIO for the files whose names contain "bad". a.jpg does not match,
    // so one of the eight gets through.
    ISPrivateFiles::injectFault({ISPrivateFiles::Call::Read, 1, EIO, true, u"bad"_s});
    QVERIFY(m_view->import(urls, false, QString()));
    // Cleared before the alert is used, so that the deletion that follows runs without the fault.
    ISPrivateFiles::clearFaults();

    QMessageBox *alert = m_view->finishAlert();
    QVERIFY(alert);
    QCOMPARE(alert->text(), text("IDS_FINISH_NOTIFICATION_1").arg(1));
    // At most five names are spelled out and the rest are given as a number: of 7 failures, 5 are
    // named and 2 are counted.
    const QString names = u"bad1.jpg, bad2.jpg, bad3.jpg, bad4.jpg, bad5.jpg"_s;
    // The summary line and the reason are put together from the same translated texts the view
    // uses. The plural forms depend on the numbers 7 and 2, so both have to be right for the
    // strings to match.
    QCOMPARE(alert->informativeText(),
             qtTrId("IDS_IMPORT_NOT_IMPORTED", 7) + u'\n' +
                 qtTrId("IDS_IMPORT_FAILED_REASON")
                     .arg(ISPrivateFiles::errorText(EIO),
                          qtTrId("IDS_IMPORT_FAILED_MORE", 2).arg(names)));
    QVERIFY(alert->informativeText().contains(u"Input/output error"_s));
    QCOMPARE(identifiers(m_view->importedResult()).size(), 1);
    QCOMPARE(m_view->mediaArrayController()->count(), 4);

    // The offer covers the photo stored, never one left out.
    auto *deletion = alert->findChild<QPushButton *>(u"deleteOriginalsButn"_s);
    QVERIFY(deletion);
    // The singular text, as only a.jpg was stored; the seven that failed do not count towards the
    // offer.
    QCOMPARE(deletion->text(), text("IDS_DELETE_PHOTO"));
    deletion->click();
    QTRY_VERIFY(!QFile::exists(sources.at(0)));
    QTRY_VERIFY(m_view->batchProcessControllers().isEmpty());
    for (const QString &path : sources.mid(1))
        QVERIFY(QFile::exists(path));
}

void TestISLibraryImport::failedSaveOffersNoDeletion()
{
    makeView();
    const QStringList sources = writeSources({u"a.jpg"_s, u"c.jpg"_s});
    // The catalogue is on a disk that has just filled up.
    ISPrivateFiles::injectFault(
        {ISPrivateFiles::Call::Write, 1, ENOSPC, true, m_vault->storeFilePath()});
    // The call still returns true, because the import did run. The failure is told by the alert
    // and by the empty result, not by the return value.
    QVERIFY(m_view->import({QUrl::fromLocalFile(sources.at(0)), QUrl::fromLocalFile(sources.at(1))},
                           false, QString()));
    // The fault covers every matching write until it is cleared, so it must not outlast the
    // import.
    ISPrivateFiles::clearFaults();

    QMessageBox *alert = m_view->finishAlert();
    QVERIFY(alert);
    // The alert says first that nothing was saved; the details below give both the failed save and
    // its cause, the full disk.
    QCOMPARE(alert->text(), text("IDS_IMPORT_NOT_SAVED"));
    QVERIFY(alert->informativeText().contains(text("IDS_STORE_SAVE_FAILED")));
    QVERIFY(alert->informativeText().contains(text("IDS_DISK_FULL")));
    QCOMPARE(buttonTexts(alert), QStringList{text("IDS_OK")});
    // With nothing safely stored, the originals may be the only copies, so the button that deletes
    // them must not exist at all.
    QVERIFY(!alert->findChild<QPushButton *>(u"deleteOriginalsButn"_s));
    // Photos that were read but not saved do not count as imported and are not left in the grid,
    // which is back at its 3.
    QVERIFY(m_view->importedResult().isEmpty());
    QCOMPARE(m_view->mediaArrayController()->count(), 3);
    alert->close();
    for (const QString &path : sources)
        QVERIFY(QFile::exists(path));
}

void TestISLibraryImport::slideshowOfTheWholeGrid()
{
    QVERIFY(!writeSources({u"a.jpg"_s, u"c.jpg"_s}).isEmpty());
    makeView();
    QVERIFY(m_view->import({QUrl::fromLocalFile(m_sources->path())}, false, QString()));
    // The alert is modal to the window and is closed first, so the command is tried as a user
    // could reach it.
    m_view->finishAlert()->close();
    QCOMPARE(m_view->mediaArrayController()->count(), 5);
    // A selection of two is made on purpose: the slideshow has to ignore it and still run through
    // all 5 photos, starting at 0.
    m_view->mediaArrayController()->setSelectionIndexes({2, 4});

    SlideshowSpy spy;
    // Stands in for the real slideshow window. It notes what it was given, announces the start as
    // a real presenter would and returns the object that stands for the running show. It captures
    // a local, so cleanup() must remove it before another test runs.
    ISSlideshowRunner::setPresenter(
        [&spy](ISSlideshowDataSource *source, const ISSlideshowOptions &options) -> QObject * {
            spy.source = source;
            spy.options = options;
            spy.running = new QObject;
            source->slideshowWillStart();
            return spy.running;
        });
    QAction *command = m_view->commandCenter()->action(ISMenuAction::PlaySlideshow);
    QVERIFY(command && command->isEnabled());
    m_view->slideshow(command);

    QVERIFY(spy.source);
    QCOMPARE(spy.options.startIndex, 0);
    const QList<ISMediaObject> grid = m_view->mediaArrayController()->arrangedObjects();
    QCOMPARE(spy.source->numberOfSlideshowItems(), 5);
    // Same order as the grid, so the slides follow the current sorting and not the order of
    // import.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(spy.source->nameOfSlideshowItemAtIndex(i), grid.at(i).mediaName());
    // The source handed to the presenter is the runner itself, and the cast gives access to its
    // cache, which must exist while the show runs.
    auto *runner = dynamic_cast<ISSlideshowRunner *>(spy.source);
    QVERIFY(runner && runner->slideshowCache());
    QVERIFY(!spy.source->slideshowItemAtIndex(0).isNull());

    // The slideshow ends: its cache goes with it.
    spy.source->slideshowDidStop();
    // Deleting the object tells the runner that the presentation is over. The runner is asked for
    // its cache afterwards, so it has to outlive that object.
    delete spy.running.data();
    QVERIFY(!runner->slideshowCache());
}

void TestISLibraryImport::informationPopover()
{
    makeView();
    auto *button = m_view->findChild<QToolButton *>(u"infoButn"_s);
    QVERIFY(button && button->isEnabled());
    // Opened with the button here and with libraryInfo() further down, so both ways in are
    // covered.
    button->click();
    QPointer<ISPopover> popover = m_view->popover();
    QVERIFY(popover);
    QVERIFY(QTest::qWaitForWindowExposed(popover));
    // Disabled for as long as the popover is open and enabled again when it has gone.
    QVERIFY(!button->isEnabled());
    auto *content =
        qobject_cast<ISLibraryInformationViewController *>(popover->contentViewController());
    QVERIFY(content);
    // The figures are gathered after the popover opens, so the count of the vault's 3 photos is
    // awaited.
    QTRY_COMPARE(content->libraryInfo().fileCount(), qint64(3));

    // One at a time.
    m_view->libraryInfo();
    // The second request has to leave the open popover in place; counting the children also rules
    // out a second one that the view no longer points to.
    QCOMPARE(m_view->popover(), popover.data());
    QCOMPARE(m_view->findChildren<ISPopover *>().size(), 1);

    // Closing ends the gathering and gives the button back; locking closes it as well.
    QTest::keyClick(popover, Qt::Key_Escape);
    QTRY_VERIFY(!popover);
    QVERIFY(button->isEnabled());
    QVERIFY(!m_view->popover());

    m_view->libraryInfo();
    popover = m_view->popover();
    QVERIFY(popover);
    QVERIFY(QTest::qWaitForWindowExposed(popover));
    // Fetched before the sheets are closed, because afterwards the popover may no longer be there
    // to ask.
    content = qobject_cast<ISLibraryInformationViewController *>(popover->contentViewController());
    m_view->endSheets();
    // Checked before events are processed again: the gathering has to stop within endSheets()
    // itself, while the popover and its content are only deleted later. After the next wait this
    // pointer must not be used.
    QVERIFY(!content->isGathering());
    QTRY_VERIFY(!popover);
    QVERIFY(button->isEnabled());
}

HF_WIDGETTEST_MAIN(TestISLibraryImport)
#include "tst_ISLibraryImport.moc"

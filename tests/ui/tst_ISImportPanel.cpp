/*
 * Opens a real import dialog under Qt Test and checks its accessory widgets, the URLs it returns
 * and the user settings it leaves behind. A panel is built only after the vault fixture and the
 * albums, settings or folders its case needs, because several checks compare the state the panel
 * opens with. Tables come from the slot with the same name plus _data. The select helper stands in
 * for the mouse in the file list and has to wait, since the folder is read in the background. Many
 * widgets are looked up by object name, so renaming one in the panel breaks these cases.
 */
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "catalogue/ISDataCenter.h"
#include "library/ui/ISImportPanel.h"
#include "vault/ISUserSetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// The import panel: its accessory, the choice of files and folders together, the setting.
class TestISImportPanel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order they are declared and calls a test once for each
    // row of its _data slot.
    void accessoryStates_data();
    void accessoryStates();
    void albumsInStoreOrderWithTheirIdentifiers();
    void filesAndFoldersTogether();
    void settingOnlyOnOK_data();
    void settingOnlyOnOK();
    void filterTakesSupportedTypesOnly();
    void typedFolderIsEnteredNotImported();
    void startsInThePictures_data();
    void startsInThePictures();

private:
    // Selects the entries of the panel's folder by name, as a ctrl-click would.
    static bool select(ISImportPanel *panel, const QStringList &names);
};

// Returns true only if every name was found and selected. Rows are added to whatever is already
// selected; nothing is cleared first.
bool TestISImportPanel::select(ISImportPanel *panel, const QStringList &names)
{
    // listView, like fileNameEdit and fileTypeCombo further down, is a child of Qt's own widget
    // file dialog. A native platform dialog would have no such child, and the helper would return
    // false.
    auto *list = panel->findChild<QListView *>(u"listView"_s);
    if (!list)
        return false;
    // The file system model fills in the background.
    if (!QTest::qWaitFor(
            [&] { return list->model()->rowCount(list->rootIndex()) >= names.size(); }))
        return false;
    // Counts the hits so that a missing name is noticed. For Trip and beach.jpg in a folder that
    // also holds sea.jpg, the count ends at 2 and the third row is passed over.
    int found = 0;
    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
        const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
        if (names.contains(index.data().toString())) {
            // Select without Clear keeps the rows chosen in earlier passes; ClearAndSelect would
            // leave only the last match.
            list->selectionModel()->select(index,
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            ++found;
        }
    }
    return found == names.size();
}

void TestISImportPanel::accessoryStates_data()
{
    QTest::addColumn<int>("albums");
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<bool>("albumBox");

    // Without albums the album box is hidden, so albumBox stays false in these two rows.
    QTest::newRow("no albums, subfolders off") << 0 << false << false;
    QTest::newRow("no albums, subfolders on") << 0 << true << false;
    QTest::newRow("albums, box off") << 2 << false << false;
    QTest::newRow("albums, box on") << 2 << true << true;
}

void TestISImportPanel::accessoryStates()
{
    QFETCH(int, albums);
    QFETCH(bool, subfolders);
    QFETCH(bool, albumBox);

    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    // The digit completes the last group of the identifier, so Album 0 ends in 0 and Album 1 in 1.
    // The identifier keeps its usual length only while i is below 10.
    for (int i = 0; i < albums; ++i)
        QVERIFY(ISDataCenter::sharedISDataCenter()->addAlbum(
            u"Album %1"_s.arg(i), u"0A1B2C3D-0000-4000-8000-00000000000%1"_s.arg(i), vault.main()));
    // Written before the panel exists, because the box is compared with this value as the panel
    // opens.
    ISUserSetting::setIncludeSubfolders(subfolders);

    ISImportPanel panel;
    panel.show();
    // isVisible is true only when the ancestors are shown too, so the visibility checks below need
    // the panel on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCheckBox *check = panel.findChild<QCheckBox *>(u"accessoryCheckButn"_s);
    QLabel *tip = panel.findChild<QLabel *>(u"accessoryTipField"_s);
    QCheckBox *albumButn = panel.findChild<QCheckBox *>(u"accessoryAlbumButn"_s);
    QComboBox *popup = panel.findChild<QComboBox *>(u"accessoryAlbumPopupButn"_s);
    QVERIFY(check && tip && albumButn && popup);
    QVERIFY(panel.findChild<QWidget *>(u"accessoryView"_s)->isVisible());

    // As opened: the box from the setting, the tip with it, the album box off at every opening.
    QCOMPARE(check->isChecked(), subfolders);
    QCOMPARE(tip->isVisible(), subfolders);
    QCOMPARE(albumButn->isVisible(), albums > 0);
    QCOMPARE(popup->isVisible(), albums > 0);
    QVERIFY(!albumButn->isChecked());
    QVERIFY(!popup->isEnabled());
    QCOMPARE(popup->count(), albums);

    // The tip follows the box both ways.
    check->click();
    QCOMPARE(tip->isVisible(), !subfolders);
    check->click();
    QCOMPARE(tip->isVisible(), subfolders);

    // The row with the box off skips this and checks a box that was never ticked. The row with it
    // on ticks and unticks it, and must end in the same state.
    if (albums > 0 && albumBox) {
        albumButn->click();
        QVERIFY(popup->isEnabled());
        QCOMPARE(panel.albumName(), u"Album 0"_s);
        albumButn->click();
        QVERIFY(!popup->isEnabled());
    }
    // Without the box on there is no album, whatever the pop-up shows.
    QVERIFY(panel.albumID().isNull());
    // isNull is stricter than isEmpty: an empty string that is not null would fail here.
    QVERIFY(panel.albumName().isNull());
}

void TestISImportPanel::albumsInStoreOrderWithTheirIdentifiers()
{
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    const QString first = u"0A1B2C3D-0000-4000-8000-000000000001"_s;
    const QString second = u"0A1B2C3D-0000-4000-8000-000000000002"_s;
    QVERIFY(center->addAlbum(u"Summer"_s, first, vault.main()));
    QVERIFY(center->addAlbum(u"Trip"_s, second, vault.main()));
    // A rename leaves two albums of one name: only the identifier tells them apart.
    QVERIFY(center->setAlbumName(second, u"Summer"_s, vault.main()));

    ISImportPanel panel;
    QComboBox *popup = panel.accessoryAlbumPopupButn();
    QCOMPARE(popup->count(), 2);
    QCOMPARE(popup->currentIndex(), 0);
    // itemData without a role reads Qt::UserRole. The visible text is Summer for both entries and
    // could not show their order.
    QCOMPARE(popup->itemData(0).toString(), first);
    QCOMPARE(popup->itemData(1).toString(), second);
    // The box has to be on before an identifier is expected; with it off, albumID is null, as the
    // end of this test checks.
    panel.accessoryAlbumButn()->setChecked(true);
    QCOMPARE(panel.albumID(), first);
    popup->setCurrentIndex(1);
    QCOMPARE(panel.albumID(), second);
    QCOMPARE(panel.albumName(), u"Summer"_s);

    // A new opening starts again with the box off and the first album.
    panel.updateAccessoryView();
    QVERIFY(!panel.accessoryAlbumButn()->isChecked());
    // The index stood at 1 before the call, so 0 shows that the pop-up was really set back.
    QCOMPARE(popup->currentIndex(), 0);
    QVERIFY(panel.albumID().isNull());
}

// Three entries lie in the folder and two are chosen; sea.jpg is there to show that an unselected
// file stays out of the result.
void TestISImportPanel::filesAndFoldersTogether()
{
    ISVaultFixture vault;
    QTemporaryDir sources;
    QVERIFY(QDir(sources.path()).mkdir(u"Trip"_s));
    QVERIFY(
        ISVaultFixture::writeFile(sources.filePath(u"beach.jpg"_s), ISVaultFixture::jpeg(8, 8)));
    QVERIFY(ISVaultFixture::writeFile(sources.filePath(u"sea.jpg"_s), ISVaultFixture::jpeg(8, 8)));

    QWidget window;
    window.resize(900, 700);
    window.show();
    // The parent window lets open() make the panel window modal. It also deletes the panel if a
    // failed check leaves the function before the delete at the end.
    auto *panel = new ISImportPanel(&window);
    panel->setDirectory(sources.path());
    // Connected before open(), so no end of the dialog can go uncounted.
    QSignalSpy finished(panel, &QDialog::finished);
    panel->open();
    QCOMPARE(panel->windowModality(), Qt::WindowModal);
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QVERIFY(select(panel, {u"Trip"_s, u"beach.jpg"_s}));

    auto *buttons = panel->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QPushButton *importButton = buttons->button(QDialogButtonBox::Open);
    QVERIFY(importButton && importButton->isEnabled());
    // With a folder among the choice the button still says what it does.
    QCOMPARE(importButton->text(), qtTrId("IDS_IMPORT_MEIDA"));
    importButton->click();

    // Both, the folder as itself (not opened), and the panel ended with OK.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    QList<QUrl> chosen = panel->urls();
    // The order of the selection does not matter here. Sorted, upper-case Trip comes before
    // lower-case beach.jpg, which is how the expected list is written.
    std::sort(chosen.begin(), chosen.end());
    QCOMPARE(chosen, (QList<QUrl>{QUrl::fromLocalFile(sources.filePath(u"Trip"_s)),
                                  QUrl::fromLocalFile(sources.filePath(u"beach.jpg"_s))}));
    delete panel;
}

// With OK, after is the opposite of before; with Cancel it equals before. One value serves both
// settings.
void TestISImportPanel::settingOnlyOnOK_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("after");

    QTest::newRow("turned on, OK") << false << true << true;
    QTest::newRow("turned off, OK") << true << true << false;
    QTest::newRow("turned on, Cancel") << false << false << false;
    QTest::newRow("turned off, Cancel") << true << false << true;
}

// Both boxes start from the stored value and are clicked once, then the panel is ended either way.
// Only an accepted panel may change the store.
void TestISImportPanel::settingOnlyOnOK()
{
    QFETCH(bool, before);
    QFETCH(bool, ok);
    QFETCH(bool, after);

    ISVaultFixture vault;
    QTemporaryDir sources;
    QVERIFY(QDir(sources.path()).mkdir(u"Trip"_s));
    ISUserSetting::setIncludeSubfolders(before);
    ISUserSetting::setAlbumForEachFolder(before);

    ISImportPanel panel;
    panel.setDirectory(sources.path());
    panel.open();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(panel.accessoryFolderAlbumButn()->text(), qtTrId("IDS_ALBUM_FOR_EACH_FOLDER"));
    QCOMPARE(panel.isAlbumForEachFolder(), before);
    panel.accessoryCheckButn()->click();
    panel.accessoryFolderAlbumButn()->click();
    // The panel's own answers change with the click. With before false both are true here, while
    // the stored values are compared only after the panel has closed.
    QCOMPARE(panel.isIncludeSubfolders(), !before);
    QCOMPARE(panel.isAlbumForEachFolder(), !before);
    if (ok) {
        // The OK rows choose a folder so that the accepted panel has a URL to return.
        QVERIFY(select(&panel, {u"Trip"_s}));
        panel.accept();
        QCOMPARE(panel.result(), int(QDialog::Accepted));
        QCOMPARE(panel.urls(), QList<QUrl>{QUrl::fromLocalFile(sources.filePath(u"Trip"_s))});
    } else {
        // Escape is the way QDialog itself turns a key into a rejection, so this cancels as a user
        // would.
        QTest::keyClick(&panel, Qt::Key_Escape);
        QCOMPARE(panel.result(), int(QDialog::Rejected));
        QVERIFY(panel.urls().isEmpty());
    }
    QVERIFY(!panel.isVisible());
    QCOMPARE(ISUserSetting::isIncludeSubfolders(), after);
    QCOMPARE(ISUserSetting::isAlbumForEachFolder(), after);
}

void TestISImportPanel::filterTakesSupportedTypesOnly()
{
    // The filter has the form of a name followed by patterns in parentheses. Whole patterns are
    // compared, not substrings: a lone * must be absent, though the character occurs in every
    // *.jpg style entry.
    const QString filter = ISImportPanel::supportedNameFilter();
    const qsizetype open = filter.indexOf(u'(');
    QVERIFY(open > 0 && filter.endsWith(u')'));
    QCOMPARE(filter.left(open).trimmed(), qtTrId("IDS_SUPPORTED_PHOTOS"));
    // Cuts out what lies between the parentheses. For "Photos (*.jpg *.png)" open is 7, mid(8)
    // gives "*.jpg *.png)", chopped drops the closing one and split yields two patterns.
    const QStringList patterns = filter.mid(open + 1).chopped(1).split(u' ');
    for (const char *pattern :
         {"*.jpg", "*.png", "*.tiff", "*.gif", "*.cr2", "*.nef", "*.heic", "*.avif"})
        QVERIFY2(patterns.contains(QLatin1StringView(pattern)), pattern);
    // Neither other files nor vector drawings and 3-D scenes.
    for (const char *pattern : {"*.txt", "*.pdf", "*.mp4", "*", "*.svg", "*.ai", "*.3ds", "*.eps"})
        QVERIFY2(!patterns.contains(QLatin1StringView(pattern)), pattern);

    // The panel shows the filter by its name alone.
    ISVaultFixture vault;
    ISImportPanel panel;
    panel.open();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *types = panel.findChild<QComboBox *>(u"fileTypeCombo"_s);
    QVERIFY(types);
    // A single entry means there is no choice of all files beside the supported types.
    QCOMPARE(types->count(), 1);
    QCOMPARE(types->itemText(0), qtTrId("IDS_SUPPORTED_PHOTOS"));
}

// Return on a typed folder path goes into the folder; the Import button then imports it.
void TestISImportPanel::typedFolderIsEnteredNotImported()
{
    ISVaultFixture vault;
    QTemporaryDir sources;
    // mkpath creates Trip and the folder inside it; Day 1 is what the second half selects once the
    // panel has moved into Trip.
    QVERIFY(QDir(sources.path()).mkpath(u"Trip/Day 1"_s));
    QVERIFY(ISVaultFixture::writeFile(sources.filePath(u"Trip/beach.jpg"_s),
                                      ISVaultFixture::jpeg(8, 8)));

    ISImportPanel panel;
    panel.setDirectory(sources.path());
    QSignalSpy finished(&panel, &QDialog::finished);
    panel.open();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *name = panel.findChild<QLineEdit *>(u"fileNameEdit"_s);
    QVERIFY(name);
    name->setFocus();
    // Focus depends on the window being activated, which the window system reports later, so it is
    // polled.
    QTRY_VERIFY(name->hasFocus());
    QTest::keyClicks(name, u"Trip"_s);
    QTest::keyClick(name, Qt::Key_Return);

    QVERIFY(panel.isVisible());
    QCOMPARE(finished.size(), 0);
    QVERIFY(panel.urls().isEmpty());
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which would make equal folders differ as text.
    QCOMPARE(QDir(panel.directory()).canonicalPath(),
             QDir(sources.filePath(u"Trip"_s)).canonicalPath());

    // A folder chosen in the list is imported by the button.
    QVERIFY(select(&panel, {u"Day 1"_s}));
    panel.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
    // The spy has counted since the opening, so 1 also confirms that Return did not end the panel.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(panel.urls(), QList<QUrl>{QUrl::fromLocalFile(sources.filePath(u"Trip/Day 1"_s))});
}

void TestISImportPanel::startsInThePictures_data()
{
    QTest::addColumn<bool>("hasPictures");
    QTest::newRow("a pictures folder") << true;
    QTest::newRow("none: the home folder") << false;
}

void TestISImportPanel::startsInThePictures()
{
    QFETCH(bool, hasPictures);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The folder is removed with its contents next, so the test stops here unless its path starts
    // with the home path.
    QVERIFY(pictures.startsWith(QDir::homePath()));
    // Succeeds as well when the folder does not exist, so both rows start without one.
    QVERIFY(QDir(pictures).removeRecursively());
    if (hasPictures)
        QVERIFY(QDir().mkpath(pictures));
    ISVaultFixture vault;
    // Built after the folder was made or removed, since its directory is read at once, without
    // showing the panel.
    ISImportPanel panel;
    QCOMPARE(QDir(panel.directory()).canonicalPath(),
             QDir(hasPictures ? pictures : QDir::homePath()).canonicalPath());
    QVERIFY(QDir(pictures).removeRecursively());
}

// The test class is declared in a .cpp file, so the moc output has to be included after it.
HF_WIDGETTEST_MAIN(TestISImportPanel)
#include "tst_ISImportPanel.moc"

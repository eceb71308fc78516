/*
 * Runs each library edit against a real store in a temporary directory and compares three things:
 * the result the edit reports, the lines read from the store's file, and the records the main
 * context holds. Each row of the large table names a source, a selection and a command, and may
 * list tables whose writes SQLite triggers refuse. Deletions are planned first, which gives the
 * kind of edit and the question to ask, and are then carried out; the other commands run directly.
 * After each edit an unrelated save shows whether a refused change was left pending. Two further
 * tests cover empty selections and changes others left unwritten.
 */
#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISRecentlyDeleted.h"
#include "catalogue/ISStoreStack.h"
#include "library/ISLibraryEdits.h"
#include "library/ISLibraryLoader.h"
#include "vault/ISUserSetting.h"

#include <memory>

using namespace Qt::StringLiterals;

using Kind = ISLibraryEdits::Kind;
// Lets the kind of edit be a column of the data table, which passes through QVariant.
Q_DECLARE_METATYPE(ISLibraryEdits::Kind)

// What each edit of the library means per source, checked against what reaches the catalogue
// file, with a store that accepts the change and one that refuses it.
class TestISLibraryEdits : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init and cleanup around every data row, so each row starts from the same new
    // catalogue and no row sees another's edits.
    void init();
    void cleanup();
    void edit_data();
    void edit();
    void emptySelectionDoesNothing_data();
    void emptySelectionDoesNothing();
    void refusedEditKeepsWhatOthersLeftPending();

private:
    // Queries the store's file directly and not through the main context, so a change that is
    // still only in memory does not show up.
    QStringList storedCatalogue() const;
    // The same lines as the main context reads its records.
    QStringList catalogueInMemory() const;
    // A save of something the lines do not show, which the store accepts.
    void saveSomethingElse();
    // Must be called with false and the same list after a call with true: the triggers are dropped
    // by name, and dropping one that is not there is an SQL error.
    void refuse(const QStringList &tables, bool refused);

    // Declared before the stack so that it is destroyed after it: the directory must outlast the
    // store that has its file there.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ISStoreStack> m_stack;
    QString m_store;
    // Borrowed from m_stack and valid only as long as that is; init sets it anew for each row.
    ISManagedObjectContext *m_main = nullptr;
    // The shared instance outlives every row, which is why cleanup has to take the context away
    // from it.
    ISDataCenter *m_center = ISDataCenter::sharedISDataCenter();
};

namespace {

const QStringList kAllTables = {u"ISPhotoFile"_s, u"ISAlbum"_s, u"ISAlbumFile"_s};

// The fixture's catalogue with the lines an edit removes and adds. P1 is a favorite, P3 is in
// Recently Deleted, the album A1 holds P1 and P2.
QStringList catalogueWith(const QStringList &removed, const QStringList &added)
{
    // The format must match what storedCatalogue and catalogueInMemory build: "photo", ID, rating
    // and an optional " deleted", or "member", album ID, photo ID. For example, "photo P1 1" is P1
    // with rating 1, a favorite.
    QStringList lines = {u"album A1"_s,          u"album A2"_s,   u"member A1 P1"_s,
                         u"member A1 P2"_s,      u"photo P1 1"_s, u"photo P2 0"_s,
                         u"photo P3 0 deleted"_s};
    // A line that is not in the list is passed over silently, so a misspelt line in a row shows up
    // only as a failed comparison.
    for (const QString &line : removed)
        lines.removeAll(line);
    lines += added;
    // Sorted because added lines land at the end, while the catalogues compared with this one are
    // sorted too.
    lines.sort();
    return lines;
}

} // namespace

// Builds the starting catalogue through the data center's own calls. The center needs the main
// context before the first of them, and the photos are saved before they are given a deletion date
// or put in an album.
void TestISLibraryEdits::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_stack = std::make_unique<ISStoreStack>(m_dir->path(), QString());
    m_main = m_stack->managedObjectContext();
    QVERIFY(m_main);
    m_store = m_stack->storeFilePath();
    m_center->initMainMOC(m_main);
    for (const QString &id : {u"P1"_s, u"P2"_s, u"P3"_s}) {
        ISPhotoFile *photo = m_main->insertNewObject<ISPhotoFile>();
        photo->setFileID(id);
        // The rating serves as the favorite mark: 1 for P1, 0 for the others.
        photo->setFileRating(id == "P1"_L1 ? 1 : 0);
    }
    QVERIFY(m_main->save());
    QVERIFY(m_center->setDeletionDate({u"P3"_s}, ISRecentlyDeleted::now(), m_main, nullptr));
    QVERIFY(m_center->addAlbum(u"Trip"_s, u"A1"_s, m_main));
    QVERIFY(m_center->addAlbum(u"Empty"_s, u"A2"_s, m_main));
    // A failed call gives -1, which cannot be mistaken for 0 photos added.
    QCOMPARE(m_center->addMediaToAlbum(u"A1"_s, {u"P1"_s, u"P2"_s}, m_main).value_or(-1), 2);
    // Proves the fixture itself before any edit runs; a failure here stops the row and is not
    // blamed on the edit.
    QCOMPARE(storedCatalogue(), catalogueWith({}, {}));
}

// The order matters: the shared center lets go of the context first, then the stack that owns the
// store goes, then the directory with its file. The setting is put back because some rows turn it
// off and it is not part of the store thrown away here.
void TestISLibraryEdits::cleanup()
{
    m_center->setMainManagedObjectContext(nullptr);
    m_stack.reset();
    m_dir.reset();
    ISUserSetting::setKeepDeletedPhotos(true);
}

// Three queries joined into one column of text. A deletion date of NULL adds nothing to a photo's
// line, any other adds " deleted", so P3 reads "photo P3 0 deleted". The date itself is left out
// because it differs from run to run.
QStringList TestISLibraryEdits::storedCatalogue() const
{
    return ISStoreTest::query(
        m_store, u"SELECT 'photo ' || fileID || ' ' || fileRating || CASE WHEN fileDeletionDate "
                 u"IS NULL THEN '' ELSE ' deleted' END FROM ISPhotoFile "
                 u"UNION ALL SELECT 'album ' || albumID FROM ISAlbum "
                 u"UNION ALL SELECT 'member ' || albumID || ' ' || fileID FROM ISAlbumFile "
                 u"ORDER BY 1"_s);
}

// Builds the same lines as storedCatalogue from the records in the main context. Comparing both
// with one expected list shows a record that kept a refused value although the file never received
// it.
QStringList TestISLibraryEdits::catalogueInMemory() const
{
    QStringList lines;
    for (const ISPhotoFile *photo : m_main->fetch<ISPhotoFile>())
        lines.append(u"photo "_s + photo->fileID() + u' ' + QString::number(photo->fileRating()) +
                     (photo->fileDeletionDate().isValid() ? u" deleted"_s : QString()));
    for (const ISAlbum *album : m_main->fetch<ISAlbum>())
        lines.append(u"album "_s + album->albumID());
    for (const ISAlbumFile *member : m_main->fetch<ISAlbumFile>())
        lines.append(u"member "_s + member->albumID() + u' ' + member->fileID());
    lines.sort();
    return lines;
}

// Renames A2, whose name appears in no catalogue line and which no row removes. Reading the name
// back from the file proves that a save took place, and with it any change left pending in the
// context would have been written.
void TestISLibraryEdits::saveSomethingElse()
{
    ISError error;
    QVERIFY2(m_center->setAlbumName(u"A2"_s, u"Renamed"_s, m_main, &error),
             qPrintable(error.description));
    QCOMPARE(ISStoreTest::query(m_store, u"SELECT albumName FROM ISAlbum WHERE albumID = 'A2'"_s),
             QStringList{u"Renamed"_s});
}

// Behind the store's back: every write to the tables refused, or allowed again.
void TestISLibraryEdits::refuse(const QStringList &tables, bool refused)
{
    // An empty list does nothing, so edit() can call this for rows that refuse no table.
    for (const QString &table : tables) {
        // arg() puts the table name in place of every %1, giving for example refuse_insert_ISAlbum
        // on ISAlbum. RAISE(ABORT) makes the statement fail with an error, so the edit meets a
        // real failure of the database. Inserts, updates and deletes each need a trigger of their
        // own, as an SQLite trigger covers one kind of write.
        const QString sql =
            refused ? u"CREATE TRIGGER refuse_insert_%1 BEFORE INSERT ON %1 BEGIN SELECT "
                      u"RAISE(ABORT, 'refused'); END; "
                      u"CREATE TRIGGER refuse_update_%1 BEFORE UPDATE ON %1 BEGIN SELECT "
                      u"RAISE(ABORT, 'refused'); END; "
                      u"CREATE TRIGGER refuse_delete_%1 BEFORE DELETE ON %1 BEGIN SELECT "
                      u"RAISE(ABORT, 'refused'); END;"_s.arg(table)
                    : u"DROP TRIGGER refuse_insert_%1; DROP TRIGGER refuse_update_%1; "
                      u"DROP TRIGGER refuse_delete_%1;"_s.arg(table);
        QVERIFY(ISStoreTest::exec(m_store, sql));
    }
}

// Each row gives the input, the expected plan, the expected result and the expected catalogue, in
// the order of the columns. A refused row expects the error code, empty result lists and the
// unchanged catalogue, apart from the one where the album itself gets stored.
void TestISLibraryEdits::edit_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QStringList>("ids"); // chosen in the source
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("keepDeleted");    // the Recently Deleted setting
    QTest::addColumn<QStringList>("refused"); // tables whose writes the store refuses
    QTest::addColumn<Kind>("kind");           // the planned edit (deletions only)
    QTest::addColumn<QString>("question");    // its question's message key; empty: none
    QTest::addColumn<int>("code");            // 0: done; else the store error's code
    // The lists from here on are what the edit reports to its caller: IDs that leave the source
    // shown, albums that are gone, photos whose files are still to be deleted, and photos whose
    // favorite mark was set or cleared.
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("removedAlbums");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("favorites");
    QTest::addColumn<int>("added");
    QTest::addColumn<bool>("albumMade");
    QTest::addColumn<QStringList>("catalogue"); // on disk afterwards; NEW: the album made

    // Held as int because the column is int: QTest checks the type of every value streamed into a
    // row against its column.
    const int all = ISLibraryLoader::AllMediaSource;
    const int favorites = ISLibraryLoader::FavoritesSource;
    const int albums = ISLibraryLoader::AllAlbumsSource;
    const int album = ISLibraryLoader::AlbumSource;
    const int deleted = ISLibraryLoader::RecentlyDeletedSource;
    const QStringList none;
    const QStringList p1{u"P1"_s};
    const QStringList p12{u"P1"_s, u"P2"_s};
    const QStringList p3{u"P3"_s};
    const QStringList a1{u"A1"_s};
    const QStringList unchanged = catalogueWith({}, {});
    const int saveFailed = ISErrors::StoreSaveFailed;

    // Delete: to Recently Deleted while the user keeps deleted photos, else out of the vault by
    // the batch operation (the store is not touched here), after the question that cannot be
    // undone.
    QTest::newRow("all photos, delete, kept")
        << all << p12 << u"delete"_s << true << none << Kind::MoveToRecentlyDeleted << QString()
        << 0 << p12 << none << none << none << 0 << false
        << catalogueWith({u"photo P1 1"_s, u"photo P2 0"_s},
                         {u"photo P1 1 deleted"_s, u"photo P2 0 deleted"_s});
    QTest::newRow("all photos, delete, kept, refused")
        << all << p12 << u"delete"_s << true << kAllTables << Kind::MoveToRecentlyDeleted
        << QString() << saveFailed << none << none << none << none << 0 << false << unchanged;
    // With the setting off the plan only names the files: P1 and P2 come back in files, none as
    // removed, and the catalogue stays as it was. Two photos ask the plural question, the single
    // one in the next row the singular.
    QTest::newRow("all photos, delete") << all << p12 << u"delete"_s << false << none
                                        << Kind::DeleteFiles << u"IDS_DELETE_PHOTOS_MESSAGE"_s << 0
                                        << none << none << p12 << none << 0 << false << unchanged;
    QTest::newRow("favorites, delete") << favorites << p1 << u"delete"_s << false << none
                                       << Kind::DeleteFiles << u"IDS_DELETE_PHOTO_MESSAGE"_s << 0
                                       << none << none << p1 << none << 0 << false << unchanged;
    QTest::newRow("favorites, delete, kept")
        << favorites << p1 << u"delete"_s << true << none << Kind::MoveToRecentlyDeleted
        << QString() << 0 << p1 << none << none << none << 0 << false
        << catalogueWith({u"photo P1 1"_s}, {u"photo P1 1 deleted"_s});
    // The photo only gains its deletion date. Its rating and its line "member A1 P1" stay, so
    // neither the favorite mark nor the album membership is lost.
    QTest::newRow("album, delete, kept")
        << album << p1 << u"delete"_s << true << none << Kind::MoveToRecentlyDeleted << QString()
        << 0 << p1 << none << none << none << 0 << false
        << catalogueWith({u"photo P1 1"_s}, {u"photo P1 1 deleted"_s});
    QTest::newRow("album, delete") << album << p12 << u"delete"_s << false << none
                                   << Kind::DeleteFiles << u"IDS_DELETE_PHOTOS_MESSAGE"_s << 0
                                   << none << none << p12 << none << 0 << false << unchanged;
    // Delete Now asks even while deleted photos are kept.
    QTest::newRow("recently deleted, delete now")
        << deleted << p3 << u"delete"_s << true << none << Kind::DeleteFiles
        << u"IDS_DELETE_PHOTO_MESSAGE"_s << 0 << none << none << p3 << none << 0 << false
        << unchanged;
    // In the albums section the albums go, never the photos' files.
    QTest::newRow("albums, delete")
        << albums << a1 << u"delete"_s << true << none << Kind::RemoveAlbums
        << u"IDS_REMOVE_ALBUM_FROM_LIBRARY_MESSAGE"_s << 0 << a1 << a1 << none << none << 0 << false
        << catalogueWith({u"album A1"_s, u"member A1 P1"_s, u"member A1 P2"_s}, {});
    // The setting is off here and on in the row above, yet the kind and the question are the same:
    // it has no say over albums.
    QTest::newRow("albums, delete, refused")
        << albums << a1 << u"delete"_s << false << kAllTables << Kind::RemoveAlbums
        << u"IDS_REMOVE_ALBUM_FROM_LIBRARY_MESSAGE"_s << saveFailed << none << none << none << none
        << 0 << false << unchanged;

    // Remove: the photos leave the source shown, never the vault.
    QTest::newRow("favorites, remove")
        << favorites << p1 << u"remove"_s << true << none << Kind::RemoveFromFavorites
        << u"IDS_REMOVE_PHOTO_FROM_FAVORITES_MESSAGE"_s << 0 << p1 << none << none << none << 0
        << false << catalogueWith({u"photo P1 1"_s}, {u"photo P1 0"_s});
    QTest::newRow("favorites, remove, refused")
        << favorites << p1 << u"remove"_s << true << kAllTables << Kind::RemoveFromFavorites
        << u"IDS_REMOVE_PHOTO_FROM_FAVORITES_MESSAGE"_s << saveFailed << none << none << none
        << none << 0 << false << unchanged;
    // Only the membership "member A1 P1" goes; P1 keeps its photo line and its rating.
    QTest::newRow("album, remove")
        << album << p1 << u"remove"_s << true << none << Kind::RemoveFromAlbum
        << u"IDS_REMOVE_PHOTO_FROM_ALBUM_MESSAGE"_s << 0 << p1 << none << none << none << 0 << false
        << catalogueWith({u"member A1 P1"_s}, {});
    QTest::newRow("album, remove, refused")
        << album << p12 << u"remove"_s << true << kAllTables << Kind::RemoveFromAlbum
        << u"IDS_REMOVE_PHOTOS_FROM_ALBUM_MESSAGE"_s << saveFailed << none << none << none << none
        << 0 << false << unchanged;

    // Remove from Favorites outside Favorites: the photos stay and lose the mark.
    QTest::newRow("all photos, remove from favorites")
        << all << p12 << u"removeFromFavorites"_s << true << none << Kind::UnmarkFavorites
        << u"IDS_REMOVE_PHOTOS_FROM_FAVORITES_MESSAGE"_s << 0 << none << none << none << p12 << 0
        << false << catalogueWith({u"photo P1 1"_s}, {u"photo P1 0"_s});
    QTest::newRow("album, remove from favorites, refused")
        << album << p1 << u"removeFromFavorites"_s << true << kAllTables << Kind::UnmarkFavorites
        << u"IDS_REMOVE_PHOTO_FROM_FAVORITES_MESSAGE"_s << saveFailed << none << none << none
        << none << 0 << false << unchanged;
    // The same command inside Favorites takes the photo out of the source shown, so the plan
    // becomes RemoveFromFavorites and P1 is reported as removed. Elsewhere the kind is
    // UnmarkFavorites, and the photos are reported as favorites changed, with none removed.
    QTest::newRow("favorites, remove from favorites")
        << favorites << p1 << u"removeFromFavorites"_s << true << none << Kind::RemoveFromFavorites
        << u"IDS_REMOVE_PHOTO_FROM_FAVORITES_MESSAGE"_s << 0 << p1 << none << none << none << 0
        << false << catalogueWith({u"photo P1 1"_s}, {u"photo P1 0"_s});

    // The sidebar's Remove Album: the grid is not the albums section.
    QTest::newRow("sidebar, remove album")
        << album << a1 << u"removeAlbum"_s << true << none << Kind::RemoveAlbums
        << u"IDS_REMOVE_ALBUM_FROM_LIBRARY_MESSAGE"_s << 0 << none << a1 << none << none << 0
        << false << catalogueWith({u"album A1"_s, u"member A1 P1"_s, u"member A1 P2"_s}, {});
    // The source differs from the row above to show that it does not matter: the album's ID alone
    // makes the plan.
    QTest::newRow("sidebar, remove album, refused")
        << all << a1 << u"removeAlbum"_s << true << kAllTables << Kind::RemoveAlbums
        << u"IDS_REMOVE_ALBUM_FROM_LIBRARY_MESSAGE"_s << saveFailed << none << none << none << none
        << 0 << false << unchanged;

    // Restoring has no plan and asks nothing, so the kind and question given here are not
    // compared.
    QTest::newRow("recently deleted, restore")
        << deleted << p3 << u"restore"_s << true << none << Kind::None << QString() << 0 << p3
        << none << none << none << 0 << false
        << catalogueWith({u"photo P3 0 deleted"_s}, {u"photo P3 0"_s});
    QTest::newRow("recently deleted, restore, refused")
        << deleted << p3 << u"restore"_s << true << kAllTables << Kind::None << QString()
        << saveFailed << none << none << none << none << 0 << false << unchanged;

    // P1 is a favorite already, so only P2's line changes, from 0 to 1; both are reported
    // nevertheless.
    QTest::newRow("all photos, add to favorites")
        << all << p12 << u"favorite"_s << true << none << Kind::None << QString() << 0 << none
        << none << none << p12 << 0 << false << catalogueWith({u"photo P2 0"_s}, {u"photo P2 1"_s});
    QTest::newRow("all photos, add to favorites, refused")
        << all << p12 << u"favorite"_s << true << kAllTables << Kind::None << QString()
        << saveFailed << none << none << none << none << 0 << false << unchanged;

    // The target is A2, which edit() names itself. It starts out empty, so both photos count as
    // added.
    QTest::newRow("all photos, add to album")
        << all << p12 << u"addToAlbum"_s << true << none << Kind::None << QString() << 0 << none
        << none << none << none << 2 << false
        << catalogueWith({}, {u"member A2 P1"_s, u"member A2 P2"_s});
    QTest::newRow("all photos, add to album, refused")
        << all << p12 << u"addToAlbum"_s << true << kAllTables << Kind::None << QString()
        << saveFailed << none << none << none << none << 0 << false << unchanged;

    // New Album takes the photos chosen in a source of photos, none elsewhere.
    QTest::newRow("all photos, new album")
        << all << p12 << u"newAlbum"_s << true << none << Kind::None << QString() << 0 << none
        << none << none << none << 2 << true
        << catalogueWith({}, {u"album NEW"_s, u"member NEW P1"_s, u"member NEW P2"_s});
    // P1 joins the new album and stays in A1: nothing is taken out of the catalogue.
    QTest::newRow("album, new album") << album << p1 << u"newAlbum"_s << true << none << Kind::None
                                      << QString() << 0 << none << none << none << none << 1 << true
                                      << catalogueWith({}, {u"album NEW"_s, u"member NEW P1"_s});
    // The chosen ID is an album's, not a photo's. It must not end up as a member of the new album,
    // so 0 are added.
    QTest::newRow("albums, new album")
        << albums << a1 << u"newAlbum"_s << true << none << Kind::None << QString() << 0 << none
        << none << none << none << 0 << true << catalogueWith({}, {u"album NEW"_s});
    QTest::newRow("recently deleted, new album")
        << deleted << p3 << u"newAlbum"_s << true << none << Kind::None << QString() << 0 << none
        << none << none << none << 0 << true << catalogueWith({}, {u"album NEW"_s});
    // With the album's own insert refused too, no album ID may be reported and no album line may
    // remain.
    QTest::newRow("all photos, new album, refused")
        << all << p12 << u"newAlbum"_s << true << kAllTables << Kind::None << QString()
        << saveFailed << none << none << none << none << 0 << false << unchanged;
    // The album is stored; its photos are refused: both are told.
    QTest::newRow("all photos, new album, photos refused")
        << all << p12 << u"newAlbum"_s << true << QStringList{u"ISAlbumFile"_s} << Kind::None
        << QString() << saveFailed << none << none << none << none << 0 << true
        << catalogueWith({}, {u"album NEW"_s});
}

// Plans the edit if it is a deletion, carries it out with the row's tables refused, and checks
// first the result, then the file, then file and memory once more after an unrelated save.
void TestISLibraryEdits::edit()
{
    QFETCH(int, source);
    QFETCH(QStringList, ids);
    QFETCH(QString, command);
    QFETCH(bool, keepDeleted);
    QFETCH(QStringList, refused);
    QFETCH(Kind, kind);
    QFETCH(QString, question);
    QFETCH(int, code);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, removedAlbums);
    QFETCH(QStringList, files);
    QFETCH(QStringList, favorites);
    QFETCH(int, added);
    QFETCH(bool, albumMade);
    QFETCH(QStringList, catalogue);

    ISUserSetting::setKeepDeletedPhotos(keepDeleted);
    // The album's ID goes with the selection only when an album is the source; the other sources
    // pass an empty one.
    const ISLibraryEdits::Selection selection{
        source, source == ISLibraryLoader::AlbumSource ? u"A1"_s : QString(), ids};
    // Stays empty for restore, favorite, addToAlbum and newAlbum, which need no confirmation and
    // are run directly below.
    std::optional<ISLibraryEdits::Deletion> plan;
    if (command == "delete"_L1)
        plan = ISLibraryEdits::deletion(selection, true);
    else if (command == "remove"_L1)
        plan = ISLibraryEdits::deletion(selection, false);
    else if (command == "removeFromFavorites"_L1)
        plan = ISLibraryEdits::favoriteRemoval(selection);
    else if (command == "removeAlbum"_L1)
        plan = ISLibraryEdits::albumRemoval(ids.value(0));
    if (plan) {
        QCOMPARE(plan->kind, kind);
        // A plan without a question compares as an empty string, which is what the rows give for
        // an edit that goes ahead unasked.
        QCOMPARE(plan->question ? QString::fromLatin1(plan->question->messageKey) : QString(),
                 question);
        QCOMPARE(plan->selection.mediaIDs, ids);
    }

    // Refused only while the edit itself runs: the fixture was written before, and the save
    // further down must succeed.
    refuse(refused, true);
    const ISLibraryEdits edits;
    ISLibraryEdits::Result result;
    if (plan)
        result = edits.carryOut(*plan);
    else if (command == "restore"_L1)
        result = edits.restore(ids);
    else if (command == "favorite"_L1)
        result = edits.setFavorite(ids, true);
    else if (command == "addToAlbum"_L1)
        result = edits.addToAlbum(u"A2"_s, ids);
    else if (command == "newAlbum"_L1)
        result = edits.newAlbum(u"New"_s, ISLibraryEdits::newAlbumPhotos(selection));
    else
        QFAIL("unknown command");
    // Lifted before the first comparison, because a failing one returns from the test at once.
    refuse(refused, false);

    // An error is reported even when part of the edit was stored: the row whose photos are refused
    // has both a code and an album ID.
    QCOMPARE(result.isOk(), code == 0);
    QCOMPARE(result.error.code, code);
    if (code != 0) {
        QCOMPARE(result.error.domain, QString::fromUtf16(ISErrors::kStoreDomain));
        QVERIFY(!result.error.description.isEmpty());
    }
    QCOMPARE(result.removedIDs, removed);
    QCOMPARE(result.removedAlbumIDs, removedAlbums);
    QCOMPARE(result.filesToDelete, files);
    QCOMPARE(result.favoriteIDs, favorites);
    // The direction of the change means something only when photos are listed: true after
    // favorite, false after the removals.
    if (!favorites.isEmpty())
        QCOMPARE(result.favorite, command == "favorite"_L1);
    QCOMPARE(result.added, added);
    QCOMPARE(!result.albumID.isEmpty(), albumMade);

    QStringList stored = storedCatalogue();
    // The new album's ID is not known beforehand, so it is replaced by NEW to match the row. This
    // is done only when there is an ID, since replacing an empty string would insert NEW
    // throughout every line.
    if (albumMade)
        stored.replaceInStrings(result.albumID, u"NEW"_s);
    // The query sorted by the real ID; with NEW in its place the lines may belong in another
    // order.
    stored.sort();
    QCOMPARE(stored, catalogue);

    // What was refused stays refused: the next save of something else does not write it, and the
    // records read as the store holds them.
    saveSomethingElse();
    stored = storedCatalogue();
    QStringList inMemory = catalogueInMemory();
    if (albumMade) {
        stored.replaceInStrings(result.albumID, u"NEW"_s);
        inMemory.replaceInStrings(result.albumID, u"NEW"_s);
    }
    stored.sort();
    inMemory.sort();
    QCOMPARE(stored, catalogue);
    QCOMPARE(inMemory, catalogue);
    // Checked last: after a successful save nothing may be waiting in the context, neither from
    // the edit nor from undoing it.
    QVERIFY(!m_main->hasChanges());
}

void TestISLibraryEdits::emptySelectionDoesNothing_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("removeFiles");
    // Walks the sources by number, so it covers those from AllMediaSource to RecentlyDeletedSource
    // and relies on their values being consecutive. The number in the row's name keeps the names
    // distinct.
    for (int source = ISLibraryLoader::AllMediaSource;
         source <= ISLibraryLoader::RecentlyDeletedSource; ++source) {
        QTest::addRow("source %d, delete", source) << source << true;
        QTest::addRow("source %d, remove", source) << source << false;
    }
    QTest::newRow("no source") << -1 << true;
}

void TestISLibraryEdits::emptySelectionDoesNothing()
{
    QFETCH(int, source);
    QFETCH(bool, removeFiles);
    // An album ID is given for every source, so only the empty list of IDs can be what makes the
    // plan empty.
    const ISLibraryEdits::Selection selection{source, u"A1"_s, {}};
    const ISLibraryEdits::Deletion plan = ISLibraryEdits::deletion(selection, removeFiles);
    QCOMPARE(plan.kind, Kind::None);
    QVERIFY(!plan.question);
    QCOMPARE(ISLibraryEdits::favoriteRemoval(selection).kind, Kind::None);
    // A plan of kind None may still be carried out: it succeeds, reports nothing and leaves the
    // store alone.
    const ISLibraryEdits::Result result = ISLibraryEdits().carryOut(plan);
    QVERIFY(result.isOk());
    QVERIFY(result.removedIDs.isEmpty() && result.filesToDelete.isEmpty());
    QCOMPARE(storedCatalogue(), catalogueWith({}, {}));
}

// A refused edit undoes only itself: a background save merged into the main context and not yet
// written (an import's photo) is written by the next save.
void TestISLibraryEdits::refusedEditKeepsWhatOthersLeftPending()
{
    // Stands in for a background import: a context of its own, whose save reaches the main context
    // but not yet the file.
    const std::unique_ptr<ISManagedObjectContext> child = m_center->threadManagedObjectContext();
    QVERIFY(child);
    ISPhotoFile *imported = child->insertNewObject<ISPhotoFile>();
    imported->setFileID(u"P9"_s);
    imported->setFileRating(0);
    QVERIFY(child->save()); // merged at once on this thread
    // Makes sure the merge has happened; without P9 in the main context the rest would prove
    // nothing.
    QVERIFY(m_center->queryPhotoFile(u"P9"_s, m_main));

    refuse(kAllTables, true);
    // Takes in both a stored photo and the pending one, so undoing has two cases to handle: P2
    // goes back to its stored rating, P9 to the 0 it was merged with.
    const ISLibraryEdits::Result result = ISLibraryEdits().setFavorite({u"P2"_s, u"P9"_s}, true);
    refuse(kAllTables, false);
    QCOMPARE(result.error.code, int(ISErrors::StoreSaveFailed));
    // P9's insertion must still be waiting. Discarding all of the context's changes after the
    // refusal would lose the imported photo.
    QVERIFY(m_main->hasChanges());

    saveSomethingElse();
    // P9 arrives with rating 0, not the refused 1, and P2 keeps its 0, in the file as well as in
    // memory.
    const QStringList expected = catalogueWith({}, {u"photo P9 0"_s});
    QCOMPARE(storedCatalogue(), expected);
    QCOMPARE(catalogueInMemory(), expected);
}

HF_GUITEST_MAIN(TestISLibraryEdits)
#include "tst_ISLibraryEdits.moc"

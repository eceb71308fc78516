#include "ISFakeProgram.h"
#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "catalogue/ISImportJournal.h"
#include "catalogue/ISMediaObject.h"
#include "operations/ISBatchProcessController.h"
#include "platform/ISMailComposer.h"
#include "vault/ISMediaKey.h"

#include <QDirIterator>
#include <QEventLoop>
#include <QImageReader>
#include <QRegularExpression>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// What the window and the delegate saw of one run.
struct Record
{
    QString exportFolder; // the folder panel's answer
    int panels = 0;
    int sheetsBegun = 0;
    int sheetsEnded = 0;
    QList<double> progress;
    int finished = 0;
    int canceled = 0;
    // Starts at -1 because 0 is a real code, deletion; a callback that never came can't be taken
    // for one.
    int operation = -1;
    ISBatchProcessed processed;
    // This and the next two are noted inside the callback, since what they describe may have
    // changed by the time the test looks.
    bool sheetClosedAtCallback = false;
    bool mainSavedAtCallback = false;
    bool onMainThread = false;
};

// Answers the folder panel at once, inside chooseExportFolder(), so no user and no event loop is
// needed for it. The Record belongs to the test and must outlive the window.
class RecordingWindow : public ISBatchProcessWindow
{
public:
    explicit RecordingWindow(Record *record) : m_record(record) {}
    void chooseExportFolder(std::function<void(const QString &)> chosen) override
    {
        ++m_record->panels;
        chosen(m_record->exportFolder);
    }
    // The function handed in is dropped, so nothing in these runs is triggered from the sheet.
    void beginProgressSheet(std::function<void()>) override { ++m_record->sheetsBegun; }
    void setProgress(double fraction) override { m_record->progress.append(fraction); }
    void endProgressSheet() override { ++m_record->sheetsEnded; }

private:
    Record *m_record;
};

// Both callbacks raise their own count first and then share note(), so a test can tell a finished
// run from a cancelled one while the other details are recorded the same way.
class RecordingDelegate : public ISBatchProcessControllerDelegate
{
public:
    explicit RecordingDelegate(Record *record) : m_record(record) {}
    void processFinished(ISBatchProcessController *, int operation,
                         const ISBatchProcessed &processed) override
    {
        ++m_record->finished;
        note(operation, processed);
    }
    void processCanceled(ISBatchProcessController *, int operation,
                         const ISBatchProcessed &processed) override
    {
        ++m_record->canceled;
        note(operation, processed);
    }
    // Public because runOperation() runs it and lets a timer quit it.
    QEventLoop loop;

private:
    void note(int operation, const ISBatchProcessed &processed)
    {
        m_record->operation = operation;
        m_record->processed = processed;
        // Equal counts mean that the sheet was closed before the callback. They are also equal
        // when no sheet was opened, so progressOfFourItems() checks sheetsBegun as well.
        m_record->sheetClosedAtCallback = m_record->sheetsEnded == m_record->sheetsBegun;
        ISManagedObjectContext *main =
            ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
        // Without a main context this is false, so a missing catalogue does not count as a saved
        // one.
        m_record->mainSavedAtCallback = main && !main->hasChanges();
        m_record->onMainThread = QThread::currentThread() == qApp->thread();
        // Has an effect only while the loop is running; see the check before exec() in
        // runOperation().
        loop.quit();
    }
    Record *m_record;
};

// Starts the operation and waits for its callback (bounded, so that a callback that never
// comes fails the test rather than hanging it).
template <class Items>
void runOperation(const Items &items, int operation, Record *record, bool withWindow = true)
{
    // Declared before the controller, and so destroyed after it: the controller holds a pointer to
    // the delegate for its whole life.
    RecordingDelegate delegate(record);
    ISBatchProcessController controller(&delegate);
    controller.batchProcess(items, operation,
                            withWindow ? std::make_unique<RecordingWindow>(record) : nullptr);
    // The loop is the timer's context object. When the delegate goes out of scope, the pending
    // shot is dropped and can't reach a dead loop in a later test.
    QTimer::singleShot(60000, &delegate.loop, &QEventLoop::quit);
    // The callback may already have come during batchProcess(). Its quit() does not stop a loop
    // that starts afterwards, so exec() would then wait out the full 60 seconds.
    if (record->finished + record->canceled == 0)
        delegate.loop.exec();
}

QStringList filesIn(const QString &folder)
{
    // QDir::System is needed to list links whose target does not exist. The export row with a
    // planted link counts on seeing its link here.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

QStringList allFilesBelow(const QString &root)
{
    QStringList files;
    // Linked folders are listed but not entered, because FollowSymlinks is not set. The result
    // holds whole paths, so a file that moved shows up as a difference too.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

QStringList storedPhotoIDs(const ISVaultFixture &vault)
{
    // Reads the store file directly instead of asking the main context, which could still hold
    // unsaved changes.
    return ISStoreTest::query(vault.storeFilePath(),
                              u"SELECT fileID FROM ISPhotoFile ORDER BY fileID"_s);
}

QStringList storedMemberships(const ISVaultFixture &vault)
{
    // Each row comes back as one string with the columns joined by a bar, such as
    // "<fileID>|ALBUM-3".
    return ISStoreTest::query(vault.storeFilePath(),
                              u"SELECT fileID, albumID FROM ISAlbumFile ORDER BY albumID"_s);
}

} // namespace

class TestISBatchProcessController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void deleteRemovesFilesMembershipsAndRecord();
    void deleteKeepsEverythingWithoutJournal();
    void refusedDeletionIsNotWrittenLater();
    void deleteRemovesOnlyFilesOfTheVault_data();
    void deleteRemovesOnlyFilesOfTheVault();
    void exportWritesStoredBytesUnderFreeNames_data();
    void exportWritesStoredBytesUnderFreeNames();
    void exportNamesStayInTheFolder_data();
    void exportNamesStayInTheFolder();
    void mailYieldsTurnedImagesAndWritesNothing();
    void exportAndMailNameDamagedPhotos_data();
    void exportAndMailNameDamagedPhotos();
    void deleteSourceOnlyWhenVaultHoldsIt_data();
    void deleteSourceOnlyWhenVaultHoldsIt();
    void progressOfFourItems_data();
    void progressOfFourItems();
    void cancelKeepsWhatWasDone_data();
    void cancelKeepsWhatWasDone();
    void nothingHappens_data();
    void nothingHappens();

private:
    // Returns an empty list when a file can't be written, so callers compare the size before they
    // use the items.
    QList<ISMediaObject> importedItems(ISVaultFixture &vault, int count);
    QString m_composer;
    QString m_composerRecord;
};

void TestISBatchProcessController::initTestCase()
{
    // A stand-in mail program that records its arguments; never the real one.
    m_composer = QDir::home().filePath(u"fake-composer"_s);
    m_composerRecord = QDir::home().filePath(u"composer-arguments"_s);
    // The script writes one argument per line into a .part file and renames it when done. The mail
    // test polls for the final name and would otherwise be able to read a half-written list.
    QVERIFY(ISVaultFixture::writeFile(
        m_composer, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\n"
                    "mv \"$0.part\" \"" +
                        QFile::encodeName(m_composerRecord) + "\"\n"));
    // The script is started as a program, which needs the execute permission.
    QVERIFY(
        QFile::setPermissions(m_composer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ISMailComposer::setComposerProgram(m_composer);
}

void TestISBatchProcessController::cleanup()
{
    ISMailComposer::cleanup();
    // The mail test waits for this file to appear. One left from an earlier run would end that
    // wait at once and show old arguments.
    QFile::remove(m_composerRecord);
}

QList<ISMediaObject> TestISBatchProcessController::importedItems(ISVaultFixture &vault, int count)
{
    // Source files and their payloads, as an import leaves them.
    QList<ISMediaObject> items;
    QDir().mkpath(vault.path(u"sources"_s));
    for (int i = 0; i < count; ++i) {
        const QString source = vault.path(u"sources/IMG_%1.jpg"_s.arg(i));
        // The width grows with the index, 10, 11, 12 and so on, so that no two sources hold the
        // same image.
        const QByteArray bytes = ISVaultFixture::jpeg(10 + i, 10);
        ISMediaObject item = ISMediaObject::mediaObject(source);
        const QString payload = vault.payloadFolder() + u'/' + item.mediaID() + u".ISF"_s;
        QString error;
        if (!ISVaultFixture::writeFile(source, bytes) ||
            !ISMediaCipher::encipherOlderDataToFile(bytes, payload, &error))
            return {};
        // From here on mediaPath() names the payload in the vault, while mediaOriginalPath() still
        // names the source file. Deleting sources depends on having both.
        item.setMediaPath(payload);
        items.append(item);
    }
    return items;
}

void TestISBatchProcessController::deleteRemovesFilesMembershipsAndRecord()
{
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    const QString doomed = vault.addPhoto({ISVaultFixture::jpeg(8, 8), u"/p/a.jpg"_s, u"a.jpg"_s});
    const QString kept = vault.addPhoto({ISVaultFixture::jpeg(9, 9), u"/p/b.jpg"_s, u"b.jpg"_s});
    QVERIFY(!doomed.isEmpty() && !kept.isEmpty());
    // Two albums for the doomed photo show that all its memberships go, and the third, of the
    // other photo, shows that no more than those go.
    QVERIFY(vault.addMembership(doomed, u"ALBUM-1"_s));
    QVERIFY(vault.addMembership(doomed, u"ALBUM-2"_s));
    QVERIFY(vault.addMembership(kept, u"ALBUM-3"_s));
    const QString payload = vault.payloadFolder() + u'/' + doomed + u".ISF"_s;
    const QString thumbnail = vault.thumbnailFolder() + u'/' + doomed + u".IST"_s;
    QVERIFY(QFile::exists(payload) && QFile::exists(thumbnail));

    Record record;
    // The second ID has no record. It must neither stop the run nor turn up among the processed
    // items.
    runOperation(QStringList{doomed, u"NO-SUCH-PHOTO"_s}, 0, &record);
    QCOMPARE(record.finished, 1);
    QCOMPARE(record.operation, 0);
    QCOMPARE(record.processed.items, QStringList{doomed});
    QVERIFY(record.onMainThread);
    QVERIFY(record.mainSavedAtCallback);
    QVERIFY(record.sheetClosedAtCallback);

    QVERIFY(!QFile::exists(payload));
    QVERIFY(!QFile::exists(thumbnail));
    // Comparing the whole folder, hidden files included, would also reveal a stray file left
    // behind by the deletion.
    QCOMPARE(filesIn(vault.payloadFolder()), QStringList{kept + u".ISF"_s});
    QCOMPARE(filesIn(vault.thumbnailFolder()), QStringList{kept + u".IST"_s});
    // What is on disk, not only in memory.
    QCOMPARE(storedPhotoIDs(vault), QStringList{kept});
    QCOMPARE(storedMemberships(vault), QStringList{kept + u"|ALBUM-3"_s});
}

// The catalogue refuses the deletion: the photo, its albums and its files stay, the grid keeps
// it, and no later save of something else deletes it after all.
void TestISBatchProcessController::refusedDeletionIsNotWrittenLater()
{
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    const QString doomed = vault.addPhoto({ISVaultFixture::jpeg(8, 8), u"/p/a.jpg"_s, u"a.jpg"_s});
    const QString other = vault.addPhoto({ISVaultFixture::jpeg(9, 9), u"/p/b.jpg"_s, u"b.jpg"_s});
    QVERIFY(!doomed.isEmpty() && !other.isEmpty());
    QVERIFY(vault.addMembership(doomed, u"ALBUM-1"_s));
    const QString payload = vault.payloadFolder() + u'/' + doomed + u".ISF"_s;
    const QString thumbnail = vault.thumbnailFolder() + u'/' + doomed + u".IST"_s;
    // The trigger makes SQLite abort any DELETE on the photo table, so the failure comes from the
    // store itself when the deletion is written.
    QVERIFY(ISStoreTest::exec(vault.storeFilePath(),
                              u"CREATE TRIGGER refuse BEFORE DELETE ON ISPhotoFile BEGIN SELECT "
                              u"RAISE(ABORT, 'refused'); END;"_s));

    Record record;
    runOperation(QStringList{doomed}, 0, &record);
    QCOMPARE(record.finished, 1);
    QCOMPARE(record.processed.error.code, int(ISErrors::StoreSaveFailed));
    QVERIFY(record.processed.items.isEmpty());
    QVERIFY(record.mainSavedAtCallback); // nothing of the deletion is left pending

    // With the trigger gone, a deletion still pending in the context would now succeed. Changing
    // the other photo's rating brings about the save that would carry it along.
    QVERIFY(ISStoreTest::exec(vault.storeFilePath(), u"DROP TRIGGER refuse;"_s));
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    QVERIFY(ISDataCenter::sharedISDataCenter()->setRating({other}, 1, main));
    QVERIFY(!main->hasChanges());
    QStringList both{doomed, other};
    // The IDs are made by the fixture, so their order is not known here, while storedPhotoIDs()
    // returns them sorted.
    both.sort();
    QCOMPARE(storedPhotoIDs(vault), both);
    QCOMPARE(storedMemberships(vault), QStringList{doomed + u"|ALBUM-1"_s});
    QVERIFY(ISDataCenter::sharedISDataCenter()->queryPhotoFile(doomed, main));
    QVERIFY(QFile::exists(payload) && QFile::exists(thumbnail));
}

void TestISBatchProcessController::deleteKeepsEverythingWithoutJournal()
{
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    const QString id = vault.addPhoto({ISVaultFixture::jpeg(8, 8), u"/p/a.jpg"_s, u"a.jpg"_s});
    QVERIFY(!id.isEmpty());
    // A file where the journals go: no journal can be written.
    const QString journals = QDir(ISUserManager::databaseFilesDirectory())
                                 .filePath(QString::fromUtf16(ISImportJournal::kFolderName));
    // The folder may exist from an earlier deletion, and a file can't be written under the name of
    // an existing folder.
    QDir(journals).removeRecursively();
    QVERIFY(ISVaultFixture::writeFile(journals, "in the way"));

    Record record;
    runOperation(QStringList{id}, 0, &record);
    // Taken away before the comparisons, because a failing one leaves the function at once and the
    // file would block the journals of later tests.
    QVERIFY(QFile::remove(journals));
    QCOMPARE(record.finished, 1);
    QCOMPARE(record.processed.items, QStringList());
    QCOMPARE(record.processed.error.description, qtTrId("IDS_DELETE_PHOTOS_FAILED"));
    QVERIFY(!record.processed.error.failureReason.isEmpty());
    // The refusal has to come before the first change: the record, the payload and the thumbnail
    // are all still there.
    QCOMPARE(storedPhotoIDs(vault), QStringList{id});
    QCOMPARE(filesIn(vault.payloadFolder()), QStringList{id + u".ISF"_s});
    QCOMPARE(filesIn(vault.thumbnailFolder()), QStringList{id + u".IST"_s});
}

void TestISBatchProcessController::deleteRemovesOnlyFilesOfTheVault_data()
{
    // Where a damaged or foreign record's path points instead of the vault's own file.
    QTest::addColumn<bool>("asThumbnail");
    // Each of the four routes is tried for both paths of a record, which makes eight rows.
    QTest::addColumn<QString>("route");
    QTest::newRow("payload outside the vault") << false << u"outside"_s;
    QTest::newRow("thumbnail outside the vault") << true << u"outside"_s;
    QTest::newRow("payload through a linked folder") << false << u"linked folder"_s;
    QTest::newRow("thumbnail through a linked folder") << true << u"linked folder"_s;
    QTest::newRow("payload with .. segments") << false << u"dot-dot"_s;
    QTest::newRow("thumbnail with .. segments") << true << u"dot-dot"_s;
    QTest::newRow("payload is a link in the vault") << false << u"link"_s;
    QTest::newRow("thumbnail is a link in the vault") << true << u"link"_s;
}

void TestISBatchProcessController::deleteRemovesOnlyFilesOfTheVault()
{
    QFETCH(bool, asThumbnail);
    QFETCH(QString, route);
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    const QString pictures = QDir::home().filePath(u"Pictures"_s);
    QVERIFY(QDir().mkpath(pictures));
    const QString precious = pictures + u"/precious.jpg"_s;
    const QByteArray bytes = ISVaultFixture::jpeg(7, 7);
    QVERIFY(ISVaultFixture::writeFile(precious, bytes));
    const QString folder = asThumbnail ? vault.thumbnailFolder() : vault.payloadFolder();
    // This link is there in every row, whatever the route. Deletion may neither follow it nor
    // remove it, which is checked at the end.
    QVERIFY(QFile::link(pictures, folder + u"/escape"_s));
    QString path = precious;
    // For the dot-dot route, each slash in the folder's path stands for one level to climb. A
    // folder /tmp/v/payload has three, so "/../../.." leads to the root and the absolute path of
    // the photo follows.
    if (route == u"linked folder")
        path = folder + u"/escape/precious.jpg"_s;
    else if (route == u"dot-dot")
        path = folder + u"/.."_s.repeated(folder.count(u'/')) + precious;
    else if (route == u"link")
        path = folder + (asThumbnail ? u"/link.IST"_s : u"/link.ISF"_s);
    if (route == u"link")
        QVERIFY(QFile::link(precious, path));
    // Guards the setup: if the route did not really lead to the photo, its survival would prove
    // nothing.
    QVERIFY(QFileInfo(path).canonicalFilePath() == QFileInfo(precious).canonicalFilePath());

    const QString foreign = vault.addPhoto({ISVaultFixture::jpeg(8, 8), u"/p/a.jpg"_s, u"a.jpg"_s});
    const QString normal = vault.addPhoto({ISVaultFixture::jpeg(9, 9), u"/p/b.jpg"_s, u"b.jpg"_s});
    QVERIFY(!foreign.isEmpty() && !normal.isEmpty());
    const QList<ISPhotoFile *> records =
        vault.main()->fetch<ISPhotoFile>(ISPredicate::equal(u"fileID"_s, foreign));
    QCOMPARE(records.size(), qsizetype(1));
    if (asThumbnail)
        records.first()->setFileThumbnail(path);
    else
        records.first()->setFilePath(path);
    // Saved before the run, so that the bent path is in the store and the main context has no
    // pending changes of the test's own.
    QVERIFY(vault.main()->save());

    // A record names its file by name in the vault's folder, so a path elsewhere names a file
    // there; a link in that folder is refused and logged: the catalogue is damaged or foreign.
    if (route == u"link")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"is not a file of the vault"_s));
    Record record;
    runOperation(QStringList{foreign, normal}, 0, &record);
    QCOMPARE(record.finished, 1);
    QCOMPARE(record.processed.items.size(), qsizetype(2));

    // The user's photo stays, untouched; the record that named it is gone all the same.
    QCOMPARE(ISVaultFixture::readFile(precious), bytes);
    // The photo surviving is not enough: the link itself must not have been deleted either.
    QVERIFY(QFileInfo(folder + u"/escape"_s).isSymLink());
    QCOMPARE(storedPhotoIDs(vault), QStringList());
    // The normal record's files went, and so did the foreign record's file of the other kind.
    QVERIFY(!QFile::exists(vault.payloadFolder() + u'/' + normal + u".ISF"_s));
    QVERIFY(!QFile::exists(vault.thumbnailFolder() + u'/' + normal + u".IST"_s));
    const QString otherKind = asThumbnail ? vault.payloadFolder() + u'/' + foreign + u".ISF"_s
                                          : vault.thumbnailFolder() + u'/' + foreign + u".IST"_s;
    QVERIFY(!QFile::exists(otherKind));
}

void TestISBatchProcessController::exportWritesStoredBytesUnderFreeNames_data()
{
    QTest::addColumn<QStringList>("originalPaths");
    QTest::addColumn<QStringList>("filesAlreadyThere");
    QTest::addColumn<QStringList>("expectedNames");
    QTest::newRow("turned photo, free name")
        << QStringList{u"/Pictures/beach.jpg"_s} << QStringList{} << QStringList{u"beach.jpg"_s};
    // The number goes before the extension and starts at 2, the taken plain name counting as the
    // first.
    QTest::newRow("name taken in the folder")
        << QStringList{u"/Pictures/beach.jpg"_s} << QStringList{u"beach.jpg"_s}
        << QStringList{u"beach (2).jpg"_s};
    QTest::newRow("two sources of one name")
        << QStringList{u"/a/IMG_1.JPG"_s, u"/b/IMG_1.JPG"_s} << QStringList{}
        << QStringList{u"IMG_1.JPG"_s, u"IMG_1 (2).JPG"_s};
    // x.png, (2) and (4) are taken. The first source gets the lowest free number, 3; for the
    // second, 3 is now used as well and 4 was before, so it gets 5.
    QTest::newRow("first numbers taken") << QStringList{u"/a/x.png"_s, u"/b/x.png"_s}
                                         << QStringList{u"x.png"_s, u"x (2).png"_s, u"x (4).png"_s}
                                         << QStringList{u"x (3).png"_s, u"x (5).png"_s};
    // Without an extension the number simply goes at the end.
    QTest::newRow("no extension") << QStringList{u"/a/scan"_s, u"/b/scan"_s} << QStringList{}
                                  << QStringList{u"scan"_s, u"scan (2)"_s};
    // "@name": a link under the name, pointing at a file that does not exist (yet).
    QTest::newRow("link planted under the name")
        << QStringList{u"/Pictures/beach.jpg"_s} << QStringList{u"@beach.jpg"_s}
        << QStringList{u"beach (2).jpg"_s};
}

void TestISBatchProcessController::exportWritesStoredBytesUnderFreeNames()
{
    QFETCH(QStringList, originalPaths);
    QFETCH(QStringList, filesAlreadyThere);
    QFETCH(QStringList, expectedNames);
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    QList<QByteArray> photoBytes;
    QStringList ids;
    for (qsizetype i = 0; i < originalPaths.size(); ++i) {
        // Stored turned by a quarter: the export still gives the bytes as imported.
        photoBytes.append(ISVaultFixture::jpeg(30 + int(i), 20));
        // The display name is the same for all photos and appears in no expected name: the
        // exported name comes from the original path.
        ids.append(vault.addPhoto({photoBytes.last(), originalPaths.at(i), u"shown"_s, 90}));
        QVERIFY(!ids.last().isEmpty());
    }
    const QString folder = vault.path(u"export"_s);
    QVERIFY(QDir().mkpath(folder));
    const auto isLink = [](const QString &name) { return name.startsWith(u'@'); };
    // "@beach.jpg" stands for a link beach.jpg in the export folder that points to
    // outside-beach.jpg next to it. Writing through the link would create that file.
    const auto linkTarget = [&vault](const QString &name) {
        return vault.path(u"outside-"_s + name.mid(1));
    };
    // Collects the expected files and those already there, so that the last comparison covers the
    // complete folder.
    QStringList all = expectedNames;
    for (const QString &name : filesAlreadyThere) {
        if (isLink(name))
            QVERIFY(QFile::link(linkTarget(name), folder + u'/' + name.mid(1)));
        else
            QVERIFY(ISVaultFixture::writeFile(folder + u'/' + name, "keep " + name.toUtf8()));
        all.append(isLink(name) ? name.mid(1) : name);
    }

    Record record;
    record.exportFolder = folder;
    runOperation(ids, 1, &record);
    QCOMPARE(record.panels, 1);
    QCOMPARE(record.finished, 1);
    QStringList expectedPaths;
    for (const QString &name : expectedNames)
        expectedPaths.append(QDir(folder).absoluteFilePath(name));
    // The paths come in the order of the given IDs, which the comparison of the bytes below relies
    // on.
    QCOMPARE(record.processed.items, expectedPaths);
    for (qsizetype i = 0; i < expectedPaths.size(); ++i)
        QCOMPARE(ISVaultFixture::readFile(expectedPaths.at(i)), photoBytes.at(i));
    // The user is told where the photos went and which got another name than their own.
    QCOMPARE(record.processed.exportFolder, folder);
    // Only names that differ from the source's own count as renamed. Of two sources called
    // IMG_1.JPG the first keeps its name, and just "IMG_1 (2).JPG" is listed.
    QStringList renamed;
    for (qsizetype i = 0; i < expectedNames.size(); ++i)
        if (QFileInfo(originalPaths.at(i)).fileName() != expectedNames.at(i))
            renamed.append(expectedNames.at(i));
    QCOMPARE(record.processed.renamedFiles, renamed);
    for (const QString &name : filesAlreadyThere) {
        if (isLink(name))
            QVERIFY(!QFileInfo::exists(linkTarget(name))); // never written through
        else
            QCOMPARE(ISVaultFixture::readFile(folder + u'/' + name), "keep " + name.toUtf8());
    }
    all.sort();
    QCOMPARE(filesIn(folder), all);
}

void TestISBatchProcessController::exportNamesStayInTheFolder_data()
{
    QTest::addColumn<QString>("originalPath");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("expectedName");
    // Only the last part of the source path is used, so the leading ".." parts have no effect.
    QTest::newRow("climbing source path") << u"../../escape.jpg"_s << u"x"_s << u"escape.jpg"_s;
    // The last part is ".." and can't be a file name, so the display name is tried next. It too is
    // cut down to its last part, which leaves evil.jpg.
    QTest::newRow("source path ends in dot-dot")
        << u"/photos/.."_s << u"../../../evil.jpg"_s << u"evil.jpg"_s;
    QTest::newRow("no source path, display name with folders")
        << QString() << u"/etc/cron.d/job"_s << u"job"_s;
    // Both characters are dropped and the rest is joined to abc.jpg. The _s literal knows its
    // length, so the text does not end at the NUL.
    QTest::newRow("NUL and control characters")
        << u"/p/a\u0000b\nc.jpg"_s << QString() << u"abc.jpg"_s;
    // Neither the path nor the display name leaves anything usable, so the fixed name "Photo" is
    // taken.
    QTest::newRow("nothing usable") << u".."_s << u"."_s << u"Photo"_s;
    QTest::newRow("only a slash") << u"/"_s << QString() << u"Photo"_s;
}

void TestISBatchProcessController::exportNamesStayInTheFolder()
{
    QFETCH(QString, originalPath);
    QFETCH(QString, displayName);
    QFETCH(QString, expectedName);
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    const QByteArray bytes = ISVaultFixture::jpeg(12, 12);
    const QString id = vault.addPhoto({bytes, originalPath, displayName});
    QVERIFY(!id.isEmpty());
    // The export folder sits two levels deep, so that a climbing name would land in a folder
    // that the test watches.
    const QString outer = vault.path(u"outer"_s);
    const QString folder = outer + u"/inner/export"_s;
    QVERIFY(QDir().mkpath(folder));
    // Listed after the photo was added and the folders were made, so the export may add exactly
    // one file to this list.
    const QStringList vaultFilesBefore = allFilesBelow(vault.root());

    Record record;
    record.exportFolder = folder;
    runOperation(QStringList{id}, 1, &record);
    QCOMPARE(record.finished, 1);
    const QString expectedPath = QDir(folder).absoluteFilePath(expectedName);
    QCOMPARE(record.processed.items, QStringList{expectedPath});
    QCOMPARE(ISVaultFixture::readFile(expectedPath), bytes);
    QStringList expectedFiles = vaultFilesBefore + QStringList{expectedPath};
    expectedFiles.sort();
    QCOMPARE(allFilesBelow(vault.root()), expectedFiles);
}

void TestISBatchProcessController::exportAndMailNameDamagedPhotos_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("export") << int(ISBatchProcessController::ExportFiles);
    QTest::newRow("mail") << int(ISBatchProcessController::MailFiles);
}

void TestISBatchProcessController::exportAndMailNameDamagedPhotos()
{
    QFETCH(int, operation);
    ISUserManager::sharedISUserManager();
    ISMediaKey::setVaultKeyRequired(true);
    // The sealed photos below need a key, so it must be installed before the first addPhoto().
    QVERIFY(ISMediaKey::install(ISSecretBytes(QByteArray(ISMediaKey::kLength, 'b'))));
    // The key is shared by the whole process. The guard also clears it when a failed check returns
    // early, so that later tests don't run with it.
    const auto clearKey = qScopeGuard([] { ISMediaKey::clear(); });
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    // All three photos share the original path and differ only in the display name. That is why
    // the export of the sound one is called a.jpg and its mail image Sound.jpg.
    ISVaultFixture::Photo photo{ISVaultFixture::jpeg(20, 10), u"/p/a.jpg"_s, u"Sound.jpg"_s};
    photo.sealed = true;
    const QString sound = vault.addPhoto(photo);
    photo.displayName = u"Flipped.jpg"_s;
    const QString flipped = vault.addPhoto(photo);
    photo.displayName = u"Gone.jpg"_s;
    const QString gone = vault.addPhoto(photo);
    QVERIFY(!sound.isEmpty() && !flipped.isEmpty() && !gone.isEmpty());
    ISDataCenter *data = ISDataCenter::sharedISDataCenter();
    // One changed byte in a sealed payload is enough to count as damage.
    QVERIFY(ISVaultFixture::flipByte(data->queryPhotoFile(flipped, vault.main())->filePath()));
    // A file that cannot be read is not called damaged.
    QVERIFY(QFile::remove(data->queryPhotoFile(gone, vault.main())->filePath()));
    const QString folder = vault.path(u"export"_s);
    QVERIFY(QDir().mkpath(folder));

    const ISBatchProcessController::Worker worker;
    const ISBatchProcessed processed =
        operation == ISBatchProcessController::ExportFiles
            ? ISBatchProcessController::decryptFiles({sound, flipped, gone}, folder, worker)
            : ISBatchProcessController::mailFiles({sound, flipped, gone}, worker);
    // Only the sound photo yields a file, and nothing half-written may remain of the other two.
    if (operation == ISBatchProcessController::ExportFiles)
        QCOMPARE(filesIn(folder), QStringList{u"a.jpg"_s});
    else
        QCOMPARE(processed.imageNames, QStringList{u"Sound.jpg"_s});
    QVERIFY(!processed.error.isNull());
    // The count passed to qtTrId() is 1: three photos were asked for and two failed, but only the
    // flipped one counts as damaged.
    QCOMPARE(processed.error.description,
             qtTrId(operation == ISBatchProcessController::ExportFiles ? "IDS_EXPORT_DAMAGED"
                                                                       : "IDS_MAIL_DAMAGED",
                    1));
    // The damaged photo is named by its display name in both operations, although the export names
    // its files after the original path.
    QCOMPARE(processed.error.failureReason, u"Flipped.jpg"_s);
}

void TestISBatchProcessController::mailYieldsTurnedImagesAndWritesNothing()
{
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    // Stored as 40 by 20 with a quarter turn, so the mail image must come out as 20 by 40. The
    // second photo has no turn and keeps its 30 by 10.
    const QString turned =
        vault.addPhoto({ISVaultFixture::jpeg(40, 20), u"/p/a.jpg"_s, u"Turned.jpg"_s, 90});
    const QString upright =
        vault.addPhoto({ISVaultFixture::jpeg(30, 10), u"/p/b.jpg"_s, u"Upright.jpg"_s, 0});
    // This payload can be read but not decoded. It is left out of both images and imageNames, so
    // that the two lists still match by index.
    const QString broken = vault.addPhoto({"not an image", u"/p/c.jpg"_s, u"Broken.jpg"_s});
    QVERIFY(!turned.isEmpty() && !upright.isEmpty() && !broken.isEmpty());
    // Takes the folder above the home folder, so that files written beside it are noticed as well
    // as those inside.
    const QString sandbox = QFileInfo(QDir::homePath()).absolutePath();
    const QStringList sandboxBefore = allFilesBelow(sandbox);
    const QStringList vaultBefore = allFilesBelow(vault.root());

    Record record;
    runOperation(QStringList{turned, upright, broken}, 2, &record);
    QCOMPARE(record.finished, 1);
    QCOMPARE(record.processed.images.size(), 2);
    QCOMPARE(record.processed.images.at(0).size(), QSize(20, 40));
    QCOMPARE(record.processed.images.at(1).size(), QSize(30, 10));
    QCOMPARE(record.processed.imageNames, (QStringList{u"Turned.jpg"_s, u"Upright.jpg"_s}));
    // Decoded in memory only: no file appeared anywhere the program writes.
    QCOMPARE(allFilesBelow(sandbox), sandboxBefore);
    QCOMPARE(allFilesBelow(vault.root()), vaultBefore);

    QString error;
    QVERIFY2(ISBatchProcessController::composeMail(record.processed, &error), qPrintable(error));
    // The composer runs as a process of its own and finishes at some later time. The loop waits
    // for its record at most 3000 times 10 ms, about 30 seconds.
    for (int i = 0; i < 3000 && !QFileInfo::exists(m_composerRecord); ++i)
        QTest::qWait(10);
    const QStringList arguments = QString::fromUtf8(ISVaultFixture::readFile(m_composerRecord))
                                      .split(u'\n', Qt::SkipEmptyParts);
    // Two images with an option and a path each make four arguments.
    QCOMPARE(arguments.size(), 4);
    QCOMPARE(arguments.at(0), u"--attach"_s);
    QCOMPARE(QFileInfo(arguments.at(1)).fileName(), u"Turned.jpg"_s);
    QCOMPARE(QImageReader(arguments.at(1)).size(), QSize(20, 40));
    QCOMPARE(arguments.at(2), u"--attach"_s);
    QCOMPARE(QImageReader(arguments.at(3)).size(), QSize(30, 10));

    // No mail program: the caller gets the text to show.
    ISMailComposer::setComposerProgram(vault.path(u"no-such-mailer"_s));
    // Emptied first, so that the text compared below can only come from the next call.
    error.clear();
    QVERIFY(!ISBatchProcessController::composeMail(record.processed, &error));
    QCOMPARE(error, qtTrId("IDS_MAIL_NO_COMPOSER"));

    // xdg-email without a mail program starts, then exits 3: told later, its files removed.
    ISFakeProgram failing(u"failing-composer"_s, 3);
    ISMailComposer::setComposerProgram(failing.path());
    QStringList later;
    // Returns true because the program did start. The failure is known only once it exits, so it
    // comes through the last argument instead of error.
    QVERIFY(ISBatchProcessController::composeMail(
        record.processed, &error, nullptr, [&later](const QString &text) { later.append(text); }));
    const QStringList attached = failing.arguments();
    QCOMPARE(attached.size(), 4);
    QTRY_COMPARE(later, QStringList{qtTrId("IDS_MAIL_NO_COMPOSER")});
    // The arguments alternate between option and path, so the attached files are at 1 and 3.
    QVERIFY(!QFileInfo::exists(attached.at(1)));
    QVERIFY(!QFileInfo::exists(attached.at(3)));
    ISMailComposer::setComposerProgram(m_composer);
}

void TestISBatchProcessController::deleteSourceOnlyWhenVaultHoldsIt_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("refused"); // told why nothing was removed
    QTest::newRow("vault holds the bytes") << u"none"_s << true << false;
    // In this row and the four after it the source is not removed, and no error is given either:
    // these items are passed over. Only the last two rows refuse the whole request.
    QTest::newRow("payload gone") << u"payload gone"_s << false << false;
    QTest::newRow("source changed since import") << u"source changed"_s << false << false;
    QTest::newRow("payload damaged") << u"payload damaged"_s << false << false;
    QTest::newRow("never imported") << u"not imported"_s << false << false;
    QTest::newRow("source already gone") << u"source gone"_s << false << false;
    QTest::newRow("catalogue cannot be saved") << u"store unsaved"_s << false << true;
    QTest::newRow("no catalogue") << u"no store"_s << false << true;
}

void TestISBatchProcessController::deleteSourceOnlyWhenVaultHoldsIt()
{
    QFETCH(QString, change);
    QFETCH(bool, removed);
    QFETCH(bool, refused);
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    QList<ISMediaObject> items = importedItems(vault, 1);
    QCOMPARE(items.size(), 1);
    ISMediaObject &item = items[0];
    // Each change breaks one condition for removing the source. For "not imported" the media path
    // is the source itself, so comparing the two files would find equal bytes although the vault
    // holds no copy.
    if (change == "payload gone"_L1)
        QVERIFY(QFile::remove(item.mediaPath()));
    else if (change == "source changed"_L1)
        QVERIFY(ISVaultFixture::writeFile(item.mediaOriginalPath(), ISVaultFixture::jpeg(11, 10)));
    else if (change == "payload damaged"_L1)
        QVERIFY(ISVaultFixture::writeFile(item.mediaPath(), QByteArray(64, 'x')));
    else if (change == "not imported"_L1)
        item.setMediaPath(item.mediaOriginalPath());
    else if (change == "source gone"_L1)
        QVERIFY(QFile::remove(item.mediaOriginalPath()));
    // Noted before the run: in the "source gone" row the file is missing without the operation
    // having removed it.
    const bool sourceExisted = QFile::exists(item.mediaOriginalPath());
    // A main context with changes that no save can write: the photos exist in memory only.
    ISManagedObjectContext unsaveable(static_cast<ISPersistentStoreCoordinator *>(nullptr));
    if (change == "store unsaved"_L1) {
        // The new object is a pending change, and without a store coordinator there is nowhere to
        // write it.
        QVERIFY(unsaveable.insertNewObject<ISPhotoFile>());
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(&unsaveable);
    } else if (change == "no store"_L1) {
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    }

    Record record;
    runOperation(items, 3, &record);
    // Done before the comparisons, since a failing one returns at once. The shared data centre
    // would then keep a pointer to the local context after its end.
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(vault.main());
    QCOMPARE(record.finished, 1);
    QCOMPARE(record.operation, 3);
    // A removed source is reported by the path of its payload in the vault, not by its own path.
    QCOMPARE(record.processed.items, removed ? QStringList{item.mediaPath()} : QStringList{});
    QCOMPARE(QFile::exists(item.mediaOriginalPath()), sourceExisted && !removed);
    // A refusal is not an empty success: it says why, in texts the library can show.
    QCOMPARE(!record.processed.error.isNull(), refused);
    QCOMPARE(record.processed.error.description,
             refused ? qtTrId("IDS_DELETE_SOURCES_KEPT") : QString());
    QCOMPARE(record.processed.error.failureReason,
             refused ? qtTrId("IDS_DELETE_SOURCES_KEPT_REASON") : QString());
}

void TestISBatchProcessController::progressOfFourItems_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QList<double>>("expected");
    // Three operations report i/4 for item i, starting at 0 and never reaching 1. Deleting source
    // files reports (i + 1)/4 and so ends at 1.0.
    const QList<double> fromZero{0.0, 0.25, 0.5, 0.75};
    QTest::newRow("delete") << 0 << fromZero;
    QTest::newRow("export") << 1 << fromZero;
    QTest::newRow("mail") << 2 << fromZero;
    QTest::newRow("delete source files") << 3 << QList<double>{0.25, 0.5, 0.75, 1.0};
}

void TestISBatchProcessController::progressOfFourItems()
{
    QFETCH(int, operation);
    QFETCH(QList<double>, expected);
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    Record record;
    // Set for every row, but only the export asks for a folder.
    record.exportFolder = vault.path(u"export"_s);
    QVERIFY(QDir().mkpath(record.exportFolder));
    // Deleting source files works on media items, the other operations on photo IDs, so the two
    // need different setups and calls.
    if (operation == 3) {
        const QList<ISMediaObject> items = importedItems(vault, 4);
        QCOMPARE(items.size(), 4);
        runOperation(items, operation, &record);
    } else {
        QStringList ids;
        for (int i = 0; i < 4; ++i)
            ids.append(vault.addPhoto(
                {ISVaultFixture::jpeg(10, 10 + i), u"/p/%1.jpg"_s.arg(i), u"%1.jpg"_s.arg(i)}));
        runOperation(ids, operation, &record);
    }
    QCOMPARE(record.finished, 1);
    QCOMPARE(record.sheetsBegun, 1);
    QVERIFY(record.sheetClosedAtCallback);
    QCOMPARE(record.progress, expected);
    // Mail hands back images and leaves the other list out of it, so its work is counted there.
    const qsizetype done =
        operation == 2 ? record.processed.images.size() : record.processed.items.size();
    QCOMPARE(done, 4);
}

void TestISBatchProcessController::cancelKeepsWhatWasDone_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("cancelAfterReports");
    QTest::addColumn<int>("expectedDone");
    // Delete and export finish the item in hand; mail and source deletion test before each item.
    QTest::newRow("delete, stopped after 2 reports") << 0 << 2 << 3;
    QTest::newRow("delete, stopped at once") << 0 << 0 << 1;
    QTest::newRow("export, stopped after 2 reports") << 1 << 2 << 3;
    QTest::newRow("mail, stopped after 2 reports") << 2 << 2 << 2;
    QTest::newRow("mail, stopped at once") << 2 << 0 << 0;
    QTest::newRow("delete source files, stopped after 2 reports") << 3 << 2 << 2;
}

void TestISBatchProcessController::cancelKeepsWhatWasDone()
{
    QFETCH(int, operation);
    QFETCH(int, cancelAfterReports);
    QFETCH(int, expectedDone);
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    int reports = 0;
    ISBatchProcessController::Worker worker;
    // The stop depends on the number of reports and not on time, so it falls at the same item in
    // every run.
    worker.isCancelled = [&] { return reports >= cancelAfterReports; };
    worker.progress = [&](double) { ++reports; };

    if (operation == 3) {
        const QList<ISMediaObject> items = importedItems(vault, 4);
        QCOMPARE(items.size(), 4);
        const ISBatchProcessed processed =
            ISBatchProcessController::deleteFilesOnDisk(items, worker);
        QCOMPARE(processed.items.size(), qsizetype(expectedDone));
        // Items are worked through in order, so the sources below expectedDone are gone and the
        // others are untouched.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(QFile::exists(items.at(i).mediaOriginalPath()), i >= expectedDone);
        return;
    }
    QStringList ids;
    for (int i = 0; i < 4; ++i)
        ids.append(vault.addPhoto(
            {ISVaultFixture::jpeg(10, 10 + i), u"/p/%1.jpg"_s.arg(i), u"%1.jpg"_s.arg(i)}));
    const QString folder = vault.path(u"export"_s);
    QVERIFY(QDir().mkpath(folder));
    ISBatchProcessed processed;
    if (operation == 0)
        processed = ISBatchProcessController::deleteFiles(ids, worker);
    else if (operation == 1)
        processed = ISBatchProcessController::decryptFiles(ids, folder, worker);
    else
        processed = ISBatchProcessController::mailFiles(ids, worker);

    // Mail leaves no files and changes no records, so the images are all there is to check.
    if (operation == 2) {
        QCOMPARE(processed.images.size(), qsizetype(expectedDone));
        return;
    }
    QCOMPARE(processed.items.size(), qsizetype(expectedDone));
    if (operation == 0) {
        // The deletions before the stop are saved: the rest of the photos stay.
        QCOMPARE(processed.items, ids.mid(0, expectedDone));
        // deleteFiles() was called directly, so the test takes the closing steps itself. The save
        // comes before the files are removed: if it failed after their removal, the catalogue
        // would still name photos whose files are gone.
        QVERIFY(ISDataCenter::sharedISDataCenter()->mainManagedObjectContext()->save());
        QString error;
        QVERIFY2(ISBatchProcessController::removeDeletedFiles(processed, &error),
                 qPrintable(error));
        QStringList rest = ids.mid(expectedDone);
        rest.sort();
        QCOMPARE(storedPhotoIDs(vault), rest);
        // With 3 of 4 photos deleted one payload is left; with 1 deleted there are three.
        QCOMPARE(filesIn(vault.payloadFolder()).size(), 4 - expectedDone);
    } else {
        QCOMPARE(filesIn(folder).size(), expectedDone);
    }
}

void TestISBatchProcessController::nothingHappens_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("exportFolder");
    // The empty answer stands for a panel closed without a choice.
    QTest::newRow("export panel dismissed") << 1 << QString();
    QTest::newRow("unknown code 4") << 4 << u"/tmp"_s;
    QTest::newRow("negative code") << -1 << u"/tmp"_s;
    // The test passes photo IDs, which is the wrong kind of item for deleting source files.
    QTest::newRow("code 3 needs media items") << 3 << u"/tmp"_s;
}

void TestISBatchProcessController::nothingHappens()
{
    QFETCH(int, operation);
    QFETCH(QString, exportFolder);
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    const QString id = vault.addPhoto({ISVaultFixture::jpeg(8, 8), u"/p/a.jpg"_s, u"a.jpg"_s});
    const QStringList vaultBefore = allFilesBelow(vault.root());

    Record record;
    record.exportFolder = exportFolder;
    // runOperation() is not used here: it waits for a callback, and in these rows none may come,
    // so each would take the full minute.
    RecordingDelegate delegate(&record);
    {
        ISBatchProcessController controller(&delegate);
        controller.batchProcess(QStringList{id, id}, operation,
                                std::make_unique<RecordingWindow>(&record));
        // Nothing was started, so the controller is idle as soon as batchProcess() returns.
        QVERIFY(!controller.isRunning());
        QCoreApplication::processEvents();
    }
    // Events are processed once more after the controller is gone, so a late callback still in the
    // queue would be counted. The delegate lives on outside the block to receive it.
    QCoreApplication::processEvents();
    QCOMPARE(record.finished + record.canceled, 0);
    QCOMPARE(record.sheetsBegun, 0);
    QCOMPARE(allFilesBelow(vault.root()), vaultBefore);
}

HF_GUITEST_MAIN(TestISBatchProcessController)
#include "tst_ISBatchProcessController.moc"

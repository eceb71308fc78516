/*
 * Runs whole imports of generated photos through an ISImportController into a fresh vault and
 * checks the callbacks, the reported result, the rows in the store file and the files in the vault
 * folders against one another. A recording delegate copies the controller's state at the end
 * callback, so the checks can follow once import() has returned. Observers on the batches either
 * log what was saved or hold batches back, which makes the timing of a cancel request or a
 * progress count predictable. The tests with a _data() function take their layouts, choices or
 * faults from it and build the matching tree under m_sources. init() must have made the vault
 * first, and cleanup() takes back injected faults before the vault goes.
 */
#include "ISImportBatchGate.h"
#include "ISImportTestHelpers.h"
#include "ISNonRegularFiles.h"
#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISImportJournal.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/MMUtility.h"
#include "operations/ISImportController.h"
#include "operations/ISImportControllerDelegate.h"
#include "platform/ISPrivateFiles.h"
#include "vault/ISMediaKey.h"

#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace ISImportTest;

namespace {

// Records the callbacks; answers importShouldCancel as told.
class Delegate : public ISImportControllerDelegate
{
public:
    // Counts the question as well as answering it, so that a test can tell one request from two,
    // and see that a request made after the end asks nothing.
    bool importShouldCancel(ISImportController *) override
    {
        ++asked;
        return answer;
    }
    void importProgress(ISImportController *controller, qint64 done, qint64 total) override
    {
        // Tests that don't look at the counts leave onProgress empty, and calling an empty
        // std::function would throw.
        if (onProgress)
            onProgress(controller, done, total);
    }
    void importFinished(ISImportController *controller) override
    {
        ended(controller, u"finished"_s);
    }
    void importCanceled(ISImportController *controller) override
    {
        ended(controller, u"canceled"_s);
    }
    void importFailed(ISImportController *controller, const ISError &error) override
    {
        // Only this callback carries an error; after the other two endings the field keeps its
        // default value.
        failure = error;
        ended(controller, u"failed"_s);
    }

    // Appends the name of the callback instead of setting it, so a second ending shows up as a
    // second entry when a test compares with a list of one. The result and failures are copied
    // here because the controller can be gone when the test looks: runImport() in
    // refusedImportIsNotWrittenLater() keeps it as a local.
    void ended(ISImportController *controller, const QString &how)
    {
        callbacks.append(how);
        result = controller->result();
        failures = controller->failures();
        // Read at the moment of the callback, not afterwards: true means that the main context
        // still held unsaved changes when the delegate was told.
        mainHadChanges =
            ISDataCenter::sharedISDataCenter()->mainManagedObjectContext()->hasChanges();
    }

    bool answer = false;
    int asked = 0;
    // Set before import() starts; the lambdas given here capture the test's locals by reference.
    std::function<void(ISImportController *, qint64, qint64)> onProgress;
    QStringList callbacks;
    QList<ISMediaObject> result;
    QList<ISImportOperation::Failure> failures;
    ISError failure;
    // Starts as true, so that a check for false can't pass when no end callback ever came.
    bool mainHadChanges = true;
};

// The batches as saved: each save's source paths, in batch order.
class BatchLog
{
public:
    // The returned function keeps a pointer to this log, so the log has to outlive the import. The
    // tests declare it before the controller, which is therefore destroyed first.
    ISManagedObjectContext::DidSaveObserver observer()
    {
        return [this](const ISSaveNotification &notification) {
            QStringList paths;
            // Only photo records are of interest. Entities are compared by address, which relies
            // on entityDescription() giving the same object each time.
            for (const ISObjectChange &change : notification.insertedObjects) {
                if (change.entity == &ISPhotoFile::entityDescription())
                    paths.append(change.values.value(ISPhotoFile::FileOriginalPath).toString());
            }
            // Batches can save at the same time, so the shared list is locked, but only after the
            // paths have been gathered. A save without a new photo still adds an empty list and
            // would show as one batch too many.
            const QMutexLocker locker(&m_mutex);
            m_batches.append(paths);
        };
    }
    // Sorted, since batches run at the same time.
    QList<QStringList> batches()
    {
        // Hands out a sorted copy and leaves the log as it is. Only the order of the batches is
        // evened out; the paths inside a batch stay as saved, so a mix-up within a batch is still
        // noticed.
        const QMutexLocker locker(&m_mutex);
        QList<QStringList> sorted = m_batches;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

private:
    // Guards m_batches, which the batches write and the test reads.
    QMutex m_mutex;
    QList<QStringList> m_batches;
};

QList<QUrl> urls(const QStringList &paths)
{
    QList<QUrl> list;
    for (const QString &path : paths)
        list.append(QUrl::fromLocalFile(path));
    return list;
}

// Keeps the order of the items: comparing this list with the chosen paths checks the order of the
// result as well as its content.
QStringList originalPaths(const QList<ISMediaObject> &items)
{
    QStringList paths;
    for (const ISMediaObject &item : items)
        paths.append(item.mediaOriginalPath());
    return paths;
}

// The vault files of the items, as named in the payload or thumbnail folder.
QStringList vaultFileNames(const QList<ISMediaObject> &items, const QString &extension)
{
    // One name per item, its media ID plus the extension: .ISF for payloads and .IST for
    // thumbnails. Compared as a whole list with the folder's entries, so both a file too many and
    // a file too few are noticed.
    QStringList names;
    for (const ISMediaObject &item : items)
        names.append(item.mediaID() + extension);
    names.sort();
    return names;
}

} // namespace

// The import controller: collection, batches, cancellation, the album step and the completion.
class TestISImportController : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each data row, not just once per test
    // function. A slot ending in _data supplies the rows for the slot of the same name.
    void init();
    void cleanup();
    void batchesInCollectionOrder_data();
    void batchesInCollectionOrder();
    void folderEnumeration_data();
    void folderEnumeration();
    void cancel_data();
    void cancel();
    void progress_data();
    void progress();
    void stopAfterFirstBatch_data();
    void stopAfterFirstBatch();
    void album_data();
    void album();
    void albumByIdentifier_data();
    void albumByIdentifier();
    void failuresAreReported_data();
    void failuresAreReported();
    void failedSaveFailsTheImport();
    void refusedImportIsNotWrittenLater_data();
    void refusedImportIsNotWrittenLater();
    void albumForEachFolder_data();
    void albumForEachFolder();
    void uniqueAlbumNames_data();
    void uniqueAlbumNames();

private:
    // "name" or "folder/name" inside the sources folder; n photos named prefix01.jpg onwards.
    QStringList makePhotos(const QString &prefix, int count);
    QString source(const QString &relative) const { return m_sources->filePath(relative); }
    // Goes by the path of the store file and not through a context, so it shows what was written
    // and not what is pending in memory. The IDs come in ascending order, which is why the tests
    // sort theirs before comparing.
    QStringList storedPhotoIDs() const
    {
        return ISStoreTest::query(m_vault->storeFilePath(),
                                  u"SELECT fileID FROM ISPhotoFile ORDER BY fileID"_s);
    }

    // The originals to import live here, apart from the vault, and both are replaced for each data
    // row.
    std::unique_ptr<QTemporaryDir> m_sources;
    std::unique_ptr<Vault> m_vault;
};

void TestISImportController::init()
{
    m_sources = std::make_unique<QTemporaryDir>();
    m_vault = std::make_unique<Vault>();
    // A failed check in init() makes Qt Test skip the test body, so the bodies can use main()
    // without checking it again.
    QVERIFY(m_vault->main());
}

void TestISImportController::cleanup()
{
    // A failed QCOMPARE returns from the test at once and may skip the test's own clearFaults().
    // Without this call the fault would still be active while the vault is torn down and in the
    // next row.
    ISPrivateFiles::clearFaults();
    m_vault.reset();
    m_sources.reset();
}

// Returns an empty list when a photo can't be written. QVERIFY can't be used in a function that
// returns a value, so callers compare the size with the count they asked for.
QStringList TestISImportController::makePhotos(const QString &prefix, int count)
{
    QStringList paths;
    // Two digits make order by name equal to order by number up to 99. With 100 photos, p100.jpg
    // would sort between p10.jpg and p11.jpg; cancel() gets away with it because it chooses the
    // files one by one, and those keep the order in which they were chosen.
    for (int i = 1; i <= count; ++i) {
        paths.append(source(prefix + u"%1.jpg"_s.arg(i, 2, 10, QLatin1Char('0'))));
        if (!writeJpeg(paths.constLast(), 16, 12, i))
            return {};
    }
    return paths;
}

void TestISImportController::batchesInCollectionOrder_data()
{
    QTest::addColumn<QString>("layout");

    QTest::newRow("45 files: 20, 20, 5") << u"files45"_s;
    // A batch holds at most 20 files and doesn't reach across folders. The 5 files left over from
    // the first folder and the 5 of the second could share a batch of 10, but two batches of 5 are
    // expected.
    QTest::newRow("folders of 25 and 5: 20, 5, 5") << u"folders"_s;
    QTest::newRow("5 files and a folder of 18: 5, 18") << u"mixed"_s;
    QTest::newRow("nothing supported") << u"none"_s;
}

void TestISImportController::batchesInCollectionOrder()
{
    QFETCH(QString, layout);

    QList<QUrl> items;
    QList<QStringList> expectedBatches;
    if (layout == u"files45") {
        const QStringList files = makePhotos(u"p"_s, 45);
        QCOMPARE(files.size(), 45);
        items = urls(files);
        // Cuts the 45 files at 20 and 40: indexes 0 to 19, 20 to 39, and 40 to 44 for the rest.
        expectedBatches = {files.mid(0, 20), files.mid(20, 20), files.mid(40)};
    } else if (layout == u"folders") {
        const QStringList a = makePhotos(u"A/a"_s, 25);
        const QStringList b = makePhotos(u"B/b"_s, 5);
        QVERIFY(a.size() == 25 && b.size() == 5);
        items = urls({source(u"A"_s), source(u"B"_s)});
        expectedBatches = {a.mid(0, 20), a.mid(20), b};
    } else if (layout == u"mixed") {
        const QStringList folder = makePhotos(u"F/f"_s, 18);
        const QStringList files = makePhotos(u"z"_s, 5);
        QVERIFY(folder.size() == 18 && files.size() == 5);
        // The folder is chosen first; files still come first in the result.
        items = urls(QStringList{source(u"F"_s)} + files);
        expectedBatches = {files, folder};
    } else {
        // One file of an unsupported type and one path that doesn't exist. The expected batches
        // stay empty: the import still finishes, with an empty result and without a single save.
        QVERIFY(writeBytes(source(u"notes.txt"_s), "plain text"));
        items = urls({source(u"notes.txt"_s), source(u"gone.jpg"_s)});
    }
    // Has to be joined before the batches are sorted. In the mixed layout the result starts with
    // z01.jpg, but sorting puts the batch from F/ first, so joining afterwards would give the
    // wrong order.
    QStringList expectedOrder;
    for (const QStringList &batch : std::as_const(expectedBatches))
        expectedOrder += batch;
    std::sort(expectedBatches.begin(), expectedBatches.end());

    Delegate delegate;
    BatchLog log;
    ISImportController controller;
    controller.setDelegate(&delegate);
    controller.setBatchDidSaveObserver(log.observer());
    // import() comes back only after the end callback, so the checks below need no waiting.
    controller.import(items, false);

    QCOMPARE(delegate.callbacks, QStringList{u"finished"_s});
    QCOMPARE(log.batches(), expectedBatches);
    QCOMPARE(originalPaths(delegate.result), expectedOrder);
    // Saved to the store file before the delegate heard of it.
    QVERIFY(!delegate.mainHadChanges);
    // Ties the result to the store file: the items handed to the delegate and the saved photo
    // records must have the same IDs, with none extra on either side.
    QStringList ids;
    for (const ISMediaObject &item : std::as_const(delegate.result))
        ids.append(item.mediaID());
    ids.sort();
    QCOMPARE(storedPhotoIDs(), ids);
}

void TestISImportController::folderEnumeration_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<bool>("includeSubfolders");
    QTest::addColumn<QStringList>("imported"); // relative to the sources folder, in order

    // The tree built by the test holds more than these lists name: a text file, hidden photos,
    // photos in hidden folders, links back into the tree and FIFOs. Anything of that kind turning
    // up in a result makes the comparison fail.
    const QStringList top{u"root/a.jpg"_s, u"root/b.png"_s, u"root/c.jpg"_s};
    const QStringList deep = top + QStringList{u"root/sub/d.jpg"_s, u"root/sub/e.jpg"_s};
    QTest::newRow("subfolders off") << QStringList{u"root"_s} << false << top;
    QTest::newRow("subfolders on") << QStringList{u"root"_s} << true << deep;
    // Hidden files are passed over when a folder is listed, but a hidden file that was chosen
    // itself is imported.
    QTest::newRow("hidden file chosen directly")
        << QStringList{u"root/.hidden.jpg"_s} << false << QStringList{u"root/.hidden.jpg"_s};
    // A chosen link is followed, unlike the links found inside a folder. The paths keep the name
    // of the link: link/a.jpg is expected, not root/a.jpg.
    QTest::newRow("folder chosen through a link")
        << QStringList{u"link"_s} << true
        << QStringList{u"link/a.jpg"_s, u"link/b.png"_s, u"link/c.jpg"_s, u"link/sub/d.jpg"_s,
                       u"link/sub/e.jpg"_s};
    // Named like photos, but reading them would wait for a writer that never comes.
    QTest::newRow("FIFOs chosen directly")
        << QStringList{u"root/fifo.jpg"_s, u"root/a.jpg"_s, u"root/sub/pipe.png"_s} << false
        << QStringList{u"root/a.jpg"_s};
}

void TestISImportController::folderEnumeration()
{
    QFETCH(QStringList, chosen);
    QFETCH(bool, includeSubfolders);
    QFETCH(QStringList, imported);

    for (const QString &name :
         {u"root/a.jpg"_s, u"root/c.jpg"_s, u"root/.hidden.jpg"_s, u"root/sub/d.jpg"_s,
          u"root/sub/e.jpg"_s, u"root/sub/.hid/f.jpg"_s, u"root/.cache/g.jpg"_s})
        QVERIFY(writeJpeg(source(name), 16, 12));
    // Comes after the loop because QImage::save() makes no folders and needs root/ to be there.
    // The suffix picks the format, so this is a real PNG among the JPEG files.
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(source(u"root/b.png"_s)));
    QVERIFY(writeBytes(source(u"root/notes.txt"_s), "not a photo"));
    // A link back up (a loop when followed) and a second way into the subfolder.
    QVERIFY(QFile::link(source(u"root"_s), source(u"root/loop"_s)));
    QVERIFY(QFile::link(source(u"root/sub"_s), source(u"root/another"_s)));
    QVERIFY(QFile::link(source(u"root"_s), source(u"link"_s)));
    // One FIFO lies directly in the folder and the other is reached through a link, so looking
    // only at the entry itself, without following the link, would not recognise the second.
    QVERIFY(ISNonRegularFiles::make(ISNonRegularFiles::Kind::Fifo, source(u"root/fifo.jpg"_s)));
    QVERIFY(ISNonRegularFiles::make(ISNonRegularFiles::Kind::LinkToFifo,
                                    source(u"root/sub/pipe.png"_s)));

    QStringList paths;
    for (const QString &name : std::as_const(chosen))
        paths.append(source(name));
    Delegate delegate;
    ISImportController controller;
    controller.setDelegate(&delegate);
    controller.import(urls(paths), includeSubfolders);

    QCOMPARE(delegate.callbacks, QStringList{u"finished"_s});
    QStringList relative;
    // relativeFilePath() works on the text of the paths and doesn't resolve links. A path that the
    // controller had resolved would come out as root/... and not match the row with the link.
    for (const QString &path : originalPaths(delegate.result))
        relative.append(QDir(m_sources->path()).relativeFilePath(path));
    QCOMPARE(relative, imported);
    QCOMPARE(controller.isIncludeSubfolders(), includeSubfolders);
}

void TestISImportController::cancel_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("callback");

    // Calling cancel() is only a request: the delegate decides whether the import ends as canceled
    // or runs on to finished.
    QTest::newRow("delegate agrees") << true << u"canceled"_s;
    QTest::newRow("delegate refuses") << false << u"finished"_s;
}

void TestISImportController::cancel()
{
    QFETCH(bool, answer);
    QFETCH(QString, callback);

    // Five batches; four run at once, and every save waits until the cancel request has been
    // made, so the fifth cannot start before it.
    const QStringList files = makePhotos(u"p"_s, 100);
    QCOMPARE(files.size(), 100);
    // saved counts the batches that have been saved; proceed holds each of them inside its
    // observer until the cancel request is through.
    QSemaphore saved;
    QSemaphore proceed;
    BatchLog log;
    const ISManagedObjectContext::DidSaveObserver record = log.observer();

    Delegate delegate;
    delegate.answer = answer;
    ISImportController controller;
    controller.setDelegate(&delegate);
    // Records first and signals second, so a batch that has been counted is also in the log. The
    // wait on proceed blocks the thread that saves; it can't deadlock with the timer below as long
    // as that is not the test's own thread.
    controller.setBatchDidSaveObserver([&](const ISSaveNotification &notification) {
        record(notification);
        saved.release();
        proceed.acquire();
    });
    // Set up before import(), which doesn't return until the end; the timer fires from the event
    // handling inside it. Waiting for one save guarantees that something has been imported.
    // cancel() must come before the release, or a held batch could end and let the fifth start.
    // The 100 permits are far more than five batches need, so later saves don't wait.
    QTimer::singleShot(0, &controller, [&] {
        saved.acquire();
        controller.cancel();
        proceed.release(100);
    });
    controller.import(urls(files), false);

    QCOMPARE(delegate.asked, 1);
    QCOMPARE(delegate.callbacks, QStringList{callback});
    const QStringList result = originalPaths(delegate.result);
    if (answer) {
        // What was imported stays: a subsequence of the collection, without the fifth batch.
        QVERIFY(!result.isEmpty());
        // Batches of 20 put indexes 80 to 99 into the fifth batch, hence the limit of 80. Starting
        // at -1 lets index 0 pass, while a path that isn't in the collection gives -1 from
        // indexOf() and fails. Gaps are allowed, since a batch may be left out between two others.
        qsizetype previous = -1;
        for (const QString &path : result) {
            const qsizetype index = files.indexOf(path);
            QVERIFY(index > previous && index < 80);
            previous = index;
        }
    } else {
        QCOMPARE(result, files);
    }
    // Whatever was saved must be in the result and the other way round: a batch already in the
    // catalogue when the import stopped may not be dropped from the report.
    QStringList savedPaths;
    for (const QStringList &batch : log.batches())
        savedPaths += batch;
    savedPaths.sort();
    QStringList sortedResult = result;
    sortedResult.sort();
    QCOMPARE(savedPaths, sortedResult);
    QStringList ids;
    for (const ISMediaObject &item : std::as_const(delegate.result))
        ids.append(item.mediaID());
    ids.sort();
    QCOMPARE(storedPhotoIDs(), ids);
    // One payload and one thumbnail per photo, so a stopped batch has left no files behind.
    QCOMPARE(entries(Vault::payloadFolder()).size(), ids.size());
    QCOMPARE(entries(Vault::thumbnailFolder()).size(), ids.size());

    // After the end, a cancel request is not even asked.
    controller.cancel();
    QCOMPARE(delegate.asked, 1);
}

void TestISImportController::progress_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QList<qint64>>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("imported");

    // The counts are running totals of files done with, one count per batch, against a total that
    // stays the same. With folders of 25 and 5 the steps are 20, then 25 for the rest of the first
    // folder, then 30.
    QTest::newRow("45 files: 20, 40, 45")
        << u"files45"_s << QList<qint64>{20, 40, 45} << 45ll << 45;
    QTest::newRow("exactly 20 files") << u"files20"_s << QList<qint64>{20} << 20ll << 20;
    QTest::newRow("folders of 25 and 5: 20, 25, 30")
        << u"folders"_s << QList<qint64>{20, 25, 30} << 30ll << 30;
    // Gone after it was collected: it cannot be imported, but it is done with.
    QTest::newRow("a photo gone before its batch still counts")
        << u"gone"_s << QList<qint64>{20, 40, 45} << 45ll << 44;
    QTest::newRow("nothing supported: no counts") << u"none"_s << QList<qint64>{} << 0ll << 0;
}

void TestISImportController::progress()
{
    QFETCH(QString, layout);
    QFETCH(QList<qint64>, done);
    QFETCH(qint64, total);
    QFETCH(int, imported);

    QStringList order;
    QList<QUrl> items;
    if (layout == u"files45" || layout == u"gone" || layout == u"files20") {
        // The sizes are repeated in the check because makePhotos() returns an empty list on
        // failure. The layout named gone starts out like the one with 45 files; its photo is
        // removed later, during the import.
        order = makePhotos(u"p"_s, layout == u"files20" ? 20 : 45);
        QCOMPARE(order.size(), layout == u"files20" ? 20 : 45);
        items = urls(order);
    } else if (layout == u"folders") {
        const QStringList a = makePhotos(u"A/a"_s, 25);
        const QStringList b = makePhotos(u"B/b"_s, 5);
        QVERIFY(a.size() == 25 && b.size() == 5);
        order = a + b;
        items = urls({source(u"A"_s), source(u"B"_s)});
    } else {
        QVERIFY(writeBytes(source(u"notes.txt"_s), "plain text"));
        items = urls({source(u"notes.txt"_s)});
    }

    // Batches end one after another in collection order, so the counts are known exactly.
    BatchGate gate(order);
    Delegate delegate;
    ISImportController controller;
    controller.setDelegate(&delegate);
    controller.setBatchWillStartObserver(gate.observer());
    QList<qint64> seen;
    QList<qint64> totals;
    delegate.onProgress = [&](ISImportController *sender, qint64 count, qint64 of) {
        // A failed comparison inside a lambda returns from the lambda, not from the test. The
        // failure is recorded, but the gate isn't told of that count.
        QCOMPARE_EQ(sender, &controller);
        seen.append(count);
        totals.append(of);
        // Index 24 is p25.jpg, in the second batch with indexes 20 to 39. It must be removed
        // before counted() is called, since that call lets the second batch start, and the batch
        // might then read the photo in time.
        if (layout == u"gone" && count == 20)
            QFile::remove(order.at(24)); // in the second batch, which has not started
        gate.counted(count);
    };
    controller.import(items, false);

    // Checked first: if the gate gave up waiting, the batches ran freely and the counts below say
    // nothing.
    QVERIFY(!gate.timedOut());
    QCOMPARE(seen, done);
    // The same total is expected with each count, so the list is that total repeated. For a
    // collection without supported files it is empty, which means that no progress call came at
    // all.
    QCOMPARE(totals, QList<qint64>(done.size(), total));
    QCOMPARE(delegate.callbacks, QStringList{u"finished"_s});
    QCOMPARE(delegate.result.size(), imported);
}

void TestISImportController::stopAfterFirstBatch_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("callback");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QList<qint64>>("done");

    // Stopping after the first count keeps its 20 photos, and 20 is also the last count reported.
    // A refused request changes nothing: the counts go on to 40 and 45.
    QTest::newRow("delegate agrees: the first batch stays")
        << true << u"canceled"_s << 20 << QList<qint64>{20};
    QTest::newRow("delegate refuses: all stay")
        << false << u"finished"_s << 45 << QList<qint64>{20, 40, 45};
}

void TestISImportController::stopAfterFirstBatch()
{
    QFETCH(bool, answer);
    QFETCH(QString, callback);
    QFETCH(int, kept);
    QFETCH(QList<qint64>, done);

    const QStringList files = makePhotos(u"p"_s, 45);
    QCOMPARE(files.size(), 45);
    // The second and third batch wait to start until the first has been counted: the stop
    // asked for on that count reaches them before they have written anything.
    BatchGate gate(files);
    Delegate delegate;
    delegate.answer = answer;
    ISImportController controller;
    controller.setDelegate(&delegate);
    controller.setBatchWillStartObserver(gate.observer());
    QList<qint64> seen;
    delegate.onProgress = [&](ISImportController *, qint64 count, qint64) {
        seen.append(count);
        // Asks for the stop from within the progress callback, while the other two batches are
        // held. If the delegate agrees, no further count will come to release them, so the gate is
        // opened for good; this has to follow cancel(), or they would start writing. If it
        // refuses, counted() goes on letting them through in turn.
        if (count == 20) {
            controller.cancel();
            if (delegate.answer)
                gate.open();
        }
        gate.counted(count);
    };
    controller.import(urls(files), false);

    QVERIFY(!gate.timedOut());
    QCOMPARE(delegate.asked, 1);
    QCOMPARE(delegate.callbacks, QStringList{callback});
    // No count after the stop.
    QCOMPARE(seen, done);
    // The kept photos are the first ones of the collection, in order: indexes 0 to 19 when
    // stopped, 0 to 44 otherwise.
    QCOMPARE(originalPaths(delegate.result), files.mid(0, kept));
    QVERIFY(!delegate.mainHadChanges);
    // The catalogue and the vault hold exactly the photos kept, and no journal is left.
    QStringList ids;
    for (const ISMediaObject &item : std::as_const(delegate.result))
        ids.append(item.mediaID());
    ids.sort();
    QCOMPARE(storedPhotoIDs(), ids);
    // Compares names and not just numbers, so a file left by a stopped batch can't hide behind one
    // that is absent.
    QCOMPARE(entries(Vault::payloadFolder()), vaultFileNames(delegate.result, u".ISF"_s));
    QCOMPARE(entries(Vault::thumbnailFolder()), vaultFileNames(delegate.result, u".IST"_s));
    QCOMPARE(entries(QDir(ISUserManager::databaseFilesDirectory())
                         .filePath(QString::fromUtf16(ISImportJournal::kFolderName))),
             QStringList());
}

void TestISImportController::album_data()
{
    QTest::addColumn<QString>("albumName");
    QTest::addColumn<bool>("joins");

    QTest::newRow("existing album") << u"Summer"_s << true;
    QTest::newRow("no album of that name") << u"Winter"_s << false;
    QTest::newRow("no album asked for") << QString() << false;
}

void TestISImportController::album()
{
    QFETCH(QString, albumName);
    QFETCH(bool, joins);

    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    const QString albumID = u"0A1B2C3D-0000-4000-8000-00000000000A"_s;
    QVERIFY(dataCenter->addAlbum(u"Summer"_s, albumID, m_vault->main()));
    // 23 photos make two batches, 20 and 3, so the album has to receive the photos of both.
    const QStringList files = makePhotos(u"p"_s, 23);
    QCOMPARE(files.size(), 23);

    // Checked inside the callback: the memberships are there by then.
    struct AlbumDelegate : Delegate
    {
        // Records the ending through the base class, then reads the album from the main context
        // while still inside the callback. Memberships added only after the callback would leave
        // this list empty.
        void importFinished(ISImportController *controller) override
        {
            Delegate::importFinished(controller);
            ISManagedObjectContext *main =
                ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
            for (const ISAlbumFile *member :
                 ISDataCenter::sharedISDataCenter()->queryAlbumMedia(albumID, main))
                members.append(member->fileID());
            members.sort();
        }
        // A local struct can't use the local variables of the function around it, so the
        // identifier is handed over as a member.
        QString albumID;
        QStringList members;
    } delegate;
    delegate.albumID = albumID;
    ISImportController controller;
    controller.setDelegate(&delegate);
    controller.setImportAlbumName(albumName);
    controller.import(urls(files), false);

    QCOMPARE(delegate.callbacks, QStringList{u"finished"_s});
    QCOMPARE(delegate.result.size(), 23);
    QStringList ids;
    for (const ISMediaObject &item : std::as_const(delegate.result))
        ids.append(item.mediaID());
    ids.sort();
    QCOMPARE(delegate.members, joins ? ids : QStringList());
    // The same memberships once more, from the store file: being in the main context doesn't show
    // that they were saved.
    const QStringList stored = ISStoreTest::query(
        m_vault->storeFilePath(), u"SELECT fileID FROM ISAlbumFile ORDER BY fileID"_s);
    QCOMPARE(stored, joins ? ids : QStringList());
}

void TestISImportController::albumByIdentifier_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QString>("filled");

    // "Trip" was renamed "Summer": two albums, one name.
    QTest::newRow("the second by identifier") << u"second"_s << false << u"second"_s;
    QTest::newRow("the first by identifier") << u"first"_s << false << u"first"_s;
    // A name alone is ambiguous here, and the album added first gets the photos. As soon as an
    // identifier is given, the name no longer counts.
    QTest::newRow("by name only: the first of that name") << QString() << true << u"first"_s;
    QTest::newRow("identifier and a name: the identifier") << u"second"_s << true << u"second"_s;
    // The name given along with the identifier does match two albums, yet neither may be used: the
    // null value stands for no memberships at all.
    QTest::newRow("a removed album: none, not its namesake") << u"removed"_s << true << QString();
}

void TestISImportController::albumByIdentifier()
{
    QFETCH(QString, target);
    QFETCH(bool, byName);
    QFETCH(QString, filled);

    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    // The third identifier is never added to the store, which is how the row with the removed
    // album gets one that leads nowhere.
    const QMap<QString, QString> albumIDs = {
        {u"first"_s, u"0A1B2C3D-0000-4000-8000-000000000001"_s},
        {u"second"_s, u"0A1B2C3D-0000-4000-8000-000000000002"_s},
        {u"removed"_s, u"0A1B2C3D-0000-4000-8000-000000000003"_s},
    };
    QVERIFY(dataCenter->addAlbum(u"Summer"_s, albumIDs[u"first"_s], m_vault->main()));
    QVERIFY(dataCenter->addAlbum(u"Trip"_s, albumIDs[u"second"_s], m_vault->main()));
    // The second album starts under another name and is renamed afterwards, so that two albums
    // share one name and only their identifiers tell them apart.
    QVERIFY(dataCenter->setAlbumName(albumIDs[u"second"_s], u"Summer"_s, m_vault->main()));
    const QStringList files = makePhotos(u"p"_s, 3);
    QCOMPARE(files.size(), 3);

    Delegate delegate;
    ISImportController controller;
    controller.setDelegate(&delegate);
    // Null, not merely empty, means that the row gives no identifier; the setter is then not
    // called.
    if (!target.isNull())
        controller.setImportAlbumID(albumIDs[target]);
    if (byName)
        controller.setImportAlbumName(u"Summer"_s);
    controller.import(urls(files), false);
    QCOMPARE(delegate.callbacks, QStringList{u"finished"_s});
    QCOMPARE(delegate.result.size(), 3);

    // One row per membership: three photos in one album give the same identifier three times.
    // Photos put into both albums of that name would give six rows.
    const QStringList memberships = ISStoreTest::query(
        m_vault->storeFilePath(), u"SELECT albumID FROM ISAlbumFile ORDER BY albumID"_s);
    const QStringList expected = filled.isNull() ? QStringList() : QStringList(3, albumIDs[filled]);
    QCOMPARE(memberships, expected);
}

void TestISImportController::failuresAreReported_data()
{
    // A fault goes by the kind of call and a part of the path. It strikes at the given call, and a
    // persistent one keeps failing after that.
    QTest::addColumn<ISPrivateFiles::Call>("call");
    QTest::addColumn<QString>("pathPart");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<bool>("persistent");
    // The sources that fail, by number; -1: all of them.
    QTest::addColumn<QList<int>>("failing");

    using Call = ISPrivateFiles::Call;
    QTest::newRow("disk full for payloads")
        << Call::Write << u"ISF.package"_s << 1 << ENOSPC << true << QList<int>{-1};
    QTest::newRow("disk full for thumbnails")
        << Call::Write << u"IST.package"_s << 1 << ENOSPC << true << QList<int>{-1};
    QTest::newRow("no journal can be written")
        << Call::Write << u"import-journal"_s << 1 << ENOSPC << true << QList<int>{-1};
    QTest::newRow("payloads do not sync")
        << Call::Sync << u"ISF.package"_s << 1 << EIO << true << QList<int>{-1};
    QTest::newRow("the payload folder is read-only")
        << Call::Rename << u"ISF.package"_s << 1 << EROFS << true << QList<int>{-1};
    // Strikes once and then lets calls through again, so the other 24 photos are imported.
    QTest::newRow("one source unreadable")
        << Call::Read << u"p03.jpg"_s << 1 << EIO << false << QList<int>{3};
    // With 25 photos, p2 fits p20.jpg to p25.jpg but not p02.jpg. The failures therefore fall into
    // both batches: the last photo of the first batch, and the whole second batch, p21.jpg to
    // p25.jpg.
    QTest::newRow("six sources unreadable")
        << Call::Read << u"p2"_s << 1 << EIO << true << QList<int>{20, 21, 22, 23, 24, 25};
}

void TestISImportController::failuresAreReported()
{
    QFETCH(ISPrivateFiles::Call, call);
    QFETCH(QString, pathPart);
    QFETCH(int, nth);
    QFETCH(int, errorNumber);
    QFETCH(bool, persistent);
    QFETCH(QList<int>, failing);

    const QStringList photos = makePhotos(u"p"_s, 25);
    QCOMPARE(photos.size(), 25);
    QStringList expectedFailed;
    QStringList expectedImported;
    // The numbers in the rows count from 1 like the file names, the list from 0. The conditional
    // picks one of the two lists, and the path is appended to that one.
    for (int i = 1; i <= photos.size(); ++i)
        (failing.contains(-1) || failing.contains(i) ? expectedFailed : expectedImported)
            .append(photos.at(i - 1));

    // Injected after the sources are written and cleared before the results are checked, so only
    // the import runs under the fault. The fields are in a different order here than the columns
    // above.
    ISPrivateFiles::injectFault({call, nth, errorNumber, persistent, pathPart});
    Delegate delegate;
    ISImportController controller;
    controller.setDelegate(&delegate);
    controller.import(urls(photos), false);
    ISPrivateFiles::clearFaults();

    // Photos that can't be imported don't make the import fail. Even when none of the 25 goes in,
    // the ending is finished, with an empty result and 25 failures.
    QCOMPARE(delegate.callbacks, QStringList{u"finished"_s});
    QCOMPARE(originalPaths(delegate.result), expectedImported);
    QStringList failedPaths;
    // The failures must come in collection order, and each must give the text of the very error
    // that was injected, not a general message.
    for (const ISImportOperation::Failure &failure : std::as_const(delegate.failures)) {
        failedPaths.append(failure.path);
        QCOMPARE(failure.reason, ISPrivateFiles::errorText(errorNumber));
    }
    QCOMPARE(failedPaths, expectedFailed);
    // What was left out left nothing in the vault.
    QCOMPARE(entries(Vault::payloadFolder()), vaultFileNames(delegate.result, u".ISF"_s));
    QCOMPARE(entries(Vault::thumbnailFolder()), vaultFileNames(delegate.result, u".IST"_s));
    QStringList ids;
    for (const ISMediaObject &item : std::as_const(delegate.result))
        ids.append(item.mediaID());
    ids.sort();
    QCOMPARE(storedPhotoIDs(), ids);
}

// Unlike a photo that can't be read or stored, a catalogue that can't be saved ends the import
// through importFailed().
void TestISImportController::failedSaveFailsTheImport()
{
    const QStringList photos = makePhotos(u"p"_s, 5);
    QCOMPARE(photos.size(), 5);
    // The catalogue's file does not sync: no save goes through.
    ISPrivateFiles::injectFault(
        {ISPrivateFiles::Call::Sync, 1, EIO, true, m_vault->storeFilePath()});
    Delegate delegate;
    ISImportController controller;
    controller.setDelegate(&delegate);
    controller.import(urls(photos), false);
    ISPrivateFiles::clearFaults();

    QCOMPARE(delegate.callbacks, QStringList{u"failed"_s});
    QCOMPARE(delegate.failure.code, int(ISErrors::StoreSaveFailed));
    // The error has to name the cause, so that the user sees more than the fact that saving
    // failed.
    QVERIFY2(delegate.failure.description.contains(ISPrivateFiles::errorText(EIO)),
             qPrintable(delegate.failure.description));
    QCOMPARE(storedPhotoIDs(), QStringList());
    // The journal stays, so that the next start removes the files no record names.
    QStringList journals = entries(QDir(ISUserManager::databaseFilesDirectory())
                                       .filePath(QString::fromUtf16(ISImportJournal::kFolderName)));
    // Five photos make a single batch, hence a single journal.
    QCOMPARE(journals.size(), 1);
}

// 5 photos fit into one batch; 25 make two, of 20 and 5, so that a refused save is also met with
// more than one batch under way.
void TestISImportController::refusedImportIsNotWrittenLater_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("folderAlbum"); // the folder becomes an album too

    QTest::newRow("one batch, joining an album") << 5 << false;
    QTest::newRow("two batches, joining an album and one for the folder") << 25 << true;
}

void TestISImportController::refusedImportIsNotWrittenLater()
{
    QFETCH(int, count);
    QFETCH(bool, folderAlbum);

    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    const QString tripID = MMUtility::createUUID();
    QVERIFY(dataCenter->addAlbum(u"Trip"_s, tripID, m_vault->main()));
    const QStringList photos = makePhotos(u"Roll/p"_s, count);
    QCOMPARE(photos.size(), count);
    // The bytes of the originals before any import, to show at the end that neither the refused
    // import nor the recovery has touched them.
    QList<QByteArray> originals;
    for (const QString &photo : photos)
        originals.append(readBytes(photo));
    // The controller lives only for one run, so the second import takes over nothing from the
    // first. Events still queued are delivered while the controller and the delegate exist; a
    // second, late callback would then be recorded and fail the comparison with a single ending.
    const auto runImport = [&](Delegate *delegate) {
        ISImportController controller;
        controller.setDelegate(delegate);
        controller.setImportAlbumID(tripID);
        controller.setAlbumForEachFolder(folderAlbum);
        controller.import(urls({source(u"Roll"_s)}), false);
        QCoreApplication::sendPostedEvents();
    };

    // The disk is full: no save of the catalogue goes through while the import runs.
    ISPrivateFiles::injectFault(
        {ISPrivateFiles::Call::Sync, 1, ENOSPC, true, m_vault->storeFilePath()});
    Delegate refused;
    runImport(&refused);
    ISPrivateFiles::clearFaults();
    QCOMPARE(refused.callbacks, QStringList{u"failed"_s});
    QCOMPARE(refused.failure.code, int(ISErrors::StoreSaveFailed));

    // Something else is saved once there is room again: nothing of the import goes with it.
    QVERIFY(dataCenter->addAlbum(u"Later"_s, MMUtility::createUUID(), m_vault->main()));
    QVERIFY(!m_vault->main()->hasChanges());
    QCOMPARE(storedPhotoIDs(), QStringList());
    // Only the two albums added by the test itself. In the row with folder albums, Roll would
    // appear here if the refused import had left it pending.
    QCOMPARE(ISStoreTest::query(m_vault->storeFilePath(),
                                u"SELECT albumName FROM ISAlbum ORDER BY albumName"_s),
             (QStringList{u"Later"_s, u"Trip"_s}));
    QCOMPARE(ISStoreTest::query(m_vault->storeFilePath(), u"SELECT fileID FROM ISAlbumFile"_s),
             QStringList());
    // The files no record names go when the store is opened next; the originals stay as they were.
    const QString vaultFolder = ISUserManager::databaseFilesDirectory();
    QString error;
    // Stands in for the next start: it runs after the fault has been cleared, takes away the
    // payloads and thumbnails of the refused import, and leaves the journal folder empty.
    QVERIFY2(ISImportJournal::recover(vaultFolder, m_vault->main(), &error), qPrintable(error));
    QCOMPARE(entries(Vault::payloadFolder()), QStringList());
    QCOMPARE(entries(Vault::thumbnailFolder()), QStringList());
    QCOMPARE(entries(QDir(vaultFolder).filePath(QString::fromUtf16(ISImportJournal::kFolderName))),
             QStringList());
    for (qsizetype i = 0; i < photos.size(); ++i)
        QCOMPARE(readBytes(photos.at(i)), originals.at(i));

    // The same files again: imported in full.
    Delegate imported;
    // Leftovers of the first attempt must not get in the way, such as the originals being taken
    // for photos already imported.
    runImport(&imported);
    QCOMPARE(imported.callbacks, QStringList{u"finished"_s});
    QCOMPARE(imported.result.size(), count);
    QStringList ids;
    for (const ISMediaObject &item : std::as_const(imported.result))
        ids.append(item.mediaID());
    ids.sort();
    QCOMPARE(storedPhotoIDs(), ids);
    QCOMPARE(entries(Vault::payloadFolder()), vaultFileNames(imported.result, u".ISF"_s));
    QCOMPARE(entries(Vault::thumbnailFolder()), vaultFileNames(imported.result, u".IST"_s));
    QCOMPARE(ISStoreTest::query(m_vault->storeFilePath(),
                                u"SELECT albumName FROM ISAlbum ORDER BY albumName"_s),
             folderAlbum ? (QStringList{u"Later"_s, u"Roll"_s, u"Trip"_s})
                         : (QStringList{u"Later"_s, u"Trip"_s}));
    // One membership per photo in Trip, and a second one in Roll when the folder becomes an album:
    // 2 * 25 = 50 rows, against 5 in the row without it.
    QCOMPARE(ISStoreTest::query(m_vault->storeFilePath(),
                                u"SELECT fileID FROM ISAlbumFile ORDER BY fileID"_s)
                 .size(),
             folderAlbum ? 2 * count : count);
}

void TestISImportController::albumForEachFolder_data()
{
    QTest::addColumn<bool>("sealed"); // a vault with a vault key: album names stored sealed
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<QString>("existing");   // an album there before; empty: none
    QTest::addColumn<bool>("joinExisting");  // the photos also go to that album
    QTest::addColumn<QStringList>("albums"); // "title: its photos", by title
    QTest::addColumn<QStringList>("made");

    // The same four cases run for plain and for sealed names, since finding an album by its name
    // and numbering a taken one must work with both.
    for (const bool sealed : {false, true}) {
        const QByteArray kind = sealed ? ", sealed names" : ", plain names";
        QTest::newRow("a tree of three folders, two with photos" + kind)
            << sealed << true << QString() << false
            << QStringList{u"Beach: b01.jpg b02.jpg"_s, u"Town: t01.jpg"_s}
            << QStringList{u"Beach"_s, u"Town"_s};
        QTest::newRow("without subfolders: the chosen folder only" + kind)
            << sealed << false << QString() << false << QStringList{u"Beach: b01.jpg b02.jpg"_s}
            << QStringList{u"Beach"_s};
        // The album there before is called town and the folder Town: names that differ only in
        // case count as the same, so the folder gets Town 2. The old album stays empty and is
        // therefore not in the list.
        QTest::newRow("a taken name gets a number" + kind)
            << sealed << true << u"town"_s << false
            << QStringList{u"Beach: b01.jpg b02.jpg"_s, u"Town 2: t01.jpg"_s}
            << QStringList{u"Beach"_s, u"Town 2"_s};
        // Town gets the four photos because it was chosen as the album to join; t01.jpg belongs
        // there by its folder as well but appears once. Beach is still made, while Town is not
        // among the albums made.
        QTest::newRow("adding to an existing album: the folder joins the album of its name" + kind)
            << sealed << true << u"Town"_s << true
            << QStringList{u"Beach: b01.jpg b02.jpg"_s,
                           u"Town: b01.jpg b02.jpg lone01.jpg t01.jpg"_s}
            << QStringList{u"Beach"_s};
    }
}

void TestISImportController::albumForEachFolder()
{
    QFETCH(bool, sealed);
    QFETCH(bool, subfolders);
    QFETCH(QString, existing);
    QFETCH(bool, joinExisting);
    QFETCH(QStringList, albums);
    QFETCH(QStringList, made);

    if (sealed) {
        ISMediaKey::setVaultKeyRequired(true);
        QVERIFY(ISMediaKey::install(ISSecretBytes(QByteArray(ISMediaKey::kLength, '\x42'))));
    }
    // Runs on each return from here on, including that of a failed check, so the installed key
    // isn't carried over into the next row.
    const auto forgetKey = qScopeGuard([] { ISMediaKey::clear(); });
    // Trip/ holds no photo; Trip/Beach/ two, Trip/Town/ one; a lone file is chosen too.
    QVERIFY(QDir().mkpath(source(u"Trip/Beach"_s)));
    QVERIFY(QDir().mkpath(source(u"Trip/Town"_s)));
    QVERIFY(writeBytes(source(u"Trip/notes.txt"_s), "not a photo"));
    QCOMPARE(makePhotos(u"Trip/Beach/b"_s, 2).size(), 2);
    QCOMPARE(makePhotos(u"Trip/Town/t"_s, 1).size(), 1);
    QCOMPARE(makePhotos(u"lone"_s, 1).size(), 1);
    // Made in each row, but it names an album only when the row asks for one.
    const QString existingID = MMUtility::createUUID();
    if (!existing.isEmpty())
        QVERIFY(
            ISDataCenter::sharedISDataCenter()->addAlbum(existing, existingID, m_vault->main()));

    Delegate delegate;
    ISImportController controller;
    controller.setDelegate(&delegate);
    controller.setAlbumForEachFolder(true);
    if (joinExisting)
        controller.setImportAlbumID(existingID);
    // Without subfolders Trip itself would yield no photos, so Beach is chosen directly. The lone
    // file is chosen in both cases and must not lead to an album of its own.
    const QString folder = subfolders ? source(u"Trip"_s) : source(u"Trip/Beach"_s);
    controller.import(urls({folder, source(u"lone01.jpg"_s)}), subfolders);
    QCOMPARE(delegate.callbacks, QStringList{u"finished"_s});
    // Two from Beach, one from Town and the lone one make 4; without Town it is 3.
    QCOMPARE(delegate.result.size(), subfolders ? 4 : 3);

    // DISTINCT leaves one line only if the names are stored in the same way throughout; a mixture
    // of sealed and plain names would give two.
    QCOMPARE(ISStoreTest::query(m_vault->storeFilePath(),
                                u"SELECT DISTINCT typeof(albumName) FROM ISAlbum"_s),
             QStringList(sealed ? u"blob"_s : u"text"_s));
    // Read back as the next start reads them.
    ISManagedObjectContext reader(m_vault->main()->persistentStoreCoordinator());
    // Memberships hold only file IDs; this maps them to display names that the rows can spell out.
    QHash<QString, QString> names;
    for (const ISPhotoFile *photo : reader.fetch<ISPhotoFile>())
        names.insert(photo->fileID(), photo->fileDisplayName());
    QStringList found;
    for (const ISAlbum *album : reader.fetch<ISAlbum>()) {
        QStringList photos;
        for (const ISAlbumFile *member :
             reader.fetch<ISAlbumFile>(ISPredicate::equal(u"albumID"_s, album->albumID())))
            photos.append(names.value(member->fileID()));
        // An album without photos isn't listed, which leaves out the untouched town in the row
        // where its name was taken.
        if (photos.isEmpty())
            continue;
        // Photos within an album and then the albums themselves are sorted, since the fetches ask
        // for no order.
        photos.sort();
        found.append(album->albumName() + u": "_s + photos.join(u' '));
    }
    found.sort();
    QCOMPARE(found, albums);
    // The sidebar is told of the albums made, and only of those.
    QStringList titles;
    for (const ISImportController::FolderAlbum &album : controller.folderAlbums())
        titles.append(album.title);
    QCOMPARE(titles, made);
}

// The first number tried is 2, and the lowest free one wins: with Beach and Beach 3 taken the
// answer is Beach 2, not Beach 4. Names are compared without regard to case, for the numbered ones
// too, so beach 2 rules out Beach 2.
void TestISImportController::uniqueAlbumNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("unique");
    QTest::newRow("free") << u"Beach"_s << QStringList{u"Town"_s} << u"Beach"_s;
    QTest::newRow("taken") << u"Beach"_s << QStringList{u"Beach"_s} << u"Beach 2"_s;
    QTest::newRow("taken in another case") << u"Beach"_s << QStringList{u"BEACH"_s} << u"Beach 2"_s;
    QTest::newRow("2 taken too") << u"Beach"_s << QStringList{u"Beach"_s, u"beach 2"_s}
                                 << u"Beach 3"_s;
    QTest::newRow("a gap is used")
        << u"Beach"_s << QStringList{u"Beach"_s, u"Beach 3"_s} << u"Beach 2"_s;
}

void TestISImportController::uniqueAlbumNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, unique);
    // The function depends only on its two arguments, so no import is run and no album is added.
    QCOMPARE(ISImportController::uniqueAlbumName(name, taken), unique);
}

// The class is declared in a .cpp file with Q_OBJECT, so the output of moc has to be included
// after it; without that include the meta-object, and with it the list of test slots, would be
// undefined at link time.
HF_GUITEST_MAIN(TestISImportController)
#include "tst_ISImportController.moc"

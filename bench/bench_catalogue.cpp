// Catalogue benchmark: 100,000 photo records, the all-photos load against a raw SQLite read,
// favourites and album fetches, a main-context save of 1,000 new records, and the heap that a
// context holding every photo record uses per record beyond the texts the records hold.

#include "BenchStore.h"
#include "catalogue/ISAlbum.h"
#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISMediaObject.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISPhotoFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace {

// Writes a store file of photo records and one album, opens it afresh and runs five numbered
// measurements on it. The loads in (2), (3) and (5) each work in a child context from the shared
// data center, which therefore needs the main context first. The raw read in (1) is the yardstick
// for the load in (2), and (5) compares the heap before and after a fetch. The bounds in the
// RESULT line are only printed: the exit code does not depend on them.
constexpr int kPhotos = 100'000;
constexpr int kAlbumMembers = 1'000;

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

double peakRssMB()
{
    // Linux gives ru_maxrss in KiB, so this is MiB. It is a high-water mark that never falls, so
    // one greedy step shows in it to the end of the run.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Bytes of the heap in use, as the allocator counts them.
qint64 heapInUse()
{
    // uordblks covers the blocks in the allocator's arenas and hblkhd those it maps separately;
    // large arrays would be missed without the second.
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

// The heap taken by the distinct texts of the records' string attributes, each counted once
// however many records share it: its whole block, as the allocator holds it.
qint64 textHeap(const QList<ISPhotoFile *> &photos)
{
    // A block's size word precedes the usable part.
    constexpr qint64 kBlockHeader = sizeof(size_t);
    // Keyed by the address of the block, not by content: equal texts in separate blocks count
    // separately, since each takes memory.
    std::unordered_set<const void *> seen;
    qint64 bytes = 0;
    const ISEntityDescription &entity = ISPhotoFile::entityDescription();
    for (const ISPhotoFile *photo : photos) {
        for (int i = 0; i < entity.attributeCount(); ++i) {
            if (entity.attributes().at(i).type != ISAttributeType::String)
                continue;
            // A copied QString shares its block with the original, which is how the address found
            // here can be that of the record's own text.
            const QString text = photo->valueAt(i).toString();
            // The string's header is the start of its block.
            void *block = const_cast<QString &>(text).data_ptr().d_ptr();
            // A string without a block of its own, such as a null one, is skipped. insert()
            // reports true only for an address not met before; a usable size of 104 then counts as
            // 112 with an eight-byte header.
            if (block && seen.insert(block).second)
                bytes += qint64(malloc_usable_size(block)) + kBlockHeader;
        }
    }
    return bytes;
}

// Apart from the id and the storage folder, every value follows from i, so the data has the same
// shape in each run. Step (4) goes on with numbers from kPhotos upwards.
void fill(ISPhotoFile *photo, const QString &id, int i, const QString &storage)
{
    photo->setFileID(id);
    photo->setFileModificationDate(
        QDateTime::fromMSecsSinceEpoch(1'500'000'000'000LL + qint64(i) * 60'000, Qt::UTC));
    photo->setFilePath(storage + u"/ISF.package/"_s + id + u".ISF"_s);
    // Every twentieth photo is a favourite, so (3a) should find 5,000 among the 100,000.
    photo->setFileRating(i % 20 == 0 ? 1 : 0);
    // Spreads the sizes from 1.5 million to just under 5.5 million: i = 1000 gives 7,919,000,
    // remainder 3,919,000, size 5,419,000. The largest i used here, 100,999, keeps the product
    // within an int.
    photo->setFileSize(1'500'000 + (i * 7919) % 4'000'000);
    photo->setFileThumbnail(storage + u"/IST.package/"_s + id + u".IST"_s);
    // Padded to at least five digits, so 42 gives IMG_00042.JPG, while the numbers from 100,000 on
    // simply get longer.
    photo->setFileDisplayName(u"IMG_%1.JPG"_s.arg(i, 5, 10, QChar(u'0')));
    photo->setFileUTI(u"public.jpeg"_s);
    photo->setFileStorage(storage);
    photo->setFileOriginalPath(
        u"/home/someone/Pictures/2023/Trip to the coast/IMG_%1.JPG"_s.arg(i, 5, 10, QChar(u'0')));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Hollowfern3.storedata"_s);
    const QString storage = dir.path() + u"/.cache/org.example.hollowfern/vault-0001"_s;
    QElapsedTimer timer;
    QStringList memberIDs;

    // Build in batches through short-lived main contexts, so that building does not set the
    // peak memory.
    ISError error;
    timer.start();
    {
        // Lives only in this block, so the building coordinator is gone before the measurements
        // open the file again.
        auto coordinator = ISPersistentStoreCoordinator::addStore(
            ISManagedObjectModel::hollowfernModel(), path, &error);
        if (!coordinator) {
            std::fprintf(stderr, "cannot create store: %s\n", qPrintable(error.description));
            return 1;
        }
        for (int batch = 0; batch < kPhotos / 10'000; ++batch) {
            // A new context for each of the ten batches; it is destroyed at the end of the round,
            // after its 10,000 records are saved.
            ISManagedObjectContext context(coordinator.get());
            for (int i = batch * 10'000; i < (batch + 1) * 10'000; ++i) {
                const QString id = uuid();
                fill(context.insertNewObject<ISPhotoFile>(), id, i, storage);
                // 100,000 / 1,000 is 100, so photos 0, 100, 200 up to 99,900 join the album. As
                // 100 is a multiple of 20, each member is a favourite too.
                if (i % (kPhotos / kAlbumMembers) == 0)
                    memberIDs.append(id);
            }
            if (!context.save(&error)) {
                std::fprintf(stderr, "save failed\n");
                return 1;
            }
        }
        ISManagedObjectContext context(coordinator.get());
        const QString albumID = uuid();
        if (!ISDataCenter::sharedISDataCenter()->addAlbum(u"Holiday"_s, albumID, &context,
                                                          &error)) {
            std::fprintf(stderr, "cannot add the album: %s\n", qPrintable(error.description));
            return 1;
        }
        for (const QString &id : std::as_const(memberIDs)) {
            // Membership is a record of its own that joins album and photo by their ids, so (3b)
            // has to go through these records to reach the photos.
            ISAlbumFile *member = context.insertNewObject<ISAlbumFile>();
            member->setAlbumID(albumID);
            member->setFileID(id);
        }
        if (!context.save())
            qFatal("the records are not saved");
    }
    std::printf("build of %d records: %lld ms\n", kPhotos, timer.elapsed());

    // A new coordinator on the same file, so the measurements do not find objects left over from
    // the build.
    auto coordinator = ISPersistentStoreCoordinator::addStore(
        ISManagedObjectModel::hollowfernModel(), path, &error);
    ISManagedObjectContext main(coordinator.get());
    // Needed before the threadManagedObjectContext() calls below, which are given no context and
    // so depend on what the center holds.
    ISDataCenter::sharedISDataCenter()->initMainMOC(&main);

    // (1) Raw read of every column of every photo row.
    const BenchStore::RawRead raw = BenchStore::rawRead(path);
    const qint64 rawNs = raw.ns;
    const int rawRows = raw.rows;
    const qint64 rawBytes = raw.textBytes;
    std::printf("(1) raw SELECT of %d rows (%lld text bytes): %.1f ms\n", rawRows, rawBytes,
                rawNs / 1e6);

    // (2) The all-photos load: child context, fetch every photo, make the media items.
    timer.start();
    QList<ISMediaObject> items;
    qint64 fetchNs = 0;
    qint64 itemsNs = 0;
    {
        // The clock is already running, so making the child context counts as part of the fetch
        // time. The photo pointers are used only inside this block, while the child is alive; the
        // items outlive it.
        auto child = ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
        const QList<ISPhotoFile *> photos = child->fetch<ISPhotoFile>();
        fetchNs = timer.nsecsElapsed();
        items.reserve(photos.size());
        for (const ISPhotoFile *photo : photos) {
            items.append(ISMediaObject::photoObject(*photo));
        }
        itemsNs = timer.nsecsElapsed() - fetchNs;
    }
    // Read after the block, so destroying the child is included. With a fetch of 60 ms, items of
    // 20 ms and a total of 90 ms, the drop is printed as 10 ms.
    const qint64 loadNs = timer.nsecsElapsed();
    std::printf("(2) all-photos load into %lld media items: %.1f ms (fetch %.1f, items %.1f, "
                "context dropped %.1f)\n",
                qlonglong(items.size()), loadNs / 1e6, fetchNs / 1e6, itemsNs / 1e6,
                (loadNs - fetchNs - itemsNs) / 1e6);

    // (3) Favourites and one album.
    timer.start();
    int favourites = 0;
    {
        auto child = ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
        favourites = int(child->fetch<ISPhotoFile>(ISPredicate::equal(u"fileRating"_s, 1)).size());
    }
    std::printf("(3a) favourites fetch (%d): %.1f ms\n", favourites, timer.nsecsElapsed() / 1e6);
    timer.start();
    int albumPhotos = 0;
    {
        auto child = ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
        ISDataCenter *center = ISDataCenter::sharedISDataCenter();
        // The album is looked up by name first, so the time in (3b) covers three steps: the album,
        // its members and their photos.
        const QString albumID = center->queryAlbum(u"Holiday"_s, child.get())->albumID();
        QStringList ids;
        for (const ISAlbumFile *member : center->queryAlbumMedia(albumID, child.get()))
            ids.append(member->fileID());
        // One fetch for the whole list of ids instead of a query per member; it should give 1,000
        // photos.
        albumPhotos = int(child->fetch<ISPhotoFile>(ISPredicate::in(u"fileID"_s, ids)).size());
    }
    std::printf("(3b) album fetch (%d photos): %.1f ms\n", albumPhotos, timer.nsecsElapsed() / 1e6);
    timer.start();
    // The last member is photo 99,900, looked up in the main context rather than in a child.
    const ISPhotoFile *one =
        ISDataCenter::sharedISDataCenter()->queryPhotoFile(memberIDs.constLast(), &main);
    std::printf("(3c) queryPhotoFile by id in the main context (%s): %.3f ms\n",
                one ? "found" : "missing", timer.nsecsElapsed() / 1e6);

    // (4) Main-context save of 1,000 new records.
    for (int i = 0; i < 1'000; ++i)
        fill(main.insertNewObject<ISPhotoFile>(), uuid(), kPhotos + i, storage);
    // Started after the inserts, so only the save itself is timed.
    timer.start();
    const bool saved = main.save(&error);
    std::printf("(4) main-context save of 1000 new records: %.1f ms (%s)\n",
                timer.nsecsElapsed() / 1e6, saved ? "ok" : "failed");

    // (5) The heap a context holding every photo record takes per record, beyond its texts.
    double recordBytes = 0;
    double textBytes = 0;
    {
        // Taken before the child exists, so the difference includes the context's own bookkeeping
        // and the result list as well as the records.
        const qint64 before = heapInUse();
        auto child = ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
        const QList<ISPhotoFile *> photos = child->fetch<ISPhotoFile>();
        // Measured while the child still holds its records, and before textHeap allocates a set of
        // its own.
        const qint64 held = heapInUse() - before;
        const qint64 texts = textHeap(photos);
        // For 100 records holding 90,000 bytes, 40,000 of them texts, this gives 500 bytes per
        // record and 400 of texts.
        recordBytes = double(held - texts) / double(photos.size());
        textBytes = double(texts) / double(photos.size());
        std::printf("(5) %lld records held in a context: %.1f MB of heap, of which texts %.1f MB: "
                    "%.0f bytes per record and %.0f bytes of texts\n",
                    qlonglong(photos.size()), double(held) / 1048576.0, double(texts) / 1048576.0,
                    recordBytes, textBytes);
    }

    // Below 1 would mean the load beats the raw read; 300 ms against 200 ms gives 1.50.
    const double ratio = double(loadNs) / double(rawNs);
    std::printf("load (2) / raw (1): %.2f\n", ratio);
    std::printf("RESULT load_vs_raw=%.2f load_vs_raw_bound=2.00 record_bytes=%.0f "
                "record_bytes_bound=600 record_text_bytes=%.0f peak_rss_mb=%.1f items=%lld\n",
                ratio, recordBytes, textBytes, peakRssMB(), qlonglong(items.size()));
    // The main context is a local of this function, so the shared center must let go of it before
    // it is destroyed.
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    return 0;
}

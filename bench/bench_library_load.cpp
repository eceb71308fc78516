// Library load benchmark: 100,000 photo records. The raw SQLite read of every photo row against
// the all-photos load into media items (in the loader's body, and through the loader and its
// thread into the array controller), then each sort order and search keystrokes.

#include "BenchStore.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISPhotoFile.h"
#include "library/ISLibraryLoader.h"
#include "library/ISMediaArrayController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Must be a multiple of 10,000, as the records are saved in whole batches of that size, and must
// share no factor with 7919, which fill() uses to scatter the numbers.
constexpr int kPhotos = 100'000;
constexpr int kRuns = 3;

double peakRssMB()
{
    // Linux gives ru_maxrss in kilobytes, hence the division by 1,024. It is the highest value
    // since the process started, so building the store counts towards it too.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// Names, dates, sizes and types with the repeats a real library has, in no particular order.
void fill(ISPhotoFile *photo, int i, const QString &storage)
{
    static const QString types[] = {u"public.jpeg"_s, u"public.jpeg"_s, u"public.jpeg"_s,
                                    u"public.png"_s, u"public.heic"_s};
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // 7919 and 100,000 have no common factor, so n takes each value from 0 to 99,999 once, in
    // scattered order: i = 1 gives 7919 and i = 13 gives 102,947 % 100,000 = 2947. The name, date,
    // size and type all follow from n.
    const int n = int((qint64(i) * 7919) % kPhotos);
    photo->setFileID(id);
    // Forty photos share a day, one minute apart: n = 7919 falls on day 197 (7919 / 40) at minute
    // 39 (7919 % 40). No two records get the same date.
    photo->setFileModificationDate(QDateTime::fromMSecsSinceEpoch(
        1'500'000'000'000LL + qint64(n / 40) * 86'400'000LL + (n % 40) * 60'000, Qt::UTC));
    photo->setFilePath(storage + u"/ISF.package/"_s + id + u".ISF"_s);
    photo->setFileRating(i % 20 == 0 ? 1 : 0);
    // Evaluated from left to right, so the remainder is cut down to whole thousands: n = 7919
    // gives 2,710,561, then 2,710,000, and a size of 4,210,000. At most 4,000 different sizes
    // result, so many records tie.
    photo->setFileSize(1'500'000 + (n * 7919) % 4'000'000 / 1000 * 1000);
    photo->setFileThumbnail(storage + u"/IST.package/"_s + id + u".IST"_s);
    // Two stems differ only in case and the third has accents and spaces, so sorting and searching
    // meet more than plain ASCII names.
    const QString stem = n % 3 == 0 ? u"IMG_"_s : n % 3 == 1 ? u"img_"_s : u"Été à la mer "_s;
    photo->setFileDisplayName(stem + u"%1.JPG"_s.arg(n, 5, 10, QChar(u'0')));
    photo->setFileUTI(types[n % 5]);
    photo->setFileStorage(storage);
    photo->setFileOriginalPath(
        u"/home/someone/Pictures/2023/Trip to the coast/IMG_%1.JPG"_s.arg(n, 5, 10, QChar(u'0')));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Hollowfern3.storedata"_s);
    const QString storage = dir.path() + u"/.cache/org.example.hollowfern/vault-0001"_s;
    QElapsedTimer timer;
    ISError error;

    timer.start();
    {
        // This coordinator lives only in this block, so it is gone before the same file is opened
        // again for the measurements.
        auto coordinator = ISPersistentStoreCoordinator::addStore(
            ISManagedObjectModel::hollowfernModel(), path, &error);
        if (!coordinator) {
            std::fprintf(stderr, "cannot create store: %s\n", qPrintable(error.description));
            return 1;
        }
        for (int batch = 0; batch < kPhotos / 10'000; ++batch) {
            // One context per batch, destroyed after its save, so none gathers more than 10,000
            // new objects.
            ISManagedObjectContext context(coordinator.get());
            for (int i = batch * 10'000; i < (batch + 1) * 10'000; ++i)
                fill(context.insertNewObject<ISPhotoFile>(), i, storage);
            if (!context.save(&error)) {
                std::fprintf(stderr, "save failed\n");
                return 1;
            }
        }
    }
    std::printf("build of %d records: %lld ms\n", kPhotos, timer.elapsed());

    auto coordinator = ISPersistentStoreCoordinator::addStore(
        ISManagedObjectModel::hollowfernModel(), path, &error);
    ISManagedObjectContext main(coordinator.get());
    // The loads below ask the shared data centre for their child contexts, so it is given the main
    // context first.
    ISDataCenter::sharedISDataCenter()->initMainMOC(&main);

    // Best of a few runs each, the raw read first so that both find the file in the page cache.
    int rows = 0;
    qint64 rawNs = std::numeric_limits<qint64>::max();
    qint64 loadNs = std::numeric_limits<qint64>::max();
    qint64 deliveredNs = std::numeric_limits<qint64>::max();
    qsizetype loaded = 0;
    for (int run = 0; run < kRuns; ++run) {
        {
            const BenchStore::RawRead read = BenchStore::rawRead(path);
            rows = read.rows;
            rawNs = std::min(rawNs, read.ns);
        }

        // The loader's body: a child context, every photo straight into an item with its keys.
        timer.start();
        {
            const ISLibraryLoader::CancelFlag cancelled{false};
            ISMediaContent content;
            // The child context and the content are locals of this block, so the time taken after
            // it covers making the context and destroying both as well as the load.
            auto child = ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
            if (!ISLibraryLoader::loadAllMedia(child.get(), cancelled, &content, &error))
                std::printf("load failed: %s\n", qPrintable(error.description));
            loaded = content.size();
        }
        loadNs = std::min(loadNs, timer.nsecsElapsed());

        // Through the loader's thread into the array controller, sorted by name.
        ISLibraryLoader loader;
        ISMediaArrayController controller;
        QEventLoop loop;
        // Connected before reload(), so the result cannot be missed. With the loop as receiver, a
        // signal from the loader's thread is queued to this thread, where the lambda runs. quit()
        // follows setContent(), so the time taken after exec() includes filling and sorting the
        // controller.
        QObject::connect(&loader, &ISLibraryLoader::mediaLoaded, &loop,
                         [&](int, const ISMediaContent &content) {
                             controller.setContent(content);
                             loop.quit();
                         });
        timer.start();
        loader.reload(ISLibraryLoader::AllMediaSource);
        loop.exec();
        deliveredNs = std::min(deliveredNs, timer.nsecsElapsed());
    }
    std::printf("(1) raw SELECT of %d rows: %.1f ms\n", rows, ms(rawNs));
    std::printf("(2) all-photos load into %lld items with their keys: %.1f ms (%.2f x raw)\n",
                qlonglong(loaded), ms(loadNs), double(loadNs) / double(rawNs));
    std::printf("(3) reload to sorted rows on the main thread: %.1f ms\n", ms(deliveredNs));

    // Sorting and searching on the main thread.
    ISMediaArrayController controller;
    {
        const ISLibraryLoader::CancelFlag cancelled{false};
        ISMediaContent content;
        auto child = ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
        // A failed load ends the program here, unlike in the runs above, because the sort and
        // search figures depend on this content.
        if (!ISLibraryLoader::loadAllMedia(child.get(), cancelled, &content, &error))
            qFatal("the library is not loaded: %s", qPrintable(error.description));
        timer.start();
        controller.setContent(content);
        std::printf("(4) content of %lld items in sort order 0: %.1f ms\n",
                    qlonglong(controller.count()), ms(timer.nsecsElapsed()));
    }
    controller.setSelectionIndexes({10, 20, 30});
    qint64 sortMaxNs = 0;
    // Order 0 comes last because the content already stands in it: each step is then a real
    // change, and the searches run in order 0 again.
    for (const int mode : {1, 2, 3, 0}) {
        timer.start();
        controller.setSortMode(mode);
        const qint64 ns = timer.nsecsElapsed();
        sortMaxNs = std::max(sortMaxNs, ns);
        std::printf("(5) sort mode %d: %.1f ms\n", mode, ms(ns));
    }
    qint64 searchMaxNs = 0;
    // Some texts grow as they would while typing (4, 42, 4242), and "ete a" spells the start of
    // the accented stem without its accents. Each text replaces the one before, and the slowest
    // time goes into the result line.
    for (const QString &text :
         {u"e"_s, u"et"_s, u"été"_s, u"ete a"_s, u"4"_s, u"42"_s, u"4242"_s, u"jpeg"_s, u""_s}) {
        timer.start();
        controller.setSearchText(text);
        const qint64 ns = timer.nsecsElapsed();
        searchMaxNs = std::max(searchMaxNs, ns);
        std::printf("(6) search \"%s\": %d items, %.1f ms\n", qPrintable(text), controller.count(),
                    ms(ns));
    }

    std::printf("RESULT raw_ms=%.1f load_ms=%.1f load_vs_raw=%.2f reload_ms=%.1f sort_ms_max=%.1f "
                "search_ms_max=%.1f peak_rss_mb=%.1f\n",
                ms(rawNs), ms(loadNs), double(loadNs) / double(rawNs), ms(deliveredNs),
                ms(sortMaxNs), ms(searchMaxNs), peakRssMB());
    // The main context is a local that was handed over by address, so the shared data centre has
    // to let go of it before it is destroyed on return.
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    return 0;
}

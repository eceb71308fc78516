// Imports a folder of header bombs through the import controller: copies of a JPEG of a few
// hundred bytes whose header claims 49157 by 27397 pixels (progressive, so that a decoder that
// believed it would hold coefficients for all of them), as public corpora of hostile images
// hold. Each is stored with its type's icon; the figures are the time and the peak memory.
//
// Usage: bench_hostile_import [file count]   (default 80)

#include "BenchPhotographs.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISStoreStack.h"
#include "operations/ISImportController.h"
#include "operations/ISImportControllerDelegate.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISStringTable.h"
#include "tests/ISHeaderBombs.h"
#include "vault/ISUserManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

double peakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

class Delegate final : public ISImportControllerDelegate
{
public:
    void importFinished(ISImportController *controller) override
    {
        imported = int(controller->result().size());
    }
    int imported = -1;
};

} // namespace

int main(int argc, char *argv[])
{
    const int count = argc > 1 ? qMax(1, std::atoi(argv[1])) : 80;

    // A vault of its own: nothing of the user's is read or written.
    QTemporaryDir sandbox;
    BenchPhotographs::useHomeIn(sandbox.path());
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    ISStringTable::install();

    const QByteArray bomb = ISHeaderBomb::jpeg(true);
    const QString corpus = sandbox.filePath(u"corpus"_s);
    QDir().mkpath(corpus);
    QList<QUrl> items;
    for (int i = 0; i < count; ++i) {
        const QString path =
            QDir(corpus).filePath(u"bomb_%1.jpg"_s.arg(i, 3, 10, QLatin1Char('0')));
        QFile file(path);
        if (bomb.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bomb) != bomb.size()) {
            std::fprintf(stderr, "could not write the corpus\n");
            return 1;
        }
        items.append(QUrl::fromLocalFile(path));
    }
    std::printf("Corpus: %d copies of a %lld-byte JPEG claiming %dx%d pixels\n", count,
                qint64(bomb.size()), ISHeaderBomb::kClaimed.width(),
                ISHeaderBomb::kClaimed.height());
    const double rssBefore = peakRssMB();

    ISStoreStack stack(ISUserManager::databaseFilesDirectory(), sandbox.filePath(u"store"_s));
    ISManagedObjectContext *main = stack.managedObjectContext();
    if (!main) {
        std::fprintf(stderr, "no store\n");
        return 1;
    }
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);

    Delegate delegate;
    QElapsedTimer timer;
    timer.start();
    {
        ISImportController controller;
        controller.setDelegate(&delegate);
        controller.import(items, false);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    const double rss = peakRssMB();
    std::printf("Import: %d of %d files in %.2f s, peak RSS %.0f MB (%.0f MB before the import)\n",
                delegate.imported, count, seconds, rss, rssBefore);
    std::printf("RESULT hostile_import_s=%.2f imported=%d of=%d peak_rss_mb=%.0f\n", seconds,
                delegate.imported, count, rss);
    return delegate.imported == count ? 0 : 1;
}

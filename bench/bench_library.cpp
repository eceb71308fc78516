// The library screen with a 100,000-photo vault, offscreen at 1280 by 800, zoom 0.5, through the
// real window, library host, library view, grid and thumbnail loader:
//   - the raw SQLite read of every photo row (the floor for any load);
//   - unlocking to the first paint with every visible cell decoded: the store open as at launch,
//     the window on its lock screen, the password's derivation (timed apart, the catalogue read
//     meanwhile), then from its end the rest of the library's load and the grid's first screen;
//     and the same after a lock, which lets go of every item and thumbnail, with the scroll
//     position restored;
//   - scrolling one screen per frame (frame times), and at each stop the time until the visible
//     thumbnails are in;
//   - each sort order and search keystrokes, each until the grid is painted again;
//   - locking and unlocking again with the password, through the lock screen, until the library
//     is at full opacity with every visible cell decoded and painted (the thumbnails forgotten at
//     the lock), against the password's key derivation alone;
//   - the peak memory of this process.
//
// Usage: bench_library [photo count]   (default 100,000)
// The vault (records and enciphered thumbnails, one thumbnail file for every record) is built by
// a child run of this program in a sandboxed HOME, so that building does not count towards the
// peak memory.

#include "BenchStore.h"
#include "BenchVault.h"
#include "app/ISWindow.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "library/ISThumbnailLoader.h"
#include "library/ui/ISImageBrowserView.h"
#include "library/ui/ISLibraryController.h"
#include "library/ui/ISLibraryViewController.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISFreedMemory.h"
#include "platform/ISStringTable.h"
#include "platform/ISThumbnailService.h"
#include "vault/ISKeyDerivation.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISMediaKey.h"
#include "vault/ISSealedValue.h"
#include "vault/ISUserManager.h"
#include "vault/ISUserSetting.h"
#include "vault/ISVaultConfig.h"
#include "vault/ui/ISLockViewController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUuid>
#include <QtConcurrentMap>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

int kPhotos = 100'000;
constexpr int kFrames = 60;
constexpr int kRawRuns = 3;
constexpr double kZoom = 0.5;
const QString kPassword = u"bench-password"_s;
const char *const kBuildArgument = "--build-vault";

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

double percentile95(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(values.size() * 0.95)));
}

double peakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A 512 by 384 picture with a photo's fine detail, so that its lossless thumbnail is about as
// large and as slow to decode as one of a real photo.
QImage photoLikeImage()
{
    QImage image(512, 384, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 28) - 8;
            line[x] = qRgb(std::clamp(x / 2 + grain, 0, 255), std::clamp(y * 2 / 3 + grain, 0, 255),
                           std::clamp(160 - x / 4 + y / 5 + grain, 0, 255));
        }
    }
    return image;
}

// The child run: the vault user, the thumbnail and the records, in the sandbox it inherited.
int buildVault()
{
    if (!ISUserManager::sharedISUserManager().setUsername(u"bench"_s, kPassword)) {
        std::fprintf(stderr, "cannot make the vault user\n");
        return 1;
    }
    const std::optional<QByteArray> tiff = ISThumbnailService::tiffData(photoLikeImage());
    const QString thumbnail =
        QDir(ISUserManager::encryptedThumbnailDirectory()).filePath(u"bench.IST"_s);
    QString message;
    if (!tiff || !ISMediaCipher::encipherOlderDataToFile(*tiff, thumbnail, &message)) {
        std::fprintf(stderr, "cannot write the thumbnail: %s\n", qPrintable(message));
        return 1;
    }
    std::printf("thumbnail: %lld bytes of TIFF\n", qlonglong(tiff->size()));

    return BenchVault::addRecords(kPhotos, thumbnail) ? 0 : 1;
}

// The raw read of a sealed catalogue: every column of every photo row with SQLite alone, then
// the sealed values among them opened with libsodium on all cores.
qint64 rawReadOpening(const QString &path, int *opened)
{
    QElapsedTimer timer;
    timer.start();
    struct Sealed
    {
        QByteArray blob;
        ISSealedValue::Place place;
    };
    QList<Sealed> sealed;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM ISPhotoFile", -1, &statement, nullptr);
    const QString table = u"ISPhotoFile"_s;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const QString id =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            if (sqlite3_column_type(statement, c) == SQLITE_BLOB) {
                sealed.append(
                    {QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, c)),
                                sqlite3_column_bytes(statement, c)),
                     {table, QString::fromUtf8(sqlite3_column_name(statement, c)), id}});
            } else if (sqlite3_column_type(statement, c) == SQLITE_TEXT) {
                sqlite3_column_text(statement, c);
            }
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    const std::optional<ISSecretBytes> key = ISMediaKey::subkey(ISMediaKey::Purpose::Catalogue);
    std::atomic<int> count{0};
    if (key) {
        QtConcurrent::blockingMap(sealed, [&](const Sealed &value) {
            QString error;
            if (ISSealedValue::open(value.blob, value.place, key->view(), &error))
                ++count;
        });
    }
    *opened = count.load();
    return timer.nsecsElapsed();
}

// Whether every cell on screen has its thumbnail (or is known to have none).
bool visibleCellsDecoded(const ISImageBrowserView *grid)
{
    if (!grid->isVisible())
        return false;
    const auto [first, last] = grid->visibleRows();
    if (first < 0)
        return false;
    for (int row = first; row <= last; ++row) {
        if (grid->thumbnailLoader()->thumbnail(grid->itemAtIndex(row)).state ==
            ISThumbnailLoader::State::Pending)
            return false;
    }
    return true;
}

void waitUntil(const std::function<bool()> &done)
{
    QApplication::processEvents();
    while (!done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
}

// Work of one frame on the main thread: pending events (a layout, the thumbnail requests), then
// the grid painted.
void frame(ISImageBrowserView *grid)
{
    QApplication::processEvents();
    grid->viewport()->repaint();
}

void typeKey(QWidget *field, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], kBuildArgument) != 0)
        kPhotos = std::max(1, std::atoi(argv[1]));
    // Line by line, so that the figures keep their place among Qt's messages.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 1 && qstrcmp(argv[1], kBuildArgument) == 0) {
        if (argc > 2)
            kPhotos = std::max(1, std::atoi(argv[2]));
        QCoreApplication app(argc, argv);
        ISApplicationInfo::applyToApplication();
        return buildVault();
    }

    // As the application runs: freed memory overwritten.
    QString wipeError;
    if (!ISFreedMemory::wipeOnFree(&wipeError))
        std::fprintf(stderr, "freed memory is not overwritten: %s\n", qPrintable(wipeError));
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    BenchVault::sandbox(home);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    ISStringTable::install();
    QString configError;
    if (!ISVaultConfig::load(&configError)) {
        std::fprintf(stderr, "vault configuration: %s\n", qPrintable(configError));
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    QProcess builder;
    builder.setProcessChannelMode(QProcess::ForwardedChannels);
    builder.start(QCoreApplication::applicationFilePath(),
                  {QString::fromLatin1(kBuildArgument), QString::number(kPhotos)});
    if (!builder.waitForFinished(-1) || builder.exitStatus() != QProcess::NormalExit ||
        builder.exitCode() != 0) {
        std::fprintf(stderr, "building the vault failed\n");
        return 1;
    }
    std::printf("vault of %d photos built in %lld ms\n", kPhotos, timer.elapsed());
    ISUserManager::sharedISUserManager().reload();
    if (!ISUserManager::isRegistered()) {
        std::fprintf(stderr, "no vault user\n");
        return 1;
    }

    // The store as the application opens it at launch, before any password is asked.
    ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                       ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    if (!main) {
        std::fprintf(stderr, "cannot open the store\n");
        return 1;
    }
    ISDataCenter::sharedISDataCenter()->initMainMOC(main);
    // After the window has gone, on every way out.
    const auto forgetStore =
        qScopeGuard([] { ISDataCenter::sharedISDataCenter()->initMainMOC(nullptr); });

    // Best of a few, which also puts the file in the page cache for the library's load.
    int rows = 0;
    qint64 rawNs = std::numeric_limits<qint64>::max();
    for (int run = 0; run < kRawRuns; ++run) {
        const BenchStore::RawRead read = BenchStore::rawRead(stack.storeFilePath());
        rows = read.rows;
        rawNs = std::min(rawNs, read.ns);
    }
    std::printf("raw SELECT of %d rows: %.1f ms\n", rows, ms(rawNs));

    ISUserSetting::setThumbnailLevel(kZoom);
    ISWindow window;
    window.resize(1280, 800);
    window.show();
    waitUntil([&window] { return window.isVisible(); });

    std::printf("peak memory before unlocking: %.1f MB\n", peakRssMB());

    // The lock screen as at launch; the library exists and holds nothing.
    window.enter(true);
    ISLibraryViewController *library = window.libraryController()->libraryViewController();
    waitUntil([library] { return library->libraryOutlineView()->selectedNode() != nullptr; });
    // As the lock screen does: the check starts (the catalogue is read meanwhile), the key is
    // derived on a worker, and from the verdict on the clock runs for what the user waits for.
    const auto unlock = [&window, &timer] {
        QElapsedTimer derivation;
        derivation.start();
        window.passwordCheckStarted(window.lockViewController());
        bool answered = false;
        bool correct = false;
        double derivationMs = 0;
        ISUserManager::sharedISUserManager().verifyPasswordInBackground(
            kPassword, &window, [&](bool checked, bool isCorrect) {
                derivationMs = ms(derivation.nsecsElapsed());
                timer.start();
                answered = true;
                correct = checked && isCorrect;
            });
        waitUntil([&answered] { return answered; });
        if (!correct) {
            std::fprintf(stderr, "the password does not unlock\n");
            std::exit(1);
        }
        window.passwordCorrect(window.lockViewController());
        return derivationMs;
    };
    const double firstDerivationMs = unlock();
    ISImageBrowserView *grid = library->browserView();
    ISMediaArrayController *media = library->mediaArrayController();
    qint64 loadedNs = 0;
    waitUntil([&] {
        if (loadedNs == 0 && !library->isLoading() && media->count() > 0)
            loadedNs = timer.nsecsElapsed();
        return visibleCellsDecoded(grid);
    });
    grid->viewport()->repaint();
    const qint64 firstScreenNs = timer.nsecsElapsed();
    const auto [first, last] = grid->visibleRows();
    std::printf("window %dx%d, grid viewport %dx%d, cell %dx%d, %d cells on screen, %d rows\n",
                window.width(), window.height(), grid->viewport()->width(),
                grid->viewport()->height(), grid->gridSize().width(), grid->gridSize().height(),
                last - first + 1, media->count());
    std::printf("password derivation: %.1f ms\n", firstDerivationMs);
    std::printf("derivation's end to all photos in the list: %.1f ms\n", ms(loadedNs));
    std::printf("peak memory with the photos loaded: %.1f MB\n", peakRssMB());
    std::printf("derivation's end to the first screen decoded and painted: %.1f ms (%.2f x raw)\n",
                ms(firstScreenNs), double(firstScreenNs) / double(rawNs));
    if (media->count() != kPhotos) {
        std::fprintf(stderr, "the library shows %d photos\n", media->count());
        return 1;
    }
    // With the key installed: the floor of a sealed catalogue's load.
    qint64 sealedRawNs = std::numeric_limits<qint64>::max();
    int opened = 0;
    for (int run = 0; run < kRawRuns; ++run)
        sealedRawNs = std::min(sealedRawNs, rawReadOpening(stack.storeFilePath(), &opened));
    std::printf("raw SELECT of %d rows and %d sealed values opened on all cores: %.1f ms\n", rows,
                opened, ms(sealedRawNs));
    std::printf("derivation's end to the first screen against that: %.2f x raw\n",
                double(firstScreenNs) / double(sealedRawNs));
    // Sealed values present, the plain read is not the floor any more.
    const qint64 plainRawNs = rawNs;
    if (opened > 0)
        rawNs = sealedRawNs;
    // Every photo has the same good thumbnail: a cell without it would make the time a lie.
    for (int row = first; row <= last; ++row) {
        if (grid->thumbnailLoader()->thumbnail(grid->itemAtIndex(row)).state !=
            ISThumbnailLoader::State::Ready) {
            std::fprintf(stderr, "the thumbnail of row %d did not decode\n", row);
            return 1;
        }
    }

    // Scrolling down one screen per frame, waiting at each stop for its thumbnails.
    QList<double> frameTimes;
    QList<double> thumbTimes;
    QScrollBar *bar = grid->verticalScrollBar();
    for (int step = 0; step < kFrames; ++step) {
        timer.start();
        bar->setValue(bar->value() + grid->viewport()->height());
        frame(grid);
        frameTimes.append(ms(timer.nsecsElapsed()));
        timer.start();
        waitUntil([grid] { return visibleCellsDecoded(grid); });
        grid->viewport()->repaint();
        thumbTimes.append(ms(timer.nsecsElapsed()));
    }
    const double frameP95 = percentile95(frameTimes);
    const double thumbsP95 = percentile95(thumbTimes);
    std::printf("scrolling %d screens: frame p95 %.2f ms (max %.2f), thumbnails after a stop p95 "
                "%.2f ms (max %.2f)\n",
                kFrames, frameP95, *std::max_element(frameTimes.cbegin(), frameTimes.cend()),
                thumbsP95, *std::max_element(thumbTimes.cbegin(), thumbTimes.cend()));

    // Each sort order, until the grid shows it.
    double sortMax = 0;
    for (const int mode : {1, 2, 3, 0}) {
        timer.start();
        media->setSortMode(mode);
        frame(grid);
        const double sortMs = ms(timer.nsecsElapsed());
        sortMax = std::max(sortMax, sortMs);
        std::printf("sort mode %d: %.1f ms\n", mode, sortMs);
        waitUntil([grid] { return visibleCellsDecoded(grid); });
    }

    // Keystrokes in the search field, each refiltering, then Escape showing everything again.
    QLineEdit *field = library->findChild<QLineEdit *>(u"searchField"_s);
    if (!field) {
        std::fprintf(stderr, "no search field\n");
        return 1;
    }
    field->setFocus();
    double searchMax = 0;
    const auto keystroke = [&](Qt::Key key, const QString &text, const char *label) {
        timer.start();
        typeKey(field, key, text);
        frame(grid);
        const double searchMs = ms(timer.nsecsElapsed());
        searchMax = std::max(searchMax, searchMs);
        std::printf("search keystroke %s: \"%s\", %d photos, %.1f ms\n", label,
                    qPrintable(field->text()), media->count(), searchMs);
    };
    for (const QChar c : u"été à"_s)
        keystroke(Qt::Key(c.toUpper().unicode()), QString(c), "typed");
    keystroke(Qt::Key_Backspace, QString(), "backspace");
    keystroke(Qt::Key_Escape, QString(), "escape");

    // A lock lets go of everything; the unlock after it brings back the same screen.
    waitUntil([grid] { return visibleCellsDecoded(grid); });
    const int scrolled = bar->value();
    window.lockScreen(false);
    if (media->count() != 0 || grid->thumbnailLoader()->cacheCost() != 0) {
        std::fprintf(stderr, "the lock kept %d photos\n", media->count());
        return 1;
    }
    const double relockDerivationMs = unlock();
    qint64 reloadedNs = 0;
    waitUntil([&] {
        if (reloadedNs == 0 && !library->isLoading() && media->count() > 0)
            reloadedNs = timer.nsecsElapsed();
        return reloadedNs != 0 && visibleCellsDecoded(grid);
    });
    grid->viewport()->repaint();
    const qint64 againNs = timer.nsecsElapsed();
    if (media->count() != kPhotos || bar->value() != scrolled) {
        std::fprintf(stderr, "after the lock: %d photos, scrolled to %d instead of %d\n",
                     media->count(), bar->value(), scrolled);
        return 1;
    }
    std::printf("password derivation after a lock: %.1f ms\n", relockDerivationMs);
    std::printf("after a lock, derivation's end to all photos in the list: %.1f ms\n",
                ms(reloadedNs));
    std::printf("after a lock, derivation's end to the first screen decoded and painted: %.1f ms\n",
                ms(againNs));

    const double peak = peakRssMB();
    std::printf("peak memory: %.1f MB, thumbnail cache %.1f MB\n", peak,
                double(grid->thumbnailLoader()->cacheCost()) / (1024.0 * 1024.0));

    // Locked and unlocked again through the lock screen: from the password given to the library
    // at full opacity with its visible cells decoded and painted. The thumbnails are forgotten
    // at the lock, as a locked vault keeps none.
    media->setSortMode(0);
    QList<double> returns;
    QList<double> derivations;
    QList<double> decodedAt;
    QList<double> acceptedAt;
    for (int round = 0; round < 3; ++round) {
        // The Lock command waits for an unlock's fade to end, as a person's would.
        waitUntil([&] { return !window.isFading(); });
        window.lock();
        waitUntil([&] { return !window.isFading(); });
        grid->thumbnailLoader()->clear();
        ISLockViewController *lockScreen = window.lockViewController();
        lockScreen->passwordField()->setText(kPassword);
        timer.start();
        lockScreen->enter();
        qint64 decodedNs = 0;
        qint64 acceptedNs = 0;
        waitUntil([&] {
            if (acceptedNs == 0 && window.isFading())
                acceptedNs = timer.nsecsElapsed();
            if (decodedNs == 0 && visibleCellsDecoded(grid))
                decodedNs = timer.nsecsElapsed();
            return !window.isFading() && !lockScreen->isVisible() && visibleCellsDecoded(grid);
        });
        grid->viewport()->repaint();
        returns.append(ms(timer.nsecsElapsed()));
        decodedAt.append(ms(decodedNs));
        acceptedAt.append(ms(acceptedNs));
    }
    // The floor: the same derivation on its own.
    const ISKeyDerivation::Parameters parameters = ISKeyDerivation::defaultParameters();
    const QByteArray salt(ISKeyDerivation::kSaltLength, 'x');
    for (int round = 0; round < 3; ++round) {
        timer.start();
        ISKeyDerivation::derive(kPassword.toUtf8(), salt, parameters, 32);
        derivations.append(ms(timer.nsecsElapsed()));
    }
    std::sort(returns.begin(), returns.end());
    std::sort(derivations.begin(), derivations.end());
    std::sort(decodedAt.begin(), decodedAt.end());
    std::sort(acceptedAt.begin(), acceptedAt.end());
    const double returnMs = returns.at(1);
    const double derivationMs = derivations.at(1);
    std::printf("password to the full first screen: %.1f ms (median of 3; accepted at %.1f ms, "
                "cells decoded at %.1f ms), the key derivation alone %.1f ms: %.1f ms above it\n",
                returnMs, acceptedAt.at(1), decodedAt.at(1), derivationMs, returnMs - derivationMs);
    std::printf("RESULT first_screen_ms=%.1f first_screen_vs_raw=%.2f unlock_after_lock_ms=%.1f "
                "derivation_ms=%.1f frame_ms_p95=%.2f thumbs_after_stop_ms_p95=%.2f "
                "sort_ms_max=%.1f search_ms_max=%.1f peak_rss_mb=%.1f "
                "password_to_full_screen_ms=%.1f key_derivation_ms=%.1f "
                "full_screen_above_derivation_ms=%.1f raw_ms=%.1f raw_plain_ms=%.1f "
                "sealed_values=%d\n",
                ms(firstScreenNs), double(firstScreenNs) / double(rawNs), ms(againNs),
                firstDerivationMs, frameP95, thumbsP95, sortMax, searchMax, peak, returnMs,
                derivationMs, returnMs - derivationMs, ms(rawNs), ms(plainRawNs), opened);
    return 0;
}

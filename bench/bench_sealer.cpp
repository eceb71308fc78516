// The one-time upgrade of an older vault's catalogue after an unlock, as the main thread feels
// it: a 100,000-photo catalogue of the kind the previous version wrote (photo files already
// sealed, absolute paths from another home, names, original paths, types and album names in
// plain text, the free pages of deleted photos) upgraded by the vault sealer to its end, with a
// heartbeat timer on the main thread noting every gap in its event loop. Each gap goes to the
// step of the upgrade it held up: the one reached inside it, else the next one reached after it
// (start: the call that starts the sealer; paths: the rewrite of absolute paths to file names;
// values: the sealing of the plain values; compaction: the store rewritten and its log
// emptied). Then a second run on the upgraded vault, as every later unlock starts it.
//
// Usage: bench_sealer [photo count]   (default 100,000)

#include "catalogue/ISAlbum.h"
#include "catalogue/ISAlbumFile.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "operations/ISVaultSealer.h"
#include "platform/ISApplicationInfo.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISMediaKey.h"
#include "vault/ISUserManager.h"

#include "BenchVault.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace Qt::StringLiterals;

namespace {

int kPhotos = 100'000;
constexpr int kAlbums = 200;
const QString kOldHome = u"/home/before/.local/share/org.hollowfern.Hollowfern"_s;

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

qint64 count(const QString &store, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    qint64 value = -1;
    if (sqlite3_open_v2(QFile::encodeName(store).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// Rows the upgrade has still to do: absolute paths and plain values.
qint64 leftToUpgrade(const QString &store)
{
    return count(store, "SELECT count(*) FROM ISPhotoFile WHERE filePath LIKE '%/%' OR "
                        "fileThumbnail LIKE '%/%' OR typeof(fileDisplayName) = 'text' OR "
                        "typeof(fileOriginalPath) = 'text' OR typeof(fileUTI) = 'text'") +
           count(store, "SELECT count(*) FROM ISAlbum WHERE typeof(albumName) = 'text'");
}

bool execute(const QString &store, const char *sql)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(store).constData(), &db, SQLITE_OPEN_READWRITE,
                              nullptr) == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok;
}

// The catalogue as the previous version left it, written without a vault key: every value in
// plain text. A tenth more photos are written and then deleted, as a library in use has.
bool buildCatalogue(QString *storePath)
{
    const int written = kPhotos + kPhotos / 10;
    {
        ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                           ISUserManager::applicationFilesDirectory());
        ISError error;
        ISPersistentStoreCoordinator *coordinator = stack.persistentStoreCoordinator(&error);
        if (!coordinator) {
            std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error.description));
            return false;
        }
        *storePath = stack.storeFilePath();
        constexpr int kBatch = 10'000;
        QStringList ids;
        for (int start = 0; start < written; start += kBatch) {
            ISManagedObjectContext context(coordinator);
            for (int i = start; i < std::min(written, start + kBatch); ++i) {
                auto *photo = context.insertNewObject<ISPhotoFile>();
                BenchVault::fill(photo, i, written, kOldHome, u"bench.IST"_s);
                if (ids.size() < 30'000)
                    ids.append(photo->fileID());
            }
            if (!context.save(&error)) {
                std::fprintf(stderr, "save failed: %s\n", qPrintable(error.description));
                return false;
            }
        }
        ISManagedObjectContext context(coordinator);
        for (int a = 0; a < kAlbums; ++a) {
            auto *album = context.insertNewObject<ISAlbum>();
            const QString albumID = u"ALBUM-%1"_s.arg(a);
            album->setAlbumID(albumID);
            album->setAlbumName(u"Trip to the coast %1"_s.arg(a));
            for (int m = a; m < ids.size(); m += kAlbums) {
                auto *member = context.insertNewObject<ISAlbumFile>();
                member->setAlbumID(albumID);
                member->setFileID(ids.at(m));
            }
        }
        if (!context.save(&error)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error.description));
            return false;
        }
    }
    // Absolute paths from the home the vault folder came from; files already sealed.
    const QByteArray sql =
        "UPDATE ISPhotoFile SET filePath = '" + kOldHome.toUtf8() +
        "/ISF.package/' || filePath, fileThumbnail = '" + kOldHome.toUtf8() +
        "/IST.package/' || fileThumbnail, fileFormat = 2, fileThumbnailFormat = 2;"
        "DELETE FROM ISPhotoFile WHERE pk % 11 = 0;"
        "PRAGMA wal_checkpoint(TRUNCATE);";
    return execute(*storePath, sql.constData());
}

// Every gap of the main thread's event loop of at least a millisecond, with where it ended.
class Heartbeat
{
public:
    struct Gap
    {
        qint64 startNs;
        qint64 endNs;
    };

    explicit Heartbeat(const QElapsedTimer &clock) : m_clock(clock)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
    }
    void arm()
    {
        m_gaps.clear();
        m_longest = 0;
        m_last = m_clock.nsecsElapsed();
        m_timer.start();
    }
    QList<Gap> disarm()
    {
        beat();
        m_timer.stop();
        return m_gaps;
    }
    // The longest time between two beats, the short ones included.
    double longestMs() const { return ms(m_longest); }

private:
    void beat()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        // A beat is due every millisecond; what is above it is time the loop did not turn.
        if (now - m_last > 2'000'000)
            m_gaps.append({m_last, now});
        m_last = now;
    }

    const QElapsedTimer &m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    QList<Gap> m_gaps;
};

struct Event
{
    qint64 ns;
    ISVaultSealer::Step step;
    bool mainThread;
};

QElapsedTimer g_clock;
QMutex g_eventsLock;
QList<Event> g_events;
QThread *g_mainThread = nullptr;

void noteStep(ISVaultSealer::Step step)
{
    const QMutexLocker locker(&g_eventsLock);
    g_events.append({g_clock.nsecsElapsed(), step, QThread::currentThread() == g_mainThread});
}

const char *phaseOf(ISVaultSealer::Step step)
{
    switch (step) {
    case ISVaultSealer::Step::ReferencesStored:
        return "paths";
    case ISVaultSealer::Step::ValuesSealed:
        return "values";
    case ISVaultSealer::Step::Compacted:
        return "compaction";
    case ISVaultSealer::Step::JournalWritten:
    case ISVaultSealer::Step::CopyWritten:
    case ISVaultSealer::Step::RecordsSwitched:
    case ISVaultSealer::Step::OldFilesRemoved:
        return "files";
    }
    return "paths";
}

struct Run
{
    double startMs = 0;
    double totalMs = 0;
    std::map<QByteArray, double> longest; // per phase
    std::map<QByteArray, int> gaps;
    double longestMs = 0;
};

// Runs a sealer to its end under the heartbeat.
Run runSealer()
{
    Run run;
    {
        const QMutexLocker locker(&g_eventsLock);
        g_events.clear();
    }
    ISVaultSealer sealer;
    bool finished = false;
    QObject::connect(&sealer, &ISVaultSealer::finished, [&finished] { finished = true; });
    Heartbeat heartbeat(g_clock);
    const qint64 began = g_clock.nsecsElapsed();
    heartbeat.arm();
    sealer.start();
    const qint64 started = g_clock.nsecsElapsed();
    if (sealer.isRunning()) {
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    const QList<Heartbeat::Gap> gaps = heartbeat.disarm();
    run.longestMs = heartbeat.longestMs();
    run.totalMs = ms(g_clock.nsecsElapsed() - began);
    run.startMs = ms(started - began);
    QList<Event> events;
    {
        const QMutexLocker locker(&g_eventsLock);
        events = g_events;
    }
    for (const Heartbeat::Gap &gap : gaps) {
        const double length = ms(gap.endNs - gap.startNs);
        QByteArray phase = "after";
        if (gap.startNs <= started && gap.endNs >= started) {
            phase = "start";
        } else {
            // The step reached on the main thread inside the gap, else the next one reached.
            const Event *inside = nullptr;
            const Event *next = nullptr;
            for (const Event &event : std::as_const(events)) {
                if (event.mainThread && event.ns >= gap.startNs && event.ns <= gap.endNs)
                    inside = &event;
                if (!next && event.ns > gap.endNs)
                    next = &event;
            }
            if (inside)
                phase = phaseOf(inside->step);
            else if (next)
                phase = phaseOf(next->step);
        }
        run.longest[phase] = std::max(run.longest[phase], length);
        ++run.gaps[phase];
    }
    return run;
}

void print(const char *label, const Run &run)
{
    std::printf("%s: %.0f ms in all, start() %.1f ms, longest stall %.1f ms\n", label, run.totalMs,
                run.startMs, run.longestMs);
    for (const auto &[phase, longest] : run.longest)
        std::printf("  %-10s longest stall %7.1f ms (%d gaps above 2 ms)\n", phase.constData(),
                    longest, run.gaps.at(phase));
}

double longestOf(const Run &run, const char *phase)
{
    const auto found = run.longest.find(phase);
    return found == run.longest.end() ? 0.0 : found->second;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1)
        kPhotos = std::max(1, std::atoi(argv[1]));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    BenchVault::sandbox(home);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    g_mainThread = QThread::currentThread();
    g_clock.start();

    QDir().mkpath(ISUserManager::encryptedFileDirectory());
    QDir().mkpath(ISUserManager::encryptedThumbnailDirectory());
    QElapsedTimer timer;
    timer.start();
    QString store;
    if (!buildCatalogue(&store))
        return 1;
    const double storeMB = double(QFileInfo(store).size()) / (1024.0 * 1024.0);
    std::printf("catalogue of %d photos and %d albums built in %lld ms: %.1f MB, %lld records "
                "to upgrade\n",
                kPhotos, kAlbums, timer.elapsed(), storeMB, qlonglong(leftToUpgrade(store)));

    // Unlocked: the vault has its key, so the catalogue's values are to be sealed.
    ISMediaKey::setVaultKeyRequired(true);
    if (!ISMediaKey::install(ISSecretBytes(QByteArray(ISMediaKey::kLength, '\x5a')))) {
        std::fprintf(stderr, "the vault key is not installed\n");
        return 1;
    }
    ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                       ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    if (!main) {
        std::fprintf(stderr, "cannot open the store\n");
        return 1;
    }
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    ISVaultSealer::setStepHook(noteStep);

    const Run upgrade = runSealer();
    print("upgrade", upgrade);
    if (const qint64 left = leftToUpgrade(store); left != 0) {
        std::fprintf(stderr, "%lld records were not upgraded\n", qlonglong(left));
        return 1;
    }
    const double compactedMB = double(QFileInfo(store).size()) / (1024.0 * 1024.0);
    const QString wal = store + u"-wal"_s;
    std::printf("store %.1f MB after the upgrade, log %lld bytes\n", compactedMB,
                qlonglong(QFileInfo(wal).size()));

    const Run again = runSealer();
    print("next start", again);

    ISVaultSealer::setStepHook(nullptr);
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    std::printf("RESULT stall_max_ms=%.1f stall_start_ms=%.1f stall_paths_ms=%.1f "
                "stall_values_ms=%.1f stall_compaction_ms=%.1f upgrade_ms=%.0f "
                "next_start_stall_ms=%.1f store_mb=%.1f compacted_mb=%.1f photos=%d\n",
                upgrade.longestMs, longestOf(upgrade, "start"), longestOf(upgrade, "paths"),
                longestOf(upgrade, "values"), longestOf(upgrade, "compaction"), upgrade.totalMs,
                again.longestMs, storeMB, compactedMB, kPhotos);
    return 0;
}

// The lock screen's resident memory with a 100,000-photo vault against an empty vault: each is
// started as the application starts (ISLaunch, offscreen), in a child process of its own, and
// measured once its lock screen shows and has settled. The runs alternate between the vaults and
// the medians are reported. Nothing of the catalogue is needed before the password, so the
// difference is the memory that the records cost while locked.
//
// Usage: bench_lock_screen [photo count]   (default 100,000)

#include "BenchVault.h"
#include "app/ISLaunch.h"
#include "app/ISWindow.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISFreedMemory.h"
#include "vault/ISUserManager.h"
#include "vault/ui/ISLockViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRounds = 3;
// Time given to the lock screen to settle (its first paints, any work started at launch).
constexpr int kSettleMs = 1'500;
const QString kPassword = u"bench-password"_s;
const char *const kBuildArgument = "--build-vault";
const char *const kLockScreenArgument = "--lock-screen";

// The resident set of this process in kB, 0 when it cannot be read.
qint64 residentKB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

int buildVault(int count)
{
    if (!ISUserManager::sharedISUserManager().setUsername(u"bench"_s, kPassword)) {
        std::fprintf(stderr, "cannot make the vault user\n");
        return 1;
    }
    // The records name a thumbnail file that the lock screen never reads.
    const QString thumbnail =
        QDir(ISUserManager::encryptedThumbnailDirectory()).filePath(u"bench.IST"_s);
    return BenchVault::addRecords(count, thumbnail) ? 0 : 1;
}

// The application's start up to its lock screen; prints the resident memory there.
int showLockScreen(int argc, char **argv)
{
    QApplication application(argc, argv);
    return ISLaunch::run(application, [](ISAppDelegate &, ISWindow &window) {
        auto *poll = new QTimer(&window);
        QObject::connect(
            poll, &QTimer::timeout, &window, [poll, &window, since = QElapsedTimer()]() mutable {
                const bool shown = window.isLocked() && window.lockViewController() &&
                                   window.lockViewController()->isVisible() && !window.isFading();
                if (!shown)
                    return;
                if (!since.isValid())
                    since.start();
                if (since.elapsed() < kSettleMs)
                    return;
                poll->stop();
                std::printf("lock_screen_kb=%lld\n", residentKB());
                QCoreApplication::exit(0);
            });
        poll->start(50);
    });
}

// Runs this program with `arguments` in the sandbox; its standard output, or none on failure.
std::optional<QByteArray> runChild(const QProcessEnvironment &environment,
                                   const QStringList &arguments)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return std::nullopt;
    return child.readAllStandardOutput();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 2 && qstrcmp(argv[1], kBuildArgument) == 0) {
        QCoreApplication application(argc, argv);
        ISApplicationInfo::applyToApplication();
        return buildVault(std::max(0, std::atoi(argv[2])));
    }
    if (argc > 1 && qstrcmp(argv[1], kLockScreenArgument) == 0) {
        // As the application starts: freed memory overwritten.
        QString wipeError;
        if (!ISFreedMemory::wipeOnFree(&wipeError))
            std::fprintf(stderr, "freed memory is not overwritten: %s\n", qPrintable(wipeError));
        return showLockScreen(argc, argv);
    }

    const int photos = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100'000;
    QCoreApplication application(argc, argv);
    QTemporaryDir emptyRoot;
    QTemporaryDir fullRoot;
    if (!emptyRoot.isValid() || !fullRoot.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QProcessEnvironment empty = BenchVault::sandboxEnvironment(emptyRoot.path());
    const QProcessEnvironment full = BenchVault::sandboxEnvironment(fullRoot.path());
    QElapsedTimer timer;
    timer.start();
    if (!runChild(empty, {QString::fromLatin1(kBuildArgument), u"0"_s}) ||
        !runChild(full, {QString::fromLatin1(kBuildArgument), QString::number(photos)})) {
        std::fprintf(stderr, "building the vaults failed\n");
        return 1;
    }
    std::printf("vaults of 0 and %d photos built in %lld ms\n", photos, timer.elapsed());

    QList<double> emptyMB;
    QList<double> fullMB;
    for (int round = 0; round < kRounds; ++round) {
        for (const bool isFull : {false, true}) {
            const std::optional<QByteArray> output =
                runChild(isFull ? full : empty, {QString::fromLatin1(kLockScreenArgument)});
            const qsizetype at = output ? output->lastIndexOf("lock_screen_kb=") : -1;
            if (at < 0) {
                std::fprintf(stderr, "the lock screen did not show\n");
                return 1;
            }
            const double mb = output->mid(at + 15).trimmed().toDouble() / 1024.0;
            (isFull ? fullMB : emptyMB).append(mb);
            std::printf("round %d, %s vault: lock screen %.1f MB\n", round + 1,
                        isFull ? "full" : "empty", mb);
        }
    }
    const double emptyMedian = median(emptyMB);
    const double fullMedian = median(fullMB);
    std::printf("RESULT lock_screen_mb=%.1f empty_vault_lock_screen_mb=%.1f "
                "lock_screen_above_empty_mb=%.1f lock_screen_above_empty_bound_mb=20.0 "
                "photos=%d\n",
                fullMedian, emptyMedian, fullMedian - emptyMedian, photos);
    return 0;
}

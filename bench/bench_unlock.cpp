// Unlock benchmark: what a password costs with the derivation a user's vault gets (scrypt,
// N = 2^17, r = 8, p = 1): setting it (a new vault's key wrapped, both copies written), checking
// a right one (derive, unwrap, compare, key installed) and a wrong one, on the calling thread
// and through the background check the lock screen uses. Runs in a temporary home folder.

#include "vault/ISKeyDerivation.h"
#include "vault/ISMediaKey.h"
#include "vault/ISUserManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRounds = 7;

double peakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    const QByteArray root = home.path().toUtf8();
    setenv("HOME", root.constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/share").constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(u"Hollowfern"_s);

    const ISKeyDerivation::Parameters parameters = ISKeyDerivation::defaultParameters();
    std::printf("scrypt N=%llu r=%u p=%u, %.0f MB per derivation\n",
                static_cast<unsigned long long>(parameters.n), parameters.r, parameters.p,
                double(ISKeyDerivation::memoryNeeded(parameters)) / (1 << 20));

    ISUserManager &users = ISUserManager::sharedISUserManager();
    const QString password = u"a password of the usual kind"_s;
    QElapsedTimer timer;
    timer.start();
    if (!users.setUsername(u"someone"_s, password)) {
        std::fprintf(stderr, "the password could not be set\n");
        return 1;
    }
    const double setMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("set password (new vault): %.0f ms\n", setMs);

    std::vector<double> right;
    std::vector<double> wrong;
    for (int round = 0; round < kRounds; ++round) {
        users.reload();
        bool isCorrect = false;
        timer.restart();
        users.verifyPassword(password, &isCorrect);
        right.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!isCorrect || !ISMediaKey::isInstalled()) {
            std::fprintf(stderr, "the right password did not unlock\n");
            return 1;
        }
        timer.restart();
        users.verifyPassword(password + u'!', &isCorrect);
        wrong.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (isCorrect) {
            std::fprintf(stderr, "a wrong password unlocked\n");
            return 1;
        }
    }
    std::printf("unlock, right password: median %.0f ms, best %.0f ms (%d rounds)\n", median(right),
                *std::min_element(right.begin(), right.end()), kRounds);
    std::printf("unlock, wrong password: median %.0f ms\n", median(wrong));

    // The lock screen's way: on a worker, with the main thread's event loop free meanwhile.
    users.reload();
    QEventLoop loop;
    QObject context;
    int mainThreadTurns = 0;
    timer.restart();
    users.verifyPasswordInBackground(password, &context, [&](bool, bool) { loop.quit(); });
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&mainThreadTurns] { ++mainThreadTurns; });
    ticker.start(10);
    loop.exec();
    const double backgroundMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("unlock in the background: %.0f ms, the main thread ran %d times meanwhile\n",
                backgroundMs, mainThreadTurns);

    std::printf("RESULT unlock_ms=%.0f wrong_ms=%.0f set_ms=%.0f background_ms=%.0f "
                "peak_rss_mb=%.0f\n",
                median(right), median(wrong), setMs, backgroundMs, peakRssMB());
    return 0;
}

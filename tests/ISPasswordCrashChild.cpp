// The child process of tst_ISPasswordCrash: unlocks the vault of its environment with the old
// password and changes it to the new one, and dies on the spot (no destructor, no flush, like a
// kill) when the change reaches the given milestone.
//
// Usage: ISPasswordCrashChild <vault-key|key-file|never> <old password> <new password>
// Exit code: ISCrashPoint::kCrashed when it died at the milestone, 0 when the change ended without
// reaching it, 3 when the old password did not unlock, 4 when the change failed.

#include "ISCrashPoint.h"

#include "platform/ISApplicationInfo.h"
#include "vault/ISKeyDerivation.h"
#include "vault/ISUserManager.h"

#include <QGuiApplication>

#include <cstdlib>

namespace {

using Crash = ISCrashPoint::At<ISUserManager::Milestone>;

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4)
        return 2;
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    // The tests' cost of the derivation, as the parent's.
    ISKeyDerivation::setParametersForTesting(ISKeyDerivation::Parameters{1024, 8, 1});
    const QByteArray milestone = argv[1];
    std::optional<ISUserManager::Milestone> point;
    if (milestone == "vault-key")
        point = ISUserManager::Milestone::VaultKeyFileWritten;
    else if (milestone == "key-file")
        point = ISUserManager::Milestone::KeyFileWritten;
    Crash::choose(point);
    ISUserManager::setMilestoneHook(Crash::reach);

    ISUserManager &users = ISUserManager::sharedISUserManager();
    bool isCorrect = false;
    if (!users.verifyPassword(QString::fromUtf8(argv[2]), &isCorrect) || !isCorrect)
        return 3;
    return users.setUsername(QStringLiteral("someone"), QString::fromUtf8(argv[3])) ? 0 : 4;
}

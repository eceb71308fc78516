/*
 * Two terminal commands that run straight down a list of checks and stop at the first that fails,
 * returning through failed(). Both look at the vault first, then take the single-instance lock
 * with holdVault(), and only then ask for secrets. create() verifies the password, stores a new
 * key and prints it; recover() passes the key and a new password to ISUserManager::recover(). The
 * lock object and the secrets are locals, so each way out destroys them.
 */
#include "app/ISRecoveryKeyCommand.h"

#include "app/ISSingleInstance.h"
#include "platform/ISCurrentUser.h"
#include "platform/ISTerminal.h"
#include "vault/ISRecoveryKey.h"
#include "vault/ISSecretBytes.h"
#include "vault/ISUserManager.h"

#include <QFileInfo>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Compared with QString::size(), which counts UTF-16 units: five letters are refused, six pass.
// Applied in recover(), where a password is chosen, and not in create(), which asks for an
// existing one.
constexpr qsizetype kMinimumPasswordLength = 6;

// Returns the exit code so that a caller can report and leave in one statement.
int failed(const QString &why)
{
    ISTerminal::writeError(why + u'\n');
    return ISRecoveryKeyCommand::Failed;
}

// A secret line as text; the bytes read are wiped. Empty when nothing was read.
QString readSecret(const QString &prompt)
{
    QByteArray line;
    const bool read = ISTerminal::readSecretLine(prompt, &line);
    // This is a second copy of the secret, which the wipe below does not reach; the caller has to
    // wipe the returned text. A failed read and an empty line look the same to the caller.
    QString text = read ? QString::fromUtf8(line) : QString();
    ISSecretBytes::wipe(line);
    return text;
}

// Wipes the texts it holds when it goes, whichever way the command ends.
struct Secrets
{
    // The password in create(), the recovery key in recover().
    QString first;
    // The new key's text in create(), the new password in recover().
    QString second;
    ~Secrets()
    {
        ISSecretBytes::wipe(first);
        ISSecretBytes::wipe(second);
    }
};

// No running Hollowfern may write the key file while a command does; empty when it is held.
QString holdVault(std::unique_ptr<ISSingleInstance> *instance)
{
    // userStorage() gives a file's path and absolutePath() drops the file name, so "/a/b/x.lock"
    // becomes "/a/b", the folder to lock.
    const QString supportFolder =
        QFileInfo(ISUserManager::userStorage(u"Hollowfern.lock"_s)).absolutePath();
    *instance = std::make_unique<ISSingleInstance>(supportFolder);
    // The instance belongs to the caller, because the lock has to outlast this function. It is set
    // even when the result is an error text.
    switch ((*instance)->acquire()) {
    case ISSingleInstance::Result::Primary:
        return QString();
    case ISSingleInstance::Result::AnotherRunning:
        return qtTrId("IDS_CLI_RUNNING_QUIT");
    case ISSingleInstance::Result::Failed:
        break;
    }
    return qtTrId("IDS_SINGLE_INSTANCE_FAILED").arg((*instance)->lockFilePath());
}

} // namespace

int ISRecoveryKeyCommand::create()
{
    ISUserManager &manager = ISUserManager::sharedISUserManager();
    if (!ISUserManager::isRegistered())
        return failed(qtTrId("IDS_RECOVERY_NO_VAULT"));
    // A registered vault without a vault key cannot take a recovery key, hence a message of its
    // own.
    if (!manager.hasVaultKey())
        return failed(qtTrId("IDS_RECOVERY_OLD_VAULT"));
    // Declared before the secrets and so destroyed after them: the lock is held until they are
    // wiped.
    std::unique_ptr<ISSingleInstance> instance;
    if (const QString busy = holdVault(&instance); !busy.isEmpty())
        return failed(busy);

    Secrets secrets;
    secrets.first = readSecret(qtTrId("IDS_CLI_PASSWORD_PROMPT"));
    if (secrets.first.isEmpty())
        return failed(qtTrId("IDS_CLI_NO_PASSWORD"));
    bool isCorrect = false;
    // A false return means the password could not be checked at all; a wrong password is reported
    // through isCorrect.
    if (!manager.verifyPassword(secrets.first, &isCorrect))
        return failed(qtTrId("IDS_CLI_KEY_FILE_UNREADABLE"));
    if (!isCorrect)
        return failed(qtTrId("IDS_CLI_WRONG_PASSWORD"));

    // Asked before the new key is stored; afterwards the answer would be true for a first key as
    // well.
    const bool replaces = manager.hasRecoveryKey();
    const std::optional<ISRecoveryKey> key = ISRecoveryKey::generate();
    if (!key)
        return failed(qtTrId("IDS_RECOVERY_KEY_NOT_MADE").arg(qtTrId("IDS_RANDOM_SOURCE_FAILED")));
    QString error;
    // Storing comes before printing, so that no key is shown that the vault did not accept.
    if (!manager.setRecoveryKey(*key, &error))
        return failed(qtTrId("IDS_RECOVERY_KEY_NOT_MADE").arg(error));
    // The one place the key is printed.
    secrets.second = key->text();
    ISSecretBytes line = ISSecretBytes::fromText(secrets.second);
    ISTerminal::writeOutputBytes(line.view());
    ISTerminal::writeOutput(u"\n"_s);
    // Written apart from the key, so that standard output carries the key's line alone.
    ISTerminal::writeError(qtTrId("IDS_RECOVERY_KEY_KEEP") + u'\n');
    if (replaces)
        ISTerminal::writeError(qtTrId("IDS_CLI_RECOVERY_KEY_REPLACED") + u'\n');
    return Done;
}

int ISRecoveryKeyCommand::recover()
{
    ISUserManager &manager = ISUserManager::sharedISUserManager();
    // Unlike create(), this does not insist on a registered vault: an orphaned one is enough to go
    // on.
    if (!manager.hasVaultKey() && !manager.hasOrphanedVault())
        return failed(ISUserManager::isRegistered() ? qtTrId("IDS_RECOVERY_OLD_VAULT")
                                                    : qtTrId("IDS_RECOVERY_NO_VAULT"));
    std::unique_ptr<ISSingleInstance> instance;
    if (const QString busy = holdVault(&instance); !busy.isEmpty())
        return failed(busy);

    Secrets secrets;
    secrets.first = readSecret(qtTrId("IDS_CLI_RECOVERY_KEY_PROMPT"));
    // Trimming serves this test alone, so that a line of spaces counts as no key; the text is
    // passed on as typed.
    if (secrets.first.trimmed().isEmpty())
        return failed(qtTrId("IDS_CLI_NO_RECOVERY_KEY"));
    // A typo is told before a password is asked for.
    if (!ISRecoveryKey::fromText(secrets.first))
        return failed(qtTrId("IDS_RECOVERY_KEY_MISTYPED"));
    secrets.second = readSecret(qtTrId("IDS_CLI_NEW_PASSWORD_PROMPT"));
    if (secrets.second.isEmpty())
        return failed(qtTrId("IDS_CLI_NO_PASSWORD"));
    if (secrets.second.size() < kMinimumPasswordLength)
        return failed(qtTrId("IDS_PASSWORD_LENGTH_1"));
    // Piped input holds just two lines, so the repeat is asked for at a terminal only. The
    // comparison is kept in a variable so that the repeated text is wiped before either outcome.
    if (ISTerminal::isInputTerminal()) {
        QString again = readSecret(qtTrId("IDS_CLI_VERIFY_PASSWORD_PROMPT"));
        const bool same = again == secrets.second;
        ISSecretBytes::wipe(again);
        if (!same)
            return failed(qtTrId("IDS_PASSWORD_NOTMATCH"));
    }

    QString error;
    // The key is judged again here, so Mistyped has its case although the text was parsed above.
    // Failed leaves the switch to be reported with the error text.
    switch (manager.recover(secrets.first, ISCurrentUser::loginName(), secrets.second, &error)) {
    case ISUserManager::RecoverResult::Recovered:
        ISTerminal::writeOutput(qtTrId("IDS_CLI_RECOVERED") + u'\n');
        return Done;
    case ISUserManager::RecoverResult::Mistyped:
        return failed(qtTrId("IDS_RECOVERY_KEY_MISTYPED"));
    case ISUserManager::RecoverResult::WrongKey:
        return failed(qtTrId("IDS_RECOVERY_KEY_INCORRECT"));
    case ISUserManager::RecoverResult::Failed:
        break;
    }
    return failed(qtTrId("IDS_PASSWORD_NOT_CHANGED").arg(error));
}

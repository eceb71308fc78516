#pragma once

#include "vault/ISWrappedKey.h"

#include <QByteArray>
#include <QString>

#include <optional>

// "vault.key" in the vault folder: the second copy of the wrapped vault key (the first is in the
// key file), so that the vault folder alone, backed up and restored, still opens with its
// password. A binary property list whose root dictionary is the record (ISWrappedKey); it is not
// enciphered, since nothing in it opens without the password. Written atomically with mode 0600,
// never through a link. Stateless; main thread.
class ISVaultKeyFile
{
public:
    // What reading found.
    enum class Status
    {
        Missing, // nothing there
        Read,    // a whole record
        Damaged, // something there that is not a readable, whole record with acceptable values
    };

    static QString fileName();
    // The file's place in the vault folder (or in the one given); the folder is not made.
    static QString path(const QString &vaultFolder = QString());
    // True when anything is at the path (a damaged file too): a vault is there.
    static bool exists(const QString &vaultFolder = QString());

    // The record; `status` tells why there is none, `reason` (for the log) what was wrong.
    static std::optional<ISWrappedKey> read(Status *status, QString *reason,
                                            const QString &vaultFolder = QString());
    // The file's bytes as they are, to put back after a failed change; none when it is missing
    // or cannot be read.
    static std::optional<QByteArray> readBytes(const QString &vaultFolder = QString());

    // Writes the record (the vault folder is made when missing). False with a message.
    [[nodiscard]] static bool write(const ISWrappedKey &record, QString *error);
    // Puts earlier bytes back, or removes the file when there were none. False with a message.
    [[nodiscard]] static bool restore(const std::optional<QByteArray> &bytes, QString *error);
};

#pragma once

#include "vault/ISMediaKey.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The cipher of the stored photos and thumbnails. Static and stateless; import, batch and
// decoding threads call it concurrently. Every call fails while the vault's key is not at hand.
// Deciphered bytes are only ever handed back in memory, never written to disk here.
//
// A file of the vault has one of these formats, which its photo's record keeps (never guessed
// from the file's bytes):
// - Sealed: ISSealedStream under the vault key's subkey for payloads or for thumbnails, bound to
//   the photo's fileID and the file's purpose. Every writer writes it once a vault key is
//   installed.
// - ConfiguredKey: the in-place cipher (AES-256-CBC, PKCS#7, zero initialisation vector) under
//   the configured media key text, as a vault without a vault key writes.
// - Older: what a record without a format has: the in-place cipher under the key the vault had
//   before sealing (ISMediaKey::current(): the vault key, or the configured media key text in a
//   vault of the older kind).
class ISMediaCipher
{
public:
    enum Format : int
    {
        Older = 0,
        ConfiguredKey = 1,
        Sealed = 2
    };
    using Purpose = ISMediaKey::Purpose;

    // What a file of the vault is: whose, which of the photo's files, in which format.
    struct File
    {
        QString fileID;
        Purpose purpose = Purpose::Payload;
        int format = Older;
    };

    // Why a file gave no bytes.
    enum class Status
    {
        Ok,
        Unreadable, // missing, not a regular file, a read error of the disk, or no key yet
        Damaged     // read whole, but it does not decipher or fails authentication
    };

    // The format new files get now: sealed once a vault key is installed; ConfiguredKey in a
    // vault without one; none while a vault key is required but not yet at hand.
    static std::optional<int> writerFormat();

    // Enciphers the plain file into the vault file in the writer's format, which it sets in
    // `file`; the file is written completely (mode 0600) or not at all. False with a message on
    // any read, cipher or write failure, and for a plain file that is not a regular file (never
    // opened, so a FIFO cannot make it wait). reason, when asked, gets the cause alone ("No space
    // left on device"), without the file's name.
    [[nodiscard]] static bool encipherFile(const QString &plainPath, const QString &path,
                                           File &file, QString *error, QString *reason = nullptr);
    // Enciphers the bytes into the file the same way, completely or not at all.
    [[nodiscard]] static bool encipherDataToFile(const QByteArray &plain, const QString &path,
                                                 File &file, QString *error,
                                                 QString *reason = nullptr);
    // The plain bytes of a vault file in the format `file` names; none when it cannot be read, is
    // not a regular file (never opened, so a FIFO cannot make it wait), or does not open; then
    // `status` says which, and readError, for a file that could not be read, the system's
    // reason.
    [[nodiscard]] static std::optional<QByteArray> decipherFile(const QString &path,
                                                                const File &file,
                                                                Status *status = nullptr,
                                                                QString *readError = nullptr);
    // The plain bytes of enciphered bytes in the file's format.
    static std::optional<QByteArray> decipher(const QByteArray &bytes, const File &file);

    // Files of the Older format, as vaults before sealing hold them; kept for reading them and
    // for tests that make such vaults.
    static bool encipherOlder(QByteArray &buffer);
    static bool decipherOlder(QByteArray &buffer);
    [[nodiscard]] static bool encipherOlderDataToFile(const QByteArray &plain, const QString &path,
                                                      QString *error);
    static std::optional<QByteArray> decipherOlderFile(const QString &path);

    // What the first chunk of a sealed file is bound to.
    static QByteArray binding(const File &file);
};

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The cipher of the stored photos and thumbnails: the in-place cipher (AES-256-CBC, PKCS#7, zero
// initialisation vector) under the media key of the process (ISMediaKey: the vault key, or the
// configured media key text for a vault of the older kind). An enciphered file is exactly the
// cipher's output for the plain bytes. Static and stateless; import, batch and decoding threads
// call it concurrently. Every call fails while the vault's key is not at hand. Deciphered bytes
// are only ever handed back in memory, never written to disk here.
class ISMediaCipher
{
public:
    static bool encipher(QByteArray &buffer);
    // False when the bytes do not decipher (damaged, or written under another key).
    static bool decipher(QByteArray &buffer);

    // Enciphers the plain file into the payload file, which is written completely (mode 0600)
    // or not at all. False with a message on any read, cipher or write failure, and for a plain
    // file that is not a regular file (never opened, so a FIFO cannot make it wait). reason, when
    // asked, gets the cause alone ("No space left on device"), without the file's name.
    static bool encipherFile(const QString &plainPath, const QString &payloadPath, QString *error,
                             QString *reason = nullptr);
    // Enciphers the bytes into the file, completely or not at all.
    static bool encipherDataToFile(const QByteArray &plain, const QString &path, QString *error,
                                   QString *reason = nullptr);
    // The plain bytes of an enciphered file; none when it cannot be read, is not a regular file
    // (never opened, so a FIFO cannot make it wait) or does not decipher. readError, when asked,
    // tells a file that could not be read (the system's reason) from one that was read and does
    // not decipher (empty).
    static std::optional<QByteArray> decipherFile(const QString &payloadPath,
                                                  QString *readError = nullptr);
};

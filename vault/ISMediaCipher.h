#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The cipher of the stored photos and thumbnails: the in-place cipher under the media key text.
// An enciphered file is exactly the cipher's output for the plain bytes. Static and stateless;
// import and batch threads call it concurrently. Deciphered bytes are only ever handed back in
// memory, never written to disk here.
class ISMediaCipher
{
public:
    static bool encipher(QByteArray &buffer);
    // False when the bytes do not decipher (damaged, or written under another key).
    static bool decipher(QByteArray &buffer);

    // Enciphers the plain file into the payload file, which is written completely (mode 0600)
    // or not at all. False with a message on any read, cipher or write failure, and for a plain
    // file that is not a regular file (never opened, so a FIFO cannot make it wait).
    static bool encipherFile(const QString &plainPath, const QString &payloadPath, QString *error);
    // Enciphers the bytes into the file, completely or not at all.
    static bool encipherDataToFile(const QByteArray &plain, const QString &path, QString *error);
    // The plain bytes of an enciphered file; none when it cannot be read, is not a regular file
    // (never opened, so a FIFO cannot make it wait) or does not decipher.
    static std::optional<QByteArray> decipherFile(const QString &payloadPath);
};

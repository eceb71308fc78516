#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The two ciphers of the vault. Static and stateless: any thread may call them.
//
// Password cipher: AES-CBC with PKCS#7 padding under the given key bytes (16, 24 or 32 bytes pick
// AES-128, -192 or -256); a fresh random 16-byte initialisation vector is written in front of
// the ciphertext.
//
// In-place cipher: AES-256-CBC with PKCS#7 padding and an all-zero initialisation vector over a
// whole byte buffer, which is replaced by the result. The key is the first 32 bytes of the key
// text's UTF-8 form, padded with zero bytes when shorter. Stored files depend on this key rule.
class ISCipher
{
public:
    enum Operation
    {
        Encrypt = 0,
        Decrypt = 1
    };

    // A secure random source: fills count bytes; false when it cannot.
    using RandomSource = bool (*)(unsigned char *bytes, int count);
    // Puts a random source in place of the system's (null puts the system's back) and answers
    // the one it replaces. For tests that need the source to fail; set it while no cipher runs.
    static RandomSource setRandomSource(RandomSource source);
    // Fills count bytes from the random source in place; false when it cannot. Salts, nonces and
    // vault keys come from here too, so that a test can make every random draw fail.
    static bool randomBytes(unsigned char *bytes, int count);

    // IV followed by the ciphertext; none when the key length is wrong or the random source or
    // the cipher fails.
    static std::optional<QByteArray> encryptedDataUsingAESKey(const QByteArray &plain,
                                                              const QByteArray &key);
    // The plaintext (possibly empty); none for fewer than 16 bytes, a wrong key length, a
    // ciphertext that is not whole blocks, or damaged padding.
    static std::optional<QByteArray> decryptedDataUsingAESKey(const QByteArray &data,
                                                              const QByteArray &key);

    // Runs the in-place cipher over the buffer. False when the cipher cannot be set up (the
    // buffer is unchanged) or a step fails (the buffer holds what did go through, and must not
    // be taken for a good result).
    static bool doCipher(QByteArray &buffer, const QString &keyText, int operation);
    static bool encryptWithKey(QByteArray &buffer, const QString &keyText);
    static bool decryptWithKey(QByteArray &buffer, const QString &keyText);
};

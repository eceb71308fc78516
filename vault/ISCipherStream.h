#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

struct evp_cipher_ctx_st;

// The in-place cipher (AES-256-CBC, PKCS#7 padding, zero initialisation vector) run piece by
// piece, so that a large file can be enciphered without holding it twice in memory. Feeding all
// bytes through update() and then finish() gives exactly what ISCipher::doCipher gives for the
// whole buffer. One stream belongs to one thread at a time; move-only.
class ISCipherStream
{
public:
    // operation is ISCipher::Encrypt or ISCipher::Decrypt. None when the operation is unknown or
    // the cipher cannot be set up.
    static std::optional<ISCipherStream> create(const QString &keyText, int operation);
    // The same with the 32 key bytes themselves; none for another length.
    static std::optional<ISCipherStream> createWithKey(QByteArrayView key, int operation);
    // The 32 key bytes for a key text: the first 32 bytes of its UTF-8 form, padded with zero
    // bytes when shorter.
    static QByteArray keyBytes(const QString &keyText);

    // Appends the cipher's output for the input to output. False when the cipher fails; what it
    // produced before the failure stays in output.
    [[nodiscard]] bool update(QByteArrayView input, QByteArray &output);
    // Appends the last block to output. False on decryption when the input was not a whole number
    // of blocks or its padding is damaged. The stream cannot be used afterwards.
    bool finish(QByteArray &output);

private:
    struct ContextFree
    {
        void operator()(evp_cipher_ctx_st *context) const;
    };
    explicit ISCipherStream(evp_cipher_ctx_st *context) : m_context(context) {}

    std::unique_ptr<evp_cipher_ctx_st, ContextFree> m_context;
};

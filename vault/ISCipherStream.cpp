/*
 * Passes bytes through one OpenSSL context and appends what comes out to the caller's array. The
 * factories set up the context, which the stream owns. update() may then run any number of times
 * before finish(), which frees the context whether or not it succeeds. Both test the context
 * first, so a finished stream answers false.
 */
#include "vault/ISCipherStream.h"

#include "vault/ISCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>

namespace {
constexpr qsizetype kKeyLength = 32;
constexpr qsizetype kBlockLength = 16;
// EVP takes int lengths; larger inputs go through in pieces of this size.
constexpr qsizetype kPieceLength = qsizetype(1) << 20;
} // namespace

void ISCipherStream::ContextFree::operator()(evp_cipher_ctx_st *context) const
{
    EVP_CIPHER_CTX_free(context);
}

QByteArray ISCipherStream::keyBytes(const QString &keyText)
{
    // left() counts bytes, so a character of several bytes can be cut at the limit. A 5-byte text
    // gets 27 zero bytes, one of 32 or more gets none.
    QByteArray key = keyText.toUtf8().left(kKeyLength);
    key.append(kKeyLength - key.size(), '\0');
    return key;
}

std::optional<ISCipherStream> ISCipherStream::create(const QString &keyText, int operation)
{
    QByteArray key = keyBytes(keyText);
    std::optional<ISCipherStream> stream = createWithKey(key, operation);
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    return stream;
}

std::optional<ISCipherStream> ISCipherStream::createWithKey(QByteArrayView key, int operation)
{
    if ((operation != ISCipher::Encrypt && operation != ISCipher::Decrypt) ||
        key.size() != kKeyLength)
        return std::nullopt;
    // The stream owns the context from here on, so each early return below frees it.
    ISCipherStream stream(EVP_CIPHER_CTX_new());
    if (!stream.m_context)
        return std::nullopt;
    const unsigned char iv[kBlockLength] = {};
    if (EVP_CipherInit_ex(stream.m_context.get(), EVP_aes_256_cbc(), nullptr,
                          reinterpret_cast<const unsigned char *>(key.data()), iv,
                          operation == ISCipher::Encrypt ? 1 : 0) != 1)
        return std::nullopt;
    return stream;
}

bool ISCipherStream::update(QByteArrayView input, QByteArray &output)
{
    if (!m_context)
        return false;
    qsizetype offset = 0;
    while (offset < input.size()) {
        const qsizetype length = std::min(kPieceLength, input.size() - offset);
        const qsizetype start = output.size();
        // The cipher can hold back input from one call and release it in the next, so a piece may
        // yield up to a block more than its own length. The array is cut to the written count
        // afterwards.
        output.resize(start + length + kBlockLength);
        int written = 0;
        const int ok = EVP_CipherUpdate(
            m_context.get(), reinterpret_cast<unsigned char *>(output.data() + start), &written,
            reinterpret_cast<const unsigned char *>(input.data() + offset), int(length));
        output.resize(start + (ok == 1 ? written : 0));
        if (ok != 1)
            return false;
        offset += length;
    }
    return true;
}

bool ISCipherStream::finish(QByteArray &output)
{
    if (!m_context)
        return false;
    const qsizetype start = output.size();
    output.resize(start + kBlockLength);
    int written = 0;
    const int ok = EVP_CipherFinal_ex(
        m_context.get(), reinterpret_cast<unsigned char *>(output.data() + start), &written);
    output.resize(start + (ok == 1 ? written : 0));
    m_context.reset();
    return ok == 1;
}

/*
 * Runs AES-CBC over whole byte arrays in two ways. The password functions pick the AES size from
 * the key length and share one EVP routine, with the initialisation vector carried in front of the
 * ciphertext. The in-place functions hand the work to ISCipherStream and then swap the buffer's
 * content for the result. Random bytes come from one process-wide source that can be replaced.
 */
#include "vault/ISCipher.h"

#include "vault/ISCipherStream.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <limits>
#include <memory>

namespace {

constexpr int kIvLength = 16;

std::atomic<ISCipher::RandomSource> g_randomSource{nullptr};

const EVP_CIPHER *cipherForKey(const QByteArray &key)
{
    switch (key.size()) {
    case 16:
        return EVP_aes_128_cbc();
    case 24:
        return EVP_aes_192_cbc();
    case 32:
        return EVP_aes_256_cbc();
    default:
        return nullptr;
    }
}

// One whole run of the password cipher; output receives exactly the result bytes.
bool runPasswordCipher(const EVP_CIPHER *cipher, const QByteArray &key, const unsigned char *iv,
                       QByteArrayView input, bool encrypt, QByteArray &output)
{
    // The length goes to EVP as an int; the margin of 32 bytes keeps the input plus its padding
    // block within that range.
    if (input.size() > std::numeric_limits<int>::max() - 2 * kIvLength)
        return false;
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
        EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || EVP_CipherInit_ex(context.get(), cipher, nullptr,
                                      reinterpret_cast<const unsigned char *>(key.constData()), iv,
                                      encrypt ? 1 : 0) != 1)
        return false;
    // Padding adds 1 to 16 bytes on encryption (15 bytes become 16, 16 become 32), so one block of
    // room is enough.
    output.resize(input.size() + EVP_CIPHER_CTX_block_size(context.get()));
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    int updated = 0;
    int finished = 0;
    if (EVP_CipherUpdate(context.get(), out, &updated,
                         reinterpret_cast<const unsigned char *>(input.data()),
                         int(input.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), out + updated, &finished) != 1) {
        output.clear();
        return false;
    }
    // Cuts the array to what was written: 5 bytes to encrypt reserve 21, update writes 0, the
    // final step 16, and 16 remain.
    output.resize(updated + finished);
    return true;
}

} // namespace

ISCipher::RandomSource ISCipher::setRandomSource(RandomSource source)
{
    return g_randomSource.exchange(source);
}

bool ISCipher::randomBytes(unsigned char *bytes, int count)
{
    // The pointer is read once, so a change between the test and the call cannot turn it into
    // null.
    if (const RandomSource source = g_randomSource.load())
        return source(bytes, count);
    return RAND_bytes(bytes, count) == 1;
}

std::optional<QByteArray> ISCipher::encryptedDataUsingAESKey(const QByteArray &plain,
                                                             const QByteArray &key)
{
    const EVP_CIPHER *cipher = cipherForKey(key);
    if (!cipher)
        return std::nullopt;
    unsigned char iv[kIvLength];
    if (!randomBytes(iv, kIvLength))
        return std::nullopt;
    QByteArray ciphertext;
    if (!runPasswordCipher(cipher, key, iv, plain, true, ciphertext))
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(iv), kIvLength) + ciphertext;
}

std::optional<QByteArray> ISCipher::decryptedDataUsingAESKey(const QByteArray &data,
                                                             const QByteArray &key)
{
    const EVP_CIPHER *cipher = cipherForKey(key);
    // Exactly 16 bytes pass this test but leave an empty ciphertext. That has no padding block, so
    // the run below fails and the answer is still none.
    if (!cipher || data.size() < kIvLength)
        return std::nullopt;
    QByteArray plain;
    if (!runPasswordCipher(cipher, key, reinterpret_cast<const unsigned char *>(data.constData()),
                           QByteArrayView(data).sliced(kIvLength), false, plain))
        return std::nullopt;
    return plain;
}

bool ISCipher::doCipher(QByteArray &buffer, const QString &keyText, int operation)
{
    std::optional<ISCipherStream> stream = ISCipherStream::create(keyText, operation);
    if (!stream)
        return false;
    QByteArray result;
    // The 16 spare bytes hold the extra block that update() and finish() ask for while they write,
    // so the result need not be reallocated on the way.
    result.reserve(buffer.size() + 16);
    const bool ok = stream->update(buffer, result) && stream->finish(result);
    buffer = std::move(result);
    return ok;
}

bool ISCipher::encryptWithKey(QByteArray &buffer, const QString &keyText)
{
    return doCipher(buffer, keyText, Encrypt);
}

bool ISCipher::decryptWithKey(QByteArray &buffer, const QString &keyText)
{
    return doCipher(buffer, keyText, Decrypt);
}

/*
 * Makes recovery keys, shows them as text, reads the text back and derives a wrapping key from
 * them. text() and fromText() mirror each other: both pass the key through a small bit buffer,
 * eight bits on one side and five on the other, highest bits first, and end with the check group
 * from checkValue(). A new key comes from generate() or fromText(), and both require that its
 * digest could be made. The alphabet, the bit order and the HKDF info must stay as they are, or
 * keys already written down stop working.
 */
#include "vault/ISRecoveryKey.h"

#include "vault/ISCipher.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A letter's place is its value, 0 to 31; I, L, O and U are absent.
constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int kBitsPerLetter = 5;
// 256 bits and 4 of padding.
constexpr int kKeyLetters = 52;
constexpr int kCheckLetters = ISRecoveryKey::kGroupLength;
// What the HKDF output is for: a key for another purpose never equals this one.
constexpr char kWrappingInfo[] = "org.hollowfern.Hollowfern recovery wrap 1";

int letterValue(QChar letter)
{
    const char16_t c = QChar::toUpper(letter.unicode());
    // These look-alikes are not in the alphabet, so mapping them hides no other letter. U is not
    // mapped and ends at -1.
    if (c == u'O')
        return 0;
    if (c == u'I' || c == u'L')
        return 1;
    for (int value = 0; value < 32; ++value) {
        if (static_cast<unsigned char>(kAlphabet[value]) == c)
            return value;
    }
    return -1;
}

// The first 20 bits of the key's SHA-256; none when the digest fails.
std::optional<quint32> checkValue(const ISSecretBytes &key)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(key.constData(), size_t(key.size()), digest, &length, EVP_sha256(), nullptr) !=
            1 ||
        length < 3)
        return std::nullopt;
    // Takes 8, 8 and 4 bits, highest first: digest bytes 0x12 0x34 0x56 give 0x12345.
    return (quint32(digest[0]) << 12) | (quint32(digest[1]) << 4) | (quint32(digest[2]) >> 4);
}

} // namespace

std::optional<ISRecoveryKey> ISRecoveryKey::generate()
{
    ISSecretBytes bytes(kLength);
    // A key whose check group cannot be made could never be typed back.
    if (!ISCipher::randomBytes(bytes.data(), kLength) || !checkValue(bytes))
        return std::nullopt;
    return ISRecoveryKey(std::move(bytes));
}

std::optional<ISRecoveryKey> ISRecoveryKey::fromText(const QString &text, Problem *problem)
{
    auto refuse = [problem](Problem why) {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    ISSecretBytes bytes(kLength);
    quint32 buffer = 0;
    int bufferedBits = 0;
    int written = 0;
    quint32 check = 0;
    int letters = 0;
    for (const QChar letter : text) {
        if (letter == u'-' || letter.isSpace())
            continue;
        const int value = letterValue(letter);
        // Refusing the 57th letter also bounds the writes: at most 52 letters reach the key, and
        // they fill exactly its 32 bytes.
        if (value < 0 || letters == kKeyLetters + kCheckLetters)
            return refuse(Problem::Incomplete);
        if (letters < kKeyLetters) {
            // At most 7 bits wait here, so a letter makes 12 at most. The first letter leaves 5
            // bits; the second makes 10, writes one byte and leaves 2. After 52 letters, or 260
            // bits, 32 bytes are written and 4 bits remain.
            buffer = (buffer << kBitsPerLetter) | quint32(value);
            bufferedBits += kBitsPerLetter;
            if (bufferedBits >= 8) {
                bufferedBits -= 8;
                bytes.data()[written++] = static_cast<unsigned char>(buffer >> bufferedBits);
                buffer &= (1u << bufferedBits) - 1;
            }
        } else {
            check = (check << kBitsPerLetter) | quint32(value);
        }
        ++letters;
    }
    // What is left is the padding of the last key letter: zero in every key shown, so anything
    // else is a typo.
    const quint32 padding = buffer;
    OPENSSL_cleanse(&buffer, sizeof buffer);
    if (letters != kKeyLetters + kCheckLetters)
        return refuse(Problem::Incomplete);
    const std::optional<quint32> expected = checkValue(bytes);
    // The last key letter holds one key bit and four padding bits, so only 0 and G can be right
    // there. Without the padding test, 16 different last letters would read as the same key.
    if (padding != 0 || !expected || *expected != check)
        return refuse(Problem::Mistyped);
    if (problem)
        *problem = Problem::None;
    return ISRecoveryKey(std::move(bytes));
}

QString ISRecoveryKey::text() const
{
    QString letters;
    letters.reserve(kGroupCount * (kGroupLength + 1));
    auto append = [&letters](quint32 value) {
        // The hyphen goes in before a letter, so none trails: it is due at lengths 4, 9, 14 and so
        // on, where the remainder by 5 is 4.
        if (!letters.isEmpty() && letters.size() % (kGroupLength + 1) == kGroupLength)
            letters.append(u'-');
        letters.append(QLatin1Char(kAlphabet[value & 31]));
    };
    quint32 buffer = 0;
    int bufferedBits = 0;
    for (int i = 0; i < kLength; ++i) {
        buffer = (buffer << 8) | m_bytes.constData()[i];
        bufferedBits += 8;
        // The first byte gives one letter and leaves 3 bits; the second makes 11, gives two
        // letters and leaves 1.
        while (bufferedBits >= kBitsPerLetter) {
            bufferedBits -= kBitsPerLetter;
            append(buffer >> bufferedBits);
            buffer &= (1u << bufferedBits) - 1;
        }
    }
    // 256 bits make 51 letters and leave 1 bit, shifted up by 4 so that zeros fill the rest of
    // letter 52.
    append(buffer << (kBitsPerLetter - bufferedBits));
    OPENSSL_cleanse(&buffer, sizeof buffer);
    const quint32 check = checkValue(m_bytes).value_or(0);
    // Highest five bits first, as fromText() shifts them in: 0x12345 splits into 2, 8, 26 and 5,
    // shown as 28T5.
    for (int i = kCheckLetters - 1; i >= 0; --i)
        append(check >> (i * kBitsPerLetter));
    return letters;
}

QString ISRecoveryKey::lastGroup() const
{
    QString shown = text();
    QString last = shown.right(kGroupLength);
    // The full text shows the whole key, so it is wiped; right() has made a string of its own.
    ISSecretBytes::wipe(shown);
    return last;
}

std::optional<ISSecretBytes> ISRecoveryKey::wrappingKey() const
{
    using Kdf = std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)>;
    using KdfContext = std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)>;
    const Kdf kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), &EVP_KDF_free);
    if (!kdf)
        return std::nullopt;
    const KdfContext context(EVP_KDF_CTX_new(kdf.get()), &EVP_KDF_CTX_free);
    if (!context)
        return std::nullopt;
    // A writable array because the OpenSSL constructor takes a plain char pointer; the length 0
    // below makes it measure the string itself.
    char digest[] = "SHA256";
    // The entries point at digest, m_bytes and the info text without copying them, so these must
    // live until the derive call. The info goes in without its closing zero byte. With no salt
    // given, the same recovery key yields the same wrapping key each time, as opening the wrap
    // again needs.
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY,
                                          const_cast<unsigned char *>(m_bytes.constData()),
                                          size_t(m_bytes.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char *>(kWrappingInfo),
                                          sizeof(kWrappingInfo) - 1),
        OSSL_PARAM_construct_end(),
    };
    ISSecretBytes key(kLength);
    if (EVP_KDF_derive(context.get(), key.data(), size_t(key.size()), parameters) != 1)
        return std::nullopt;
    return key;
}

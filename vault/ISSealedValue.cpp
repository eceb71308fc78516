/*
 * Seals one text into a blob that carries its own version and nonce, and opens it again. Both
 * directions rebuild the additional data from the place, which is not stored in the blob, so the
 * caller must give open the same table, column and identifier as seal. Opening checks the key, the
 * length and the version before it runs the cipher, and each refusal has its own reason.
 */
#include "vault/ISSealedValue.h"

#include "vault/ISSodium.h"

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kNonceLength = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype kTagLength = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(ISSealedValue::kKeyLength == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// Version, table, column and identifier, each name ended by a zero byte so that no two places
// give the same bytes.
QByteArray additionalData(quint8 version, const ISSealedValue::Place &place)
{
    // Without the zero bytes, table "ab" with column "c" and table "a" with column "bc" would both
    // read "abc". This relies on the names holding no zero character themselves.
    QByteArray data(1, char(version));
    for (const QString &part : {place.table, place.column, place.recordID}) {
        data += part.toUtf8();
        data += '\0';
    }
    return data;
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

qsizetype ISSealedValue::overhead()
{
    // 1 + 24 + 16 = 41 bytes, which is also the whole blob of an empty text.
    return 1 + kNonceLength + kTagLength;
}

std::optional<QByteArray> ISSealedValue::seal(const QString &value, const Place &place,
                                              QByteArrayView key)
{
    if (key.size() != kKeyLength || !ISSodium::initialize())
        return std::nullopt;
    const QByteArray plain = value.toUtf8();
    const QByteArray additional = additionalData(kVersion, place);
    // Left unfilled because the version, the nonce and the cipher's output together cover every
    // byte.
    QByteArray blob(overhead() + plain.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(blob.data());
    out[0] = kVersion;
    // A new nonce each time makes the same text seal to a different blob; one repeated under the
    // same key would weaken both seals.
    randombytes_buf(out + 1, size_t(kNonceLength));
    unsigned long long written = 0;
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(
            out + 1 + kNonceLength, &written,
            reinterpret_cast<const unsigned char *>(plain.constData()), size_t(plain.size()),
            reinterpret_cast<const unsigned char *>(additional.constData()),
            size_t(additional.size()), nullptr, out + 1,
            reinterpret_cast<const unsigned char *>(key.data())) != 0 ||
        qsizetype(written) != plain.size() + kTagLength)
        return std::nullopt;
    return blob;
}

std::optional<QString> ISSealedValue::open(QByteArrayView blob, const Place &place,
                                           QByteArrayView key, QString *error)
{
    if (key.size() != kKeyLength || !ISSodium::initialize()) {
        fail(error, u"no catalogue key"_s);
        return std::nullopt;
    }
    // Keeps the read of the version byte and the subtraction for the plain length in range. A blob
    // of exactly 41 bytes passes and can hold an empty text.
    if (blob.size() < overhead()) {
        fail(error, u"sealed value too short (%1 bytes)"_s.arg(blob.size()));
        return std::nullopt;
    }
    const auto *in = reinterpret_cast<const unsigned char *>(blob.data());
    if (in[0] != kVersion) {
        fail(error, u"sealed value of unknown version %1"_s.arg(int(in[0])));
        return std::nullopt;
    }
    const QByteArray additional = additionalData(in[0], place);
    QByteArray plain(blob.size() - overhead(), Qt::Uninitialized);
    unsigned long long length = 0;
    // The input runs from behind the nonce to the end, tag included: a 46-byte blob gives 21 bytes
    // to the cipher and 5 bytes of text.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char *>(plain.data()), &length, nullptr,
            in + 1 + kNonceLength, size_t(blob.size() - 1 - kNonceLength),
            reinterpret_cast<const unsigned char *>(additional.constData()),
            size_t(additional.size()), in + 1,
            reinterpret_cast<const unsigned char *>(key.data())) != 0) {
        // The cipher reports a wrong key, a wrong place and changed bytes alike, so the reason
        // cannot say which it was.
        fail(error, u"sealed value does not open: changed, or not of %1.%2 of %3"_s.arg(
                        place.table, place.column, place.recordID));
        return std::nullopt;
    }
    plain.truncate(qsizetype(length));
    return QString::fromUtf8(plain);
}

/*
 * Wraps the vault key under a password and opens it again, and converts the resulting record to
 * and from dictionary entries. wrap() derives 64 bytes from the password and a new salt; the first
 * half enciphers the vault key through seal(), the second half is handed to the caller. open()
 * repeats the derivation with the stored salt and parameters and lets the authentication tag
 * decide whether the password was right. fromDictionary() checks lengths and ranges before a
 * record exists, so open() normally works on values already vetted. An optional recovery wrap
 * travels in the same dictionary but is read and written by its own class.
 */
#include "vault/ISWrappedKey.h"

#include "vault/ISCipher.h"
#include "vault/ISVaultLog.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// These names are the stored format: dictionary() writes them and fromDictionary() looks them up,
// so renaming one makes existing records unreadable.
const QString kVersionKey = u"ISVaultKeyVersion"_s;
const QString kSaltKey = u"ISVaultKeySalt"_s;
const QString kNKey = u"ISVaultKeyN"_s;
const QString kRKey = u"ISVaultKeyR"_s;
const QString kPKey = u"ISVaultKeyP"_s;
const QString kNonceKey = u"ISVaultKeyNonce"_s;
const QString kWrappedKey = u"ISVaultKeyWrapped"_s;

// One derivation yields two independent 32-byte halves: bytes 0 to 31 wrap the vault key, bytes 32
// to 63 go to the caller of wrap() or open().
constexpr int kDerivedLength = 64;
constexpr int kWrappingKeyLength = 32;
// Bound into the tag: a record is opened only as what it was made for.
constexpr char kAssociatedData[] = "org.hollowfern.Hollowfern vault key 1";

// Both isPresent() and withoutRecord() walk this list, so a new entry of the record must be added
// here or it would be left behind on removal.
const QStringList &recordKeys()
{
    static const QStringList keys{kVersionKey, kSaltKey,  kNKey,      kRKey,
                                  kPKey,       kNonceKey, kWrappedKey};
    return keys;
}

// Accepts only real integer types; a missing key, a text or a floating-point number gives none.
// Negative values are refused before the cast, which would turn -1 into 18446744073709551615.
std::optional<quint64> unsignedEntry(const QVariantMap &dictionary, const QString &key)
{
    const QVariant value = dictionary.value(key);
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        if (value.toLongLong() < 0)
            return std::nullopt;
        return quint64(value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return value.toULongLong();
    default:
        return std::nullopt;
    }
}

// The exact length is demanded here, so later code can copy from fixed offsets without running
// past the end.
std::optional<QByteArray> dataEntry(const QVariantMap &dictionary, const QString &key,
                                    qsizetype length)
{
    const QVariant value = dictionary.value(key);
    if (value.typeId() != QMetaType::QByteArray || value.toByteArray().size() != length)
        return std::nullopt;
    return value.toByteArray();
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// AES-256-GCM over the 32 key bytes; on encryption `tag` receives the tag, on decryption it is
// checked. False on any failure, a mismatching tag included.
bool runGcm(bool encrypt, const unsigned char *key, QByteArrayView associatedData,
            const QByteArray &nonce, const unsigned char *input, unsigned char *output,
            unsigned char *tag)
{
    const CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // The order matters to OpenSSL: the cipher is chosen first, then the nonce length is set, and
    // only then are key and nonce loaded, since the nonce is read at the length in force.
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr,
                          encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, ISWrappedKey::kNonceLength,
                            nullptr) != 1 ||
        EVP_CipherInit_ex(context.get(), nullptr, nullptr, key,
                          reinterpret_cast<const unsigned char *>(nonce.constData()),
                          encrypt ? 1 : 0) != 1)
        return false;
    int length = 0;
    // A null output marks the first update as associated data, which is authenticated but not
    // enciphered; it must come before the key bytes.
    if (EVP_CipherUpdate(context.get(), nullptr, &length,
                         reinterpret_cast<const unsigned char *>(associatedData.data()),
                         int(associatedData.size())) != 1 ||
        EVP_CipherUpdate(context.get(), output, &length, input, ISWrappedKey::kVaultKeyLength) !=
            1 ||
        length != ISWrappedKey::kVaultKeyLength)
        return false;
    // When decrypting, the expected tag has to be in place before the final call, because that
    // call does the comparison.
    if (!encrypt && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG,
                                        ISWrappedKey::kTagLength, tag) != 1)
        return false;
    int finalLength = 0;
    // Decrypted bytes are already in the output at this point but count for nothing until this
    // succeeds; callers must drop them on false. GCM has no padding, so no further bytes may
    // appear.
    if (EVP_CipherFinal_ex(context.get(), output + length, &finalLength) != 1 || finalLength != 0)
        return false;
    return !encrypt || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG,
                                           ISWrappedKey::kTagLength, tag) == 1;
}

QByteArrayView passwordAssociatedData()
{
    // The terminating zero of the literal is left out. The exact bytes enter the tag, so any
    // change to them stops existing records from opening.
    return QByteArrayView(kAssociatedData, qsizetype(sizeof(kAssociatedData) - 1));
}

} // namespace

bool ISWrappedKey::isPresent(const QVariantMap &dictionary)
{
    // A single entry is enough, so an incomplete record still counts as present and is not
    // mistaken for none.
    for (const QString &key : recordKeys()) {
        if (dictionary.contains(key))
            return true;
    }
    return ISRecoveryWrap::isPresent(dictionary);
}

std::optional<ISWrappedKey> ISWrappedKey::fromDictionary(const QVariantMap &dictionary,
                                                         QString *reason)
{
    auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    // Checked before all else, because the meaning of the other entries depends on the version.
    const std::optional<quint64> version = unsignedEntry(dictionary, kVersionKey);
    if (!version || *version != quint64(kVersion))
        return refuse(u"unknown version"_s);
    ISWrappedKey record;
    const std::optional<QByteArray> salt =
        dataEntry(dictionary, kSaltKey, ISKeyDerivation::kSaltLength);
    const std::optional<QByteArray> nonce = dataEntry(dictionary, kNonceKey, kNonceLength);
    const std::optional<QByteArray> wrapped =
        dataEntry(dictionary, kWrappedKey, kVaultKeyLength + kTagLength);
    if (!salt || !nonce || !wrapped)
        return refuse(u"salt, nonce or wrapped key missing or of the wrong length"_s);
    const std::optional<quint64> n = unsignedEntry(dictionary, kNKey);
    const std::optional<quint64> r = unsignedEntry(dictionary, kRKey);
    const std::optional<quint64> p = unsignedEntry(dictionary, kPKey);
    // r and p are checked while still 64 bits wide: 4294967297 would otherwise shrink to 1 in the
    // cast below and pass as a small value.
    if (!n || !r || !p || *r > 0xffffffffu || *p > 0xffffffffu)
        return refuse(u"scrypt parameters missing"_s);
    record.m_parameters = {*n, quint32(*r), quint32(*p)};
    // The parameters come from a file and set the cost of the derivation, so they are held to the
    // accepted range before any password is tried with them.
    if (!ISKeyDerivation::isAcceptable(record.m_parameters))
        return refuse(
            u"scrypt parameters out of range (N %1, r %2, p %3)"_s.arg(*n).arg(*r).arg(*p));
    record.m_salt = *salt;
    record.m_nonce = *nonce;
    record.m_wrapped = *wrapped;
    // A damaged recovery wrap takes nothing from the password's: the record is read without it.
    QString recoveryProblem;
    record.m_recovery = ISRecoveryWrap::fromDictionary(dictionary, &recoveryProblem);
    if (!record.m_recovery && ISRecoveryWrap::isPresent(dictionary))
        qCWarning(lcVault, "ISWrappedKey: the recovery wrap cannot be used (%s)",
                  qPrintable(recoveryProblem));
    return record;
}

QVariantMap ISWrappedKey::dictionary() const
{
    // The numbers are stored as signed integers, which unsignedEntry() accepts when reading back
    // as long as they are not negative.
    QVariantMap entries = {
        {kVersionKey, kVersion},         {kSaltKey, m_salt},
        {kNKey, qint64(m_parameters.n)}, {kRKey, qint64(m_parameters.r)},
        {kPKey, qint64(m_parameters.p)}, {kNonceKey, m_nonce},
        {kWrappedKey, m_wrapped},
    };
    if (m_recovery)
        entries.insert(m_recovery->dictionary());
    return entries;
}

// Works on its own copy and removes the recovery wrap too; unrelated entries stay, so the record
// can share a dictionary with other data.
QVariantMap ISWrappedKey::withoutRecord(QVariantMap dictionary)
{
    for (const QString &key : recordKeys())
        dictionary.remove(key);
    return ISRecoveryWrap::withoutWrap(std::move(dictionary));
}

bool ISWrappedKey::seal(const ISSecretBytes &wrappingKey, QByteArrayView associatedData,
                        const ISSecretBytes &vaultKey, QByteArray *nonce, QByteArray *wrapped)
{
    if (wrappingKey.size() != kWrappingKeyLength || vaultKey.size() != kVaultKeyLength)
        return false;
    // A new random nonce for each call: using one twice under the same key would break GCM's
    // secrecy and its tag.
    QByteArray freshNonce(kNonceLength, '\0');
    if (!ISCipher::randomBytes(reinterpret_cast<unsigned char *>(freshNonce.data()),
                               int(freshNonce.size())))
        return false;
    // The layout is the enciphered key followed directly by the tag, which unseal() splits at the
    // same offset. The caller's nonce and wrapped are assigned only after success, so a failure
    // leaves them as they were.
    QByteArray sealed(kVaultKeyLength + kTagLength, '\0');
    auto *out = reinterpret_cast<unsigned char *>(sealed.data());
    if (!runGcm(true, wrappingKey.constData(), associatedData, freshNonce, vaultKey.constData(),
                out, out + kVaultKeyLength))
        return false;
    *nonce = freshNonce;
    *wrapped = sealed;
    return true;
}

std::optional<ISSecretBytes> ISWrappedKey::unseal(const ISSecretBytes &wrappingKey,
                                                  QByteArrayView associatedData,
                                                  const QByteArray &nonce,
                                                  const QByteArray &wrapped)
{
    if (wrappingKey.size() < kWrappingKeyLength || wrapped.size() != kVaultKeyLength + kTagLength ||
        nonce.size() != kNonceLength)
        return std::nullopt;
    ISSecretBytes vaultKey(kVaultKeyLength);
    unsigned char tag[kTagLength];
    // Copied out because runGcm() takes a writable tag pointer, used for output when encrypting,
    // while the wrapped bytes are const.
    std::memcpy(tag, wrapped.constData() + kVaultKeyLength, kTagLength);
    if (!runGcm(false, wrappingKey.constData(), associatedData, nonce,
                reinterpret_cast<const unsigned char *>(wrapped.constData()), vaultKey.data(), tag))
        return std::nullopt;
    return vaultKey;
}

std::optional<ISWrappedKey::Sealed>
ISWrappedKey::wrap(const ISSecretBytes &vaultKey, QByteArrayView password,
                   const ISKeyDerivation::Parameters &parameters)
{
    if (vaultKey.size() != kVaultKeyLength)
        return std::nullopt;
    ISWrappedKey record;
    record.m_parameters = parameters;
    // Each wrap gets a new salt, so the same password gives different derived bytes every time and
    // a changed password shares nothing with the old record.
    record.m_salt = QByteArray(ISKeyDerivation::kSaltLength, '\0');
    if (!ISCipher::randomBytes(reinterpret_cast<unsigned char *>(record.m_salt.data()),
                               int(record.m_salt.size())))
        return std::nullopt;
    std::optional<ISSecretBytes> derived =
        ISKeyDerivation::derive(password, record.m_salt, parameters, kDerivedLength);
    if (!derived)
        return std::nullopt;
    // The first half is used here and the rest is returned with the record, so the caller need not
    // run the costly derivation a second time.
    const ISSecretBytes wrappingKey(derived->view().first(kWrappingKeyLength));
    if (!seal(wrappingKey, passwordAssociatedData(), vaultKey, &record.m_nonce, &record.m_wrapped))
        return std::nullopt;
    return Sealed{std::move(record), ISSecretBytes(derived->view().sliced(kWrappingKeyLength))};
}

std::optional<ISWrappedKey::Keys> ISWrappedKey::open(QByteArrayView password) const
{
    // A record that was never filled has empty fields and is turned away here, before the
    // derivation is paid for.
    if (m_wrapped.size() != kVaultKeyLength + kTagLength || m_nonce.size() != kNonceLength)
        return std::nullopt;
    std::optional<ISSecretBytes> derived =
        ISKeyDerivation::derive(password, m_salt, m_parameters, kDerivedLength);
    if (!derived)
        return std::nullopt;
    const ISSecretBytes wrappingKey(derived->view().first(kWrappingKeyLength));
    std::optional<ISSecretBytes> vaultKey =
        unseal(wrappingKey, passwordAssociatedData(), m_nonce, m_wrapped);
    // A wrong password and an altered record look the same here: the tag does not match and
    // nothing is returned.
    if (!vaultKey)
        return std::nullopt;
    // The second half is the same one wrap() returned for this password, since salt and parameters
    // come from the record.
    return Keys{std::move(*vaultKey), ISSecretBytes(derived->view().sliced(kWrappingKeyLength))};
}

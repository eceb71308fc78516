/*
 * Turns a recovery wrap into its three dictionary entries and back, and seals or opens the vault
 * key through ISWrappedKey. Both wrap and open take their key from ISRecoveryKey::wrappingKey and
 * pass the same associated data; if the two ever differed, stored wraps would no longer open. A
 * wrap read by fromDictionary has had its version, types and lengths checked, but only open finds
 * out whether it belongs to the recovery key.
 */
#include "vault/ISRecoveryWrap.h"

#include "vault/ISWrappedKey.h"

using namespace Qt::StringLiterals;

namespace {

const QString kVersionKey = u"ISRecoveryKeyVersion"_s;
const QString kNonceKey = u"ISRecoveryKeyNonce"_s;
const QString kWrappedKey = u"ISRecoveryKeyWrapped"_s;

// Bound into the tag: a recovery wrap never opens as a password's record, nor the other way.
constexpr char kAssociatedData[] = "org.hollowfern.Hollowfern recovery key 1";

QByteArrayView associatedData()
{
    // The array's size counts its closing zero byte, which is left out here. Any change to the
    // text or to this length makes the wraps already stored fail to open.
    return QByteArrayView(kAssociatedData, qsizetype(sizeof(kAssociatedData) - 1));
}

} // namespace

bool ISRecoveryWrap::isPresent(const QVariantMap &dictionary)
{
    // One entry is enough, so a wrap that lost its other two still counts as present, although
    // fromDictionary refuses it.
    return dictionary.contains(kVersionKey) || dictionary.contains(kNonceKey) ||
           dictionary.contains(kWrappedKey);
}

std::optional<ISRecoveryWrap> ISRecoveryWrap::fromDictionary(const QVariantMap &dictionary,
                                                             QString *reason)
{
    auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    const QVariant version = dictionary.value(kVersionKey);
    // The type is checked before the value because toLongLong would also turn the text "1" into 1.
    // dictionary() writes a LongLong; the other integer types are accepted as well.
    const bool isInteger =
        version.typeId() == QMetaType::LongLong || version.typeId() == QMetaType::Int ||
        version.typeId() == QMetaType::ULongLong || version.typeId() == QMetaType::UInt;
    if (!isInteger || version.toLongLong() != kVersion)
        return refuse(u"unknown recovery wrap version"_s);
    const QVariant nonce = dictionary.value(kNonceKey);
    const QVariant wrapped = dictionary.value(kWrappedKey);
    // toByteArray would convert a text too, hence the type checks.
    if (nonce.typeId() != QMetaType::QByteArray ||
        nonce.toByteArray().size() != ISWrappedKey::kNonceLength ||
        wrapped.typeId() != QMetaType::QByteArray ||
        wrapped.toByteArray().size() != ISWrappedKey::kVaultKeyLength + ISWrappedKey::kTagLength)
        return refuse(u"recovery nonce or wrapped key missing or of the wrong length"_s);
    ISRecoveryWrap wrap;
    wrap.m_nonce = nonce.toByteArray();
    wrap.m_wrapped = wrapped.toByteArray();
    return wrap;
}

QVariantMap ISRecoveryWrap::dictionary() const
{
    return {{kVersionKey, kVersion}, {kNonceKey, m_nonce}, {kWrappedKey, m_wrapped}};
}

QVariantMap ISRecoveryWrap::withoutWrap(QVariantMap dictionary)
{
    for (const QString &key : {kVersionKey, kNonceKey, kWrappedKey})
        dictionary.remove(key);
    return dictionary;
}

std::optional<ISRecoveryWrap> ISRecoveryWrap::wrap(const ISSecretBytes &vaultKey,
                                                   const ISRecoveryKey &recoveryKey)
{
    const std::optional<ISSecretBytes> key = recoveryKey.wrappingKey();
    if (!key)
        return std::nullopt;
    ISRecoveryWrap wrap;
    // The seal fills both members of the local wrap; when it fails, that wrap is dropped and the
    // caller gets none.
    if (!ISWrappedKey::seal(*key, associatedData(), vaultKey, &wrap.m_nonce, &wrap.m_wrapped))
        return std::nullopt;
    return wrap;
}

std::optional<ISSecretBytes> ISRecoveryWrap::open(const ISRecoveryKey &recoveryKey) const
{
    const std::optional<ISSecretBytes> key = recoveryKey.wrappingKey();
    if (!key)
        return std::nullopt;
    return ISWrappedKey::unseal(*key, associatedData(), m_nonce, m_wrapped);
}

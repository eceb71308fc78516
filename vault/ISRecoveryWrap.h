#pragma once

#include "vault/ISRecoveryKey.h"
#include "vault/ISSecretBytes.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// The vault key wrapped a second time, under the recovery key: AES-256-GCM as the password's
// wrap (ISWrappedKey), keyed by ISRecoveryKey::wrappingKey(). No slow derivation: the recovery
// key is 256 random bits. Kept beside the password's wrap, in the key file and in "vault.key":
//   "ISRecoveryKeyVersion" integer 1
//   "ISRecoveryKeyNonce"   data, 12 bytes
//   "ISRecoveryKeyWrapped" data, 48 bytes: the enciphered vault key, then the 16-byte tag
// A value type; any thread.
class ISRecoveryWrap
{
public:
    static constexpr qint64 kVersion = 1;

    // True when the dictionary holds any entry of a recovery wrap.
    static bool isPresent(const QVariantMap &dictionary);
    // The wrap in the dictionary; none with a reason when an entry is missing, of the wrong
    // type or length, or of another version.
    static std::optional<ISRecoveryWrap> fromDictionary(const QVariantMap &dictionary,
                                                        QString *reason);
    QVariantMap dictionary() const;
    // The dictionary without any recovery entries.
    static QVariantMap withoutWrap(QVariantMap dictionary);

    // Wraps the vault key under the recovery key with a fresh nonce; none when the random
    // source or the cipher fails.
    static std::optional<ISRecoveryWrap> wrap(const ISSecretBytes &vaultKey,
                                              const ISRecoveryKey &recoveryKey);
    // The vault key; none when the recovery key is another one or the wrap was damaged.
    std::optional<ISSecretBytes> open(const ISRecoveryKey &recoveryKey) const;

    const QByteArray &nonce() const { return m_nonce; }
    const QByteArray &wrapped() const { return m_wrapped; }
    bool operator==(const ISRecoveryWrap &) const = default;

private:
    QByteArray m_nonce;
    QByteArray m_wrapped;
};

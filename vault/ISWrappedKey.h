#pragma once

#include "vault/ISKeyDerivation.h"
#include "vault/ISRecoveryWrap.h"
#include "vault/ISSecretBytes.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// The vault key as it is stored: enciphered with AES-256-GCM under a key derived from the
// password (ISKeyDerivation), with the salt, the cost parameters and the nonce needed to open it
// again. The GCM tag makes a wrong password (or a damaged record) fail cleanly. The derivation
// gives 64 bytes: the first 32 wrap the vault key, the other 32 are the key of the stored
// password ("ISKeyPassword"), so that no key serves two ciphers.
//
// The record is kept twice, as entries of the key file and as the whole of "vault.key" in the
// vault folder, under the same dictionary keys:
//   "ISVaultKeyVersion" integer 1
//   "ISVaultKeySalt"    data, 16 bytes
//   "ISVaultKeyN", "ISVaultKeyR", "ISVaultKeyP"  integers, the scrypt parameters
//   "ISVaultKeyNonce"   data, 12 bytes
//   "ISVaultKeyWrapped" data, 48 bytes: the enciphered vault key, then the 16-byte tag
// and, when the user made a recovery key, its wrap of the same vault key (ISRecoveryWrap). A
// password change carries the recovery wrap over, so the recovery key stays valid.
// A value type; any thread.
class ISWrappedKey
{
public:
    static constexpr int kVaultKeyLength = 32;
    static constexpr int kNonceLength = 12;
    static constexpr int kTagLength = 16;
    static constexpr qint64 kVersion = 1;

    // What a right password opens.
    struct Keys
    {
        ISSecretBytes vaultKey;
        ISSecretBytes passwordKey;
    };
    // A new record and the key of the stored password that goes with it.
    struct Sealed;

    // True when the dictionary holds any entry of a record or of a recovery wrap: such a vault
    // is opened only with its vault key, whether or not the record is whole.
    static bool isPresent(const QVariantMap &dictionary);
    // The record in the dictionary; none with a reason when an entry is missing, of the wrong
    // type or length, of another version, or the parameters are out of range (they are then
    // never used).
    static std::optional<ISWrappedKey> fromDictionary(const QVariantMap &dictionary,
                                                      QString *reason);
    // The record's entries, the recovery wrap's included.
    QVariantMap dictionary() const;
    // The dictionary without any record or recovery entries.
    static QVariantMap withoutRecord(QVariantMap dictionary);

    // Wraps the vault key under the password with a fresh salt and nonce and the parameters;
    // none when the random source, the derivation or the cipher fails.
    static std::optional<Sealed> wrap(const ISSecretBytes &vaultKey, QByteArrayView password,
                                      const ISKeyDerivation::Parameters &parameters);
    // Derives the keys from the password and unwraps the vault key; none when the password is
    // wrong, the record was damaged or the derivation fails.
    std::optional<Keys> open(QByteArrayView password) const;

    // AES-256-GCM of the 32-byte vault key under a 32-byte wrapping key with a fresh nonce; the
    // associated data names what the wrap is for. False when the random source or the cipher
    // fails.
    [[nodiscard]] static bool seal(const ISSecretBytes &wrappingKey, QByteArrayView associatedData,
                                   const ISSecretBytes &vaultKey, QByteArray *nonce,
                                   QByteArray *wrapped);
    // The vault key of a sealed wrap; none when the key, the data or the wrap do not match.
    static std::optional<ISSecretBytes> unseal(const ISSecretBytes &wrappingKey,
                                               QByteArrayView associatedData,
                                               const QByteArray &nonce, const QByteArray &wrapped);

    // The recovery wrap kept with the record; none when there is none or it was damaged.
    const std::optional<ISRecoveryWrap> &recovery() const { return m_recovery; }
    void setRecovery(std::optional<ISRecoveryWrap> recovery) { m_recovery = std::move(recovery); }
    // The same password record, the recovery wrap aside.
    bool samePassword(const ISWrappedKey &other) const
    {
        return m_parameters == other.m_parameters && m_salt == other.m_salt &&
               m_nonce == other.m_nonce && m_wrapped == other.m_wrapped;
    }

    const ISKeyDerivation::Parameters &parameters() const { return m_parameters; }
    const QByteArray &salt() const { return m_salt; }
    const QByteArray &nonce() const { return m_nonce; }
    const QByteArray &wrapped() const { return m_wrapped; }
    bool operator==(const ISWrappedKey &) const = default;

private:
    ISKeyDerivation::Parameters m_parameters;
    QByteArray m_salt;
    QByteArray m_nonce;
    QByteArray m_wrapped;
    std::optional<ISRecoveryWrap> m_recovery;
};

struct ISWrappedKey::Sealed
{
    ISWrappedKey record;
    ISSecretBytes passwordKey;
};

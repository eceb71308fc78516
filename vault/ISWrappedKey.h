#pragma once

#include "vault/ISKeyDerivation.h"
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

    // True when the dictionary holds any entry of a record: such a vault is opened only with
    // its vault key, whether or not the record is whole.
    static bool isPresent(const QVariantMap &dictionary);
    // The record in the dictionary; none with a reason when an entry is missing, of the wrong
    // type or length, of another version, or the parameters are out of range (they are then
    // never used).
    static std::optional<ISWrappedKey> fromDictionary(const QVariantMap &dictionary,
                                                      QString *reason);
    // The record's entries.
    QVariantMap dictionary() const;
    // The dictionary without any record entries.
    static QVariantMap withoutRecord(QVariantMap dictionary);

    // Wraps the vault key under the password with a fresh salt and nonce and the parameters;
    // none when the random source, the derivation or the cipher fails.
    static std::optional<Sealed> wrap(const ISSecretBytes &vaultKey, QByteArrayView password,
                                      const ISKeyDerivation::Parameters &parameters);
    // Derives the keys from the password and unwraps the vault key; none when the password is
    // wrong, the record was damaged or the derivation fails.
    std::optional<Keys> open(QByteArrayView password) const;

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
};

struct ISWrappedKey::Sealed
{
    ISWrappedKey record;
    ISSecretBytes passwordKey;
};

#pragma once

#include "vault/ISSecretBytes.h"

#include <optional>

// The key of this process's photos and thumbnails, read by the media cipher on any thread.
//
// A vault made with a vault key (its key file holds a wrapped key) is read and written only
// under that key, once a right password has unwrapped it: until then there is no media key, and
// the media cipher refuses to work rather than fall back to another key. A vault of the older
// kind, or none yet, uses the configured media key text.
//
// The vault key is installed on the main thread, after an unlock or when the wizard has stored a
// new vault, and kept in locked memory (ISLockedMemory). A lock wipes it (wipeWhenUnheld): at
// once when no work holds it, else when the last Hold ends while the vault is still locked; the
// next unlock installs it again. Every key this class keeps, and anything later derived from
// it, lives in the holder the wipe clears. Readers take a copy under a lock, so a key is never
// seen half-written. Every member is thread-safe.
class ISMediaKey
{
public:
    static constexpr int kLength = 32;

    // What a subkey of the vault key is for. Each purpose has a context of its own, so no two
    // purposes ever share a key; the vault key itself enciphers nothing directly.
    enum class Purpose
    {
        Payload,
        Thumbnail,
        Catalogue // the sealed values of the catalogue (ISSealedValue)
    };

    // Set from the key file at load: whether this vault needs its vault key.
    static void setVaultKeyRequired(bool required);
    static bool isVaultKeyRequired();

    // Installs the vault key; true when it is installed afterwards. Installing the same key
    // again is harmless; another key, or one of the wrong length, is refused: photos already
    // enciphered under the first would otherwise be read under the second.
    [[nodiscard]] static bool install(const ISSecretBytes &key);
    static bool isInstalled();
    // Whether the installed key's memory is locked (mlock may be refused by the system limits).
    static bool isLocked();
    // A copy of the installed vault key; none before install.
    static std::optional<ISSecretBytes> vaultKey();

    // The 32 key bytes the media cipher uses now: the vault key once installed; otherwise none
    // while a vault key is required, else the configured media key text's key bytes.
    static std::optional<ISSecretBytes> current();

    // The subkey of the installed vault key for the purpose (libsodium's key derivation); none
    // before install or when the derivation fails.
    static std::optional<ISSecretBytes> subkey(Purpose purpose);
    // The same for a given vault key.
    static std::optional<ISSecretBytes> deriveSubkey(const ISSecretBytes &vaultKey,
                                                     Purpose purpose);
    // Work that must go on while the vault is locked (an import, a batch operation, an upgrade)
    // holds the key from construction to destruction; the last hold to end wipes a key that a
    // lock asked to wipe meanwhile.
    class Hold
    {
    public:
        Hold();
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
    };
    // The vault locked: the installed key is wiped now when no Hold is alive, else when the
    // last one ends, unless an install (the next unlock) came first. The key stays required.
    static void wipeWhenUnheld();
    // Whether a lock's wipe waits for a hold to end.
    static bool isWipePending();

    // Wipes the installed key and forgets that one is required, as at a new start. Call it only
    // while no cipher runs: at exit, and between tests.
    static void clear();
};

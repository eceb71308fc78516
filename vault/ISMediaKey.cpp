/*
 * Keeps the process's one vault key in a single mutex-guarded holder and hands out copies or
 * subkeys of it. install() puts the key there and marks it as required; wipeWhenUnheld() removes
 * it at once, or leaves a pending flag that the last Hold acts on. The required flag outlives that
 * wipe, so current() then gives nothing instead of the configured text, until the flag is reset.
 * The mutex is not recursive: a member that holds it must not call another one that locks it.
 */
#include "vault/ISMediaKey.h"

#include "platform/ISLockedMemory.h"
#include "vault/ISCipherStream.h"
#include "vault/ISSodium.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultLog.h"

#include <sodium.h>

#include <cstring>
#include <mutex>

namespace {

// One for the process; its locked pages are wiped when it goes, at the normal end of the process.
struct Holder
{
    std::mutex mutex;
    ISLockedMemory key;
    bool installed = false;
    bool required = false;
    // Counts live Hold objects, whether or not a key is installed.
    int holds = 0;
    // True only while a key is installed and a Hold keeps it.
    bool wipePending = false;

    // Under the mutex: every byte of key material goes, the need for a key stays.
    void wipe()
    {
        key.release();
        installed = false;
        wipePending = false;
    }
};

// The derivation's context of each purpose: eight bytes, never changed once files use them.
const char *contextOf(ISMediaKey::Purpose purpose)
{
    switch (purpose) {
    case ISMediaKey::Purpose::Payload:
        return "HFpayld1";
    case ISMediaKey::Purpose::Thumbnail:
        return "HFthumb1";
    case ISMediaKey::Purpose::Catalogue:
        return "HFcatlg1";
    }
    // Reached only for a value outside the enum; deriveSubkey refuses the null.
    return nullptr;
}

Holder &holder()
{
    static Holder instance;
    return instance;
}

} // namespace

void ISMediaKey::setVaultKeyRequired(bool required)
{
    Holder &h = holder();
    const std::lock_guard lock(h.mutex);
    h.required = required;
}

bool ISMediaKey::isVaultKeyRequired()
{
    Holder &h = holder();
    const std::lock_guard lock(h.mutex);
    return h.required;
}

bool ISMediaKey::install(const ISSecretBytes &key)
{
    if (key.size() != kLength)
        return false;
    Holder &h = holder();
    const std::lock_guard lock(h.mutex);
    if (h.installed) {
        // The same key while a wipe is pending means the vault was unlocked again before the work
        // ended, so the wipe is called off. A different key is refused and leaves a pending wipe
        // standing.
        const bool same = key.equals(QByteArrayView(h.key.data(), kLength));
        if (same)
            h.wipePending = false;
        return same;
    }
    // Built beside the holder and moved in at the end: when no memory can be had, the holder is
    // unchanged.
    ISLockedMemory memory(kLength);
    if (!memory.isValid())
        return false;
    if (!memory.isLocked())
        qCWarning(lcVault,
                  "the vault key's memory could not be locked (%s); it is kept apart "
                  "and wiped at exit all the same",
                  qPrintable(memory.lockError()));
    std::memcpy(memory.data(), key.constData(), kLength);
    h.key = std::move(memory);
    h.installed = true;
    // Stays true after a wipe, which keeps current() and the cipher's writerFormat() from going
    // back to the configured text.
    h.required = true;
    h.wipePending = false;
    return true;
}

bool ISMediaKey::isInstalled()
{
    Holder &h = holder();
    const std::lock_guard lock(h.mutex);
    return h.installed;
}

bool ISMediaKey::isLocked()
{
    Holder &h = holder();
    const std::lock_guard lock(h.mutex);
    return h.installed && h.key.isLocked();
}

std::optional<ISSecretBytes> ISMediaKey::vaultKey()
{
    Holder &h = holder();
    const std::lock_guard lock(h.mutex);
    if (!h.installed)
        return std::nullopt;
    return ISSecretBytes(QByteArrayView(h.key.data(), kLength));
}

std::optional<ISSecretBytes> ISMediaKey::current()
{
    {
        Holder &h = holder();
        const std::lock_guard lock(h.mutex);
        if (h.installed)
            return ISSecretBytes(QByteArrayView(h.key.data(), kLength));
        if (h.required)
            return std::nullopt;
    }
    // Runs after the block above has released the mutex; the holder is not needed for the
    // configured text.
    QByteArray configured = ISCipherStream::keyBytes(ISVaultConfig::mediaKeyText());
    ISSecretBytes key(configured);
    ISSecretBytes::wipe(configured);
    return key;
}

std::optional<ISSecretBytes> ISMediaKey::subkey(Purpose purpose)
{
    // Works on a copy, so the mutex is not held during the derivation and a wipe meanwhile does
    // not disturb it.
    const std::optional<ISSecretBytes> key = vaultKey();
    if (!key)
        return std::nullopt;
    return deriveSubkey(*key, purpose);
}

std::optional<ISSecretBytes> ISMediaKey::deriveSubkey(const ISSecretBytes &vaultKey,
                                                      Purpose purpose)
{
    static_assert(kLength == crypto_kdf_KEYBYTES);
    const char *context = contextOf(purpose);
    if (!context || vaultKey.size() != kLength || !ISSodium::initialize())
        return std::nullopt;
    ISSecretBytes subkey(kLength);
    // The subkey number is 1 for each purpose; the context alone makes the subkeys differ.
    // Changing either would leave existing sealed files unopenable.
    if (crypto_kdf_derive_from_key(subkey.data(), size_t(kLength), 1, context,
                                   vaultKey.constData()) != 0)
        return std::nullopt;
    return subkey;
}

ISMediaKey::Hold::Hold()
{
    Holder &h = holder();
    const std::lock_guard lock(h.mutex);
    ++h.holds;
}

ISMediaKey::Hold::~Hold()
{
    Holder &h = holder();
    const std::lock_guard lock(h.mutex);
    // The count drops first: with two holds, the first to end leaves 1 and the key stays; the
    // second leaves 0 and wipes if a lock asked for it.
    if (--h.holds == 0 && h.wipePending)
        h.wipe();
}

void ISMediaKey::wipeWhenUnheld()
{
    Holder &h = holder();
    const std::lock_guard lock(h.mutex);
    // With no key installed there is nothing to wipe later, so the pending flag then stays false.
    if (h.holds == 0)
        h.wipe();
    else
        h.wipePending = h.installed;
}

bool ISMediaKey::isWipePending()
{
    Holder &h = holder();
    const std::lock_guard lock(h.mutex);
    return h.wipePending;
}

void ISMediaKey::clear()
{
    Holder &h = holder();
    const std::lock_guard lock(h.mutex);
    // Wipes regardless of live holds; their count is left alone, so their destructors still
    // balance it.
    h.wipe();
    h.required = false;
}

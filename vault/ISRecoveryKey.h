#pragma once

#include "vault/ISSecretBytes.h"

#include <QString>

#include <optional>

// The recovery key: 256 random bits that open the vault when the password is forgotten. Shown
// as Crockford base32 in groups of four joined by hyphens: thirteen groups of the key (the last
// letter carries four zero bits of padding), then one check group, the first 20 bits of the
// SHA-256 of the key, so that a mistyped key is refused before it is tried. Reading is
// forgiving as Crockford's alphabet is: any case, "O" for zero, "I" and "L" for one, hyphens and
// spaces anywhere.
//
// A value that owns its bytes (wiped when it goes). Any thread.
class ISRecoveryKey
{
public:
    static constexpr int kLength = 32;
    static constexpr int kGroupLength = 4;
    // Thirteen groups of the key and the check group.
    static constexpr int kGroupCount = 14;

    enum class Problem
    {
        None,
        Incomplete, // too few or too many letters, or one outside the alphabet
        Mistyped,   // the check group does not match the rest
    };

    // A new key from the random source; none when it fails.
    static std::optional<ISRecoveryKey> generate();
    // The key a text shows; none with the problem when it cannot be one.
    static std::optional<ISRecoveryKey> fromText(const QString &text, Problem *problem = nullptr);

    // The text to show, check group last; the caller wipes it (ISSecretBytes::wipe).
    QString text() const;
    // The last group of text(), which the user types back to confirm it was written down.
    QString lastGroup() const;
    // The key of the recovery wrap, derived with HKDF-SHA-256; none when the derivation fails.
    std::optional<ISSecretBytes> wrappingKey() const;
    const ISSecretBytes &bytes() const { return m_bytes; }

private:
    explicit ISRecoveryKey(ISSecretBytes bytes) : m_bytes(std::move(bytes)) {}

    ISSecretBytes m_bytes;
};

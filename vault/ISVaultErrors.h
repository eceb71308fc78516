#pragma once

#include "platform/ISError.h"

// Domain and codes of the errors of opening another vault folder and switching to it
// (ISUserManager, ISVaultFolders, ISVaultMover::copyIn). The description is the text the user is
// shown.
namespace ISErrors {
inline constexpr char16_t kVaultDomain[] = u"ISVaultErrorDomain";
enum VaultCode : int
{
    VaultNone = 1,           // the folder holds no vault
    VaultOlderKind = 2,      // a vault without "vault.key", which cannot be opened by it
    VaultRefused = 3,        // its "vault.key" cannot be read, or work under way refuses it
    VaultNotRecorded = 4,    // the settings that record its place could not be written
    VaultKeyNotWritten = 5,  // the key file could not take its record
    VaultNotUnlocked = 6,    // its vault key could not be installed
    VaultStoreNotOpened = 7, // its catalogue did not open
    VaultCopyNotBegun = 8,   // a copy into the default place could not begin
};

ISError vaultError(VaultCode code, const QString &description);
} // namespace ISErrors

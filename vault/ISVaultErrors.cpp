/*
 * Builds errors in the vault domain, leaving their last text empty.
 */
#include "vault/ISVaultErrors.h"

namespace ISErrors {

ISError vaultError(VaultCode code, const QString &description)
{
    return ISError{QString::fromUtf16(kVaultDomain), code, description, QString()};
}

} // namespace ISErrors

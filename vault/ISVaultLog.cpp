/*
 * Defines the one log category that the vault code shares.
 */
#include "vault/ISVaultLog.h"

Q_LOGGING_CATEGORY(lcVault, "hollowfern.vault")

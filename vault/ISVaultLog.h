#pragma once

#include <QLoggingCategory>

// The log category of vault/ and its ui/ folder: "hollowfern.vault".
Q_DECLARE_LOGGING_CATEGORY(lcVault)

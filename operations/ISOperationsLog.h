#pragma once

#include <QLoggingCategory>

// The log category of operations/ and its ui/ folder: "hollowfern.operations".
Q_DECLARE_LOGGING_CATEGORY(lcOperations)

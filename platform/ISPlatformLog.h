#pragma once

#include <QLoggingCategory>

// The log category of platform/ and its ui/ folder: "hollowfern.platform".
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

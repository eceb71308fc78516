#pragma once

#include <QLoggingCategory>

// The log category of library/ and its ui/ folder: "hollowfern.library".
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)

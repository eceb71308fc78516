#pragma once

#include <QLoggingCategory>

// The log category of app/ and its ui/ folder: "hollowfern.app".
Q_DECLARE_LOGGING_CATEGORY(lcApp)

#pragma once

#include <QLoggingCategory>

// The log category of viewer/ and its ui/ folder: "hollowfern.viewer".
Q_DECLARE_LOGGING_CATEGORY(lcViewer)

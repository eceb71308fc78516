#pragma once

#include <QLoggingCategory>

// The log category of catalogue/ and its ui/ folder: "hollowfern.catalogue".
Q_DECLARE_LOGGING_CATEGORY(lcCatalogue)

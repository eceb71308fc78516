/*
 * Defines the logging category under which library code writes its messages.
 */
#include "library/ISLibraryLog.h"

Q_LOGGING_CATEGORY(lcLibrary, "hollowfern.library")

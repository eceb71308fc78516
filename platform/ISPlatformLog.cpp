/*
 * Defines the log category once, for all users of its header.
 */
#include "platform/ISPlatformLog.h"

Q_LOGGING_CATEGORY(lcPlatform, "hollowfern.platform")

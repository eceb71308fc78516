/*
 * Defines the logging category that the code in app/ shares.
 */
#include "app/ISAppLog.h"

Q_LOGGING_CATEGORY(lcApp, "hollowfern.app")

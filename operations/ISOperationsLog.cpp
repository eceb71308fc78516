/*
 * Defines the category under which these operations write their log messages.
 */
#include "operations/ISOperationsLog.h"

Q_LOGGING_CATEGORY(lcOperations, "hollowfern.operations")

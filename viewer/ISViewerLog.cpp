/*
 * Defines the logging category that its header declares for other sources.
 */
#include "viewer/ISViewerLog.h"

Q_LOGGING_CATEGORY(lcViewer, "hollowfern.viewer")

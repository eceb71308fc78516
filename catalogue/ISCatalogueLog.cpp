/*
 * Defines the log category that the catalogue's warnings go to.
 */
#include "catalogue/ISCatalogueLog.h"

Q_LOGGING_CATEGORY(lcCatalogue, "hollowfern.catalogue")

#pragma once

#include "catalogue/ISPredicate.h"

#include <QString>

// What to fetch: the records of one entity that match the predicate, at most fetchLimit of them
// (0: no limit), in the store's order (the order in which they were inserted).
struct ISFetchRequest
{
    QString entityName;
    ISPredicate predicate;
    int fetchLimit = 0;
    // Streamed fetches only (enumerations): false reads the sealed columns as unset without
    // opening them, for work that needs no name, path or type. Terms on them then match nothing.
    bool opensSealedValues = true;
};

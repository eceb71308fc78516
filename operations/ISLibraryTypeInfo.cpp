/*
 * Looks up a file type's icon by delegating to ISMediaObject.
 */
#include "operations/ISLibraryTypeInfo.h"

#include "catalogue/ISMediaObject.h"

QImage ISLibraryTypeInfo::infoImage(const QString &typeIdentifier)
{
    return ISMediaObject::genericIcon(typeIdentifier);
}

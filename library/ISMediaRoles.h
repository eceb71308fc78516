#pragma once

#include "catalogue/ISMediaObject.h"

#include <QMetaType>
#include <Qt>

// The roles by which a list of media items hands them to the views: the grid, the preview's
// strip and the commands read the whole item from ItemRole.
namespace ISMediaRoles {
enum Role : int
{
    // The ISMediaObject of the row, as a QVariant.
    ItemRole = Qt::UserRole + 1,
};
} // namespace ISMediaRoles

Q_DECLARE_METATYPE(ISMediaObject)

#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class ISManagedObjectContext;
struct ISError;

// How long Recently Deleted keeps a photo, and what is due: a photo whose fileDeletionDate is set
// is out of the library, and leaves the vault once its days are over. The clock can be set for
// tests. Any thread; the queries on the context's thread.
class ISRecentlyDeleted
{
public:
    ISRecentlyDeleted() = delete;

    static constexpr int kKeepDays = 30;

    static QDateTime now();
    // For tests: the time that now() answers; an empty function gives the real clock back.
    static void setClockForTesting(std::function<QDateTime()> clock);

    // Whole days the photo still has (rounded up, so a photo deleted now has 30); 0 once it is
    // due.
    static int daysLeft(const QDateTime &deletionDate);
    // "30 days", "1 day": the grid's text under a deleted photo.
    static QString daysLeftText(const QDateTime &deletionDate);

    // How many photos are in Recently Deleted; -1 when the store could not be read.
    static qint64 count(ISManagedObjectContext *context, ISError *error);
    // The photos whose days are over; false with *error when the store could not be read.
    [[nodiscard]] static bool expiredIDs(ISManagedObjectContext *context, QStringList *ids,
                                         ISError *error);
};

/*
 * Turns a deletion date into days remaining and runs two queries over the photos that have such a
 * date. Both queries let the predicate select the photos and do the rest in a visitor; the due
 * test goes through daysLeft, so the text shown and the list of due photos follow one rounding.
 * The replaceable clock is the only shared state, guarded by a mutex.
 */
#include "catalogue/ISRecentlyDeleted.h"

#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPhotoFile.h"

#include <QMutex>

using namespace Qt::StringLiterals;

namespace {

QMutex clockLock;
std::function<QDateTime()> testClock;

} // namespace

QDateTime ISRecentlyDeleted::now()
{
    {
        // The lock is held while the test clock runs, so that function must not call now() or
        // setClockForTesting itself.
        const QMutexLocker locker(&clockLock);
        if (testClock)
            return testClock();
    }
    return QDateTime::currentDateTimeUtc();
}

void ISRecentlyDeleted::setClockForTesting(std::function<QDateTime()> clock)
{
    const QMutexLocker locker(&clockLock);
    testClock = std::move(clock);
}

int ISRecentlyDeleted::daysLeft(const QDateTime &deletionDate)
{
    // Without a valid date the photo gets the full term, so it is never listed as due.
    if (!deletionDate.isValid())
        return kKeepDays;
    const qint64 leftMs =
        deletionDate.addDays(kKeepDays).toMSecsSinceEpoch() - now().toMSecsSinceEpoch();
    if (leftMs <= 0)
        return 0;
    constexpr qint64 kDayMs = 86'400'000;
    // Rounds up: 1 ms left gives (1 + 86399999) / 86400000 = 1, so 0 means due and nothing else.
    // The cap holds a date in the future, as after the clock was set back, at 30.
    return int(std::min<qint64>((leftMs + kDayMs - 1) / kDayMs, kKeepDays));
}

QString ISRecentlyDeleted::daysLeftText(const QDateTime &deletionDate)
{
    const int days = daysLeft(deletionDate);
    return qtTrId("IDS_DAYS_LEFT", days);
}

qint64 ISRecentlyDeleted::count(ISManagedObjectContext *context, ISError *error)
{
    qint64 found = 0;
    if (!context || !context->enumerate<ISPhotoFile>(
                        [&found](const ISPhotoFile &) {
                            ++found;
                            return true;
                        },
                        ISPredicate::isSet(u"fileDeletionDate"_s), error))
        return -1;
    return found;
}

bool ISRecentlyDeleted::expiredIDs(ISManagedObjectContext *context, QStringList *ids,
                                   ISError *error)
{
    // Cleared first, so the list holds nothing from an earlier call; after a failure it may be
    // incomplete.
    ids->clear();
    return context && context->enumerate<ISPhotoFile>(
                          [ids](const ISPhotoFile &photo) {
                              if (daysLeft(photo.fileDeletionDate()) == 0)
                                  ids->append(photo.fileID());
                              return true;
                          },
                          ISPredicate::isSet(u"fileDeletionDate"_s), error);
}

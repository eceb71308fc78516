#include "platform/ISDateFormatter.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/uloc.h>

#include <memory>
#include <vector>

namespace {

static_assert(sizeof(UChar) == sizeof(QChar));

struct FormatCloser
{
    void operator()(UDateFormat *format) const { udat_close(format); }
};

struct CalendarCloser
{
    void operator()(UCalendar *calendar) const { ucal_close(calendar); }
};

// The text of one local day, valid for the moments [start, end) in milliseconds since the epoch.
struct DayText
{
    qint64 start;
    qint64 end;
    QString text;
};

constexpr qint64 kDayMs = 86'400'000;
constexpr qsizetype kMaximumCachedDays = 4096;

struct ThreadFormatter
{
    std::unique_ptr<UDateFormat, FormatCloser> format;
    // A copy of the formatter's calendar, for the bounds of its days.
    std::unique_ptr<UCalendar, CalendarCloser> calendar;
    QLocale locale{QLocale::c()};
    bool made = false;
    // Batches open on this thread: the locale is not looked up meanwhile.
    int batches = 0;
    // A library has many photos per day, and formatting is the costly part of building 100,000
    // media items: keep the texts of recent days, found by the UTC days their local day
    // overlaps.
    std::vector<DayText> days;
    QHash<qint64, QList<qsizetype>> daysByUtcDay;

    void clearDays()
    {
        days.clear();
        daysByUtcDay.clear();
    }
    const QString *cachedText(qint64 ms) const
    {
        const auto found = daysByUtcDay.constFind(floorDay(ms));
        if (found == daysByUtcDay.cend())
            return nullptr;
        for (const qsizetype index : *found) {
            const DayText &day = days[size_t(index)];
            if (day.start <= ms && ms < day.end)
                return &day.text;
        }
        return nullptr;
    }
    void remember(qint64 ms, const QString &text)
    {
        // The day's bounds as the formatter's own calendar sees them: the zone the texts are made
        // in, and no process-wide lock (the C library's local time takes one, which threads
        // formatting many dates at once would queue on).
        UErrorCode status = U_ZERO_ERROR;
        if (!calendar && format)
            calendar.reset(ucal_clone(udat_getCalendar(format.get()), &status));
        if (!calendar || U_FAILURE(status))
            return;
        ucal_setMillis(calendar.get(), UDate(ms), &status);
        for (const UCalendarDateFields field :
             {UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND, UCAL_MILLISECOND})
            ucal_set(calendar.get(), field, 0);
        const qint64 start = qint64(ucal_getMillis(calendar.get(), &status));
        ucal_add(calendar.get(), UCAL_DATE, 1, &status);
        const qint64 end = qint64(ucal_getMillis(calendar.get(), &status));
        if (U_FAILURE(status) || !(start <= ms && ms < end))
            return; // a day that local-time rules make odd; not worth caching
        if (qsizetype(days.size()) >= kMaximumCachedDays)
            clearDays();
        const qsizetype index = qsizetype(days.size());
        days.push_back({start, end, text});
        for (qint64 utcDay = floorDay(start); utcDay <= floorDay(end - 1); ++utcDay)
            daysByUtcDay[utcDay].append(index);
    }
    static qint64 floorDay(qint64 ms) { return ms >= 0 ? ms / kDayMs : -((-ms - 1) / kDayMs) - 1; }
};

ThreadFormatter &threadFormatter()
{
    thread_local ThreadFormatter cached;
    return cached;
}

UDateFormat *mediumFormatter()
{
    ThreadFormatter &cached = threadFormatter();
    if (cached.made && cached.batches > 0)
        return cached.format.get();
    const QLocale current;
    if (cached.made && cached.locale == current)
        return cached.format.get();

    cached.calendar.reset();
    cached.format.reset();
    cached.clearDays();
    cached.locale = current;
    cached.made = true;

    // ICU takes its own locale identifiers; convert from the language tag so that scripts
    // ("zh-Hant-TW") survive.
    const QByteArray tag = current.bcp47Name().toLatin1();
    char localeID[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_forLanguageTag(tag.constData(), localeID, sizeof localeID, nullptr, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        localeID[0] = '\0'; // ICU's default locale

    status = U_ZERO_ERROR;
    UDateFormat *format =
        udat_open(UDAT_NONE, UDAT_MEDIUM, localeID, nullptr, 0, nullptr, 0, &status);
    if (U_SUCCESS(status))
        cached.format.reset(format);
    else if (format)
        udat_close(format);
    return cached.format.get();
}

} // namespace

ISDateFormatter::Batch::Batch()
{
    mediumFormatter();
    ++threadFormatter().batches;
}

ISDateFormatter::Batch::~Batch()
{
    --threadFormatter().batches;
}

QString ISDateFormatter::mediumDateString(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    UDateFormat *format = mediumFormatter();
    if (!format)
        return QLocale().toString(dateTime.toLocalTime().date(), QLocale::ShortFormat);

    const qint64 ms = dateTime.toMSecsSinceEpoch();
    if (const QString *cached = threadFormatter().cachedText(ms))
        return *cached;
    const UDate date = UDate(ms);
    QString text(48, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = udat_format(format, date, reinterpret_cast<UChar *>(text.data()),
                                 int32_t(text.size()), nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        text.resize(length);
        status = U_ZERO_ERROR;
        length = udat_format(format, date, reinterpret_cast<UChar *>(text.data()),
                             int32_t(text.size()), nullptr, &status);
    }
    if (U_FAILURE(status))
        return QLocale().toString(dateTime.toLocalTime().date(), QLocale::ShortFormat);
    text.resize(length);
    threadFormatter().remember(ms, text);
    return text;
}

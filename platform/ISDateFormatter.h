#pragma once

#include <QDateTime>
#include <QString>

// Date texts in the user's locale, made by ICU's date formatter. Each thread keeps its own
// formatter (made on first use and again when the application's default locale changes), so
// loaders on background threads can format many dates cheaply and without locking.
//
// Stateless to callers; every function may be called from any thread.
class ISDateFormatter
{
public:
    ISDateFormatter() = delete;

    // While one lives on a thread, that thread's date texts keep the default locale as it was
    // when the first one was made, instead of looking it up for every date (a lookup takes a
    // lock that threads formatting many dates at once would queue on). For a batch of dates.
    class Batch
    {
    public:
        Batch();
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
    };

    // The date alone in the locale's medium style ("Jan 5, 2024", "05.01.2024", "5 janv. 2024"),
    // in the local time zone. Null for an invalid date time.
    static QString mediumDateString(const QDateTime &dateTime);
};

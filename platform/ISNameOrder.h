#pragma once

#include <QString>

// The order of names that people expect: the locale's collation (ICU), with runs of digits
// compared as numbers, so that "photo_2" comes before "photo_10", "é" beside "e" and "A1" beside
// "a1". Names that collate alike (a leading zero, another normal form) are then told apart by
// their characters, so the order is total.
//
// The collator is made once, for the default locale at first use. Any thread.
class ISNameOrder
{
public:
    ISNameOrder() = delete;

    // A text whose UTF-16 units compare (QString::compare, or unit by unit) as the name orders;
    // it holds no U+0000. Made once per name, so that sorting many names compares units only.
    static QString sortKey(const QString &name);
    // Negative, zero or positive as `a` orders before, with or after `b`.
    static int compare(const QString &a, const QString &b);
};

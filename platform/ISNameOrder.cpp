#include "platform/ISNameOrder.h"

#include <QByteArray>
#include <QLocale>

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <memory>

namespace {

static_assert(sizeof(UChar) == sizeof(QChar));

struct CollatorCloser
{
    void operator()(UCollator *collator) const { ucol_close(collator); }
};

// Collating is const on an opened collator, so threads share one.
const UCollator *collator()
{
    static const std::unique_ptr<UCollator, CollatorCloser> shared = [] {
        const QByteArray tag = QLocale().bcp47Name().toLatin1();
        char localeID[ULOC_FULLNAME_CAPACITY] = {};
        UErrorCode status = U_ZERO_ERROR;
        uloc_forLanguageTag(tag.constData(), localeID, sizeof localeID, nullptr, &status);
        if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
            localeID[0] = '\0'; // the root collation
        status = U_ZERO_ERROR;
        std::unique_ptr<UCollator, CollatorCloser> made(ucol_open(localeID, &status));
        if (U_FAILURE(status))
            made.reset();
        if (made)
            ucol_setAttribute(made.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        return made;
    }();
    return shared.get();
}

} // namespace

QString ISNameOrder::sortKey(const QString &name)
{
    const QString composed = name.normalized(QString::NormalizationForm_C);
    const UCollator *order = collator();
    QByteArray bytes;
    if (order) {
        const auto *text = reinterpret_cast<const UChar *>(composed.utf16());
        const int32_t length = int32_t(composed.size());
        uint8_t stackKey[256];
        int32_t size = ucol_getSortKey(order, text, length, stackKey, sizeof stackKey);
        if (size > int32_t(sizeof stackKey)) {
            bytes.resize(size);
            size = ucol_getSortKey(order, text, length, reinterpret_cast<uint8_t *>(bytes.data()),
                                   size);
        } else {
            bytes = QByteArray(reinterpret_cast<const char *>(stackKey), size);
        }
        // The key ends with a zero byte, and holds no other.
        if (size > 0 && bytes.size() >= size)
            bytes.truncate(size - 1);
        else
            bytes.clear();
    }
    // Two key bytes per unit: no unit is below 0x0100, so the separator 0x0001 makes a shorter
    // key order first, and the name after it decides between equal keys.
    QString key((bytes.size() + 1) / 2 + 1 + composed.size(), Qt::Uninitialized);
    QChar *out = key.data();
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        const auto high = uchar(bytes.at(i));
        const auto low = i + 1 < bytes.size() ? uchar(bytes.at(i + 1)) : uchar(0);
        *out++ = QChar(char16_t(high << 8 | low));
    }
    *out++ = QChar(char16_t(1));
    std::copy(composed.cbegin(), composed.cend(), out);
    return key;
}

int ISNameOrder::compare(const QString &a, const QString &b)
{
    return sortKey(a).compare(sortKey(b));
}

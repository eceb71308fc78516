/*
 * Turns a password into an estimate for the user: entropy bits from zxcvbn, then an average
 * cracking time, then a level and a line of text. The level and the text are each picked from that
 * one time by ascending limits, and the colour follows from the level alone. Nothing is kept
 * between calls.
 */
#include "platform/ISPasswordStrength.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <zxcvbn.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kMinute = 60;
constexpr double kHour = 60 * kMinute;
constexpr double kDay = 24 * kHour;
constexpr double kMonth = 30 * kDay;
constexpr double kYear = 365 * kDay;
constexpr double kCentury = 100 * kYear;

// The bytes are this function's own copy, never shared.
void wipe(QByteArray &bytes)
{
    // A plain memset before the buffer is freed could be optimised away. On a shared array data()
    // would detach, and only the new copy would be wiped.
    OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

} // namespace

ISPasswordStrength::Estimate ISPasswordStrength::estimate(const QString &password,
                                                          const QStringList &knownWords)
{
    // An empty password keeps the defaults: 0 bits, VeryWeak, no text.
    Estimate result;
    if (password.isEmpty())
        return result;
    QByteArray bytes = password.toUtf8();
    std::vector<QByteArray> words;
    std::vector<const char *> dictionary;
    for (const QString &word : knownWords)
        if (!word.isEmpty())
            words.push_back(word.toUtf8());
    // These pointers borrow from words, which must stay unchanged until ZxcvbnMatch returns.
    for (const QByteArray &word : words)
        dictionary.push_back(word.constData());
    // The null pointer ends the list.
    dictionary.push_back(nullptr);
    result.bits = ZxcvbnMatch(bytes.constData(), dictionary.data(), nullptr);
    wipe(bytes);
    // On average half the guesses find it.
    result.seconds = std::exp2(std::max(0.0, result.bits - 1)) / kGuessesPerSecond;
    // For example, 30 bits give 2^29 / 10000, about 53687 seconds or 15 hours: Weak, with the
    // hours text.
    result.level = levelForSeconds(result.seconds);
    result.text = textForSeconds(result.seconds);
    return result;
}

ISPasswordStrength::Level ISPasswordStrength::levelForSeconds(double seconds)
{
    // Limits are exclusive: exactly 3600 seconds is already Weak.
    if (seconds < kHour)
        return VeryWeak;
    if (seconds < kMonth)
        return Weak;
    if (seconds < kYear)
        return Fair;
    if (seconds < kCentury)
        return Strong;
    return VeryStrong;
}

QString ISPasswordStrength::textForSeconds(double seconds)
{
    // Shares the level limits, adding minute and day, so text and level agree.
    if (seconds < kMinute)
        return qtTrId("IDS_PASSWORD_STRENGTH_SECONDS");
    if (seconds < kHour)
        return qtTrId("IDS_PASSWORD_STRENGTH_MINUTES");
    if (seconds < kDay)
        return qtTrId("IDS_PASSWORD_STRENGTH_HOURS");
    if (seconds < kMonth)
        return qtTrId("IDS_PASSWORD_STRENGTH_DAYS");
    if (seconds < kYear)
        return qtTrId("IDS_PASSWORD_STRENGTH_MONTHS");
    if (seconds < kCentury)
        return qtTrId("IDS_PASSWORD_STRENGTH_YEARS");
    return qtTrId("IDS_PASSWORD_STRENGTH_CENTURIES");
}

QColor ISPasswordStrength::colour(Level level)
{
    switch (level) {
    case VeryWeak:
        return QColor(0xd9, 0x3a, 0x2b);
    case Weak:
        return QColor(0xe8, 0x83, 0x1f);
    case Fair:
        return QColor(0xe3, 0xc0, 0x1c);
    case Strong:
        return QColor(0x8b, 0xc3, 0x4a);
    case VeryStrong:
        break;
    }
    // VeryStrong, and a value outside the enum, end here.
    return QColor(0x2e, 0xa0, 0x43);
}

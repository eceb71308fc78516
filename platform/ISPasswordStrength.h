#pragma once

#include <QColor>
#include <QString>

// How long a password would hold out against someone who has a copy of the vault's files and
// tries passwords on their own computers, from zxcvbn's estimate of its entropy (the guesses it
// takes: dictionary words, names, dates, keyboard patterns and repeats count for little). The
// rate assumed is that of a slow, salted key derivation attacked with many processors: ten
// thousand guesses a second. Only an estimate for the user: nothing is refused for it. Any
// thread; the password's bytes are wiped once estimated.
class ISPasswordStrength
{
public:
    enum Level
    {
        VeryWeak,  // seconds or minutes
        Weak,      // hours or days
        Fair,      // months
        Strong,    // years
        VeryStrong // centuries
    };
    static constexpr double kGuessesPerSecond = 1e4;

    struct Estimate
    {
        double bits = 0;
        double seconds = 0; // to find it, on average
        Level level = VeryWeak;
        // A line for the user: how long it would take ("can be guessed in minutes by someone
        // with a copy of your disk"); empty for an empty password.
        QString text;
    };

    // Words that make a password weaker when it contains them (the login name, the
    // application's name) count as known to the attacker.
    static Estimate estimate(const QString &password, const QStringList &knownWords = {});
    // The level and line for an average time to find a password.
    static Level levelForSeconds(double seconds);
    static QString textForSeconds(double seconds);
    // The bar's colour for a level: red, orange, yellow, light green, green.
    static QColor colour(Level level);
};

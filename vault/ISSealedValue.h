#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// One sealed value of the catalogue: libsodium's crypto_aead_xchacha20poly1305_ietf under the
// vault key's catalogue subkey. A sealed value is one blob:
//   version  one byte, kVersion
//   nonce    24 random bytes, new for every value sealed
//   sealed   the value's UTF-8 bytes sealed, followed by their 16-byte tag
// The additional data is the version byte, the table, the column and the record's identifier, so a
// value moved to another row, column or table does not open. Stateless; any thread.
class ISSealedValue
{
public:
    static constexpr quint8 kVersion = 1;
    static constexpr qsizetype kKeyLength = 32;

    // Where a value is stored; bound into its seal.
    struct Place
    {
        QString table;
        QString column;
        QString recordID;
    };

    // The blob of the value; none for a key of another length or when libsodium fails.
    static std::optional<QByteArray> seal(const QString &value, const Place &place,
                                          QByteArrayView key);
    // The value the blob holds; none with the reason (too short, an unknown version, sealed for
    // another place or key, or changed) otherwise.
    [[nodiscard]] static std::optional<QString> open(QByteArrayView blob, const Place &place,
                                                     QByteArrayView key, QString *error);
    // What sealing adds to a value's bytes.
    static qsizetype overhead();
};

#pragma once

#include <QByteArray>
#include <QVariantMap>

#include <optional>

// Property lists as Qt values, over libplist. Reads every encoding the library recognises
// (binary, XML) and writes the binary one. Stateless; any thread may call it.
//
// Value mapping: string <-> QString, data <-> QByteArray, integer <-> qint64 (also written from
// the other integer types), boolean <-> bool, real <-> double, date <-> QDateTime (UTC),
// dictionary <-> QVariantMap, array <-> QVariantList (also written from QStringList).
class ISPropertyList
{
public:
    // The root dictionary of the property list in the bytes; none when the bytes are not a
    // property list or its root is not a dictionary.
    static std::optional<QVariantMap> parse(const QByteArray &data);
    // The map as a binary property list (begins with "bplist00"); none when a value has a type
    // that a property list cannot hold.
    static std::optional<QByteArray> binaryData(const QVariantMap &map);
};

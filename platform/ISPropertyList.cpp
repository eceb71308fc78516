/*
 * Converts between libplist node trees and Qt values with recursive functions, toMap() and
 * toVariant() for reading, fromMap(), fromList() and fromVariant() for writing. parse() has the
 * library build a tree, copies it out and frees it; binaryData() builds a tree, has it encoded and
 * copies the bytes. One value that cannot be converted fails the whole call, so a caller gets no
 * partial result. Depth is 0 at the root and grows by one per level.
 */
#include "platform/ISPropertyList.h"

#include <QDateTime>
#include <QStringList>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace {

// Frees a node with everything below it, so a PlistPtr may hold only a root or a node not yet put
// in a container.
struct PlistFree
{
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

struct MallocFree
{
    void operator()(void *p) const { std::free(p); }
};

// Deeper nesting than this is refused rather than risking the stack.
constexpr int kMaxDepth = 256;

// Dates in property lists count seconds from 2001-01-01 00:00:00 UTC.
const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

std::optional<QVariant> toVariant(plist_t node, int depth);

std::optional<QVariantMap> toMap(plist_t dict, int depth)
{
    QVariantMap map;
    plist_dict_iter rawIter = nullptr;
    plist_dict_new_iter(dict, &rawIter);
    if (!rawIter)
        return std::nullopt;
    const std::unique_ptr<void, MallocFree> iter(rawIter);
    for (;;) {
        char *rawKey = nullptr;
        plist_t value = nullptr;
        // The key is a copy to be freed each round, while the value still belongs to the
        // dictionary. A null value marks the end, so an empty dictionary leaves the loop at once
        // and gives an empty map.
        plist_dict_next_item(dict, rawIter, &rawKey, &value);
        const std::unique_ptr<char, MallocFree> key(rawKey);
        if (!value)
            break;
        if (!key)
            return std::nullopt;
        const std::optional<QVariant> converted = toVariant(value, depth + 1);
        if (!converted)
            return std::nullopt;
        map.insert(QString::fromUtf8(key.get()), *converted);
    }
    return map;
}

std::optional<QVariant> toVariant(plist_t node, int depth)
{
    // The root's values are at depth 1, so a value at depth 256 still passes and one at 257 fails
    // the whole parse.
    if (depth > kMaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The bits are taken as signed: 2^64 - 1 comes out as -1, which is how fromVariant()
        // stores -1.
        return QVariant(static_cast<qint64>(value));
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return QVariant(static_cast<qint64>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        // The text stays the node's and is copied below, since parse() frees the tree before its
        // caller sees the result.
        const char *text = plist_get_string_ptr(node, &length);
        if (!text)
            return QVariant(QString());
        return QVariant(QString::fromUtf8(text, static_cast<qsizetype>(length)));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        return QVariant(bytes ? QByteArray(bytes, static_cast<qsizetype>(length)) : QByteArray());
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Milliseconds are the finest step kept: 1 second and 500900 microseconds give 1000 + 500
        // = 1500 ms after the reference date.
        return QVariant(referenceDate().addMSecs(qint64(seconds) * 1000 + microseconds / 1000));
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i) {
            const std::optional<QVariant> item =
                toVariant(plist_array_get_item(node, i), depth + 1);
            if (!item)
                return std::nullopt;
            list.append(*item);
        }
        return QVariant(list);
    }
    case PLIST_DICT: {
        // Passes depth unchanged, as toMap() adds one for its values; adding it here too would
        // count each dictionary twice.
        const std::optional<QVariantMap> map = toMap(node, depth);
        if (!map)
            return std::nullopt;
        return QVariant(*map);
    }
    case PLIST_NONE:
        break;
    }
    return std::nullopt;
}

PlistPtr fromVariant(const QVariant &value, int depth);

// Null means that a value could not be converted; leaving early also frees dict with the items
// already put in.
PlistPtr fromMap(const QVariantMap &map, int depth)
{
    PlistPtr dict(plist_new_dict());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        PlistPtr item = fromVariant(it.value(), depth + 1);
        if (!item)
            return nullptr;
        // The dictionary takes ownership of the item.
        plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), item.release());
    }
    return dict;
}

PlistPtr fromList(const QVariantList &list, int depth)
{
    PlistPtr array(plist_new_array());
    for (const QVariant &value : list) {
        PlistPtr item = fromVariant(value, depth + 1);
        if (!item)
            return nullptr;
        plist_array_append_item(array.get(), item.release());
    }
    return array;
}

PlistPtr fromVariant(const QVariant &value, int depth)
{
    if (depth > kMaxDepth)
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::QString:
        return PlistPtr(plist_new_string(value.toString().toUtf8().constData()));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return PlistPtr(plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size())));
    }
    case QMetaType::Bool:
        return PlistPtr(plist_new_bool(value.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return PlistPtr(plist_new_uint(static_cast<uint64_t>(value.toLongLong())));
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Kept apart from the signed types so that values from 2^63 up reach the library
        // unchanged.
        return PlistPtr(plist_new_uint(static_cast<uint64_t>(value.toULongLong())));
    case QMetaType::Double:
    case QMetaType::Float:
        return PlistPtr(plist_new_real(value.toDouble()));
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return nullptr;
        const qint64 msecs = referenceDate().msecsTo(date);
        const qint64 seconds = msecs / 1000;
        // The library takes 32-bit seconds, about 68 years either way from 2001. The check must
        // come before the casts below, which would change a larger value.
        if (seconds < std::numeric_limits<int32_t>::min() ||
            seconds > std::numeric_limits<int32_t>::max())
            return nullptr;
        // Division and remainder both round towards zero, so the two parts never have opposite
        // signs: -1500 ms gives -1 second and -500000 microseconds, together -1.5 seconds.
        return PlistPtr(plist_new_date(static_cast<int32_t>(seconds),
                                       static_cast<int32_t>((msecs % 1000) * 1000)));
    }
    case QMetaType::QVariantMap:
        return fromMap(value.toMap(), depth);
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return fromList(value.toList(), depth);
    default:
        return nullptr;
    }
}

} // namespace

std::optional<QVariantMap> ISPropertyList::parse(const QByteArray &data)
{
    if (data.isEmpty() || data.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return std::nullopt;
    plist_t rawRoot = nullptr;
    // The outcome is read from rawRoot, which stays null when the bytes cannot be parsed.
    plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &rawRoot);
    const PlistPtr root(rawRoot);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return std::nullopt;
    return toMap(root.get(), 0);
}

std::optional<QByteArray> ISPropertyList::binaryData(const QVariantMap &map)
{
    const PlistPtr root = fromMap(map, 0);
    if (!root)
        return std::nullopt;
    char *rawBytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &rawBytes, &length);
    // The buffer must go back through the library's own function; the returned array is copied
    // from it before that happens.
    const std::unique_ptr<char, decltype(&plist_to_bin_free)> bytes(rawBytes, &plist_to_bin_free);
    if (!bytes || length == 0)
        return std::nullopt;
    return QByteArray(bytes.get(), static_cast<qsizetype>(length));
}

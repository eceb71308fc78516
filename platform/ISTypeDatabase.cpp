/*
 * Translates between MIME types and the identifiers the catalogue stores, and tells whether one
 * identifier conforms to another. A MIME type is looked up in a fixed table first; outside it, an
 * identifier is built from the MIME name and can be taken apart again later. Conformance is a
 * depth-limited recursion that climbs table parents for types with a row and MIME database parents
 * for the others, crossing into the table where a parent has a row. The table is constant, and no
 * state is kept between calls.
 */
#include "platform/ISTypeDatabase.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// One row of the table; an unused slot in conformsTo stays an empty view, which conformsAt()
// skips.
struct TypeEntry
{
    QLatin1StringView identifier;
    // Canonical MIME type name, or empty for an abstract type.
    QLatin1StringView mimeType;
    // Identifiers this type directly conforms to.
    std::array<QLatin1StringView, 2> conformsTo;
};

constexpr auto kImage = "public.image"_L1;
constexpr auto kCameraRaw = "public.camera-raw-image"_L1;
// Both the MIME name of the camera raw row and the ancestor conformsAt() tests for raw formats
// without a row.
constexpr auto kDcrawMime = "image/x-dcraw"_L1;

// Stored in the catalogue: change no row, only add new ones.
constexpr TypeEntry kTypes[] = {
    {kImage, {}, {}},
    {kCameraRaw, kDcrawMime, {kImage}},
    {"public.jpeg"_L1, "image/jpeg"_L1, {kImage}},
    {"public.png"_L1, "image/png"_L1, {kImage}},
    {"public.tiff"_L1, "image/tiff"_L1, {kImage}},
    {"public.jpeg-2000"_L1, "image/jp2"_L1, {kImage}},
    {"com.compuserve.gif"_L1, "image/gif"_L1, {kImage}},
    {"com.apple.icns"_L1, "image/x-icns"_L1, {kImage}},
    {"com.microsoft.bmp"_L1, "image/bmp"_L1, {kImage}},
    {"com.microsoft.ico"_L1, "image/vnd.microsoft.icon"_L1, {kImage}},
    {"public.svg-image"_L1, "image/svg+xml"_L1, {kImage}},
    {"com.truevision.tga-image"_L1, "image/x-tga"_L1, {kImage}},
    {"com.ilm.openexr-image"_L1, "image/x-exr"_L1, {kImage}},
    {"com.adobe.illustrator.ai-image"_L1, "application/illustrator"_L1, {kImage}},
    {"com.adobe.photoshop-image"_L1, "image/vnd.adobe.photoshop"_L1, {kImage}},
    {"org.webmproject.webp"_L1, "image/webp"_L1, {kImage}},
    {"public.heif"_L1, "image/heif"_L1, {kImage}},
    {"public.avif"_L1, "image/avif"_L1, {kImage}},
    {"public.jpeg-xl"_L1, "image/jxl"_L1, {kImage}},
    {"com.adobe.raw-image"_L1, "image/x-adobe-dng"_L1, {kCameraRaw}},
    {"com.canon.crw-raw-image"_L1, "image/x-canon-crw"_L1, {kCameraRaw}},
    {"com.canon.cr2-raw-image"_L1, "image/x-canon-cr2"_L1, {kCameraRaw}},
    {"com.canon.cr3-raw-image"_L1, "image/x-canon-cr3"_L1, {kCameraRaw}},
    {"com.fuji.raw-image"_L1, "image/x-fuji-raf"_L1, {kCameraRaw}},
    {"com.kodak.raw-image"_L1, "image/x-kodak-dcr"_L1, {kCameraRaw}},
    {"com.kodak.k25-raw-image"_L1, "image/x-kodak-k25"_L1, {kCameraRaw}},
    {"com.kodak.kdc-raw-image"_L1, "image/x-kodak-kdc"_L1, {kCameraRaw}},
    {"com.konicaminolta.raw-image"_L1, "image/x-minolta-mrw"_L1, {kCameraRaw}},
    {"com.nikon.raw-image"_L1, "image/x-nikon-nef"_L1, {kCameraRaw}},
    {"com.nikon.nrw-raw-image"_L1, "image/x-nikon-nrw"_L1, {kCameraRaw}},
    {"com.olympus.raw-image"_L1, "image/x-olympus-orf"_L1, {kCameraRaw}},
    {"com.panasonic.raw-image"_L1, "image/x-panasonic-rw"_L1, {kCameraRaw}},
    {"com.panasonic.rw2-raw-image"_L1, "image/x-panasonic-rw2"_L1, {kCameraRaw}},
    {"com.pentax.raw-image"_L1, "image/x-pentax-pef"_L1, {kCameraRaw}},
    {"com.sigma.raw-image"_L1, "image/x-sigma-x3f"_L1, {kCameraRaw}},
    {"com.sony.raw-image"_L1, "image/x-sony-srf"_L1, {kCameraRaw}},
    {"com.sony.sr2-raw-image"_L1, "image/x-sony-sr2"_L1, {kCameraRaw}},
    {"com.sony.arw-raw-image"_L1, "image/x-sony-arw"_L1, {kCameraRaw}},
    {"public.folder"_L1, "inode/directory"_L1, {}},
    {"public.text"_L1, {}, {}},
    {"public.plain-text"_L1, "text/plain"_L1, {"public.text"_L1}},
    {"com.adobe.pdf"_L1, "application/pdf"_L1, {}},
};

// Deeper than any MIME or table chain; only guards against a cycle in a broken database.
constexpr int kMaxDepth = 16;

const TypeEntry *entryForIdentifier(QStringView identifier)
{
    for (const TypeEntry &entry : kTypes) {
        if (entry.identifier == identifier)
            return &entry;
    }
    return nullptr;
}

// Compares each row with the canonical name and the aliases, so a row still matches when the
// installed database lists its name only as an alias. The first match in table order wins.
const TypeEntry *entryForMimeType(const QMimeType &mimeType)
{
    const QString name = mimeType.name();
    const QStringList aliases = mimeType.aliases();
    for (const TypeEntry &entry : kTypes) {
        if (entry.mimeType.isEmpty())
            continue;
        if (entry.mimeType == name || aliases.contains(entry.mimeType))
            return &entry;
    }
    return nullptr;
}

// Reverses typeIdentifierForMimeType(): "org.freedesktop.mime.image.x-foo" loses its prefix, the
// dot at index 5 splits "image.x-foo", and "image/x-foo" is looked up. Invalid for another prefix,
// a malformed rest or a name the database lacks.
QMimeType mimeTypeForDynamicIdentifier(QStringView identifier)
{
    const QString prefix = ISTypeDatabase::dynamicPrefix();
    if (!identifier.startsWith(prefix))
        return {};
    const QStringView rest = identifier.mid(prefix.size());
    // Top-level MIME types have no dot, so the first dot separates type and subtype.
    const qsizetype dot = rest.indexOf(u'.');
    // Refuses a missing dot (-1), an empty top-level type and an empty subtype.
    if (dot <= 0 || dot == rest.size() - 1)
        return {};
    const QString name = rest.left(dot).toString() + u'/' + rest.mid(dot + 1).toString();
    return QMimeDatabase().mimeTypeForName(name);
}

// Depth-first search upwards from type. Equality is tested before the limit, so a match at depth
// 16 still counts.
bool conformsAt(const QString &type, const QString &target, int depth)
{
    if (type == target)
        return true;
    if (depth >= kMaxDepth)
        return false;
    if (const TypeEntry *entry = entryForIdentifier(type)) {
        for (const QLatin1StringView parent : entry->conformsTo) {
            if (!parent.isEmpty() && conformsAt(QString(parent), target, depth + 1))
                return true;
        }
        // The table has the last word on its own types: their MIME parents are not consulted, so a
        // raw format with a TIFF parent in the database does not conform to public.tiff.
        return false;
    }
    const QMimeType mimeType = mimeTypeForDynamicIdentifier(type);
    if (!mimeType.isValid()) {
        // A type the database no longer knows still names its top-level MIME type.
        const bool isImage = type.startsWith(ISTypeDatabase::dynamicPrefix() + u"image."_s);
        return isImage && conformsAt(kImage, target, depth + 1);
    }
    // An identifier made under an older database whose type has an entry by now.
    if (const TypeEntry *entry = entryForMimeType(mimeType))
        return conformsAt(QString(entry->identifier), target, depth + 1);
    // Must come before the parent walk and return either way, or a raw format without a row could
    // reach a TIFF parent.
    if (mimeType.inherits(kDcrawMime))
        return conformsAt(kCameraRaw, target, depth + 1);
    if (mimeType.name().startsWith(u"image/"_s) && conformsAt(kImage, target, depth + 1))
        return true;
    const QStringList parents = mimeType.parentMimeTypes();
    for (const QString &parent : parents) {
        // A parent without a row gets a built identifier, so the climb goes on through it; an
        // unknown or default parent gives an empty one and is skipped.
        const QString parentType = ISTypeDatabase::typeIdentifierForMimeName(parent);
        if (!parentType.isEmpty() && conformsAt(parentType, target, depth + 1))
            return true;
    }
    return false;
}

} // namespace

QString ISTypeDatabase::dynamicPrefix()
{
    return u"org.freedesktop.mime."_s;
}

QString ISTypeDatabase::typeIdentifierForFile(const QString &path)
{
    const QFileInfo info(path);
    // Checked first because a lookup by name could still give a type for a path that does not
    // exist.
    if (path.isEmpty() || !info.exists())
        return {};
    return typeIdentifierForMimeType(QMimeDatabase().mimeTypeForFile(info));
}

QString ISTypeDatabase::typeIdentifierForMimeType(const QMimeType &mimeType)
{
    if (!mimeType.isValid() || mimeType.isDefault())
        return {};
    if (const TypeEntry *entry = entryForMimeType(mimeType))
        return entry->identifier;
    const QString name = mimeType.name();
    const qsizetype slash = name.indexOf(u'/');
    if (slash <= 0)
        return {};
    // "image/x-foo" has its slash at 5 and becomes "org.freedesktop.mime.image.x-foo".
    // mimeTypeForDynamicIdentifier() relies on this exact form.
    return dynamicPrefix() + name.left(slash) + u'.' + name.mid(slash + 1);
}

QString ISTypeDatabase::typeIdentifierForMimeName(const QString &mimeName)
{
    return typeIdentifierForMimeType(QMimeDatabase().mimeTypeForName(mimeName));
}

QString ISTypeDatabase::mimeNameForTypeIdentifier(const QString &typeIdentifier)
{
    if (const TypeEntry *entry = entryForIdentifier(typeIdentifier)) {
        if (entry->mimeType.isEmpty())
            return {};
        // The installed database may know the type under a newer canonical name.
        const QMimeType mimeType = QMimeDatabase().mimeTypeForName(entry->mimeType);
        // Falls back to the table's own name when the installed database does not know the type.
        return mimeType.isValid() ? mimeType.name() : QString(entry->mimeType);
    }
    const QMimeType mimeType = mimeTypeForDynamicIdentifier(typeIdentifier);
    return mimeType.isValid() ? mimeType.name() : QString();
}

bool ISTypeDatabase::conformsTo(const QString &typeIdentifier, const QString &target)
{
    // Without this, two empty identifiers would compare equal in conformsAt() and count as
    // conforming.
    if (typeIdentifier.isEmpty() || target.isEmpty())
        return false;
    return conformsAt(typeIdentifier, target, 0);
}

#pragma once

#include <QString>

class QMimeType;

// Uniform type identifiers ("public.jpeg") over the shared MIME database. The identifier of a
// file is what the catalogue stores, so the mapping from MIME types to identifiers is part of
// the store's format: it lives in one table in the source and must only ever grow.
//
// A MIME type found in the table gets the table's identifier. Any other MIME type gets a
// stable identifier made from its name, "org.freedesktop.mime.<type>.<subtype>".
//
// Conformance: a type conforms to itself; a type of the table conforms to what the table
// declares (and, through a chain, to what those conform to); any other type conforms to the
// identifiers of its MIME parent types, and every "image/*" type to "public.image". Camera raw
// formats (MIME types below "image/x-dcraw") conform to "public.camera-raw-image" and not to
// TIFF, although some of them are TIFF containers, so that they are shown and grouped as raw.
//
// Stateless; every function may be called from any thread.
class ISTypeDatabase
{
public:
    // Prefix of the identifiers made for MIME types outside the table.
    static QString dynamicPrefix();

    // The identifier of the file or folder at the path, judged by its name and, when the name
    // does not tell, its contents. Empty when the path does not exist or the type is unknown.
    static QString typeIdentifierForFile(const QString &path);
    // The identifier of a MIME type (by its canonical name or any of its aliases). Empty for an
    // invalid type and for the unknown-data type "application/octet-stream".
    static QString typeIdentifierForMimeType(const QMimeType &mimeType);
    static QString typeIdentifierForMimeName(const QString &mimeName);
    // The MIME type name behind an identifier; empty when it has none (such as "public.image").
    static QString mimeNameForTypeIdentifier(const QString &typeIdentifier);

    // True when `typeIdentifier` is `target` or conforms to it, directly or through a chain.
    static bool conformsTo(const QString &typeIdentifier, const QString &target);
};

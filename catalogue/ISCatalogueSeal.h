#pragma once

#include "vault/ISSealedValue.h"
#include "vault/ISSecretBytes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class ISEntityDescription;
class ISManagedObject;

// The catalogue's sealed values. In a vault with a vault key the columns that say what a photo
// or album is (ISPhotoFile's fileDisplayName, fileOriginalPath and fileUTI, ISAlbum's albumName:
// the attributes marked sealed) hold ISSealedValue blobs, bound to the table, the column and the
// record's identifier (its first attribute, fileID or albumID). Every other column stays plain.
// A value stored as text in a sealed column (an older vault not yet upgraded) is read as it is.
//
// Any thread.
class ISCatalogueSeal
{
public:
    // Whether values of sealed columns are written sealed: the vault has a vault key.
    static bool sealsValues();
    // The catalogue's subkey; none while the vault is locked.
    static std::optional<ISSecretBytes> key();

    // Where the value of a record's attribute is stored.
    static ISSealedValue::Place place(const ISManagedObject &record, int index);
    // The value as a sealed column stores it: a blob for a text, null for null. None when the
    // key is missing or sealing fails.
    static std::optional<QVariant> sealed(const QVariant &value, const ISSealedValue::Place &place,
                                          const std::optional<ISSecretBytes> &key);

    // A blob of a fetched row to open, and what it opened to.
    struct Opening
    {
        QByteArray blob;
        ISSealedValue::Place place;
        std::optional<QString> text;
    };
    // Opens every blob of the list, spread over a thread pool of its own (callable from any
    // pool's thread). A blob that does not
    // open keeps no text and is reported (reportFailure); while the vault is locked none opens.
    static void openAll(QList<Opening> *openings);

    // A sealed value that did not open: logged with its place and the reason (never its bytes),
    // and kept for failures().
    static void reportFailure(const ISSealedValue::Place &place, const QString &reason);
    // The values that did not open since the last clearFailures(), newest last, at most 100: one
    // line each naming the table, the column, the record and the reason.
    static QStringList failures();
    static qint64 failureCount();
    static void clearFailures();
};

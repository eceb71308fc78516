#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ISManagedObjectContext;

// The vault files an import batch is about to write, kept on disk until the records of those
// files are in the store file; and the files of photos being deleted, kept until the files are
// gone after their records. A crash in between leaves the journal behind; when the store is
// opened next, recover() removes the files it names that no record refers to, then the journal.
// Nothing else is ever removed: a vault file goes only because a journal names it.
//
// Journals live in the folder "import-journal" of the vault folder, one file "<UUID>.journal"
// (mode 0600, written atomically) per batch, so that batches running at once never share one.
// The content is UTF-8 text: the line "Hollowfern import journal 1", then one line per file,
// "ISF.package/<name>" or "IST.package/<name>". A journal is read as outside input: every name
// must be a plain file name in one of those two folders.
//
// Stateless. begin() and clear() may be called from any thread; recover() runs on the thread of
// the context it reads through, and only while no import writes into the vault (when the store
// is opened).
class ISImportJournal
{
public:
    static constexpr char16_t kFolderName[] = u"import-journal";
    static constexpr char16_t kPayloadFolder[] = u"ISF.package";
    static constexpr char16_t kThumbnailFolder[] = u"IST.package";

    struct Entry
    {
        QString folder; // kPayloadFolder or kThumbnailFolder
        QString name;   // a plain file name in it
    };

    // Writes a new journal naming the files, given as paths inside the vault folder's payload
    // and thumbnail folders. The journal's path; empty with *error when a path lies anywhere
    // else or the journal cannot be written (with the system's error alone in *reason).
    static QString begin(const QString &vaultFolder, const QStringList &filePaths, QString *error,
                         QString *reason = nullptr);
    // Removes the journal once the records of its files are saved (or none were made). True
    // when it is gone, also when it was gone already.
    [[nodiscard]] static bool clear(const QString &journalPath, QString *error);

    // The content of a journal naming the entries.
    static QByteArray format(const QList<Entry> &entries);
    // The entries of a journal's content; none when it is not a journal. Lines that are not a
    // plain file name in one of the two folders name nothing and are left out.
    static std::optional<QList<Entry>> parse(const QByteArray &content);

    // Deals with every journal left in the vault folder: removes the regular files it names
    // that no record of the context's store refers to (by fileID, filePath or fileThumbnail),
    // then the journal. A journal that cannot be read or parsed, or whose files cannot all be
    // checked and removed, is kept and reported: false with *error (the first failure), after
    // the other journals have been dealt with.
    [[nodiscard]] static bool recover(const QString &vaultFolder, ISManagedObjectContext *context,
                                      QString *error);

private:
    [[nodiscard]] static bool recoverJournal(const QString &vaultFolder, const QString &journalPath,
                                             ISManagedObjectContext *context, QString *error);
};

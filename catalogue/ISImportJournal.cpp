/*
 * Writes, reads and settles the journals that name vault files whose records may not be saved yet.
 * begin() checks the paths and writes them through format(); clear() removes the journal again.
 * recover() walks the journals left over, and recoverJournal() parses each one, asks the catalogue
 * which of the named files are referred to, removes the others and clears the journal last. The
 * checks on folder and name are shared by writing and reading, so an entry that begin() accepts is
 * judged by the same rules when it is parsed.
 */
#include "catalogue/ISImportJournal.h"

#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/MMUtility.h"
#include "platform/ISPrivateFiles.h"
#include "vault/ISFileReference.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

constexpr char kHeader[] = "Hollowfern import journal 1";
// A batch names at most 40 files; anything much larger was not written by an import.
constexpr qint64 kMaxJournalSize = 64 * 1024;

bool isVaultFolder(const QString &folder)
{
    return folder == QStringView(ISImportJournal::kPayloadFolder) ||
           folder == QStringView(ISImportJournal::kThumbnailFolder);
}

// A name that stays inside the folder it is joined to.
bool isPlainName(const QString &name)
{
    // An empty name or a dot name would point at the folder itself or its parent, a separator
    // would lead to another folder, and a null character would end the path early in a system
    // call.
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

QString entryPath(const QString &vaultFolder, const ISImportJournal::Entry &entry)
{
    return vaultFolder + u'/' + entry.folder + u'/' + entry.name;
}

// Returns false so that a caller can report and leave in one statement; error may be null.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

QString ISImportJournal::begin(const QString &vaultFolder, const QStringList &filePaths,
                               QString *error, QString *reason)
{
    if (vaultFolder.isEmpty()) {
        fail(error, u"No vault folder for the import journal"_s);
        return {};
    }
    // Made absolute and cleaned because the check below compares paths as text. Symbolic links are
    // not resolved here.
    const QString vault = QDir::cleanPath(QFileInfo(vaultFolder).absoluteFilePath());
    QList<Entry> entries;
    entries.reserve(filePaths.size());
    for (const QString &path : filePaths) {
        const QFileInfo info(QDir::cleanPath(path));
        const QString folder = info.dir().dirName();
        const Entry entry{folder, info.fileName()};
        // The last folder's name is not enough. With the vault /v, /v/ISF.package/a.jpg passes,
        // but /v/old/ISF.package/a.jpg has the right folder name and fails on its parent. One bad
        // path rejects the whole batch before anything is written.
        if (!isVaultFolder(folder) || !isPlainName(entry.name) ||
            QDir::cleanPath(info.dir().absolutePath()) != vault + u'/' + folder) {
            fail(error, u"%1 lies outside the vault's folders"_s.arg(path));
            return {};
        }
        entries.append(entry);
    }
    const QString folder = vault + u'/' + QString::fromUtf16(kFolderName);
    if (!ISPrivateFiles::makeFolder(folder)) {
        fail(error, ISPrivateFiles::writeError(folder, u"cannot make the folder"_s));
        return {};
    }
    const QString journal = folder + u'/' + MMUtility::createUUID() + u".journal"_s;
    int errorNumber = 0;
    if (!ISPrivateFiles::writeAtomically(journal, format(entries), error, &errorNumber)) {
        // The caller gets the bare system text here, apart from the fuller message in error.
        if (reason)
            *reason = ISPrivateFiles::errorText(errorNumber);
        return {};
    }
    return journal;
}

bool ISImportJournal::clear(const QString &journalPath, QString *error)
{
    QFile file(journalPath);
    // The file's absence is what counts, so a failed removal is still a success when nothing is
    // there any more.
    if (file.remove() || !QFileInfo(journalPath).exists())
        return true;
    return fail(error, u"%1 could not be removed: %2"_s.arg(journalPath, file.errorString()));
}

QByteArray ISImportJournal::format(const QList<Entry> &entries)
{
    QByteArray content(kHeader);
    content.append('\n');
    for (const Entry &entry : entries)
        content.append((entry.folder + u'/' + entry.name).toUtf8()).append('\n');
    return content;
}

std::optional<QList<ISImportJournal::Entry>> ISImportJournal::parse(const QByteArray &content)
{
    const QList<QByteArray> lines = content.split('\n');
    // The first line must equal the header exactly; a file that merely begins with it is refused.
    if (lines.isEmpty() || lines.constFirst() != kHeader)
        return std::nullopt;
    QList<Entry> entries;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i));
        const qsizetype slash = line.indexOf(u'/');
        // Also skips the empty piece after the final newline that format() writes.
        if (slash < 0)
            continue;
        // Cut at the first slash, so any further one stays in the name and fails the check:
        // "ISF.package/a/b" gives the name "a/b" and is left out.
        Entry entry{line.left(slash), line.mid(slash + 1)};
        if (isVaultFolder(entry.folder) && isPlainName(entry.name))
            entries.append(std::move(entry));
    }
    return entries;
}

bool ISImportJournal::recover(const QString &vaultFolder, ISManagedObjectContext *context,
                              QString *error)
{
    if (vaultFolder.isEmpty())
        return true;
    const QDir folder(QDir(vaultFolder).filePath(QString::fromUtf16(kFolderName)));
    if (!folder.exists())
        return true;
    bool ok = true;
    // Sorted by name, which settles whose failure is the first one reported.
    const QFileInfoList journals = folder.entryInfoList(
        {u"*.journal"_s}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &journal : journals) {
        QString journalError;
        // The call stands before the test of ok, so a journal is still dealt with after an earlier
        // one failed; swapping the two would skip the rest.
        if (!recoverJournal(vaultFolder, journal.filePath(), context, &journalError) && ok) {
            ok = false;
            fail(error, journalError);
        }
    }
    return ok;
}

bool ISImportJournal::recoverJournal(const QString &vaultFolder, const QString &journalPath,
                                     ISManagedObjectContext *context, QString *error)
{
    // Opened only when it is a regular file of a journal's size: a pipe would block the start.
    const QFileInfo info(journalPath);
    if (info.isSymLink() || !info.isFile() || info.size() > kMaxJournalSize)
        return fail(error, ISPrivateFiles::readError(journalPath, u"not an import journal"_s));
    QFile file(journalPath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, ISPrivateFiles::readError(journalPath, file.errorString()));
    // Asks for one byte above the limit, so that a file that grew after the size check is noticed
    // below and not taken as complete.
    const QByteArray content = file.read(kMaxJournalSize + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(error, ISPrivateFiles::readError(journalPath, file.errorString()));
    file.close();
    const std::optional<QList<Entry>> entries = parse(content);
    if (!entries || content.size() > kMaxJournalSize)
        return fail(error, ISPrivateFiles::readError(journalPath, u"not an import journal"_s));
    // With no catalogue to ask, no file can be shown to be unreferenced, so nothing is removed and
    // the journal stays.
    if (!context)
        return fail(error, u"No catalogue to check %1 against"_s.arg(journalPath));

    // Every record that refers to one of the files: by the identifier in its name or by path.
    QStringList ids;
    QStringList paths;
    for (const Entry &entry : *entries) {
        // The name without its last suffix is taken as the identifier: "1234.jpg" gives "1234".
        ids.append(QFileInfo(entry.name).completeBaseName());
        const QString path = entryPath(vaultFolder, entry);
        paths.append(path);
        // Empty when the file does not exist. Otherwise it differs from the plain path when a link
        // lies on the way, and a record may hold either form.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty() && canonical != path)
            paths.append(canonical);
        // Records store the file name; those of older vaults, the path.
        paths.append(ISFileReference::stored(path));
    }
    QSet<QString> referencedIDs;
    QSet<QString> referencedPaths;
    // A record names its file by name in whichever vault folder the catalogue opens in.
    QSet<QString> referencedNames;
    const std::pair<QString, QStringList> lookups[] = {
        {u"fileID"_s, ids}, {u"filePath"_s, paths}, {u"fileThumbnail"_s, paths}};
    for (const auto &[attribute, values] : lookups) {
        ISError fetchError;
        const std::optional<QList<ISManagedObject *>> records = context->executeFetchRequest(
            {ISPhotoFile::entityName(), ISPredicate::in(attribute, values)}, &fetchError);
        // Leaves before any file is touched: a lookup that failed could have found a record that
        // needs one of them.
        if (!records)
            return fail(error, u"%1 kept: the catalogue could not be read (%2)"_s.arg(
                                   journalPath, fetchError.description));
        // Whichever attribute matched, all of the record's references are collected, because its
        // payload and thumbnail may both be in the journal. The cast relies on the request naming
        // the ISPhotoFile entity.
        for (const ISManagedObject *object : *records) {
            const auto *record = static_cast<const ISPhotoFile *>(object);
            referencedIDs.insert(record->fileID());
            referencedPaths.insert(record->filePath());
            referencedPaths.insert(record->fileThumbnail());
            referencedNames.insert(ISFileReference::stored(record->storedFilePath()));
            referencedNames.insert(ISFileReference::stored(record->storedFileThumbnail()));
        }
    }

    bool removedAll = true;
    for (const Entry &entry : *entries) {
        const QString path = entryPath(vaultFolder, entry);
        const QFileInfo target(path);
        // One match of any sort keeps the file. The canonical path is empty for a file already
        // gone, but such an entry is skipped in either case, here or by the isFile() test.
        if (referencedIDs.contains(QFileInfo(entry.name).completeBaseName()) ||
            referencedPaths.contains(path) ||
            referencedPaths.contains(target.canonicalFilePath()) ||
            referencedNames.contains(target.fileName()))
            continue;
        // An import writes regular files only; anything else in their place is not its own.
        if (target.isSymLink() || !target.isFile())
            continue;
        QFile vaultFile(path);
        // Removal is tried before removedAll is looked at, so one stubborn file does not stop the
        // others and the first error is the one kept.
        if (!vaultFile.remove() && removedAll) {
            removedAll = false;
            fail(error, u"%1 could not be removed: %2"_s.arg(path, vaultFile.errorString()));
        }
    }
    // Kept while a file it names could not be removed, so that the next start tries again.
    return removedAll && clear(journalPath, error);
}

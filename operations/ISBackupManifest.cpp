/*
 * Keeps a backup's files by path and converts them to and from the manifest's text. Both callers
 * and parse() add entries through insert(), so each path held has passed isBackupPath() and each
 * checksum has the fixed length. parse() gives up at the first bad line and returns no partial
 * manifest.
 */
#include "operations/ISBackupManifest.h"

#include "catalogue/ISPersistentStoreCoordinator.h"
#include "operations/ISBackupErrors.h"
#include "vault/ISVaultKeyFile.h"

#include <QList>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kHeader = "Hollowfern backup manifest ";

bool isPlainName(const QString &name)
{
    // A slash or ".." could lead out of the folder, and a line feed would split the entry's line
    // in two.
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') &&
           !name.contains(u'\n') && !name.contains(QChar(0));
}

} // namespace

bool ISBackupManifest::isBackupPath(const QString &path)
{
    if (path == QString::fromUtf16(ISPersistentStoreCoordinator::kStoreFileName) ||
        path == ISVaultKeyFile::fileName())
        return true;
    for (const QString &folder : {u"ISF.package/"_s, u"IST.package/"_s})
        if (path.startsWith(folder))
            return isPlainName(path.mid(folder.size()));
    return false;
}

std::optional<ISBackupManifest::Entry> ISBackupManifest::entry(const QString &path) const
{
    const auto it = m_entries.constFind(path);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

bool ISBackupManifest::insert(const QString &path, const Entry &entry)
{
    // An empty file's size of 0 is accepted. A path already held has its entry replaced.
    if (!isBackupPath(path) || entry.size < 0 || entry.checksum.size() != kChecksumLength)
        return false;
    m_entries.insert(path, entry);
    return true;
}

std::optional<ISBackupManifest> ISBackupManifest::parse(const QByteArray &text, ISError *error)
{
    const auto damaged = [error](const QString &why) -> std::optional<ISBackupManifest> {
        if (error)
            *error = ISErrors::backupError(ISErrors::BackupDamaged, why);
        return std::nullopt;
    };
    QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || !lines.first().startsWith(kHeader))
        return damaged(u"not a backup manifest"_s);
    bool ok = false;
    const int version = lines.first().mid(kHeader.size()).toInt(&ok);
    if (!ok || version != kVersion)
        return damaged(u"a manifest of version %1"_s.arg(
            QString::fromLatin1(lines.first().mid(kHeader.size()).left(16))));
    // The file ends with a line end; nothing may follow it.
    if (lines.size() < 2 || !lines.last().isEmpty())
        return damaged(u"cut short"_s);
    // The final line end leaves one empty element after the split; a header alone is therefore a
    // valid, empty manifest.
    lines.removeLast();
    ISBackupManifest manifest;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype first = line.indexOf(' ');
        // Only the first two spaces separate fields, so the path may itself contain spaces.
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        if (second < 0)
            return damaged(u"line %1 is damaged"_s.arg(i + 1));
        Entry entry;
        const QByteArray sizeText = line.left(first);
        entry.size = sizeText.toLongLong(&ok);
        const QByteArray hex = line.mid(first + 1, second - first - 1);
        entry.checksum = QByteArray::fromHex(hex);
        const QString path = QString::fromUtf8(line.mid(second + 1));
        // fromHex() skips characters that are not hexadecimal, so the digits are checked by length
        // and by converting back, in either case. The duplicate test must precede insert(), which
        // would overwrite the earlier entry; insert() also refuses negative sizes and foreign
        // paths.
        if (!ok || sizeText.startsWith('+') || hex.size() != 2 * kChecksumLength ||
            entry.checksum.toHex() != hex.toLower() || manifest.m_entries.contains(path) ||
            !manifest.insert(path, entry))
            return damaged(u"line %1 is damaged"_s.arg(i + 1));
    }
    return manifest;
}

QByteArray ISBackupManifest::serialized() const
{
    QStringList paths = m_entries.keys();
    // A hash has no fixed order; sorting makes equal manifests give identical text.
    std::sort(paths.begin(), paths.end());
    QByteArray text = kHeader + QByteArray::number(kVersion) + '\n';
    for (const QString &path : std::as_const(paths)) {
        const Entry &entry = m_entries[path];
        text += QByteArray::number(entry.size) + ' ' + entry.checksum.toHex() + ' ' +
                path.toUtf8() + '\n';
    }
    return text;
}

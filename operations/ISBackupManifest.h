#pragma once

#include "catalogue/ISError.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// What a backup folder holds, so that the next backup copies only what changed: each file's path
// inside the backup, its size and its BLAKE2b-256 checksum (libsodium's crypto_generichash). A
// text file, "backup.manifest":
//   Hollowfern backup manifest 1
//   <size> <checksum, 64 hexadecimal digits> <path>
// one line per file, sorted by path. Paths are the backup's own: the catalogue, "vault.key" and
// single names inside "ISF.package" or "IST.package"; any other line makes the manifest damaged.
// A value type; any thread.
class ISBackupManifest
{
public:
    static constexpr int kVersion = 1;
    static constexpr int kChecksumLength = 32;
    static constexpr char16_t kFileName[] = u"backup.manifest";

    struct Entry
    {
        qint64 size = 0;
        QByteArray checksum;
        bool operator==(const Entry &) const = default;
    };

    // The manifest's text; none with a BackupDamaged error when it is of another version or
    // damaged (a text for the log, not for the user).
    [[nodiscard]] static std::optional<ISBackupManifest> parse(const QByteArray &text,
                                                               ISError *error);
    QByteArray serialized() const;

    // Whether a path may be named by a manifest (and so written or removed in a backup).
    static bool isBackupPath(const QString &path);

    const QHash<QString, Entry> &entries() const { return m_entries; }
    std::optional<Entry> entry(const QString &path) const;
    // False for a path that isBackupPath refuses.
    bool insert(const QString &path, const Entry &entry);
    void remove(const QString &path) { m_entries.remove(path); }

private:
    QHash<QString, Entry> m_entries;
};

/*
 * Holds the three key texts in one process-wide set guarded by a mutex. Loading fills a private
 * copy that starts from the defaults, checks it and only then puts it in place of the shared set,
 * so a refused file changes nothing. The accessors return copies taken under the lock. Loading has
 * to come before the first use of a key, since until then the accessors answer with the defaults.
 */
#include "vault/ISVaultConfig.h"

#include "vault/ISVaultFolders.h"

#include <QFileInfo>
#include <QMutex>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

// A newly made Keys holds the built-in defaults. Both loadFromFile() and reset() depend on this.
struct Keys
{
    QString keyFile = ISVaultConfig::defaultKeyFileKeyText();
    QString password = ISVaultConfig::defaultPasswordKeyText();
    QString media = ISVaultConfig::defaultMediaKeyText();
};

QMutex &keysMutex()
{
    static QMutex mutex;
    return mutex;
}

// Call only with keysMutex() held. The mutex is not recursive, so code that holds it must not call
// the public accessors.
Keys &keys()
{
    static Keys current;
    return current;
}

QString invalid(const QString &path, const QString &reason)
{
    return qtTrId("IDS_VAULT_CONFIG_INVALID").arg(path, reason);
}

// A value with a comma reads as a list in INI files; it is refused, not joined.
bool readText(const QSettings &settings, const QString &key, const QString &fallback,
              QString *value, QString *reason)
{
    const QVariant stored = settings.value(key);
    if (!stored.isValid()) {
        *value = fallback;
        return true;
    }
    if (stored.typeId() != QMetaType::QString) {
        *reason = qtTrId("IDS_VAULT_CONFIG_NOT_TEXT").arg(key);
        return false;
    }
    *value = stored.toString();
    return true;
}

} // namespace

// Once a configuration file exists, defaults that fill in for missing keys go through the same
// checks as configured texts. A changed default must therefore still pass them; this one needs at
// least 32 UTF-8 bytes.
QString ISVaultConfig::defaultKeyFileKeyText()
{
    return u"6F0D2A91-3C7E-4B58-9E12-D4A7B03C5E69-IS"_s;
}

QString ISVaultConfig::defaultPasswordKeyText()
{
    return u"5C13F07A92B6D4E1"_s;
}

QString ISVaultConfig::defaultMediaKeyText()
{
    return u"7E51AB3C-90F4E61D27CB-IS"_s;
}

QString ISVaultConfig::keyFileKeyText()
{
    const QMutexLocker lock(&keysMutex());
    return keys().keyFile;
}

QString ISVaultConfig::passwordKeyText()
{
    const QMutexLocker lock(&keysMutex());
    return keys().password;
}

QString ISVaultConfig::mediaKeyText()
{
    const QMutexLocker lock(&keysMutex());
    return keys().media;
}

QString ISVaultConfig::filePath()
{
    return ISVaultFolders::applicationFilesDirectory() + u"/vault.conf"_s;
}

bool ISVaultConfig::load(QString *error)
{
    return loadFromFile(filePath(), error);
}

bool ISVaultConfig::loadFromFile(const QString &path, QString *error)
{
    const QFileInfo info(path);
    // Each field serves below as both fallback and target of readText(), so a key missing from the
    // file keeps its default.
    Keys loaded;
    if (info.exists()) {
        QString reason;
        // A file that is there but unreadable must not fall back to the defaults: data would
        // be written under keys the installation does not use.
        if (!info.isFile() || !info.isReadable()) {
            reason = qtTrId("IDS_VAULT_CONFIG_UNREADABLE");
        } else {
            QSettings settings(path, QSettings::IniFormat);
            settings.beginGroup(u"vault"_s);
            // Checked before any value is read: in a file that could not be parsed, keys would
            // look absent and the defaults would slip in.
            if (settings.status() != QSettings::NoError) {
                reason = qtTrId("IDS_VAULT_CONFIG_UNREADABLE");
            } else if (readText(settings, u"keyFileKeyText"_s, loaded.keyFile, &loaded.keyFile,
                                &reason) &&
                       readText(settings, u"passwordKeyText"_s, loaded.password, &loaded.password,
                                &reason) &&
                       readText(settings, u"mediaKeyText"_s, loaded.media, &loaded.media,
                                &reason)) {
                // Lengths count UTF-8 bytes, not characters: sixteen characters with one "é" among
                // them make 17 bytes and are refused. A key present with an empty value is not
                // treated as missing, so it fails these checks too.
                const qsizetype passwordLength = loaded.password.toUtf8().size();
                if (loaded.keyFile.toUtf8().size() < 32)
                    reason =
                        qtTrId("IDS_VAULT_CONFIG_KEY_FILE_KEY_LENGTH").arg(u"keyFileKeyText"_s);
                else if (passwordLength != 16 && passwordLength != 24 && passwordLength != 32)
                    reason =
                        qtTrId("IDS_VAULT_CONFIG_PASSWORD_KEY_LENGTH").arg(u"passwordKeyText"_s);
                else if (loaded.media.isEmpty())
                    reason = qtTrId("IDS_VAULT_CONFIG_MEDIA_KEY_EMPTY").arg(u"mediaKeyText"_s);
            }
        }
        // The text doubles as the failure flag, so a new check must set a non-empty reason to have
        // any effect.
        if (!reason.isEmpty()) {
            if (error)
                *error = invalid(path, reason);
            return false;
        }
    }
    // Taken only after the file work is done, so accessors on other threads never wait for the
    // disk, and the three texts change in one step.
    const QMutexLocker lock(&keysMutex());
    keys() = loaded;
    return true;
}

void ISVaultConfig::reset()
{
    const QMutexLocker lock(&keysMutex());
    keys() = Keys();
}

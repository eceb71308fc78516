#pragma once

// Reads a string table source (resources/strings/hollowfern_<code>.ts) as the translator wrote
// it, so that tests can compare tables key by key without going through the compiled tables.

#include <QFile>
#include <QMap>
#include <QStringList>
#include <QXmlStreamReader>

struct ISStringTableEntry
{
    QStringList forms; // one text, or one per plural form
    bool numerus = false;
    bool unfinished = false; // marked unfinished, vanished or obsolete
};

// Key to entry; empty with *error set when the file cannot be read or parsed.
inline QMap<QString, ISStringTableEntry> readStringTable(const QString &languageCode,
                                                         QString *error)
{
    const QString path =
        QStringLiteral(HF_SOURCE_DIR "/resources/strings/hollowfern_%1.ts").arg(languageCode);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return {};
    }
    QMap<QString, ISStringTableEntry> table;
    QXmlStreamReader xml(&file);
    QString key;
    ISStringTableEntry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("message")) {
            key = xml.attributes().value(QLatin1String("id")).toString();
            entry = {};
            entry.numerus =
                xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        } else if (xml.isStartElement() && xml.name() == QLatin1String("translation")) {
            const auto type = xml.attributes().value(QLatin1String("type"));
            entry.unfinished = !type.isEmpty() && type != QLatin1String("finished");
            if (!entry.numerus)
                entry.forms.append(xml.readElementText());
        } else if (xml.isStartElement() && xml.name() == QLatin1String("numerusform")) {
            entry.forms.append(xml.readElementText());
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            table.insert(key, entry);
        }
    }
    if (xml.hasError()) {
        *error = path + QStringLiteral(": ") + xml.errorString();
        return {};
    }
    return table;
}

#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

// A stand-in for a helper program (a mail composer, a URL opener) in the sandboxed home: it
// writes its arguments, one a line, into a record file and exits with the given status.
class ISFakeProgram
{
public:
    explicit ISFakeProgram(const QString &name, int exitStatus = 0)
        : m_path(QDir::home().filePath(name)), m_record(m_path + QStringLiteral(".arguments"))
    {
        QFile::remove(m_record);
        QFile script(m_path);
        if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\n"
                     "mv \"$0.part\" \"$0.arguments\"\nexit " +
                     QByteArray::number(exitStatus) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~ISFakeProgram()
    {
        QFile::remove(m_path);
        QFile::remove(m_record);
    }

    QString path() const { return m_path; }
    bool ran() const { return QFileInfo::exists(m_record); }
    // The arguments of its run, once it has run (waits a while for it).
    QStringList arguments() const
    {
        if (!QTest::qWaitFor([this] { return ran(); }, 10000))
            return {};
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString m_path;
    QString m_record;
};

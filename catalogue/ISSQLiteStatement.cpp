/*
 * Carries values from Qt into a prepared SQLite statement and runs it. Parameters are bound first,
 * since SQLite refuses to bind while a statement is part-way through its rows; step() then moves
 * through the result. With a null statement, bind() answers false and step() answers
 * SQLITE_MISUSE.
 */
#include "catalogue/ISSQLiteStatement.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

ISSQLiteStatement::~ISSQLiteStatement()
{
    if (m_statement) {
        // The result is ignored because sqlite3_reset only repeats the error of the last step.
        sqlite3_reset(m_statement);
        // A reset keeps the bindings, so without this the next user would inherit old values in
        // parameters it leaves unbound.
        sqlite3_clear_bindings(m_statement);
    }
}

namespace {

// Encodes list items as bind() does single dates and numbers, so true becomes 1 and a date its
// milliseconds.
QJsonValue jsonValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return QJsonValue(value.toDateTime().toMSecsSinceEpoch());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return QJsonValue(value.toLongLong());
    default:
        return value.isNull() ? QJsonValue() : QJsonValue(value.toString());
    }
}

} // namespace

bool ISSQLiteStatement::bind(int index, const QVariant &value)
{
    if (!m_statement)
        return false;
    int rc = SQLITE_OK;
    // Tested before the type, because a null variant can still have one: a null Int would
    // otherwise be stored as 0.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_statement, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::QDateTime:
            rc = sqlite3_bind_int64(m_statement, index, value.toDateTime().toMSecsSinceEpoch());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_statement, index, value.toLongLong());
            break;
        case QMetaType::QByteArray: {
            // A blob: the catalogue's sealed values.
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes before returning; the local buffer is
            // gone by the time the statement runs.
            rc = sqlite3_bind_blob(m_statement, index, bytes.constData(), int(bytes.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            QJsonArray array;
            // A list of the strings a and b is stored as the text ["a","b"], and an empty list as
            // [], not as NULL.
            for (const QVariant &item : value.toList())
                array.append(jsonValue(item));
            const QByteArray json = QJsonDocument(array).toJson(QJsonDocument::Compact);
            rc = sqlite3_bind_text(m_statement, index, json.constData(), int(json.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString text = value.toString();
            // The length is in bytes, not characters: "abc" gives 3 * 2 = 6.
            rc = sqlite3_bind_text16(m_statement, index, text.utf16(),
                                     int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    return rc == SQLITE_OK;
}

int ISSQLiteStatement::step()
{
    return m_statement ? sqlite3_step(m_statement) : SQLITE_MISUSE;
}

/*
 * Copies rows from a SQLite statement into flat arrays and later turns them into records.
 * appendRow packs a row's cells and bytes while the statement stands on it; forEachRecord and
 * fillRecords convert from those arrays without SQLite. readRow bypasses the arrays but converts
 * through the same fillColumn. Sealed values are gathered and opened together: forEachRecord gets
 * them from openSealed, while readRow and fillRecords only collect openings and targets, which
 * openInto must then finish. Opened values find their cells by position alone, so the order of
 * rows and columns must be the same on both sides.
 */
#include "catalogue/ISRecordBatch.h"

#include "catalogue/ISManagedObject.h"
#include "vault/ISSecretBytes.h"

#include <QDateTime>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>

ISRecordBatch::ISRecordBatch(const ISEntityDescription *entity, qsizetype expectedRows)
    : m_entity(entity)
{
    // Room for rows of a few hundred bytes of text, so that a batch seldom grows.
    constexpr qsizetype kExpectedTextPerRow = 256;
    const qsizetype columns = entity ? entity->attributeCount() : 0;
    m_rows.reserve(expectedRows);
    m_cells.reserve(expectedRows * columns);
    m_text.reserve(expectedRows * kExpectedTextPerRow);
}

void ISRecordBatch::appendRow(sqlite3_stmt *statement)
{
    const QList<ISAttributeDescription> &attributes = m_entity->attributes();
    const qsizetype columns = attributes.size();
    // Numbered by the cells held before this row's are added: with 5 columns and 10 cells, the new
    // row is number 2. The size of m_rows would not do, since rows from appendValues count there
    // but have no cells.
    m_rows.append(qint32(columns > 0 ? m_cells.size() / columns : m_rows.size()));
    const qsizetype first = m_cells.size();
    m_cells.resize(first + columns);
    // Taken after the resize, which may move the array.
    Cell *cells = m_cells.data() + first;
    // The texts' sizes first, so that the row's text is added in one go.
    QVarLengthArray<const char *, 16> texts(columns);
    qsizetype rowText = 0;
    for (qsizetype i = 0; i < columns; ++i) {
        const int column = int(i) + 1;
        Cell &cell = cells[i];
        texts[i] = nullptr;
        // A sealed attribute whose stored value is not a blob, such as NULL, goes through the
        // ordinary branches below.
        if (attributes.at(i).sealed && sqlite3_column_type(statement, column) == SQLITE_BLOB) {
            cell.sealed = true;
            texts[i] = static_cast<const char *>(sqlite3_column_blob(statement, column));
            cell.size = sqlite3_column_bytes(statement, column);
            rowText += cell.size;
            // SQLite gives a null pointer for a blob of no bytes; a non-null one keeps the second
            // loop from skipping the cell.
            if (!texts[i]) // an empty blob
                texts[i] = "";
        } else if (attributes.at(i).type == ISAttributeType::String) {
            // Null text is SQL NULL (or memory ran out, which reads as an empty text).
            texts[i] = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
            if (texts[i]) {
                // Asked after sqlite3_column_text, so that the size is that of the UTF-8 form.
                cell.size = sqlite3_column_bytes(statement, column);
                rowText += cell.size;
            } else {
                cell.size = sqlite3_column_type(statement, column) == SQLITE_NULL ? kNull : 0;
            }
        } else if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
            cell.size = kNull;
        } else {
            cell.size = kNumber;
            cell.value = sqlite3_column_int64(statement, column);
        }
    }
    qsizetype at = m_text.size();
    m_text.resize(at + rowText);
    char *out = m_text.data();
    for (qsizetype i = 0; i < columns; ++i) {
        if (!texts[i])
            continue;
        // An offset and not a pointer, because later rows may move m_text. With 100 bytes held and
        // texts of 5 and 3 bytes, the cells get 100 and 105, and the next row starts at 108.
        cells[i].value = at;
        // SQLite's pointers last only until the statement steps or is reset, so the bytes are
        // copied before this call returns.
        std::memcpy(out + at, texts[i], size_t(cells[i].size));
        at += cells[i].size;
    }
}

void ISRecordBatch::wipe()
{
    ISSecretBytes::wipe(m_text);
    m_cells = {};
    // With no row numbers left, nothing refers to the dropped cells and values any more.
    m_rows = {};
    m_values = {};
}

void ISRecordBatch::appendValues(const QList<QVariant> &values)
{
    // Computed before the append: the first row of values gets -1, the second -2. Negative numbers
    // cannot be confused with stored row 0.
    m_rows.append(qint32(-1 - m_values.size()));
    m_values.append(values);
}

bool ISRecordBatch::forEachRecord(const RecordVisitor &visit) const
{
    // Nothing to visit counts as a complete walk, since false is kept for a visitor that stopped.
    if (!m_entity || isEmpty())
        return true;
    // One record serves every row, so each column must be set or cleared each time; a column
    // passed over would still show the previous row's value.
    const std::unique_ptr<ISManagedObject> scratch = m_entity->makeObject();
    const int columns = m_entity->attributeCount();
    QList<TextCache> caches(columns);
    // The batch's sealed values first, all at once, each then filled like a stored text.
    const QList<QByteArray> opened = m_skipsSealed ? QList<QByteArray>() : openSealed();
    // Advances once per sealed cell, also in records the filter then rejects. If row 0 has two
    // sealed cells it uses entries 0 and 1, and the next sealed cell met must be entry 2.
    qsizetype nextOpened = 0;
    for (const qint32 row : m_rows) {
        if (row < 0) {
            // Reverses the numbering of appendValues: -3 gives index 2.
            scratch->storeValues(m_values.at(-1 - row));
        } else {
            const Cell *cells = m_cells.constData() + qsizetype(row) * columns;
            for (int i = 0; i < columns; ++i) {
                const Cell &cell = cells[i];
                // Tested before the opened texts are touched, because that list is empty when
                // sealed values are skipped.
                if (cell.sealed && m_skipsSealed) {
                    scratch->clearAt(i);
                } else if (cell.sealed) {
                    const QByteArray &text = opened.at(nextOpened++);
                    if (text.isNull())
                        scratch->clearAt(i);
                    else
                        fillColumn(scratch.get(), i, text.constData(), text.size(), 0, &caches[i]);
                } else if (cell.size == kNull) {
                    scratch->clearAt(i);
                } else {
                    fillColumn(scratch.get(), i, m_text.constData() + cell.value, cell.size,
                               cell.value, &caches[i]);
                }
            }
        }
        // The filter tests the record's own values, so it can run only once all columns are
        // filled. A rejected record does not end the walk.
        if (m_filter && !m_filter->matches(*scratch))
            continue;
        if (!visit(*scratch))
            return false;
    }
    return true;
}

QList<QByteArray> ISRecordBatch::openSealed() const
{
    QList<ISCatalogueSeal::Opening> openings;
    const qsizetype columns = m_entity->attributeCount();
    for (const qint32 row : m_rows) {
        // Rows of values have no cells and add no opening; forEachRecord takes nothing from the
        // opened list for them either.
        if (row < 0)
            continue;
        const Cell *cells = m_cells.constData() + qsizetype(row) * columns;
        for (qsizetype i = 0; i < columns; ++i) {
            const Cell &cell = cells[i];
            if (!cell.sealed)
                continue;
            // The record's identifier is its first column, a text.
            const QString recordID =
                cells[0].size >= 0 && !cells[0].sealed
                    ? QString::fromUtf8(m_text.constData() + cells[0].value, cells[0].size)
                    : QString();
            // The blob is lent from m_text without a copy, which holds because the batch does not
            // change before openAll returns.
            openings.append({QByteArray::fromRawData(m_text.constData() + cell.value, cell.size),
                             {m_entity->name(), m_entity->attributes().at(i).name, recordID},
                             std::nullopt});
        }
    }
    ISCatalogueSeal::openAll(&openings);
    QList<QByteArray> texts;
    texts.reserve(openings.size());
    for (const ISCatalogueSeal::Opening &opening : std::as_const(openings))
        texts.append(opening.text ? opening.text->toUtf8() : QByteArray());
    return texts;
}

void ISRecordBatch::fillColumn(ISManagedObject *record, int index, const char *text, qsizetype size,
                               qint64 number, TextCache *cache)
{
    const ISAttributeDescription &attribute = record->entity().attributes().at(index);
    switch (attribute.type) {
    case ISAttributeType::String:
        if (attribute.repetitive && cache) {
            // Compares the stored bytes, so an equal neighbour costs no decoding and shares the
            // string. Only the last text is kept: A, A, B, A decodes three times. The filled flag
            // tells an unused cache from one holding an empty text.
            if (!cache->filled || cache->bytes.size() != size ||
                !std::equal(text, text + size, cache->bytes.constData())) {
                cache->bytes = QByteArray(text, size);
                cache->text = QString::fromUtf8(text, size);
                cache->filled = true;
            }
            record->storeText(index, cache->text);
        } else {
            record->storeText(index, QString::fromUtf8(text, size));
        }
        return;
    case ISAttributeType::Date:
        // The stored number is milliseconds since 1970 in UTC, independent of the machine's time
        // zone.
        record->storeDate(index, QDateTime::fromMSecsSinceEpoch(number, Qt::UTC));
        return;
    case ISAttributeType::Integer32:
        record->storeNumber(index, int(number));
        return;
    case ISAttributeType::Integer64:
        record->storeNumber(index, number);
        return;
    }
}

void ISRecordBatch::readRow(sqlite3_stmt *statement, ISManagedObject *record,
                            QList<TextCache> *caches, QList<ISCatalogueSeal::Opening> *openings,
                            QList<SealedTarget> *targets)
{
    const QList<ISAttributeDescription> &attributes = record->entity().attributes();
    for (int i = 0; i < attributes.size(); ++i) {
        const int column = i + 1;
        const ISAttributeDescription &attribute = attributes.at(i);
        if (attribute.sealed && sqlite3_column_type(statement, column) == SQLITE_BLOB) {
            record->clearAt(i);
            // The bytes are copied into the opening, because openings may wait for further rows
            // while SQLite's memory lasts only until the next step.
            const char *blob = static_cast<const char *>(sqlite3_column_blob(statement, column));
            // The identifier (column 0) is read before any sealed column.
            openings->append({QByteArray(blob, sqlite3_column_bytes(statement, column)),
                              {record->entity().name(), attribute.name, record->stringAt(0)},
                              std::nullopt});
            // Appended together with the opening, so that entry n of one list belongs to entry n
            // of the other.
            targets->append({record, i});
            continue;
        }
        if (attribute.type == ISAttributeType::String) {
            // A null text is SQL NULL: no second call to ask the column's type.
            const char *text =
                reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
            if (text)
                fillColumn(record, i, text, sqlite3_column_bytes(statement, column), 0,
                           caches ? &(*caches)[i] : nullptr);
            else
                record->clearAt(i);
        } else if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
            record->clearAt(i);
        } else {
            // Neither bytes nor a cache are needed here, since fillColumn uses only the number for
            // dates and integers.
            fillColumn(record, i, nullptr, 0, sqlite3_column_int64(statement, column), nullptr);
        }
    }
}

void ISRecordBatch::fillRecords(const QList<ISManagedObject *> &records,
                                QList<ISCatalogueSeal::Opening> *openings,
                                QList<SealedTarget> *targets) const
{
    const QList<ISAttributeDescription> &attributes = m_entity->attributes();
    const int columns = int(attributes.size());
    QList<TextCache> caches(columns);
    // Pairs records and rows by position and stops at the shorter list.
    for (qsizetype k = 0; k < records.size() && k < m_rows.size(); ++k) {
        const qint32 row = m_rows.at(k);
        // A row of values is not filled here; its record stays untouched, yet still takes up its
        // position k.
        if (row < 0)
            continue;
        ISManagedObject *record = records.at(k);
        const Cell *cells = m_cells.constData() + qsizetype(row) * columns;
        for (int i = 0; i < columns; ++i) {
            const Cell &cell = cells[i];
            if (cell.sealed) {
                // Cleared now, so the attribute is unset until openInto stores a text. Unlike in
                // openSealed the blob is copied, so the openings do not depend on this batch
                // staying alive.
                record->clearAt(i);
                // The identifier (column 0) is filled before any sealed column.
                openings->append({QByteArray(m_text.constData() + cell.value, cell.size),
                                  {m_entity->name(), attributes.at(i).name, record->stringAt(0)},
                                  std::nullopt});
                targets->append({record, i});
            } else if (cell.size == kNull) {
                record->clearAt(i);
            } else {
                fillColumn(record, i, m_text.constData() + cell.value, cell.size, cell.value,
                           &caches[i]);
            }
        }
    }
}

void ISRecordBatch::openInto(QList<ISCatalogueSeal::Opening> *openings,
                             const QList<SealedTarget> &targets)
{
    // Results are matched to targets by index, so neither list may be reordered or trimmed
    // beforehand. The targets hold plain pointers: their records must still exist here.
    ISCatalogueSeal::openAll(openings);
    for (qsizetype i = 0; i < openings->size(); ++i) {
        const std::optional<QString> &text = openings->at(i).text;
        const SealedTarget &target = targets.at(i);
        if (text)
            target.record->storeText(target.index, *text);
        else
            target.record->clearAt(target.index);
    }
}

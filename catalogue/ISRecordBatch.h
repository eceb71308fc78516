#pragma once

#include "catalogue/ISCatalogueSeal.h"
#include "catalogue/ISEntityDescription.h"
#include "catalogue/ISPredicate.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <functional>
#include <memory>

class ISManagedObject;
struct sqlite3_stmt;

// A run of consecutive records of one streamed fetch, kept as the store holds them: texts still
// in the store's UTF-8, numbers as stored, rows that unsaved changes show differently as their
// values. A context reads batches on its own thread (enumerateFetchRequestInBatches); turning the
// rows into records, which costs more than reading them, may then happen on any thread, several
// batches at once. Sealed values are opened there too, the batch's blobs together, before its
// records are filled.
//
// A value: copies share their data. Any thread; one thread at a time per copy.
class ISRecordBatch
{
public:
    // Sees one record; answers false to stop.
    using RecordVisitor = std::function<bool(const ISManagedObject &)>;

    // Where an opened sealed value goes.
    struct SealedTarget
    {
        ISManagedObject *record;
        int index;
    };

    ISRecordBatch() = default;
    // Room is made for the rows expected.
    explicit ISRecordBatch(const ISEntityDescription *entity, qsizetype expectedRows = 0);

    const ISEntityDescription *entity() const { return m_entity; }
    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }

    // Hands each record to `visit` in order, as a scratch record of no context that is valid only
    // during the call, until `visit` answers false; false then.
    bool forEachRecord(const RecordVisitor &visit) const;
    template <class T> bool forEach(const std::function<bool(const T &)> &visit) const
    {
        return forEachRecord([&visit](const ISManagedObject &record) {
            return visit(static_cast<const T &>(record));
        });
    }

    // Overwrites the rows' bytes (texts and sealed blobs) where no other copy shares them, and
    // empties the batch: rows read for a load that was given up leave nothing behind.
    void wipe();

private:
    friend class ISManagedObjectContext;

    // Shares one string between equal neighbouring texts of a column.
    struct TextCache
    {
        QByteArray bytes;
        QString text;
        bool filled = false;
    };
    // A column of a stored row: a text or a sealed value's blob (offset into m_text and its
    // size), a number, or null.
    struct Cell
    {
        qint64 value = 0;
        qint32 size = kNull;
        bool sealed = false;
    };
    static constexpr qint32 kNull = -1;
    static constexpr qint32 kNumber = -2;

    // The texts of the batch's sealed values in row and column order; a null array for one that
    // did not open.
    QList<QByteArray> openSealed() const;
    // Columns 1..n of the statement's current row.
    void appendRow(sqlite3_stmt *statement);
    void appendValues(const QList<QVariant> &values);

    // Sets attribute `index` of the record from a stored value that is not null, in the
    // attribute's type: the text's bytes (size >= 0) for strings, the number for the others. A
    // cache, when given, is the column's, used for repetitive attributes.
    static void fillColumn(ISManagedObject *record, int index, const char *text, qsizetype size,
                           qint64 number, TextCache *cache);
    // Reads columns 1..n of the statement's current row into the record's values, as a batch
    // would keep and convert them. A sealed value's blob is left unset and added to openings,
    // its place to targets, for the caller to open them all at once (openInto).
    static void readRow(sqlite3_stmt *statement, ISManagedObject *record, QList<TextCache> *caches,
                        QList<ISCatalogueSeal::Opening> *openings, QList<SealedTarget> *targets);
    // Fills records[k] from the k-th stored row, as readRow would from the statement; sealed
    // values are added to openings and targets the same way. Each record is touched by this
    // call only, so batches may be filled on several threads at once.
    void fillRecords(const QList<ISManagedObject *> &records,
                     QList<ISCatalogueSeal::Opening> *openings, QList<SealedTarget> *targets) const;
    // Opens the blobs and puts each text into its target; one that does not open stays unset.
    static void openInto(QList<ISCatalogueSeal::Opening> *openings,
                         const QList<SealedTarget> &targets);
    // Only the records that match it are seen (terms on sealed columns, which SQL cannot test).
    void setFilter(std::shared_ptr<const ISPredicate::Matcher> filter)
    {
        m_filter = std::move(filter);
    }
    // Sealed values read as unset, none opened.
    void setSkipsSealed(bool skips) { m_skipsSealed = skips; }

    const ISEntityDescription *m_entity = nullptr;
    QByteArray m_text;
    QList<Cell> m_cells;
    // Per record: the number of its stored row (its cells start there times the column count),
    // or -1 - k for the k-th row of values.
    QList<qint32> m_rows;
    QList<QList<QVariant>> m_values;
    std::shared_ptr<const ISPredicate::Matcher> m_filter;
    bool m_skipsSealed = false;
};

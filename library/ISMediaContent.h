#pragma once

#include "catalogue/ISMediaObject.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// The items of one library source, each with the keys that searching and sorting compare. The
// keys are worked out once, when an item is added (for a loaded source on the threads that make
// its items, see Collector), so that a keystroke in the search field or a change of sort order
// only compares.
//
// A value: copies share their data until one of them changes, so a loaded source passes to the
// main thread without copying. Any thread; one thread at a time per copy.
class ISMediaContent
{
public:
    struct Key
    {
        // The name's collation key (ISNameOrder): what the by-name order compares.
        QString sortName;
        // The name and the type identifier case-folded and without diacritics: what a search
        // looks in.
        QString searchName;
        QString searchUTI;
        // The type identifier as it is, for the by-type order; items of one type share its text.
        QString uti;
        // The modification date in milliseconds since the epoch, when there is one.
        qint64 date = 0;
        bool hasDate = false;
        quint64 size = 0;
    };

    class Collector;

    ISMediaContent() = default;
    // Works out the keys of many items on several threads at once.
    explicit ISMediaContent(QList<ISMediaObject> items);

    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    void reserve(qsizetype size);
    void append(const ISMediaObject &item);
    void append(ISMediaObject &&item);
    // Puts a changed item in the place of item i.
    void replace(qsizetype i, const ISMediaObject &item);
    // Marks item i as a favorite or not; no key compares the mark, so the order stays.
    void setFavorite(qsizetype i, bool favorite) { m_items[i].setMediaFavorite(favorite); }
    // Removes every item i whose drop[i] is true; the others keep their order.
    void removeFlagged(const QList<bool> &drop);

    const ISMediaObject &at(qsizetype i) const { return m_items.at(i); }
    const Key &keyAt(qsizetype i) const { return m_keys.at(i); }
    const QList<ISMediaObject> &items() const { return m_items; }

    // The items' indexes by sortName (equal names in content order), and each item's place among
    // the distinct names: what every sort order ends with. Worked out by a collector on several
    // threads; empty when not worked out, and once the content changes.
    const QList<int> &nameOrder() const { return m_nameOrder; }
    const QList<quint32> &nameRanks() const { return m_nameRanks; }

    // A text as a search compares it: case-folded, decomposed, with combining marks removed, so
    // that "É", "é" and "e" are one.
    static QString searchText(const QString &text);

private:
    friend class Collector;
    // Type identifiers repeat from item to item: each is folded once, and items share its texts.
    struct TypeTexts
    {
        QString uti;
        QString folded;
    };
    using FoldedTypes = QHash<QString, TypeTexts>;
    static Key keyFor(const ISMediaObject &item, FoldedTypes *foldedTypes);
    void dropNameOrder();

    QList<ISMediaObject> m_items;
    QList<Key> m_keys;
    FoldedTypes m_foldedTypes;
    QList<int> m_nameOrder;
    QList<quint32> m_nameRanks;
};

Q_DECLARE_TYPEINFO(ISMediaContent::Key, Q_RELOCATABLE_TYPE);

// Gathers the items of a source as they are read and meanwhile works out the keys of each full
// slice of items on the global thread pool, and the slice's order by name, putting the finished
// slices together as it goes, so that little is left to do after the last item: combining the
// slices' name orders, again on several threads. One thread uses a collector; destroying it
// waits for the work it started.
class ISMediaContent::Collector
{
public:
    Collector();
    ~Collector();
    Collector(const Collector &) = delete;
    Collector &operator=(const Collector &) = delete;

    void append(ISMediaObject &&item);
    // Adds the items that `make` appends to the list it is given (room is made for `size`),
    // after those added before; `make` runs on the pool, and must not touch anything that
    // another thread uses meanwhile.
    void appendSlice(qsizetype size, std::function<void(QList<ISMediaObject> &)> make);
    // The content of every item appended, in order; the collector is empty again.
    ISMediaContent take();

private:
    // Eight UTF-16 units of a name, packed so that comparing the numbers compares the units in
    // order; a shorter name is padded with zeros (no name holds U+0000).
    struct NamePrefix
    {
        quint64 high = 0;
        quint64 low = 0;
    };
    static NamePrefix namePrefix(const QString &name);
    struct NameLess;

    struct Slice
    {
        std::function<void(QList<ISMediaObject> &)> make;
        QList<ISMediaObject> items;
        QList<Key> keys;
        // The first eight units of each sortName, and the slice's indexes by name.
        std::vector<NamePrefix> prefixes;
        std::vector<quint32> nameOrder;
        FoldedTypes foldedTypes;
        QFuture<void> work;
    };
    static void workOut(Slice *slice);
    void startWork(Slice *slice);
    // Moves the slices whose work is done, oldest first, into the content; `all` waits for every
    // slice.
    void gather(bool all);

    // Combines the gathered slices' name orders into the content's.
    void orderNames();

    // Not gathered yet, oldest first; the newest may still take single items.
    std::deque<std::unique_ptr<Slice>> m_slices;
    ISMediaContent m_content;
    // Of the gathered items: name prefixes, and each slice's name order.
    std::vector<NamePrefix> m_prefixes;
    std::vector<std::vector<quint32>> m_nameOrders;
};

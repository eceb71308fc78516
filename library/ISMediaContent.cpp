#include "library/ISMediaContent.h"

#include "platform/ISNameOrder.h"

#include <QThreadPool>
#include <QtConcurrentMap>
#include <QtConcurrentRun>

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// Items per slice of a collector: small enough that the last slice, worked out after the last
// item, takes little time; large enough that starting its work costs next to nothing.
constexpr qsizetype kSliceSize = 2048;

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool isCapital(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

// Case folding of ASCII text is lowering A to Z; done here because the general case folding is
// the costliest step of loading 100,000 names. Text without capitals is shared, not copied.
QString asciiFolded(const QString &text)
{
    const QChar *begin = text.constData();
    const QChar *end = begin + text.size();
    const QChar *capital = std::find_if(begin, end, [](QChar c) { return isCapital(c.unicode()); });
    if (capital == end)
        return text;
    QString folded(text.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    for (const QChar *in = begin; in != end; ++in, ++out) {
        const char16_t c = in->unicode();
        *out = QChar(isCapital(c) ? char16_t(c + (u'a' - u'A')) : c);
    }
    return folded;
}

bool isMark(QChar c)
{
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// `folded` is already case-folded.
QString withoutMarks(const QString &folded)
{
    if (isAscii(folded))
        return folded;
    QString decomposed = folded.normalized(QString::NormalizationForm_D);
    decomposed.removeIf(isMark);
    return decomposed;
}

} // namespace

// Orders item indexes by name: the packed prefixes first, the whole names only where those
// agree, then the index.
struct ISMediaContent::Collector::NameLess
{
    const NamePrefix *prefixes;
    const Key *keys;

    int compareNames(quint32 a, quint32 b) const
    {
        const NamePrefix &x = prefixes[a];
        const NamePrefix &y = prefixes[b];
        if (x.high != y.high)
            return x.high < y.high ? -1 : 1;
        if (x.low != y.low)
            return x.low < y.low ? -1 : 1;
        return keys[a].sortName.compare(keys[b].sortName);
    }
    bool operator()(quint32 a, quint32 b) const
    {
        const int order = compareNames(a, b);
        return order < 0 || (order == 0 && a < b);
    }
};

ISMediaContent::ISMediaContent(QList<ISMediaObject> items)
{
    Collector collector;
    for (ISMediaObject &item : items)
        collector.append(std::move(item));
    items = QList<ISMediaObject>();
    *this = collector.take();
}

void ISMediaContent::reserve(qsizetype size)
{
    m_items.reserve(size);
    m_keys.reserve(size);
}

void ISMediaContent::append(const ISMediaObject &item)
{
    dropNameOrder();
    m_keys.append(keyFor(item, &m_foldedTypes));
    m_items.append(item);
}

void ISMediaContent::append(ISMediaObject &&item)
{
    dropNameOrder();
    m_keys.append(keyFor(item, &m_foldedTypes));
    m_items.append(std::move(item));
}

void ISMediaContent::replace(qsizetype i, const ISMediaObject &item)
{
    dropNameOrder();
    m_keys[i] = keyFor(item, &m_foldedTypes);
    m_items[i] = item;
}

void ISMediaContent::removeFlagged(const QList<bool> &drop)
{
    dropNameOrder();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (drop.at(i))
            continue;
        if (kept != i) {
            m_items[kept] = std::move(m_items[i]);
            m_keys[kept] = std::move(m_keys[i]);
        }
        ++kept;
    }
    m_items.resize(kept);
    m_keys.resize(kept);
}

void ISMediaContent::dropNameOrder()
{
    m_nameOrder.clear();
    m_nameRanks.clear();
}

QString ISMediaContent::searchText(const QString &text)
{
    return withoutMarks(text.toCaseFolded());
}

ISMediaContent::Key ISMediaContent::keyFor(const ISMediaObject &item, FoldedTypes *foldedTypes)
{
    Key key;
    const QString &name = item.mediaName();
    key.sortName = ISNameOrder::sortKey(name);
    key.searchName =
        isAscii(name) ? asciiFolded(name)
                      : withoutMarks(name.normalized(QString::NormalizationForm_C).toCaseFolded());
    auto type = foldedTypes->constFind(item.mediaUTI());
    if (type == foldedTypes->cend())
        type = foldedTypes->insert(item.mediaUTI(),
                                   TypeTexts{item.mediaUTI(), searchText(item.mediaUTI())});
    key.uti = type->uti;
    key.searchUTI = type->folded;
    const QDateTime &date = item.mediaModificationDate();
    key.hasDate = date.isValid();
    key.date = key.hasDate ? date.toMSecsSinceEpoch() : 0;
    key.size = item.mediaSize();
    return key;
}

ISMediaContent::Collector::Collector() = default;

ISMediaContent::Collector::~Collector()
{
    for (const std::unique_ptr<Slice> &slice : m_slices)
        slice->work.waitForFinished();
}

void ISMediaContent::Collector::append(ISMediaObject &&item)
{
    if (m_slices.empty() || m_slices.back()->work.isValid()) {
        m_slices.push_back(std::make_unique<Slice>());
        m_slices.back()->items.reserve(kSliceSize);
    }
    Slice *open = m_slices.back().get();
    open->items.append(std::move(item));
    if (open->items.size() == kSliceSize) {
        startWork(open);
        gather(false);
    }
}

void ISMediaContent::Collector::appendSlice(qsizetype size,
                                            std::function<void(QList<ISMediaObject> &)> make)
{
    if (!m_slices.empty() && !m_slices.back()->work.isValid())
        startWork(m_slices.back().get());
    // Room is made here, on this thread, so that the slices' lists, freed as soon as they are
    // gathered, lie together instead of between the items' texts on the pool's threads.
    auto slice = std::make_unique<Slice>();
    slice->items.reserve(size);
    slice->keys.reserve(size);
    slice->make = std::move(make);
    startWork(slice.get());
    m_slices.push_back(std::move(slice));
    gather(false);
}

void ISMediaContent::Collector::workOut(Slice *slice)
{
    if (slice->make) {
        slice->make(slice->items);
        slice->make = nullptr;
    }
    const qsizetype n = slice->items.size();
    slice->keys.reserve(n);
    slice->prefixes.reserve(size_t(n));
    for (const ISMediaObject &item : std::as_const(slice->items)) {
        slice->keys.append(keyFor(item, &slice->foldedTypes));
        slice->prefixes.push_back(namePrefix(slice->keys.constLast().sortName));
    }
    slice->nameOrder.resize(size_t(n));
    std::iota(slice->nameOrder.begin(), slice->nameOrder.end(), quint32(0));
    std::sort(slice->nameOrder.begin(), slice->nameOrder.end(),
              NameLess{slice->prefixes.data(), slice->keys.constData()});
}

void ISMediaContent::Collector::startWork(Slice *slice)
{
    // The slice is not touched here again until its work has finished.
    slice->work = QtConcurrent::run(QThreadPool::globalInstance(), [slice] { workOut(slice); });
}

void ISMediaContent::Collector::gather(bool all)
{
    // Oldest first, so that the content stays in order; while the source is still being read,
    // only what is ready already.
    while (!m_slices.empty()) {
        Slice *oldest = m_slices.front().get();
        if (!all && (!oldest->work.isValid() || !oldest->work.isFinished()))
            return;
        oldest->work.waitForFinished();
        const auto first = quint32(m_content.size());
        m_content.m_items.append(std::move(oldest->items));
        m_content.m_keys.append(std::move(oldest->keys));
        m_prefixes.insert(m_prefixes.end(), oldest->prefixes.cbegin(), oldest->prefixes.cend());
        std::vector<quint32> order = std::move(oldest->nameOrder);
        for (quint32 &i : order)
            i += first;
        m_nameOrders.push_back(std::move(order));
        m_slices.pop_front();
    }
}

ISMediaContent ISMediaContent::Collector::take()
{
    // The last slice of single items is worked out here: nothing is left to overlap with.
    if (!m_slices.empty() && !m_slices.back()->work.isValid())
        workOut(m_slices.back().get());
    gather(true);
    orderNames();
    return std::exchange(m_content, ISMediaContent());
}

ISMediaContent::Collector::NamePrefix ISMediaContent::Collector::namePrefix(const QString &name)
{
    NamePrefix prefix;
    const QChar *text = name.constData();
    const qsizetype size = std::min<qsizetype>(name.size(), 8);
    for (qsizetype k = 0; k < size; ++k)
        (k < 4 ? prefix.high : prefix.low) |= quint64(text[k].unicode()) << (16 * (3 - k % 4));
    return prefix;
}

void ISMediaContent::Collector::orderNames()
{
    const std::vector<std::vector<quint32>> orders = std::move(m_nameOrders);
    const qsizetype n = m_content.size();
    const NameLess less{m_prefixes.data(), m_content.m_keys.constData()};
    // Every slice's order is cut at the same names, the splitters, into buckets; each bucket
    // then holds every item whose name lies between two splitters (equal names share a bucket),
    // and the buckets are sorted at once on several threads. Splitters are taken at even steps
    // through the slices' orders, so that the buckets come out about even.
    constexpr qsizetype kBuckets = 32;
    // (One slice's order is the whole order already.)
    std::vector<quint32> samples;
    for (size_t r = 0; orders.size() > 1 && r < orders.size(); ++r) {
        const qsizetype size = qsizetype(orders[r].size());
        for (qsizetype b = 1; size > 0 && b < kBuckets; ++b)
            samples.push_back(orders[r][size_t(size * b / kBuckets)]);
    }
    std::sort(samples.begin(), samples.end(), less);
    std::vector<quint32> splitters;
    for (qsizetype b = 1; b < kBuckets && !samples.empty(); ++b)
        splitters.push_back(samples[size_t(qsizetype(samples.size()) * b / kBuckets)]);
    const qsizetype buckets = qsizetype(splitters.size()) + 1;

    struct Bucket
    {
        std::vector<quint32> items;
        quint32 names = 0;
        qsizetype first = 0;
        quint32 firstRank = 0;
    };
    std::vector<Bucket> sorted{size_t(buckets)};
    QList<qsizetype> numbers(buckets);
    std::iota(numbers.begin(), numbers.end(), 0);
    const auto below = [&less](quint32 item, quint32 splitter) {
        return less.compareNames(item, splitter) < 0;
    };
    const auto forEachBucket = [&numbers](const std::function<void(qsizetype)> &work) {
        if (numbers.size() == 1)
            work(0);
        else
            QtConcurrent::blockingMap(numbers, work);
    };
    forEachBucket([&](qsizetype b) {
        Bucket &bucket = sorted[size_t(b)];
        for (const std::vector<quint32> &order : orders) {
            const auto begin = b == 0 ? order.cbegin()
                                      : std::lower_bound(order.cbegin(), order.cend(),
                                                         splitters[size_t(b - 1)], below);
            const auto end = b == buckets - 1 ? order.cend()
                                              : std::lower_bound(begin, order.cend(),
                                                                 splitters[size_t(b)], below);
            bucket.items.insert(bucket.items.end(), begin, end);
        }
        if (orders.size() > 1)
            std::sort(bucket.items.begin(), bucket.items.end(), less);
        for (size_t k = 0; k < bucket.items.size(); ++k) {
            if (k == 0 || less.compareNames(bucket.items[k - 1], bucket.items[k]) != 0)
                ++bucket.names;
        }
    });

    qsizetype placed = 0;
    quint32 ranks = 0;
    for (Bucket &bucket : sorted) {
        bucket.first = placed;
        bucket.firstRank = ranks;
        placed += qsizetype(bucket.items.size());
        ranks += bucket.names;
    }
    m_prefixes.clear();
    if (placed != n)
        return;
    m_content.m_nameOrder.resize(n);
    m_content.m_nameRanks.resize(n);
    int *nameOrder = m_content.m_nameOrder.data();
    quint32 *nameRanks = m_content.m_nameRanks.data();
    forEachBucket([&](qsizetype b) {
        const Bucket &bucket = sorted[size_t(b)];
        quint32 rank = bucket.firstRank;
        for (size_t k = 0; k < bucket.items.size(); ++k) {
            const quint32 i = bucket.items[k];
            if (k > 0 && less.compareNames(bucket.items[k - 1], i) != 0)
                ++rank;
            nameOrder[bucket.first + qsizetype(k)] = int(i);
            nameRanks[i] = rank;
        }
    });
}

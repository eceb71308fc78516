#include "library/ISMediaContent.h"

#include <QThreadPool>
#include <QtConcurrentRun>

#include <algorithm>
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
    m_keys.append(keyFor(item, &m_foldedTypes));
    m_items.append(item);
}

void ISMediaContent::append(ISMediaObject &&item)
{
    m_keys.append(keyFor(item, &m_foldedTypes));
    m_items.append(std::move(item));
}

void ISMediaContent::replace(qsizetype i, const ISMediaObject &item)
{
    m_keys[i] = keyFor(item, &m_foldedTypes);
    m_items[i] = item;
}

void ISMediaContent::removeFlagged(const QList<bool> &drop)
{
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

QString ISMediaContent::searchText(const QString &text)
{
    return withoutMarks(text.toCaseFolded());
}

ISMediaContent::Key ISMediaContent::keyFor(const ISMediaObject &item, FoldedTypes *foldedTypes)
{
    Key key;
    const QString &name = item.mediaName();
    if (isAscii(name)) {
        key.sortName = asciiFolded(name);
        key.searchName = key.sortName;
    } else {
        key.sortName = name.normalized(QString::NormalizationForm_C).toCaseFolded();
        key.searchName = withoutMarks(key.sortName);
    }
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
    slice->keys.reserve(slice->items.size());
    for (const ISMediaObject &item : std::as_const(slice->items))
        slice->keys.append(keyFor(item, &slice->foldedTypes));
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
        m_content.m_items.append(std::move(oldest->items));
        m_content.m_keys.append(std::move(oldest->keys));
        m_slices.pop_front();
    }
}

ISMediaContent ISMediaContent::Collector::take()
{
    // The last slice of single items is worked out here: nothing is left to overlap with.
    if (!m_slices.empty() && !m_slices.back()->work.isValid())
        workOut(m_slices.back().get());
    gather(true);
    return std::exchange(m_content, ISMediaContent());
}

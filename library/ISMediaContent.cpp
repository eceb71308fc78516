#include "library/ISMediaContent.h"

#include <QtConcurrentMap>

#include <algorithm>

namespace {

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

ISMediaContent::ISMediaContent(QList<ISMediaObject> items) : m_items(std::move(items))
{
    m_keys.resize(m_items.size());
    // In slices, each with its own folded types; small lists in one go.
    constexpr qsizetype kSlice = 8192;
    QList<qsizetype> slices;
    for (qsizetype start = 0; start < m_items.size(); start += kSlice)
        slices.append(start);
    auto work = [this](qsizetype start) {
        FoldedTypes foldedTypes;
        const qsizetype end = std::min(start + kSlice, m_items.size());
        for (qsizetype i = start; i < end; ++i)
            m_keys[i] = keyFor(m_items.at(i), &foldedTypes);
    };
    if (slices.size() > 1)
        QtConcurrent::blockingMap(slices, work);
    else if (!slices.isEmpty())
        work(0);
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

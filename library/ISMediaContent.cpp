#include "library/ISMediaContent.h"

namespace {

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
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

ISMediaContent::ISMediaContent(const QList<ISMediaObject> &items)
{
    reserve(items.size());
    for (const ISMediaObject &item : items)
        append(item);
}

void ISMediaContent::reserve(qsizetype size)
{
    m_items.reserve(size);
    m_keys.reserve(size);
}

void ISMediaContent::append(const ISMediaObject &item)
{
    m_keys.append(keyFor(item));
    m_items.append(item);
}

void ISMediaContent::replace(qsizetype i, const ISMediaObject &item)
{
    m_keys[i] = keyFor(item);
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

ISMediaContent::Key ISMediaContent::keyFor(const ISMediaObject &item)
{
    Key key;
    const QString &name = item.mediaName();
    if (isAscii(name)) {
        key.sortName = name.toCaseFolded();
        key.searchName = key.sortName;
    } else {
        key.sortName = name.normalized(QString::NormalizationForm_C).toCaseFolded();
        key.searchName = withoutMarks(key.sortName);
    }
    key.uti = item.mediaUTI();
    auto folded = m_foldedTypes.constFind(key.uti);
    if (folded == m_foldedTypes.cend())
        folded = m_foldedTypes.insert(key.uti, searchText(key.uti));
    key.searchUTI = *folded;
    const QDateTime &date = item.mediaModificationDate();
    key.hasDate = date.isValid();
    key.date = key.hasDate ? date.toMSecsSinceEpoch() : 0;
    key.size = item.mediaSize();
    return key;
}

/*
 * Holds a conjunction of attribute tests and applies it either as an SQL condition with bound
 * values or in memory to a row or record. The factories and withFormat build the term list, and
 * isValidFor checks it against an entity before sqlWhere relies on it. storedTerms and sealedTerms
 * separate what SQL can test from what needs opened values. Matcher converts the values once, then
 * tests many records, treating null as the SQL does.
 */
#include "catalogue/ISPredicate.h"

#include "catalogue/ISCatalogueLog.h"
#include "catalogue/ISEntityDescription.h"
#include "catalogue/ISManagedObject.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QtDebug>

using namespace Qt::StringLiterals;

ISPredicate ISPredicate::equal(const QString &attribute, const QVariant &value)
{
    ISPredicate predicate;
    predicate.m_terms.append(Term{attribute, Operator::Equal, value, {}});
    return predicate;
}

ISPredicate ISPredicate::in(const QString &attribute, const QStringList &values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const QString &value : values)
        list.append(value);
    return in(attribute, list);
}

ISPredicate ISPredicate::in(const QString &attribute, const QVariantList &values)
{
    ISPredicate predicate;
    predicate.m_terms.append(Term{attribute, Operator::In, QVariant(), values});
    return predicate;
}

ISPredicate ISPredicate::isSet(const QString &attribute)
{
    ISPredicate predicate;
    predicate.m_terms.append(Term{attribute, Operator::IsSet, QVariant(), {}});
    return predicate;
}

// Each part needs one attribute, one operator and one %@, paired with args by position:
// "fileRating == %@ AND fileID IN %@" takes two arguments and gives an Equal and an In term. An
// empty format still counts as one part, which the term pattern rejects, so it gives nullopt.
std::optional<ISPredicate> ISPredicate::withFormat(const QString &format, const QVariantList &args)
{
    // The word boundaries keep a name such as BRAND in one piece. A lowercase "and" does not
    // split, so a format using it is refused.
    static const QRegularExpression conjunction(u"\\s*(?:&&|\\bAND\\b)\\s*"_s);
    static const QRegularExpression termPattern(
        u"^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*(==|=|in|IN)\\s*%@\\s*$"_s);
    const QStringList parts = format.split(conjunction);
    if (parts.size() != args.size())
        return std::nullopt;
    ISPredicate predicate;
    for (int i = 0; i < parts.size(); ++i) {
        const QRegularExpressionMatch match = termPattern.match(parts.at(i));
        if (!match.hasMatch())
            return std::nullopt;
        const QString op = match.captured(2);
        if (op.compare(u"in"_s, Qt::CaseInsensitive) == 0) {
            const QVariant &arg = args.at(i);
            // Without this test toList would turn a number into an empty list, and the term would
            // silently match nothing.
            if (arg.typeId() != QMetaType::QStringList && arg.typeId() != QMetaType::QVariantList)
                return std::nullopt;
            predicate = predicate && in(match.captured(1), arg.toList());
        } else {
            predicate = predicate && equal(match.captured(1), args.at(i));
        }
    }
    return predicate;
}

// A predicate without terms is neutral here, which lets withFormat start from an empty one.
ISPredicate ISPredicate::operator&&(const ISPredicate &other) const
{
    ISPredicate result = *this;
    result.m_terms.append(other.m_terms);
    return result;
}

namespace {

// Values are compared in the attribute's type, the same way in SQL (column affinity) and in
// memory.
bool coerceAll(ISAttributeType type, const QVariantList &values, QVariantList *out)
{
    out->clear();
    out->reserve(values.size());
    for (const QVariant &value : values) {
        QVariant coerced;
        if (!ISEntityDescription::coerce(type, value, &coerced))
            return false;
        out->append(coerced);
    }
    return true;
}

// Quotes inside the identifier are not doubled, so pass only names fixed in an entity description.
QString quoted(const QString &identifier)
{
    return u'"' + identifier + u'"';
}

// A date or an integer as the number that is equal for equal values of its attribute.
qint64 number(const QVariant &value)
{
    // Milliseconds since the epoch make the same instant equal in any time zone: 12:00 UTC and
    // 13:00 UTC+1 give one number.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toMSecsSinceEpoch();
    return value.toLongLong();
}

} // namespace

bool ISPredicate::isValidFor(const ISEntityDescription &entity) const
{
    for (const Term &term : m_terms) {
        const int index = entity.indexOfAttribute(term.attribute);
        if (index < 0)
            return false;
        const ISAttributeType type = entity.attributes().at(index).type;
        QVariantList coerced;
        if (!coerceAll(type, term.op == Operator::In ? term.values : QVariantList{term.value},
                       &coerced))
            return false;
    }
    return true;
}

namespace {

bool isSealedTerm(const ISEntityDescription &entity, const ISPredicate::Term &term)
{
    const int index = entity.indexOfAttribute(term.attribute);
    // An unknown attribute counts as not sealed and so lands in storedTerms.
    return index >= 0 && entity.attributes().at(index).sealed;
}

} // namespace

// Together with sealedTerms this splits the terms without loss or overlap, so a record satisfies
// the whole predicate exactly when it satisfies both parts.
ISPredicate ISPredicate::storedTerms(const ISEntityDescription &entity) const
{
    ISPredicate part;
    for (const Term &term : m_terms) {
        if (!isSealedTerm(entity, term))
            part.m_terms.append(term);
    }
    return part;
}

ISPredicate ISPredicate::sealedTerms(const ISEntityDescription &entity) const
{
    ISPredicate part;
    for (const Term &term : m_terms) {
        if (isSealedTerm(entity, term))
            part.m_terms.append(term);
    }
    return part;
}

// With firstParameter 1, fileRating equal to 3 and fileID in [a, b] give "fileRating" = ?1 AND
// "fileID" IN (SELECT value FROM json_each(?2)) and two new bindings. No terms give an empty
// string, not nullopt. On nullopt, bindings may already hold values of earlier terms.
std::optional<QString> ISPredicate::sqlWhere(const ISEntityDescription &entity, int firstParameter,
                                             QVariantList *bindings) const
{
    QStringList clauses;
    int parameter = firstParameter;
    for (const Term &term : m_terms) {
        const int index = entity.indexOfAttribute(term.attribute);
        Q_ASSERT(index >= 0);
        if (entity.attributes().at(index).sealed) {
            qCWarning(lcCatalogue, "ISPredicate: no SQL on the sealed column %s",
                      qPrintable(term.attribute));
            return std::nullopt;
        }
        // The column name comes from the entity, never from the predicate's text.
        const QString column = quoted(entity.attributes().at(index).name);
        const ISAttributeType type = entity.attributes().at(index).type;
        QVariantList coerced;
        // The result is not tested here: isValidFor must have passed, or coerced can be empty when
        // constFirst reads it.
        coerceAll(type, term.op == Operator::In ? term.values : QVariantList{term.value}, &coerced);
        if (term.op == Operator::IsSet) {
            clauses.append(column + u" IS NOT NULL"_s);
        } else if (term.op == Operator::In) {
            // The whole list is one parameter, so the SQL text does not grow with it; the bound
            // list has to reach SQLite as a JSON array.
            clauses.append(column + u" IN (SELECT value FROM json_each(?"_s +
                           QString::number(parameter++) + u"))"_s);
            bindings->append(QVariant(coerced));
        } else if (coerced.constFirst().isNull()) {
            // In SQL a comparison with NULL by = is never true, so null needs its own clause. It
            // takes no parameter number and adds no binding, which keeps the two in step.
            clauses.append(column + u" IS NULL"_s);
        } else {
            clauses.append(column + u" = ?"_s + QString::number(parameter++));
            bindings->append(coerced.constFirst());
        }
    }
    return clauses.join(u" AND "_s);
}

ISPredicate::Matcher::Matcher(const ISPredicate &predicate, const ISEntityDescription &entity)
{
    for (const Term &term : predicate.terms()) {
        const int index = entity.indexOfAttribute(term.attribute);
        if (index < 0) {
            // One term that cannot hold decides the whole conjunction, so matches answers false
            // without looking at the checks.
            m_matchesNothing = true;
            continue;
        }
        const ISAttributeType type = entity.attributes().at(index).type;
        QVariantList coerced;
        if (!coerceAll(type, term.op == Operator::In ? term.values : QVariantList{term.value},
                       &coerced)) {
            m_matchesNothing = true;
            continue;
        }
        Check check;
        check.index = index;
        check.isText = type == ISAttributeType::String;
        check.isIn = term.op == Operator::In;
        check.isSet = term.op == Operator::IsSet;
        if (check.isIn) {
            for (const QVariant &value : std::as_const(coerced)) {
                // A null in the list would otherwise become an empty text or 0 and accept records
                // that really store these.
                if (value.isNull())
                    continue;
                if (check.isText)
                    check.texts.insert(value.toString());
                else
                    check.numbers.insert(number(value));
            }
        } else if (!check.isSet) {
            const QVariant &value = coerced.constFirst();
            check.wantsUnset = value.isNull();
            if (check.isText)
                check.text = value.toString();
            else
                check.number = number(value);
        }
        m_checks.append(check);
    }
}

// Unset is decided before any comparison, because callers may pass an empty text or 0 in its
// place. A fileAngel term equal to 0 thus rejects a record whose rotation is unset, although
// fileAngel() reads 0 there.
bool ISPredicate::Matcher::Check::accepts(bool unset, const QString &value,
                                          qint64 valueNumber) const
{
    if (isSet)
        return !unset;
    if (isIn)
        return !unset && (isText ? texts.contains(value) : numbers.contains(valueNumber));
    if (wantsUnset)
        return unset;
    return !unset && (isText ? value == text : valueNumber == number);
}

// The array is indexed by the entity's attribute order and must reach the highest index a term
// names; its length is not checked.
bool ISPredicate::Matcher::matches(const QVariant *values) const
{
    if (m_matchesNothing)
        return false;
    for (const Check &check : m_checks) {
        const QVariant &value = values[check.index];
        const bool unset = !value.isValid() || value.isNull();
        const bool accepted = check.isText
                                  ? check.accepts(unset, unset ? QString() : value.toString(), 0)
                                  : check.accepts(unset, QString(), unset ? 0 : number(value));
        if (!accepted)
            return false;
    }
    return true;
}

// Reads through the typed accessors instead of variants. The checks keep only attribute indexes,
// so the record must be of the entity the Matcher was built for.
bool ISPredicate::Matcher::matches(const ISManagedObject &record) const
{
    if (m_matchesNothing)
        return false;
    for (const Check &check : m_checks) {
        const bool unset = !record.hasValueAt(check.index);
        bool accepted = false;
        if (check.isText) {
            accepted = check.accepts(unset, record.stringAt(check.index), 0);
        } else {
            const bool isDate =
                record.entity().attributes().at(check.index).type == ISAttributeType::Date;
            const qint64 value = unset    ? 0
                                 : isDate ? record.dateAt(check.index).toMSecsSinceEpoch()
                                          : record.integerAt(check.index);
            accepted = check.accepts(unset, QString(), value);
        }
        if (!accepted)
            return false;
    }
    return true;
}

// Builds a Matcher on each call; to test many rows, keep one Matcher and call its matches.
bool ISPredicate::evaluate(const ISEntityDescription &entity, const QVariant *values) const
{
    return Matcher(*this, entity).matches(values);
}

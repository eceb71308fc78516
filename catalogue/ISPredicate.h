#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

class ISEntityDescription;
class ISManagedObject;

// A fetch condition: terms "attribute = value" or "attribute in list" joined by AND. It is a plain
// value; the values are never part of any SQL text (they are bound as parameters), and attribute
// names are checked against the entity before use. An empty predicate matches every record.
class ISPredicate
{
public:
    enum class Operator
    {
        Equal,
        In,
        IsSet
    };
    struct Term
    {
        QString attribute;
        Operator op;
        QVariant value;      // Equal: the value (null matches unset)
        QVariantList values; // In: the list
    };

    ISPredicate() = default;
    static ISPredicate equal(const QString &attribute, const QVariant &value);
    static ISPredicate in(const QString &attribute, const QStringList &values);
    static ISPredicate in(const QString &attribute, const QVariantList &values);
    // Matches the records whose attribute has a value.
    static ISPredicate isSet(const QString &attribute);
    // Parses the forms "<attribute> = %@", "<attribute> in %@" joined by "&&" or "AND", with one
    // argument per %@ (a list for "in"). Nullopt for anything else.
    static std::optional<ISPredicate> withFormat(const QString &format, const QVariantList &args);

    ISPredicate operator&&(const ISPredicate &other) const;

    bool isEmpty() const { return m_terms.isEmpty(); }
    const QList<Term> &terms() const { return m_terms; }

    // True when every attribute named exists in the entity.
    bool isValidFor(const ISEntityDescription &entity) const;
    // The WHERE clause (without the word) with ?N placeholders numbered from firstParameter, and
    // the values to bind in order. Only valid predicates (isValidFor) may be turned into SQL.
    // None when a term names a sealed column: the store holds its values sealed, so SQL cannot
    // compare them (and must not learn them); such terms are matched in memory (sealedTerms).
    std::optional<QString> sqlWhere(const ISEntityDescription &entity, int firstParameter,
                                    QVariantList *bindings) const;
    // The terms on plain columns, which SQL may test, and those on sealed columns.
    ISPredicate storedTerms(const ISEntityDescription &entity) const;
    ISPredicate sealedTerms(const ISEntityDescription &entity) const;
    // Evaluation over a record's values in the entity's column order.
    bool evaluate(const ISEntityDescription &entity, const QVariant *values) const;

    // The predicate prepared for evaluating many records of one entity: over values in the
    // entity's column order, or over a record's own typed values.
    class Matcher
    {
    public:
        Matcher(const ISPredicate &predicate, const ISEntityDescription &entity);
        bool matches(const QVariant *values) const;
        bool matches(const ISManagedObject &record) const;

    private:
        // The values a term compares with, in the attribute's type: texts as they are, dates
        // and integers as numbers (a date's milliseconds).
        struct Check
        {
            int index = 0;
            bool isText = false;
            bool isIn = false;
            bool isSet = false;
            bool wantsUnset = false; // Equal to null
            QString text;
            qint64 number = 0;
            QSet<QString> texts;
            QSet<qint64> numbers;

            bool accepts(bool unset, const QString &value, qint64 valueNumber) const;
        };
        QList<Check> m_checks;
        bool m_matchesNothing = false;
    };

private:
    QList<Term> m_terms;
};

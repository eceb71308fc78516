#pragma once

#include "catalogue/ISMediaObject.h"

#include <QAbstractListModel>
#include <QList>

// The photos of the preview, in the order shown: the list it was given, sorted by one of the
// library's four orders (or none). Each row gives its item under ISMediaRoles::ItemRole and its
// name as display text. Sorting moves rows as a layout change, so persistent indexes (the
// strip's selection) stay on their items.
//
// Main thread only.
class ISPreviewMediaModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // By the sort menu's tags; any other value keeps the order the items came in.
    enum SortOrder
    {
        ByName = 0,
        ByDate = 1,
        ByType = 2,
        BySize = 3,
        Unsorted = -1,
    };

    explicit ISPreviewMediaModel(QObject *parent = nullptr);
    ~ISPreviewMediaModel() override;

    // A new list, in its own order (no sort order).
    void setItems(const QList<ISMediaObject> &items);
    // The items in the order shown.
    QList<ISMediaObject> items() const;
    // Rows outside the list give an empty item.
    ISMediaObject item(int row) const;
    // Replaces the item of a row (a turned photo); its row does not move.
    void replaceItem(int row, const ISMediaObject &item);
    // The row of the first item with the id; -1 when none has it.
    int rowOf(const QString &mediaID) const;

    int sortOrder() const { return m_sortOrder; }
    void sortBy(int order);
    // Whether `a` comes before `b` in the order, given their name keys (ISNameOrder); false for
    // every pair without one. Ties keep the order the items came in.
    static bool lessThan(const ISMediaObject &a, const ISMediaObject &b, const QString &aName,
                         const QString &bName, int order);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void arrange();

    QList<ISMediaObject> m_content;
    // Row shown -> index in m_content.
    QList<int> m_arranged;
    int m_sortOrder = Unsorted;
};

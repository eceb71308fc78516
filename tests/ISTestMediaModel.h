/*
 * Holds media items in a plain list and announces each change through the model signals, so that
 * attached views can follow resets, single changes and moves. A test builds items with
 * itemsNamed(), hands them to setItems() and then alters them by row; the rows given must exist.
 */
#pragma once

// A minimal list of media items for the views' tests and benchmarks: each row gives its item
// under ISMediaRoles::ItemRole and its name as display text.

#include "catalogue/ISMediaObject.h"
#include "library/ISMediaRoles.h"

#include <QAbstractListModel>
#include <QList>

class ISTestMediaModel : public QAbstractListModel
{
public:
    explicit ISTestMediaModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    // Items named by the texts, with identifiers "id-<row>".
    static QList<ISMediaObject> itemsNamed(const QStringList &names)
    {
        QList<ISMediaObject> items;
        for (const QString &name : names) {
            ISMediaObject item;
            // The list's size before the append is the row, so three names give id-0, id-1 and
            // id-2, and equal names still get different identifiers.
            item.setMediaID(QStringLiteral("id-%1").arg(items.size()));
            item.setMediaName(name);
            item.setMediaDesc(QStringLiteral("desc"));
            items.append(item);
        }
        return items;
    }

    void setItems(const QList<ISMediaObject> &items)
    {
        beginResetModel();
        m_items = items;
        endResetModel();
    }
    const ISMediaObject &item(int row) const { return m_items.at(row); }
    void setItem(int row, const ISMediaObject &item)
    {
        m_items[row] = item;
        emit dataChanged(index(row), index(row));
    }
    void moveToEnd(int row)
    {
        // The target is counted before the row is taken out: moving row 1 of 4 names target 4,
        // though the item ends in row 3. The row must not be the last already, as Qt refuses such
        // a move.
        beginMoveRows({}, row, row, {}, int(m_items.size()));
        m_items.append(m_items.takeAt(row));
        endMoveRows();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_items.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_items.size())
            return {};
        if (role == ISMediaRoles::ItemRole)
            return QVariant::fromValue(m_items.at(index.row()));
        if (role == Qt::DisplayRole)
            return m_items.at(index.row()).mediaName();
        return {};
    }

private:
    QList<ISMediaObject> m_items;
};

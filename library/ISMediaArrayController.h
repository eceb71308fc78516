#pragma once

#include "catalogue/ISMediaObject.h"
#include "library/ISMediaContent.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QList>
#include <QString>
#include <QStringList>

// The list of media items a library screen shows. Its content is the loaded source; its rows,
// the arranged objects, are the content after the search filter and in the sort order. Every
// index the views and commands use is a row of the arranged objects.
//
// Rows hand out the item under ISMediaRoles::ItemRole and its name as the display text.
// Sorting and filtering only permute indexes into the content, and compare keys that the content
// worked out once per item. Equal keys keep the content's own order.
//
// The selection is held by identity, so it stays on the same items when they are sorted, when
// the filter changes and when items come and go; an item the filter hides leaves the selection.
// The views share selectionModel(), kept in step with it both ways.
//
// Main thread only. The selection model is owned.
class ISMediaArrayController : public QAbstractListModel
{
    Q_OBJECT

public:
    enum SortMode : int
    {
        SortByName = 0, // mediaName in natural order (ISNameOrder)
        SortByDate = 1, // newest first, items without a date last; then by name
        SortByType = 2, // mediaUTI ascending as it is; then by name
        SortBySize = 3, // smallest first; then by name
        // Any other value: the content's own order.
    };

    explicit ISMediaArrayController(QObject *parent = nullptr);
    ~ISMediaArrayController() override;

    // --- Content ---

    // Replaces the content; the filter and the sort order in force apply to it, and the
    // selection is cleared.
    void setContent(const ISMediaContent &content);
    void setContent(const QList<ISMediaObject> &items) { setContent(ISMediaContent(items)); }
    const ISMediaContent &content() const { return m_content; }
    // Adds items after the content's last, each shown in its sorted place if the filter lets it.
    void addObjects(const QList<ISMediaObject> &items);
    // Removes the items with these identifiers; how many were removed.
    int removeObjects(const QStringList &mediaIDs);
    // Puts the item in the place of the content's item with the same mediaID, moving its row
    // when its sort keys changed; false when there is no such item.
    bool replaceObject(const ISMediaObject &item);
    // The same for many items in one pass over the content: items whose keys stay keep their
    // rows; when any key changed, the rows are arranged again once. How many were replaced.
    int replaceObjects(const QList<ISMediaObject> &items);
    // Gives the items with these identifiers the favorite mark or takes it away, in place: no
    // row moves; how many changed.
    int setFavorite(const QStringList &mediaIDs, bool favorite);

    // --- Arranged objects ---

    int count() const { return int(m_arranged.size()); }
    const ISMediaObject &arrangedObject(int row) const;
    QList<ISMediaObject> arrangedObjects() const;
    // The row of the item with the identifier; -1 when it is not shown.
    int rowOfIdentifier(const QString &mediaID) const;

    // --- Sort and search ---

    int sortMode() const { return m_sortMode; }
    void setSortMode(int mode);
    const QString &searchText() const { return m_searchText; }
    // Shows only items whose name or type identifier contains the text, ignoring case and
    // diacritics; an empty text removes the filter.
    void setSearchText(const QString &text);

    // --- Selection ---

    QItemSelectionModel *selectionModel() { return &m_selectionModel; }
    // Selected rows, ascending.
    QList<int> selectionIndexes() const;
    void setSelectionIndexes(const QList<int> &rows);
    void clearSelection();
    bool hasSelection() const { return m_selectedCount > 0; }
    int selectedCount() const { return m_selectedCount; }
    // The mediaID of every selected item, in ascending row order.
    QStringList selectedIdentifiers() const;
    QList<ISMediaObject> selectedObjects() const;
    // Whether items are selected and each of them is a favorite.
    bool isEverySelectedFavorite() const;

    // The count label of a library screen: empty for none, else "<n> <word>" with the word for
    // albums in the albums section and for photos elsewhere, in the plural form for the count.
    static QString countText(qint64 count, bool albumsSection);

    // --- QAbstractItemModel ---

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    // The number of arranged objects changed.
    void countChanged(int count);
    // Items came into or left the content, also those the filter hides.
    void contentChanged();
    // The set of selected items changed (not when the same items only moved to other rows).
    void selectionIndexesChanged();

private:
    // Sorts and filters again, keeping the selection and the persistent indexes.
    void rearrange();
    // Tells the view of the rows whose content items are marked changed.
    void repaint(const QList<bool> &changed, const QList<int> &roles = {});
    bool lessThan(int a, int b) const;
    bool matchesFilter(int contentIndex) const;
    // The content's indexes in sort order, and those the filter lets through.
    void rankNames();
    void sortOrder();
    void filterArranged();
    // Where the content index belongs among sorted indexes, leaving out position `skip`.
    qsizetype sortedPlace(const QList<int> &indexes, int contentIndex, qsizetype skip = -1) const;
    int currentContentIndex() const;
    // Makes the item the selection model's current one again, if it is shown.
    void showCurrent(int contentIndex);
    // Makes the selection model show the selected items (after the rows changed).
    void showSelection();
    void selectionModelChanged(const QItemSelection &selected, const QItemSelection &deselected);
    // True when that changed the selection.
    bool setSelected(int contentIndex, bool selected);
    void clearSelectedFlags();

    ISMediaContent m_content;
    QList<int> m_order;        // every content index, in sort order
    QList<int> m_arranged;     // the rows: those of m_order the filter lets through
    QList<bool> m_selected;    // per content index
    QList<quint32> m_nameRank; // per content index: the place of its name among all names
    bool m_nameRankValid = false;
    int m_selectedCount = 0;
    int m_sortMode = SortByName;
    QString m_searchText;
    QString m_foldedSearch;
    QItemSelectionModel m_selectionModel;
    bool m_showingSelection = false;
};

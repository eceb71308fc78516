#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

// Paints a sidebar row: the highlight of a selected row, the node's icon at 16 by 16, its title
// in white, elided at the end, and the row's round button: add on the albums section (always),
// remove on an album (only while it is selected). The view that uses the cell hit-tests the
// button with buttonRect() and tells the cell which button is held down. Edits a title in a line
// field that cannot be committed empty. Main thread only.
class MMImageAndTextCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum Button
    {
        NoButton,
        AddButton,
        RemoveButton,
    };

    explicit MMImageAndTextCell(QObject *parent = nullptr);
    ~MMImageAndTextCell() override;

    static QColor backgroundColor();
    static QColor highlightColor();
    // The button a row of the sidebar's model shows.
    static Button buttonOf(const QModelIndex &index, bool selected);
    // Where a row's button lies: a 20 by 20 square whose left edge is 32 in from the cell's right
    // edge (the cell spans to the visible right edge), centred on the row.
    static QRect buttonRect(const QRect &cellRect);

    // The row whose button is drawn pressed; an invalid index for none.
    void setPressedButton(const QModelIndex &index) { m_pressedButton = index; }
    QModelIndex pressedButton() const { return m_pressedButton; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    static QRect iconRect(const QRect &cellRect);
    static QRect titleRect(const QStyleOptionViewItem &option, const QModelIndex &index);
    void paintButton(QPainter *painter, const QRect &square, Button button, bool pressed) const;

    QPersistentModelIndex m_pressedButton;
};

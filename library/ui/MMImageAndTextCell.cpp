/*
 * Draws a row of the library sidebar as an icon, a one-line title and, on some rows, a round add
 * or remove button, and sets up the line editor for renaming in place. The static helpers derive
 * the geometry from the cell's rectangle, and whether a button appears from the node type and the
 * selection. Painting and editor placement both go through titleRect(), so the field opens where
 * the title was drawn. The only state read here is m_pressedButton, which darkens the button of
 * the row it refers to.
 */
#include "library/ui/MMImageAndTextCell.h"

#include "library/ISSourceTreeModel.h"

#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

namespace {

constexpr int kIconSize = 16;
constexpr int kIconInset = 3;
constexpr int kButtonSize = 20;
// Measured from the cell's right edge to the button's left edge, so a 20 pixel button leaves 12
// pixels free to its right.
constexpr int kButtonFromRight = 32;
constexpr int kRowHeight = 22;

} // namespace

MMImageAndTextCell::MMImageAndTextCell(QObject *parent) : QStyledItemDelegate(parent) {}

MMImageAndTextCell::~MMImageAndTextCell() = default;

QColor MMImageAndTextCell::backgroundColor()
{
    return QColor::fromRgbF(0.16f, 0.16f, 0.16f);
}

QColor MMImageAndTextCell::highlightColor()
{
    return QColor(55, 123, 221);
}

// The albums section has its add button whether selected or not, while an album gets its remove
// button only when selected. The caller passes the selection in because the index does not carry
// it.
MMImageAndTextCell::Button MMImageAndTextCell::buttonOf(const QModelIndex &index, bool selected)
{
    switch (index.data(ISSourceTreeModel::NodeTypeRole).toInt()) {
    case MMChildNode::AlbumsSection:
        return AddButton;
    case MMChildNode::Album:
        return selected ? RemoveButton : NoButton;
    default:
        return NoButton;
    }
}

QRect MMImageAndTextCell::buttonRect(const QRect &cellRect)
{
    // QRect::right() is left + width - 1, hence the + 1. In a 200 by 22 cell at the origin the
    // button starts at x = 199 + 1 - 32 = 168 and y = 1.
    return QRect(cellRect.right() + 1 - kButtonFromRight,
                 cellRect.top() + (cellRect.height() - kButtonSize) / 2, kButtonSize, kButtonSize);
}

QRect MMImageAndTextCell::iconRect(const QRect &cellRect)
{
    // The extra - 1 lifts the icon one pixel above centre: in a 22 pixel row it starts at y = 2,
    // not 3.
    return QRect(cellRect.left() + kIconInset,
                 cellRect.top() + (cellRect.height() - kIconSize) / 2 - 1, kIconSize, kIconSize);
}

QRect MMImageAndTextCell::titleRect(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QRect cell = option.rect;
    // The zero width is a placeholder: setRight() below moves the right edge and keeps the left.
    // In a 200 pixel cell at x = 0 the title starts at 21 and ends at 199, or at 164 when a button
    // starts at 168.
    QRect title(iconRect(cell).right() + 1 + 2, cell.top() + 2, 0, cell.height() - 4);
    const bool selected = option.state & QStyle::State_Selected;
    title.setRight(buttonOf(index, selected) == NoButton ? cell.right()
                                                         : buttonRect(cell).left() - 4);
    return title;
}

void MMImageAndTextCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    // The view paints its rows with one painter, so the font, pen, brush and antialiasing set
    // below must not carry over to the next row.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, highlightColor());

    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    icon.paint(painter, iconRect(option.rect));

    const QRect title = titleRect(option, index);
    painter->setFont(option.font);
    painter->setPen(Qt::white);
    // Shortened to the same width titleRect() allows, so a long name ends in an ellipsis before
    // the button.
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                       Qt::ElideRight, title.width());
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);

    const Button button = buttonOf(index, selected);
    if (button != NoButton)
        paintButton(painter, buttonRect(option.rect), button, m_pressedButton == index);
    painter->restore();
}

void MMImageAndTextCell::paintButton(QPainter *painter, const QRect &square, Button button,
                                     bool pressed) const
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(pressed ? QColor(Qt::darkGray) : QColor(Qt::lightGray));
    painter->drawEllipse(QRectF(square).adjusted(2, 2, -2, -2));

    // The glyph fills the square less 1 on each side, like a template image would.
    const QRectF image = QRectF(square).adjusted(1, 1, -1, -1);
    const QPointF centre = image.center();
    // For the 20 pixel button the image is 18 wide and the arm 3.96, so a stroke is about 8 long.
    // The flat cap keeps it at that length. Both buttons share the horizontal stroke; the vertical
    // one turns the minus into a plus.
    const qreal arm = image.width() * 0.22;
    QPen pen(QColor(0, 0, 0, 200), 2);
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    painter->drawLine(QPointF(centre.x() - arm, centre.y()), QPointF(centre.x() + arm, centre.y()));
    if (button == AddButton)
        painter->drawLine(QPointF(centre.x(), centre.y() - arm),
                          QPointF(centre.x(), centre.y() + arm));
}

QSize MMImageAndTextCell::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const int text = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    // The row grows with large fonts: a font height of 18 gives 24, while one of 16 or less stays
    // at the minimum of 22.
    return QSize(text + kIconSize + kIconInset, qMax(kRowHeight, option.fontMetrics.height() + 6));
}

QWidget *MMImageAndTextCell::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    (void)option;
    (void)index;
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    // Empty text is only intermediate: Return keeps editing, and losing focus ends the edit
    // without a commit.
    editor->setValidator(new QRegularExpressionValidator(
        QRegularExpression(u".+"_s, QRegularExpression::DotMatchesEverythingOption), editor));
    return editor;
}

void MMImageAndTextCell::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    // The edited row is the selected one, so the field stops short of its remove button.
    QStyleOptionViewItem selected = option;
    // Set on a copy, whatever state the view passed, so that buttonOf() reports the remove button
    // for an album. The field then starts 2 pixels left of the title, directly after the icon.
    selected.state |= QStyle::State_Selected;
    editor->setGeometry(titleRect(selected, index).adjusted(-2, 0, 0, 0));
}

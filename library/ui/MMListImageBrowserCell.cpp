/*
 * Lays out and paints a cell that holds only a thumbnail: the image's size fixes the cell's size,
 * and the image or the waiting icon is centred in it. The title and favorite mark hooks are
 * overridden to draw nothing.
 */
#include "library/ui/MMListImageBrowserCell.h"

#include <QPainter>

MMListImageBrowserCell::MMListImageBrowserCell(QObject *parent) : ISImageBrowserCell(parent) {}

MMListImageBrowserCell::~MMListImageBrowserCell() = default;

QSize MMListImageBrowserCell::cellSize(const QFontMetrics &metrics) const
{
    (void)metrics;
    // No text means no use for the font: a 64 by 64 image gives a 72 by 72 cell.
    return imageSize() + QSize(2 * stripPadding, 2 * stripPadding);
}

QRect MMListImageBrowserCell::imageFrame(const QRect &cell) const
{
    return {cell.left() + (cell.width() - imageSize().width()) / 2,
            cell.top() + (cell.height() - imageSize().height()) / 2, imageSize().width(),
            imageSize().height()};
}

QRect MMListImageBrowserCell::selectionFrame(const QRect &cell) const
{
    return imageFrame(cell).adjusted(-2, -2, 2, 2);
}

QRect MMListImageBrowserCell::placeholderFrame(const QRect &cell) const
{
    // Logical pixels, so that a high-density icon is not centred as if it were larger.
    const QSize icon = waitingIcon().deviceIndependentSize().toSize();
    return {cell.left() + (cell.width() - icon.width()) / 2,
            cell.top() + (cell.height() - icon.height()) / 2, icon.width(), icon.height()};
}

void MMListImageBrowserCell::drawSelection(QPainter *painter, const QRect &cell) const
{
    QPen pen(selectionColor(), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The 2-wide pen reaches 1 to either side of its path, so the inset of 1 keeps the frame
    // inside the cell.
    painter->drawRect(QRectF(cell).adjusted(1, 1, -1, -1));
}

void MMListImageBrowserCell::drawTitles(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QString &title, const QString &subtitle) const
{
    (void)painter;
    (void)option;
    (void)title;
    (void)subtitle;
}

void MMListImageBrowserCell::drawFavoriteMark(QPainter *painter, const QRect &frame) const
{
    (void)painter;
    (void)frame;
}

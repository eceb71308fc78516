#pragma once

#include "library/ui/ISImageBrowserCell.h"

// The preview strip's cell: the thumbnail alone, without titles, favorite mark or decoration, and a
// square 2-pixel frame around a selected cell. Main thread only.
class MMListImageBrowserCell : public ISImageBrowserCell
{
    Q_OBJECT

public:
    explicit MMListImageBrowserCell(QObject *parent = nullptr);
    ~MMListImageBrowserCell() override;

    QSize cellSize(const QFontMetrics &metrics) const override;
    QRect imageFrame(const QRect &cell) const override;
    // The image frame grown by 2 on every side.
    QRect selectionFrame(const QRect &cell) const override;
    // The waiting icon in the middle: the cell has no titles to leave room for.
    QRect placeholderFrame(const QRect &cell) const override;

protected:
    static constexpr int stripPadding = 4;

    void drawSelection(QPainter *painter, const QRect &cell) const override;
    void drawTitles(QPainter *painter, const QStyleOptionViewItem &option, const QString &title,
                    const QString &subtitle) const override;
    void drawFavoriteMark(QPainter *painter, const QRect &frame) const override;
};

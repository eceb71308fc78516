/*
 * Sets the shared browser view up as a single unwrapped row and derives its size hints from the
 * grid. The grid size comes from setCell() and setImageSize() in the constructor, so the hints
 * follow any later change of image size.
 */
#include "library/ui/MMListImageBrowserView.h"

#include "library/ui/MMListImageBrowserCell.h"

#include <QScrollBar>

MMListImageBrowserView::MMListImageBrowserView(QWidget *parent) : MMImageBrowserView(parent)
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    setCell(new MMListImageBrowserCell(this));
    setImageSize(QSize(defaultImageEdge, defaultImageEdge));
}

MMListImageBrowserView::~MMListImageBrowserView() = default;

QSize MMListImageBrowserView::sizeHint() const
{
    const int height =
        gridSize().height() + 2 * frameWidth() + horizontalScrollBar()->sizeHint().height();
    // With 72-pixel cells the strip prefers a width of 288, four cells, and accepts one.
    return {4 * gridSize().width(), height};
}

QSize MMListImageBrowserView::minimumSizeHint() const
{
    return {gridSize().width(), sizeHint().height()};
}

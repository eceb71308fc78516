/*
 * Gives the container the same 0.16 grey MMImageBrowserView uses behind its cells.
 */
#include "library/ui/MMListBackgroundView.h"

MMListBackgroundView::MMListBackgroundView(QWidget *parent) : ISBackgroundView(parent)
{
    setBgColor(QColor::fromRgbF(0.16f, 0.16f, 0.16f));
}

MMListBackgroundView::~MMListBackgroundView() = default;

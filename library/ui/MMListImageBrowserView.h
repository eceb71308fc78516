#pragma once

#include "library/ui/MMImageBrowserView.h"

// The preview's thumbnail strip: one horizontal row of small thumbnails (MMListImageBrowserCell)
// over the same model and, usually, the grid's loader (setThumbnailLoader). One item at a time
// is selected; the arrow keys move the selection. Main thread only.
class MMListImageBrowserView : public MMImageBrowserView
{
    Q_OBJECT

public:
    // The thumbnail's edge in the strip, in logical pixels.
    static constexpr int defaultImageEdge = 64;

    explicit MMListImageBrowserView(QWidget *parent = nullptr);
    ~MMListImageBrowserView() override;

    // One row of cells and the scroll bar under it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

#pragma once

#include "catalogue/ISMediaObject.h"

#include <QListView>

#include <utility>

class ISImageBrowserCell;
class ISThumbnailLoader;
class QTimer;

// What the library's grid and the preview's strip share: one cell per row of any item model
// whose rows give an ISMediaObject under ISMediaRoles::ItemRole, uniform cells laid out in a
// flow, thumbnails from an ISThumbnailLoader. Whenever what is on screen may have changed
// (scrolling, resizing, the model, the cell size), the view asks the loader on the next event
// loop turn for the visible rows and a page ahead, in the direction of scrolling. A pinch does
// not zoom. The scroll bars show no track (MMScroller).
//
// Ownership: the view owns its cell and, unless another view's loader is shared with it, its
// loader; the model is not owned. Main thread only.
class MMImageBrowserView : public QListView
{
    Q_OBJECT

public:
    explicit MMImageBrowserView(QWidget *parent = nullptr);
    ~MMImageBrowserView() override;

    void setModel(QAbstractItemModel *model) override;

    ISThumbnailLoader *thumbnailLoader() const { return m_loader; }
    // Uses another view's loader (not owned), so that both share one cache; null, or the
    // loader's destruction, returns to the view's own.
    void setThumbnailLoader(ISThumbnailLoader *loader);

    ISImageBrowserCell *cell() const { return m_cell; }
    // The thumbnail's frame in a cell, in logical pixels; the cell grows around it.
    QSize imageSize() const { return m_imageSize; }
    void setImageSize(const QSize &size);

    // The item of a row; an empty item outside the model.
    ISMediaObject itemAtIndex(int row) const;
    // The first and last rows on screen (indexAt() at the viewport's corners); -1 and -1 when
    // none is.
    std::pair<int, int> visibleRows() const;

protected:
    // Installs the view's cell; the view owns it.
    void setCell(ISImageBrowserCell *cell);

    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateCellSize();
    void scheduleThumbnails();
    void requestThumbnails();

    ISThumbnailLoader *m_ownLoader = nullptr;
    ISThumbnailLoader *m_loader = nullptr;
    ISImageBrowserCell *m_cell = nullptr;
    QSize m_imageSize{160, 160};
    QTimer *m_requestTimer = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
    // Whether the last scroll went towards the first row, so the margin goes that way.
    bool m_scrollingBack = false;
};

#pragma once

#include <QImage>
#include <QSize>
#include <QStyledItemDelegate>

class ISThumbnailLoader;

// The grid's cell: the thumbnail fitted into its frame, the title (mediaName) and subtitle
// (mediaDesc) below it in white, centred and cut at the end, and a blue rounded frame around
// a selected cell, and a small white heart in the thumbnail's lower left corner on a favorite's
// cell. While the thumbnail is being made the waiting icon shows 20 pixels above the
// cell's middle; an item whose thumbnail could not be made shows none.
//
// The view sets the image size and the loader it draws from (not owned). Main thread only.
class ISImageBrowserCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ISImageBrowserCell(QObject *parent = nullptr);
    ~ISImageBrowserCell() override;

    // The image named "icon_loading", loaded on first use and shared by every cell; null
    // when the resource is missing.
    static const QImage &waitingIcon();
    // The border of a selected cell: red 0, green 0.66, blue 0.91.
    static QColor selectionColor();

    void setThumbnailLoader(ISThumbnailLoader *loader) { m_loader = loader; }
    QSize imageSize() const { return m_imageSize; }
    void setImageSize(const QSize &size) { m_imageSize = size; }

    // Size of every cell, with the text lines of this font.
    virtual QSize cellSize(const QFontMetrics &metrics) const;
    // Where the thumbnail is fitted, in a cell at `cell`.
    virtual QRect imageFrame(const QRect &cell) const;
    // The image frame grown by 3 on every side.
    virtual QRect selectionFrame(const QRect &cell) const;
    // Where the waiting icon goes in a cell at `cell`.
    virtual QRect placeholderFrame(const QRect &cell) const;
    // Where a favorite's heart goes over a thumbnail drawn at `image` (the image frame when
    // there is no thumbnail).
    static QRect favoriteFrame(const QRect &image);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    static constexpr int padding = 8;
    static constexpr int textGap = 4;

    virtual void drawSelection(QPainter *painter, const QRect &cell) const;
    virtual void drawFavoriteMark(QPainter *painter, const QRect &frame) const;
    virtual void drawTitles(QPainter *painter, const QStyleOptionViewItem &option,
                            const QString &title, const QString &subtitle) const;

private:
    ISThumbnailLoader *m_loader = nullptr;
    QSize m_imageSize{160, 160};
};

/*
 * Draws one grid cell from the item its index answers and the thumbnail the loader has at hand.
 * The size and frame methods are the shared geometry: cellSize() reserves the room that
 * imageFrame() and drawTitles() then fill, so a change to one must be matched in the others.
 * paint() goes from the picture to the heart, the titles and the selection border, later parts
 * lying over earlier ones. It starts no decode; a pending item gets the waiting icon until it is
 * drawn again.
 */
#include "library/ui/ISImageBrowserCell.h"

#include "library/ISMediaRoles.h"
#include "library/ISThumbnailLoader.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

ISImageBrowserCell::ISImageBrowserCell(QObject *parent) : QStyledItemDelegate(parent) {}

ISImageBrowserCell::~ISImageBrowserCell() = default;

const QImage &ISImageBrowserCell::waitingIcon()
{
    static const QImage icon(u":/resources/images/icon_loading.png"_s);
    return icon;
}

QColor ISImageBrowserCell::selectionColor()
{
    return QColor::fromRgbF(0.0f, 0.66f, 0.91f, 1.0f);
}

QSize ISImageBrowserCell::cellSize(const QFontMetrics &metrics) const
{
    // With 160 x 160 images and a font 16 high this gives 176 x 212: the height is 8 + 160 + 4 + 2
    // * 16 + 8.
    return {m_imageSize.width() + 2 * padding,
            padding + m_imageSize.height() + textGap + 2 * metrics.height() + padding};
}

QRect ISImageBrowserCell::imageFrame(const QRect &cell) const
{
    return {cell.left() + (cell.width() - m_imageSize.width()) / 2, cell.top() + padding,
            m_imageSize.width(), m_imageSize.height()};
}

QRect ISImageBrowserCell::selectionFrame(const QRect &cell) const
{
    return imageFrame(cell).adjusted(-3, -3, 3, 3);
}

QRect ISImageBrowserCell::placeholderFrame(const QRect &cell) const
{
    // The icon's size in logical pixels, so a high-resolution icon is not laid out too large.
    const QSize icon = waitingIcon().deviceIndependentSize().toSize();
    return {cell.left() + (cell.width() - icon.width()) / 2,
            cell.top() + (cell.height() - icon.height()) / 2 - 20, icon.width(), icon.height()};
}

QRect ISImageBrowserCell::favoriteFrame(const QRect &image)
{
    // Small, and never more than a third of a small thumbnail.
    const int side = std::max(std::min(16, image.width() / 3), 1);
    // An image 160 wide gets a heart of 16 set in by 5; one 30 wide gets 10 set in by 3. The lower
    // bound of 1 above keeps the side positive for a tiny image.
    const int inset = std::min(5, image.width() / 8);
    // bottom() is the last row inside a QRect, hence the + 1 to reach the lower edge: an image of
    // 160 x 160 at (0, 0) has its heart at (5, 139).
    return {image.left() + inset, image.bottom() + 1 - inset - side, side, side};
}

QSize ISImageBrowserCell::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    (void)index;
    // Depends on the font alone, not on the row, so cells sharing a font are the same size.
    return cellSize(option.fontMetrics);
}

void ISImageBrowserCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const ISMediaObject item = index.data(ISMediaRoles::ItemRole).value<ISMediaObject>();
    const QRect cell = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    // Without a loader the default Thumbnail is Pending, so the cell shows the waiting icon.
    const ISThumbnailLoader::Thumbnail thumbnail =
        m_loader ? m_loader->thumbnail(item) : ISThumbnailLoader::Thumbnail{};
    // Starts as the whole image frame and shrinks to the fitted picture once there is one; the
    // heart is placed by it, so it sits on the picture's corner and not in the empty margin.
    QRect drawn = imageFrame(cell);
    switch (thumbnail.state) {
    case ISThumbnailLoader::State::Ready: {
        const QRect frame = drawn;
        QSize fitted = thumbnail.image.size();
        // Keeps the proportions and also enlarges small images: 400 x 200 in a 160 x 160 frame
        // becomes 160 x 80, drawn 40 below the frame's top.
        fitted.scale(frame.size(), Qt::KeepAspectRatio);
        drawn = QRect(frame.left() + (frame.width() - fitted.width()) / 2,
                      frame.top() + (frame.height() - fitted.height()) / 2, fitted.width(),
                      fitted.height());
        painter->drawImage(drawn, thumbnail.image);
        break;
    }
    case ISThumbnailLoader::State::Pending:
        if (!waitingIcon().isNull())
            painter->drawImage(placeholderFrame(cell), waitingIcon());
        break;
    case ISThumbnailLoader::State::Invalid:
        break;
    }

    if (item.mediaFavorite())
        drawFavoriteMark(painter, favoriteFrame(drawn));
    drawTitles(painter, option, item.imageTitle(), item.imageSubtitle());
    if (option.state & QStyle::State_Selected)
        drawSelection(painter, cell);
    painter->restore();
}

void ISImageBrowserCell::drawTitles(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QString &title, const QString &subtitle) const
{
    const QFontMetrics &metrics = option.fontMetrics;
    // Measured from the image frame, not the fitted picture, so titles line up across a row
    // whatever the photos' shapes.
    const QRect image = imageFrame(option.rect);
    const int width = option.rect.width() - 2 * padding;
    const QRect titleRect(option.rect.left() + padding, image.bottom() + 1 + textGap, width,
                          metrics.height());
    const QRect subtitleRect = titleRect.translated(0, metrics.height());
    painter->setFont(option.font);
    painter->setPen(Qt::white);
    painter->drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter,
                      metrics.elidedText(title, Qt::ElideRight, width));
    painter->drawText(subtitleRect, Qt::AlignHCenter | Qt::AlignVCenter,
                      metrics.elidedText(subtitle, Qt::ElideRight, width));
}

void ISImageBrowserCell::drawFavoriteMark(QPainter *painter, const QRect &frame) const
{
    const QRectF r(frame);
    // Maps the unit square onto the frame, so the heart scales with it: in a frame of 16 at (5,
    // 139), (0.5, 0.25) becomes (13, 143).
    const auto at = [&r](qreal x, qreal y) {
        return QPointF(r.left() + x * r.width(), r.top() + y * r.height());
    };
    QPainterPath heart;
    // From the notch at the top down the left lobe to the tip, then up the right lobe back to the
    // notch.
    heart.moveTo(at(0.5, 0.25));
    heart.cubicTo(at(0.5, 0.0), at(0.0, 0.0), at(0.0, 0.3));
    heart.cubicTo(at(0.0, 0.6), at(0.5, 0.8), at(0.5, 1.0));
    heart.cubicTo(at(0.5, 0.8), at(1.0, 0.6), at(1.0, 0.3));
    heart.cubicTo(at(1.0, 0.0), at(0.5, 0.0), at(0.5, 0.25));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A dark edge keeps the white heart visible on a light photo.
    painter->setPen(QPen(QColor(0, 0, 0, 140), 1));
    painter->setBrush(Qt::white);
    painter->drawPath(heart);
    painter->restore();
}

void ISImageBrowserCell::drawSelection(QPainter *painter, const QRect &cell) const
{
    // The painter's settings are changed without a save here; paint() restores them right after,
    // so this must stay its last drawing step.
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(selectionColor(), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    // A brush left on the painter would fill the cell and hide the thumbnail and titles.
    painter->setBrush(Qt::NoBrush);
    // The 2-pixel line lies inside the cell, as a layer's border does.
    QPainterPath path;
    path.addRoundedRect(QRectF(cell).adjusted(1, 1, -1, -1), 2, 2);
    painter->drawPath(path);
}

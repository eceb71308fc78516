/*
 * Wraps Fusion in a proxy that steps in at two points and passes everything else on: it paints
 * plain menu separators itself, and it hands each polished widget to ISSheetFrame.
 */
#include "platform/ui/ISDarkStyle.h"

#include "platform/ui/ISSheetFrame.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

using namespace Qt::StringLiterals;

ISDarkStyle::ISDarkStyle() : QProxyStyle(QStyleFactory::create(u"Fusion"_s)) {}

QColor ISDarkStyle::separatorColor()
{
    return QColor::fromRgbF(0.4f, 0.4f, 0.4f);
}

void ISDarkStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    // A separator with text is a section heading and falls through to Fusion, which draws the
    // title.
    if (element == CE_MenuItem && item && item->menuItemType == QStyleOptionMenuItem::Separator &&
        item->text.isEmpty()) {
        const int margin = 5;
        const int y = item->rect.center().y();
        painter->save();
        painter->setPen(separatorColor());
        // The line stops short of both edges: for an item spanning x 0 to 199 it runs from 5 to
        // 194.
        painter->drawLine(item->rect.left() + margin, y, item->rect.right() - margin, y);
        painter->restore();
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ISDarkStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    ISSheetFrame::attach(widget);
}

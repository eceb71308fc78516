#pragma once

#include <QProxyStyle>

class QAbstractScrollArea;

// Scroll bars without a visible track or arrows: only the knob is drawn, over whatever lies
// behind. install() gives both scroll bars of a scroll area a style owned by the area. Main
// thread only.
class MMScroller : public QProxyStyle
{
    Q_OBJECT

public:
    explicit MMScroller(QStyle *base = nullptr);
    ~MMScroller() override;

    static void install(QAbstractScrollArea *area);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
};

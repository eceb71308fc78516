#pragma once

#include <QProxyStyle>

// The application's look on its dark palette: Fusion, with menu separators drawn in a light
// line (Fusion's own is a faint black that vanishes on a dark menu) and every dialog window
// given its painted edge (ISSheetFrame). Main thread only; owned by the application once set.
class ISDarkStyle : public QProxyStyle
{
    Q_OBJECT

public:
    ISDarkStyle();

    static QColor separatorColor();

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;
};

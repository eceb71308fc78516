#pragma once

#include <QWidget>

// The waiting window's content: a dark, translucent rounded rectangle over a cleared area.
// Main thread only.
class ISWaitingWindowBackgroundView : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal kCornerRadius = 10;

    explicit ISWaitingWindowBackgroundView(QWidget *parent = nullptr);
    // White level 0.1 at alpha 0.7.
    static QColor fillColour();

protected:
    void paintEvent(QPaintEvent *event) override;
};

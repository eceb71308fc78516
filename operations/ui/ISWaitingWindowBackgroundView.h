#pragma once

#include <QWidget>

// The waiting window's content: a dark veil over the dialog grey, opaque.
// Main thread only.
class ISWaitingWindowBackgroundView : public QWidget
{
    Q_OBJECT

public:
    explicit ISWaitingWindowBackgroundView(QWidget *parent = nullptr);
    // White level 0.1 at alpha 0.7.
    static QColor fillColour();

protected:
    void paintEvent(QPaintEvent *event) override;
};

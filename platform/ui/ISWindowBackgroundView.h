#pragma once

#include <QWidget>

// A dialog's background: an opaque fill of 0.16 grey.
// Dragging it moves the window. Main thread only.
class ISWindowBackgroundView : public QWidget
{
    Q_OBJECT

public:
    explicit ISWindowBackgroundView(QWidget *parent = nullptr);
    ~ISWindowBackgroundView() override;

    static QColor backgroundColor();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

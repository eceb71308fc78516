#pragma once

#include <QWidget>

// The waiting window itself: borderless, translucent, always taking keys. Escape asks for a
// cancel through cancelRequested(); every other key is ignored, and so is closing it by the window
// manager, which counts as a cancel request. Main thread only.
class ISWaitingBorderlessWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ISWaitingBorderlessWindow(QWidget *parent = nullptr);

    // Centres the window on the reference's window frame, on the primary screen without a
    // reference, or on an empty frame at the origin without a screen.
    void center(const QWidget *reference);
    // The origin that centres a window of the given size on the frame, unrounded.
    static QPointF centredOrigin(const QRectF &frame, const QSizeF &size);

signals:
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

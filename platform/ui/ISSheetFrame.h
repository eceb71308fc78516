#pragma once

#include <QWidget>

// The painted edge of a dialog window: a dark outer line standing for its shadow and a light
// line inside it. Without a window manager a sheet is a bare window of the same grey as the
// window under it; the edge keeps it apart. It is drawn while the dialog is modal, above the
// dialog's own content, and takes neither the mouse nor the focus. Main thread only; owned by
// the dialog.
class ISSheetFrame : public QWidget
{
    Q_OBJECT

public:
    // Gives a top-level dialog its edge; a second call, or any other widget, is left alone.
    static void attach(QWidget *window);
    static ISSheetFrame *frameOf(const QWidget *window);

    static QColor borderColor();
    static QColor shadowColor();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit ISSheetFrame(QWidget *window);
};

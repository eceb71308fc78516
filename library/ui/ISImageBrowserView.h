#pragma once

#include "library/ui/MMImageBrowserView.h"

#include <QElapsedTimer>
#include <QImage>
#include <QStringList>

class ISImageBrowserViewDelegate;

// The library's thumbnail grid: uniform cells in a wrapping flow, left to right and then down,
// dark with white titles (ISImageBrowserCell), a zoom value from 0.3 to 1.0 that sets the cell
// size, extended selection. A key goes to the delegate first; what it leaves is the grid's: arrows,
// Home/End, Page Up/Down, Shift to extend, Ctrl+A, and typing the first letters of a name selects
// it. Files dropped on the grid reach the delegate's dragOperation() on the next event loop turn,
// as paths in drop order; while any dialog is up the grid refuses them. Drops by web address are
// not taken.
//
// The delegate is not owned. Main thread only.
class ISImageBrowserView : public MMImageBrowserView
{
    Q_OBJECT

public:
    static constexpr double minimumZoomValue = 0.3;
    static constexpr double maximumZoomValue = 1.0;
    // The thumbnail's edge at zoom 1.0, in logical pixels.
    static constexpr int maximumImageEdge = 320;

    enum class BitmapFileType
    {
        Png,
        Jpeg,
        Gif
    };

    explicit ISImageBrowserView(QWidget *parent = nullptr);
    ~ISImageBrowserView() override;

    ISImageBrowserViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(ISImageBrowserViewDelegate *delegate) { m_delegate = delegate; }

    double zoomValue() const { return m_zoomValue; }
    // Clamped to the range; the cells take the new size at once.
    void setZoomValue(double value);

    // Whether a dialog, alert or sheet of the application is up on another window than the
    // grid's: drops are refused meanwhile.
    bool isDialogShown() const;

    // Hands dropped file paths to the delegate.
    void processDragOperation(const QStringList &paths);
    // Hands paths of images saved from a drag to the delegate.
    void processDragDownloadOperation(const QStringList &paths);
    // Writes the image to the path in the format, at full quality, straight into the file; a
    // failure is answered with the writer's reason.
    [[nodiscard]] static bool saveImageWithName(const QImage &image, BitmapFileType fileType,
                                                const QString &filePath, QString *error = nullptr);

    // Selects the next item whose name starts with what was typed in the last moments.
    void keyboardSearch(const QString &search) override;

signals:
    void zoomValueChanged(double value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool acceptsDrag(const QDropEvent *event) const;
    void answerDrag(QDragMoveEvent *event) const;

    ISImageBrowserViewDelegate *m_delegate = nullptr;
    double m_zoomValue = 0.5;
    QString m_typed;
    QElapsedTimer m_typedTime;
};

#pragma once

#include <QFrame>
#include <QPointer>

class ISPopover;

// What a popover tells the one who opened it. Every method is optional; popoverShouldClose()
// agrees by default.
class ISPopoverDelegate
{
public:
    virtual ~ISPopoverDelegate() = default;
    // Before it appears.
    virtual void popoverWillShow(ISPopover *popover) { (void)popover; }
    // Once it is on screen (from the event loop after it was shown).
    virtual void popoverDidShow(ISPopover *popover) { (void)popover; }
    // A click outside, Escape or close() asks; false keeps it open. Also told, with its answer
    // unheeded, when the popover is hidden without a close.
    virtual bool popoverShouldClose(ISPopover *popover)
    {
        (void)popover;
        return true;
    }
    // It has gone from the screen; it is deleted later.
    virtual void popoverDidClose(ISPopover *popover) { (void)popover; }
};

// A small transient panel in the dark palette beside a widget: a Qt::Popup frame holding one
// content widget, below the anchor when the screen has room there, else above it, centred on it
// and kept on the screen. A click outside or Escape closes it; it deletes itself once closed.
// Owns its content; the delegate is not owned. Main thread only.
class ISPopover : public QFrame
{
    Q_OBJECT

public:
    // The content is reparented into the popover.
    explicit ISPopover(QWidget *content, QWidget *parent = nullptr);
    ~ISPopover() override;

    ISPopoverDelegate *delegate() const { return m_delegate; }
    void setDelegate(ISPopoverDelegate *delegate) { m_delegate = delegate; }
    QWidget *contentViewController() const { return m_content; }

    // Shows it beside the anchor (its frame in global coordinates).
    void showRelativeToWidget(QWidget *anchor);
    // Where a popover of that size goes for the anchor's global frame on a screen's free area.
    static QPoint placement(const QRect &anchor, const QSize &size, const QRect &available);

    bool isShown() const { return m_shown; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *m_content = nullptr;
    ISPopoverDelegate *m_delegate = nullptr;
    bool m_shown = false;
    bool m_closeAsked = false;
};

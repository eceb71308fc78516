/*
 * Takes a popover from its placement on screen to its own deletion and keeps the delegate informed
 * on the way. showRelativeToWidget() announces, places and shows it; showEvent() sets m_shown,
 * which the close and hide handlers rely on. A close first passes closeEvent(), where the delegate
 * may refuse, and then hideEvent(), the common end, which reports the closing and schedules the
 * deletion. m_closeAsked carries over from closeEvent() so that the delegate is not asked twice.
 */
#include "platform/ui/ISPopover.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
// Between the anchor and the popover.
constexpr int kGap = 4;
} // namespace

ISPopover::ISPopover(QWidget *content, QWidget *parent)
    : QFrame(parent, Qt::Popup), m_content(content)
{
    setObjectName(u"popover"_s);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette dark = palette();
    const QColor background = QColor::fromRgbF(0.16f, 0.16f, 0.16f);
    const QColor text = QColor::fromRgbF(0.9f, 0.9f, 0.9f);
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        dark.setColor(role, background);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, text);
    // Disabled text is dimmed to about 0.56 grey (0.9 / 1.6).
    dark.setColor(QPalette::Disabled, QPalette::WindowText, text.darker(160));
    dark.setColor(QPalette::Disabled, QPalette::Text, text.darker(160));
    setPalette(dark);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    if (m_content)
        layout->addWidget(m_content);
}

ISPopover::~ISPopover() = default;

void ISPopover::showRelativeToWidget(QWidget *anchor)
{
    if (m_shown || !anchor)
        return;
    if (m_delegate)
        m_delegate->popoverWillShow(this);
    adjustSize();
    const QRect frame(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QScreen *screen = anchor->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(frame.topLeft(), size());
    move(placement(frame, size(), available));
    show();
}

QPoint ISPopover::placement(const QRect &anchor, const QSize &size, const QRect &available)
{
    // right() is the last pixel inside, hence the + 1: on a screen spanning 0 to 1919, a popover
    // 200 wide may start at 1720 at most. For one wider than the screen the result would fall
    // below left(), a range std::clamp does not allow, so max() pins it to the left edge.
    const int rightmost = std::max(available.left(), available.right() + 1 - size.width());
    const int centre = anchor.left() + anchor.width() / 2;
    const int x = std::clamp(centre - size.width() / 2, available.left(), rightmost);
    // An anchor covering rows 100 to 119 puts the popover at 124, which leaves four free rows.
    const int below = anchor.bottom() + 1 + kGap;
    if (below + size.height() <= available.bottom() + 1)
        return {x, below};
    // Above, or as high as the screen goes when neither side has room.
    return {x, std::max(available.top(), anchor.top() - kGap - size.height())};
}

void ISPopover::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Once the popover is on screen; not when it closed before that.
    QTimer::singleShot(0, this, [this] {
        if (m_shown && m_delegate)
            m_delegate->popoverDidShow(this);
    });
}

void ISPopover::closeEvent(QCloseEvent *event)
{
    if (m_shown && m_delegate && !m_delegate->popoverShouldClose(this)) {
        event->ignore();
        return;
    }
    m_closeAsked = true;
    event->accept();
}

void ISPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (!m_shown)
        return;
    // Cleared before the delegate is told, so isShown() is already false in its callbacks and a
    // popoverDidShow() still queued is dropped.
    m_shown = false;
    if (m_delegate) {
        // Hidden without a close (its window went): the delegate still hears it is going.
        if (!std::exchange(m_closeAsked, true))
            m_delegate->popoverShouldClose(this);
        m_delegate->popoverDidClose(this);
    }
    // However it went away: a click outside, Escape, close() or its window hiding.
    deleteLater();
}

void ISPopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

#pragma once

#include <QPainterPath>
#include <QRect>

class QPropertyAnimation;
class QWidget;

// The shake that answers a wrong password: the window moves along a closed path of plus and
// minus 1 % of its width, three times, in 0.3 s, and ends exactly where it started.
// Main thread only. The animation is a child of the widget it moves.
class ISShakeAnimation
{
public:
    ISShakeAnimation() = delete;

    // Shakes a top-level window. Where the windowing system does not let an application move
    // its windows (Wayland), the window's content widget is shaken inside it instead. A shake
    // that is still running is stopped and restarted from the original position. Answers the
    // running animation (owned by the moved widget), or null when there is nothing to move.
    static QPropertyAnimation *shake(QWidget *window);
    // Shakes exactly the given widget (a window or a child), with the same restart rule.
    static QPropertyAnimation *shakeWidget(QWidget *widget);
    // The path of a shake for a frame: from the origin three times to x - dx and x + dx, then
    // closed back to the origin; dx is 1 % of the frame's width.
    static QPainterPath shakePath(const QRect &frame);
    // The animation's duration in milliseconds.
    static constexpr int durationMs = 300;
};

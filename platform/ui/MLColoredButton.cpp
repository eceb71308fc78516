/*
 * Paints a push button entirely by itself, leaving clicks and the pressed state to QPushButton.
 * The setters store a value and ask for a repaint. Each paint then picks its fill and text colours
 * from the button's state at that moment, so no state is cached here.
 */
#include "platform/ui/MLColoredButton.h"

#include <QPainter>
#include <QPainterPath>

MLColoredButton::MLColoredButton(QWidget *parent) : QPushButton(parent)
{
    commonInit();
}

MLColoredButton::MLColoredButton(const QString &title, QWidget *parent) : QPushButton(title, parent)
{
    commonInit();
}

MLColoredButton::~MLColoredButton() = default;

void MLColoredButton::commonInit()
{
    // The disabled text colour stays invalid here, which currentTextColor() takes as unset.
    m_backgroundColor = QColor(Qt::transparent);
    m_textColor = QColor(Qt::black);
    setFlat(true);
    setAttribute(Qt::WA_Hover, false);
}

void MLColoredButton::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void MLColoredButton::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void MLColoredButton::setDisableTextColor(const QColor &color)
{
    m_disableTextColor = color;
    update();
}

void MLColoredButton::setAlignment(Qt::Alignment alignment)
{
    // Vertical bits are dropped because painting adds its own centring: AlignRight | AlignTop is
    // kept as AlignRight.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

QColor MLColoredButton::currentTextColor() const
{
    if (isEnabled())
        return m_textColor;
    return m_disableTextColor.isValid() ? m_disableTextColor : QColor(Qt::darkGray);
}

QColor MLColoredButton::currentFillColor() const
{
    return isDown() ? QColor(Qt::darkGray) : m_backgroundColor;
}

QSize MLColoredButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QSize title = metrics.size(Qt::TextSingleLine, text());
    // Leaves 8 pixels at each side and 3 above and below: a 40 by 15 title gives 56 by 21.
    return QSize(title.width() + 16, title.height() + 6);
}

void MLColoredButton::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the frame's edges on pixel centres, so a 100 wide button has its
    // frame from 0.5 to 99.5.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, 5, 5);
    painter.fillPath(path, currentFillColor());
    // Reached with the keyboard: a ring shows where Space would press.
    if (hasFocus()) {
        painter.setPen(QPen(currentTextColor(), 1.5));
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 4, 4);
    }
    painter.setPen(currentTextColor());
    painter.setFont(font());
    painter.drawText(frame, int(m_alignment | Qt::AlignVCenter) | Qt::TextWordWrap, text());
}

#pragma once

#include <QColor>
#include <QPushButton>

// A flat button: a rounded rectangle (radius 5) of its background colour, dark grey while
// pressed, with its title in the text colour, or in the disabled text colour (dark grey when
// none is set) while disabled. Main thread only.
class MLColoredButton : public QPushButton
{
    Q_OBJECT

public:
    explicit MLColoredButton(QWidget *parent = nullptr);
    explicit MLColoredButton(const QString &title, QWidget *parent = nullptr);
    ~MLColoredButton() override;

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    // An invalid colour means none.
    QColor disableTextColor() const { return m_disableTextColor; }
    void setDisableTextColor(const QColor &color);

    // Horizontal alignment of the title; centred unless set.
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // The colours the title is drawn with and the rectangle filled with now.
    QColor currentTextColor() const;
    QColor currentFillColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void commonInit();

    QColor m_backgroundColor;
    QColor m_textColor;
    QColor m_disableTextColor;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};

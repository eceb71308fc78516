#pragma once

#include <QColor>
#include <QWidget>

// A plain coloured background; 0.16 grey until another colour is set. Main thread only.
class ISBackgroundView : public QWidget
{
    Q_OBJECT

public:
    explicit ISBackgroundView(QWidget *parent = nullptr);
    ~ISBackgroundView() override;

    QColor bgColor() const { return m_bgColor; }
    void setBgColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_bgColor;
};

#pragma once

#include <QImage>
#include <QWidget>

// A background tiled with an image from the top-left corner; draws nothing without an image or
// with an image smaller than one pixel either way. Main thread only.
class ISHorView : public QWidget
{
    Q_OBJECT

public:
    explicit ISHorView(QWidget *parent = nullptr);
    ~ISHorView() override;

    void setBgImage(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_bgImage;
};

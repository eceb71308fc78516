#pragma once

#include <QWidget>

class QTimer;

// An indeterminate spinner of twelve spokes that its owner turns by setting its value: the value in
// [0, 1) says which of the twelve spokes leads. setSpinning() turns it on a timer of its own
// instead, a step every twelfth of a second. Main thread only.
class MMSpinnerView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSteps = 12;

    explicit MMSpinnerView(QWidget *parent = nullptr);

    double value() const { return m_value; }
    // Taken modulo 1; a value that is not finite is taken as 0.
    void setValue(double value);
    // Advances by one step (1/12), wrapping to 0 after the last.
    void advance();
    // The leading spoke, 0 to 11.
    int step() const;
    // Shows the spinner and turns it, or stops and hides it; hidden, it keeps its place in a
    // layout.
    void setSpinning(bool spinning);
    bool isSpinning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value = 0;
    QTimer *m_timer = nullptr;
};

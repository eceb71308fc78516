#pragma once

#include <QWidget>

class ISVaultSealer;
class QLabel;
class QPushButton;

// The library's line while older photos are sealed in the background: "Sealing photos: n of N"
// with Pause (then Resume). Shown while the sealer runs, hidden when it ends. Main thread.
class ISSealingBar : public QWidget
{
    Q_OBJECT

public:
    explicit ISSealingBar(ISVaultSealer *sealer, QWidget *parent = nullptr);

    QLabel *sealingField() const { return m_sealingField; }
    QPushButton *pauseButton() const { return m_pauseButton; }

signals:
    // Shown or hidden: the library lays itself out again.
    void visibilityChanged();

private:
    void update(qint64 done, qint64 total);
    void setShown(bool shown);

    ISVaultSealer *m_sealer;
    QLabel *m_sealingField;
    QPushButton *m_pauseButton;
};

#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QProgressBar;

// The strength of a new password, shown under its field: a coloured bar (`strengthBar`, one
// step per level) and a line saying how long it would hold out (`strengthField`). Empty and
// hidden-looking for an empty password. It advises only; what may be stored is decided by the
// dialog. Main thread only.
class ISPasswordStrengthView : public QWidget
{
    Q_OBJECT

public:
    explicit ISPasswordStrengthView(QWidget *parent = nullptr);
    ~ISPasswordStrengthView() override;

    // Words an attacker would try first (the login name); they weaken a password that holds
    // them.
    void setKnownWords(const QStringList &words) { m_knownWords = words; }

    QProgressBar *strengthBar() const { return m_bar; }
    QLabel *strengthField() const { return m_field; }

public slots:
    void setPassword(const QString &password);

private:
    QStringList m_knownWords;
    QProgressBar *m_bar = nullptr;
    QLabel *m_field = nullptr;
};

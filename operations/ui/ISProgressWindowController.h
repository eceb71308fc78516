#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress sheet of a batch operation: a window-modal dialog over the calling window with a
// determinate bar, a description and a stop button. Ending the sheet, by the stop button, by
// closing it or by endSheet(), hides it and calls the end handler once with the return code.
// Made for one run by its owner (give it the calling window as parent to let that window own it);
// main thread only.
class ISProgressWindowController : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kBarRange = 1000;

    explicit ISProgressWindowController(QWidget *parent = nullptr);

    // Shows the sheet, modal to window and centred on it; returns at once. Without a window the
    // sheet is modal to the whole application.
    void beginSheet(QWidget *window);
    // Ends the sheet with the return code and calls the end handler, the first time only.
    void endSheet(int returnCode);
    // The stop action: ends the sheet with 0.
    void cancel();
    // Called once when the sheet ends, with its return code (0 when stopped).
    void setEndHandler(std::function<void(int returnCode)> handler);
    bool isEnded() const { return m_ended; }

    // Sets the bar to the fraction (clamped to 0..1) and redraws it at once. The description is
    // not shown.
    void setProgress(double fraction, const QString &desc = QString());
    double progress() const;

    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    QPushButton *stopButn() const { return m_stopButn; }
    QLabel *descField() const { return m_descField; }

    void done(int returnCode) override;

private:
    QProgressBar *m_progressIndicator = nullptr;
    QPushButton *m_stopButn = nullptr;
    QLabel *m_descField = nullptr;
    std::function<void(int)> m_endHandler;
    bool m_ended = false;
};

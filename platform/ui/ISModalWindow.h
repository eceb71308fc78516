#pragma once

#include <QDialog>

// Base window of the small dialogs shown as sheets on another window: Return sends ok(),
// Escape and the window's close request send cancel(). A sheet is window-modal to its parent,
// centred on it, and ends with result 1 (OK) or 0 (cancel) through QDialog::finished().
// Main thread only; owned by its parent widget like any QDialog.
class ISModalWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ISModalWindow(QWidget *parent = nullptr);
    ~ISModalWindow() override;

    // Shows the dialog as a sheet on its parent window (or as a plain modal window without one).
    void beginSheet();

public slots:
    // Defaults: end the sheet with 1 and 0. Subclasses decide when to end.
    virtual void ok();
    virtual void cancel();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

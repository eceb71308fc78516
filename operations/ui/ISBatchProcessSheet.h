#pragma once

#include "operations/ISBatchProcessController.h"

#include <QPointer>

class ISProgressWindowController;
class QFileDialog;
class QWidget;

// The window side of a batch operation over one window: the export folder panel (which shows the
// note that rotations are not exported in its body, as `messageLabel`) and the progress sheet,
// both window-modal sheets on it, and the alert when photos cannot be handed to the mail
// program. Given to (and owned by) the batch controller; the panel and the sheet are children of
// the window and go when they end or when this goes. Main thread only.
class ISBatchProcessSheet : public ISBatchProcessWindow
{
public:
    explicit ISBatchProcessSheet(QWidget *window);
    ~ISBatchProcessSheet() override;
    ISBatchProcessSheet(const ISBatchProcessSheet &) = delete;
    ISBatchProcessSheet &operator=(const ISBatchProcessSheet &) = delete;

    void chooseExportFolder(std::function<void(const QString &folderPath)> chosen) override;
    void beginProgressSheet(std::function<void()> ended) override;
    void setProgress(double fraction) override;
    void endProgressSheet() override;

    // While shown.
    QFileDialog *folderPanel() const { return m_folderPanel; }
    ISProgressWindowController *progressWindowController() const { return m_progress; }

    // Hands the images of a finished mail operation to the mail program; when that fails, an
    // alert sheet on the window tells the user why. The result of the hand-over.
    static bool composeMail(QWidget *window, const ISBatchProcessed &processed);
    // After an export: where the photos were written, how many, and which got a new name because
    // theirs was taken; or that none could be written. A window-modal alert opened with open().
    static void showExportResult(QWidget *window, const ISBatchProcessed &processed);

private:
    QPointer<QWidget> m_window;
    QPointer<QFileDialog> m_folderPanel;
    QPointer<ISProgressWindowController> m_progress;
};

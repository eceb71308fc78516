#pragma once

#include "platform/ui/ISModalWindow.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;

namespace Ui {
class ISNewAlbumWindowController;
}

// The sheet in which the user names a new album. It opens with the default name selected, so
// that typing replaces it; OK (Return) is enabled while the field holds text. OK accepts the name
// exactly as typed unless it is empty or an album of the store already has it, letters compared
// without regard to case; a refused name is explained by an alert on the sheet, which stays
// open. Cancel and Escape end the sheet with 0. The sheet collects the name only: making the
// album is its caller's work.
//
// The caller makes one controller per command with its window as parent, begins it with an end
// handler, and drops it with deleteLater() once the handler has run. Main thread only.
class ISNewAlbumWindowController : public ISModalWindow
{
    Q_OBJECT

public:
    // Runs once when the sheet ends: 1 with the accepted name, or 0 with a null text.
    using EndHandler = std::function<void(int returnCode, const QString &albumName)>;

    // The sheet is window-modal on the parent's window.
    explicit ISNewAlbumWindowController(QWidget *parent = nullptr);
    ~ISNewAlbumWindowController() override;

    // Shows the sheet on the parent's window; the handler replaces any earlier one.
    void beginSheet(EndHandler endHandler);
    using ISModalWindow::beginSheet;

    // The name taken from the field at the last OK; the accepted one once the sheet ended with 1.
    QString albumName() const { return m_inputName; }

    QLabel *titleField() const;
    QLineEdit *albumField() const;
    QPushButton *okButn() const;
    QPushButton *cancelButn() const;
    // The alert refusing a name while it is open, else null.
    QMessageBox *alert() const { return m_alert; }

public slots:
    void ok() override;
    // Also ends an open alert, so the sheet can be ended from outside (the vault locking).
    void cancel() override;
    void textDidChange(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showAlert(const QString &message);
    void closeAlert();
    bool albumExists(const QString &name) const;
    void sheetDidEnd(int returnCode);

    std::unique_ptr<Ui::ISNewAlbumWindowController> m_ui;
    QString m_inputName;
    QMessageBox *m_alert = nullptr;
    bool m_selectNameOnActivation = false;
    EndHandler m_endHandler;
};

/*
 * Puts the export folder panel, the progress sheet and the result alerts of a batch operation on
 * one window. The panel and the sheet are held through QPointers, which turn null when the window
 * takes them down first. Answers go back through the callbacks passed in: the chosen path, empty
 * on dismissal, and the end of the progress sheet. The static functions need no instance, since
 * their alerts delete themselves when closed and may outlast the operation.
 */
#include "operations/ui/ISBatchProcessSheet.h"

#include "operations/ui/ISProgressWindowController.h"
#include "platform/ui/ISFileDialogHistory.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

ISBatchProcessSheet::ISBatchProcessSheet(QWidget *window) : m_window(window) {}

ISBatchProcessSheet::~ISBatchProcessSheet()
{
    // Disconnected first, so the panel cannot call `chosen` any more while it waits for its
    // deferred deletion.
    if (m_folderPanel) {
        m_folderPanel->disconnect();
        m_folderPanel->deleteLater();
    }
    // Without its handler the sheet cannot run `ended`, which may lead into an owner that is
    // itself being destroyed.
    if (m_progress) {
        m_progress->setEndHandler(nullptr);
        m_progress->endSheet(0);
        m_progress->deleteLater();
    }
}

void ISBatchProcessSheet::chooseExportFolder(std::function<void(const QString &)> chosen)
{
    auto *panel = new QFileDialog(m_window, qtTrId("IDS_EXPORT"), QDir::homePath());
    ISFileDialogHistory::keepOutOf(panel);
    // Our own dialog rather than the desktop's: only it can show the note in its body, where the
    // user reads it before choosing.
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    auto *note = new QLabel(qtTrId("IDS_EXPORT_ROTATION_NOTE"), panel);
    note->setObjectName(QStringLiteral("messageLabel"));
    note->setWordWrap(true);
    // Below the dialog's own rows, across all columns: with 4 rows, 0 to 3, the note goes into row
    // 4. Another kind of layout gets it appended.
    if (auto *grid = qobject_cast<QGridLayout *>(panel->layout()))
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    else if (panel->layout())
        panel->layout()->addWidget(note);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    m_folderPanel = panel;
    // `finished` comes for accepting and for dismissing, so `chosen` hears of both; value(0) also
    // yields an empty path when nothing is selected.
    QObject::connect(
        panel, &QDialog::finished, panel, [panel, chosen = std::move(chosen)](int result) {
            const QString folder =
                result == QDialog::Accepted ? panel->selectedFiles().value(0) : QString();
            // Deferred, because this runs inside the panel's own signal.
            panel->deleteLater();
            // May start the operation, which shows the progress sheet.
            chosen(folder);
        });
    panel->open();
}

void ISBatchProcessSheet::beginProgressSheet(std::function<void()> ended)
{
    // A second call keeps the sheet already up, and its `ended` is dropped unused.
    if (m_progress)
        return;
    m_progress = new ISProgressWindowController(m_window);
    m_progress->setEndHandler([ended = std::move(ended)](int) { ended(); });
    m_progress->beginSheet(m_window);
}

void ISBatchProcessSheet::setProgress(double fraction)
{
    if (m_progress)
        m_progress->setProgress(fraction);
}

void ISBatchProcessSheet::endProgressSheet()
{
    if (!m_progress)
        return;
    // The member is cleared before the sheet ends, so code reached through the end handler, which
    // stays set here, finds no sheet and a nested call returns at once.
    ISProgressWindowController *progress = m_progress;
    m_progress = nullptr;
    progress->endSheet(1);
    progress->deleteLater();
}

namespace {
void showMailAlert(QWidget *window, const QString &error)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, QString(), error, QMessageBox::NoButton,
                                  window, Qt::Sheet);
    alert->setObjectName(QStringLiteral("mailAlert"));
    alert->addButton(qtTrId("IDS_OK"), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    alert->open();
}
} // namespace

bool ISBatchProcessSheet::composeMail(QWidget *window, const ISBatchProcessed &processed)
{
    QString error;
    // The alert of a mail program that fails after its start comes later, on the same window.
    const auto failedLater = [window = QPointer<QWidget>(window)](const QString &text) {
        // The window may be gone by then; the QPointer is null and the message is dropped.
        if (window)
            showMailAlert(window, text);
    };
    if (ISBatchProcessController::composeMail(processed, &error, window, failedLater))
        return true;
    showMailAlert(window, error);
    return false;
}

void ISBatchProcessSheet::showExportResult(QWidget *window, const ISBatchProcessed &processed)
{
    const int count = int(processed.items.size());
    const bool none = count == 0;
    auto *alert = new QMessageBox(none ? QMessageBox::Warning : QMessageBox::Information, QString(),
                                  none ? qtTrId("IDS_EXPORT_NONE_WRITTEN")
                                       : qtTrId("IDS_EXPORT_WRITTEN", count)
                                             .arg(QDir::toNativeSeparators(processed.exportFolder)),
                                  QMessageBox::NoButton, window, Qt::Sheet);
    alert->setObjectName(QStringLiteral("exportAlert"));
    // Renamed files and refused photos are reported independently: 3 photos with 1 renamed and
    // none refused give one note, and an export without either gives none.
    QStringList notes;
    if (!processed.renamedFiles.isEmpty())
        notes.append(qtTrId("IDS_EXPORT_RENAMED", int(processed.renamedFiles.size()))
                         .arg(processed.renamedFiles.join(QStringLiteral(", "))));
    // Photos refused as damaged, by name.
    if (!processed.error.isNull())
        notes.append(processed.error.description + u'\n' + processed.error.failureReason);
    alert->setInformativeText(notes.join(QStringLiteral("\n\n")));
    alert->addButton(qtTrId("IDS_OK"), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    alert->open();
}

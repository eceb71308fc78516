#include "library/ui/ISLibraryImport.h"

#include "library/ISLibraryLog.h"
#include "library/ui/ISImportPanel.h"
#include "operations/ISImportController.h"
#include "operations/ui/ISBatchRequests.h"
#include "operations/ui/ISImportWaitingWindow.h"
#include "platform/ui/ISOpenSheets.h"

#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

ISLibraryImport::ISLibraryImport(QWidget *screen, ISOpenSheets *sheets, ISBatchRequests *batches,
                                 Hooks hooks)
    : QObject(screen), m_screen(screen), m_sheets(sheets), m_batches(batches),
      m_hooks(std::move(hooks))
{
}

ISLibraryImport::~ISLibraryImport()
{
    if (m_controller)
        m_controller->setDelegate(nullptr);
}

ISImportPanel *ISLibraryImport::panel() const
{
    return m_sheets->sheet<ISImportPanel>(PanelSheet);
}

QMessageBox *ISLibraryImport::finishAlert() const
{
    return m_sheets->sheet<QMessageBox>(FinishAlertSheet);
}

void ISLibraryImport::openPanel()
{
    if (isImporting() || this->panel())
        return;
    auto *panel = new ISImportPanel(m_screen->window());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    m_sheets->add(PanelSheet, panel,
                  [](QObject *sheet) { static_cast<ISImportPanel *>(sheet)->reject(); });
    connect(panel, &QDialog::accepted, this, [this, panel] {
        const QList<QUrl> urls = panel->urls();
        const bool subfolders = panel->isIncludeSubfolders();
        const bool folderAlbums = panel->isAlbumForEachFolder();
        const QString albumID = panel->albumID();
        // Once the panel has gone: the import runs a modal loop of its own.
        QTimer::singleShot(0, this, [this, urls, subfolders, albumID, folderAlbums] {
            // A drop may have started another import meanwhile; these files wait for the user.
            if (!import(urls, subfolders, albumID, folderAlbums))
                qCWarning(
                    lcLibrary,
                    "ISLibraryImport: another import runs; the chosen files were not imported");
        });
    });
    panel->open();
}

bool ISLibraryImport::import(const QList<QUrl> &urls, bool isIncludeSubfolders,
                             const QString &albumID, bool albumForEachFolder)
{
    // A second controller would replace the one whose modal loop is on the stack.
    if (isImporting())
        return false;
    auto *controller = new ISImportController(this);
    m_controller = controller;
    controller->setDelegate(this);
    controller->setImportType(ISImportController::kImportFilesAndFolders);
    controller->setImportAlbumID(albumID);
    controller->setAlbumForEachFolder(albumForEachFolder);
    emit runningChanged();
    ISImportWaitingWindow::import(controller, urls, isIncludeSubfolders, m_screen->window());
    // The run and its callback are over only now; until here it counts as running.
    m_controller = nullptr;
    controller->setDelegate(nullptr);
    controller->deleteLater();
    emit runningChanged();
    return true;
}

bool ISLibraryImport::importShouldCancel(ISImportController *controller)
{
    // Asked only once the user has chosen Stop in the waiting window's question.
    (void)controller;
    return true;
}

void ISLibraryImport::importFinished(ISImportController *controller)
{
    importEnded(controller);
}

void ISLibraryImport::importCanceled(ISImportController *controller)
{
    importEnded(controller);
}

void ISLibraryImport::importFailed(ISImportController *controller, const ISError &error)
{
    // The records were not saved: no photo of this import counts as stored, and no original
    // may be offered for deletion.
    m_importedResult.clear();
    m_importFailures = controller->failures();
    if (controller->importType() == ISImportController::kImportFilesAndFolders && !isLocked())
        showFinishAlert(error);
}

void ISLibraryImport::importEnded(ISImportController *controller)
{
    if (m_hooks.stored)
        m_hooks.stored(*controller);
    const bool forgotten = m_hooks.isForgotten && m_hooks.isForgotten();
    // Locked: the originals stay, and nothing of the import is kept for a question.
    if (controller->importType() == ISImportController::kImportFilesAndFolders && !forgotten) {
        m_importedResult = controller->result();
        m_importFailures = controller->failures();
        // The vault locked while the import ran: no question about the originals over the lock
        // screen. The photos are in the vault; the originals stay.
        if (!isLocked())
            showFinishAlert();
    }
}

namespace {

// What the finish alert says of the photos left out: how many, and for each reason the first
// few names.
QString failureText(const QList<ISImportOperation::Failure> &failures)
{
    constexpr int kNamesShown = 5;
    constexpr int kReasonsShown = 3;
    if (failures.isEmpty())
        return {};
    QStringList reasons;
    QHash<QString, QStringList> names;
    for (const ISImportOperation::Failure &failure : failures) {
        if (!names.contains(failure.reason))
            reasons.append(failure.reason);
        names[failure.reason].append(QFileInfo(failure.path).fileName());
    }
    QStringList lines{qtTrId("IDS_IMPORT_NOT_IMPORTED", int(failures.size()))};
    for (const QString &reason : reasons.mid(0, kReasonsShown)) {
        const QStringList &all = names.value(reason);
        QString list = all.mid(0, kNamesShown).join(u", "_s);
        if (all.size() > kNamesShown)
            list = qtTrId("IDS_IMPORT_FAILED_MORE", int(all.size() - kNamesShown)).arg(list);
        lines.append(qtTrId("IDS_IMPORT_FAILED_REASON").arg(reason, list));
    }
    return lines.join(u'\n');
}

} // namespace

void ISLibraryImport::showFinishAlert(const ISError &saveError)
{
    delete finishAlert();
    const qint64 count = m_importedResult.size();
    auto *alert = new QMessageBox(m_screen->window());
    alert->setObjectName(u"finishAlert"_s);
    alert->setIcon(m_importFailures.isEmpty() && saveError.isNull() ? QMessageBox::Information
                                                                    : QMessageBox::Warning);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setInformativeText(failureText(m_importFailures));
    // Its answer must not reach the originals while the vault is locked: it ends as Cancel.
    m_sheets->add(FinishAlertSheet, alert, [this](QObject *sheet) {
        sheet->disconnect(this);
        static_cast<QMessageBox *>(sheet)->close();
    });
    if (!saveError.isNull()) {
        QStringList why{saveError.description, saveError.failureReason};
        why.removeAll(QString());
        alert->setText(qtTrId("IDS_IMPORT_NOT_SAVED"));
        alert->setInformativeText(why.join(u' '));
        alert->addButton(qtTrId("IDS_OK"), QMessageBox::AcceptRole);
        alert->open();
        return;
    }
    if (count == 0) {
        alert->setText(qtTrId("IDS_FINISH_NOTIFICATION_2"));
        alert->addButton(qtTrId("IDS_OK"), QMessageBox::AcceptRole);
        alert->open();
        return;
    }
    alert->setText(
        qtTrId(count == 1 ? "IDS_FINISH_NOTIFICATION_1" : "IDS_FINISH_NOTIFICATION").arg(count));
    QPushButton *cancel = alert->addButton(qtTrId("IDS_CANCEL"), QMessageBox::RejectRole);
    QPushButton *deletion =
        alert->addButton(qtTrId(count == 1 ? "IDS_DELETE_PHOTO" : "IDS_DELETE_PHOTOS"),
                         QMessageBox::DestructiveRole);
    deletion->setObjectName(u"deleteOriginalsButn"_s);
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    connect(alert, &QMessageBox::finished, this, [this, alert, deletion] {
        if (alert->clickedButton() != deletion || m_importedResult.isEmpty())
            return;
        // Removes a source only while the vault holds the same bytes.
        m_batches->start(m_importedResult, ISBatchProcessController::DeleteSourceFiles);
    });
    alert->open();
}

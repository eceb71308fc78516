#pragma once

#include "catalogue/ISError.h"
#include "catalogue/ISMediaObject.h"
#include "operations/ISImportControllerDelegate.h"
#include "operations/ISImportOperation.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

class QMessageBox;
class QWidget;
class ISBatchRequests;
class ISImportController;
class ISImportPanel;
class ISOpenSheets;

// The library's import: the import panel, one import at a time under the waiting window, and
// its end: what was stored, what was left out and why, and the question about the originals of
// the photos stored, whose deletion runs as a batch operation.
//
// The library view owns it (as its Qt parent) and gives the sheets and batch owners it shares,
// which outlive it, and the hooks through which the library shows the photos stored. Main thread
// only.
class ISLibraryImport : public QObject, public ISImportControllerDelegate
{
    Q_OBJECT

public:
    struct Hooks
    {
        // The import stored these photos (and made these albums): the library shows them.
        std::function<void(const ISImportController &controller)> stored;
        // Whether the library's items were dropped for a lock: nothing of the import is kept.
        std::function<bool()> isForgotten;
        // Whether the vault is locked now: no question over the lock screen.
        std::function<bool()> isLocked;
    };

    ISLibraryImport(QWidget *screen, ISOpenSheets *sheets, ISBatchRequests *batches, Hooks hooks);
    ~ISLibraryImport() override;

    // Opens the import panel; its OK starts the import. Refused while an import runs.
    void openPanel();
    // Imports the files and folders (file URLs) into the vault, and into the album when one is
    // given; returns once the import has ended and its end has been shown. Refused (false) while
    // another import runs.
    [[nodiscard]] bool import(const QList<QUrl> &urls, bool isIncludeSubfolders,
                              const QString &albumID, bool albumForEachFolder);
    bool isImporting() const { return m_controller != nullptr; }
    // The photos of the last import, which the finish alert's delete answer works on.
    const QList<ISMediaObject> &importedResult() const { return m_importedResult; }
    // The vault locked: the photos of the last import are no longer kept.
    void forget() { m_importedResult.clear(); }

    // The sheets' roles in the shared owner.
    enum Sheet : int
    {
        PanelSheet = 100,
        FinishAlertSheet = 101,
    };
    ISImportPanel *panel() const;
    QMessageBox *finishAlert() const;

    // ISImportControllerDelegate
    bool importShouldCancel(ISImportController *controller) override;
    void importFinished(ISImportController *controller) override;
    void importCanceled(ISImportController *controller) override;
    void importFailed(ISImportController *controller, const ISError &error) override;

signals:
    // An import started or ended: isImporting() changed.
    void runningChanged();

private:
    void importEnded(ISImportController *controller);
    // With a failed save, nothing counts as stored.
    void showFinishAlert(const ISError &saveError = {});
    bool isLocked() const { return m_hooks.isLocked && m_hooks.isLocked(); }

    QWidget *m_screen;
    ISOpenSheets *m_sheets;
    ISBatchRequests *m_batches;
    Hooks m_hooks;
    ISImportController *m_controller = nullptr; // from the start to the end callback
    QList<ISMediaObject> m_importedResult;
    QList<ISImportOperation::Failure> m_importFailures;
};

#pragma once

#include "operations/ISVaultCheck.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// The report of a vault check: a summary, the count of each kind of problem (`countsView`), the
// photos and files concerned as selectable text (`reportText`), and the buttons Copy Report
// (`copyButton`, the whole report to the clipboard), Repair (`repairButton`, enabled when the
// report holds something to repair) and Close (`closeButton`). After a repair it also says what
// the repair did and what it could not do (`repairLabel`). A window-modal sheet, so that locking
// the vault ends it. Main thread only.
class ISVaultCheckReportWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ISVaultCheckReportWindow(QWidget *parent = nullptr);

    void setReport(const ISVaultCheckReport &report,
                   const std::optional<ISVaultRepairResult> &repair = std::nullopt);
    const ISVaultCheckReport &report() const { return m_report; }
    // The text the copy button puts on the clipboard.
    QString reportTextForCopy() const;

    QLabel *summaryLabel() const { return m_summaryLabel; }
    QTreeWidget *countsView() const { return m_countsView; }
    QLabel *repairLabel() const { return m_repairLabel; }
    QPlainTextEdit *reportText() const { return m_reportText; }
    QPushButton *copyButton() const { return m_copyButton; }
    QPushButton *repairButton() const { return m_repairButton; }
    QPushButton *closeButton() const { return m_closeButton; }

signals:
    // The user asked for a repair; the owner asks before removing anything.
    void repairRequested();

private:
    ISVaultCheckReport m_report;
    QString m_repairText;
    QLabel *m_summaryLabel = nullptr;
    QTreeWidget *m_countsView = nullptr;
    QLabel *m_repairLabel = nullptr;
    QPlainTextEdit *m_reportText = nullptr;
    QPushButton *m_copyButton = nullptr;
    QPushButton *m_repairButton = nullptr;
    QPushButton *m_closeButton = nullptr;
};

/*
 * Shows the result of a vault check, and of the repair before it if there was one, and offers it
 * as text to copy. The constructor builds the fixed widgets, with one count row per finding kind;
 * setReport() then fills them and may be called again with a newer report. It also keeps the
 * report and the repair text, from which reportTextForCopy() builds the clipboard text when Copy
 * is clicked. The window repairs nothing itself: its button emits repairRequested and leaves the
 * work to the receiver.
 */
#include "operations/ui/ISVaultCheckReportWindow.h"

#include "platform/ISClipboard.h"
#include "vault/ISVaultFolders.h"

#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// What the repair did, and each thing it could not do.
QString repairText(const ISVaultRepairResult &result)
{
    // The order of the arguments is tied to the placeholders of the translated text: thumbnails
    // rebuilt, photos restored, photos removed, memberships removed.
    QStringList lines{qtTrId("IDS_CHECK_REPAIR_DONE")
                          .arg(result.thumbnailsRebuilt)
                          .arg(result.restoredFileIDs.size())
                          .arg(result.removedFileIDs.size())
                          .arg(result.membershipsRemoved)};
    // An empty album ID means there is no album to name, so the line is left out.
    if (!result.albumID.isEmpty())
        lines.append(qtTrId("IDS_CHECK_REPAIR_ALBUM").arg(result.albumName));
    if (result.stopped)
        lines.append(qtTrId("IDS_CHECK_REPAIR_STOPPED"));
    // The heading appears just when failures follow it. A stopped repair with two failures and no
    // album gives five lines: counts, stopped, heading and the two failures.
    if (!result.failures.isEmpty()) {
        lines.append(qtTrId("IDS_CHECK_REPAIR_FAILURES"));
        lines.append(result.failures);
    }
    return lines.join(u'\n');
}

} // namespace

ISVaultCheckReportWindow::ISVaultCheckReportWindow(QWidget *parent) : QDialog(parent, Qt::Sheet)
{
    setObjectName(u"ISVaultCheckReportWindow"_s);
    setWindowTitle(qtTrId("IDS_CHECK_REPORT_WINDOW_TITLE"));
    setWindowModality(Qt::WindowModal);

    m_summaryLabel = new QLabel(this);
    m_summaryLabel->setObjectName(u"summaryLabel"_s);
    m_summaryLabel->setWordWrap(true);
    m_summaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_countsView = new QTreeWidget(this);
    m_countsView->setObjectName(u"countsView"_s);
    m_countsView->setColumnCount(2);
    m_countsView->setHeaderHidden(true);
    m_countsView->setRootIsDecorated(false);
    m_countsView->setSelectionMode(QAbstractItemView::NoSelection);
    m_countsView->setFocusPolicy(Qt::NoFocus);
    m_countsView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_countsView->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_countsView->header()->setStretchLastSection(false);
    // Rows are added in the numeric order of Kind, starting at 0, and setReport() finds them again
    // by that index. Sorting the view or inserting another row would put counts beside the wrong
    // text.
    for (int kind = 0; kind < ISVaultCheckFinding::kKindCount; ++kind) {
        auto *row = new QTreeWidgetItem(m_countsView);
        row->setText(0, ISVaultCheckFinding::kindText(ISVaultCheckFinding::Kind(kind)));
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Must come after the loop, since the height is measured on the first row. One extra row
    // height leaves room for the frame: five kinds of 20 pixels each would give 120.
    m_countsView->setMinimumHeight(m_countsView->sizeHintForRow(0) *
                                   (ISVaultCheckFinding::kKindCount + 1));

    m_repairLabel = new QLabel(this);
    m_repairLabel->setObjectName(u"repairLabel"_s);
    m_repairLabel->setWordWrap(true);
    m_repairLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_repairLabel->hide();

    m_reportText = new QPlainTextEdit(this);
    m_reportText->setObjectName(u"reportText"_s);
    m_reportText->setReadOnly(true);
    m_reportText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_reportText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_reportText->setMinimumSize(560, 160);

    m_copyButton = new QPushButton(qtTrId("IDS_CHECK_COPY"), this);
    m_copyButton->setObjectName(u"copyButton"_s);
    // Buttons in a dialog are auto-default unless told otherwise, and Enter would press the
    // focused one. With this off here and on Repair, Enter goes to Close, the default button.
    m_copyButton->setAutoDefault(false);
    // The text is built at the click, so it matches the latest setReport().
    connect(m_copyButton, &QPushButton::clicked, this,
            [this] { ISClipboard::setText(reportTextForCopy()); });
    m_repairButton = new QPushButton(qtTrId("IDS_CHECK_REPAIR"), this);
    m_repairButton->setObjectName(u"repairButton"_s);
    m_repairButton->setAutoDefault(false);
    connect(m_repairButton, &QPushButton::clicked, this,
            &ISVaultCheckReportWindow::repairRequested);
    m_closeButton = new QPushButton(qtTrId("IDS_CHECK_CLOSE"), this);
    m_closeButton->setObjectName(u"closeButton"_s);
    m_closeButton->setDefault(true);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_copyButton);
    buttons->addStretch(1);
    buttons->addWidget(m_repairButton);
    buttons->addWidget(m_closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summaryLabel);
    layout->addWidget(m_countsView);
    layout->addWidget(m_repairLabel);
    layout->addWidget(m_reportText, 1);
    layout->addLayout(buttons);
}

// Replaces everything shown before. Without a repair the text is empty and its label hidden, so
// nothing of an earlier repair remains. The Repair button needs a completed check and at least one
// finding to act on: 0 repairable and 2 removable findings are enough to enable it.
void ISVaultCheckReportWindow::setReport(const ISVaultCheckReport &report,
                                         const std::optional<ISVaultRepairResult> &repair)
{
    m_report = report;
    m_repairText = repair ? repairText(*repair) : QString();

    // At most one status line follows the date and the counts. An error outranks a stop, and a
    // stop outranks "sound", so an incomplete check is not presented as sound. A completed check
    // with findings gets no status line; the count rows speak for it.
    QStringList summary{
        qtTrId("IDS_CHECK_REPORT_TITLE").arg(report.checkDate.toString(Qt::ISODate)),
        qtTrId("IDS_CHECK_REPORT_COUNTS")
            .arg(report.photoCount)
            .arg(report.albumCount)
            .arg(report.payloadFileCount)
            .arg(report.thumbnailFileCount)};
    if (!report.error.isEmpty())
        summary.append(report.error);
    else if (report.stopped)
        summary.append(qtTrId("IDS_CHECK_REPORT_STOPPED"));
    else if (report.isSound())
        summary.append(qtTrId("IDS_CHECK_REPORT_SOUND"));
    m_summaryLabel->setText(summary.join(u'\n'));

    for (int kind = 0; kind < ISVaultCheckFinding::kKindCount; ++kind)
        m_countsView->topLevelItem(kind)->setText(
            1, QString::number(report.count(ISVaultCheckFinding::Kind(kind))));

    m_repairLabel->setText(m_repairText);
    m_repairLabel->setVisible(!m_repairText.isEmpty());

    // One finding per line, matching the view's lack of wrapping; without findings the text is
    // empty.
    QStringList lines;
    for (const ISVaultCheckFinding &finding : report.findings)
        lines.append(finding.text());
    m_reportText->setPlainText(lines.join(u'\n'));

    // Only a check that ran to its end says what is safe to repair.
    m_repairButton->setEnabled(report.isChecked() &&
                               report.repairableCount() + report.removableCount() > 0);
}

QString ISVaultCheckReportWindow::reportTextForCopy() const
{
    // Names only: where the vault lies stays out of whatever the text is pasted into.
    const QString report = m_report.text(false);
    // The repair text goes first, with a blank line between it and the report. It is joined before
    // the loop below, so that folder paths inside its failure lines are shortened as well.
    QString text = m_repairText.isEmpty() ? report : m_repairText + u"\n\n"_s + report;
    // Each folder is removed together with its separator first, then on its own. With the folder
    // /data/vault, "/data/vault/a.jpg" becomes "a.jpg"; removing the bare folder first would leave
    // "/a.jpg".
    for (const QString &folder :
         {ISVaultFolders::vaultFolder(), ISVaultFolders::applicationFilesDirectory()}) {
        // On Windows this form has backslashes and catches paths written that way. Elsewhere it
        // equals the folder itself, and the second replacement finds nothing left.
        const QString native = QDir::toNativeSeparators(folder);
        text.replace(folder + u'/', QString());
        text.replace(native + QDir::separator(), QString());
        // Catches a mention of the folder itself, with no file name after it.
        text.replace(folder, QString());
    }
    return text;
}

/*
 * Tests run the batch process sheet against real widgets and check what the user would see. The
 * export test goes through a controller, answers the folder panel by code and waits for a delegate
 * to record the outcome. The other two skip the controller: they fill an ISBatchProcessed by hand,
 * pass it to a static method of the sheet, and look up the resulting alert among the window's
 * children by object name. Each _data function supplies the rows that the test of the same name
 * reads with QFETCH.
 */
#include "ISFakeProgram.h"
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "operations/ui/ISBatchProcessSheet.h"
#include "operations/ui/ISProgressWindowController.h"
#include "platform/ISMailComposer.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Finished and canceled runs are counted apart, so a test can wait for the sum to reach 1 and then
// tell which way the run ended. Either callback also keeps a copy of the result.
class CountingDelegate : public ISBatchProcessControllerDelegate
{
public:
    void processFinished(ISBatchProcessController *, int, const ISBatchProcessed &p) override
    {
        ++finished;
        processed = p;
    }
    void processCanceled(ISBatchProcessController *, int, const ISBatchProcessed &p) override
    {
        ++canceled;
        processed = p;
    }
    int finished = 0;
    int canceled = 0;
    ISBatchProcessed processed;
};

} // namespace

class TestISBatchProcessSheet : public QObject
{
    Q_OBJECT

private slots:
    void exportAsksForTheFolder_data();
    void exportAsksForTheFolder();
    void exportResultSaysWhereAndWhichNames_data();
    void exportResultSaysWhereAndWhichNames();
    void mailWithoutComposerAlerts_data();
    void mailWithoutComposerAlerts();
};

void TestISBatchProcessSheet::exportAsksForTheFolder_data()
{
    QTest::addColumn<int>("photoCount");
    QTest::addColumn<bool>("accept");
    // Expected value, compared only in rows that accept the panel; the dismissed row returns
    // before reaching it.
    QTest::addColumn<bool>("progressSheet");
    QTest::newRow("two photos, folder chosen") << 2 << true << true;
    QTest::newRow("one photo, no progress sheet") << 1 << true << false;
    QTest::newRow("panel dismissed") << 2 << false << false;
}

void TestISBatchProcessSheet::exportAsksForTheFolder()
{
    QFETCH(int, photoCount);
    QFETCH(bool, accept);
    QFETCH(bool, progressSheet);
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    QStringList ids;
    // The index keeps the photos distinct: the second one is jpeg(11, 10) with path /p/1.jpg and
    // name 1.jpg. The final file count relies on one file per photo.
    for (int i = 0; i < photoCount; ++i)
        ids.append(vault.addPhoto(
            {ISVaultFixture::jpeg(10 + i, 10), u"/p/%1.jpg"_s.arg(i), u"%1.jpg"_s.arg(i)}));
    const QString folder = vault.path(u"export"_s);
    QVERIFY(QDir().mkpath(folder));

    QWidget window;
    window.resize(400, 300);
    window.show();
    CountingDelegate delegate;
    ISBatchProcessController controller(&delegate);
    auto owned = std::make_unique<ISBatchProcessSheet>(&window);
    // Taken before the move below, which leaves owned empty.
    ISBatchProcessSheet *sheet = owned.get();
    controller.batchProcess(ids, 1, std::move(owned));

    QFileDialog *panel = sheet->folderPanel();
    QVERIFY(panel);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->parentWidget(), &window);
    QCOMPARE(panel->windowModality(), Qt::WindowModal);
    QCOMPARE(panel->fileMode(), QFileDialog::Directory);
    // The note is read in the panel's body, not in its title bar.
    QVERIFY(panel->testOption(QFileDialog::DontUseNativeDialog));
    QVERIFY(panel->windowTitle() != qtTrId("IDS_EXPORT_ROTATION_NOTE"));
    auto *note = panel->findChild<QLabel *>(u"messageLabel"_s);
    QVERIFY(note);
    QCOMPARE(note->text(), qtTrId("IDS_EXPORT_ROTATION_NOTE"));
    QVERIFY(note->isVisible());
    QVERIFY(note->wordWrap());
    // Guards against a label that exists and counts as visible but is laid out beyond the panel's
    // edges.
    QVERIFY(QRect(QPoint(), panel->size()).contains(note->geometry()));
    // With the panel still open, no work may have begun.
    QVERIFY(!controller.isRunning());

    if (!accept) {
        panel->reject();
        // Lets events queued by the rejection run first, so a late start or callback would show up
        // in the checks below.
        QCoreApplication::processEvents();
        QVERIFY(!controller.isRunning());
        QVERIFY(!sheet->progressWindowController());
        QCOMPARE(delegate.finished + delegate.canceled, 0);
        QVERIFY(QDir(folder).isEmpty());
        return;
    }
    panel->setDirectory(folder);
    panel->selectFile(folder);
    // QFileDialog::accept() is protected, while QDialog::accept() is public and virtual; the cast
    // gives access and the call still reaches the file dialog's override.
    static_cast<QDialog *>(panel)->accept();
    // The sheet may be deleted once it has ended.
    const QPointer<ISProgressWindowController> progress = sheet->progressWindowController();
    QCOMPARE(progress != nullptr, progressSheet);
    if (progress) {
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->windowModality(), Qt::WindowModal);
        QCOMPARE(progress->parentWidget(), &window);
    }
    // Waiting on the sum lets an unexpected cancel end the wait at once and fail on the next line,
    // rather than use up the 30 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(delegate.finished + delegate.canceled, 1, 30000);
    QCOMPARE(delegate.finished, 1);
    QCOMPARE(delegate.processed.items.size(), qsizetype(photoCount));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), photoCount);
    QVERIFY(!sheet->progressWindowController());
    // The QPointer turns null if the progress window was deleted, so hidden and deleted both pass.
    if (progress)
        QVERIFY(!progress->isVisible());
}

void TestISBatchProcessSheet::exportResultSaysWhereAndWhichNames_data()
{
    QTest::addColumn<QStringList>("written");
    // Names here must also appear in written, as beach (2).PNG does: it is an exported file that
    // got another name.
    QTest::addColumn<QStringList>("renamed");
    QTest::newRow("two, own names") << QStringList{u"a.jpg"_s, u"b.jpg"_s} << QStringList{};
    QTest::newRow("one name taken")
        << QStringList{u"a.jpg"_s, u"beach (2).PNG"_s} << QStringList{u"beach (2).PNG"_s};
    QTest::newRow("none written") << QStringList{} << QStringList{};
}

void TestISBatchProcessSheet::exportResultSaysWhereAndWhichNames()
{
    QFETCH(QStringList, written);
    QFETCH(QStringList, renamed);
    QWidget window;
    window.show();
    ISBatchProcessed processed;
    // Used only as text for the message; the test creates no files there.
    processed.exportFolder = u"/home/someone/Pictures/Out"_s;
    for (const QString &name : written)
        processed.items.append(processed.exportFolder + u'/' + name);
    processed.renamedFiles = renamed;

    ISBatchProcessSheet::showExportResult(&window, processed);
    auto *alert = window.findChild<QMessageBox *>(u"exportAlert"_s);
    QVERIFY(alert && alert->isVisible());
    QCOMPARE(alert->windowModality(), Qt::WindowModal);
    if (written.isEmpty()) {
        QCOMPARE(alert->text(), qtTrId("IDS_EXPORT_NONE_WRITTEN"));
    } else {
        QVERIFY(alert->text().contains(processed.exportFolder));
        QVERIFY(alert->text().contains(QString::number(written.size())));
    }
    // The extra text must be present exactly when something was renamed.
    QCOMPARE(alert->informativeText().isEmpty(), renamed.isEmpty());
    for (const QString &name : renamed)
        QVERIFY(alert->informativeText().contains(name));
    alert->done(0);
}

void TestISBatchProcessSheet::mailWithoutComposerAlerts_data()
{
    // Doubles as the return value expected from composeMail().
    QTest::addColumn<bool>("starts");
    QTest::newRow("no mail program at all") << false;
    QTest::newRow("xdg-email without a method (exit 3)") << true;
}

void TestISBatchProcessSheet::mailWithoutComposerAlerts()
{
    QFETCH(bool, starts);
    ISFakeProgram failing(u"failing-composer"_s, 3);
    ISMailComposer::setComposerProgram(starts ? failing.path()
                                              : QDir::home().filePath(u"no-such-mailer"_s));
    QWidget window;
    window.show();
    ISBatchProcessed processed;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    processed.images.append(image);
    processed.imageNames.append(u"a.jpg"_s);

    // A composer that starts is told to have failed only by its exit status, later.
    QCOMPARE(ISBatchProcessSheet::composeMail(&window, processed), starts);
    QMessageBox *alert = nullptr;
    // Retried because a started composer reports its failure later, through the event loop. The
    // inner parentheses keep the assignment, so alert holds the found box afterwards.
    QTRY_VERIFY((alert = window.findChild<QMessageBox *>(u"mailAlert"_s)));
    QVERIFY(alert->isVisible());
    QCOMPARE(alert->windowModality(), Qt::WindowModal);
    QCOMPARE(alert->text(), qtTrId("IDS_MAIL_NO_COMPOSER"));
    QCOMPARE(alert->buttons().size(), 1);
    QCOMPARE(alert->buttons().constFirst()->text(), qtTrId("IDS_OK"));
    // Nothing of the photo stays behind.
    QVERIFY(ISMailComposer::attachmentFolder().isEmpty() ||
            QDir(ISMailComposer::attachmentFolder())
                .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)
                .isEmpty());
    ISMailComposer::cleanup();
}

// The moc include that follows is needed because the Q_OBJECT class is defined in this source
// file, not in a header.
HF_WIDGETTEST_MAIN(TestISBatchProcessSheet)
#include "tst_ISBatchProcessSheet.moc"

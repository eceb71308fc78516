/*
 * Imports small generated JPEGs under the modal waiting window and checks what the user sees, what
 * the delegate is asked and how the import ends. Since import() returns only after the end,
 * whatever has to happen meanwhile is set up beforehand: a zero timer that fires in the modal
 * loop, a batch observer, or the delegate's progress hook. The delegate records each callback and
 * a snapshot of the windows at the end, and the tests compare these records once import() is back.
 * Semaphores or a BatchGate hold the batches, so the moment at which a button or key is pressed
 * does not depend on speed.
 */
#include "ISImportBatchGate.h"
#include "ISImportTestHelpers.h"
#include "ISTestSandbox.h"

#include "operations/ISImportController.h"
#include "operations/ISImportControllerDelegate.h"
#include "operations/ui/ISImportWaitingWindow.h"
#include "operations/ui/ISWaitingBorderlessWindow.h"
#include "operations/ui/ISWaitingWindowController.h"
#include "platform/ISStringTable.h"
#include "platform/ui/ISModalSheets.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;
using namespace ISImportTest;

namespace {

// Plays the importer's client. It gives a fixed answer when asked about canceling, passes progress
// on to a hook that a test may set, and keeps what was true at the final callback, because the
// windows and perhaps the controller are gone by the time a test can look.
class Delegate final : public ISImportControllerDelegate
{
public:
    // Counts the calls instead of setting a flag, so that a test can tell one question from two
    // and prove that none was put.
    bool importShouldCancel(ISImportController *) override
    {
        ++asked;
        return answer;
    }
    void importProgress(ISImportController *controller, qint64 done, qint64 total) override
    {
        if (onProgress)
            onProgress(controller, done, total);
    }
    void importFinished(ISImportController *controller) override
    {
        ended(controller, u"finished"_s);
    }
    void importCanceled(ISImportController *controller) override
    {
        ended(controller, u"canceled"_s);
    }
    // Both endings come through here. The result is read before the optional delete, which
    // destroys the controller inside its own callback. Nothing may use the controller after that
    // line, so a new record has to go above it.
    void ended(ISImportController *controller, const QString &how)
    {
        callbacks.append(how);
        imported = int(controller->result().size());
        // A null pointer means the window was destroyed, but it is also null if a test did not set
        // it. The tests therefore store the window while it is still open, or this check would
        // prove nothing.
        windowGoneAtCallback = waitingWindow.isNull();
        // Hidden is enough at this moment. That the question is really destroyed is checked by
        // stopQuestion() after import() has returned.
        questionGoneAtCallback = !question || !question->isVisible();
        if (dropController)
            delete controller;
    }

    bool answer = false;
    bool dropController = false;
    int asked = 0;
    // Starts at -1 so that "no ending was reported" differs from an ending with 0 photos.
    int imported = -1;
    QStringList callbacks;
    std::function<void(ISImportController *, qint64, qint64)> onProgress;
    // QPointer turns null by itself when the widget is destroyed, which is what lets ended() test
    // for that without touching freed memory.
    QPointer<QWidget> waitingWindow;
    QPointer<QMessageBox> question;
    bool windowGoneAtCallback = false;
    bool questionGoneAtCallback = false;
};

// Finds the open question by its object name among the waiting window's children. Returns null
// both when there is no waiting window and when no question is up, so callers check the result
// before using it.
QMessageBox *openQuestion(ISImportWaitingWindow *waiting)
{
    ISWaitingWindowController *controller = waiting->waitingWindowController();
    return controller ? controller->window()->findChild<QMessageBox *>(u"stopQuestion"_s) : nullptr;
}

// Writes the photos and returns their URLs, adding the plain paths to the given list for the gate.
// A failed write returns an empty list even if some paths were already added, so callers compare
// the size with the count they asked for.
QList<QUrl> makePhotos(const QTemporaryDir &folder, int count, QStringList *paths)
{
    QList<QUrl> items;
    for (int i = 0; i < count; ++i) {
        // Two digits with a leading zero keep name order equal to number order: 2 becomes p02.jpg,
        // which sorts before p10.jpg.
        const QString path = folder.filePath(u"p%1.jpg"_s.arg(i, 2, 10, QLatin1Char('0')));
        if (!writeJpeg(path, 16, 12, i))
            return {};
        paths->append(path);
        items.append(QUrl::fromLocalFile(path));
    }
    return items;
}

} // namespace

// The import's modal waiting window: counts and a bar, Stop and Escape ask before the delegate is
// asked, the call returns after the end.
class TestISImportWaitingWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void escapeAsksTheDelegate_data();
    void escapeAsksTheDelegate();
    void showsCounts();
    void stopQuestion_data();
    void stopQuestion();
};

// The tests compare literal English such as "20 of 45 photos", so the string table is fixed here
// and does not follow the machine's locale.
void TestISImportWaitingWindow::initTestCase()
{
    ISStringTable::installForLocale(QLocale(QLocale::English));
}

// Three photos come in whatever the answer, because their batch is already being saved when the
// question is answered. The answer only decides which callback ends the import. In the last row
// the delegate also deletes the controller from within that callback.
void TestISImportWaitingWindow::escapeAsksTheDelegate_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("dropController");
    QTest::addColumn<QString>("callback");

    QTest::newRow("delegate agrees") << true << false << u"canceled"_s;
    QTest::newRow("delegate refuses") << false << false << u"finished"_s;
    QTest::newRow("delegate drops the controller") << false << true << u"finished"_s;
}

void TestISImportWaitingWindow::escapeAsksTheDelegate()
{
    QFETCH(bool, answer);
    QFETCH(bool, dropController);
    QFETCH(QString, callback);

    Vault vault;
    QVERIFY(vault.main());
    QTemporaryDir sources;
    QList<QUrl> items;
    for (int i = 0; i < 3; ++i) {
        const QString path = sources.filePath(u"p%1.jpg"_s.arg(i));
        QVERIFY(writeJpeg(path, 16, 12, i));
        items.append(QUrl::fromLocalFile(path));
    }
    QWidget mainWindow;
    mainWindow.resize(400, 300);
    mainWindow.show();

    Delegate delegate;
    delegate.answer = answer;
    delegate.dropController = dropController;
    auto *controller = new ISImportController;
    // Exactly one side deletes the controller. When the delegate is to do it, the owner stays
    // empty, and the raw pointer dangles once import() has returned.
    std::unique_ptr<ISImportController> owner(dropController ? nullptr : controller);
    controller->setDelegate(&delegate);
    // The batch's save waits until Escape and the question's Stop have been handled, so the
    // import is surely running.
    QSemaphore saved;
    QSemaphore proceed;
    // The observer has to run on another thread than the window's: it blocks on proceed, which is
    // released by the timer below on the window's thread. On one thread the two would wait for
    // each other forever.
    controller->setBatchDidSaveObserver([&](const ISSaveNotification &) {
        saved.release();
        proceed.acquire();
    });
    ISImportWaitingWindow waiting(&mainWindow);
    bool wasModal = false;
    // Queued before import() is called, as that call blocks this function. The timer then fires
    // inside the modal loop and works the window from there.
    QTimer::singleShot(0, &mainWindow, [&] {
        saved.acquire();
        ISWaitingWindowController *windowController = waiting.waitingWindowController();
        wasModal = windowController && windowController->isRunning() &&
                   windowController->window()->isVisible();
        if (windowController) {
            delegate.waitingWindow = windowController->window();
            QTest::keyClick(windowController->window(), Qt::Key_Escape);
        }
        // Without a question the click is skipped but the import is still let go, so the test
        // fails at its checks and does not hang.
        if (QMessageBox *question = openQuestion(&waiting))
            QTest::mouseClick(question->findChild<QPushButton *>(u"stopImportButton"_s),
                              Qt::LeftButton);
        // More permits than this one batch takes. Any further save would pass without waiting,
        // since no second release follows.
        proceed.release(10);
    });
    controller->import(items, false, &waiting);

    // The callback has been delivered by the time the call returns.
    QVERIFY(wasModal);
    // Read from the delegate's records and not from the controller, which no longer exists in the
    // row that drops it.
    QCOMPARE(delegate.asked, 1);
    QCOMPARE(delegate.callbacks, QStringList{callback});
    QCOMPARE(delegate.imported, 3);
    QVERIFY(delegate.windowGoneAtCallback);
    QVERIFY(!waiting.waitingWindowController());
}

// Follows 45 photos through batches of 20, 20 and 5 and reads the label, the bar and the layout at
// each count, from within the progress callback.
void TestISImportWaitingWindow::showsCounts()
{
    Vault vault;
    QVERIFY(vault.main());
    QTemporaryDir sources;
    QStringList paths;
    const QList<QUrl> items = makePhotos(sources, 45, &paths);
    QCOMPARE(items.size(), 45);
    QWidget mainWindow;
    mainWindow.resize(400, 300);
    mainWindow.show();

    BatchGate gate(paths); // batches end in order: 20, 40, 45
    Delegate delegate;
    ISImportController controller;
    controller.setDelegate(&delegate);
    controller.setBatchWillStartObserver(gate.observer());
    ISImportWaitingWindow waiting(&mainWindow);
    bool busyAtFirst = false;
    // Looks at the window before the first count has come in, which is the one time the bar has no
    // total.
    QTimer::singleShot(0, &mainWindow, [&] {
        ISWaitingWindowController *windowController = waiting.waitingWindowController();
        const auto *bar =
            windowController
                ? windowController->window()->findChild<QProgressBar *>(u"progressIndicator"_s)
                : nullptr;
        // The total is not known yet: the bar is busy rather than at a count.
        busyAtFirst = bar && bar->maximum() == 0 && bar->isVisible();
    });
    QStringList texts;
    bool allShown = true;
    QList<int> values;
    QList<int> maximums;
    // The window is read while the delegate is being told, so the test also fixes the order: label
    // and bar must show the new count before the delegate hears of it. A failed QVERIFY leaves
    // just this lambda, and the import goes on.
    delegate.onProgress = [&](ISImportController *, qint64 done, qint64) {
        ISWaitingWindowController *windowController = waiting.waitingWindowController();
        QVERIFY(windowController);
        texts.append(windowController->waitingLabel()->text());
        const auto *bar =
            windowController->window()->findChild<QProgressBar *>(u"progressIndicator"_s);
        QVERIFY(bar);
        values.append(bar->value());
        maximums.append(bar->maximum());
        // The window grew for what it shows now.
        const QWidget *window = windowController->window();
        const QLabel *label = windowController->waitingLabel();
        const auto *stop = window->findChild<QPushButton *>(u"stopButn"_s);
        // Maps each view into window coordinates and asks that its whole rectangle lies inside. A
        // missing Stop button gives a null view, which makes the result false before mapTo() could
        // use it.
        for (const QWidget *view : std::initializer_list<const QWidget *>{bar, stop})
            allShown = allShown && view &&
                       window->rect().contains(QRect(view->mapTo(window, QPoint()), view->size()));
        // A label narrower than its size hint would cut off the text, for instance when the count
        // grows longer.
        allShown = allShown && label->width() >= label->sizeHint().width();
        // Comes last, after all the reading, so the next batch cannot move the window on while it
        // is being looked at.
        gate.counted(done);
    };
    controller.import(items, false, &waiting);

    // Checked first, because after a timeout the order of the counts below means nothing.
    QVERIFY(!gate.timedOut());
    QVERIFY(busyAtFirst);
    QCOMPARE(texts,
             (QStringList{u"20 of 45 photos"_s, u"40 of 45 photos"_s, u"45 of 45 photos"_s}));
    QCOMPARE(values, (QList<int>{20, 40, 45}));
    QCOMPARE(maximums, (QList<int>{45, 45, 45}));
    QVERIFY(allShown);
    QCOMPARE(delegate.callbacks, QStringList{u"finished"_s});
}

// Each row presses Stop or Escape at the first count and then replies to the question. Where the
// stop goes through, 20 photos stay; in the other rows all 45 come in.
void TestISImportWaitingWindow::stopQuestion_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<QString>("reply"); // "stop", "continue", "lock" or "none"
    QTest::addColumn<bool>("answer");   // the delegate's
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("callback");
    QTest::addColumn<int>("imported");

    // Traced: the count reaches 20, Stop opens the question, its Stop button asks the delegate
    // once, the delegate agrees, and the import ends as canceled with those 20.
    QTest::newRow("Stop, then Stop: stopped after the first batch")
        << false << u"stop"_s << true << 1 << u"canceled"_s << 20;
    QTest::newRow("Escape, then Stop: stopped after the first batch")
        << true << u"stop"_s << true << 1 << u"canceled"_s << 20;
    QTest::newRow("Stop, then Continue: goes on")
        << false << u"continue"_s << true << 0 << u"finished"_s << 45;
    QTest::newRow("Escape, then Continue: goes on")
        << true << u"continue"_s << true << 0 << u"finished"_s << 45;
    QTest::newRow("Stop, then Stop, the delegate refuses: goes on")
        << false << u"stop"_s << false << 1 << u"finished"_s << 45;
    // The delegate would agree here, but closing the question without a reply is not a stop, so it
    // is not asked and all 45 photos arrive.
    QTest::newRow("the vault locks while it asks: goes on")
        << false << u"lock"_s << true << 0 << u"finished"_s << 45;
    // No button is pressed, so the question is still open when the import ends and has to go
    // together with the waiting window.
    QTest::newRow("the import ends while it asks: the question goes")
        << false << u"none"_s << true << 0 << u"finished"_s << 45;
}

void TestISImportWaitingWindow::stopQuestion()
{
    QFETCH(bool, byEscape);
    QFETCH(QString, reply);
    QFETCH(bool, answer);
    QFETCH(int, asked);
    QFETCH(QString, callback);
    QFETCH(int, imported);

    Vault vault;
    QVERIFY(vault.main());
    QTemporaryDir sources;
    QStringList paths;
    const QList<QUrl> items = makePhotos(sources, 45, &paths);
    QCOMPARE(items.size(), 45);
    QWidget mainWindow;
    mainWindow.resize(400, 300);
    mainWindow.show();

    // The later batches wait until the first count has been handled, question and all.
    BatchGate gate(paths);
    Delegate delegate;
    delegate.answer = answer;
    ISImportController controller;
    controller.setDelegate(&delegate);
    controller.setBatchWillStartObserver(gate.observer());
    ISImportWaitingWindow waiting(&mainWindow);
    QString questionText;
    bool questionWindowModal = false;
    delegate.onProgress = [&](ISImportController *, qint64 done, qint64) {
        // The question is opened at the first count alone. The counts of 40 and 45 go straight to
        // the gate, or they would raise it again and change how often the delegate is asked.
        if (done == 20) {
            ISWaitingWindowController *windowController = waiting.waitingWindowController();
            QVERIFY(windowController);
            delegate.waitingWindow = windowController->window();
            if (byEscape)
                QTest::keyClick(windowController->window(), Qt::Key_Escape);
            else
                QTest::mouseClick(
                    windowController->window()->findChild<QPushButton *>(u"stopButn"_s),
                    Qt::LeftButton);
            QMessageBox *question = openQuestion(&waiting);
            QVERIFY(question);
            delegate.question = question;
            // Text and modality are copied now, since the question no longer exists when import()
            // returns.
            questionText = question->text();
            questionWindowModal =
                question->isVisible() && question->windowModality() == Qt::WindowModal;
            // Nothing is asked of the delegate before the user has answered.
            QCOMPARE(delegate.asked, 0);
            if (reply == u"stop")
                QTest::mouseClick(question->findChild<QPushButton *>(u"stopImportButton"_s),
                                  Qt::LeftButton);
            else if (reply == u"continue")
                QTest::mouseClick(question->findChild<QPushButton *>(u"continueImportButton"_s),
                                  Qt::LeftButton);
            else if (reply == u"lock")
                ISModalSheets::endAll();
            // A reply has to hide the question at once. Without one it stays up, and ended()
            // checks later that it went.
            if (reply != u"none")
                QVERIFY(!question->isVisible());
            // After an agreed stop no count of 40 follows to let the held batches through, so the
            // gate is opened outright and import() can finish.
            if (delegate.asked && delegate.answer)
                gate.open();
        }
        gate.counted(done);
    };
    controller.import(items, false, &waiting);

    QVERIFY(!gate.timedOut());
    QCOMPARE(questionText, u"Stop importing?"_s);
    QVERIFY(questionWindowModal);
    QCOMPARE(delegate.asked, asked);
    QCOMPARE(delegate.callbacks, QStringList{callback});
    QCOMPARE(delegate.imported, imported);
    QVERIFY(delegate.windowGoneAtCallback);
    // Whatever its answer was, the question has ended with the wait.
    QVERIFY(delegate.questionGoneAtCallback);
    // Stricter than the check above it: hidden was enough at the callback, but after the return
    // the question must have been destroyed, not merely closed.
    QVERIFY(delegate.question.isNull());
}

HF_WIDGETTEST_MAIN(TestISImportWaitingWindow)
#include "tst_ISImportWaitingWindow.moc"

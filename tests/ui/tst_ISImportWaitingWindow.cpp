#include "ISImportTestHelpers.h"
#include "ISTestSandbox.h"

#include "operations/ISImportController.h"
#include "operations/ISImportControllerDelegate.h"
#include "operations/ui/ISImportWaitingWindow.h"
#include "operations/ui/ISWaitingBorderlessWindow.h"
#include "operations/ui/ISWaitingWindowController.h"

#include <QPointer>
#include <QSemaphore>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;
using namespace ISImportTest;

namespace {

class Delegate final : public ISImportControllerDelegate
{
public:
    bool importShouldCancel(ISImportController *) override
    {
        ++asked;
        return answer;
    }
    void importFinished(ISImportController *controller) override
    {
        ended(controller, u"finished"_s);
    }
    void importCanceled(ISImportController *controller) override
    {
        ended(controller, u"canceled"_s);
    }
    void ended(ISImportController *controller, const QString &how)
    {
        callbacks.append(how);
        imported = int(controller->result().size());
        windowGoneAtCallback = waitingWindow.isNull();
        if (dropController)
            delete controller;
    }

    bool answer = false;
    bool dropController = false;
    int asked = 0;
    int imported = -1;
    QStringList callbacks;
    QPointer<QWidget> waitingWindow;
    bool windowGoneAtCallback = false;
};

} // namespace

// The import's modal waiting window: Escape asks the delegate, the call returns after the end.
class TestISImportWaitingWindow : public QObject
{
    Q_OBJECT

private slots:
    void escapeAsksTheDelegate_data();
    void escapeAsksTheDelegate();
};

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
    std::unique_ptr<ISImportController> owner(dropController ? nullptr : controller);
    controller->setDelegate(&delegate);
    // The batch's save waits until Escape has been handled, so the import is surely running.
    QSemaphore saved;
    QSemaphore proceed;
    controller->setBatchDidSaveObserver([&](const ISSaveNotification &) {
        saved.release();
        proceed.acquire();
    });
    ISImportWaitingWindow waiting(&mainWindow);
    bool wasModal = false;
    QTimer::singleShot(0, &mainWindow, [&] {
        saved.acquire();
        ISWaitingWindowController *windowController = waiting.waitingWindowController();
        wasModal = windowController && windowController->isRunning() &&
                   windowController->window()->isVisible();
        if (windowController) {
            delegate.waitingWindow = windowController->window();
            QTest::keyClick(windowController->window(), Qt::Key_Escape);
        }
        proceed.release(10);
    });
    controller->import(items, false, &waiting);

    // The callback has been delivered by the time the call returns.
    QVERIFY(wasModal);
    QCOMPARE(delegate.asked, 1);
    QCOMPARE(delegate.callbacks, QStringList{callback});
    QCOMPARE(delegate.imported, 3);
    QVERIFY(delegate.windowGoneAtCallback);
    QVERIFY(!waiting.waitingWindowController());
}

HF_WIDGETTEST_MAIN(TestISImportWaitingWindow)
#include "tst_ISImportWaitingWindow.moc"

/*
 * Tests the guide sheet against servers on the loopback interface, with the sheet's own network
 * code doing the loading. init() runs before each test row; it clears the stored choice and points
 * the base address at a closed port, so a test that wants a page starts a TinyHttpServer and
 * passes its address on, by the setting or the constructor, before it makes the controller. The
 * tests then wait for loadFinished and read the outcome from child widgets found by object name.
 * cleanup() removes the same settings, because QSettings outlives a single test.
 */
#include "ISFakeProgram.h"
#include "ISTestSandbox.h"

#include "app/GuideWindowController.h"
#include "app/ISGuideBrowser.h"
#include "platform/ACURL.h"

#include <QCheckBox>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// A one-page web server on the loopback interface: answers every request with the same reply
// and remembers the request lines.
class TinyHttpServer : public QObject
{
public:
    // The reply is sent as given, status line and headers included. An empty one makes the server
    // hang up without an answer, which the failure rows use.
    explicit TinyHttpServer(QByteArray reply) : m_reply(std::move(reply))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        // With no port named the system picks a free one, so base() can give the address only
        // after this call.
        m_server.listen(QHostAddress::LocalHost);
    }
    QString base() const { return u"http://127.0.0.1:%1/"_s.arg(m_server.serverPort()); }
    QList<QByteArray> requests;

private:
    void serve(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // A request may arrive in pieces, so the bytes are gathered per socket until the blank
            // line that ends the headers. After "GET / HT" alone nothing is recorded or answered
            // yet.
            m_pending[socket] += socket->readAll();
            const QByteArray request = m_pending.value(socket);
            if (!request.contains("\r\n\r\n"))
                return;
            // Dropped before the socket closes, since the socket that serves as the key deletes
            // itself once disconnected.
            m_pending.remove(socket);
            requests.append(request.left(request.indexOf("\r\n")));
            socket->write(m_reply);
            // Closes only after the bytes already written have gone out, so the reply is not cut
            // short.
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QByteArray m_reply;
    // What has come in so far on connections whose request headers are still incomplete.
    QHash<QTcpSocket *, QByteArray> m_pending;
};

QByteArray httpReply(const QByteArray &status, const QByteArray &body)
{
    // The length counts bytes, not characters: the é in kPage adds two. "Connection: close"
    // announces what serve() does after a single reply.
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Holds a heading whose tags must not show as text, a character of two UTF-8 bytes that another
// charset would garble, a remote image and a link relative to the server's root.
const QByteArray kPage = "<html><body><h1>Getting started</h1><p>Welcome to the vault "
                         "\xc3\xa9</p><img src=\"http://127.0.0.1:9/pixel.png\">"
                         "<a href=\"/faq/hollowfern\">FAQ</a></body></html>";

// A loopback port with nothing listening on it.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    // Read before close(), after which serverPort() gives 0.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

class TestGuideWindowController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pageIsShown();
    void failedLoadShowsOfflineTextOnce_data();
    void failedLoadShowsOfflineTextOnce();
    void offlineTextFitsWhenOpenedLater();
    void linksOpenInBrowser_data();
    void linksOpenInBrowser();
    void pageLoadsNoResources_data();
    void pageLoadsNoResources();
    void shownAtStartWhileOn_data();
    void shownAtStartWhileOn();
    void checkBoxStoresSetting();
    void closingEndsSheet_data();
    void closingEndsSheet();
};

void TestGuideWindowController::init()
{
    QLocale::setDefault(QLocale(u"en_US"_s));
    QSettings settings;
    // With the key absent the guide counts as switched on; checkBoxStoresSetting() starts from
    // that.
    settings.remove(u"NSGuide"_s);
    // Any load that a test does not point elsewhere fails at once instead of going out.
    settings.setValue(ACURL::baseURLKey(), u"http://127.0.0.1:%1/"_s.arg(closedPort()));
}

void TestGuideWindowController::cleanup()
{
    QLocale::setDefault(QLocale::system());
    QSettings settings;
    settings.remove(u"NSGuide"_s);
    settings.remove(ACURL::baseURLKey());
}

void TestGuideWindowController::pageIsShown()
{
    TinyHttpServer server(httpReply("200 OK", kPage));
    QSettings().setValue(ACURL::baseURLKey(), server.base());
    GuideWindowController guide;
    auto *indicator = guide.findChild<QProgressBar *>(u"waitingIndicator"_s);
    auto *webView = guide.findChild<ISGuideBrowser *>(u"webView"_s);
    QVERIFY(indicator && webView);
    // isHidden() and not isVisible(): the sheet itself is not shown here, so isVisible() would be
    // false for its children whatever state they are in.
    QVERIFY(!indicator->isHidden());
    // A progress bar whose range is 0 to 0 is in Qt's busy state. Once the load ends the maximum
    // must differ from 0 again, as checked further down.
    QCOMPARE(indicator->maximum(), 0);

    // The spy is in time although the load began in the constructor: the answer can only be
    // handled once wait() runs the event loop.
    QSignalSpy finished(&guide, &GuideWindowController::loadFinished);
    QVERIFY(finished.wait());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(server.requests, QList<QByteArray>{"GET /hollowfern/guide HTTP/1.1"});
    QVERIFY(guide.isLoadFinished());
    QVERIFY(indicator->isHidden());
    QVERIFY(indicator->maximum() != 0);
    const QString text = webView->toPlainText();
    QVERIFY2(text.contains(u"Welcome to the vault \u00e9"_s), qPrintable(text));
    QVERIFY(!text.contains(u"<h1>"_s));
    QVERIFY(!text.contains(qtTrId("IDS_GUIDE_OFFLINE")));
    // Relative links resolve against this address, so it has to be the page's own and not just the
    // server's root.
    QCOMPARE(webView->document()->baseUrl(), QUrl(server.base() + u"hollowfern/guide"_s));
}

void TestGuideWindowController::failedLoadShowsOfflineTextOnce_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("refused");
    // -1: the connection breaks, and the network stack may resend the request by itself.
    QTest::addColumn<int>("requests");
    // No request is expected because the address leads to a closed port, not to the test's server.
    QTest::newRow("nothing listening") << QByteArray() << true << 0;
    QTest::newRow("missing page") << httpReply("404 Not Found", "<p>Not here</p>") << false << 1;
    QTest::newRow("server error") << httpReply("500 Internal Server Error", "<p>x</p>") << false
                                  << 1;
    // The server takes the request and closes without a byte. In the next row it sends a line that
    // is no HTTP status line.
    QTest::newRow("no answer") << QByteArray() << false << -1;
    QTest::newRow("not http") << QByteArray("SSH-2.0-server\r\n") << false << -1;
}

void TestGuideWindowController::failedLoadShowsOfflineTextOnce()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, refused);
    QFETCH(int, requests);
    // Started in the refused row too, so that its count of 0 requests can be checked like the
    // others.
    TinyHttpServer server(reply);
    const QUrl address(refused ? u"http://127.0.0.1:%1/hollowfern/guide"_s.arg(closedPort())
                               : server.base() + u"hollowfern/guide"_s);
    QMainWindow window;
    auto *guide = new GuideWindowController(&window, address);
    QSignalSpy finished(guide, &GuideWindowController::loadFinished);
    // Counts the replies the controller gets, not the requests on the wire. Exactly one shows that
    // the controller does not try again by itself, even where the network stack resends under the
    // same reply.
    QSignalSpy replies(guide->findChild<QNetworkAccessManager *>(),
                       &QNetworkAccessManager::finished);
    guide->open();
    QVERIFY(finished.wait());
    // Runs what is still queued, so that a second loadFinished or a late message box would show in
    // the checks below.
    QCoreApplication::processEvents();

    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(replies.size(), 1);
    QVERIFY(guide->findChild<QProgressBar *>(u"waitingIndicator"_s)->isHidden());
    auto *webView = guide->findChild<ISGuideBrowser *>(u"webView"_s);
    // The short guide: what the vault is, how to import, how to lock.
    const QString text = webView->toPlainText();
    for (const char *key : {"IDS_GUIDE_OFFLINE_TITLE", "IDS_GUIDE_OFFLINE_VAULT",
                            "IDS_GUIDE_OFFLINE_IMPORT", "IDS_GUIDE_OFFLINE_LOCK"}) {
        // qtTrId() returns the id itself when there is no translation, so without this line a
        // sheet full of raw ids would pass the next check.
        QVERIFY(qtTrId(key) != QLatin1StringView(key));
        QVERIFY2(text.contains(qtTrId(key)), key);
    }
    // In a window sized to it: all of it in view, with no page-sized room around it.
    QCoreApplication::processEvents();
    QCOMPARE(webView->verticalScrollBar()->maximum(), 0);
    QCOMPARE(webView->horizontalScrollBar()->maximum(), 0);
    const QSizeF content = webView->document()->size();
    // The view may be up to 8 pixels higher than its text but no lower: text 180 high allows a
    // view of 180 to 188.
    QVERIFY2(webView->viewport()->height() >= content.height() &&
                 webView->viewport()->height() <= content.height() + 8,
             qPrintable(u"%1 for %2"_s.arg(webView->viewport()->height()).arg(content.height())));
    QVERIFY(guide->width() < 600 && guide->height() < 500);
    QCOMPARE(guide->size(), guide->sizeHint());
    if (requests >= 0)
        QCOMPARE(server.requests.size(), requests);
    else
        QVERIFY(!server.requests.isEmpty());
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QMessageBox *>(widget) || !widget->isVisible());
    QVERIFY(guide->isVisible());
}

void TestGuideWindowController::offlineTextFitsWhenOpenedLater()
{
    // At start the load may fail before the sheet is shown.
    QMainWindow window;
    window.show();
    auto *guide = new GuideWindowController(
        &window, QUrl(u"http://127.0.0.1:%1/hollowfern/guide"_s.arg(closedPort())));
    QSignalSpy finished(guide, &GuideWindowController::loadFinished);
    QVERIFY(finished.wait());
    // The end of the load must not bring up the sheet by itself; open() does that.
    QVERIFY(!guide->isVisible());
    guide->open();
    QVERIFY(QTest::qWaitForWindowExposed(guide));
    auto *webView = guide->findChild<ISGuideBrowser *>(u"webView"_s);
    const qreal content = webView->document()->size().height();
    QVERIFY2(webView->viewport()->height() >= content &&
                 webView->viewport()->height() <= content + 8,
             qPrintable(u"%1 for %2"_s.arg(webView->viewport()->height()).arg(content)));
    QVERIFY(guide->height() < 500);
    delete guide;
}

void TestGuideWindowController::linksOpenInBrowser_data()
{
    QTest::addColumn<QUrl>("link");
    QTest::addColumn<QList<QUrl>>("opened");
    QTest::newRow("site page") << QUrl(u"https://example.org/support"_s)
                               << QList<QUrl>{QUrl(u"https://example.org/support"_s)};
    QTest::newRow("relative page")
        << QUrl(u"/faq/hollowfern"_s) << QList<QUrl>{QUrl(u"BASEfaq/hollowfern"_s)};
    // Of the links here only web pages outside the guide go to the browser; other schemes and
    // jumps within the page open nothing.
    QTest::newRow("local file") << QUrl(u"file:///etc/passwd"_s) << QList<QUrl>{};
    QTest::newRow("script") << QUrl(u"javascript:alert(1)"_s) << QList<QUrl>{};
    QTest::newRow("mail") << QUrl(u"mailto:a@example.org"_s) << QList<QUrl>{};
    QTest::newRow("jump within the page") << QUrl(u"#top"_s) << QList<QUrl>{};
}

void TestGuideWindowController::linksOpenInBrowser()
{
    QFETCH(QUrl, link);
    QFETCH(QList<QUrl>, opened);
    TinyHttpServer server(httpReply("200 OK", kPage));
    for (QUrl &url : opened)
        url = QUrl(url.toString().replace(u"BASE"_s, server.base()));
    // The base setting still names the closed port, so a relative link that comes out right was
    // resolved against the page's address and not against the setting.
    GuideWindowController guide(nullptr, QUrl(server.base() + u"hollowfern/guide"_s));
    QSignalSpy finished(&guide, &GuideWindowController::loadFinished);
    QVERIFY(finished.wait());

    // What would have gone to the user's web browser.
    ISFakeProgram opener(u"fake-opener"_s);
    ACURL::setOpenerProgram(opener.path());
    auto *webView = guide.findChild<ISGuideBrowser *>(u"webView"_s);
    // Sent in place of a mouse click, which allows links that the page does not contain.
    emit webView->anchorClicked(link);
    QList<QUrl> urls;
    if (!opened.isEmpty())
        for (const QString &argument : opener.arguments())
            urls.append(QUrl(argument));
    // Gives an opener started against expectation time to leave its trace, for the rows in which
    // none may run.
    QTest::qWait(100);
    QCOMPARE(opener.ran(), !opened.isEmpty());
    QCOMPARE(urls, opened);
    // The view itself never navigates away from the guide.
    QVERIFY(webView->toPlainText().contains(u"Getting started"_s));
    // Still the one request for the guide: the view did not fetch the clicked link itself.
    QCOMPARE(server.requests.size(), 1);
}

void TestGuideWindowController::pageLoadsNoResources_data()
{
    QTest::addColumn<QUrl>("name");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("remote image") << QUrl(u"http://127.0.0.1:9/pixel.png"_s) << false;
    QTest::newRow("relative image") << QUrl(u"images/pixel.png"_s) << false;
    // A file from the source tree, so that coming back empty means it was refused and not that it
    // was missing.
    QTest::newRow("local file") << QUrl::fromLocalFile(QStringLiteral(HF_SOURCE_DIR) +
                                                       u"/CMakeLists.txt"_s)
                                << false;
    QTest::newRow("bundled resource") << QUrl(u"qrc:/i18n/hollowfern_en.qm"_s) << true;
}

void TestGuideWindowController::pageLoadsNoResources()
{
    QFETCH(QUrl, name);
    QFETCH(bool, loaded);
    ISGuideBrowser browser;
    browser.document()->setBaseUrl(QUrl(u"https://example.org/hollowfern/guide"_s));
    const QVariant resource = browser.loadResource(QTextDocument::ImageResource, name);
    QCOMPARE(resource.isValid() && !resource.toByteArray().isEmpty(), loaded);
}

void TestGuideWindowController::shownAtStartWhileOn_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("shown");
    // An invalid QVariant means that nothing is written before the start.
    QTest::newRow("first start") << QVariant() << true;
    QTest::newRow("on") << QVariant(true) << true;
    QTest::newRow("off") << QVariant(false) << false;
}

void TestGuideWindowController::shownAtStartWhileOn()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, shown);
    if (stored.isValid())
        QSettings().setValue(u"NSGuide"_s, stored);
    QMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    GuideWindowController *guide = GuideWindowController::scheduleAtStart(&window);
    QCOMPARE(guide != nullptr, shown);
    QCOMPARE(window.findChildren<GuideWindowController *>().size(), shown ? 1 : 0);
    // A missing value reads as false, so in the first-start row this holds only if
    // scheduleAtStart() has stored true.
    QCOMPARE(QSettings().value(u"NSGuide"_s).toBool(), shown);
    if (!shown)
        return;
    QCOMPARE(guide->parentWidget(), &window);
    // Scheduled but not yet open: the sheet appears only once the event loop runs.
    QVERIFY(!guide->isVisible());
    QTRY_VERIFY(guide->isVisible());
    QCOMPARE(guide->windowModality(), Qt::WindowModal);
    QVERIFY(!guide->findChild<QCheckBox *>(u"showGuideButn"_s)->isChecked());
}

void TestGuideWindowController::checkBoxStoresSetting()
{
    GuideWindowController guide;
    auto *box = guide.findChild<QCheckBox *>(u"showGuideButn"_s);
    QCOMPARE(box->text(), qtTrId("IDS_AC_DONTSHOWAGAIN"));
    QCOMPARE(guide.findChild<QPushButton *>(u"closeButn"_s)->text(), qtTrId("IDS_AC_Close"));
    QVERIFY(GuideWindowController::showGuide());
    // The box says "don't show again", so its sense is the reverse of the setting: ticking it
    // stores false, clearing it stores true.
    box->click();
    QCOMPARE(QSettings().value(u"NSGuide"_s).toBool(), false);
    QVERIFY(!GuideWindowController::showGuide());
    box->click();
    QCOMPARE(QSettings().value(u"NSGuide"_s).toBool(), true);
    QVERIFY(GuideWindowController::showGuide());
}

void TestGuideWindowController::closingEndsSheet_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("escape in the page") << u"escapeInPage"_s;
    QTest::newRow("escape on the sheet") << u"escape"_s;
    QTest::newRow("close button") << u"button"_s;
}

void TestGuideWindowController::closingEndsSheet()
{
    QFETCH(QString, how);
    QMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *guide = new GuideWindowController(&window);
    QSignalSpy finished(guide, &QDialog::finished);
    guide->open();
    QVERIFY(QTest::qWaitForWindowExposed(guide));
    auto *webView = guide->findChild<ISGuideBrowser *>(u"webView"_s);
    if (how == "escapeInPage"_L1) {
        // The browser gets the key first here, so Escape has to make its way from the page to the
        // sheet.
        webView->setFocus();
        QTest::keyClick(webView, Qt::Key_Escape);
    } else if (how == "escape"_L1) {
        QTest::keyClick(guide, Qt::Key_Escape);
    } else {
        guide->findChild<QPushButton *>(u"closeButn"_s)->click();
    }
    QCOMPARE(finished.size(), 1);
    // 0 is QDialog::Rejected; the close button gives the same result as Escape.
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QVERIFY(!guide->isVisible());
    // Closing is not a choice about the next start.
    QVERIFY(GuideWindowController::showGuide());
}

HF_WIDGETTEST_MAIN(TestGuideWindowController)
#include "tst_GuideWindowController.moc"

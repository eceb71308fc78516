/*
 * Fetches one HTML page and shows it in a dialog, or built-in text when the fetch fails. The
 * constructor sends the request, so loading is already under way while scheduleAtStart() waits to
 * open the dialog. replyFinished() then fills the view, ends the waiting display, sets the loaded
 * flag and emits loadFinished(), in that order. The check box stores its inverted state through
 * setShowGuide(), which the next scheduleAtStart() reads back.
 */
#include "app/GuideWindowController.h"

#include "platform/ACURL.h"
#include "ui_GuideWindowController.h"

#include <QLayout>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSettings>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr auto kShowGuide = "NSGuide"_L1;
// A server that accepts the connection but never answers must not keep the spinner turning.
constexpr int kTransferTimeoutMs = 30000;
constexpr int kStartDelayMs = 500;
constexpr int kOfflineTextWidth = 440;

// Each text is escaped before it is joined to the tags, so a < or & in a translation shows as
// written.
QString offlineHtml()
{
    QString html = u"<h3>"_s + qtTrId("IDS_GUIDE_OFFLINE_TITLE").toHtmlEscaped() + u"</h3>"_s;
    for (const char *key :
         {"IDS_GUIDE_OFFLINE_VAULT", "IDS_GUIDE_OFFLINE_IMPORT", "IDS_GUIDE_OFFLINE_LOCK"})
        html += u"<p>"_s + qtTrId(key).toHtmlEscaped() + u"</p>"_s;
    return html + u"<p><small>"_s + qtTrId("IDS_GUIDE_OFFLINE").toHtmlEscaped() + u"</small></p>"_s;
}

QString htmlText(const QByteArray &body, const QByteArray &contentType)
{
    const qsizetype charsetAt = contentType.toLower().indexOf("charset=");
    if (charsetAt >= 0) {
        // "charset=" is 8 bytes long, and lower-casing for the search moved no byte, so the offset
        // fits the original header.
        QByteArray name = contentType.mid(charsetAt + 8);
        name = name.left(name.indexOf(';')).trimmed();
        // A lone quote mark both starts and ends with itself; the size check keeps it from being
        // cut to a negative length.
        if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
            name = name.mid(1, name.size() - 2);
        QStringDecoder decoder(name.constData());
        // A name the decoder does not know leaves it invalid, and the body itself is asked next.
        if (decoder.isValid())
            return decoder.decode(body);
    }
    // Looks for a byte order mark or a meta tag. An encoding the converter does not support gives
    // an empty optional, and the body is read as UTF-8.
    QStringDecoder decoder(
        QStringConverter::encodingForHtml(body).value_or(QStringConverter::Utf8));
    return decoder.decode(body);
}
} // namespace

GuideWindowController::GuideWindowController(QWidget *parent, const QUrl &address)
    : QDialog(parent), m_ui(std::make_unique<Ui::GuideWindowController>()),
      m_network(new QNetworkAccessManager(this))
{
    m_ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(qtTrId("IDS_MENU_ONLINE_HELP"));

    m_ui->showGuideButn->setText(qtTrId("IDS_AC_DONTSHOWAGAIN"));
    // Set before toggled is connected, so building the dialog writes nothing to the settings.
    m_ui->showGuideButn->setChecked(false);
    m_ui->closeButn->setText(qtTrId("IDS_AC_Close"));
    connect(m_ui->showGuideButn, &QCheckBox::toggled, this,
            qOverload<bool>(&GuideWindowController::showGuide));
    connect(m_ui->closeButn, &QPushButton::clicked, this, &GuideWindowController::close);
    connect(m_ui->webView, &ISGuideBrowser::linkActivated, this,
            [this](const QUrl &url) { openInBrowser(this, url); });

    m_ui->waitingIndicator->setRange(0, 0);
    m_ui->waitingIndicator->show();

    QNetworkRequest request(address.isEmpty() ? QUrl(ACURL::helpURL()) : address);
    // A transfer that stalls this long is aborted, which still emits finished(), with an error, so
    // the offline text follows.
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { replyFinished(reply); });
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
GuideWindowController::~GuideWindowController() = default;

// An absent key gives an invalid QVariant, which is how a first run is told from a stored "off".
bool GuideWindowController::showGuide()
{
    const QVariant stored = QSettings().value(kShowGuide);
    if (!stored.isValid()) {
        setShowGuide(true);
        return true;
    }
    return stored.toBool();
}

void GuideWindowController::setShowGuide(bool show)
{
    QSettings settings;
    settings.setValue(kShowGuide, show);
    // Writes the choice out now instead of at some later turn of the event loop.
    settings.sync();
}

GuideWindowController *GuideWindowController::scheduleAtStart(QWidget *mainWindow)
{
    if (!showGuide())
        return nullptr;
    auto *guide = new GuideWindowController(mainWindow);
    // The guide is the timer's context object: if its parent deletes it within the delay, the
    // callback does not run.
    QTimer::singleShot(kStartDelayMs, guide, [guide] { guide->open(); });
    return guide;
}

bool GuideWindowController::isLoadFinished() const
{
    return m_loadFinished;
}

void GuideWindowController::showGuide(bool dontShowAgain)
{
    setShowGuide(!dontShowAgain);
}

void GuideWindowController::close()
{
    reject();
}

void GuideWindowController::replyFinished(QNetworkReply *reply)
{
    // The reply is still emitting finished(), so it must not be deleted directly here.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without an HTTP answer the status attribute is empty and reads as 0, which fails the range
    // check too.
    const bool succeeded =
        reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    if (succeeded) {
        const QByteArray body = reply->readAll();
        // Relative links resolve against the address that finally answered, after redirects.
        m_ui->webView->document()->setBaseUrl(reply->url());
        m_ui->webView->setHtml(
            htmlText(body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()));
    } else {
        showOfflineText();
    }
    stopWaiting();
    // Set before the signal, so a slot that asks isLoadFinished() gets true.
    m_loadFinished = true;
    emit loadFinished(succeeded);
}

void GuideWindowController::showOfflineText()
{
    ISGuideBrowser *view = m_ui->webView;
    view->document()->setBaseUrl(QUrl());
    view->setHtml(offlineHtml());
    // The short text needs no page-sized window: the view takes the text's size, the window
    // the view's, and it stays centred on the window it covers.
    // Measured on a copy: a view not shown yet lays its own document out at another width.
    view->ensurePolished();
    const std::unique_ptr<QTextDocument> probe(view->document()->clone());
    probe->setDefaultFont(view->font());
    probe->setTextWidth(kOfflineTextWidth);
    const int frame = 2 * view->frameWidth();
    // The frame counts on both sides: a width of 1 makes the view 442 wide for 440 of text. The
    // height is rounded up so that the last line is not cut.
    view->setFixedSize(kOfflineTextWidth + frame, int(std::ceil(probe->size().height())) + frame);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A minimum left from the form would keep the window large; activate() then makes the layout
    // take in the view's new size before sizeHint() is read.
    setMinimumSize(0, 0);
    layout()->activate();
    resize(sizeHint());
    if (QWidget *parent = parentWidget(); parent && isVisible()) {
        // move() places the frame's corner, so the centring is done on the frame and not on the
        // client area.
        QRect frameRect = frameGeometry();
        frameRect.moveCenter(parent->window()->frameGeometry().center());
        move(frameRect.topLeft());
    }
}

void GuideWindowController::stopWaiting()
{
    m_ui->waitingIndicator->setRange(0, 1);
    m_ui->waitingIndicator->hide();
}

void GuideWindowController::openInBrowser(QWidget *window, const QUrl &url)
{
    // The callback is handed on and may run after the window has gone; the QPointer then reads
    // null and no alert is made.
    const auto failed = [window = QPointer<QWidget>(window)] {
        if (!window)
            return;
        auto *alert =
            new QMessageBox(QMessageBox::Warning, QString(), qtTrId("IDS_HELP_PAGE_NOT_OPENED"),
                            QMessageBox::NoButton, window, Qt::Sheet);
        alert->setObjectName(QStringLiteral("browserAlert"));
        alert->addButton(qtTrId("IDS_OK"), QMessageBox::AcceptRole);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        alert->open();
    };
    // An address that is not a web address and does not open raises no alert here.
    if (!ACURL::openURL(url, window, failed) && ACURL::isWebURL(url))
        failed();
}

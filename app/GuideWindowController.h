#pragma once

#include <QDialog>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace Ui {
class GuideWindowController;
}

// The online user guide, shown as a sheet on the main window shortly after every start until
// the user ticks its don't-show-again box. The page is fetched with its own network access
// manager and shown in a text view that runs no scripts and loads nothing else from the web;
// links open in the user's web browser. A failed load stops the spinner and shows the guide's
// short offline text in a window sized to it; nothing is retried.
//
// The controller is owned by its parent (the main window); its widgets by the controller.
// Main thread only.
class GuideWindowController : public QDialog
{
    Q_OBJECT

public:
    // Starts loading the page at once; the default address is the guide's page on the web site.
    explicit GuideWindowController(QWidget *parent = nullptr, const QUrl &address = QUrl());
    ~GuideWindowController() override;

    // Whether the guide is to be shown at start ("NSGuide"); an absent setting is stored as on.
    static bool showGuide();
    static void setShowGuide(bool show);

    // Makes the guide as a child of the main window and begins it as a sheet on it half a
    // second later, when showGuide() answers yes. Answers the controller, or nullptr when the
    // guide is off.
    static GuideWindowController *scheduleAtStart(QWidget *mainWindow);

    // Opens a web page in the user's browser; when none is set up, says so in an alert on the
    // window (window-modal, opened with open()).
    static void openInBrowser(QWidget *window, const QUrl &url);

    // Whether the page request has ended, with the page or with a failure.
    bool isLoadFinished() const;

signals:
    // The page request ended; succeeded tells whether the page is shown.
    void loadFinished(bool succeeded);

public slots:
    // The check box's action: a ticked box turns the guide off for the next start.
    void showGuide(bool dontShowAgain);
    // Ends the sheet, as Escape does.
    void close();

private:
    void replyFinished(QNetworkReply *reply);
    void showOfflineText();
    void stopWaiting();

    std::unique_ptr<Ui::GuideWindowController> m_ui;
    QNetworkAccessManager *m_network = nullptr;
    bool m_loadFinished = false;
};

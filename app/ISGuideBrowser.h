#pragma once

#include <QTextBrowser>

// The text view that shows the online guide. It renders the page it is given and loads nothing
// by itself: resources that a page names (images, style sheets) are only taken from the
// application's own resources, never from the network or the disk, and links are not followed
// inside the view but reported through linkActivated(). Main thread only.
class ISGuideBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit ISGuideBrowser(QWidget *parent = nullptr);

    QVariant loadResource(int type, const QUrl &name) override;

signals:
    // A link of the page was clicked; the address is resolved against the page's address.
    void linkActivated(const QUrl &url);

private:
    void anchorWasClicked(const QUrl &url);
};

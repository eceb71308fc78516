#include "app/ISGuideBrowser.h"

#include <QTextDocument>

using namespace Qt::StringLiterals;

ISGuideBrowser::ISGuideBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &ISGuideBrowser::anchorWasClicked);
}

QVariant ISGuideBrowser::loadResource(int type, const QUrl &name)
{
    // A page from the web must not make the view read local files or fetch anything on its
    // own; only images built into the application may be shown.
    const QUrl resolved = document()->baseUrl().resolved(name);
    if (resolved.scheme() == "qrc"_L1)
        return QTextBrowser::loadResource(type, resolved);
    return {};
}

void ISGuideBrowser::anchorWasClicked(const QUrl &url)
{
    const QUrl base = document()->baseUrl();
    const QUrl resolved = base.resolved(url);
    // A jump within the page stays in the view.
    if (resolved.hasFragment() &&
        resolved.adjusted(QUrl::RemoveFragment) == base.adjusted(QUrl::RemoveFragment)) {
        scrollToAnchor(resolved.fragment());
        return;
    }
    emit linkActivated(resolved);
}

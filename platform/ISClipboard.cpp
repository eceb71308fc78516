/*
 * Puts text on the clipboard and later removes it if it is still there, recognising it by
 * clipboard ownership or by a digest of the last text set.
 */
#include "platform/ISClipboard.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>

namespace {

QByteArray &lastDigest()
{
    static QByteArray digest;
    return digest;
}

QByteArray digestOf(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

void ISClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    lastDigest() = digestOf(text);
}

bool ISClipboard::clearOwnText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text = clipboard->text();
    // Ownership is lost once another program takes over the clipboard, even with the same text;
    // the digest still recognises that.
    const bool ours = clipboard->ownsClipboard() || (!lastDigest().isEmpty() && !text.isEmpty() &&
                                                     digestOf(text) == lastDigest());
    // Forgotten whatever the outcome, so a digest serves one call only.
    lastDigest().clear();
    if (!ours)
        return false;
    clipboard->clear();
    return true;
}

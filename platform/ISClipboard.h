#pragma once

#include <QString>

// The clipboard as the application uses it: text it puts there is taken off again when the
// vault locks, if the clipboard still holds it. Only a digest of the last text put there is
// kept, never the text. Main thread only.
class ISClipboard
{
public:
    static void setText(const QString &text);
    // Empties the clipboard when it holds text of this application (the last text given to
    // setText, or anything while the application owns the clipboard); true when it did.
    static bool clearOwnText();
};

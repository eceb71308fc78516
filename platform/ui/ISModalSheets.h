#pragma once

class QWidget;

// Ends every visible window-modal dialog of the application with code 0, the top-most first, so
// nothing left open can act once the vault locks (a stopped batch sheet reports, a re-entry
// cancels, a folder panel closes without a choice). Dialogs that ending another one opens are
// ended as well. `except` and its own sheets' owner are left alone.
class ISModalSheets
{
public:
    static void endAll(const QWidget *except = nullptr);
};

#pragma once

#include <QObject>

// Owner of the preferences window. The application delegate opens it and closes it whenever
// the vault locks or the main window closes; closing a window that was never opened does
// nothing. Not owned by the delegate. Main thread only.
class ISPreferenceController : public QObject
{
    Q_OBJECT

public:
    explicit ISPreferenceController(QObject *parent = nullptr) : QObject(parent) {}
    ~ISPreferenceController() override = default;

    virtual void showPreferencePanel() {}
    virtual void closePreferencePanel() {}
};

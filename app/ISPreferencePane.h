#pragma once

#include <QIcon>
#include <QString>

class QWidget;

// One pane of the preferences window: its view and what its toolbar item shows. The window
// takes the view as a child; the pane object lives as long as its view. Main thread only.
class ISPreferencePane
{
public:
    virtual ~ISPreferencePane() = default;
    // A name of the pane that does not change with the language, kept as the selected pane.
    virtual QString identifier() const = 0;
    virtual QIcon toolbarItemImage() const = 0;
    virtual QString toolbarItemLabel() const = 0;
    virtual QWidget *view() = 0;
};

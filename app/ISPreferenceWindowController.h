#pragma once

#include <QDialog>
#include <QList>

class QActionGroup;
class QStackedWidget;
class QToolBar;
class ISPreferencePane;

// The preferences window: a toolbar with one checkable item per pane (image over label), in the
// order given, above the selected pane, whose height the window takes. It keeps the selected
// pane and its position in the settings file, and shows both again the next time it is made.
// Not modal. Owns the panes' views; the panes must be widgets whose view() is themselves or a
// child of theirs. Main thread only.
class ISPreferenceWindowController : public QDialog
{
    Q_OBJECT

public:
    ISPreferenceWindowController(const QList<ISPreferencePane *> &panes, const QString &title,
                                 QWidget *parent = nullptr);
    ~ISPreferenceWindowController() override;

    // Shows the window and brings it to the front; the first time at its last position.
    void showWindow();

    QList<ISPreferencePane *> panes() const { return m_panes; }
    ISPreferencePane *selectedPane() const;
    // Shows the pane with the identifier; false when there is none.
    bool selectPane(const QString &identifier);
    QToolBar *toolbar() const { return m_toolbar; }
    QStackedWidget *stackedWidget() const { return m_stack; }

    // The settings keys of the window's own state.
    static QString selectedPaneKey();
    static QString positionKey();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void showPane(int index);

    QList<ISPreferencePane *> m_panes;
    QToolBar *m_toolbar = nullptr;
    QActionGroup *m_items = nullptr;
    QStackedWidget *m_stack = nullptr;
    bool m_placed = false;
};

/*
 * Builds a dialog from a list of panes: each pane gives one checkable toolbar action and one page
 * of a stack, and one index addresses the pane list, the actions and the pages alike. The
 * constructor's restore, a click on an action and selectPane() all end in showPane(), which sizes
 * the stack, checks the action and stores the pane's identifier. The position goes another way:
 * the first showWindow() reads it, and hideEvent() writes it.
 */
#include "app/ISPreferenceWindowController.h"

#include "app/ISPreferencePane.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

ISPreferenceWindowController::ISPreferenceWindowController(const QList<ISPreferencePane *> &panes,
                                                           const QString &title, QWidget *parent)
    : QDialog(parent), m_panes(panes)
{
    setObjectName(u"ISPreferenceWindowController"_s);
    setWindowTitle(title);
    setModal(false);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(u"toolbar"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(32, 32));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_items = new QActionGroup(this);
    m_items->setExclusive(true);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(u"stackedWidget"_s);
    // Action and page are added in the same pass, so both get the pane's own index; showPane() and
    // selectedPane() depend on that. addWidget() also makes the stack the view's parent, which
    // then deletes it.
    for (qsizetype index = 0; index < m_panes.size(); ++index) {
        ISPreferencePane *pane = m_panes.at(index);
        QAction *item = m_toolbar->addAction(pane->toolbarItemImage(), pane->toolbarItemLabel());
        item->setObjectName(pane->identifier());
        item->setCheckable(true);
        m_items->addAction(item);
        // triggered() comes from the user's activation and not from setChecked(), so showPane()
        // can check the action without being called again.
        connect(item, &QAction::triggered, this, [this, index] { showPane(int(index)); });
        m_stack->addWidget(pane->view());
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes the size of the pane it shows, and the user does not resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_stack);

    // Stays 0, the first pane, when nothing is stored or no pane has the stored identifier. An
    // empty list shows nothing, as showPane() needs a valid index.
    int selected = 0;
    const QString stored = QSettings().value(selectedPaneKey()).toString();
    for (qsizetype index = 0; index < m_panes.size(); ++index)
        if (m_panes.at(index)->identifier() == stored)
            selected = int(index);
    if (!m_panes.isEmpty())
        showPane(selected);
}

ISPreferenceWindowController::~ISPreferenceWindowController() = default;

QString ISPreferenceWindowController::selectedPaneKey()
{
    return u"ISPreferencesSelectedPane"_s;
}

QString ISPreferenceWindowController::positionKey()
{
    return u"ISPreferencesWindowPosition"_s;
}

ISPreferencePane *ISPreferenceWindowController::selectedPane() const
{
    // An empty stack has the current index -1, which gives null here.
    const int index = m_stack->currentIndex();
    return index >= 0 && index < m_panes.size() ? m_panes.at(index) : nullptr;
}

bool ISPreferenceWindowController::selectPane(const QString &identifier)
{
    for (qsizetype index = 0; index < m_panes.size(); ++index) {
        if (m_panes.at(index)->identifier() == identifier) {
            showPane(int(index));
            return true;
        }
    }
    // The pane shown before stays, and the stored selection is not touched.
    return false;
}

void ISPreferenceWindowController::showPane(int index)
{
    // As wide as the widest pane, so that the toolbar stays put; as high as the pane shown
    // needs at that width (a stack would take the highest).
    int width = 0;
    // With width hints of 420, 500 and 460 every pane is shown 500 wide. A pane with wrapping text
    // is then asked for its height at 500; the others give the height of their hint.
    for (ISPreferencePane *pane : std::as_const(m_panes))
        width = std::max(width, pane->view()->sizeHint().width());
    QWidget *view = m_panes.at(index)->view();
    m_stack->setFixedSize(width, view->hasHeightForWidth() ? view->heightForWidth(width)
                                                           : view->sizeHint().height());
    m_stack->setCurrentIndex(index);
    // The action group is exclusive, so this also unchecks the action of the pane left.
    m_items->actions().at(index)->setChecked(true);
    adjustSize();
    QSettings settings;
    // Also runs from the constructor, so a stored identifier that matches no pane is replaced by
    // the first pane's.
    settings.setValue(selectedPaneKey(), m_panes.at(index)->identifier());
}

void ISPreferenceWindowController::showWindow()
{
    // Placed once per window object: later shows leave it where the user last had it.
    if (!m_placed) {
        m_placed = true;
        // No position kept (a first start) is not the screen's corner.
        const QVariant kept = QSettings().value(positionKey());
        const QPoint stored = kept.toPoint();
        bool onScreen = false;
        for (const QScreen *screen : QGuiApplication::screens())
            onScreen = onScreen || screen->availableGeometry().contains(stored);
        // The test is on the top left corner alone. A stored (2500, 300) from a second monitor
        // that is gone lies on no screen of 1920 by 1080, so the window is centred on its parent
        // instead.
        if (kept.isValid() && onScreen) {
            move(stored);
        } else if (QWidget *owner = parentWidget()) {
            // The size must be final before the centre is worked out from it.
            adjustSize();
            QRect frame = frameGeometry();
            frame.moveCenter(owner->window()->frameGeometry().center());
            move(frame.topLeft());
        }
    }
    // Minimised with the main window by the window system and then closed by the lock, it would
    // come back minimised, and take the main window with it.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void ISPreferenceWindowController::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    QSettings settings;
    // Closing hides the window too, so this covers both. pos() and move() both count from the
    // window frame, so the position does not drift from one start to the next.
    settings.setValue(positionKey(), pos());
}

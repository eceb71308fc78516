/*
 * Builds the main window, whose wizard, lock and library screens lie stacked in one content area,
 * and moves it between locked and unlocked. m_viewIndex names the screen being headed for and
 * m_isWindowLocked tells whether the library may be used; the two disagree while an unlock fades
 * in. Menus, title bar buttons and shortcuts come from one command table, whose rules read the
 * shared context. Locking takes effect at once and its fade follows, while an unlock by password
 * takes effect when its fade ends. Opened files and backup results that come at a bad moment are
 * kept and offered later.
 */
#include "app/ISWindow.h"

#include "app/GuideWindowController.h"
#include "app/ISShortcutsDialog.h"
#include "library/ISLibraryContext.h"
#include "library/ISLibraryLoader.h"
#include "library/ui/ISLibraryCommands.h"
#include "library/ui/ISLibraryOutlineView.h"
#include "library/ui/ISLibraryViewController.h"
#include "operations/ISVaultActivity.h"
#include "operations/ISVaultSealer.h"
#include "operations/ui/ISVaultCheckController.h"
#include "platform/ACURL.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISClipboard.h"
#include "platform/ui/ISDarkStyle.h"
#include "platform/ui/ISMnemonics.h"
#include "platform/ui/ISModalSheets.h"
#include "platform/ui/ISShakeAnimation.h"
#include "platform/ui/MLColoredButton.h"
#include "vault/ISMediaKey.h"
#include "vault/ISUserManager.h"
#include "vault/ISUserSetting.h"
#include "viewer/ISSlideshowRunner.h"
#include "viewer/ui/ISPreviewViewController.h"
#include "viewer/ui/ISSlideshowWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Returns the effect the screen already carries, so that a fade which replaces a stopped one goes
// on from the opacity reached. A new effect starts at 1 for a visible screen and at 0 for a hidden
// one, which is why it must be asked for before the screen is made visible.
QGraphicsOpacityEffect *opacityEffect(QWidget *screen)
{
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(screen->graphicsEffect()))
        return effect;
    auto *effect = new QGraphicsOpacityEffect(screen);
    effect->setOpacity(screen->isVisible() ? 1.0 : 0.0);
    screen->setGraphicsEffect(effect);
    return effect;
}

// A screen at rest is drawn directly; the effect is only there while it fades.
void showScreen(QWidget *screen, bool visible)
{
    if (!screen)
        return;
    // Removing the effect also deletes it, so no fade may still be animating it; callers stop the
    // fade first or come here once it has finished.
    screen->setGraphicsEffect(nullptr);
    screen->setVisible(visible);
}

// Sets style and palette for the whole application, not just this window. The style is replaced
// only when another one is active, so a further window does not install a second.
void applyDarkAppearance()
{
    if (!qobject_cast<ISDarkStyle *>(QApplication::style()))
        QApplication::setStyle(new ISDarkStyle);
    const QColor window = QColor::fromRgbF(0.16f, 0.16f, 0.16f);
    const QColor base = QColor::fromRgbF(0.12f, 0.12f, 0.12f);
    const QColor button = QColor::fromRgbF(0.22f, 0.22f, 0.22f);
    const QColor text = ISWindow::buttonTextColor();
    const QColor disabledText = ISWindow::buttonDisabledTextColor();
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    // The bevel shades derive from the button colour: lighter(150) makes it half as bright again
    // and darker(150) divides its brightness by 1.5, so a change of the button colour carries them
    // along.
    palette.setColor(QPalette::Light, button.lighter(150));
    palette.setColor(QPalette::Midlight, button.lighter(120));
    palette.setColor(QPalette::Mid, button.darker(120));
    palette.setColor(QPalette::Dark, button.darker(150));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, ISWindow::buttonBackgroundColor());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, ISWindow::buttonBackgroundColor().lighter(130));
    // The calls above set a role for all colour groups at once, so the dimmer disabled text has to
    // come after them or it would be overwritten.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    QApplication::setPalette(palette);
}

} // namespace

QColor ISWindow::buttonTextColor()
{
    const float level = 0.9f;
    return QColor::fromRgbF(level, level, level, 1.0f);
}

QColor ISWindow::buttonDisabledTextColor()
{
    const float level = 0.53f;
    return QColor::fromRgbF(level, level, level, 1.0f);
}

QColor ISWindow::buttonBackgroundColor()
{
    return QColor::fromRgbF(55.0f / 255.0f, 123.0f / 255.0f, 221.0f / 255.0f, 1.0f);
}

// The order of the steps matters: the command rules capture the context, the menus take their rows
// from the table, and the title bar's buttons are tied to actions that exist only once every row
// is registered. The window starts locked and without a library; enter() or showWizard() puts a
// screen in it.
ISWindow::ISWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(u"ISWindow"_s);
    applyDarkAppearance();
    setAcceptDrops(true);
    m_isWindowLocked = true;
    setWindowTitle(ISApplicationInfo::applicationName());
    setWindowIcon(ISApplicationInfo::applicationIcon());

    // The content area: every screen fills it, one above the other; all may show during a fade.
    m_controllerView = new QWidget(this);
    m_controllerView->setObjectName(u"controllerView"_s);
    auto *screens = new QStackedLayout(m_controllerView);
    screens->setStackingMode(QStackedLayout::StackAll);
    setCentralWidget(m_controllerView);
    restoreFrame();

    // Needed before commandTable(), whose rules keep this pointer. It starts locked and with no
    // library shown, matching m_isWindowLocked, until enter() says otherwise.
    m_context = new ISLibraryContext(this);
    m_context->setLocked(true);
    m_context->setLibraryShown(false);
    m_commands = new ISCommandCenter(this);
    // The table is a work list: buildMenus() takes out the rows it places in a menu, and what is
    // left is registered below without one.
    m_table = commandTable();
    buildAccessory();
    buildMenus();
    // The library's own commands (its buttons, context menus and keys) after the menus' ones.
    for (const ISCommandCenter::Command &command : std::as_const(m_table))
        m_commands->addCommand(command);
    m_table.clear();
    // The title bar's buttons are the Lock and Import commands, enabled as they are.
    for (const auto &[button, command] : {std::pair{m_lockButn, ISMenuAction::Lock},
                                          std::pair{m_importButn, ISMenuAction::Import}}) {
        QAction *item = m_commands->action(command);
        // The signal reports later changes only, so the button copies the present state first.
        // Clicks go through the command centre, as the command itself would, instead of calling
        // lock() or an import directly.
        button->setEnabled(item->isEnabled());
        connect(item, &QAction::enabledChanged, button, &QPushButton::setEnabled);
        connect(button, &QPushButton::clicked, item, [this, item] { m_commands->perform(item); });
    }
    connect(m_context, &ISLibraryContext::changed, this, &ISWindow::updateMenuItems);
    updateMenuItems();

    m_guideWindowController = GuideWindowController::scheduleAtStart(this);
    ISSlideshowWindow::install(this);

    // Opened files wait while a sheet or an import is in the way.
    m_openFilesRetry = new QTimer(this);
    m_openFilesRetry->setSingleShot(true);
    m_openFilesRetry->setInterval(300);
    connect(m_openFilesRetry, &QTimer::timeout, this, &ISWindow::offerOpenedFiles);
}

// Stopping the fade first cuts its connection to this window, so animationDidStop() cannot run on
// a window that is being taken apart.
ISWindow::~ISWindow()
{
    stopFade();
}

void ISWindow::buildAccessory()
{
    m_accessoryView = new QWidget(this);
    m_accessoryView->setObjectName(u"accessoryView"_s);
    auto *layout = new QHBoxLayout(m_accessoryView);
    layout->setContentsMargins(4, 2, 6, 2);
    layout->setSpacing(6);

    // Buttons start hidden, since the window starts locked; setTitleButtonsVisible() shows them
    // and makes the room for them. The layout places them in the order of creation, Import to the
    // left of Lock in a left-to-right layout.
    auto makeButton = [this, layout](const char *key, const QString &name) {
        auto *button = new MLColoredButton(qtTrId(key), m_accessoryView);
        button->setObjectName(name);
        button->setTextColor(buttonTextColor());
        button->setDisableTextColor(buttonDisabledTextColor());
        button->setBackgroundColor(buttonBackgroundColor());
        // Reached with Tab, but a click leaves the keyboard where it was.
        button->setFocusPolicy(Qt::TabFocus);
        button->setVisible(false);
        layout->addWidget(button);
        return button;
    };
    m_importButn = makeButton("IDS_IMPORT_MEIDA", u"importButn"_s);
    m_lockButn = makeButton("IDS_LOCK", u"lockButn"_s);
    m_importButn->setToolTip(qtTrId("IDS_IMPORT_BUTTON_TIP"));
    m_lockButn->setToolTip(qtTrId("IDS_LOCK_BUTTON_TIP"));

    // In the window's own menu bar, so that the buttons show also where a desktop would take the
    // menus into a global bar.
    menuBar()->setNativeMenuBar(false);
    // The buttons lie over the menu bar's corner rather than in it: a menu bar tells screen
    // readers of its menus only, so buttons inside it would not be found.
    m_accessorySpace = new QWidget;
    m_accessorySpace->setObjectName(u"accessorySpace"_s);
    // The menu bar sizes its corners by their size hints, which a bare widget lacks.
    auto *space = new QHBoxLayout(m_accessorySpace);
    space->setContentsMargins(0, 0, 0, 0);
    space->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    m_accessorySpace->installEventFilter(this);
    menuBar()->setCornerWidget(m_accessorySpace, Qt::TopRightCorner);
}

// Keeps the buttons lying exactly over the empty corner widget. Whenever the menu bar moves,
// resizes or shows that placeholder, its rectangle is translated into window coordinates and given
// to the accessory view. The event itself is not consumed, so the placeholder still handles it.
bool ISWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_accessorySpace &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::Show)) {
        m_accessoryView->setGeometry(
            QRect(m_accessorySpace->mapTo(this, QPoint(0, 0)), m_accessorySpace->size()));
        // The two are not parent and child, so the stacking order decides which is seen: without
        // this the menu bar could cover the buttons.
        m_accessoryView->raise();
    }
    return QMainWindow::eventFilter(watched, event);
}

// Moves every row of the command from the table into the menu, in table order, since one command
// may have several rows, as the sort orders do. Returns the first item, or null when the table
// holds no such row. Each row can be placed once only, because it is erased here.
QAction *ISWindow::addMenuItem(QMenu *menu, ISMenuAction action)
{
    QAction *first = nullptr;
    for (auto row = m_table.begin(); row != m_table.end();) {
        if (row->command != action) {
            ++row;
            continue;
        }
        QAction *item = m_commands->addCommand(*row);
        menu->addAction(item);
        if (!first)
            first = item;
        // Erasing invalidates the iterator, so the loop goes on from the one returned, which
        // already points at the next row.
        row = m_table.erase(row);
    }
    return first;
}

// Describes the commands without creating any action. The rules and handlers run long after this
// returns, so they look up the delegate and the library controller at the time of the call;
// neither needs to exist yet.
QList<ISCommandCenter::Command> ISWindow::commandTable()
{
    using Command = ISCommandCenter::Command;
    const QString name = ISApplicationInfo::applicationName();
    const auto row = [](ISMenuAction command, const QString &title, QList<QKeySequence> shortcuts,
                        ISCommandCenter::Rule enabled, ISCommandCenter::Handler run) {
        Command result;
        result.command = command;
        result.title = title;
        result.shortcuts = std::move(shortcuts);
        result.enabled = std::move(enabled);
        result.run = std::move(run);
        return result;
    };
    const ISLibraryContext *context = m_context;
    const auto unlocked = [context] { return !context->isLocked(); };
    // Takes the function that gives the address, not the address, so it is asked for at each
    // click.
    const auto openURL = [this](QString (*address)()) {
        return [this, address](QAction *) {
            GuideWindowController::openInBrowser(this, QUrl(address()));
        };
    };

    QList<Command> rows;
    rows.append(row(
        ISMenuAction::CheckVault, qtTrId("IDS_MENU_CHECK_VAULT"), {},
        // One check at a time, and none while an import or batch operation writes
        // the vault.
        [context] {
            // Moving is set from prepareForVaultMove() until vaultDidMove(), so no check can be
            // started from the menu while the vault folder is on its way elsewhere.
            return !context->isLocked() && context->isLibraryShown() &&
                   !context->isBusy(ISLibraryContext::Checking) &&
                   !context->isBusy(ISLibraryContext::Moving) && !ISVaultActivity::isBusy();
        },
        [this](QAction *) { checkVault(); }));
    // One backup at a time; it may run beside imports and batch operations.
    rows.append(row(
        ISMenuAction::BackUpVault, qtTrId("IDS_MENU_BACK_UP_VAULT"), {},
        [context] {
            return !context->isLocked() && context->isLibraryShown() &&
                   !context->isBusy(ISLibraryContext::BackingUp) && !ISVaultActivity::isExclusive();
        },
        [this](QAction *) { backUpVault(); }));
    rows.append(row(ISMenuAction::Lock, qtTrId("IDS_LOCK"), {QKeySequence(Qt::CTRL | Qt::Key_L)},
                    unlocked, [this](QAction *) { lock(); }));
    rows.append(row(ISMenuAction::Hide, qtTrId("IDS_MENU_HIDE").arg(name),
                    {QKeySequence(Qt::CTRL | Qt::Key_H)}, nullptr, [this](QAction *) {
                        if (m_delegate)
                            m_delegate->hideApplication();
                    }));
    rows.append(row(ISMenuAction::Quit, qtTrId("IDS_MENU_QUIT").arg(name),
                    {QKeySequence(QKeySequence::Quit)}, nullptr, [this](QAction *) {
                        // Without a delegate the window closes itself, which still passes through
                        // closeEvent() and so keeps the frame for the next start.
                        if (m_delegate)
                            m_delegate->terminate();
                        else
                            close();
                    }));
    // The desktop's key where it has one.
    rows.append(row(
        ISMenuAction::ShowPreference, qtTrId("IDS_PREFERENCES"),
        {QKeySequence::keyBindings(QKeySequence::Preferences).isEmpty()
             ? QKeySequence(Qt::CTRL | Qt::Key_Comma)
             : QKeySequence(QKeySequence::Preferences)},
        [this, context] {
            // The action is looked up inside the rule because it does not exist while the table is
            // being built. Without a delegate the lock state alone decides.
            return !context->isLocked() &&
                   (!m_delegate ||
                    m_delegate->validateMenuItem(m_commands->action(ISMenuAction::ShowPreference)));
        },
        [this](QAction *) {
            if (m_delegate)
                m_delegate->showPreference();
        }));
    rows.append(row(ISMenuAction::Minimize, qtTrId("IDS_MENU_Minimize"),
                    {QKeySequence(Qt::CTRL | Qt::Key_M)}, nullptr,
                    [this](QAction *) { showMinimized(); }));
    rows.append(row(ISMenuAction::Zoom, qtTrId("IDS_MENU_Zoom"), {}, nullptr, [this](QAction *) {
        if (isMaximized())
            showNormal();
        else
            showMaximized();
    }));
    rows.append(row(ISMenuAction::MenuHelp, qtTrId("IDS_MENU_ONLINE_HELP"),
                    {QKeySequence(QKeySequence::HelpContents)}, nullptr, openURL(&ACURL::helpURL)));
    rows.append(
        row(ISMenuAction::MenuFAQ, qtTrId("IDS_MENU_FAQ"), {}, nullptr, openURL(&ACURL::faqURL)));
    rows.append(
        row(ISMenuAction::MenuCCS, qtTrId("IDS_MENU_CCS"), {}, nullptr, openURL(&ACURL::cssURL)));
    rows.append(row(ISMenuAction::KeyboardShortcuts, qtTrId("IDS_KEYBOARD_SHORTCUTS"), {}, nullptr,
                    [this](QAction *) {
                        // Made at the first use and then kept, so choosing the command again
                        // brings the same dialog forward; lockScreen() closes it but does not
                        // delete it.
                        if (!m_shortcutsDialog)
                            m_shortcutsDialog = new ISShortcutsDialog(*m_commands, this);
                        m_shortcutsDialog->show();
                        m_shortcutsDialog->raise();
                        m_shortcutsDialog->activateWindow();
                    }));
    rows.append(row(ISMenuAction::About, qtTrId("IDS_MENU_ABOUT").arg(name), {}, nullptr,
                    [this](QAction *) {
                        if (m_delegate)
                            m_delegate->showAbout();
                    }));
    // The library's commands get functions rather than pointers, because enter() makes the library
    // controller only later. Until then both functions answer null.
    rows += ISLibraryCommands::commands(
        context, {[this] { return m_libraryController; },
                  [this] {
                      return m_libraryController ? m_libraryController->libraryViewController()
                                                 : nullptr;
                  }});
    return rows;
}

// Places the commands in their menus, in the order of the calls. It needs the full table and the
// corner widget's menu bar settings from buildAccessory(), and leaves in the table the rows that
// belong to no menu.
void ISWindow::buildMenus()
{
    QMenuBar *bar = menuBar();

    QMenu *fileMenu = bar->addMenu(qtTrId("IDS_MENU_FILE"));
    fileMenu->setObjectName(u"fileMenu"_s);
    addMenuItem(fileMenu, ISMenuAction::Import);
    addMenuItem(fileMenu, ISMenuAction::CheckVault);
    addMenuItem(fileMenu, ISMenuAction::BackUpVault);
    fileMenu->addSeparator();
    addMenuItem(fileMenu, ISMenuAction::Lock);
    fileMenu->addSeparator();
    addMenuItem(fileMenu, ISMenuAction::Hide);
    addMenuItem(fileMenu, ISMenuAction::Quit);

    QMenu *editMenu = bar->addMenu(qtTrId("IDS_MENU_EDIT"));
    editMenu->setObjectName(u"editMenu"_s);
    addMenuItem(editMenu, ISMenuAction::SelectAll);
    editMenu->addSeparator();
    addMenuItem(editMenu, ISMenuAction::ShowPreference);

    QMenu *viewMenu = bar->addMenu(qtTrId("IDS_MENU_VIEW"));
    viewMenu->setObjectName(u"viewMenu"_s);
    QMenu *sortMenu = viewMenu->addMenu(qtTrId("IDS_ORDER_BY"));
    sortMenu->setObjectName(u"sortMenu"_s);
    addMenuItem(sortMenu, ISMenuAction::OrderBy);
    // The current order is ticked; the screen that sorts says which one it is.
    auto *orders = new QActionGroup(sortMenu);
    for (QAction *item : m_commands->actions(ISMenuAction::OrderBy)) {
        // The item whose data is 0 starts ticked: of items with 0, 1 and 2 only the first is. The
        // group is exclusive, as action groups are by default, so ticking another one later
        // unticks it.
        item->setChecked(item->data().toInt() == 0);
        orders->addAction(item);
    }
    viewMenu->addSeparator();
    addMenuItem(viewMenu, ISMenuAction::ZoomActual);
    addMenuItem(viewMenu, ISMenuAction::ZoomFit);
    addMenuItem(viewMenu, ISMenuAction::ZoomIn);
    addMenuItem(viewMenu, ISMenuAction::ZoomOut);
    viewMenu->addSeparator();
    addMenuItem(viewMenu, ISMenuAction::RotateLeft);
    addMenuItem(viewMenu, ISMenuAction::RotateRight);
    viewMenu->addSeparator();
    addMenuItem(viewMenu, ISMenuAction::PlaySlideshow);

    m_albumMenu = bar->addMenu(qtTrId("IDS_MENU_ALBUM"));
    m_albumMenu->setObjectName(u"albumMenu"_s);
    addMenuItem(m_albumMenu, ISMenuAction::NewAlbum);
    m_albumMenu->addSeparator();
    // The library fills the submenu with the albums each time the menu opens.
    QAction *addToAlbum = addMenuItem(m_albumMenu, ISMenuAction::AddToAlbum);
    // An empty submenu is attached now, so that the item is a submenu from the start and
    // forgetLibrary() has something to clear when the vault locks.
    addToAlbum->setMenu(new QMenu(m_albumMenu));
    connect(m_albumMenu, &QMenu::aboutToShow, this, [this] {
        // While locked the submenu stays as forgetLibrary() left it, so opening the menu bar over
        // the lock screen shows no album names.
        if (m_libraryController && !m_isWindowLocked)
            m_libraryController->menuNeedsUpdate(m_albumMenu);
    });

    QMenu *windowMenu = bar->addMenu(qtTrId("IDS_MENU_WINDOW"));
    windowMenu->setObjectName(u"windowMenu"_s);
    addMenuItem(windowMenu, ISMenuAction::Minimize);
    addMenuItem(windowMenu, ISMenuAction::Zoom);

    QMenu *helpMenu = bar->addMenu(qtTrId("IDS_MENU_HELP"));
    helpMenu->setObjectName(u"helpMenu"_s);
    addMenuItem(helpMenu, ISMenuAction::MenuHelp);
    addMenuItem(helpMenu, ISMenuAction::MenuFAQ);
    addMenuItem(helpMenu, ISMenuAction::MenuCCS);
    addMenuItem(helpMenu, ISMenuAction::KeyboardShortcuts);
    helpMenu->addSeparator();
    addMenuItem(helpMenu, ISMenuAction::About);

    // Alt and a letter, in any language; F10 opens the first menu, as on other desktops.
    ISMnemonics::assign(bar);
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [bar] {
        if (!bar->actions().isEmpty()) {
            bar->setFocus(Qt::ShortcutFocusReason);
            bar->setActiveAction(bar->actions().constFirst());
        }
    });

    // Enabling follows the context: the screen and lock state here, the library's own state
    // written by the library.
    connect(this, &ISWindow::screenChanged, this, [this] {
        // The slot reads m_viewIndex, so whoever emits screenChanged must have set it before;
        // otherwise the library's commands would follow the previous screen.
        m_context->setLibraryShown(m_viewIndex == LibraryView);
        updateMenuItems();
    });
}

QAction *ISWindow::menuItem(ISMenuAction action) const
{
    return m_commands->action(action);
}

QList<QAction *> ISWindow::sortMenuItems() const
{
    return m_commands->actions(ISMenuAction::OrderBy);
}

// Runs at every change of the context as well as of the screen, so it has to be cheap and
// repeatable. The rules are asked again first, then the title bar's pair is brought in line with
// the preview.
void ISWindow::updateMenuItems()
{
    m_commands->revalidate();
    // The preview has its own Lock button; the title bar's pair would be a second one.
    if (m_viewIndex == LibraryView && !m_isWindowLocked) {
        const bool wanted = !(m_libraryController && m_libraryController->isPreviewActive());
        // Acts only on a real change, because showing or hiding the pair sets the menu bar's
        // corner again. isVisibleTo() answers for the window as if it were shown, so the test also
        // holds before the window appears or while it is minimized.
        if (m_lockButn->isVisibleTo(this) != wanted)
            setTitleButtonsVisible(wanted);
    }
}

void ISWindow::addScreen(QWidget *screen)
{
    // The stack shows what it is given; which screens show stays the window's decision.
    static_cast<QStackedLayout *>(m_controllerView->layout())->addWidget(screen);
    screen->hide();
}

// The wizard is made at the first call. The window counts as locked for as long as the wizard is
// up, so keys, drops and the commands for an unlocked vault stay off until wizardFinished() enters
// the library.
void ISWindow::showWizard()
{
    if (!m_wizardController) {
        m_wizardController = new ISWizardController(m_controllerView);
        addScreen(m_wizardController);
        m_wizardController->setDelegate(this);
        m_wizardController->show();
        m_wizardController->setFocus();
    }
    setLocked(true);
    updateGeometry();
    emit screenChanged();
}

// Goes straight to the lock screen or the library without a fade. Both screens are made here
// whichever one is asked for, since lockScreen() and passwordCorrect() later fade between them and
// need both to exist.
void ISWindow::enter(bool locked)
{
    // A fade still running would end in animationDidStop() later and act on a state that this call
    // has already settled.
    stopFade();
    // The screens are made once; a second call only switches between them.
    if (!m_libraryController) {
        m_libraryController = m_libraryFactory ? m_libraryFactory(m_controllerView)
                                               : new ISLibraryController(m_controllerView);
        // The controller gets its context, commands and preview factory before it is first shown
        // below, so it never appears without them.
        addScreen(m_libraryController);
        m_libraryController->setDelegate(this);
        m_libraryController->setContext(m_context);
        m_libraryController->setCommandCenter(m_commands);
        m_libraryController->setPreviewFactory([](QWidget *parent) {
            auto *preview = new ISPreviewViewController(parent);
            // The preview's slideshow has an image cache of its own, for as long as the preview.
            auto runner = std::make_shared<ISSlideshowRunner>();
            // The starter holds the only lasting reference to the runner, so the runner goes when
            // the preview drops its starter. A current index of -1, nothing selected, becomes 0
            // and the show begins with the first photo; an index of 5 is kept.
            preview->setSlideshowStarter([runner](ISPreviewViewController *shown) {
                runner->slideshow(shown->arrangedObjects(),
                                  std::max<qint64>(0, shown->currentIndex()));
            });
            return preview;
        });
        // Nor while a slideshow shows photos from the files sealing would replace.
        m_libraryController->vaultSealer()->setWaitCondition([this] {
            // True means that sealing has to wait. The condition is asked again whenever the
            // sealer wants to know, so the controller is tested for null each time.
            return (m_libraryController && m_libraryController->isPreviewActive()) ||
                   ISSlideshowWindow::runningSlideshow();
        });
        // Tab runs through the library, then the title bar's buttons.
        if (QWidget *search = m_libraryController->libraryViewController()->searchField()) {
            setTabOrder(search, m_importButn);
            setTabOrder(m_importButn, m_lockButn);
        }
    }
    showScreen(m_libraryController, !locked);

    if (!m_lockViewController) {
        m_lockViewController = new ISLockViewController(m_controllerView);
        addScreen(m_lockViewController);
        m_lockViewController->setDelegate(this);
    }
    showScreen(m_lockViewController, locked);
    if (locked) {
        m_lockViewController->setFocus();
        // Nothing of the vault is read before its password.
        forgetLibrary();
    } else {
        m_libraryController->setFocus();
    }

    // Set before the lock state and the signal, because the slots behind both read it to decide on
    // menus and buttons.
    m_viewIndex = locked ? LockView : LibraryView;
    setLocked(locked);
    setTitleButtonsVisible(!locked && !m_libraryController->isPreviewActive());
    emit screenChanged();
    // Files opened before the unlock have waited in m_openedFiles; a start that needs no password
    // screen gets here without passing through animationDidStop().
    if (!locked)
        offerOpenedFiles();
}

// Locks from the library view, in an order that matters: first whatever could still act on the
// vault is ended, then the key is released, then the screens change. With animate false the
// library is also forgotten before this returns. A second call finds LockView and stops after the
// slideshows.
void ISWindow::lockScreen(bool animate)
{
    // A running slideshow would stay above the lock screen.
    ISSlideshowWindow::stopAll();
    if (m_viewIndex != LibraryView)
        return;
    // Nothing the user left open may act once the vault is locked.
    if (m_libraryController)
        m_libraryController->endSheets();
    if (m_vaultCheckController)
        m_vaultCheckController->abandon();
    if (m_vaultBackupController)
        m_vaultBackupController->abandon();
    // The offer of opened files comes again after the next unlock.
    if (m_openFilesAlert) {
        // Files under offer go back in front of those that came during the offer: with a and b
        // offered and c waiting, the list becomes a, b, c.
        m_openedFiles = std::exchange(m_offeredFiles, {}) + m_openedFiles;
        // Cut off before done(), or the finished handler would take the closing for an answer and
        // start the retry timer.
        m_openFilesAlert->disconnect(this);
        m_openFilesAlert->done(0);
    }
    ISModalSheets::endAll();
    if (m_shortcutsDialog)
        m_shortcutsDialog->close();
    if (m_delegate)
        m_delegate->closeWindows();
    // Work that goes on while locked keeps the key until it ends.
    ISMediaKey::wipeWhenUnheld();
    // Names copied from the vault do not stay for the next paste.
    ISClipboard::clearOwnText();
    // With animation this only starts the fade. It ends from the event loop, after m_viewIndex has
    // been set below, so animationDidStop() finds LockView and finishes the lock.
    showHideViewController(m_lockViewController, m_libraryController, animate);
    // The keyboard leaves the library at once, not only when its fade-out ends.
    if (m_lockViewController)
        m_lockViewController->setFocus();
    if (m_delegate)
        m_delegate->closePreferences();
    // The lock holds from here, not from the end of the fade: keys, drops and menu commands are
    // refused while the library is still fading out.
    setLocked(true);
    m_viewIndex = LockView;
    setTitleButtonsVisible(false);
    // During a fade the library is still on screen, so animationDidStop() forgets it once it is
    // hidden. Without a fade it is hidden already.
    if (!animate)
        forgetLibrary();
    emit screenChanged();
}

// Drops what the library holds of the vault and the album names in the menu. It may be called
// repeatedly and before the library exists; the submenu is looked up each time, as it belongs to
// the command and not to this window.
void ISWindow::forgetLibrary()
{
    if (m_libraryController)
        m_libraryController->forget();
    // The album names the menu was last filled with; it is filled again as it opens.
    if (QAction *addToAlbum = menuItem(ISMenuAction::AddToAlbum); addToAlbum && addToAlbum->menu())
        addToAlbum->menu()->clear();
}

// The Lock command's way in. It follows the lock flag, which stays true during an unlock fade
// until animationDidStop() clears it, so nothing happens before then.
void ISWindow::lock()
{
    if (!m_isWindowLocked)
        lockScreen(true);
}

// The library's own request to lock. It goes to lockScreen() without asking the flag, so the view
// index alone decides whether there is anything to lock.
void ISWindow::lockLibraryController(ISLibraryController *controller)
{
    (void)controller;
    lockScreen(true);
}

bool ISWindow::isLibraryControllerLocked(const ISLibraryController *controller) const
{
    (void)controller;
    return m_isWindowLocked;
}

bool ISWindow::isFading() const
{
    return m_fade && m_fade->state() == QAbstractAnimation::Running;
}

// Ends a running fade without its finished handler. The opacity effects stay on the screens as
// they are: the caller either starts a new fade from there or calls showScreen(), which removes
// them. Deleting the group deletes its animations too, and the guarded pointer turns null by
// itself.
void ISWindow::stopFade()
{
    if (!m_fade)
        return;
    // A stopped fade reports nothing: whoever stops it puts the screens in their final state.
    m_fade->disconnect(this);
    m_fade->stop();
    delete m_fade;
}

// Changes from one screen to the other; either may be null. This moves pixels only: m_viewIndex
// and the lock state are the caller's to set, and an animated change is completed by
// animationDidStop(), which reads the view index.
void ISWindow::showHideViewController(QWidget *show, QWidget *hide, bool animate, int durationMs)
{
    stopFade();
    if (!animate) {
        showScreen(show, true);
        showScreen(hide, false);
        return;
    }
    auto *group = new QParallelAnimationGroup(this);
    const auto addFade = [group, durationMs](QWidget *screen, qreal to) {
        if (!screen)
            return;
        QGraphicsOpacityEffect *effect = opacityEffect(screen);
        auto *animation = new QPropertyAnimation(effect, "opacity", group);
        animation->setDuration(durationMs);
        // Starts from the present opacity rather than from 0 or 1. If locking interrupts an unlock
        // with the library at 0.4, the library fades from 0.4 to 0 instead of jumping to full
        // strength first.
        animation->setStartValue(effect->opacity());
        animation->setEndValue(to);
        group->addAnimation(animation);
    };
    // Both fades are prepared before the new screen is made visible. A hidden screen gets an
    // effect at opacity 0; were it shown first, the effect would start at 1 and there would be
    // nothing to fade in.
    addFade(show, 1.0);
    addFade(hide, 0.0);
    if (show) {
        show->setVisible(true);
        show->raise();
    }
    // Stored before the start, so that isFading(), stopFade() and the finished handler all refer
    // to this group.
    m_fade = group;
    connect(group, &QAbstractAnimation::finished, this, &ISWindow::animationDidStop);
    group->start();
}

// Completes an animated change by putting the screens in their resting state, without effects. The
// view index, set when the fade began, says which way it went. A stopped fade never gets here,
// because stopFade() disconnects it.
void ISWindow::animationDidStop()
{
    if (m_fade) {
        m_fade->disconnect(this);
        // This runs inside the group's own finished signal, so the group must outlive the call and
        // is deleted from the event loop. Clearing the pointer already lets a new fade start
        // meanwhile.
        m_fade->deleteLater();
        m_fade.clear();
    }
    switch (m_viewIndex) {
    case LockView:
        showScreen(m_libraryController, false);
        showScreen(m_lockViewController, true);
        if (m_lockViewController)
            m_lockViewController->setFocus();
        if (m_delegate)
            m_delegate->closePreferences();
        // Repeats what lockScreen() did at the start of the fade, which changes nothing. What is
        // new here is hiding the library and forgetting its contents.
        setLocked(true);
        setTitleButtonsVisible(false);
        forgetLibrary();
        break;
    case LibraryView:
        showScreen(m_lockViewController, false);
        showScreen(m_libraryController, true);
        if (m_libraryController) {
            m_libraryController->setFocus();
            m_libraryController->vaultDidUnlock();
        }
        setTitleButtonsVisible(!(m_libraryController && m_libraryController->isPreviewActive()));
        // Until this line the window counted as locked, although passwordCorrect() had set
        // LibraryView. The offers below test the flag, so they have to follow it or they would
        // return without doing anything.
        setLocked(false);
        offerOpenedFiles();
        showUnseenBackup();
        break;
    default:
        return;
    }
    emit screenChanged();
}

// Starts the unlock; animationDidStop() finishes it. The test of the view index makes a second
// report of the same password harmless, since the first one has already set LibraryView.
void ISWindow::passwordCorrect(ISLockViewController *controller)
{
    (void)controller;
    if (m_viewIndex != LockView)
        return;
    // Loads while the screens cross-fade.
    if (m_libraryController)
        m_libraryController->recall();
    showHideViewController(m_libraryController, m_lockViewController, true, unlockFadeDurationMs);
    // Only the target changes now. Keys, drops and menu commands wait for the lock flag, so nobody
    // can work in a library that is still half transparent.
    m_viewIndex = LibraryView;
    emit screenChanged();
}

// The early reading is settled by the result: passwordCorrect() goes on with recall(),
// passwordIncorrect() throws it away with forgetLibrary().
void ISWindow::passwordCheckStarted(ISLockViewController *controller)
{
    (void)controller;
    // The catalogue is read while the key is derived; the photos wait for the key.
    if (m_libraryController && m_viewIndex == LockView)
        m_libraryController->prefetch();
}

void ISWindow::passwordIncorrect(ISLockViewController *controller)
{
    (void)controller;
    // Nothing of the vault stays for a wrong password.
    if (m_viewIndex == LockView)
        forgetLibrary();
    ISShakeAnimation::shake(this);
}

// The library is put in place before the wizard goes, so the content area is never empty between
// the two.
void ISWindow::wizardFinished(ISWizardController *controller)
{
    (void)controller;
    enter(false);
    if (m_wizardController)
        m_wizardController->hide();
}

// Passed on to the delegate, as is the matching call after the move; the window keeps no state of
// its own about it.
void ISWindow::wizardWillMoveVaultAside(ISWizardController *controller)
{
    (void)controller;
    if (m_delegate)
        m_delegate->vaultWillMoveAside();
}

void ISWindow::wizardDidMoveVaultAside(ISWizardController *controller, const QString &keptFolder)
{
    (void)controller;
    (void)keptFolder;
    if (m_delegate)
        m_delegate->vaultDidMoveAside();
}

void ISWindow::setTitleButtonsVisible(bool visible)
{
    // The buttons change first because the size is measured from them: a hidden button takes no
    // room in a layout. With both hidden only the margins remain, 4 + 6 wide and 2 + 2 high.
    m_lockButn->setVisible(visible);
    m_importButn->setVisible(visible);
    // The menu bar sizes its corner widget only when it is set: set it again to fit the buttons.
    m_accessoryView->adjustSize();
    const QSize room = m_accessoryView->sizeHint();
    // Item 0 is the spacer that buildAccessory() put in. A changed spacer does not tell its
    // layout, so without invalidate() the old size hint would stay in use.
    if (QSpacerItem *space = m_accessorySpace->layout()->itemAt(0)->spacerItem()) {
        space->changeSize(room.width(), room.height(), QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_accessorySpace->layout()->invalidate();
    }
    m_accessorySpace->setFixedSize(room);
    menuBar()->setCornerWidget(m_accessorySpace, Qt::TopRightCorner);
    m_accessoryView->setVisible(visible);
}

// After construction the flag and the context change only here, so they cannot drift apart: the
// event handlers ask the flag, the command rules ask the context.
void ISWindow::setLocked(bool locked)
{
    m_isWindowLocked = locked;
    m_context->setLocked(locked);
}

void ISWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys reach the library only while it can be used.
    if (m_libraryController && !m_isWindowLocked) {
        // The base class is not called afterwards, so whether the key counts as handled is left to
        // the library.
        m_libraryController->keyDown(event);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void ISWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    // Reports only the step into the minimized state. A window that was maximized before counts;
    // one that was already minimized when another state bit changed does not.
    if (isMinimized() && !(change->oldState() & Qt::WindowMinimized) && m_delegate)
        m_delegate->windowDidMiniaturize(this);
}

// Centres a window of at most 1100 by 720 in the given area. On a free area of 1920 by 1080 it
// lies at 410, 180; an area of 1024 by 600 is filled completely, and an offset of the area is kept
// because its own centre is used.
QRect ISWindow::defaultFrame(const QRect &available)
{
    // Room for a useful grid, never more than the screen offers.
    const QSize size = QSize(1100, 720).boundedTo(available.size());
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(available.center());
    return frame;
}

// The kept frame is used only when it lies wholly within the free area of one screen. A frame on a
// monitor since unplugged, one across two screens or none at all leads to the default frame, so
// the window cannot open out of reach.
void ISWindow::restoreFrame()
{
    const QRect kept = ISUserSetting::windowFrame();
    for (const QScreen *screen : QGuiApplication::screens())
        if (!kept.isEmpty() && screen->availableGeometry().contains(kept)) {
            // The normal frame is set before the maximized state, so that leaving that state later
            // returns to this size and place.
            setGeometry(kept);
            if (ISUserSetting::isWindowMaximized())
                setWindowState(windowState() | Qt::WindowMaximized);
            return;
        }
    const QScreen *screen = QGuiApplication::primaryScreen();
    setGeometry(defaultFrame(screen ? screen->availableGeometry() : QRect(0, 0, 1100, 720)));
}

// A refusal by the delegate leaves everything as it was, the stored frame included. Otherwise the
// frame is kept before the delegate hears of the closing.
void ISWindow::closeEvent(QCloseEvent *event)
{
    if (m_delegate && !m_delegate->windowShouldClose(this)) {
        event->ignore();
        return;
    }
    // normalGeometry() is the frame without maximizing; the plain geometry would store the full
    // screen as the size to return to.
    ISUserSetting::setWindowFrame(normalGeometry(), isMaximized());
    if (m_delegate)
        m_delegate->windowWillClose(this);
    event->accept();
}

// True while any modal dialog is active or a visible modal window belongs to this one. Windows
// without modality do not count, so they block neither drops nor the offer of opened files.
bool ISWindow::hasAttachedSheet() const
{
    if (QApplication::activeModalWidget())
        return true;
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (const QWidget *child : children)
        if (child->isWindow() && child->isVisible() && child->windowModality() != Qt::NonModal)
            return true;
    return false;
}

// Starts a check unless one is under way. The conditions of the menu rule are largely tested
// again, because the rule only governs the command and not a direct call. The pointer and the busy
// mark stand for the whole run and are taken back together, by finished or by the failure branch.
void ISWindow::checkVault()
{
    if (m_isWindowLocked || m_viewIndex != LibraryView || m_vaultCheckController ||
        ISVaultActivity::isBusy())
        return;
    auto *controller = new ISVaultCheckController(this);
    m_vaultCheckController = controller;
    m_context->setBusy(ISLibraryContext::Checking, true);
    connect(controller, &ISVaultCheckController::repaired, this,
            [this](const ISVaultRepairResult &result) {
                ISLibraryViewController *library =
                    m_libraryController ? m_libraryController->libraryViewController() : nullptr;
                if (!library)
                    return;
                // Photos came back or went: the library loads its photos again.
                if (ISLibraryOutlineView *sidebar = library->libraryOutlineView()) {
                    // A sidebar row is added only for an album the repair has just made; one that
                    // was there before already has its row and would appear twice.
                    if (!result.albumID.isEmpty() && !result.albumCreatedBefore)
                        sidebar->addAlbumNode(result.albumName, result.albumID);
                    // Only one of the two happens: with another source selected the selection
                    // moves to all photos, otherwise the list already shown is reloaded.
                    if (library->selectedSourceType() != ISLibraryLoader::AllMediaSource) {
                        sidebar->selectNode(ISLibraryLoader::AllMediaSource);
                        return;
                    }
                }
                library->reload(ISLibraryLoader::AllMediaSource);
            });
    connect(controller, &ISVaultCheckController::finished, this, [this] {
        m_vaultCheckController = nullptr;
        m_context->setBusy(ISLibraryContext::Checking, false);
    });
    QString error;
    // A check that did not begin is undone by hand here: pointer and busy mark are reset, and the
    // controller is deleted later because it is still in use in this function. The alert opens as
    // a sheet without blocking and deletes itself when closed.
    if (!controller->begin(&error)) {
        m_vaultCheckController = nullptr;
        m_context->setBusy(ISLibraryContext::Checking, false);
        controller->deleteLater();
        auto *alert = new QMessageBox(QMessageBox::Warning, QString(),
                                      qtTrId("IDS_CHECK_CANNOT_START").arg(error),
                                      QMessageBox::NoButton, this, Qt::Sheet);
        alert->setObjectName(u"checkAlert"_s);
        alert->addButton(qtTrId("IDS_OK"), QMessageBox::AcceptRole);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        alert->open();
    }
    updateMenuItems();
}

void ISWindow::backUpVault()
{
    if (m_isWindowLocked || m_viewIndex != LibraryView || m_vaultBackupController)
        return;
    // A result still waiting is older than the backup this command starts.
    m_unseenBackup.reset();
    newBackupController()->begin();
}

// Makes the controller for a new backup as well as for showing an earlier result, so the caller
// must say which with begin() or showResult(). It occupies m_vaultBackupController until finished,
// which keeps the two uses from overlapping.
ISVaultBackupController *ISWindow::newBackupController()
{
    auto *controller = new ISVaultBackupController(this);
    m_vaultBackupController = controller;
    m_context->setBusy(ISLibraryContext::BackingUp, true);
    connect(controller, &ISVaultBackupController::endedUnseen, this,
            [this](const ISVaultBackupResult &result) {
                // The result is stored first and then tried. While this controller is still
                // registered the attempt returns at once, and the finished handler below tries
                // again after clearing the pointer.
                m_unseenBackup = result;
                showUnseenBackup();
            });
    connect(controller, &ISVaultBackupController::finished, this, [this] {
        m_vaultBackupController = nullptr;
        m_context->setBusy(ISLibraryContext::BackingUp, false);
        showUnseenBackup();
    });
    return controller;
}

// Shows a waiting result when the library is unlocked and no backup controller is active;
// otherwise the result stays for the next attempt, after an unlock or when that controller
// finishes.
void ISWindow::showUnseenBackup()
{
    if (!m_unseenBackup || m_vaultBackupController || m_isWindowLocked ||
        m_viewIndex != LibraryView)
        return;
    // Taken out before it is shown, so it appears once. Should it end unseen again, because the
    // vault locks meanwhile, the new controller's handler stores it anew.
    const ISVaultBackupResult result = *std::exchange(m_unseenBackup, std::nullopt);
    newBackupController()->showResult(result);
}

bool ISWindow::acceptsDrops() const
{
    return m_viewIndex == LibraryView && !m_isWindowLocked && !hasAttachedSheet() &&
           m_libraryController && m_libraryController->supportDragDrop();
}

// Walks from the innermost widget under the point up to the window, so any widget inside the
// sidebar counts as the sidebar. A point over no child at all is accepted.
bool ISWindow::acceptsDropAt(const QPoint &point) const
{
    if (!acceptsDrops())
        return false;
    // The sidebar takes no drops: a file let go over an album is not imported by the window.
    for (const QWidget *widget = childAt(point); widget && widget != this;
         widget = widget->parentWidget())
        if (qobject_cast<const ISLibraryOutlineView *>(widget))
            return false;
    return true;
}

void ISWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDropAt(event->position().toPoint()) && event->mimeData()->hasUrls()) {
        // Copy is set whatever the source proposes, so that a file manager offering a move does
        // not remove the originals after the drop.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ISWindow::dragMoveEvent(QDragMoveEvent *event)
{
    // Asked again at each move, since the pointer may pass over the sidebar and a sheet may open
    // or the vault lock during the drag.
    if (acceptsDropAt(event->position().toPoint()) && event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ISWindow::dropEvent(QDropEvent *event)
{
    if (!acceptsDropAt(event->position().toPoint()) || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    QStringList paths;
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only local files are taken from a mixed drop: two files and a web address give two paths.
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    // Web addresses alone are the grid's business, not the window's.
    if (paths.isEmpty())
        return;
    // Left to the event loop, so that the drop is answered and the source released before the
    // import begins. The list is copied into the call, as the event is gone by then.
    QTimer::singleShot(0, this, [this, paths] { processDragOperation(paths); });
}

// Must come before the vault's files are moved, with vaultDidMove() after it. The preview is left
// first, then loading is cancelled and waited for, as cancelling alone does not say that a running
// read has ended. The wait blocks the main thread.
void ISWindow::prepareForVaultMove()
{
    if (!m_libraryController)
        return;
    if (ISPreviewScreen *preview = m_libraryController->previewViewController();
        preview && m_libraryController->isPreviewActive())
        m_libraryController->leavePreviewViewController(preview);
    ISLibraryLoader *loader = m_libraryController->libraryViewController()->loader();
    loader->cancel();
    loader->waitForDone();
    m_context->setBusy(ISLibraryContext::Moving, true);
}

// Takes back the busy mark even without a library, then lets the library turn to the catalogue in
// its new place. The mark goes first, so the reload does not find the vault still moving.
void ISWindow::vaultDidMove()
{
    m_context->setBusy(ISLibraryContext::Moving, false);
    if (!m_libraryController)
        return;
    m_libraryController->libraryViewController()->catalogueReplaced();
}

// Adds the paths to the waiting list, skipping those already waiting or under offer: a photo
// opened twice in a row is offered once. May be called at any time, locked or not, as
// offerOpenedFiles() decides when to ask.
void ISWindow::openFiles(const QStringList &paths)
{
    // Only what an import takes: photos of the types it reads.
    const QList<QUrl> urls = ISLibraryViewController::dropURLs(paths);
    for (const QUrl &url : urls)
        if (const QString path = url.toLocalFile();
            !m_openedFiles.contains(path) && !m_offeredFiles.contains(path))
            m_openedFiles.append(path);
    offerOpenedFiles();
}

// Asks about all waiting files in one sheet, at most one sheet at a time. A lock needs no timer
// because the unlock calls this again; a passing obstacle starts the 300 ms timer, which comes
// back here until the way is free.
void ISWindow::offerOpenedFiles()
{
    if (m_openedFiles.isEmpty() || m_openFilesAlert)
        return;
    // Locked: the unlock offers them.
    if (m_viewIndex != LibraryView || m_isWindowLocked || !m_libraryController)
        return;
    // Wherever Import could not be chosen now (the preview, a sheet, an import), they wait.
    if (hasAttachedSheet() || !m_commands->isAllowed(ISMenuAction::Import) ||
        m_libraryController->libraryViewController()->isImporting()) {
        m_openFilesRetry->start();
        return;
    }
    // The files change lists while the question is open, so later arrivals gather in m_openedFiles
    // for an offer of their own and are not imported by an answer that did not count them.
    m_offeredFiles = std::exchange(m_openedFiles, {});
    auto *alert = new QMessageBox(QMessageBox::Question, QString(),
                                  qtTrId("IDS_OPEN_FILES_OFFER", int(m_offeredFiles.size())),
                                  QMessageBox::NoButton, this, Qt::Sheet);
    alert->setObjectName(u"openFilesAlert"_s);
    alert->setInformativeText(qtTrId("IDS_OPEN_FILES_OFFER_DETAIL"));
    QPushButton *importButton =
        alert->addButton(qtTrId("IDS_IMPORT_MEIDA"), QMessageBox::AcceptRole);
    alert->addButton(qtTrId("IDS_CANCEL"), QMessageBox::RejectRole);
    alert->setDefaultButton(importButton);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    connect(alert, &QMessageBox::finished, this, [this, alert, importButton] {
        // Emptied whatever the answer is: a cancel drops these files for good, and only those that
        // arrived during the question are offered next.
        const QStringList offered = std::exchange(m_offeredFiles, {});
        m_openFilesAlert.clear();
        if (alert->clickedButton() == importButton)
            // After the sheet has gone: the import runs a modal loop of its own.
            QTimer::singleShot(0, this, [this, offered] { importOpenedFiles(offered); });
        else
            m_openFilesRetry->start(); // files that came meanwhile
    });
    m_openFilesAlert = alert;
    alert->open();
}

// Runs a turn of the event loop after the answer, so the state is tested again. If the library is
// not ready or refuses the import, the files return to the front of the list, ahead of newer ones,
// and offerOpenedFiles() decides whether to ask or wait.
void ISWindow::importOpenedFiles(const QStringList &paths)
{
    ISLibraryViewController *library =
        m_libraryController ? m_libraryController->libraryViewController() : nullptr;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    // The vault may have locked since the answer: the files wait for the next unlock.
    if (m_viewIndex != LibraryView || m_isWindowLocked || !library ||
        !library->import(urls, false, QString()))
        m_openedFiles = paths + m_openedFiles;
    offerOpenedFiles();
}

// Unlike opened files, dropped ones are not kept: if the vault has locked or the library takes no
// drops now, the drop is simply forgotten.
void ISWindow::processDragOperation(const QStringList &paths)
{
    // The vault may have locked between the drop and now.
    if (m_libraryController && m_viewIndex == LibraryView && !m_isWindowLocked &&
        m_libraryController->supportDragDrop())
        m_libraryController->dragOperation(paths);
}

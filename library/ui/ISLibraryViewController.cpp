#include "library/ui/ISLibraryViewController.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISError.h"
#include "library/ui/ISImageBrowserView.h"
#include "platform/ISCommandCenter.h"
#include "platform/ISMenuAction.h"
#include "platform/ui/MMSpinnerView.h"
#include "ui_ISLibraryViewController.h"
#include "vault/ISUserSetting.h"

#include <QAction>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The zoom slider works in hundredths of the grid's zoom value.
constexpr int kZoomScale = 100;

QIcon buttonIcon(const QWidget *widget, const char *themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName),
                            widget->style()->standardIcon(fallback));
}

} // namespace

ISLibraryViewController::ISLibraryViewController(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ISLibraryViewController>())
{
    m_ui->setupUi(this);
    setObjectName(u"ISLibraryViewController"_s);

    // The spinner turns one step every twelfth of a second while a source loads; a QTimer also
    // fires inside modal dialogs, so it keeps turning under a sheet.
    m_ui->waitingIndicator->setEnabled(false);
    m_ui->waitingIndicator->hide();
    m_loadingTimer = new QTimer(this);
    m_loadingTimer->setInterval(1000 / MMSpinnerView::kSteps);
    connect(m_loadingTimer, &QTimer::timeout, this, &ISLibraryViewController::animate);

    m_ui->infoButn->setToolTip(qtTrId("IDS_INFORMATION"));
    m_ui->deleteButn->setToolTip(qtTrId("IDS_DELETE"));
    m_ui->favoritesButn->setToolTip(qtTrId("IDS_ADD_TO_FAVORITES"));
    m_ui->mailButn->setToolTip(qtTrId("IDS_MAIL"));
    m_ui->exportButn->setToolTip(qtTrId("IDS_EXPORT"));
    m_ui->infoButn->setIcon(
        buttonIcon(this, "dialog-information", QStyle::SP_MessageBoxInformation));
    m_ui->favoritesButn->setIcon(buttonIcon(this, "emblem-favorite", QStyle::SP_DialogYesButton));
    m_ui->deleteButn->setIcon(buttonIcon(this, "edit-delete", QStyle::SP_TrashIcon));
    m_ui->mailButn->setIcon(buttonIcon(this, "mail-send", QStyle::SP_ArrowForward));
    m_ui->exportButn->setIcon(buttonIcon(this, "document-save-as", QStyle::SP_DialogSaveButton));
    for (QToolButton *button :
         {m_ui->infoButn, m_ui->favoritesButn, m_ui->deleteButn, m_ui->mailButn, m_ui->exportButn})
        button->setAutoRaise(true);

    // The sidebar keeps its width when the window grows; the grid takes the rest.
    m_ui->splitter->setStretchFactor(0, 0);
    m_ui->splitter->setStretchFactor(1, 1);
    m_ui->splitter->setSizes({200, 900});

    // The grid keeps its place while it is hidden during a load.
    QSizePolicy gridPolicy = m_ui->browserView->sizePolicy();
    gridPolicy.setRetainSizeWhenHidden(true);
    m_ui->browserView->setSizePolicy(gridPolicy);
    m_ui->browserView->setModel(&m_media);
    m_ui->browserView->setSelectionModel(m_media.selectionModel());
    m_ui->browserView->setDelegate(this);

    const double lowest = ISImageBrowserView::minimumZoomValue;
    const double highest = ISImageBrowserView::maximumZoomValue;
    m_ui->zoomSlider->setRange(int(std::lround(lowest * kZoomScale)),
                               int(std::lround(highest * kZoomScale)));
    const double level = std::clamp(ISUserSetting::thumbnailLevel(), lowest, highest);
    m_ui->zoomSlider->setValue(int(std::lround(level * kZoomScale)));
    m_ui->browserView->setZoomValue(level);
    connect(m_ui->zoomSlider, &QSlider::valueChanged, this, &ISLibraryViewController::zoomValue);

    m_ui->searchField->setPlaceholderText(qtTrId("IDS_SEARCH"));
    m_ui->searchField->installEventFilter(this);
    connect(m_ui->searchField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.isEmpty())
            cancelSearch();
        else
            searchMedia(text);
    });
    // The clear button empties the field without an edit.
    connect(m_ui->searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty() && !m_media.searchText().isEmpty())
            cancelSearch();
    });
    auto *find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QAction::triggered, this, [this] {
        m_ui->searchField->setFocus(Qt::ShortcutFocusReason);
        m_ui->searchField->selectAll();
    });
    addAction(find);

    connect(&m_media, &ISMediaArrayController::countChanged, this,
            &ISLibraryViewController::updateCount);
    connect(&m_media, &ISMediaArrayController::selectionIndexesChanged, this, [this] {
        updateButtons();
        emit menuValidationChanged();
    });
    connect(&m_loader, &ISLibraryLoader::mediaLoaded, this, &ISLibraryViewController::updateMedia);
    updateButtons();
    updateCount();

    m_ui->libraryOutlineView->setLibraryOutlineViewDelegate(this);
}

ISLibraryViewController::~ISLibraryViewController()
{
    m_ui->libraryOutlineView->setLibraryOutlineViewDelegate(nullptr);
    m_ui->browserView->setDelegate(nullptr);
    m_loader.cancel();
}

void ISLibraryViewController::setCommandCenter(ISCommandCenter *commands)
{
    m_commands = commands;
    updateSortItems();
}

ISLibraryOutlineView *ISLibraryViewController::libraryOutlineView() const
{
    return m_ui->libraryOutlineView;
}

ISImageBrowserView *ISLibraryViewController::browserView() const
{
    return m_ui->browserView;
}

int ISLibraryViewController::selectedSourceType() const
{
    const MMChildNode *node = m_ui->libraryOutlineView->selectedNode();
    return node ? int(node->nodeType()) : -1;
}

bool ISLibraryViewController::supportDragDrop() const
{
    // Files are taken once the library can import them.
    return false;
}

void ISLibraryViewController::dragOperation(const QStringList &paths)
{
    (void)paths;
}

void ISLibraryViewController::dragDownloadOperation(const QStringList &paths)
{
    (void)paths;
}

void ISLibraryViewController::setFocus()
{
    m_ui->browserView->setFocus(Qt::OtherFocusReason);
}

void ISLibraryViewController::reload(int sourceType, const QString &albumID)
{
    if (!m_loader.reload(sourceType, albumID))
        return;
    // Nothing may act on the old items while they are hidden.
    m_media.clearSelection();
    const bool favorites =
        sourceType == ISLibraryLoader::AllMediaSource || sourceType == ISLibraryLoader::AlbumSource;
    m_ui->favoritesButn->setVisible(favorites);
    m_ui->browserView->hide();
    m_ui->waitingIndicator->show();
    m_loadingTimer->start();
    emit menuValidationChanged();
}

void ISLibraryViewController::updateMedia(int sourceType, const ISMediaContent &content)
{
    (void)sourceType;
    m_ui->waitingIndicator->hide();
    m_loadingTimer->stop();
    m_media.setContent(content);
    m_media.clearSelection();
    m_ui->browserView->show();
    updateCount();
    emit menuValidationChanged();
}

void ISLibraryViewController::animate()
{
    m_ui->waitingIndicator->advance();
}

void ISLibraryViewController::reloadData()
{
    m_ui->browserView->viewport()->update();
}

void ISLibraryViewController::updateItems(const QList<ISMediaObject> &items)
{
    for (const ISMediaObject &item : items)
        m_media.replaceObject(item);
}

void ISLibraryViewController::updateCount()
{
    const int type = selectedSourceType();
    if (type < 0)
        return;
    m_ui->descField->setText(ISMediaArrayController::countText(
        m_media.count(), type == ISLibraryLoader::AllAlbumsSource));
}

void ISLibraryViewController::updateButtons()
{
    const bool selected = m_media.hasSelection();
    for (QToolButton *button :
         {m_ui->deleteButn, m_ui->favoritesButn, m_ui->mailButn, m_ui->exportButn})
        button->setEnabled(selected);
}

void ISLibraryViewController::searchMedia(const QString &text)
{
    m_media.setSearchText(text);
}

void ISLibraryViewController::cancelSearch()
{
    m_media.setSearchText(QString());
    if (!m_ui->searchField->text().isEmpty())
        m_ui->searchField->clear();
}

bool ISLibraryViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->searchField &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // The field keeps Escape: it clears the search and goes nowhere else.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            cancelSearch();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ISLibraryViewController::zoomValue(int sliderValue)
{
    const double zoom = double(sliderValue) / kZoomScale;
    m_ui->browserView->setZoomValue(zoom);
    ISUserSetting::setThumbnailLevel(zoom);
}

void ISLibraryViewController::import(QAction *sender)
{
    (void)sender;
}

void ISLibraryViewController::newAlbum(QAction *sender)
{
    (void)sender;
}

void ISLibraryViewController::orderBy(QAction *sender)
{
    m_media.setSortMode(sender ? sender->data().toInt() : 0);
    updateSortItems();
}

void ISLibraryViewController::updateSortItems()
{
    if (!m_commands)
        return;
    for (QAction *item : m_commands->actions(ISMenuAction::OrderBy))
        item->setChecked(item->data().toInt() == m_media.sortMode());
}

void ISLibraryViewController::slideshow(QAction *sender)
{
    if (!validateMenuItem(sender))
        return;
    m_slideshow.slideshow(m_media.arrangedObjects(), 0);
}

void ISLibraryViewController::menuNeedsUpdate(QMenu *menu)
{
    (void)menu;
}

bool ISLibraryViewController::validateMenuItem(const QAction *item) const
{
    const int type = selectedSourceType();
    const bool albums = type == ISLibraryLoader::AllAlbumsSource;
    switch (ISMenuActions::menuAction(item)) {
    case ISMenuAction::AddToAlbum:
        return m_media.hasSelection() && !albums;
    case ISMenuAction::OrderBy:
        return !albums;
    case ISMenuAction::PlaySlideshow:
        // The items of a load still running are not the ones on screen.
        return type >= 0 && !albums && m_media.count() > 0 && !isLoading();
    default:
        return true;
    }
}

void ISLibraryViewController::openMediaObject()
{
    if (isLoading() || !m_media.hasSelection() || !m_delegate)
        return;
    m_delegate->previewLibraryViewController(this, m_media.selectedObjects(),
                                             std::numeric_limits<qint64>::max());
}

void ISLibraryViewController::cellWasDoubleClickedAtIndex(ISImageBrowserView *imageBrowser,
                                                          int index)
{
    (void)imageBrowser;
    if (isLoading() || index < 0 || index >= m_media.count())
        return;
    const ISMediaObject &item = m_media.arrangedObject(index);
    if (item.mediaType() == ISMediaObject::AlbumMedia) {
        // By identifier: two albums may share a name.
        m_ui->libraryOutlineView->selectAlbumNode(item.mediaID());
        return;
    }
    if (m_delegate)
        m_delegate->previewLibraryViewController(this, m_media.arrangedObjects(), index);
}

void ISLibraryViewController::outlineViewLoaded(ISLibraryOutlineView *outlineView)
{
    outlineView->selectNode(0);
}

void ISLibraryViewController::outlineViewSelectionDidChange(ISLibraryOutlineView *outlineView,
                                                            MMChildNode *childNode)
{
    (void)outlineView;
    if (!childNode)
        return;
    const int type = int(childNode->nodeType());
    const QString albumID = childNode->representedObject();
    QTimer::singleShot(0, this, [this, type, albumID] { reload(type, albumID); });
}

bool ISLibraryViewController::outlineView(ISLibraryOutlineView *outlineView, int action,
                                          MMChildNode *selectedNode)
{
    (void)outlineView;
    if (action != RenameAlbumAction || !selectedNode)
        return false;
    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    ISError error;
    if (!center->setAlbumName(selectedNode->representedObject(), selectedNode->nodeTitle(),
                              center->mainManagedObjectContext(), &error)) {
        // The sidebar puts the old title back; the user learns why.
        auto *alert = new QMessageBox(QMessageBox::Warning, QString(), error.description,
                                      QMessageBox::NoButton, window());
        alert->addButton(qtTrId("IDS_OK"), QMessageBox::AcceptRole);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        alert->open();
        return false;
    }
    return true;
}

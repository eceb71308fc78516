#include "library/ui/ISImportPanel.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/MMUtility.h"
#include "platform/ISTypeDatabase.h"
#include "platform/ui/ISFileDialogHistory.h"
#include "vault/ISUserSetting.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

ISImportPanel::ISImportPanel(QWidget *parent) : QFileDialog(parent)
{
    ISFileDialogHistory::keepOutOf(this);
    setObjectName(u"importPanel"_s);
    // Only the widget dialog can be taught to return folders and files in one choice.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(qtTrId("IDS_IMPORT_MEIDA"));
    setLabelText(QFileDialog::Accept, qtTrId("IDS_IMPORT_MEIDA"));
    setLabelText(QFileDialog::Reject, qtTrId("IDS_CANCEL"));
    // One readable entry ("Photos"), not the list of every pattern behind it.
    setOption(QFileDialog::HideNameFilterDetails);
    setNameFilter(supportedNameFilter());
    // The user's pictures, not wherever the program happened to be started from.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    setDirectory(QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
    resize(860, 540);
    // After setFileMode(), which sets the views' selection mode of its own.
    const QList<QAbstractItemView *> views = findChildren<QAbstractItemView *>();
    for (QAbstractItemView *view : views)
        if (view->objectName() == "listView"_L1 || view->objectName() == "treeView"_L1)
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The dialog names its button "Open" whenever a folder is among the selection; here it
    // always imports. Run after the dialog's own updates, which are connected first.
    const auto keepImportLabel = [this] {
        if (auto *buttons = findChild<QDialogButtonBox *>())
            if (QPushButton *accept = buttons->button(QDialogButtonBox::Open))
                accept->setText(qtTrId("IDS_IMPORT_MEIDA"));
    };
    for (QAbstractItemView *view : views)
        if (view->selectionModel())
            connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    keepImportLabel);
    if (auto *name = findChild<QLineEdit *>(u"fileNameEdit"_s))
        connect(name, &QLineEdit::textChanged, this, keepImportLabel);
    connect(this, &QFileDialog::directoryEntered, this, keepImportLabel);
    // The detail columns as wide as their texts (sizes and dates are never cut), the name the
    // rest; the widths the dialog saved last time would cut them.
    if (auto *details = findChild<QTreeView *>(u"treeView"_s)) {
        QHeaderView *header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }

    m_accessoryView = new QWidget(this);
    m_accessoryView->setObjectName(u"accessoryView"_s);
    m_accessoryCheckButn = new QCheckBox(qtTrId("IDS_INCLUDE_SUBFOLDERS"), m_accessoryView);
    m_accessoryCheckButn->setObjectName(u"accessoryCheckButn"_s);
    m_accessoryTipField = new QLabel(qtTrId("IDS_INCLUDE_SUNFOLDERS_TIPS"), m_accessoryView);
    m_accessoryTipField->setObjectName(u"accessoryTipField"_s);
    m_accessoryTipField->setWordWrap(true);
    m_accessoryTipField->setEnabled(false); // drawn as a quiet note
    m_accessoryFolderAlbumButn =
        new QCheckBox(qtTrId("IDS_ALBUM_FOR_EACH_FOLDER"), m_accessoryView);
    m_accessoryFolderAlbumButn->setObjectName(u"accessoryFolderAlbumButn"_s);
    m_accessoryFolderAlbumButn->setChecked(ISUserSetting::isAlbumForEachFolder());
    m_accessoryAlbumButn = new QCheckBox(qtTrId("IDS_ADD_TO_EXISTING_ALBUM"), m_accessoryView);
    m_accessoryAlbumButn->setObjectName(u"accessoryAlbumButn"_s);
    m_accessoryAlbumPopupButn = new QComboBox(m_accessoryView);
    m_accessoryAlbumPopupButn->setObjectName(u"accessoryAlbumPopupButn"_s);
    m_accessoryAlbumPopupButn->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto *albumRow = new QHBoxLayout;
    albumRow->addWidget(m_accessoryAlbumButn);
    albumRow->addWidget(m_accessoryAlbumPopupButn);
    albumRow->addStretch(1);
    auto *accessoryLayout = new QVBoxLayout(m_accessoryView);
    accessoryLayout->setContentsMargins(0, 6, 0, 0);
    accessoryLayout->addWidget(m_accessoryCheckButn);
    accessoryLayout->addWidget(m_accessoryTipField);
    accessoryLayout->addWidget(m_accessoryFolderAlbumButn);
    accessoryLayout->addLayout(albumRow);
    // Below the file list and the name and type rows.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(m_accessoryView, grid->rowCount(), 0, 1, grid->columnCount());

    connect(m_accessoryCheckButn, &QCheckBox::toggled, this, &ISImportPanel::includeSubFolders);
    connect(m_accessoryAlbumButn, &QCheckBox::toggled, this, &ISImportPanel::addExistToAlbum);

    const bool include = ISUserSetting::isIncludeSubfolders();
    m_accessoryCheckButn->setChecked(include);
    includeSubFolders(include);
    updateAccessoryView();
}

ISImportPanel::~ISImportPanel() = default;

void ISImportPanel::updateAccessoryView()
{
    m_accessoryAlbumButn->setChecked(false);
    // Called directly for the same reason: on the first run the box is already off, yet the pop-up
    // still starts enabled.
    addExistToAlbum(false);
    m_accessoryAlbumPopupButn->clear();
    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    const QList<ISAlbum *> albums =
        dataCenter->queryAlbums(QString(), dataCenter->mainManagedObjectContext());
    // The identifier travels as item data, so two albums of the same name stay distinct in
    // albumID().
    for (const ISAlbum *album : albums)
        m_accessoryAlbumPopupButn->addItem(album->albumName(), album->albumID());
    m_accessoryAlbumPopupButn->setCurrentIndex(albums.isEmpty() ? -1 : 0);
    m_accessoryAlbumButn->setVisible(!albums.isEmpty());
    m_accessoryAlbumPopupButn->setVisible(!albums.isEmpty());
}

void ISImportPanel::includeSubFolders(bool on)
{
    m_accessoryTipField->setVisible(on);
}

void ISImportPanel::addExistToAlbum(bool on)
{
    m_accessoryAlbumPopupButn->setEnabled(on);
}

bool ISImportPanel::isIncludeSubfolders() const
{
    return m_accessoryCheckButn->isChecked();
}

bool ISImportPanel::isAlbumForEachFolder() const
{
    return m_accessoryFolderAlbumButn->isChecked();
}

QString ISImportPanel::albumID() const
{
    // The pop-up keeps a current item even while disabled, so the index alone does not tell
    // whether an album was chosen; the box must be on as well.
    if (!m_accessoryAlbumButn->isChecked() || m_accessoryAlbumPopupButn->currentIndex() < 0)
        return QString();
    return m_accessoryAlbumPopupButn->currentData().toString();
}

QString ISImportPanel::albumName() const
{
    // Same condition as in albumID(), so that name and identifier are null together.
    if (!m_accessoryAlbumButn->isChecked() || m_accessoryAlbumPopupButn->currentIndex() < 0)
        return QString();
    return m_accessoryAlbumPopupButn->currentText();
}

void ISImportPanel::accept()
{
    // Return on a folder path typed into the name field goes into that folder, as in every file
    // panel; the Import button, or Return in the list, imports the chosen folders.
    if (auto *name = findChild<QLineEdit *>(u"fileNameEdit"_s); name && name->hasFocus()) {
        const QString typed = name->text().trimmed();
        if (!typed.isEmpty()) {
            const QString path =
                QDir(directory())
                    .absoluteFilePath(QDir::fromNativeSeparators(
                        typed.startsWith(u'~') ? QDir::homePath() + typed.mid(1) : typed));
            if (QFileInfo(path).isDir()) {
                setDirectory(path);
                name->clear();
                // Typing selected the folder in the list it was typed in; that is left behind.
                const QList<QAbstractItemView *> views = findChildren<QAbstractItemView *>();
                for (QAbstractItemView *view : views)
                    if (view->selectionModel())
                        view->selectionModel()->clearSelection();
                return;
            }
        }
    }
    // QFileDialog's own accept() would open a chosen folder instead of returning it.
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty())
        return;
    m_urls.clear();
    for (const QString &path : chosen)
        m_urls.append(QUrl::fromLocalFile(path));
    ISUserSetting::setIncludeSubfolders(isIncludeSubfolders());
    ISUserSetting::setAlbumForEachFolder(isAlbumForEachFolder());
    QDialog::accept();
}

QString ISImportPanel::supportedNameFilter()
{
    QStringList patterns;
    const QList<QMimeType> types = QMimeDatabase().allMimeTypes();
    // Photos the vault can show: pictures a decoder here reads, camera raw files, HEIF and AVIF;
    // not vector drawings or 3-D scenes, which the type database also files under images.
    QStringList decodable;
    for (const QByteArray &name : QImageReader::supportedMimeTypes())
        decodable.append(QString::fromLatin1(name));
    decodable += {u"image/heif"_s, u"image/heic"_s, u"image/avif"_s};
    for (const QMimeType &type : types) {
        const QString identifier = ISTypeDatabase::typeIdentifierForMimeType(type);
        if (!MMUtility::isSupportedUTI(identifier) || type.inherits(u"image/svg+xml"_s))
            continue;
        if (decodable.contains(type.name()) ||
            ISTypeDatabase::conformsTo(identifier, u"public.camera-raw-image"_s))
            patterns += type.globPatterns();
    }
    patterns.sort();
    patterns.erase(std::unique(patterns.begin(), patterns.end()), patterns.end());
    // Parentheses would end the pattern list early.
    patterns.removeIf([](const QString &pattern) {
        return pattern.contains(u'(') || pattern.contains(u')') || pattern.contains(u' ');
    });
    return qtTrId("IDS_SUPPORTED_PHOTOS") + " ("_L1 + patterns.join(u' ') + u')';
}

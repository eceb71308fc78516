#pragma once

#include <QFileDialog>
#include <QList>
#include <QString>
#include <QUrl>

class QCheckBox;
class QComboBox;
class QLabel;

// The import panel: chooses files and folders together, several at once, among folders and the
// supported image types, with the import options below the file list (include subfolders, make an
// album for each folder, and add the photos to an existing album). A stock file dialog returns
// either files or one folder; this one takes its selection as it is, folders included.
//
// OK stores the subfolder and folder-album boxes as their settings and keeps the choice (urls(),
// albumID(), ...); any other end changes nothing. Show it with open(): window-modal on its parent
// window. Owned by its parent like any QDialog. Main thread only.
class ISImportPanel : public QFileDialog
{
    Q_OBJECT

public:
    explicit ISImportPanel(QWidget *parent = nullptr);
    ~ISImportPanel() override;

    // Album box off and the pop-up disabled and emptied, then filled with the store's albums in
    // store order (each item carries its album's identifier), the first selected; both album
    // controls hidden when there is no album.
    void updateAccessoryView();

    // The include-subfolders box: the tip shows exactly while it is on.
    void includeSubFolders(bool on);
    // The album box: the pop-up is enabled exactly while it is on.
    void addExistToAlbum(bool on);

    // The choice, once the panel ended with OK.
    const QList<QUrl> &urls() const { return m_urls; }
    bool isIncludeSubfolders() const;
    bool isAlbumForEachFolder() const;
    // The pop-up's album while the album box is on; null otherwise.
    QString albumID() const;
    QString albumName() const;

    // One name filter over the glob patterns of every MIME type of a supported image type.
    static QString supportedNameFilter();

    QWidget *accessoryView() const { return m_accessoryView; }
    QCheckBox *accessoryCheckButn() const { return m_accessoryCheckButn; }
    QLabel *accessoryTipField() const { return m_accessoryTipField; }
    QCheckBox *accessoryFolderAlbumButn() const { return m_accessoryFolderAlbumButn; }
    QCheckBox *accessoryAlbumButn() const { return m_accessoryAlbumButn; }
    QComboBox *accessoryAlbumPopupButn() const { return m_accessoryAlbumPopupButn; }

public slots:
    // Takes the selected files and folders as they are; nothing selected keeps the panel open.
    void accept() override;

private:
    QWidget *m_accessoryView = nullptr;
    QCheckBox *m_accessoryCheckButn = nullptr;
    QLabel *m_accessoryTipField = nullptr;
    QCheckBox *m_accessoryFolderAlbumButn = nullptr;
    QCheckBox *m_accessoryAlbumButn = nullptr;
    QComboBox *m_accessoryAlbumPopupButn = nullptr;
    QList<QUrl> m_urls;
};

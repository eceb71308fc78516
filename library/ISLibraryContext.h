#pragma once

#include <QObject>
#include <QString>

// What is current in the library: the screen (locked, the library or the preview showing), the
// source shown with its loading, the selection, and the work that keeps the vault busy. The
// window, the library host and the library view write the part they own; the command table, the
// buttons and the menus read it and follow its signals instead of asking up through the
// screens. A context made without a window stands for an unlocked library on screen.
// Main thread only.
class ISLibraryContext : public QObject
{
    Q_OBJECT

public:
    // Work that keeps the vault busy while it runs.
    enum Activity
    {
        Importing = 0x1,
        BatchRunning = 0x2,
        Checking = 0x4,
        Moving = 0x8,
        Upgrading = 0x10, // older photos being sealed
        BackingUp = 0x20,
    };
    Q_DECLARE_FLAGS(Activities, Activity)

    explicit ISLibraryContext(QObject *parent = nullptr);

    bool isLocked() const { return m_locked; }
    void setLocked(bool locked);
    // The library screen is the window's current one (not the wizard or the lock screen).
    bool isLibraryShown() const { return m_libraryShown; }
    void setLibraryShown(bool shown);
    bool isPreviewActive() const { return m_previewActive; }
    void setPreviewActive(bool active);

    // The source type of the sidebar's selected node (-1: none yet) and its album.
    int sourceType() const { return m_sourceType; }
    QString albumID() const { return m_albumID; }
    void setSource(int sourceType, const QString &albumID);
    // The source's items are still loading: those held are not the ones on screen.
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);

    // The grid's items (arranged: searched and sorted) and how many of them are selected.
    int itemCount() const { return m_itemCount; }
    int selectedCount() const { return m_selectedCount; }
    bool hasSelection() const { return m_selectedCount > 0; }
    // Every selected item carries the favorite mark (false with nothing selected).
    bool isEverySelectedFavorite() const { return m_everySelectedFavorite; }
    void setSelection(int itemCount, int selectedCount, bool everySelectedFavorite);

    Activities activities() const { return m_activities; }
    bool isBusy(Activity activity) const { return m_activities.testFlag(activity); }
    void setBusy(Activity activity, bool busy);

signals:
    // The lock, the screen or the preview changed.
    void screenChanged();
    void sourceChanged();
    void selectionChanged();
    void activitiesChanged();
    // After each of the above.
    void changed();

private:
    bool m_locked = false;
    bool m_libraryShown = true;
    bool m_previewActive = false;
    int m_sourceType = -1;
    QString m_albumID;
    bool m_loading = false;
    int m_itemCount = 0;
    int m_selectedCount = 0;
    bool m_everySelectedFavorite = false;
    Activities m_activities;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ISLibraryContext::Activities)

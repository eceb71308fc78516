/*
 * Keeps the library's current state and announces changes to it. Each setter returns early when
 * nothing differs, otherwise stores the new values first and then emits its specific signal
 * followed by the general one, so a directly connected slot reads the new state.
 */
#include "library/ISLibraryContext.h"

ISLibraryContext::ISLibraryContext(QObject *parent) : QObject(parent) {}

void ISLibraryContext::setLocked(bool locked)
{
    if (m_locked == locked)
        return;
    m_locked = locked;
    emit screenChanged();
    emit changed();
}

void ISLibraryContext::setLibraryShown(bool shown)
{
    if (m_libraryShown == shown)
        return;
    m_libraryShown = shown;
    emit screenChanged();
    emit changed();
}

void ISLibraryContext::setPreviewActive(bool active)
{
    if (m_previewActive == active)
        return;
    m_previewActive = active;
    emit screenChanged();
    emit changed();
}

void ISLibraryContext::setSource(int sourceType, const QString &albumID)
{
    // Both parts count: switching from one album to another keeps the type but is still a change.
    if (m_sourceType == sourceType && m_albumID == albumID)
        return;
    m_sourceType = sourceType;
    m_albumID = albumID;
    emit sourceChanged();
    emit changed();
}

void ISLibraryContext::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    // Loading has no signal of its own; followers of the source hear of it here.
    emit sourceChanged();
    emit changed();
}

void ISLibraryContext::setSelection(int itemCount, int selectedCount, bool everySelectedFavorite)
{
    // Normalised before the comparison, so a call with nothing selected and the flag set does not
    // look like a change.
    everySelectedFavorite = everySelectedFavorite && selectedCount > 0;
    if (m_itemCount == itemCount && m_selectedCount == selectedCount &&
        m_everySelectedFavorite == everySelectedFavorite)
        return;
    m_itemCount = itemCount;
    m_selectedCount = selectedCount;
    m_everySelectedFavorite = everySelectedFavorite;
    emit selectionChanged();
    emit changed();
}

void ISLibraryContext::setBusy(Activity activity, bool busy)
{
    if (m_activities.testFlag(activity) == busy)
        return;
    m_activities.setFlag(activity, busy);
    emit activitiesChanged();
    emit changed();
}

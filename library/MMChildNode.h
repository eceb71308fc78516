#pragma once

#include "library/MMBaseNode.h"

// One row of the sidebar: a section (all photos, favorites, Recently Deleted, the albums) or one
// album. Sections
// carry no represented object; an album node carries its albumID. Main thread only.
class MMChildNode final : public MMBaseNode
{
public:
    enum NodeType
    {
        AllPhotos = 0,
        Favorites = 1,
        AlbumsSection = 2,
        Album = 3,
        RecentlyDeleted = 4,
    };

    MMChildNode(NodeType type, int group, const QString &title, const QIcon &icon, bool leaf,
                const QString &representedObject = QString());
    ~MMChildNode() override;

    NodeType nodeType() const { return m_type; }
    // The section the node belongs to: 0, 1 or 2.
    int nodeGroup() const { return m_group; }
    // The album's albumID; empty for a section.
    const QString &representedObject() const { return m_representedObject; }

private:
    NodeType m_type;
    int m_group;
    QString m_representedObject;
};

#pragma once

#include <QIcon>
#include <QString>

#include <memory>
#include <vector>

class MMChildNode;

// A node of a tree of titled rows: a title, an icon and the child nodes it owns. Being a leaf is
// the node's own property, not a count: a section whose rows are not read yet is still no leaf.
// The tree's invisible root is a plain base node; every row is an MMChildNode. A node is changed
// only through the model that shows it. Main thread only.
class MMBaseNode
{
public:
    MMBaseNode(const QString &title, const QIcon &icon, bool leaf);
    virtual ~MMBaseNode();
    MMBaseNode(const MMBaseNode &) = delete;
    MMBaseNode &operator=(const MMBaseNode &) = delete;

    const QString &nodeTitle() const { return m_title; }
    void setNodeTitle(const QString &title) { m_title = title; }
    const QIcon &nodeIcon() const { return m_icon; }
    bool isLeaf() const { return m_leaf; }

    // Null for the root.
    MMBaseNode *parentNode() const { return m_parent; }
    int childCount() const { return int(m_children.size()); }
    MMChildNode *childAt(int row) const { return m_children.at(size_t(row)).get(); }
    // The child's row, or -1 when it is not a child of this node.
    int rowOfChild(const MMChildNode *child) const;

    void insertChild(int row, std::unique_ptr<MMChildNode> child);
    // Removes and deletes the children in [first, first + count).
    void removeChildren(int first, int count);
    // Moves the child at `from` so that it ends up at row `to`.
    void moveChild(int from, int to);

private:
    QString m_title;
    QIcon m_icon;
    bool m_leaf;
    MMBaseNode *m_parent = nullptr;
    std::vector<std::unique_ptr<MMChildNode>> m_children;
};

/*
 * Keeps a node's children in one owning vector whose order is the row order, and sets a child's
 * parent pointer as it goes in. Rows are not checked here, so callers must pass valid ones.
 */
#include "library/MMBaseNode.h"

#include "library/MMChildNode.h"

MMBaseNode::MMBaseNode(const QString &title, const QIcon &icon, bool leaf)
    : m_title(title), m_icon(icon), m_leaf(leaf)
{
}

MMBaseNode::~MMBaseNode() = default;

int MMBaseNode::rowOfChild(const MMChildNode *child) const
{
    for (size_t row = 0; row < m_children.size(); ++row) {
        if (m_children[row].get() == child)
            return int(row);
    }
    return -1;
}

void MMBaseNode::insertChild(int row, std::unique_ptr<MMChildNode> child)
{
    static_cast<MMBaseNode *>(child.get())->m_parent = this;
    m_children.insert(m_children.begin() + row, std::move(child));
}

void MMBaseNode::removeChildren(int first, int count)
{
    m_children.erase(m_children.begin() + first, m_children.begin() + first + count);
}

// `to` counts rows after the child was taken out: with A, B, C, moving 0 to 2 gives B, C, A.
void MMBaseNode::moveChild(int from, int to)
{
    std::unique_ptr<MMChildNode> child = std::move(m_children[size_t(from)]);
    m_children.erase(m_children.begin() + from);
    m_children.insert(m_children.begin() + to, std::move(child));
}

/*
 * Builds a sidebar row: title, icon and leaf flag go to the base node, the rest stays here.
 */
#include "library/MMChildNode.h"

MMChildNode::MMChildNode(NodeType type, int group, const QString &title, const QIcon &icon,
                         bool leaf, const QString &representedObject)
    : MMBaseNode(title, icon, leaf), m_type(type), m_group(group),
      m_representedObject(representedObject)
{
}

MMChildNode::~MMChildNode() = default;

#pragma once

// Root-relative paths of the loaded trees' items, built from the names of every level up to the
// root (whose name is empty, so no result has a leading separator). Full paths are
// JoinServerPath(server root, ServerPathOfTreeNode(item)) and JoinPath(local root,
// LocalPathOfTreeNode(item)).

#include "engine/trees/TreeNodes.h"

#include <string>

namespace mirsand {

std::string ServerPathOfTreeNode(const LocalTreeItem &item);
std::string ServerPathOfTreeNode(const ServerTreeItem &item);
std::string LocalPathOfTreeNode(const LocalTreeItem &item);
std::string LocalPathOfTreeNode(const ServerTreeItem &item);
std::string SyncPropertyPathOfTreeNode(const LocalTreeItem &item);
std::string SyncPropertyPathOfTreeNode(const ServerTreeItem &item);

} // namespace mirsand

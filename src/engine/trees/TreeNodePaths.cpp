/*
 * Each overload builds a root-relative path from an item's names through JoinItemPath, for either
 * tree; they differ only in the join used: JoinServerPath, JoinPath or ServerChildPath.
 */
#include "engine/trees/TreeNodePaths.h"

#include "engine/common/PathHelpers.h"

namespace mirsand {
namespace {

// A generic lambda, so one accessor serves local and server items of any level; it returns a
// reference, so no name is copied for a level.
const auto kName = [](const auto &item) -> const std::string & { return item.name; };

} // namespace

std::string ServerPathOfTreeNode(const LocalTreeItem &item)
{
    return JoinItemPath(item, kName, JoinServerPath);
}
std::string ServerPathOfTreeNode(const ServerTreeItem &item)
{
    return JoinItemPath(item, kName, JoinServerPath);
}
std::string LocalPathOfTreeNode(const LocalTreeItem &item)
{
    return JoinItemPath(item, kName, JoinPath);
}
std::string LocalPathOfTreeNode(const ServerTreeItem &item)
{
    return JoinItemPath(item, kName, JoinPath);
}
std::string SyncPropertyPathOfTreeNode(const LocalTreeItem &item)
{
    return JoinItemPath(item, kName, ServerChildPath);
}
std::string SyncPropertyPathOfTreeNode(const ServerTreeItem &item)
{
    return JoinItemPath(item, kName, ServerChildPath);
}

} // namespace mirsand

/*
 * Creates comparison nodes and derives each node's paths by walking parent links through
 * JoinItemPath. The three paths differ only in the name each level contributes and the joiner, so
 * a renamed file's server path carries its server name.
 */
#include "engine/compare/ModelNode.h"

namespace mirsand {

std::shared_ptr<DirectoryModelNode> MakeDirectoryModelNode()
{
    return std::make_shared<DirectoryModelNode>();
}

std::shared_ptr<FileModelNode> MakeFileModelNode()
{
    return std::make_shared<FileModelNode>();
}

std::string ServerPathOfModelNode(const ModelNode &node)
{
    return JoinItemPath(
        node, [](const ModelNode &level) -> const std::string & { return level.serverName; },
        JoinServerPath);
}

std::string LocalPathOfModelNode(const ModelNode &node)
{
    return JoinItemPath(
        node, [](const ModelNode &level) -> const std::string & { return level.localName; },
        JoinPath);
}

std::string SyncPropertyPathOfModelNode(const ModelNode &node)
{
    // ServerChildPath keeps an empty root name from adding a leading "/".
    return JoinItemPath(
        node, [](const ModelNode &level) -> const std::string & { return level.localName; },
        ServerChildPath);
}

} // namespace mirsand

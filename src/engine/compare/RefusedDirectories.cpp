/*
 * Walks the comparison tree depth first and collects each server directory that refused its
 * listing when a local directory or a full sync mode means something inside could have to change.
 * A refused directory is never descended into, whether reported or not, so only the top-most of
 * nested ones can appear.
 */
#include "engine/compare/RefusedDirectories.h"

#include <string>
#include <string_view>

namespace mirsand {

namespace {

// Whether a directory or file entry strictly below the path has the mode full of its own.
bool FullModeBelow(const SyncProperties &properties, const std::string &path)
{
    // The trailing "/" keeps "a" from matching entries of "ab". The root is never checked here, so
    // path is not empty.
    const std::string prefix = path + "/";
    bool found = false;
    const auto visit = [&](const std::string &entry, SyncMode mode) {
        if (mode == SyncMode::Full && std::string_view(entry).substr(0, prefix.size()) == prefix)
            found = true;
    };
    properties.ForEachDirectory(visit);
    properties.ForEachFile(visit);
    return found;
}

bool ChangesCouldBeInside(const DirectoryModelNode &node, const SyncProperties &properties)
{
    // A local directory that was read may hold new or changed files.
    if (node.localDirectory && !node.localDirectory->unread)
        return true;
    return node.effectiveMode == SyncMode::Full ||
           FullModeBelow(properties, SyncPropertyPathOfModelNode(node));
}

void Collect(const DirectoryModelNode &directory, const SyncProperties &properties,
             std::vector<std::shared_ptr<DirectoryModelNode>> &refused)
{
    for (const std::shared_ptr<DirectoryModelNode> &subdirectory : directory.subdirectories) {
        const ServerDirectoryNode *server = subdirectory->serverDirectory.get();
        if (server && server->notAccessible && !server->listed) {
            if (ChangesCouldBeInside(*subdirectory, properties))
                refused.push_back(subdirectory);
            // Nested refused directories are therefore skipped, since nothing below this one is
            // known.
            continue; // nothing inside it is known
        }
        Collect(*subdirectory, properties, refused);
    }
}

} // namespace

std::vector<std::shared_ptr<DirectoryModelNode>>
FindRefusedDirectories(const std::shared_ptr<DirectoryModelNode> &root,
                       const SyncProperties &syncProperties)
{
    std::vector<std::shared_ptr<DirectoryModelNode>> refused;
    if (root)
        Collect(*root, syncProperties, refused);
    return refused;
}

} // namespace mirsand

#include "engine/compare/UnmatchedSyncPaths.h"

#include "engine/common/PathHelpers.h"
#include "ftp/ServerPath.h"

#include <algorithm>

namespace mirsand {

namespace {

template<typename Node>
const Node *FindNamed(const std::vector<std::shared_ptr<Node>> &nodes, const std::string &name)
{
    const auto found = std::find_if(nodes.begin(), nodes.end(),
                                    [&](const auto &node) { return node->name == name; });
    return found == nodes.end() ? nullptr : found->get();
}

const LocalDirectoryNode *ReachLocalDirectory(const LocalDirectoryNode &root, std::string path)
{
    const LocalDirectoryNode *current = &root;
    while (current && !path.empty()) {
        current = FindNamed(current->subdirectories, FirstPathPart(path));
        path = RestPathParts(path);
    }
    return current;
}

enum class ServerReach : uint8_t
{
    Found,
    Missing,
    Unknown, // a directory on the way was not listed
};

// The server directory of a sync-mode path: directories keep their local names on the server.
ServerReach ReachServerDirectory(const ServerDirectoryNode &root, std::string path,
                                 const ServerDirectoryNode *&reached)
{
    const ServerDirectoryNode *current = &root;
    while (!path.empty()) {
        if (!current->listed)
            return ServerReach::Unknown;
        current = FindNamed(current->subdirectories, FirstPathPart(path));
        if (!current)
            return ServerReach::Missing;
        path = RestPathParts(path);
    }
    reached = current;
    return ServerReach::Found;
}

bool DirectoryMatches(const std::string &path, const LocalDirectoryNode &localRoot,
                      const ServerDirectoryNode &serverRoot)
{
    if (ReachLocalDirectory(localRoot, path))
        return true;
    const ServerDirectoryNode *reached = nullptr;
    return ReachServerDirectory(serverRoot, path, reached) != ServerReach::Missing;
}

bool FileMatches(const std::string &path, const LocalDirectoryNode &localRoot,
                 const ServerDirectoryNode &serverRoot)
{
    const std::string name = NameOfServerPath(path);
    const std::string parent = ParentPropertyPath(path);
    if (const LocalDirectoryNode *local = ReachLocalDirectory(localRoot, parent);
        local && FindNamed(local->files, name))
        return true;
    const ServerDirectoryNode *server = nullptr;
    const ServerReach reach = ReachServerDirectory(serverRoot, parent, server);
    if (reach != ServerReach::Found)
        return reach == ServerReach::Unknown;
    if (!server->listed)
        return true;
    // A link or an entry of unknown type of that name is what the entry names on the server.
    const ServerDirectoryNode *opaque = FindNamed(server->subdirectories, name);
    return FindNamed(server->files, name) || (opaque && IsOpaqueEntry(*opaque));
}

} // namespace

std::vector<UnmatchedSyncPath>
FindUnmatchedSyncPaths(const SyncProperties &syncProperties,
                       const std::shared_ptr<LocalDirectoryNode> &localRoot,
                       const std::shared_ptr<ServerDirectoryNode> &serverRoot)
{
    std::vector<UnmatchedSyncPath> unmatched;
    if (!localRoot || !serverRoot)
        return unmatched;
    syncProperties.ForEachDirectory([&](const std::string &path, SyncMode) {
        if (!path.empty() && !DirectoryMatches(path, *localRoot, *serverRoot))
            unmatched.push_back({true, path});
    });
    syncProperties.ForEachFile([&](const std::string &path, SyncMode) {
        if (!FileMatches(path, *localRoot, *serverRoot))
            unmatched.push_back({false, path});
    });
    return unmatched;
}

} // namespace mirsand

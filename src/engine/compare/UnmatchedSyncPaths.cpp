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

enum class Reach : uint8_t
{
    Found,
    Missing,
    Unknown, // a directory on the way was not listed (or, locally, not read)
};

// The local directory of a sync-mode path; a directory on the way that the load left unread
// (its mode leaves it out) may hold it.
Reach ReachLocalDirectory(const LocalDirectoryNode &root, std::string path,
                          const LocalDirectoryNode *&reached)
{
    const LocalDirectoryNode *current = &root;
    while (!path.empty()) {
        if (current->unread)
            return Reach::Unknown;
        current = FindNamed(current->subdirectories, FirstPathPart(path));
        if (!current)
            return Reach::Missing;
        path = RestPathParts(path);
    }
    reached = current;
    return Reach::Found;
}

// The server directory of a sync-mode path: directories keep their local names on the server.
Reach ReachServerDirectory(const ServerDirectoryNode &root, std::string path,
                           const ServerDirectoryNode *&reached)
{
    const ServerDirectoryNode *current = &root;
    while (!path.empty()) {
        if (!current->listed)
            return Reach::Unknown;
        current = FindNamed(current->subdirectories, FirstPathPart(path));
        if (!current)
            return Reach::Missing;
        path = RestPathParts(path);
    }
    reached = current;
    return Reach::Found;
}

bool DirectoryMatches(const std::string &path, const LocalDirectoryNode &localRoot,
                      const ServerDirectoryNode &serverRoot)
{
    const LocalDirectoryNode *local = nullptr;
    if (ReachLocalDirectory(localRoot, path, local) != Reach::Missing)
        return true;
    const ServerDirectoryNode *reached = nullptr;
    return ReachServerDirectory(serverRoot, path, reached) != Reach::Missing;
}

bool FileMatches(const std::string &path, const LocalDirectoryNode &localRoot,
                 const ServerDirectoryNode &serverRoot)
{
    const std::string name = NameOfServerPath(path);
    const std::string parent = ParentPropertyPath(path);
    const LocalDirectoryNode *local = nullptr;
    const Reach localReach = ReachLocalDirectory(localRoot, parent, local);
    if (localReach == Reach::Unknown ||
        (localReach == Reach::Found && (local->unread || FindNamed(local->files, name))))
        return true;
    const ServerDirectoryNode *server = nullptr;
    const Reach reach = ReachServerDirectory(serverRoot, parent, server);
    if (reach != Reach::Found)
        return reach == Reach::Unknown;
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

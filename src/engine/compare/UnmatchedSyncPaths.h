#pragma once

// Sync-mode entries that name nothing: a Dir or File path of the project that is neither in the
// local tree nor on the server. Paths are compared exactly, so a letter-case slip ("Uploads" for
// "uploads") leaves the folder it meant under its parent's mode, and full mode would delete on
// the server what the entry was written to protect. The console and the window say so once per
// path when both trees are loaded.

#include "engine/project/SyncProperties.h"
#include "engine/trees/TreeNodes.h"

#include <memory>
#include <string>
#include <vector>

namespace mirsand {

struct UnmatchedSyncPath
{
    bool directory = false; // a Dir entry; else a File entry
    std::string path;       // as the project stores it

    bool operator==(const UnmatchedSyncPath &) const = default;
};

// The entries, directories first and each kind in path order, whose path names no item of its
// kind in the local tree and none on the server. The root entry always names the roots. Where
// the server side of a path was not listed (outside the sync scope, not accessible) nothing is
// known of it there, and the entry is not reported. Without a server tree nothing is reported.
std::vector<UnmatchedSyncPath>
FindUnmatchedSyncPaths(const SyncProperties &syncProperties,
                       const std::shared_ptr<LocalDirectoryNode> &localRoot,
                       const std::shared_ptr<ServerDirectoryNode> &serverRoot);

} // namespace mirsand

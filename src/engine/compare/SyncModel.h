#pragma once

// Building the comparison tree: the sync-mode entries, the local tree, the file rules and the
// server tree are merged into one tree of ModelNodes, then the passes of SyncActions.h decide
// every item's mode and action.
//
// A directory lists first the nodes made for sync-mode entries (in path order), then those made
// for local items (in local listing order), then those made for server items (in server listing
// order). Matching is by exact name.

#include "engine/compare/ModelNode.h"
#include "engine/project/FileRules.h"
#include "engine/project/SyncProperties.h"
#include "engine/trees/TreeNodes.h"

#include <memory>
#include <string>
#include <vector>

namespace mirsand {

// copyFileTimes is the copy-file-times decision of the current server time information. Either
// root may be empty (that side is not loaded); without a local root nothing gets an action, so
// nothing would be deleted on the server. projectFiles are the local paths at which the local
// tree holds the project file (FindProjectFileInLocalTree): each is left out as an excluded
// file is, whatever its own mode: never uploaded, and a server file of its name is kept.
std::shared_ptr<DirectoryModelNode>
BuildSyncModel(bool copyFileTimes, const SyncProperties &syncProperties, const FileRules &fileRules,
               const std::shared_ptr<LocalDirectoryNode> &localRoot,
               const std::shared_ptr<ServerDirectoryNode> &serverRoot,
               const std::vector<std::string> &projectFiles = {});

// Place one sync-mode entry: make the nodes on its path that are missing and set the reached
// node's own mode.
void ApplyDirectorySyncOverride(const std::shared_ptr<DirectoryModelNode> &root,
                                const std::string &path, SyncMode mode);
void ApplyFileSyncOverride(const std::shared_ptr<DirectoryModelNode> &root, const std::string &path,
                           SyncMode mode);

void MergeLocalTree(const std::shared_ptr<LocalDirectoryNode> &localDirectory,
                    const std::shared_ptr<DirectoryModelNode> &directory);
// Exclusion and renaming of every file node present (those made for local files and for
// sync-mode file entries), with the rule errors and the shadowing they cause.
void ApplyFileRules(const FileRules &fileRules,
                    const std::shared_ptr<DirectoryModelNode> &directory);
// Marks the file node at the local path as the project file (excluded); nothing when there is
// no such local file.
void MarkProjectFile(const DirectoryModelNode &root, const std::string &localPath);
void MergeServerTree(const std::shared_ptr<ServerDirectoryNode> &serverDirectory,
                     const std::shared_ptr<DirectoryModelNode> &directory);
// The directory and everything below it become shadowed: no server name, never synchronised.
void MarkShadowedSubtree(DirectoryModelNode &directory);

} // namespace mirsand

#pragma once

// What a sync-mode change does to the comparison tree without reloading anything: the modes,
// actions and marks are derived again on the tree as it stands, and the server directories the
// change brought into scope (left unread by the load because they were under no-sync) are found
// so that they can be listed.

#include "engine/compare/ModelNode.h"
#include "engine/trees/TreeNodes.h"

#include <memory>
#include <vector>

namespace mirsand {

// The passes of the comparison again, from the root's own mode down: effective modes, actions
// (cleared when the local side is not loaded, so nothing would be deleted), rule-error and
// inaccessible marks. exactTime: the copy-file-times decision of the server time record.
void RederiveSyncModel(DirectoryModelNode &root, bool exactTime);

// Appends to pending, in tree order, each server directory under the node whose effective mode
// is full or merge and that was neither listed nor found inaccessible; below such a directory
// nothing more is searched (its listing reads the rest). A branch without a server directory
// ends the search there, and so does a server link or an entry of unknown type, which is never
// listed.
void CollectPendingServerDirectories(const DirectoryModelNode &directory,
                                     std::vector<std::shared_ptr<ServerDirectoryNode>> &pending);

} // namespace mirsand

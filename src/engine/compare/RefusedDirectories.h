#pragma once

// A server directory that refused its listing (cannot be entered or listed) has contents
// nobody knows: the comparison shows it without children and plans nothing inside it. The
// windowed program marks it and goes on; a run that must leave the server equal to the local
// tree cannot, wherever something inside it could have to change.

#include "engine/compare/ModelNode.h"
#include "engine/project/SyncProperties.h"

#include <memory>
#include <vector>

namespace mirsand {

// The refused server directories of the comparison tree (top-most first, in tree order) inside
// which something could have to change: those with a local directory (its files may be new or
// changed), and those under full mode or holding a path with a full mode of its own (what the
// local side lacks is deleted there). A server-only directory that no full mode reaches is not
// one: nothing would be done inside it whatever it holds. Directories that the sync modes leave
// out are never listed, so never refused.
std::vector<std::shared_ptr<DirectoryModelNode>>
FindRefusedDirectories(const std::shared_ptr<DirectoryModelNode> &root,
                       const SyncProperties &syncProperties);

} // namespace mirsand

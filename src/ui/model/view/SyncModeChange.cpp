#include "ui/model/view/SyncModeChange.h"

#include "engine/compare/SyncActions.h"

namespace mirsand {

void RederiveSyncModel(DirectoryModelNode &root, bool exactTime)
{
    // The root without a mode of its own is synchronised in full, as when the tree was built.
    DeriveSyncModel(exactTime, root);
}

void CollectPendingServerDirectories(const DirectoryModelNode &directory,
                                     std::vector<std::shared_ptr<ServerDirectoryNode>> &pending)
{
    const std::shared_ptr<ServerDirectoryNode> &server = directory.serverDirectory;
    if (!server || IsOpaqueEntry(*server))
        return;
    const bool synchronised =
        directory.effectiveMode == SyncMode::Full || directory.effectiveMode == SyncMode::Merge;
    if (synchronised && !server->notAccessible && !server->listed) {
        pending.push_back(server);
        return;
    }
    for (const auto &subdirectory : directory.subdirectories)
        CollectPendingServerDirectories(*subdirectory, pending);
}

} // namespace mirsand

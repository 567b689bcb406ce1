#pragma once

// Comparison trees for the panel benchmarks, made breadth first: each directory holds 10
// subdirectories, then 90 files; rowCount counts both. addFile(local, server, i, name) adds the
// i-th file of a directory to both sides and writes its name (at most 31 characters).

#include "engine/compare/SyncModel.h"
#include "engine/project/FileRules.h"
#include "engine/project/SyncProperties.h"
#include "engine/trees/TreeNodes.h"
#include "ui/model/panels/RowListController.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <utility>

namespace mirsand {

constexpr FileTime kPanelTreeTime = 133000000000000000ull;

template <class AddFile>
std::shared_ptr<DirectoryModelNode> MakePanelComparisonTree(int64_t rowCount, AddFile addFile)
{
    constexpr int kSubdirectories = 10;
    constexpr int kFiles = 90;
    auto local = MakeLocalDirectoryNode();
    auto server = MakeServerDirectoryNode();
    server->listed = true;
    std::deque<std::pair<std::shared_ptr<LocalDirectoryNode>, std::shared_ptr<ServerDirectoryNode>>>
        queue{{local, server}};
    int64_t made = 0;
    int64_t directoryNumber = 0;
    char name[32];
    while (made < rowCount) {
        auto [localDirectory, serverDirectory] = queue.front();
        queue.pop_front();
        for (int d = 0; d < kSubdirectories && made < rowCount; ++d, ++made) {
            std::snprintf(name, sizeof(name), "Dir%06lld",
                          static_cast<long long>(directoryNumber++));
            auto serverSubdirectory = AddSubdirectory(serverDirectory, name);
            serverSubdirectory->listed = true;
            queue.emplace_back(AddSubdirectory(localDirectory, name), serverSubdirectory);
        }
        for (int i = 0; i < kFiles && made < rowCount; ++i, ++made)
            addFile(localDirectory, serverDirectory, i, name);
    }
    return BuildSyncModel(false, SyncProperties(), FileRules({}, {}), local, server);
}

// Animation steps without waiting between them.
class NoWaitClock : public PacingClock
{
public:
    uint32_t Now() override { return 0; }
    void Sleep(uint32_t) override {}
};

} // namespace mirsand

// The project view's engine work on synthetic projects of 100 000 and 1 000 000 items: the
// comparison rebuilt after a load (BuildSyncModel with its action passes, as RebuildSyncModel
// runs it) and a change of the root's sync mode, which derives the modes and actions again on
// the tree as it stands and looks for server directories to list, without reloading anything.
//
// The trees: directories of 90 files and 10 subdirectories, the same on both sides except for
// 1 % new, 1 % changed and 1 % server-only files; one rename rule and one exclude pattern.

#include "engine/compare/SyncModel.h"
#include "engine/project/FileRules.h"
#include "engine/project/SyncProperties.h"
#include "engine/trees/TreeNodes.h"
#include "ui/model/project/SyncModeChange.h"

#include "SyntheticTrees.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace {

using namespace mirsand;

// itemCount counts files and directories of the local side.
SyntheticTrees MakeTrees(int64_t itemCount)
{
    return MakeSyntheticTrees(itemCount, 90, true);
}

const FileRules &Rules()
{
    static const FileRules rules({"*.tmp"}, {{"*.htm", "*.html"}});
    return rules;
}

void BM_RebuildSyncModel(benchmark::State &state)
{
    const SyntheticTrees trees = MakeTrees(state.range(0));
    SyncProperties syncProperties;
    // One untimed run first: the first run of a size pays for growing the heap.
    BuildSyncModel(false, syncProperties, Rules(), trees.local, trees.server);
    for (auto _ : state) {
        auto root = BuildSyncModel(false, syncProperties, Rules(), trees.local, trees.server);
        benchmark::DoNotOptimize(root.get());
        state.PauseTiming(); // freeing the old tree is not what we measure
        root.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RebuildSyncModel)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The root between no-sync and full, each change derived in place; the trees are never
// rebuilt and no server directory turns out to need a listing.
void BM_RootSyncModeChange(benchmark::State &state)
{
    const SyntheticTrees trees = MakeTrees(state.range(0));
    SyncProperties syncProperties;
    auto root = BuildSyncModel(false, syncProperties, Rules(), trees.local, trees.server);
    const DirectoryModelNode *const built = root.get();
    size_t pendingTotal = 0;
    bool noSync = false;
    for (auto _ : state) {
        noSync = !noSync;
        const SyncMode mode = noSync ? SyncMode::NoSync : SyncMode::Full;
        syncProperties.SetDirectoryMode("", mode);
        root->ownMode = mode;
        RederiveSyncModel(*root, false);
        std::vector<std::shared_ptr<ServerDirectoryNode>> pending;
        CollectPendingServerDirectories(*root, pending);
        pendingTotal += pending.size();
    }
    if (root.get() != built || pendingTotal != 0)
        state.SkipWithError("the change rebuilt the tree or asked for a listing");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RootSyncModeChange)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();

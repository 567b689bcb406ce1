// The project view's engine work on synthetic projects of 100 000 and 1 000 000 items: the
// comparison rebuilt after a load (BuildSyncModel with its action passes, as RebuildSyncModel
// runs it) and a change of the root's sync mode, which derives the modes and actions again on
// the tree as it stands and looks for server directories to list, without reloading anything.
//
// The trees: directories of 90 files and 10 subdirectories, the same on both sides except for
// 1 % new, 1 % changed and 1 % server-only files; one rename rule and one exclude pattern.
//
// The ...Interleaved runs hold both sizes and alternate between them inside every iteration
// (ten runs on 100 000 items, then one on 1 000 000), so that the load of a shared machine
// weighs on both sizes alike; they report the time per item of each size and the ratio.

#include "engine/compare/SyncModel.h"
#include "engine/project/FileRules.h"
#include "engine/project/SyncProperties.h"
#include "engine/trees/TreeNodes.h"
#include "ui/model/view/SyncModeChange.h"

#include "SyntheticTrees.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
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

constexpr int64_t kSmall = 100000;
constexpr int64_t kLarge = 1000000;
constexpr int kSmallRunsPerLargeRun = static_cast<int>(kLarge / kSmall);

// Wall and processor time of one size's runs. The processor time of this thread leaves out
// the time other processes of a loaded machine held the processor.
struct Spent
{
    double wall = 0;
    double processor = 0;
};

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Adds the time one call of work takes to spent.
template<typename Work>
void Timed(Spent &spent, Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    const double processorStart = ThreadSeconds();
    work();
    spent.processor += ThreadSeconds() - processorStart;
    spent.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ReportPerItem(benchmark::State &state, const Spent &small, const Spent &large)
{
    const double runs = static_cast<double>(state.iterations());
    const double smallItems = runs * kSmallRunsPerLargeRun * kSmall;
    const double largeItems = runs * kLarge;
    state.counters["ns_100k"] = small.wall * 1e9 / smallItems;
    state.counters["ns_1M"] = large.wall * 1e9 / largeItems;
    state.counters["ratio"] = state.counters["ns_1M"] / state.counters["ns_100k"];
    state.counters["cpu_ns_100k"] = small.processor * 1e9 / smallItems;
    state.counters["cpu_ns_1M"] = large.processor * 1e9 / largeItems;
    state.counters["cpu_ratio"] = state.counters["cpu_ns_1M"] / state.counters["cpu_ns_100k"];
}

void BM_RebuildSyncModelInterleaved(benchmark::State &state)
{
    const SyntheticTrees small = MakeTrees(kSmall);
    const SyntheticTrees large = MakeTrees(kLarge);
    SyncProperties syncProperties;
    auto build = [&](const SyntheticTrees &trees) {
        return BuildSyncModel(false, syncProperties, Rules(), trees.local, trees.server);
    };
    build(small);
    build(large);
    Spent smallSpent;
    Spent largeSpent;
    for (auto _ : state) {
        for (int i = 0; i < kSmallRunsPerLargeRun; ++i) {
            std::shared_ptr<DirectoryModelNode> root;
            Timed(smallSpent, [&] { root = build(small); });
            benchmark::DoNotOptimize(root.get());
        }
        std::shared_ptr<DirectoryModelNode> root;
        Timed(largeSpent, [&] { root = build(large); });
        benchmark::DoNotOptimize(root.get());
    }
    ReportPerItem(state, smallSpent, largeSpent);
}
BENCHMARK(BM_RebuildSyncModelInterleaved)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RootSyncModeChangeInterleaved(benchmark::State &state)
{
    const SyntheticTrees smallTrees = MakeTrees(kSmall);
    const SyntheticTrees largeTrees = MakeTrees(kLarge);
    SyncProperties syncProperties;
    auto small =
        BuildSyncModel(false, syncProperties, Rules(), smallTrees.local, smallTrees.server);
    auto large =
        BuildSyncModel(false, syncProperties, Rules(), largeTrees.local, largeTrees.server);
    bool noSync = false;
    size_t pendingTotal = 0;
    auto change = [&](DirectoryModelNode &root) {
        root.ownMode = noSync ? SyncMode::NoSync : SyncMode::Full;
        RederiveSyncModel(root, false);
        std::vector<std::shared_ptr<ServerDirectoryNode>> pending;
        CollectPendingServerDirectories(root, pending);
        pendingTotal += pending.size();
    };
    Spent smallSpent;
    Spent largeSpent;
    for (auto _ : state) {
        for (int i = 0; i < kSmallRunsPerLargeRun; ++i) {
            noSync = !noSync;
            Timed(smallSpent, [&] { change(*small); });
        }
        noSync = !noSync;
        Timed(largeSpent, [&] { change(*large); });
    }
    if (pendingTotal != 0)
        state.SkipWithError("the change asked for a listing");
    ReportPerItem(state, smallSpent, largeSpent);
}
BENCHMARK(BM_RootSyncModeChangeInterleaved)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

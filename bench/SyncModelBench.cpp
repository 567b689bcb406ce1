// Building the comparison tree and the upload plan for synthetic projects of 10 000, 100 000
// and 1 000 000 files: time per run, and the peak of heap memory the two steps take on top of
// the loaded trees (counted by replacing the global allocator in this program).
//
// The trees: directories of 100 files, 10 subdirectories each, the same on both sides except
// for 1 % new, 1 % changed and 1 % server-only files; 1 % of the names are renamed by a rule and
// 1 % excluded.

#include "engine/compare/SyncModel.h"
#include "engine/compare/UploadPlan.h"
#include "engine/project/FileRules.h"
#include "engine/project/SyncProperties.h"
#include "engine/trees/TreeNodes.h"

#include "HeapCounter.h"
#include "SyntheticTrees.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

using heapcount::liveBytes;
using heapcount::peakBytes;

namespace {

using namespace mirsand;

SyntheticTrees MakeProject(int64_t fileCount)
{
    return MakeSyntheticTrees(fileCount, 100, false);
}

void BM_BuildSyncModelAndPlan(benchmark::State &state)
{
    const SyntheticTrees project = MakeProject(state.range(0));
    SyncProperties syncProperties;
    const FileRules rules({"*.tmp"}, {{"*.htm", "*.html"}});
    // One untimed run first: the first run of a size pays for growing the heap (page faults),
    // which later runs, like a program that rebuilds its tree, do not.
    BuildUploadPlan(BuildSyncModel(false, syncProperties, rules, project.local, project.server));
    int64_t peak = 0;
    int64_t kept = 0;
    size_t plannedFiles = 0;
    for (auto _ : state) {
        const int64_t before = liveBytes.load();
        peakBytes.store(before);
        auto root = BuildSyncModel(false, syncProperties, rules, project.local, project.server);
        auto plan = BuildUploadPlan(root);
        benchmark::DoNotOptimize(plan);
        peak = std::max(peak, peakBytes.load() - before);
        kept = liveBytes.load() - before;
        plannedFiles = plan ? plan->files.size() : 0;
        state.PauseTiming(); // freeing a million nodes is not what we measure
        plan.reset();
        root.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["kept_MB"] = static_cast<double>(kept) / (1024.0 * 1024.0);
    state.counters["bytes_per_file"] =
        static_cast<double>(peak) / static_cast<double>(state.range(0));
    benchmark::DoNotOptimize(plannedFiles);
}
BENCHMARK(BM_BuildSyncModelAndPlan)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();

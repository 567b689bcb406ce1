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

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <new>
#include <utility>

using heapcount::liveBytes;
using heapcount::peakBytes;

namespace {

using namespace mirsand;

struct SyntheticProject
{
    std::shared_ptr<LocalDirectoryNode> local = MakeLocalDirectoryNode();
    std::shared_ptr<ServerDirectoryNode> server = MakeServerDirectoryNode();
};

SyntheticProject MakeProject(int64_t fileCount)
{
    constexpr int kFilesPerDirectory = 100;
    constexpr int kSubdirectoriesPerDirectory = 10;
    constexpr FileTime kTime = 133000000000000000ull;
    SyntheticProject project;
    project.server->listed = true;
    std::deque<std::pair<std::shared_ptr<LocalDirectoryNode>, std::shared_ptr<ServerDirectoryNode>>>
        queue{{project.local, project.server}};
    int64_t made = 0;
    int64_t directoryNumber = 0;
    char name[32];
    while (made < fileCount) {
        auto [local, server] = queue.front();
        queue.pop_front();
        for (int i = 0; i < kFilesPerDirectory && made < fileCount; ++i, ++made) {
            const int kind = static_cast<int>(made % 100);
            std::snprintf(name, sizeof(name), "file%03d.%s", i,
                          kind == 3   ? "htm"
                          : kind == 4 ? "tmp"
                                      : "txt");
            if (kind == 5) { // only on the server
                auto serverOnly = AddFile(server, name);
                serverOnly->size = 100;
                serverOnly->effectiveTime = kTime;
                continue;
            }
            auto localFile = AddFile(local, name);
            localFile->size = 100;
            localFile->writeTime = kTime;
            if (kind == 0)
                continue; // new
            auto serverFile =
                AddFile(server, kind == 3 ? std::string(name) + "l" : std::string(name));
            serverFile->size = kind == 1 ? 99 : 100; // changed
            serverFile->effectiveTime = kTime;
        }
        for (int d = 0; d < kSubdirectoriesPerDirectory; ++d) {
            std::snprintf(name, sizeof(name), "dir%06lld",
                          static_cast<long long>(directoryNumber++));
            auto serverDirectory = AddSubdirectory(server, name);
            serverDirectory->listed = true;
            queue.emplace_back(AddSubdirectory(local, name), serverDirectory);
        }
    }
    return project;
}

void BM_BuildSyncModelAndPlan(benchmark::State &state)
{
    const SyntheticProject project = MakeProject(state.range(0));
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

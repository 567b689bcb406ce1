// The panel trees' row model and row list controller on comparison trees of 100 000 and
// 1 000 000 rows: building the rows and the first merge, a reload that changes nothing with
// every directory expanded, expanding every directory from the top and collapsing them again
// from the bottom, and moving the selection with Down and PageDown. Times are per row (or per
// key); the cost per row at a million should stay close to the cost at a hundred thousand.
// Peak heap memory per row of the first load is counted by replacing the global allocator in
// this program.
//
// The trees: directories of 10 subdirectories and 90 files, filled breadth first, the same on
// both sides.

#include "engine/compare/SyncModel.h"
#include "engine/project/FileRules.h"
#include "engine/project/SyncProperties.h"
#include "ui/model/panels/RowListController.h"
#include "ui/model/panels/TreeRowModel.h"

#include "HeapCounter.h"
#include "PanelTrees.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

using heapcount::liveBytes;
using heapcount::peakBytes;

namespace {

using namespace mirsand;

std::shared_ptr<DirectoryModelNode> MakeComparisonTree(int64_t rowCount)
{
    return MakePanelComparisonTree(
        rowCount, [](const auto &localDirectory, const auto &serverDirectory, int i, char *name) {
            // Names in an order that is not the row order, so that the sort has work to do.
            std::snprintf(name, 32, "%s%03d.txt", i % 2 ? "File" : "file", (i * 37) % 90);
            auto localFile = AddFile(localDirectory, name);
            localFile->size = 100;
            localFile->writeTime = kPanelTreeTime;
            auto serverFile = AddFile(serverDirectory, name);
            serverFile->size = 100;
            serverFile->effectiveTime = kPanelTreeTime;
        });
}

// One comparison tree per size, built once for all benchmarks.
const std::shared_ptr<DirectoryModelNode> &ComparisonTree(int64_t rowCount)
{
    static std::map<int64_t, std::shared_ptr<DirectoryModelNode>> trees;
    auto &tree = trees[rowCount];
    if (!tree)
        tree = MakeComparisonTree(rowCount);
    return tree;
}

// A 800 px page that draws nothing: what is measured is the model and the controller.
class NullView : public RowView
{
public:
    int PageHeight() const override { return 800; }
    int ScreenLeft() const override { return 0; }
    void SetScrollBar(int, int, bool) override {}
    void PaintRows(int, int, int, int) override { ++paints; }
    bool ScrollBy(int, int) override { return true; }
    void Update() override {}
    int64_t paints = 0;
};

void ExpandAllTopDown(TreeRowModel &model)
{
    for (int i = 0; i < model.RowCount(); ++i) {
        const auto &row = *model.RowAt(i);
        if (row.IsDirectory() && !static_cast<const DirectoryRow &>(row).expanded &&
            TreeRowModel::HasVisibleChildren(row))
            model.ToggleExpand(i);
    }
}

void CollapseAllBottomUp(TreeRowModel &model)
{
    for (int i = model.RowCount() - 1; i >= 0; --i) {
        const auto &row = *model.RowAt(i);
        if (row.IsDirectory() && static_cast<const DirectoryRow &>(row).expanded)
            model.ToggleExpand(i);
    }
}

void PerRow(benchmark::State &state, int64_t rows)
{
    state.counters["ns_per_row"] = benchmark::Counter(
        static_cast<double>(rows) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReloadAndFirstMerge(benchmark::State &state)
{
    const auto &tree = ComparisonTree(state.range(0));
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t before = liveBytes.load();
        peakBytes.store(before);
        auto model = std::make_shared<TreeRowModel>();
        model->MergeChildren(model->Reload(tree));
        benchmark::DoNotOptimize(model->RowCount());
        peak = std::max(peak, peakBytes.load() - before);
        state.PauseTiming(); // freeing the rows is not what we measure
        model.reset();
        state.ResumeTiming();
    }
    PerRow(state, state.range(0));
    state.counters["bytes_per_row"] =
        static_cast<double>(peak) / static_cast<double>(state.range(0));
}

void BM_NoChangeMergeAllExpanded(benchmark::State &state)
{
    const auto &tree = ComparisonTree(state.range(0));
    TreeRowModel model;
    model.MergeChildren(model.Reload(tree));
    ExpandAllTopDown(model);
    for (auto _ : state) {
        state.PauseTiming();
        auto root = model.Reload(tree);
        state.ResumeTiming();
        model.MergeChildren(root);
        state.PauseTiming();
        root.reset(); // the old row tree goes outside the measured part
        state.ResumeTiming();
    }
    PerRow(state, model.RowCount());
}

void BM_ExpandTopDownCollapseBottomUp(benchmark::State &state)
{
    const auto &tree = ComparisonTree(state.range(0));
    auto model = std::make_shared<TreeRowModel>();
    model->MergeChildren(model->Reload(tree));
    NoWaitClock clock;
    RowListController controller(model, clock);
    NullView view;
    controller.AddView(&view);
    for (auto _ : state) {
        ExpandAllTopDown(*model);
        CollapseAllBottomUp(*model);
    }
    PerRow(state, state.range(0));
}

void BM_SelectNext(benchmark::State &state)
{
    const auto &tree = ComparisonTree(state.range(0));
    auto model = std::make_shared<TreeRowModel>();
    model->MergeChildren(model->Reload(tree));
    ExpandAllTopDown(*model);
    NoWaitClock clock;
    RowListController controller(model, clock);
    NullView view;
    controller.AddView(&view);
    constexpr int kKeys = 10000;
    for (auto _ : state) {
        controller.SelectFirst();
        for (int i = 0; i < kKeys; ++i)
            controller.SelectNext();
    }
    state.counters["ns_per_key"] = benchmark::Counter(
        kKeys * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PageDown(benchmark::State &state)
{
    const auto &tree = ComparisonTree(state.range(0));
    auto model = std::make_shared<TreeRowModel>();
    model->MergeChildren(model->Reload(tree));
    ExpandAllTopDown(*model);
    NoWaitClock clock;
    RowListController controller(model, clock);
    NullView view;
    controller.AddView(&view);
    constexpr int kKeys = 1000;
    for (auto _ : state) {
        controller.SelectFirst();
        for (int i = 0; i < kKeys; ++i)
            controller.PageDown();
    }
    state.counters["ns_per_key"] = benchmark::Counter(
        kKeys * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

#define PANEL_SIZES ->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ReloadAndFirstMerge) PANEL_SIZES;
BENCHMARK(BM_NoChangeMergeAllExpanded) PANEL_SIZES;
BENCHMARK(BM_ExpandTopDownCollapseBottomUp) PANEL_SIZES;
BENCHMARK(BM_SelectNext) PANEL_SIZES;
BENCHMARK(BM_PageDown) PANEL_SIZES;

} // namespace

BENCHMARK_MAIN();

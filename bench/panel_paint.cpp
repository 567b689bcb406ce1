// Painting a panel tree of 1000 x 800 px over comparison trees of 100 000 and 1 000 000 rows,
// every directory expanded, on the offscreen platform: a full page into the back buffer and on
// to the window, and one animation step (the back buffer and the window's pixels moved by a
// row, the uncovered strip painted and shown, the scroll bar given its value). Targets: a full
// paint under 8 ms, a step under 2 ms, the same at both sizes (one frame is 16.7 ms).
//
// The trees: directories of 10 subdirectories and 90 files, filled breadth first, the same on
// both sides.

#include "engine/compare/SyncModel.h"
#include "engine/project/FileRules.h"
#include "engine/project/SyncProperties.h"
#include "ui/commands/CommandRouting.h"
#include "ui/model/commands/CommandTables.h"
#include "ui/panels/DirectoryPanels.h"
#include "ui/panels/PanelTreeView.h"

#include <QApplication>

#include "PanelTrees.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

using namespace mirsand;

std::shared_ptr<DirectoryModelNode> MakeComparisonTree(int64_t rowCount)
{
    return MakePanelComparisonTree(
        rowCount, [](const auto &localDirectory, const auto &serverDirectory, int i, char *name) {
            std::snprintf(name, 32, "file%03d.%s", i, i % 3 ? "txt" : "png");
            auto localFile = AddFile(localDirectory, name);
            localFile->size = 100 + i;
            localFile->writeTime = kPanelTreeTime;
            auto serverFile = AddFile(serverDirectory, name);
            serverFile->size = i % 5 ? 100 + i : 7; // some uploads, in blue
            serverFile->effectiveTime = kPanelTreeTime;
        });
}

// A local panel of 1000 x 820 (a tree of 1000 x 800 under the caption), every directory
// expanded, scrolled to the middle of the list.
struct PaintedPanel
{
    explicit PaintedPanel(int64_t rows)
    {
        model->MergeChildren(model->Reload(MakeComparisonTree(rows)));
        for (int i = 0; i < model->RowCount(); ++i) {
            const auto &row = *model->RowAt(i);
            if (row.IsDirectory() && !static_cast<const DirectoryRow &>(row).expanded &&
                TreeRowModel::HasVisibleChildren(row))
                model->ToggleExpand(i);
        }
        panel = std::make_unique<LocalDirectoryPanel>(router, controller);
        panel->Create(nullptr);
        panel->resize(1000, 820);
        panel->show();
        panel->ShowTree();
        panel->SetActive(true);
        controller->ScrollTo(model->RowCount() / 2 * kRowHeight + 7, false);
        model->SetSelected(model->RowCount() / 2 + 5);
        QApplication::processEvents();
    }

    std::shared_ptr<CommandRouter> router = MakeCommandRouter(MainCommandIds());
    NoWaitClock clock;
    std::shared_ptr<TreeRowModel> model = std::make_shared<TreeRowModel>();
    std::shared_ptr<RowListController> controller =
        std::make_shared<RowListController>(model, clock);
    std::unique_ptr<LocalDirectoryPanel> panel;
};

PaintedPanel &PanelOf(int64_t rows)
{
    static std::map<int64_t, std::unique_ptr<PaintedPanel>> panels;
    auto &panel = panels[rows];
    if (!panel)
        panel = std::make_unique<PaintedPanel>(rows);
    return *panel;
}

void BM_FullPaint(benchmark::State &state)
{
    PaintedPanel &panel = PanelOf(state.range(0));
    PanelTreeView &tree = *panel.panel->Tree();
    const int scroll = panel.controller->Scroll();
    for (auto _ : state) {
        const int row = scroll / kRowHeight;
        tree.PaintRows(row, row * kRowHeight - scroll, 0, tree.PageHeight());
        tree.Update();
    }
    state.counters["rows"] = static_cast<double>(panel.model->RowCount());
}

void BM_AnimationStep(benchmark::State &state)
{
    PaintedPanel &panel = PanelOf(state.range(0));
    int direction = kRowHeight;
    for (auto _ : state) {
        // One step of an animated scroll: the pixels move by a row, one strip is painted; the
        // scroll bar takes the new value (a scroll without animation is this one step).
        panel.controller->ScrollTo(panel.controller->Scroll() + direction, false);
        direction = -direction;
    }
}

#define PANEL_SIZES ->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_FullPaint) PANEL_SIZES;
BENCHMARK(BM_AnimationStep) PANEL_SIZES;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

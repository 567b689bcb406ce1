// The review window on a plan of 100 000 items (1 000 new directories of 100 files each): from
// building the window to it shown and painted, and one toggle of a directory (its rows skipped,
// the skip pass over the whole plan and the repaint of the list). Offscreen platform. Targets:
// open under 300 ms; a toggle under 10 ms.

#include "engine/compare/SyncModel.h"
#include "engine/compare/UploadPlan.h"
#include "engine/project/FileRules.h"
#include "engine/project/SyncProperties.h"
#include "ui/dialogs/upload/UploadChangesWindow.h"
#include "ui/dialogs/upload/UploadTreeView.h"
#include "ui/model/dialogs/upload/UploadRows.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace mirsand;

std::shared_ptr<DirectoryPlanItem> LargePlan()
{
    auto local = MakeLocalDirectoryNode();
    auto server = MakeServerDirectoryNode();
    server->listed = true;
    for (int d = 0; d < 1000; ++d) {
        auto directory = AddSubdirectory(local, "folder-" + std::to_string(d));
        for (int f = 0; f < 99; ++f) {
            auto file = AddFile(directory, "page-" + std::to_string(f) + ".html");
            file->size = 1000 + f;
            file->writeTime = 133000000000000000ull;
        }
    }
    return BuildUploadPlan(
        BuildSyncModel(false, SyncProperties(), FileRules({}, {}), local, server));
}

void OpenWindow(benchmark::State &state)
{
    const auto plan = LargePlan();
    for (auto _ : state) {
        UploadChangesWindow window(nullptr, "/site", plan);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            state.SkipWithError("not shown");
            break;
        }
        window.repaint();
    }
}
BENCHMARK(OpenWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void ToggleDirectory(benchmark::State &state)
{
    const auto plan = LargePlan();
    UploadChangesWindow window(nullptr, "/site", plan);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("not shown");
        return;
    }
    UploadTreeView &view = *window.View();
    for (auto _ : state) {
        view.ToggleRow(1); // the first new directory, under the root's header
        view.repaint();
    }
}
BENCHMARK(ToggleDirectory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// The skip pass alone, over the whole plan.
void SkipPass(benchmark::State &state)
{
    const auto plan = LargePlan();
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdatePlanSkipFlags(*plan, false));
}
BENCHMARK(SkipPass)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

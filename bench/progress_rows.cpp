// The progress dialog's status rows under load: ten reporter threads make 1 000 000 step calls
// in all (a begin, 98 progress calls and an end per step) while the dialog's 100 ms tick copies
// the rows into nine bars. Reported: the time per call as the reporters see it, and the longest
// tick, which holds the row lock. Targets: a call well under a microsecond; a tick under 1 ms.

#include "ui/model/dialogs/progress/ConnectionStatusRows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using mirsand::ConnectionStatusTable;
using mirsand::ProgressStep;
using mirsand::ProgressStepKind;
using mirsand::StatusBarState;
using Clock = std::chrono::steady_clock;

void TenReportersWhileTicking(benchmark::State &state)
{
    constexpr int kThreads = 10;
    constexpr int kCalls = 1000000;
    constexpr int kCallsPerStep = 100;
    constexpr int kStepsPerThread = kCalls / kThreads / kCallsPerStep;
    double longestTick = 0;
    double ticks = 0;
    for (auto _ : state) {
        ConnectionStatusTable table(9);
        std::atomic<bool> reporting{true};
        std::thread ticker([&] {
            std::vector<StatusBarState> bars(9);
            while (reporting.load()) {
                const auto start = Clock::now();
                table.Tick(bars);
                longestTick = std::max(
                    longestTick,
                    std::chrono::duration<double, std::micro>(Clock::now() - start).count());
                ++ticks;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        std::vector<std::thread> reporters;
        for (int t = 0; t < kThreads; ++t) {
            reporters.emplace_back([&table, t] {
                ProgressStep step;
                for (int i = 0; i < kStepsPerThread; ++i) {
                    step.kind = ProgressStepKind::UploadFile;
                    step.text = "/site/folder-" + std::to_string(t) + "/file-" + std::to_string(i);
                    step.range = 1000;
                    step.position = 0;
                    table.Begin(step);
                    for (int p = 1; p < kCallsPerStep - 1; ++p) {
                        step.position = static_cast<uint32_t>(p * 10);
                        table.Progress(step);
                    }
                    table.End(step);
                }
            });
        }
        for (std::thread &reporter : reporters)
            reporter.join();
        reporting = false;
        ticker.join();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["longest_tick_us"] = longestTick;
    state.counters["ticks"] = ticks;
}
BENCHMARK(TenReportersWhileTicking)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();

// The server log of a busy project: ten sessions of 10 000 lines of 120 bytes filled into the
// store (through its lock, as the sessions log), then the window's copy and tab texts, then the
// saved file (in the system's temporary folder). Targets: fill under 1 s; save under 200 ms.

#include "ui/model/dialogs/log/FTPLogStore.h"
#include "ui/model/dialogs/log/LogFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace mirsand;

constexpr int kSessions = 10;
constexpr int kLines = 10000;

std::string Line(int session, int number)
{
    std::string line = "150 Opening BINARY mode data connection for /site/folder-" +
                       std::to_string(session) + "/file-" + std::to_string(number) + ".html ";
    line.resize(120, 'x');
    return line;
}

void FillStore(FTPLogStore &store)
{
    for (int number = 0; number < kLines; ++number) {
        for (int session = 0; session < kSessions; ++session)
            store.AddLine(session, Line(session, number), kEncodingUtf8);
    }
}

void Fill(benchmark::State &state)
{
    for (auto _ : state) {
        FTPLogStore store;
        FillStore(store);
        benchmark::DoNotOptimize(store);
    }
    state.SetItemsProcessed(state.iterations() * kSessions * kLines);
}
BENCHMARK(Fill)->Unit(benchmark::kMillisecond)->UseRealTime();

void CopyAndTabTexts(benchmark::State &state)
{
    FTPLogStore store;
    FillStore(store);
    for (auto _ : state) {
        const std::vector<std::string> texts = BuildLogTabTexts(store.Snapshot());
        benchmark::DoNotOptimize(texts.data());
    }
}
BENCHMARK(CopyAndTabTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

void Save(benchmark::State &state)
{
    FTPLogStore store;
    FillStore(store);
    const LogSnapshot snapshot = store.Snapshot();
    char folder[] = "/tmp/mirsand-log-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/server.log";
    for (auto _ : state) {
        try {
            SaveLogFile(path, snapshot);
        } catch (const LogFileWriterException &failure) {
            state.SkipWithError(failure.message.c_str());
            break;
        }
    }
    unlink(path.c_str());
    rmdir(folder);
    state.SetBytesProcessed(state.iterations() * kSessions * kLines * 122);
}
BENCHMARK(Save)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

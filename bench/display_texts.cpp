// The texts a panel paints for every visible row: a date, a time and a size. A panel repaints
// a few hundred rows at a time while it scrolls, so each text must cost well under a
// microsecond: the target is at least 1 000 000 texts a second each.

#include "ui/model/controls/DisplayTexts.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

namespace {

using namespace mirsand;

// A spread of file times over a few years, so the local-time conversion does not see one
// value only; under a zone with summer time, as most users have.
constexpr int kTimes = 4096;

FileTime TimeAt(int i)
{
    // 2021-01-01 00:00 UTC plus i times about 7 hours 13 minutes.
    return 132539328000000000ull + static_cast<FileTime>(i) * 259999990000ull;
}

void UseCentralEuropeanTime()
{
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
}

void ReportTexts(benchmark::State &state)
{
    state.counters["texts_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DateText(benchmark::State &state)
{
    UseCentralEuropeanTime();
    const auto format = static_cast<uint32_t>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatLocalDate(TimeAt(i), format));
        i = (i + 1) % kTimes;
    }
    ReportTexts(state);
}
BENCHMARK(BM_DateText)->Arg(0)->Arg(4);

void BM_TimeText(benchmark::State &state)
{
    UseCentralEuropeanTime();
    const auto format = static_cast<uint32_t>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatLocalTime(TimeAt(i), format));
        i = (i + 1) % kTimes;
    }
    ReportTexts(state);
}
BENCHMARK(BM_TimeText)->Arg(0)->Arg(3);

// The width function stands for a font's metrics, which the panel caches per character; half
// the sizes do not fit their column and come out in mebibytes.
void BM_SizeText(benchmark::State &state)
{
    const TextWidthFunction width = [](std::string_view text) {
        return static_cast<int>(text.size()) * 7;
    };
    uint64_t size = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatSizeText(size, width, 70));
        size = size * 3 + 1;
        if (size > (1ull << 40))
            size = 1;
    }
    ReportTexts(state);
}
BENCHMARK(BM_SizeText);

} // namespace

BENCHMARK_MAIN();

// The server delete job on trees of 1000 to 100 000 entries over 1 and 10 connections to a
// server that answers at once: what is measured is the job and its queue. Two shapes: one flat
// directory (where walking every entry again after each finished task would grow with the
// square of its size) and directories of 100 files each. The time per entry must stay flat as
// the tree grows.

#include "InstantConnectionSource.h"
#include "engine/operations/ServerDeleteJob.h"
#include "engine/tasks/ServerOperations.h"
#include "engine/trees/TreeNodes.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>

namespace {

using namespace mirsand;

std::atomic<uint64_t> commands{0};

// A server that does everything at once and remembers nothing.
class InstantServer : public ServerOperations
{
public:
    void DeleteFile(const std::string &) override { ++commands; }
    void RemoveDirectory(const std::string &) override { ++commands; }
    void MakeDirectory(const std::string &) override {}
    void UploadFile(const std::string &, UploadSource &) override {}
    void SetFileTime(FileTime, const std::string &) override {}
    FileTime GetFileTime(const std::string &) override { return 0; }
    SharedListEntryList ListDirectory(const std::string &) override
    {
        return std::make_shared<ListEntryList>();
    }
    SharedListEntryList ListDirectoryMlsd(const std::string &) override
    {
        return std::make_shared<ListEntryList>();
    }
};

constexpr int64_t kFilesPerDirectory = 100;

// The directory "victim" of a loaded tree with `entries` entries in all (itself included):
// flat, or subdirectories of 100 files each.
std::shared_ptr<ServerDirectoryNode> MakeTree(int64_t entries, bool flat)
{
    static std::map<std::pair<int64_t, bool>, std::shared_ptr<ServerDirectoryNode>> roots;
    auto &root = roots[{entries, flat}];
    if (root)
        return root->subdirectories.front();
    root = MakeServerDirectoryNode();
    auto victim = AddSubdirectory(root, "victim");
    if (flat) {
        for (int64_t i = 1; i < entries; ++i)
            AddFile(victim, "f" + std::to_string(i));
        return victim;
    }
    const int64_t directories = (entries - 1) / (kFilesPerDirectory + 1);
    for (int64_t d = 0; d < directories; ++d) {
        auto directory = AddSubdirectory(victim, "d" + std::to_string(d));
        for (int64_t f = 0; f < kFilesPerDirectory; ++f)
            AddFile(directory, "f" + std::to_string(f));
    }
    return victim;
}

uint64_t CountEntries(const ServerDirectoryNode &directory)
{
    uint64_t count = 1 + directory.files.size();
    for (const auto &child : directory.subdirectories)
        count += CountEntries(*child);
    return count;
}

void BM_ServerDelete(benchmark::State &state)
{
    const auto slots = static_cast<size_t>(state.range(0));
    const auto victim = MakeTree(state.range(1), state.range(2) != 0);
    const uint64_t entries = CountEntries(*victim);
    double seconds = 0;
    for (auto _ : state) {
        commands = 0;
        auto source = std::make_shared<bench::InstantConnectionSource>(slots, [](Task &task) {
            static InstantServer server;
            dynamic_cast<DeleteJobTask &>(task).ExecuteOn(server);
        });
        const auto start = std::chrono::steady_clock::now();
        ServerDeleteJob job(source, "/site", CollectSubtree(victim), nullptr);
        job.Run();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (commands != entries)
            state.SkipWithError("not every entry was deleted");
    }
    const double total = static_cast<double>(entries) * static_cast<double>(state.iterations());
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["us_per_entry"] = seconds * 1e6 / total;
}

// {slots, entries, flat}: 100 000 entries with 1 and 10 connections, and 1000 and 10 000 to show
// that the cost of an entry does not grow with the tree.
BENCHMARK(BM_ServerDelete)
    ->ArgNames({"slots", "entries", "flat"})
    ->ArgsProduct({{1, 10}, {1000, 10000, 100000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();

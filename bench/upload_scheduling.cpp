// The upload job's scheduling: plans of 1000 to 100 000 items (file deletions, directory
// removals, directory creations and uploads of empty local files) carried out over 1 and 10
// connections to a server that answers at once. What is measured is the job and its queue: the
// time per item must stay flat as the plan grows.

#include "InstantConnectionSource.h"
#include "engine/compare/ModelNode.h"
#include "engine/compare/UploadPlan.h"
#include "engine/server/ServerTimeInfo.h"
#include "engine/tasks/ServerOperations.h"
#include "engine/upload/UploadJob.h"
#include "engine/upload/UploadTasks.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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
    void MakeDirectory(const std::string &) override { ++commands; }
    void UploadFile(const std::string &, UploadSource &source) override
    {
        source.Rewind();
        char buffer[64];
        while (source.Read(buffer, sizeof buffer) != 0) {
        }
        ++commands;
    }
    void SetFileTime(FileTime, const std::string &) override { ++commands; }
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

constexpr int kItemsPerDirectory = 100;

// A comparison tree of directories of 100 files each, in turn: a server-only directory to
// delete with its files, a new directory with new files, and two existing directories where
// half the files changed and half are to delete. Empty local files stand behind every upload.
struct SyntheticTree
{
    explicit SyntheticTree(int64_t items)
    {
        const char *base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/mirsand-bench-upload-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        localRoot = pattern;
        root = MakeDirectoryModelNode();
        root->action = ModelAction::Upload;
        const int64_t directories = items / (kItemsPerDirectory + 1);
        for (int64_t d = 0; d < directories; ++d) {
            auto directory = MakeDirectoryModelNode();
            directory->parent = root;
            directory->localName = directory->serverName = "d" + std::to_string(d);
            const int kind = static_cast<int>(d % 4);
            directory->action = kind == 0   ? ModelAction::Delete
                                : kind == 1 ? ModelAction::Create
                                            : ModelAction::Upload;
            if (kind != 0)
                mkdir((localRoot + "/" + directory->localName).c_str(), 0755);
            root->subdirectories.push_back(directory);
            for (int f = 0; f < kItemsPerDirectory; ++f) {
                auto file = MakeFileModelNode();
                file->parent = directory;
                file->localName = file->serverName = "f" + std::to_string(f);
                const bool deleted = kind == 0 || (kind >= 2 && f % 2 == 0);
                file->action = deleted     ? ModelAction::Delete
                               : kind == 1 ? ModelAction::Create
                                           : ModelAction::Upload;
                if (!deleted) {
                    const std::string path =
                        localRoot + "/" + directory->localName + "/" + file->localName;
                    const int handle = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
                    if (handle < 0)
                        std::abort();
                    close(handle);
                }
                directory->files.push_back(file);
            }
        }
    }
    ~SyntheticTree()
    {
        std::error_code ignored;
        std::filesystem::remove_all(localRoot, ignored);
    }

    std::string localRoot;
    std::shared_ptr<DirectoryModelNode> root;
};

// One tree per size, made once for every benchmark of that size.
SyntheticTree &TreeOf(int64_t items)
{
    static std::map<int64_t, std::unique_ptr<SyntheticTree>> trees;
    auto &tree = trees[items];
    if (!tree)
        tree = std::make_unique<SyntheticTree>(items);
    return *tree;
}

// Items with a task of their own: every file, and the directories to make or remove.
size_t CountItems(const DirectoryPlanItem &directory)
{
    size_t count = directory.files.size();
    for (const auto &child : directory.subdirectories)
        count += (child->modelNode->action != ModelAction::Upload ? 1 : 0) + CountItems(*child);
    return count;
}

void BM_UploadScheduling(benchmark::State &state)
{
    const auto slots = static_cast<size_t>(state.range(0));
    SyntheticTree &tree = TreeOf(state.range(1));
    auto timeInfo = MakeServerTimeInfo();
    double seconds = 0;
    size_t items = 0;
    for (auto _ : state) {
        std::shared_ptr<DirectoryPlanItem> plan = BuildUploadPlan(tree.root);
        items = CountItems(*plan);
        commands = 0;
        auto source = std::make_shared<bench::InstantConnectionSource>(slots, [](Task &task) {
            static InstantServer server;
            dynamic_cast<UploadTask &>(task).ExecuteOn(server);
        });
        UploadJob job(source, nullptr, timeInfo, "/site", tree.localRoot, plan, nullptr, false);
        const auto start = std::chrono::steady_clock::now();
        job.Run();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (commands != items)
            state.SkipWithError("not every item was carried out");
    }
    const double total = static_cast<double>(items) * static_cast<double>(state.iterations());
    state.counters["items"] = static_cast<double>(items);
    state.counters["us_per_item"] = seconds * 1e6 / total;
}

// {slots, items}: 100 000 items with 1 and 10 connections, and 1000 and 10 000 to show that
// the cost of an item does not grow with the plan.
BENCHMARK(BM_UploadScheduling)
    ->ArgNames({"slots", "items"})
    ->ArgsProduct({{1, 10}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();

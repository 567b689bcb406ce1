// Loading a local tree of 100 000 files in 10 000 directories (ten levels of fan-out ten under
// the root, ten files in each directory), made once in a temporary folder. The file system's
// caches are warm after the first run, so this measures our enumeration (readdir, one fstatat
// per entry, sorting, node building), not the disk.

#include "engine/trees/LocalTreeLoader.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mirsand;

constexpr int kDirectories = 10000;
constexpr int kFilesPerDirectory = 10;

// Directories 0..9999 in breadth-first order, directory n holding n*10+1 .. n*10+10 as
// subdirectories while they exist.
std::string MakeTree()
{
    std::string root = (fs::temp_directory_path() / "mirsand-bench-tree-XXXXXX").string();
    if (!mkdtemp(root.data()))
        std::abort();
    std::vector<std::string> paths(kDirectories);
    paths[0] = root + "/d0";
    for (int n = 0; n < kDirectories; ++n) {
        if (n > 0)
            paths[n] = paths[(n - 1) / 10] + "/d" + std::to_string(n);
        if (mkdir(paths[n].c_str(), 0755) != 0)
            std::abort();
        for (int f = 0; f < kFilesPerDirectory; ++f) {
            const std::string file = paths[n] + "/file" + std::to_string(f) + ".dat";
            const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                std::abort();
            close(fd);
        }
    }
    return root;
}

void BM_LoadLocalTree(benchmark::State &state)
{
    const std::string root = MakeTree();
    size_t directories = 0;
    for (auto _ : state) {
        LocalTreeLoader loader;
        loader.rootPath = root;
        auto tree = loader.Load();
        benchmark::DoNotOptimize(tree);
        directories = tree->subdirectories.size();
    }
    benchmark::DoNotOptimize(directories);
    state.SetItemsProcessed(state.iterations() * kDirectories * kFilesPerDirectory);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
BENCHMARK(BM_LoadLocalTree)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

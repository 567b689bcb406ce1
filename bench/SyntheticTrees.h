#pragma once

// Synthetic local and server trees for the comparison benchmarks, made breadth first:
// directories of filesPerDirectory files and 10 subdirectories, the same on both sides except
// for 1 % new, 1 % changed and 1 % server-only files; 1 % of the names end in .htm (renamed by
// a "*.htm" -> "*.html" rule, with the server holding the .html name) and 1 % in .tmp.

#include "engine/trees/TreeNodes.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace mirsand {

struct SyntheticTrees
{
    std::shared_ptr<LocalDirectoryNode> local = MakeLocalDirectoryNode();
    std::shared_ptr<ServerDirectoryNode> server = MakeServerDirectoryNode();
};

// itemCount counts the local side's files, and its directories too when countDirectories is set.
inline SyntheticTrees MakeSyntheticTrees(int64_t itemCount, int filesPerDirectory,
                                         bool countDirectories)
{
    constexpr int kSubdirectoriesPerDirectory = 10;
    constexpr FileTime kTime = 133000000000000000ull;
    SyntheticTrees trees;
    trees.server->listed = true;
    std::deque<std::pair<std::shared_ptr<LocalDirectoryNode>, std::shared_ptr<ServerDirectoryNode>>>
        queue{{trees.local, trees.server}};
    int64_t made = 0;
    int64_t directoryNumber = 0;
    char name[32];
    while (made < itemCount) {
        auto [local, server] = queue.front();
        queue.pop_front();
        for (int i = 0; i < filesPerDirectory && made < itemCount; ++i, ++made) {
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
        for (int d = 0; d < kSubdirectoriesPerDirectory && (!countDirectories || made < itemCount);
             ++d) {
            std::snprintf(name, sizeof(name), "dir%06lld",
                          static_cast<long long>(directoryNumber++));
            auto serverDirectory = AddSubdirectory(server, name);
            serverDirectory->listed = true;
            queue.emplace_back(AddSubdirectory(local, name), serverDirectory);
            if (countDirectories)
                ++made;
        }
    }
    return trees;
}

} // namespace mirsand

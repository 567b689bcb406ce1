// What the comparison does with contents nobody knows: a server directory that refused its
// listing, a local directory the load left unread, and a local time no server can be given.

#include "engine/compare/RefusedDirectories.h"
#include "engine/compare/SyncActions.h"
#include "engine/compare/UnmatchedSyncPaths.h"

#include "engine/compare/ComparisonFixture.h"

#include <gtest/gtest.h>

namespace mirsand::test {
namespace {

std::vector<std::string> RefusedPaths(TreeBuilder &trees)
{
    std::vector<std::string> paths;
    const auto root = trees.Build(); // kept: the nodes reach their paths through it
    for (const auto &node : FindRefusedDirectories(root, trees.syncProperties))
        paths.push_back(SyncPropertyPathOfModelNode(*node));
    return paths;
}

std::shared_ptr<ServerDirectoryNode> Refuse(TreeBuilder &trees, const std::string &path)
{
    auto directory = trees.ServerDirectory(path);
    directory->listed = false;
    directory->notAccessible = true;
    directory->refusal = "550 Permission denied";
    return directory;
}

// A refused server directory matters where something inside it could have to change: a local
// directory of its name (new or changed files), or a full mode that deletes what the local side
// lacks (its own, or a path's below it). A server-only one under merge could not change at all.
TEST(RefusedDirectoriesTest, OnlyWhereSomethingInsideCouldChange)
{
    const struct
    {
        const char *name;
        bool localDirectory;
        SyncMode ownMode;
        const char *fullBelow; // a path with its own full mode below, or nullptr
        bool refused;
    } cases[] = {
        {"local directory, full", true, SyncMode::Inherit, nullptr, true},
        {"local directory, merge", true, SyncMode::Merge, nullptr, true},
        {"server only, full", false, SyncMode::Inherit, nullptr, true},
        {"server only, merge", false, SyncMode::Merge, nullptr, false},
        {"server only, merge, a full file mode below", false, SyncMode::Merge, "private/x.txt",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TreeBuilder trees;
        trees.BothFiles("index.html");
        if (c.localDirectory)
            trees.LocalFile("private/new.txt");
        Refuse(trees, "private");
        if (c.ownMode != SyncMode::Inherit)
            trees.syncProperties.SetDirectoryMode("private", c.ownMode);
        if (c.fullBelow)
            trees.syncProperties.SetFileMode(c.fullBelow, SyncMode::Full);
        EXPECT_EQ(RefusedPaths(trees),
                  c.refused ? std::vector<std::string>{"private"} : std::vector<std::string>{});
    }
}

// Nothing inside a refused directory is planned: neither its local files nor a deletion.
TEST(RefusedDirectoriesTest, NothingInsideIsPlannedAndDeeperOnesAreFound)
{
    TreeBuilder trees;
    trees.LocalFile("private/new.txt");
    Refuse(trees, "private");
    trees.LocalFile("a/b/c.txt");
    Refuse(trees, "a/b");
    const auto root = trees.Build();
    EXPECT_EQ(RefusedPaths(trees), (std::vector<std::string>{"private", "a/b"})); // tree order
    for (const auto &directory : root->subdirectories) {
        EXPECT_NE(directory->action, ModelAction::Delete) << directory->localName;
        EXPECT_TRUE(directory->localName == "a" || directory->files.empty());
    }
}

// A local directory the load left unread (its mode left it out) has unknown contents: even with
// its server side listed (its mode changed since), nothing inside it is deleted or uploaded,
// and a sync path below it is not said to match nothing.
TEST(UnreadLocalDirectoryTest, NothingInsideIsComparedOrCalledUnmatched)
{
    TreeBuilder trees;
    trees.LocalDirectory("lost+found")->unread = true;
    trees.ServerFile("lost+found/server.txt");
    trees.syncProperties.SetFileMode("lost+found/x", SyncMode::NoSync);
    const auto root = trees.Build();
    ASSERT_EQ(root->subdirectories.size(), 1u);
    EXPECT_TRUE(root->subdirectories[0]->files.empty());
    EXPECT_EQ(root->subdirectories[0]->action, ModelAction::None);
    EXPECT_TRUE(FindUnmatchedSyncPaths(trees.syncProperties, trees.local, trees.server).empty());
}

// No server sets a time before 1970: with copied times such a file compares as without them
// (by size; a server copy is never older), so it is not sent again on every run.
TEST(CopyFileTimeTest, TimesBefore1970CompareAsNotCopied)
{
    const FileTime epoch = static_cast<FileTime>(kSecondsFrom1601To1970) * kFileTimeUnitsPerSecond;
    EXPECT_TRUE(CanCopyFileTime(epoch));
    EXPECT_FALSE(CanCopyFileTime(epoch - 1));
    LocalFileNode local;
    local.size = 5;
    local.writeTime = epoch - 86400ull * kFileTimeUnitsPerSecond;
    ServerFileNode server;
    server.size = 5;
    server.effectiveTime = Seconds(0); // the time of its upload
    EXPECT_FALSE(IsFileChanged(true, local, server));
    server.size = 6;
    EXPECT_TRUE(IsFileChanged(true, local, server));
    local.writeTime = epoch;
    server.size = 5;
    EXPECT_TRUE(IsFileChanged(true, local, server));
}

} // namespace
} // namespace mirsand::test

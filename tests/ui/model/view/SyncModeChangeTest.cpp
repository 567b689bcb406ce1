// A sync-mode change re-derives the comparison in place and finds the server directories it
// brought into scope.

#include "ui/model/view/SyncModeChange.h"

#include "engine/compare/SyncModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirsand {
namespace {

// Local: a/, a/x.txt, b/, b/c/, b/c/y.txt, top.txt. Server: the same directories; "b" was left
// unlisted (it was under no-sync when loaded), "a" listed and holding an old x.txt.
struct Trees
{
    std::shared_ptr<LocalDirectoryNode> local = MakeLocalDirectoryNode();
    std::shared_ptr<ServerDirectoryNode> server = MakeServerDirectoryNode();
    std::shared_ptr<ServerDirectoryNode> serverA, serverB;

    Trees()
    {
        auto a = AddSubdirectory(local, "a");
        AddFile(a, "x.txt")->size = 5;
        auto b = AddSubdirectory(local, "b");
        auto c = AddSubdirectory(b, "c");
        AddFile(c, "y.txt")->size = 6;
        AddFile(local, "top.txt")->size = 7;
        server->listed = true;
        serverA = AddSubdirectory(server, "a");
        serverA->listed = true;
        AddFile(serverA, "x.txt")->size = 4;
        serverB = AddSubdirectory(server, "b");
    }

    // Builds a new model from the current trees on each call, with empty file rules and false as
    // the first argument, so a test can compare a re-derived model against a fresh build or
    // rebuild after changing a server flag.
    std::shared_ptr<DirectoryModelNode> Build(const SyncProperties &properties) const
    {
        FileRules rules({}, {});
        return BuildSyncModel(false, properties, rules, local, server);
    }
};

// Finds a child directory by its local name; returns null when no child has that name.
std::shared_ptr<DirectoryModelNode> Subdirectory(const DirectoryModelNode &directory,
                                                 const std::string &name)
{
    for (const auto &sub : directory.subdirectories) {
        if (sub->localName == name)
            return sub;
    }
    return nullptr;
}

std::shared_ptr<FileModelNode> File(const DirectoryModelNode &directory, const std::string &name)
{
    for (const auto &file : directory.files) {
        if (file->localName == name)
            return file;
    }
    return nullptr;
}

// Turns what CollectPendingServerDirectories gathers into names, in the order gathered, so a case
// can compare against a plain vector of strings where that order counts.
std::vector<std::string> PendingNames(const DirectoryModelNode &root)
{
    std::vector<std::shared_ptr<ServerDirectoryNode>> pending;
    CollectPendingServerDirectories(root, pending);
    std::vector<std::string> names;
    for (const auto &directory : pending)
        names.push_back(directory->name);
    return names;
}

TEST(SyncModeChange, RootNoSyncClearsEveryActionButThoseOfOwnModes)
{
    // Setup: b is under no-sync and a/x.txt has a full mode of its own; the asserts below confirm
    // the fresh build's actions before the root mode changes.
    Trees trees;
    SyncProperties properties;
    properties.SetDirectoryMode("b", SyncMode::NoSync);
    properties.SetFileMode("a/x.txt", SyncMode::Full);
    auto root = trees.Build(properties);
    ASSERT_EQ(File(*Subdirectory(*root, "a"), "x.txt")->action, ModelAction::Upload);
    ASSERT_EQ(File(*root, "top.txt")->action, ModelAction::Create);

    // Only the root's own mode changes; RederiveSyncModel updates the existing nodes in place,
    // which is why the same lookups then see the new actions.
    root->ownMode = SyncMode::NoSync;
    RederiveSyncModel(*root, false);

    EXPECT_EQ(File(*root, "top.txt")->action, ModelAction::None);
    EXPECT_EQ(File(*root, "top.txt")->effectiveMode, SyncMode::NoSync);
    EXPECT_EQ(File(*Subdirectory(*root, "a"), "x.txt")->action, ModelAction::Upload)
        << "a file with a mode of its own keeps its action";
    // Directory "a" still reports Upload, matching the file inside it that kept its own mode.
    EXPECT_EQ(Subdirectory(*root, "a")->action, ModelAction::Upload);

    // Back to full: the same actions as a fresh build.
    root->ownMode = SyncMode::Full;
    RederiveSyncModel(*root, false);
    // A new build with the same properties is the reference for the re-derived tree.
    auto fresh = trees.Build(properties);
    EXPECT_EQ(File(*root, "top.txt")->action, File(*fresh, "top.txt")->action);
    EXPECT_EQ(Subdirectory(*root, "a")->action, Subdirectory(*fresh, "a")->action);
}

TEST(SyncModeChange, WithoutALocalTreeNothingGetsAnAction)
{
    Trees trees;
    SyncProperties properties;
    FileRules rules({}, {});
    // With nullptr as the local tree the model holds only server items, and re-deriving under full
    // must leave each direct subdirectory at ModelAction::None.
    auto root = BuildSyncModel(false, properties, rules, nullptr, trees.server);
    root->ownMode = SyncMode::Full;
    RederiveSyncModel(*root, false);
    for (const auto &sub : root->subdirectories)
        EXPECT_EQ(sub->action, ModelAction::None) << sub->serverName;
}

TEST(SyncModeChange, PendingDirectoriesFollowTheModes)
{
    struct Case
    {
        const char *what;
        std::vector<std::pair<std::string, SyncMode>> directoryModes;
        bool bInaccessible;
        std::vector<std::string> pending;
    };
    // The cases show an unlisted server directory is pending only when its effective mode, its own
    // or inherited, is full or merge and it is accessible.
    const Case cases[] = {
        {"b under full, unlisted", {}, false, {"b"}},
        {"b no-sync", {{"b", SyncMode::NoSync}}, false, {}},
        {"b merge", {{"b", SyncMode::Merge}}, false, {"b"}},
        {"root no-sync, b inherits", {{"", SyncMode::NoSync}}, false, {}},
        {"root no-sync, b full below it",
         {{"", SyncMode::NoSync}, {"b", SyncMode::Full}},
         false,
         {"b"}},
        {"b full but inaccessible", {{"b", SyncMode::Full}}, true, {}},
    };
    for (const Case &c : cases) {
        Trees trees;
        trees.serverB->notAccessible = c.bInaccessible;
        SyncProperties properties;
        // An empty path sets the mode of the root.
        for (const auto &[path, mode] : c.directoryModes)
            properties.SetDirectoryMode(path, mode);
        auto root = trees.Build(properties);
        EXPECT_EQ(PendingNames(*root), c.pending) << c.what;
    }
}

TEST(SyncModeChange, SearchStopsAtThePendingDirectoryAndWhereTheServerHasNone)
{
    Trees trees;
    // b listed now, holding an unlisted c: c is pending, not b.
    trees.serverB->listed = true;
    // c is added but not listed, so with b listed the search goes down into b and finds c.
    auto serverC = AddSubdirectory(trees.serverB, "c");
    // a holds a local-only directory with nothing on the server: no server item, no search.
    AddSubdirectory(trees.local->subdirectories[0], "localonly");
    SyncProperties properties;
    auto root = trees.Build(properties);
    EXPECT_EQ(PendingNames(*root), std::vector<std::string>{"c"});

    // b unlisted again: b is pending and its children are not searched.
    trees.serverB->listed = false;
    // The same Trees and properties are reused; only the listed flag changed before this build.
    EXPECT_EQ(PendingNames(*trees.Build(properties)), std::vector<std::string>{"b"});
}

TEST(SyncModeChange, AServerLinkIsNeverPending)
{
    Trees trees;
    // b stays unlisted, which otherwise makes it pending, so only isLink keeps it out.
    trees.serverB->isLink = true;
    SyncProperties properties;
    EXPECT_TRUE(PendingNames(*trees.Build(properties)).empty());
}

} // namespace
} // namespace mirsand

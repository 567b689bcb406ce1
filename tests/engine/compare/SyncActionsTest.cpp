#include "ComparisonFixture.h"

#include "engine/compare/SyncActions.h"

#include <gtest/gtest.h>

using namespace mirsand;
using namespace mirsand::test;

namespace {

TEST(IsFileChangedTest, SizesAndWholeSeconds)
{
    struct Case
    {
        const char *what;
        bool copyFileTimes;
        uint64_t localSize;
        FileTime localTime;
        uint64_t serverSize;
        FileTime serverTime;
        bool changed;
    };
    const Case cases[] = {
        // Copy file times on: any difference in whole seconds, in either direction.
        {"copy: same second, sub-second apart", true, 10, Seconds(0, 9000000), 10,
         Seconds(0, 1000000), false},
        {"copy: local one second newer", true, 10, Seconds(1), 10, Seconds(0), true},
        {"copy: local one second older", true, 10, Seconds(0), 10, Seconds(1), true},
        {"copy: equal", true, 10, Seconds(5), 10, Seconds(5), false},
        {"copy: empty files with different times", true, 0, Seconds(1), 0, Seconds(0), true},
        {"copy: sizes differ, same time", true, 10, Seconds(0), 11, Seconds(0), true},
        // Off: only a newer local copy counts; two empty files never differ.
        {"no copy: local one second newer", false, 10, Seconds(1), 10, Seconds(0), true},
        {"no copy: local older", false, 10, Seconds(0), 10, Seconds(1), false},
        {"no copy: sub-second newer only", false, 10, Seconds(0, 9999999), 10, Seconds(0), false},
        {"no copy: equal", false, 10, Seconds(3), 10, Seconds(3), false},
        {"no copy: both empty, local newer", false, 0, Seconds(100), 0, Seconds(0), false},
        {"no copy: sizes differ, local older", false, 10, Seconds(0), 9, Seconds(50), true},
        {"no copy: one empty, local older", false, 0, Seconds(0), 9, Seconds(50), true},
        // 64-bit sizes: 4 GiB and 0 must not look equal.
        {"sizes differ above 32 bits", false, 1ull << 32, Seconds(0), 0, Seconds(0), true},
        {"5 GB equal", true, 5ull << 30, Seconds(0), 5ull << 30, Seconds(0), false},
        {"server size unknown", false, 10, Seconds(0), UINT64_MAX, Seconds(0), true},
    };
    for (const Case &c : cases) {
        LocalFileNode local;
        local.size = c.localSize;
        local.writeTime = c.localTime;
        ServerFileNode server;
        server.size = c.serverSize;
        server.effectiveTime = c.serverTime;
        EXPECT_EQ(IsFileChanged(c.copyFileTimes, local, server), c.changed) << c.what;
    }
}

TEST(ComputeActionsTest, FullMergeAndNoSyncWithOwnModesBelow)
{
    TreeBuilder tree;
    tree.LocalFile("same.txt");
    tree.LocalFile("new.txt");
    tree.LocalFile("changed.txt", 2);
    tree.LocalFile("merged/new.txt");
    tree.LocalFile("merged/sub/f");
    tree.LocalFile("frozen/new.txt");
    tree.LocalFile("frozen/changed.txt", 2);
    tree.LocalFile("frozen/a/f");
    tree.LocalFile("frozen/b/g");
    tree.ServerFile("same.txt");
    tree.ServerFile("changed.txt");
    tree.ServerFile("gone.txt");
    tree.ServerFile("merged/old.txt");
    tree.ServerFile("frozen/old.txt");
    tree.ServerFile("frozen/changed.txt");
    tree.ServerFile("old/a");
    tree.ServerFile("old/b");
    tree.ServerFile("kept/a");
    tree.ServerFile("kept/keep");
    tree.ServerDirectory("empty");
    tree.ServerDirectory("unlisted")->listed = false;
    tree.syncProperties.SetDirectoryMode("merged", SyncMode::Merge);
    tree.syncProperties.SetDirectoryMode("frozen", SyncMode::NoSync);
    tree.syncProperties.SetFileMode("frozen/a/f", SyncMode::Full);
    tree.syncProperties.SetFileMode("kept/keep", SyncMode::NoSync);

    auto root = tree.Build();
    // Nodes made for sync-mode entries come first (frozen, merged, kept), then those for local
    // items, then those for server items.
    EXPECT_EQ(Dump(*root), "frozen/ LS no-sync upload own=no-sync\n"
                           "  a/ L- no-sync create\n" // made on the way to f
                           "    f L- full create own=full\n"
                           "  b/ L- no-sync -\n" // nothing below is created
                           "    g L- no-sync -\n"
                           "  new.txt L- no-sync -\n"
                           "  changed.txt LS no-sync -\n"
                           "  old.txt -S no-sync -\n"
                           "merged/ LS merge upload own=merge\n"
                           "  sub/ L- merge create\n"
                           "    f L- merge create\n"
                           "  new.txt L- merge create\n"
                           "  old.txt -S merge -\n" // merge never deletes
                           "kept/ -S full upload\n" // one kept file keeps it
                           "  keep -S no-sync - own=no-sync\n"
                           "  a -S full delete\n"
                           "old/ -S full delete\n"
                           "  a -S full delete\n"
                           "  b -S full delete\n"
                           "empty/ -S full delete\n"
                           "unlisted/ -S full -\n" // contents unknown
                           "same.txt LS full -\n"
                           "new.txt L- full create\n"
                           "changed.txt LS full upload\n"
                           "gone.txt -S full delete\n");
    EXPECT_EQ(root->action, ModelAction::Upload);
}

TEST(ComputeActionsTest, ServerOnlyDirectoryGoesOnlyWithEverythingInIt)
{
    TreeBuilder tree;
    tree.LocalFile("local.txt");
    tree.ServerFile("local.txt");
    tree.ServerFile("outer/inner/keep");
    tree.ServerFile("outer/inner/drop");
    tree.ServerFile("outer/drop");
    tree.ServerFile("blocked/drop");
    tree.ServerDirectory("blocked/closed")->listed = false; // could not be listed
    tree.syncProperties.SetFileMode("outer/inner/keep", SyncMode::NoSync);

    auto root = tree.Build();
    EXPECT_EQ(Dump(*root), "outer/ -S full upload\n"
                           "  inner/ -S full upload\n"
                           "    keep -S no-sync - own=no-sync\n"
                           "    drop -S full delete\n"
                           "  drop -S full delete\n"
                           "blocked/ -S full upload\n"
                           "  closed/ -S full -\n"
                           "  drop -S full delete\n"
                           "local.txt LS full -\n");

    // The windowed program changes one mode and reruns the passes on the same tree.
    auto &keep = *root->subdirectories[0]->subdirectories[0]->files[0];
    ASSERT_EQ(keep.localName, "keep");
    keep.ownMode = SyncMode::Inherit;
    ResolveEffectiveSyncMode(*root);
    EXPECT_FALSE(ComputeActions(false, *root)); // nothing is created
    EXPECT_EQ(root->subdirectories[0]->action, ModelAction::Delete);
    EXPECT_EQ(root->subdirectories[0]->subdirectories[0]->action, ModelAction::Delete);
    EXPECT_EQ(keep.action, ModelAction::Delete);

    // Merge at the root: nothing is deleted anywhere.
    root->effectiveMode = SyncMode::Merge;
    ResolveEffectiveSyncMode(*root);
    ComputeActions(false, *root);
    EXPECT_EQ(Dump(*root), "outer/ -S merge -\n"
                           "  inner/ -S merge -\n"
                           "    keep -S merge -\n"
                           "    drop -S merge -\n"
                           "  drop -S merge -\n"
                           "blocked/ -S merge -\n"
                           "  closed/ -S merge -\n"
                           "  drop -S merge -\n"
                           "local.txt LS merge -\n");
    EXPECT_EQ(root->action, ModelAction::None);
}

TEST(ComputeActionsTest, CopyFileTimesDecidesWhatCountsAsChanged)
{
    TreeBuilder tree;
    tree.LocalFile("older.txt", 5, Seconds(10));
    tree.ServerFile("older.txt", 5, Seconds(20));
    tree.LocalFile("newer.txt", 5, Seconds(30));
    tree.ServerFile("newer.txt", 5, Seconds(20));
    EXPECT_EQ(Dump(*tree.Build(false)), "older.txt LS full -\n"
                                        "newer.txt LS full upload\n");
    EXPECT_EQ(Dump(*tree.Build(true)), "older.txt LS full upload\n"
                                       "newer.txt LS full upload\n");
}

TEST(ComputeActionsTest, NoLocalTreeMeansNoActionAnywhere)
{
    TreeBuilder tree;
    tree.ServerFile("s.txt");
    tree.ServerFile("a/t");
    tree.syncProperties.SetDirectoryMode("a/b", SyncMode::Merge);
    tree.syncProperties.SetFileMode("a/b/c.txt", SyncMode::NoSync);
    FileRules rules({}, {});
    auto root = BuildSyncModel(false, tree.syncProperties, rules, nullptr, tree.server);
    // Sync-mode entries for paths that exist nowhere still get their nodes, without items.
    EXPECT_EQ(Dump(*root), "a/ -S full -\n"
                           "  b/ -- merge - own=merge\n"
                           "    c.txt -- no-sync - own=no-sync\n"
                           "  t -S full -\n"
                           "s.txt -S full -\n");
    EXPECT_EQ(root->action, ModelAction::None);
    EXPECT_EQ(root->localDirectory, nullptr);
}

TEST(ComputeActionsTest, ExcludedFilesActLikeNoSyncUnlessTheyHaveAModeOfTheirOwn)
{
    TreeBuilder tree;
    tree.excludePatterns = {"*.tmp"};
    tree.LocalFile("a.tmp");
    tree.LocalFile("b.tmp");
    tree.LocalFile("A.TMP");
    tree.LocalFile("keep.tmp.txt");
    tree.ServerFile("c.tmp"); // only on the server: never evaluated, so deleted under full
    tree.syncProperties.SetFileMode("b.tmp", SyncMode::Full);
    EXPECT_EQ(Dump(*tree.Build()), "b.tmp L- full create own=full excluded\n"
                                   "a.tmp L- no-sync - excluded\n"
                                   "A.TMP L- no-sync - excluded\n"
                                   "keep.tmp.txt L- full create\n"
                                   "c.tmp -S full delete\n");
}

// The project file inside the local tree (it holds the login) is left out as an excluded file
// is: not created, not sent again when it differs, and a server file of its name is kept; no
// mode of its own brings it back. A file of its name elsewhere, and a server-only file, are
// synchronised as always.
TEST(ComputeActionsTest, TheProjectFileIsLeftOutAsAnExcludedFileIs)
{
    struct Case
    {
        const char *what;
        bool onServer;           // a server file of its name, of another size
        SyncMode ownMode;        // of the project file
        const char *projectLine; // its line in the picture
    };
    const Case cases[] = {
        {"only local", false, SyncMode::Inherit, "mysite L- no-sync - excluded\n"},
        {"differs from the server's", true, SyncMode::Inherit, "mysite LS no-sync - excluded\n"},
        {"own mode full", false, SyncMode::Full, "mysite L- no-sync - own=full excluded\n"},
        {"own mode full, on the server", true, SyncMode::Full,
         "mysite LS no-sync - own=full excluded\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TreeBuilder tree;
        tree.LocalFile("site/mysite", 900);
        if (c.onServer)
            tree.ServerFile("site/mysite", 100);
        tree.excludePatterns = {"*.tmp"};
        tree.LocalFile("site/x.tmp", 5); // an excluded file beside it, as a yardstick
        tree.ServerFile("site/x.tmp", 6);
        tree.LocalFile("mysite", 900); // the same name, another file
        tree.ServerFile("site/old.mirsand");
        if (c.ownMode != SyncMode::Inherit)
            tree.syncProperties.SetFileMode("site/mysite", c.ownMode);
        tree.projectFiles = {"site/mysite"};
        const std::string picture = Dump(*tree.Build());
        EXPECT_EQ(picture, std::string("site/ LS full upload\n") + "  " + c.projectLine +
                               "  x.tmp LS no-sync - excluded\n" +
                               "  old.mirsand -S full delete\n" + "mysite L- full create\n");
    }

    // A path that names no local file (a folder, or nothing) marks nothing.
    for (const char *path : {"site", "site/none", "none/mysite"}) {
        SCOPED_TRACE(path);
        TreeBuilder tree;
        tree.LocalFile("site/mysite");
        tree.projectFiles = {path};
        EXPECT_EQ(Dump(*tree.Build()), "site/ L- full create\n"
                                       "  mysite L- full create\n");
    }

    // The file and a link to it elsewhere in the tree: both are left out.
    TreeBuilder tree;
    tree.LocalFile("site/mysite");
    tree.LocalFile("pub/settings.txt");
    tree.projectFiles = {"site/mysite", "pub/settings.txt"};
    EXPECT_EQ(Dump(*tree.Build()), "site/ L- full create\n"
                                   "  mysite L- no-sync - excluded\n"
                                   "pub/ L- full create\n"
                                   "  settings.txt L- no-sync - excluded\n");
}

TEST(PropagateMarksTest, InaccessibleServerDirectoriesMarkEveryDirectoryAbove)
{
    TreeBuilder tree;
    tree.LocalDirectory("p/q/r");
    tree.LocalDirectory("p2");
    auto r = tree.ServerDirectory("p/q/r");
    r->notAccessible = true;
    r->listed = false;
    tree.ServerDirectory("p2");
    auto root = tree.Build();
    // Its own mark does not count for a directory itself.
    EXPECT_EQ(Dump(*root), "p/ LS full - inaccessible-below\n"
                           "  q/ LS full - inaccessible-below\n"
                           "    r/ LS full -\n"
                           "p2/ LS full -\n");
    EXPECT_TRUE(root->inaccessibleBelow);
}

TEST(PropagateMarksTest, RuleErrorsMarkEveryDirectoryAboveUnlessNotSynchronised)
{
    TreeBuilder tree;
    tree.renameRules = {{"*.x", ""}}; // an empty result
    tree.LocalFile("d/e/bad.x");
    tree.LocalFile("n/bad.x");
    tree.LocalFile("n/m/bad.x");
    tree.syncProperties.SetDirectoryMode("n", SyncMode::NoSync);
    tree.syncProperties.SetFileMode("n/m/bad.x", SyncMode::Merge);
    auto root = tree.Build();
    EXPECT_EQ(Dump(*root), "n/ L- no-sync - own=no-sync rule-error-below\n"
                           "  m/ L- no-sync - rule-error-below\n"
                           "    bad.x> L- merge - own=merge renamed empty-name\n"
                           "  bad.x> L- no-sync - renamed empty-name\n"
                           "d/ L- full create rule-error-below\n"
                           "  e/ L- full create rule-error-below\n"
                           "    bad.x> L- full - renamed empty-name\n");
    EXPECT_TRUE(root->ruleErrorBelow);

    // Only the no-sync file is left: nothing is marked.
    TreeBuilder quiet;
    quiet.renameRules = {{"*.x", ""}};
    quiet.LocalFile("n/bad.x");
    quiet.syncProperties.SetDirectoryMode("n", SyncMode::NoSync);
    auto quietRoot = quiet.Build();
    EXPECT_FALSE(quietRoot->ruleErrorBelow);
    EXPECT_FALSE(quietRoot->subdirectories[0]->ruleErrorBelow);
}

// The files an unattended run must not update past: those whose rule error lies where the sync
// reaches. Under no-sync, excluded, or the project file itself, a rule error changes nothing.
TEST(CollectRuleErrorsTest, OnlyFilesThatTakePartInTheSync)
{
    TreeBuilder tree;
    tree.renameRules = {{"*.x", "one.y"}, {"*.s", "a/b"}};
    tree.excludePatterns = {"skip*"};
    tree.LocalFile("d/e/first.x");
    tree.LocalFile("d/e/second.x");
    tree.LocalFile("slash.s");
    tree.LocalFile("skip.s");
    tree.LocalFile("n/bad.s");
    tree.LocalFile("m/bad.s");
    tree.BothFiles("fine.txt");
    tree.syncProperties.SetDirectoryMode("n", SyncMode::NoSync);
    tree.syncProperties.SetDirectoryMode("m", SyncMode::Merge);
    auto root = tree.Build();
    std::vector<std::string> found;
    for (const auto &file : CollectRuleErrors(*root))
        found.push_back(file->localName + " " + std::to_string(static_cast<int>(file->ruleError)));
    EXPECT_EQ(found, (std::vector<std::string>{"bad.s 3", "first.x 2", "second.x 2", "slash.s 3"}));
}

} // namespace

// Local items whose server namesake is a link or an entry of unknown type: a conflict on the
// item, no action for it or below it, and the server entry itself never changed.

#include "ComparisonFixture.h"

#include "engine/compare/SyncActions.h"
#include "engine/compare/UploadPlan.h"

#include <gtest/gtest.h>

using namespace mirsand;
using namespace mirsand::test;

namespace {

// Every server path the plan would touch, "path action" per item, in plan order.
void CollectPlanPaths(const DirectoryPlanItem &item, std::vector<std::string> &out)
{
    for (const auto &directory : item.subdirectories) {
        out.push_back(ServerPathOfModelNode(*directory->modelNode) + "/ " +
                      ActionWord(directory->modelNode->action));
        CollectPlanPaths(*directory, out);
    }
    for (const auto &file : item.files)
        out.push_back(ServerPathOfModelNode(*file->modelNode) + " " +
                      ActionWord(file->modelNode->action));
}

std::vector<std::string> PlanPaths(const std::shared_ptr<DirectoryModelNode> &root)
{
    std::vector<std::string> out;
    if (const auto plan = BuildUploadPlan(root))
        CollectPlanPaths(*plan, out);
    return out;
}

TEST(ConflictTest, LocalItemsAgainstServerLinksAndUnknownTypesInEveryMode)
{
    enum class Local
    {
        File,
        Directory
    };
    enum class Server
    {
        Link,
        UnknownType
    };
    struct Case
    {
        const char *what;
        Local local;
        Server server;
        SyncMode mode;
        const char *dump;
        std::vector<std::string> plan;
    };
    const Case cases[] = {
        {"file vs link, full",
         Local::File,
         Server::Link,
         SyncMode::Full,
         "x/ -S full -\n"
         "x L- full - conflict=link\n"
         "new.txt L- full create\n",
         {"new.txt create"}},
        {"file vs link, merge",
         Local::File,
         Server::Link,
         SyncMode::Merge,
         "x/ -S merge -\n"
         "x L- merge - conflict=link\n"
         "new.txt L- merge create\n",
         {"new.txt create"}},
        {"file vs link, no-sync: nothing would be sent anyway",
         Local::File,
         Server::Link,
         SyncMode::NoSync,
         "x/ -S no-sync -\n"
         "x L- no-sync -\n"
         "new.txt L- no-sync -\n",
         {}},
        {"file vs unknown type, full",
         Local::File,
         Server::UnknownType,
         SyncMode::Full,
         "x/ -S full -\n"
         "x L- full - conflict=unknown-type\n"
         "new.txt L- full create\n",
         {"new.txt create"}},
        {"file vs unknown type, merge",
         Local::File,
         Server::UnknownType,
         SyncMode::Merge,
         "x/ -S merge -\n"
         "x L- merge - conflict=unknown-type\n"
         "new.txt L- merge create\n",
         {"new.txt create"}},
        // The directory's local contents are not compared: nothing is listed in a link.
        {"directory vs link, full",
         Local::Directory,
         Server::Link,
         SyncMode::Full,
         "x/ LS full - conflict=link\n"
         "new.txt L- full create\n",
         {"new.txt create"}},
        {"directory vs link, merge",
         Local::Directory,
         Server::Link,
         SyncMode::Merge,
         "x/ LS merge - conflict=link\n"
         "new.txt L- merge create\n",
         {"new.txt create"}},
        {"directory vs link, no-sync",
         Local::Directory,
         Server::Link,
         SyncMode::NoSync,
         "x/ LS no-sync -\n"
         "new.txt L- no-sync -\n",
         {}},
        {"directory vs unknown type, full",
         Local::Directory,
         Server::UnknownType,
         SyncMode::Full,
         "x/ LS full - conflict=unknown-type\n"
         "new.txt L- full create\n",
         {"new.txt create"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TreeBuilder tree;
        tree.syncProperties.SetDirectoryMode("", c.mode);
        if (c.local == Local::File) {
            tree.LocalFile("x");
        } else {
            tree.LocalFile("x/inner.txt");
            tree.LocalFile("x/deeper/f");
        }
        tree.LocalFile("new.txt");
        if (c.server == Server::Link)
            tree.ServerLink("x");
        else
            tree.ServerUnknownType("x");
        const auto root = tree.Build();
        EXPECT_EQ(Dump(*root), std::string(c.dump));
        EXPECT_EQ(PlanPaths(root), c.plan);
        // The server entry stays as it is: never deleted, and nothing made inside it.
        for (const auto &subdirectory : root->subdirectories)
            EXPECT_NE(subdirectory->action, ModelAction::Delete);
    }
}

// A link (dangling or not, the listing cannot tell) or an unknown entry with no local namesake
// is no conflict: it stays under full mode like any directory whose contents are unknown, and
// it keeps the server-only directory around it.
TEST(ConflictTest, ServerOnlyLinksAndUnknownEntriesStayWithoutConflict)
{
    TreeBuilder tree;
    tree.LocalFile("index.html");
    tree.ServerLink("dangling");
    tree.ServerUnknownType("pipe");
    tree.ServerFile("old/a");
    tree.ServerLink("old/link");
    const auto root = tree.Build();
    EXPECT_EQ(Dump(*root), "dangling/ -S full -\n"
                           "pipe/ -S full -\n"
                           "old/ -S full upload\n"
                           "  link/ -S full -\n"
                           "  a -S full delete\n"
                           "index.html L- full create\n");
    EXPECT_TRUE(CollectConflicts(*root).empty());
}

// The server name counts: a file renamed onto a link's name is in conflict, a file whose local
// name is a link's but is uploaded under another name is not; a shadowed file, a file with a
// rule error and an excluded file are never synchronised, so they are not in conflict either.
TEST(ConflictTest, TheServerNameDecides)
{
    TreeBuilder tree;
    tree.renameRules = {{"*.htm", "*.html"}, {"bad.txt", ""}};
    tree.excludePatterns = {"*.tmp"};
    tree.LocalFile("a.htm");     // uploaded as a.html, which is a link
    tree.LocalFile("b.htm");     // uploaded as b.html; b.htm on the server is a link
    tree.LocalFile("a.html");    // shadowed by a.htm's new name
    tree.LocalFile("bad.txt");   // rule error
    tree.LocalFile("cache.tmp"); // excluded
    tree.ServerLink("a.html");
    tree.ServerLink("b.htm");
    tree.ServerLink("bad.txt");
    tree.ServerLink("cache.tmp");
    const auto root = tree.Build();
    EXPECT_EQ(Dump(*root), "a.html/ -S full -\n"
                           "b.htm/ -S full -\n"
                           "bad.txt/ -S full -\n"
                           "cache.tmp/ -S full -\n"
                           "a.htm>a.html L- full - renamed conflict=link\n"
                           "b.htm>b.html L- full create renamed\n"
                           "a.html> L- full - shadowed\n"
                           "bad.txt> L- full - renamed empty-name\n"
                           "cache.tmp L- no-sync - excluded\n");
    const auto conflicts = CollectConflicts(*root);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(ServerPathOfModelNode(*conflicts[0]), "a.html");
}

// Below a link nothing is compared, whatever the modes below it say; the conflicts come in tree
// order with their server paths; and the passes that rerun after a change of mode keep the
// conflict in step with the mode.
TEST(ConflictTest, ConflictsDeepInTheTreeFollowModeChanges)
{
    TreeBuilder tree;
    tree.LocalFile("site/linked/page.html");
    tree.LocalFile("site/pipe");
    tree.LocalFile("site/z.txt");
    tree.LocalFile("site/sub/pipe");
    tree.ServerLink("site/linked");
    tree.ServerUnknownType("site/pipe");
    tree.ServerUnknownType("site/sub/pipe");
    tree.ServerFile("site/z.txt");
    tree.syncProperties.SetFileMode("site/linked/page.html", SyncMode::Full);
    auto root = tree.Build();
    EXPECT_EQ(Dump(*root), "site/ LS full -\n"
                           "  linked/ LS full - conflict=link\n"
                           "  sub/ LS full -\n"
                           "    pipe/ -S full -\n"
                           "    pipe L- full - conflict=unknown-type\n"
                           "  pipe/ -S full -\n"
                           "  pipe L- full - conflict=unknown-type\n"
                           "  z.txt LS full -\n");
    std::vector<std::string> paths;
    for (const auto &node : CollectConflicts(*root))
        paths.push_back(ServerPathOfModelNode(*node));
    EXPECT_EQ(paths, (std::vector<std::string>{"site/linked", "site/sub/pipe", "site/pipe"}));
    EXPECT_EQ(BuildUploadPlan(root), nullptr);

    // The windowed program's mode commands rerun the passes on the same tree.
    auto site = root->subdirectories[0];
    site->subdirectories[1]->ownMode = SyncMode::NoSync; // sub
    site->subdirectories[1]->effectiveMode = SyncMode::NoSync;
    ResolveEffectiveSyncMode(*site);
    ComputeActions(false, *root);
    paths.clear();
    for (const auto &node : CollectConflicts(*root))
        paths.push_back(ServerPathOfModelNode(*node));
    EXPECT_EQ(paths, (std::vector<std::string>{"site/linked", "site/pipe"}));

    // Without a local tree there is nothing to be in conflict with.
    ClearActions(*root);
    EXPECT_TRUE(CollectConflicts(*root).empty());
}

} // namespace

// The manual server operations on pyftpdlib and vsftpd: the commands they send and in which
// order, what they leave on the server's disk, and how they keep the loaded server tree in step.

#include "engine/compare/ModelNode.h"
#include "engine/operations/OperationsTestSupport.h"
#include "engine/operations/ServerDeleteJob.h"
#include "engine/operations/ServerItemOperations.h"
#include "engine/tasks/TaskErrorTable.h"
#include "ftp/FTPConnection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace mirsand::test {
namespace {

using ::testing::ElementsAre;

// One connection: a directory delete then runs in its exact order (with more, its rules hold;
// see ServerDeleteJobTest).
class ServerOperationsTest : public ::testing::TestWithParam<ServerKind>
{
protected:
    ServerUnderTest site{GetParam(), 1};
};

TEST_P(ServerOperationsTest, ChainMakesEveryMissingParentOutermostFirst)
{
    site.disk.Directory("a");
    const auto tree = site.OpenAndLoad();
    const auto a = DirectoryAt(tree, "a");
    ASSERT_TRUE(a);
    // The comparison nodes: the root and a exist on the server, b only locally.
    auto modelRoot = MakeDirectoryModelNode();
    modelRoot->serverDirectory = tree;
    auto modelA = MakeDirectoryModelNode();
    modelA->parent = modelRoot;
    modelA->serverName = "a";
    modelA->serverDirectory = a;
    auto modelB = MakeDirectoryModelNode();
    modelB->parent = modelA;
    modelB->serverName = "b";
    RecordingObserver observer;
    const size_t from = site.RecordSize();

    ServerDirectoryChain chain;
    {
        auto connection = site.side.pool->Acquire();
        chain = CreateServerDirectoryChain(*connection, site.root, modelB, "c", &observer);
    }
    const std::shared_ptr<ServerDirectoryNode> &made = chain.made;

    EXPECT_THAT(site.Changes(from), ElementsAre("MKD a/b", "MKD a/b/c"));
    EXPECT_TRUE(PathExists(site.server->Root() + "/a/b/c"));
    // The task leaves the loaded tree as it was (the window shows it meanwhile); the made
    // directories go in afterwards.
    EXPECT_TRUE(a->subdirectories.empty());
    AttachDirectoryChain(chain);
    const auto b = DirectoryAt(tree, "a/b");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->listed);
    EXPECT_EQ(DirectoryAt(tree, "a/b/c"), made);
    EXPECT_TRUE(made->listed);
    EXPECT_EQ(modelB->serverDirectory, nullptr);
    EXPECT_THAT(observer.Events(),
                ElementsAre("begin 2 " + site.ServerPath("a/b"), "end 2 " + site.ServerPath("a/b"),
                            "begin 2 " + site.ServerPath("a/b/c"),
                            "end 2 " + site.ServerPath("a/b/c")));
}

TEST_P(ServerOperationsTest, ChainRefusesNamesThatAreNotOneComponent)
{
    site.disk.Directory("a");
    const auto tree = site.OpenAndLoad();
    auto modelRoot = MakeDirectoryModelNode();
    modelRoot->serverDirectory = tree;
    auto modelA = MakeDirectoryModelNode();
    modelA->parent = modelRoot;
    modelA->serverName = "..";
    const size_t from = site.RecordSize();
    std::string detail;

    auto connection = site.side.pool->Acquire();
    EXPECT_EQ(TaskErrorOf(
                  [&] { CreateServerDirectoryChain(*connection, site.root, modelA, "c", nullptr); },
                  &detail),
              kTaskErrorFileNameNotAllowed);
    EXPECT_EQ(detail, site.ServerPath(".."));
    EXPECT_EQ(
        TaskErrorOf(
            [&] { CreateServerDirectoryChain(*connection, site.root, modelRoot, "x/y", nullptr); },
            &detail),
        kTaskErrorFileNameNotAllowed);
    EXPECT_EQ(detail, site.ServerPath("x/y"));
    EXPECT_THAT(site.Changes(from), ElementsAre());
    EXPECT_TRUE(tree->subdirectories.size() == 1);
}

TEST_P(ServerOperationsTest, DirectoryDeleteSendsDelesFirstThenRmdsRootLast)
{
    const FileTime time = UtcTime(2024, 1, 2, 3, 4, 5);
    site.disk.Directory("d");
    site.disk.File("d/f1", 1, time);
    site.disk.File("d/f2", 2, time);
    site.disk.Directory("d/s");
    site.disk.File("d/s/g", 3, time);
    site.disk.Directory("empty");
    site.disk.File("keep", 4, time);
    const auto tree = site.OpenAndLoad();
    const auto d = DirectoryAt(tree, "d");
    ASSERT_TRUE(d);
    size_t from = site.RecordSize();

    RunDeleteServerDirectoryTask(site.side.pool, site.root, d, nullptr);

    const std::vector<std::string> changes = site.Changes(from);
    ASSERT_EQ(changes.size(), 5u);
    EXPECT_EQ(std::set<std::string>(changes.begin(), changes.begin() + 3),
              (std::set<std::string>{"DELE d/f1", "DELE d/f2", "DELE d/s/g"}));
    EXPECT_EQ(changes[3], "RMD d/s");
    EXPECT_EQ(changes[4], "RMD d");
    EXPECT_FALSE(PathExists(site.server->Root() + "/d"));
    // The task leaves the loaded tree as it was; the node goes afterwards.
    EXPECT_EQ(DirectoryAt(tree, "d"), d);
    RemoveFromParent(d);
    EXPECT_EQ(DirectoryAt(tree, "d"), nullptr);

    from = site.RecordSize();
    const auto empty = DirectoryAt(tree, "empty");
    RunDeleteServerDirectoryTask(site.side.pool, site.root, empty, nullptr);
    EXPECT_THAT(site.Changes(from), ElementsAre("RMD empty"));
    RemoveFromParent(empty);
    EXPECT_TRUE(tree->subdirectories.empty());
    EXPECT_EQ(ReadTree(site.server->Root()), (TreeSnapshot{{"keep", "xxxx"}}));
}

TEST_P(ServerOperationsTest, FailedDeleteLeavesTheTreeUnchanged)
{
    const FileTime time = UtcTime(2024, 1, 2, 3, 4, 5);
    site.disk.Directory("d");
    site.disk.File("d/f", 1, time);
    const auto tree = site.OpenAndLoad();
    const auto d = DirectoryAt(tree, "d");
    // Another client adds a file the loaded tree does not know: the RMD fails.
    site.disk.File("d/new", 1, time);
    std::string detail;

    EXPECT_EQ(
        TaskErrorOf([&] { RunDeleteServerDirectoryTask(site.side.pool, site.root, d, nullptr); },
                    &detail),
        kTaskErrorDirectoryNotAccessed);
    EXPECT_EQ(detail, site.ServerPath("d"));
    EXPECT_EQ(DirectoryAt(tree, "d"), d);
    EXPECT_EQ(d->files.size(), 1u);
    EXPECT_EQ(ReadTree(site.server->Root() + "/d"), (TreeSnapshot{{"new", "x"}}));
}

// What a link or an entry of unknown type stands for is not known: a delete of one as its root
// sends nothing, whatever the loaded tree holds below it.
TEST_P(ServerOperationsTest, LinkOrEntryOfUnknownTypeIsNeverDeleted)
{
    const FileTime time = UtcTime(2024, 1, 2, 3, 4, 5);
    site.disk.Directory("link");
    site.disk.File("link/f", 1, time);
    site.disk.Directory("unknown");
    site.disk.File("unknown/f", 1, time);
    const auto tree = site.OpenAndLoad();
    for (const std::string name : {"link", "unknown"}) {
        SCOPED_TRACE(name);
        const auto directory = DirectoryAt(tree, name);
        ASSERT_TRUE(directory);
        // As the listing marks such entries; the server holds a directory there either way.
        directory->isLink = name == "link";
        directory->isUnknownType = name == "unknown";
        const size_t from = site.RecordSize();
        std::string detail;
        EXPECT_EQ(TaskErrorOf(
                      [&] {
                          RunDeleteServerDirectoryTask(site.side.pool, site.root, directory,
                                                       nullptr);
                      },
                      &detail),
                  kTaskErrorDirectoryNotAccessed);
        EXPECT_EQ(detail, site.ServerPath(name));
        EXPECT_THAT(site.Changes(from), ElementsAre());
    }
    EXPECT_EQ(ReadTree(site.server->Root()),
              (TreeSnapshot{
                  {"link", "<dir>"}, {"link/f", "x"}, {"unknown", "<dir>"}, {"unknown/f", "x"}}));
}

TEST_P(ServerOperationsTest, FileDeleteAndRenamesFollowTheServer)
{
    const FileTime time = UtcTime(2024, 1, 2, 3, 4, 5);
    site.disk.Directory("s");
    site.disk.File("s/f", 1, time);
    site.disk.File("s/g", 2, time);
    site.disk.File("s/h", 3, time);
    const auto tree = site.OpenAndLoad();
    const auto s = DirectoryAt(tree, "s");
    const size_t from = site.RecordSize();
    RecordingObserver observer;
    {
        auto connection = site.side.pool->Acquire();
        RunDeleteServerFileTask(*connection, site.root, FileAt(tree, "s/g"), &observer);
        RunRenameServerFileTask(*connection, site.root, FileAt(tree, "s/h"), "h2", &observer);
        RunRenameServerDirectoryTask(*connection, site.root, s, "s2", &observer);
    }

    EXPECT_THAT(site.Changes(from),
                ElementsAre("DELE s/g", "RNFR s/h", "RNTO s/h2", "RNFR s", "RNTO s2"));
    EXPECT_EQ(ReadTree(site.server->Root()),
              (TreeSnapshot{{"s2", "<dir>"}, {"s2/f", "x"}, {"s2/h2", "xxx"}}));
    // The tasks leave the loaded tree as it was (the window shows it meanwhile): the view
    // follows the server afterwards.
    EXPECT_EQ(s->name, "s");
    std::set<std::string> names;
    for (const auto &file : s->files)
        names.insert(file->name);
    EXPECT_EQ(names, (std::set<std::string>{"f", "g", "h"}));
    EXPECT_THAT(observer.Events(),
                ElementsAre("begin 8 " + site.ServerPath("s/g"), "end 8 " + site.ServerPath("s/g"),
                            "begin 7 " + site.ServerPath("s/h"), "end 7 " + site.ServerPath("s/h"),
                            "begin 3 " + site.ServerPath("s"), "end 3 " + site.ServerPath("s")));
}

TEST_P(ServerOperationsTest, RenameToANameThatIsNotOneComponentSendsNothing)
{
    site.disk.File("f", 1, UtcTime(2024, 1, 2, 3, 4, 5));
    const auto tree = site.OpenAndLoad();
    const size_t from = site.RecordSize();
    std::string detail;
    auto connection = site.side.pool->Acquire();
    EXPECT_EQ(TaskErrorOf(
                  [&] {
                      RunRenameServerFileTask(*connection, site.root, tree->files[0], "../f",
                                              nullptr);
                  },
                  &detail),
              kTaskErrorFileNameNotAllowed);
    EXPECT_EQ(detail, site.ServerPath("f"));
    EXPECT_EQ(tree->files[0]->name, "f");
    EXPECT_THAT(site.Changes(from), ElementsAre());
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerOperationsTest,
                         ::testing::Values(PyFtpdKind(), VsftpdKind()), KindName);

} // namespace
} // namespace mirsand::test

// The manual local operations on a real folder: what they make, rename and hand to the trash,
// how they keep the loaded local tree in step, and that a failure changes neither disk nor tree.

#include "engine/operations/LocalOperations.h"
#include "engine/compare/ModelNode.h"
#include "engine/operations/Trash.h"
#include "engine/tasks/TaskException.h"
#include "engine/trees/TreeNodes.h"
#include "support/ServerProcess.h"
#include "support/SiteSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace mirsand {
namespace {

using test::ReadTree;
using test::TreeSnapshot;
using ::testing::ElementsAre;

// Moves what it gets into a folder of its own, as the user's trash would; or refuses.
class FolderTrash : public Trash
{
public:
    explicit FolderTrash(bool refuse = false)
        : refusing(refuse)
    {}
    bool MoveToTrash(const std::string &path) override
    {
        received.push_back(path);
        if (refusing)
            return false;
        const std::string target = folder.Path() + "/" + std::to_string(received.size());
        return std::rename(path.c_str(), target.c_str()) == 0;
    }
    TreeSnapshot Contents() const { return ReadTree(folder.Path()); }

    bool refusing;
    std::vector<std::string> received;
    test::TemporaryFolder folder{"mirsand-trash"};
};

// A local folder and its loaded tree: "a/" with "a/f", "a/g" and "a/sub/"; "top".
class LocalOperationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        site.Write("a/f", "f");
        site.Write("a/g", "g");
        test::MakeDirectories(site.Path("a/sub"));
        site.Write("top", "top");
        a = AddSubdirectory(root, "a");
        f = AddFile(a, "f");
        g = AddFile(a, "g");
        sub = AddSubdirectory(a, "sub");
        top = AddFile(root, "top");
    }

    // The comparison node of the local root, with a node for "a" (local) inside it.
    std::shared_ptr<DirectoryModelNode> ModelRoot()
    {
        auto model = MakeDirectoryModelNode();
        model->localDirectory = root;
        auto modelA = ChildModel(model, "a");
        modelA->localDirectory = a;
        return model;
    }
    static std::shared_ptr<DirectoryModelNode>
    ChildModel(const std::shared_ptr<DirectoryModelNode> &parent, const std::string &localName)
    {
        auto child = MakeDirectoryModelNode();
        child->parent = parent;
        child->localName = localName;
        child->serverName = localName;
        parent->subdirectories.push_back(child);
        return child;
    }
    static std::vector<std::string> Names(const LocalDirectoryNode &directory)
    {
        std::vector<std::string> names;
        for (const auto &child : directory.subdirectories)
            names.push_back(child->name + "/");
        for (const auto &file : directory.files)
            names.push_back(file->name);
        return names;
    }
    // Runs work, which must throw a TaskLocalMessageException; returns "message (path)".
    static std::string FailureOf(const std::function<void()> &work)
    {
        try {
            work();
        } catch (const TaskLocalMessageException &failure) {
            return failure.message + " (" + failure.path + ")";
        }
        return "no failure";
    }

    test::LocalSite site;
    std::shared_ptr<LocalDirectoryNode> root = MakeLocalDirectoryNode();
    std::shared_ptr<LocalDirectoryNode> a, sub;
    std::shared_ptr<LocalFileNode> f, g, top;
};

TEST_F(LocalOperationsTest, ChainMakesEveryMissingParentOutermostFirst)
{
    auto model = ModelRoot();
    // b and b/c exist only on the server: their comparison nodes have no local directory.
    auto modelB = ChildModel(model->subdirectories[0], "b");
    auto modelC = ChildModel(modelB, "c");

    const LocalDirectoryChain chain = CreateLocalDirectoryChain(site.Root(), modelC, "new");
    const std::shared_ptr<LocalDirectoryNode> &made = chain.made;

    EXPECT_EQ(ReadTree(site.Path("a/b")), (TreeSnapshot{{"c", "<dir>"}, {"c/new", "<dir>"}}));
    // The chain runs on a worker and leaves the loaded tree as it was; the made directories go
    // in afterwards.
    EXPECT_THAT(Names(*a), ElementsAre("sub/", "f", "g"));
    AttachDirectoryChain(chain);
    EXPECT_THAT(Names(*a), ElementsAre("sub/", "b/", "f", "g"));
    ASSERT_EQ(a->subdirectories[1]->subdirectories.size(), 1u);
    const auto c = a->subdirectories[1]->subdirectories[0];
    EXPECT_EQ(c->name, "c");
    ASSERT_EQ(c->subdirectories.size(), 1u);
    EXPECT_EQ(c->subdirectories[0], made);
    EXPECT_EQ(made->name, "new");
    EXPECT_EQ(made->parent.lock(), c);
    // The comparison nodes stay as they were: the view rebuilds them.
    EXPECT_EQ(modelB->localDirectory, nullptr);
}

TEST_F(LocalOperationsTest, ChainRefusesServerNamesThatAreNotOneSafeComponent)
{
    struct Case
    {
        std::string serverName;
        std::string failedPath; // below the site
    };
    const std::vector<Case> cases = {
        {"..", "a/.."},
        {"x\\..\\..", "a/x\\..\\.."},
        {"bell\x07", "a/bell\x07"},
        {"tab\there", "a/tab\there"},
        {"del\x7f", "a/del\x7f"},
        {"", "a"}, // a server-only item has no local name
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(testing::PrintToString(entry.serverName));
        auto model = ModelRoot();
        auto hostile = ChildModel(model->subdirectories[0], entry.serverName);
        const TreeSnapshot before = ReadTree(site.Root());

        EXPECT_EQ(FailureOf([&] { CreateLocalDirectoryChain(site.Root(), hostile, "x"); }),
                  "Create directory error (" + site.Path(entry.failedPath) + ")");
        EXPECT_EQ(ReadTree(site.Root()), before);
        EXPECT_THAT(Names(*a), ElementsAre("sub/", "f", "g"));
    }
}

// The chain runs on a worker and never changes the loaded tree; after a failure the view reads
// the disk again, where what was made first stays.
TEST_F(LocalOperationsTest, CreateFailuresNameThePathAndKeepWhatWasMadeOnDisk)
{
    struct Case
    {
        std::string name;
        std::string failedPath;
    };
    const std::vector<Case> cases = {
        // On disk, not in the loaded tree.
        {"sub", "a/sub"},
        // Typed names must be one component too; the missing parent made first stays.
        {"x/y", "a/made/x/y"},
        {"..", "a/made/.."},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        test::RemoveTree(site.Path("a/made"));
        a->subdirectories.resize(1);
        auto model = ModelRoot();
        auto target = model->subdirectories[0];
        if (entry.name != "sub")
            target = ChildModel(target, "made");

        EXPECT_EQ(FailureOf([&] { CreateLocalDirectoryChain(site.Root(), target, entry.name); }),
                  "Create directory error (" + site.Path(entry.failedPath) + ")");
        EXPECT_THAT(Names(*a), ElementsAre("sub/", "f", "g"));
        EXPECT_EQ(test::PathExists(site.Path("a/made")), entry.name != "sub");
        EXPECT_FALSE(test::PathExists(site.Path("x")));
    }
}

TEST_F(LocalOperationsTest, RenameNeverReplacesAnExistingItem)
{
    struct Case
    {
        std::string what;
        std::function<void()> rename;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"file onto file", [&] { RenameLocalFile(site.Root(), f, "g"); },
         "Rename file error (" + site.Path("a/f") + ")"},
        {"file onto directory", [&] { RenameLocalFile(site.Root(), f, "sub"); },
         "Rename file error (" + site.Path("a/f") + ")"},
        // rename(2) would quietly replace an empty directory.
        {"directory onto empty directory",
         [&] {
             test::MakeDirectories(site.Path("a/empty"));
             RenameLocalDirectory(site.Root(), sub, "empty");
         },
         "Rename directory error (" + site.Path("a/sub") + ")"},
        {"name that leaves the directory", [&] { RenameLocalFile(site.Root(), f, "../f2"); },
         "Rename file error (" + site.Path("a/f") + ")"},
        {"missing item", [&] { RenameLocalFile(site.Root(), AddFile(a, "gone"), "h"); },
         "Rename file error (" + site.Path("a/gone") + ")"},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.what);
        TreeSnapshot before = ReadTree(site.Root());
        EXPECT_EQ(FailureOf(entry.rename), entry.failure);
        TreeSnapshot after = ReadTree(site.Root());
        before.erase("a/empty");
        after.erase("a/empty");
        EXPECT_EQ(after, before);
        EXPECT_EQ(f->name, "f");
        EXPECT_EQ(sub->name, "sub");
        a->files.resize(2);
    }
}

TEST_F(LocalOperationsTest, RenameMovesTheItemAndRenamesTheNode)
{
    RenameLocalFile(site.Root(), f, "f2");
    RenameLocalDirectory(site.Root(), sub, "sub2");
    EXPECT_EQ(ReadTree(site.Path("a")), (TreeSnapshot{{"f2", "f"}, {"g", "g"}, {"sub2", "<dir>"}}));
    EXPECT_THAT(Names(*a), ElementsAre("sub2/", "f2", "g"));
}

TEST_F(LocalOperationsTest, DeleteMovesToTheTrashAndDropsTheNode)
{
    site.Write("a/sub/inner", "inner");
    FolderTrash trash;

    DeleteLocalFile(trash, site.Root(), f);
    DeleteLocalDirectory(trash, site.Root(), a);
    // The directory's delete runs on a worker and leaves the loaded tree alone.
    EXPECT_THAT(Names(*root), ElementsAre("a/", "top"));
    RemoveFromParent(a);

    EXPECT_THAT(trash.received, ElementsAre(site.Path("a/f"), site.Path("a")));
    EXPECT_EQ(trash.Contents(), (TreeSnapshot{{"1", "f"},
                                              {"2", "<dir>"},
                                              {"2/g", "g"},
                                              {"2/sub", "<dir>"},
                                              {"2/sub/inner", "inner"}}));
    EXPECT_EQ(ReadTree(site.Root()), (TreeSnapshot{{"top", "top"}}));
    EXPECT_THAT(Names(*root), ElementsAre("top"));
}

TEST_F(LocalOperationsTest, RefusingTrashDeletesNothingForGood)
{
    FolderTrash trash(true);
    const TreeSnapshot before = ReadTree(site.Root());

    EXPECT_EQ(FailureOf([&] { DeleteLocalDirectory(trash, site.Root(), sub); }),
              "Delete directory error (" + site.Path("a/sub") + ")");
    EXPECT_EQ(FailureOf([&] { DeleteLocalFile(trash, site.Root(), g); }),
              "Delete file error (" + site.Path("a/g") + ")");

    EXPECT_EQ(ReadTree(site.Root()), before);
    EXPECT_THAT(Names(*a), ElementsAre("sub/", "f", "g"));
}

TEST_F(LocalOperationsTest, TheRootIsNeverDeletedOrRenamed)
{
    FolderTrash trash;
    EXPECT_EQ(FailureOf([&] { DeleteLocalDirectory(trash, site.Root(), root); }),
              "Delete directory error (" + site.Root() + ")");
    EXPECT_EQ(FailureOf([&] { RenameLocalDirectory(site.Root(), root, "x"); }),
              "Rename directory error (" + site.Root() + ")");
    EXPECT_TRUE(trash.received.empty());
    EXPECT_TRUE(test::PathExists(site.Path("top")));
}

} // namespace
} // namespace mirsand

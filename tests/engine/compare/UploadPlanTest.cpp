#include "ComparisonFixture.h"

#include "engine/compare/UploadPlan.h"

#include <gtest/gtest.h>

using namespace mirsand;
using namespace mirsand::test;

namespace {

// One line per plan item: the server path of its comparison node (the root shows as "/") and
// the node's action; directory items first, then file items, as the plan holds them. Checks
// on the way that every item points back to the item that holds it.
void DumpItem(const PlanItem &item, int depth, std::string &out)
{
    const auto node = item.GetModelNode();
    out.append(static_cast<size_t>(depth) * 2, ' ');
    const std::string path = ServerPathOfModelNode(*node);
    out += path;
    out += std::string(item.IsDirectory() ? "/ " : " ") + ActionWord(node->action) + "\n";
    EXPECT_TRUE(item.included);
    EXPECT_FALSE(item.skip);
    EXPECT_EQ(item.state.load(), PlanItemState::Pending);
    if (!item.IsDirectory())
        return;
    const auto &directory = static_cast<const DirectoryPlanItem &>(item);
    for (const auto &child : directory.subdirectories) {
        EXPECT_EQ(child->parent.lock().get(), &directory) << path;
        DumpItem(*child, depth + 1, out);
    }
    for (const auto &child : directory.files) {
        EXPECT_EQ(child->parent.lock().get(), &directory) << path;
        DumpItem(*child, depth + 1, out);
    }
}

std::string DumpPlan(const std::shared_ptr<DirectoryPlanItem> &top)
{
    if (!top)
        return "(empty)";
    EXPECT_TRUE(top->parent.expired());
    std::string out;
    DumpItem(*top, 0, out);
    return out;
}

std::shared_ptr<DirectoryModelNode> Subdirectory(const std::shared_ptr<DirectoryModelNode> &dir,
                                                 const std::string &name)
{
    for (const auto &child : dir->subdirectories) {
        if (child->localName == name)
            return child;
    }
    ADD_FAILURE() << "no directory " << name;
    return nullptr;
}

std::shared_ptr<FileModelNode> File(const std::shared_ptr<DirectoryModelNode> &dir,
                                    const std::string &name)
{
    for (const auto &child : dir->files) {
        if (child->localName == name)
            return child;
    }
    ADD_FAILURE() << "no file " << name;
    return nullptr;
}

TEST(UploadPlanTest, NothingToDoGivesNoPlan)
{
    TreeBuilder tree;
    tree.BothFiles("a/same.txt");
    tree.BothFiles("b.txt");
    tree.LocalFile("older.txt", 1, Seconds(0));
    tree.ServerFile("older.txt", 1, Seconds(9));
    EXPECT_EQ(DumpPlan(BuildUploadPlan(tree.Build())), "(empty)");
}

TEST(UploadPlanTest, WholeProjectPlanHoldsEveryChangeInTreeOrder)
{
    TreeBuilder tree;
    tree.LocalFile("a/b/c/f", 2);
    tree.ServerFile("a/b/c/f", 1);
    tree.BothFiles("a/b/same.txt");
    tree.BothFiles("a/untouched/x");
    tree.BothFiles("same/x");
    tree.LocalFile("new/dir/n.txt");
    tree.LocalFile("new.txt");
    tree.BothFiles("equal.txt");
    tree.ServerFile("old/x");
    tree.ServerFile("old/s/y");
    tree.ServerFile("gone.txt");
    EXPECT_EQ(DumpPlan(BuildUploadPlan(tree.Build())), "/ upload\n"
                                                       "  a/ upload\n"
                                                       "    a/b/ upload\n"
                                                       "      a/b/c/ upload\n"
                                                       "        a/b/c/f upload\n"
                                                       "  new/ create\n"
                                                       "    new/dir/ create\n"
                                                       "      new/dir/n.txt create\n"
                                                       "  old/ delete\n"
                                                       "    old/s/ delete\n"
                                                       "      old/s/y delete\n"
                                                       "    old/x delete\n"
                                                       "  new.txt create\n"
                                                       "  gone.txt delete\n");
}

TEST(UploadPlanTest, AnEmptyDirectoryToCreateIsInThePlan)
{
    TreeBuilder tree;
    tree.LocalDirectory("empty");
    tree.ServerDirectory("gone");
    EXPECT_EQ(DumpPlan(BuildUploadPlan(tree.Build())), "/ upload\n"
                                                       "  empty/ create\n"
                                                       "  gone/ delete\n");
}

TEST(UploadPlanTest, PlanForOneFileCreatesTheDirectoriesAboveIt)
{
    TreeBuilder tree;
    tree.LocalFile("a/b/file.txt");
    tree.LocalFile("a/b/other.txt");
    tree.LocalFile("elsewhere.txt");
    auto root = tree.Build();
    auto b = Subdirectory(Subdirectory(root, "a"), "b");
    EXPECT_EQ(DumpPlan(BuildUploadPlanForFile(File(b, "file.txt"))), "/ upload\n"
                                                                     "  a/ create\n"
                                                                     "    a/b/ create\n"
                                                                     "      a/b/file.txt create\n");
    // A file without an action has no plan.
    TreeBuilder equal;
    equal.BothFiles("d/same.txt");
    auto equalRoot = equal.Build();
    EXPECT_EQ(BuildUploadPlanForFile(File(Subdirectory(equalRoot, "d"), "same.txt")), nullptr);
}

TEST(UploadPlanTest, PlanForOneDirectoryStartsAtTheNearestExistingDirectory)
{
    TreeBuilder tree;
    tree.LocalFile("x/y/changed", 2);
    tree.ServerFile("x/y/changed", 1);
    tree.LocalFile("x/y/new");
    tree.LocalFile("x/sibling/new");
    tree.ServerDirectory("x/sibling");
    tree.LocalFile("n/m/k/f");
    tree.BothFiles("quiet/same");
    auto root = tree.Build();
    auto x = Subdirectory(root, "x");

    // x/y exists on the server: the plan starts at x, with only y below it.
    EXPECT_EQ(DumpPlan(BuildUploadPlanForDirectory(Subdirectory(x, "y"))),
              "x/ upload\n"
              "  x/y/ upload\n"
              "    x/y/changed upload\n"
              "    x/y/new create\n");
    // n/m must be made: the chain starts at the root.
    auto m = Subdirectory(Subdirectory(root, "n"), "m");
    EXPECT_EQ(DumpPlan(BuildUploadPlanForDirectory(m)), "/ upload\n"
                                                        "  n/ create\n"
                                                        "    n/m/ create\n"
                                                        "      n/m/k/ create\n"
                                                        "        n/m/k/f create\n");
    // The root's plan is the whole project's; a directory without changes has none.
    EXPECT_EQ(DumpPlan(BuildUploadPlanForDirectory(root)), DumpPlan(BuildUploadPlan(root)));
    EXPECT_EQ(BuildUploadPlanForDirectory(Subdirectory(root, "quiet")), nullptr);
}

} // namespace

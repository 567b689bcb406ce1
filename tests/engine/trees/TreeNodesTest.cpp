/*
 * Checks that newly made local and server nodes start with their default fields, and that the tree
 * helpers keep children in the order they were added, linked to parents only weakly, so releasing
 * the root frees the whole tree.
 */
#include "engine/trees/TreeNodes.h"

#include <gtest/gtest.h>

using namespace mirsand;

namespace {

TEST(TreeNodesTest, NewNodesStartEmpty)
{
    auto localFile = MakeLocalFileNode();
    // A new file's size starts at UINT64_MAX, not 0.
    EXPECT_EQ(localFile->size, UINT64_MAX);
    EXPECT_EQ(localFile->writeTime, 0u);
    auto serverFile = MakeServerFileNode();
    EXPECT_EQ(serverFile->size, UINT64_MAX);
    EXPECT_EQ(serverFile->timePrecision, 2);
    auto serverDirectory = MakeServerDirectoryNode();
    EXPECT_FALSE(serverDirectory->listed);
    EXPECT_FALSE(serverDirectory->notAccessible);
    EXPECT_FALSE(serverDirectory->isLink);
    EXPECT_TRUE(MakeLocalDirectoryNode()->parent.expired());
}

TEST(TreeNodesTest, ChildrenKeepOrderAndADroppedTreeFreesItself)
{
    // Weak handles watch the nodes from outside the block without keeping them alive.
    std::weak_ptr<ServerFileNode> deepFile;
    std::weak_ptr<ServerDirectoryNode> root;
    {
        auto top = MakeServerDirectoryNode();
        root = top;
        // "b" goes in before "a", so the checks below prove insertion order rather than name
        // order.
        auto b = AddSubdirectory(top, "b");
        auto a = AddSubdirectory(top, "a");
        deepFile = AddFile(a, "f.txt");
        ASSERT_EQ(top->subdirectories.size(), 2u);
        EXPECT_EQ(top->subdirectories[0]->name, "b");
        EXPECT_EQ(top->subdirectories[1]->name, "a");
        EXPECT_EQ(deepFile.lock()->parent.lock(), a);
        EXPECT_EQ(a->parent.lock(), top);
    }
    // Parents are weak: nothing keeps the tree alive once its root is released.
    EXPECT_TRUE(root.expired());
    // The file was held only through its directory's list, so it goes with the root.
    EXPECT_TRUE(deepFile.expired());
}

} // namespace

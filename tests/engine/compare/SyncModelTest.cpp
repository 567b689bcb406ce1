#include "ComparisonFixture.h"

#include <gtest/gtest.h>

using namespace mirsand;
using namespace mirsand::test;

namespace {

TEST(SyncModelTest, RenamedFileJoinsTheServerFileOfItsNewName)
{
    TreeBuilder tree;
    tree.renameRules = {{"*.htm", "*.html"}};
    tree.LocalFile("sub/b.htm", 2);
    tree.ServerFile("sub/b.html", 1);
    auto root = tree.Build();
    EXPECT_EQ(Dump(*root), "sub/ LS full upload\n"
                           "  b.htm>b.html LS full upload renamed\n");
    const auto &file = *root->subdirectories[0]->files[0];
    // The server path uses the new name; the local and sync-mode paths the local one.
    EXPECT_EQ(ServerPathOfModelNode(file), "sub/b.html");
    EXPECT_EQ(LocalPathOfModelNode(file), "sub/b.htm");
    EXPECT_EQ(SyncPropertyPathOfModelNode(file), "sub/b.htm");
    EXPECT_EQ(SyncPropertyPathOfModelNode(*root), "");
    EXPECT_EQ(file.parent.lock(), root->subdirectories[0]);
    EXPECT_EQ(file.LocalItem(), tree.local->subdirectories[0]->files[0]);
    EXPECT_EQ(file.ServerItem(), tree.server->subdirectories[0]->files[0]);
}

TEST(SyncModelTest, RenameResultShadowsThePlainFileOfThatName)
{
    TreeBuilder tree;
    tree.renameRules = {{"*.htm", "*.html"}};
    tree.LocalFile("x.htm", 3);
    tree.LocalFile("x.html");
    tree.ServerFile("x.html");
    tree.ServerFile("x.htm");
    // The server's x.html is the renamed x.htm's; the server's x.htm has no local counterpart.
    EXPECT_EQ(Dump(*tree.Build()), "x.htm>x.html LS full upload renamed\n"
                                   "x.html> L- full - shadowed\n"
                                   ">x.htm -S full delete server-only\n");
}

TEST(SyncModelTest, RenamedFileWhoseNameIsAnotherFilesResultStaysRenamed)
{
    TreeBuilder tree;
    tree.renameRules = {{"a.txt", "b.txt"}, {"b.txt", "c.txt"}};
    tree.LocalFile("a.txt");
    tree.LocalFile("b.txt");
    EXPECT_EQ(Dump(*tree.Build()), "a.txt>b.txt L- full create renamed\n"
                                   "b.txt>c.txt L- full create renamed\n");
}

TEST(SyncModelTest, DuplicateRenameResultsAreRuleErrorsOnEveryFile)
{
    TreeBuilder tree;
    tree.renameRules = {{"*.htm", "same.html"}};
    tree.LocalFile("a.htm");
    tree.LocalFile("b.htm");
    tree.LocalFile("c.htm");
    tree.LocalFile("d.txt");
    tree.ServerFile("same.html", 7);
    auto root = tree.Build();
    EXPECT_EQ(Dump(*root), "a.htm>same.html LS full - renamed duplicate-name\n"
                           "b.htm>same.html L- full - renamed duplicate-name\n"
                           "c.htm>same.html L- full - renamed duplicate-name\n"
                           "d.txt L- full create\n");
    EXPECT_TRUE(root->ruleErrorBelow);
}

TEST(SyncModelTest, UnusableRenameResultsAreRuleErrors)
{
    TreeBuilder tree;
    tree.renameRules = {{"*.up", "../*"},   {"*.deep", "a/*"}, {"*.dot", "."}, {"*.dots", ".."},
                        {"*.back", "*\\x"}, {"*.cr", "x\r*"},  {"*.empty", ""}};
    for (const char *name : {"f.up", "f.deep", "f.dot", "f.dots", "f.back", "f.cr", "f.empty"})
        tree.LocalFile(std::string("dir/") + name);
    tree.ServerFile("dir/a/f"); // what "a/*" would reach
    tree.ServerFile("f");       // what "../*" would reach
    auto root = tree.Build();
    EXPECT_EQ(Dump(*root), "dir/ LS full upload rule-error-below\n"
                           "  a/ -S full delete\n"
                           "    f -S full delete\n"
                           "  f.up>../f L- full - renamed unusable-name\n"
                           "  f.deep>a/f L- full - renamed unusable-name\n"
                           "  f.dot>. L- full - renamed unusable-name\n"
                           "  f.dots>.. L- full - renamed unusable-name\n"
                           "  f.back>f\\x L- full - renamed unusable-name\n"
                           "  f.cr>x\rf L- full - renamed unusable-name\n"
                           "  f.empty> L- full - renamed empty-name\n"
                           "f -S full delete\n");
    EXPECT_TRUE(root->ruleErrorBelow);
}

TEST(SyncModelTest, RenameResultNamingALocalDirectoryIsARuleErrorAndLeavesTheDirectory)
{
    TreeBuilder tree;
    tree.renameRules = {{"*.txt", "docs"}};
    tree.LocalFile("docs/a");
    tree.LocalFile("readme.txt");
    tree.ServerFile("docs/a");
    tree.ServerFile("docs/old");
    auto root = tree.Build();
    // The directory and its server copy are compared as usual; the file goes nowhere.
    EXPECT_EQ(Dump(*root), "docs/ LS full upload\n"
                           "  a LS full -\n"
                           "  old -S full delete\n"
                           "readme.txt>docs L- full - renamed directory-name\n");
    EXPECT_TRUE(root->ruleErrorBelow);
}

TEST(SyncModelTest, RenameResultShadowsADirectoryThatExistsOnlyAsASyncEntry)
{
    TreeBuilder tree;
    tree.renameRules = {{"*.txt", "ghost"}};
    tree.syncProperties.SetDirectoryMode("ghost", SyncMode::Merge);
    tree.LocalFile("g.txt");
    tree.ServerFile("ghost/x");
    tree.ServerFile("ghost/s/y");
    // The server's ghost is not the shadowed node's counterpart: it and all its contents are
    // server-only.
    EXPECT_EQ(Dump(*tree.Build()), "ghost>/ -- merge - own=merge shadowed\n"
                                   ">ghost/ -S full delete server-only\n"
                                   "  >s/ -S full delete server-only\n"
                                   "    >y -S full delete server-only\n"
                                   "  >x -S full delete server-only\n"
                                   "g.txt>ghost L- full create renamed\n");
}

TEST(SyncModelTest, ShadowedDirectoryIsNotEvaluatedInside)
{
    TreeBuilder tree;
    tree.renameRules = {{"*.txt", "ghost"}, {"*.htm", "*.html"}};
    tree.syncProperties.SetFileMode("ghost/p.htm", SyncMode::Full);
    tree.LocalFile("g.txt");
    EXPECT_EQ(Dump(*tree.Build()), "ghost>/ -- full - shadowed\n"
                                   "  p.htm> -- full - own=full shadowed\n"
                                   "g.txt>ghost L- full create renamed\n");
}

TEST(SyncModelTest, MatchingIsExactAndCaseSensitive)
{
    TreeBuilder tree;
    tree.LocalFile("Readme.txt");
    tree.ServerFile("readme.txt");
    tree.LocalDirectory("Dir");
    tree.ServerDirectory("dir");
    EXPECT_EQ(Dump(*tree.Build()), "Dir/ L- full create\n"
                                   "dir/ -S full delete\n"
                                   "Readme.txt L- full create\n"
                                   "readme.txt -S full delete\n");
}

TEST(SyncModelTest, UnlistedServerDirectoryShowsNoChildren)
{
    TreeBuilder tree;
    tree.LocalFile("quiet/f");
    tree.LocalFile("quiet/sub/g");
    tree.ServerDirectory("quiet")->listed = false;
    tree.syncProperties.SetDirectoryMode("quiet", SyncMode::NoSync);
    tree.syncProperties.SetFileMode("quiet/h", SyncMode::Full);
    EXPECT_EQ(Dump(*tree.Build()), "quiet/ LS no-sync - own=no-sync\n");
}

TEST(SyncModelTest, ServerFileNamedLikeALocalDirectoryIsSeparate)
{
    TreeBuilder tree;
    tree.LocalFile("name/inside");
    tree.ServerFile("name");
    // Deletions run before creations, so the file makes room for the directory.
    EXPECT_EQ(Dump(*tree.Build()), "name/ L- full create\n"
                                   "  inside L- full create\n"
                                   "name -S full delete\n");
}

TEST(SyncModelTest, SyncEntriesComeFirstInPathOrder)
{
    // Placing the entries in a fixed order makes the tree the same on every run.
    TreeBuilder tree;
    tree.syncProperties.SetDirectoryMode("z", SyncMode::Merge);
    tree.syncProperties.SetDirectoryMode("a/deep", SyncMode::NoSync);
    tree.syncProperties.SetFileMode("m.txt", SyncMode::NoSync);
    tree.syncProperties.SetFileMode("b.txt", SyncMode::Merge);
    tree.LocalFile("c.txt");
    tree.LocalDirectory("y");
    tree.LocalDirectory("z");
    EXPECT_EQ(Dump(*tree.Build()), "a/ -- full -\n"
                                   "  deep/ -- no-sync - own=no-sync\n"
                                   "z/ L- merge create own=merge\n"
                                   "y/ L- full create\n"
                                   "b.txt -- merge - own=merge\n"
                                   "m.txt -- no-sync - own=no-sync\n"
                                   "c.txt L- full create\n");
}

} // namespace

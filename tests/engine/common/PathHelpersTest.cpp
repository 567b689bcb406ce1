/*
 * Tests the path helpers. For local paths it covers joining, normalizing, combining with dots
 * resolved, splitting into folder, file and extension, and GetFullPath. For server paths it covers
 * joining, normalizing, and taking a path's name and parent. It also covers the slash-joined paths
 * of sync mode, the checks on paths and item names that come from outside, and JoinItemPath and
 * the tree-node paths, which build a path by walking an item's parents. Tables of cases with one
 * or two inputs drive most tests and print their inputs on failure.
 */
#include "engine/common/PathHelpers.h"
#include "engine/trees/TreeNodePaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

namespace mirsand {
namespace {

struct Case2
{
    const char *a;
    const char *b;
    const char *expected;
};

struct Case1
{
    const char *in;
    const char *expected;
};

TEST(PathHelpers, JoinPath)
{
    // One slash is added only when the first part does not end in one and neither part is empty. A
    // leading slash on the second part is kept, which gives "//".
    const Case2 cases[] = {
        {"/data/", "x", "/data/x"},
        {"/data", "x", "/data/x"},
        {"", "x", "x"},
        {"/data", "", "/data"},
        {"", "", ""},
        {"/data", "/x", "/data//x"},
        {"a", "b/c", "a/b/c"},
    };
    for (const Case2 &c : cases)
        EXPECT_EQ(JoinPath(c.a, c.b), c.expected) << c.a << " + " << c.b;
}

TEST(PathHelpers, NormalizePathTakesBackslashesAsSeparators)
{
    const Case1 cases[] = {
        {"  /home/me/site  ", "/home/me/site"},
        {"..\\site\\www", "../site/www"},
        {"C:\\data\\x", "C:/data/x"},
        {"   ", ""},
        {"\tx\t", "\tx\t"}, // only blanks are removed
    };
    for (const Case1 &c : cases)
        EXPECT_EQ(NormalizePath(c.in), c.expected) << c.in;
}

TEST(PathHelpers, CombinePathResolvesDotsTextually)
{
    // A relative second part is resolved against the first, with "." and ".." removed as text. Too
    // many ".." stop at "/" on an absolute base. On a relative base the extra ".." are kept:
    // "rel/dir" with "../../../x" gives "../x". Doubled slashes collapse.
    const Case2 cases[] = {
        {"/home/me/projects", "../site", "/home/me/site"},
        {"/home/me/projects", "./site/./www/", "/home/me/projects/site/www"},
        {"/home/me", "/srv/www", "/srv/www"}, // an absolute path stays
        {"/home", "../../..", "/"},
        {"rel/dir", "../../../x", "../x"},
        {"/home/me", "", "/home/me"},
        {"", "", ""},
        {"/a//b", "c", "/a/b/c"},
    };
    for (const Case2 &c : cases)
        EXPECT_EQ(CombinePath(c.a, c.b), c.expected) << c.a << " + " << c.b;
}

TEST(PathHelpers, FolderFileAndExtensionParts)
{
    const struct
    {
        const char *path;
        const char *folder;    // RemoveFileSpec
        const char *file;      // StripPath
        const char *noExt;     // RemoveExtension
        const char *extension; // GetExtension
    } cases[] = {
        {"/home/me/site.mirsand", "/home/me", "site.mirsand", "/home/me/site", "mirsand"},
        {"/x.dir/file", "/x.dir", "file", "/x.dir/file", ""},
        {"name.tar.gz", "", "name.tar.gz", "name.tar", "gz"},
        {"/a", "/", "a", "/a", ""},
        {"/", "/", "/", "/", ""},
        {"a/b/", "a/b", "b/", "a/b/", ""},
        {"", "", "", "", ""},
        {"dir/.hidden", "dir", ".hidden", "dir/", "hidden"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(RemoveFileSpec(c.path), c.folder) << c.path;
        EXPECT_EQ(StripPath(c.path), c.file) << c.path;
        EXPECT_EQ(RemoveExtension(c.path), c.noExt) << c.path;
        EXPECT_EQ(GetExtension(c.path), c.extension) << c.path;
    }
}

TEST(PathHelpers, GetFullPathAgainstCurrentDirectory)
{
    char buffer[4096];
    // The expected results are built from the real working directory, so the test holds wherever
    // it runs.
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    const std::string cwd = buffer;
    EXPECT_EQ(GetFullPath("site.mirsand"), JoinPath(cwd, "site.mirsand"));
    // ".." and "." are resolved against the current directory before joining.
    EXPECT_EQ(GetFullPath("./a/../b"), JoinPath(cwd, "b"));
    EXPECT_EQ(GetFullPath("/tmp/./x/../y"), "/tmp/y");
    EXPECT_EQ(GetFullPath(""), "");
    // No length limit of its own.
    const std::string longName(300, 'n');
    EXPECT_EQ(GetFullPath("/" + longName + "/" + longName), "/" + longName + "/" + longName);
}

TEST(PathHelpers, ServerPaths)
{
    const Case2 joins[] = {
        {"/", "a", "/a"}, {"/site", "a/b", "/site/a/b"}, {"/site/", "a", "/site/a"},
        {"", "a", "a"},   {"/site", "", "/site"},
    };
    for (const Case2 &c : joins)
        EXPECT_EQ(JoinServerPath(c.a, c.b), c.expected) << c.a << " + " << c.b;

    // Each result is absolute, with no doubled or trailing slash. Backslashes count as separators,
    // and the empty path becomes "/".
    const Case1 normalized[] = {
        {"", "/"},          {"/", "/"},         {"////", "/"},         {"a//b/", "/a/b"},
        {"\\x\\y", "/x/y"}, {"/site", "/site"}, {"//a///b//", "/a/b"}, {"\\", "/"},
    };
    for (const Case1 &c : normalized)
        EXPECT_EQ(NormalizeServerPath(c.in), c.expected) << c.in;

    const struct
    {
        const char *path;
        const char *name;
        const char *parent;
    } parts[] = {
        {"/a", "a", "/"},  {"a", "a", ""}, {"/site/a/b.txt", "b.txt", "/site/a"},
        {"a/b", "b", "a"}, {"/", "", "/"}, {"", "", ""},
    };
    for (const auto &c : parts) {
        EXPECT_EQ(NameOfServerPath(c.path), c.name) << c.path;
        EXPECT_EQ(ParentOfServerPath(c.path), c.parent) << c.path;
    }
}

TEST(PathHelpers, SyncModePaths)
{
    // ServerChildPath joins without adding a leading slash, and an empty parent gives the child
    // alone.
    EXPECT_EQ(ServerChildPath("", "a"), "a");
    EXPECT_EQ(ServerChildPath("a/b", "c"), "a/b/c");
    EXPECT_EQ(AppendSlash("a"), "a/");

    const struct
    {
        const char *path;
        const char *first;
        const char *rest;
        const char *parent;
    } cases[] = {
        {"a/b/c", "a", "b/c", "a/b"},
        {"a", "a", "", ""},
        {"", "", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FirstPathPart(c.path), c.first) << c.path;
        EXPECT_EQ(RestPathParts(c.path), c.rest) << c.path;
        EXPECT_EQ(ParentPropertyPath(c.path), c.parent) << c.path;
    }
}

TEST(PathHelpers, ValidSyncModePathsFromOutside)
{
    const struct
    {
        std::string path;
        bool valid;
    } cases[] = {
        {"", true},
        {"a/b", true},
        {"a", true},
        {"dir with blanks/Grüße", true},
        {"a..b/.c", true},
        {"a//b", false},
        {"/a", false},
        {"a/", false},
        {"/", false},
        {"a\\b", false},
        {"c:x", false},
        {".", false},
        {"..", false},
        {"a/../b", false},
        {"a/./b", false},
        {"../x", false},
        {"a/..", false},
        {"a\nb", false},
        {"a\rb", false},
        {"a\tb", false},
        {std::string("a\0b", 3), false},
        {"a\x7F", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidServerRelativePath(c.path), c.valid) << c.path;
}

TEST(PathHelpers, UsableItemNames)
{
    const struct
    {
        std::string name;
        bool usable;
    } cases[] = {
        {"index.html", true},
        {"..x", true},
        {"a b", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"a\rb", false},
        {"a\nb", false},
        {std::string("a\0", 2), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsUsableItemName(c.name), c.usable) << c.name;
}

// A small node kind with the shape the engine's trees have: a weak parent and names.
struct Node
{
    // The weak parent does not keep the parent alive, which the last check of the next test relies
    // on.
    std::weak_ptr<Node> parent;
    std::string localName;
    std::string serverName;
};

TEST(PathHelpers, ItemPathsWalkTheParents)
{
    auto root = std::make_shared<Node>();
    auto dir = std::make_shared<Node>(Node{root, "Docs", "docs"});
    auto file = std::make_shared<Node>(Node{dir, "Index.HTM", "Index.html"});
    // The selectors pick which name each walk uses, and the join function decides the separator
    // rules.
    const auto local = [](const Node &n) { return n.localName; };
    const auto server = [](const Node &n) { return n.serverName; };

    // A renamed file: its server path uses the new name, its sync-mode and local paths the local.
    EXPECT_EQ(JoinItemPath(*file, server, JoinServerPath), "docs/Index.html");
    EXPECT_EQ(JoinItemPath(*file, local, JoinPath), "Docs/Index.HTM");
    EXPECT_EQ(JoinItemPath(*file, local, ServerChildPath), "Docs/Index.HTM");
    EXPECT_EQ(JoinItemPath(*root, local, ServerChildPath), "");
    EXPECT_EQ(JoinServerPath("/site", JoinItemPath(*file, server, JoinServerPath)),
              "/site/docs/Index.html");

    // When the parent is gone the item counts as a root.
    dir.reset();
    EXPECT_EQ(JoinItemPath(*file, local, JoinPath), "Index.HTM");
}

TEST(PathHelpers, TreeNodePaths)
{
    const auto localRoot = MakeLocalDirectoryNode();
    const auto localFile = AddFile(AddSubdirectory(localRoot, "a b"), "c.txt");
    // In a local tree, the local, server and sync-property paths of an item are the same relative
    // text, and the root's sync-property path is empty.
    EXPECT_EQ(LocalPathOfTreeNode(*localFile), "a b/c.txt");
    EXPECT_EQ(ServerPathOfTreeNode(*localFile), "a b/c.txt");
    EXPECT_EQ(SyncPropertyPathOfTreeNode(*localFile), "a b/c.txt");
    EXPECT_EQ(SyncPropertyPathOfTreeNode(*localRoot), "");

    const auto serverRoot = MakeServerDirectoryNode();
    const auto serverDir = AddSubdirectory(AddSubdirectory(serverRoot, "x"), "y");
    // Server tree paths are relative, so callers join them onto a server folder or a local folder.
    EXPECT_EQ(JoinServerPath("/site", ServerPathOfTreeNode(*serverDir)), "/site/x/y");
    EXPECT_EQ(JoinPath("/home/me", LocalPathOfTreeNode(*serverDir)), "/home/me/x/y");
    EXPECT_EQ(SyncPropertyPathOfTreeNode(*serverDir), "x/y");
}

} // namespace
} // namespace mirsand

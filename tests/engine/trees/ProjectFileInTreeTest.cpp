#include "engine/trees/ProjectFileInTree.h"

#include "base/StopSignal.h"
#include "engine/trees/LocalTreeLoader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace mirsand;
namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

// A site folder with the project file "mysite" in it and one below, a folder beside it, and
// links to both; each case names the project file and the local root in its own way. Beside
// them, project files kept outside the site that the site reaches all the same: by a link to
// the file, a hard link, or a link to their folder.
TEST(ProjectFileInTreeTest, FindsTheProjectFileItselfAndNothingElse)
{
    std::string pattern = (fs::temp_directory_path() / "mirsand-projectfile-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string top = pattern;
    const auto write = [&](const std::string &relative) {
        const fs::path path = fs::path(top) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "<Mirsand/>";
    };
    write("site/mysite");
    write("site/sub/deep.mirsand");
    write("elsewhere/mysite"); // same name and content, another file
    fs::create_directory_symlink(top + "/site", top + "/site-link");
    fs::create_directory_symlink(top + "/site/sub", top + "/sub-link");

    write("private/linked.mirsand");
    write("private/hard.mirsand");
    write("private/folder/in-folder.mirsand");
    write("shop/index.html");
    fs::create_symlink(top + "/private/linked.mirsand", top + "/shop/settings.txt");
    fs::create_hard_link(top + "/private/hard.mirsand", top + "/shop/hard-copy");
    fs::create_directory_symlink(top + "/private/folder", top + "/shop/conf");
    fs::create_symlink("index.html", top + "/shop/home.html"); // a link to another file

    struct Case
    {
        const char *what;
        std::string project;
        std::string root;
        Paths found;
    };
    const Case cases[] = {
        {"in the root", top + "/site/mysite", top + "/site", {"mysite"}},
        {"below", top + "/site/sub/deep.mirsand", top + "/site", {"sub/deep.mirsand"}},
        {"written with dots and a trailing slash", top + "/site/sub/../mysite", top + "/site/",
         {"mysite"}},
        {"root through a link", top + "/site/mysite", top + "/site-link", {"mysite"}},
        {"project through a link", top + "/site-link/mysite", top + "/site", {"mysite"}},
        {"project through a link to a folder of the tree", top + "/sub-link/deep.mirsand",
         top + "/site", {"sub/deep.mirsand"}},
        {"outside the root", top + "/elsewhere/mysite", top + "/site", {}},
        {"the root is below the project's folder", top + "/site/mysite", top + "/site/sub", {}},
        {"not saved yet", "", top + "/site", {}},
        {"no root", top + "/site/mysite", "", {}},
        {"a link to it in the tree", top + "/private/linked.mirsand", top + "/shop",
         {"settings.txt"}},
        {"a hard link of it in the tree", top + "/private/hard.mirsand", top + "/shop",
         {"hard-copy"}},
        {"in a folder the tree links to", top + "/private/folder/in-folder.mirsand",
         top + "/shop", {"conf/in-folder.mirsand"}},
        {"under its own name and through a linked folder", top + "/site/sub/deep.mirsand",
         top, {"site-link/sub/deep.mirsand", "site/sub/deep.mirsand", "sub-link/deep.mirsand"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.root.empty()) {
            EXPECT_EQ(FindProjectFileInLocalTree(c.project, c.root, LocalDirectoryNode()), Paths{});
            continue;
        }
        StopSignal stop;
        LocalTreeLoader loader;
        loader.stopSignal = &stop;
        loader.rootPath = c.root;
        Paths found = FindProjectFileInLocalTree(c.project, c.root, *loader.Load());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found);
    }

    // The disk confirms what the tree holds: a file removed since the load is not found.
    StopSignal stop;
    LocalTreeLoader loader;
    loader.stopSignal = &stop;
    loader.rootPath = top + "/site";
    const std::shared_ptr<LocalDirectoryNode> tree = loader.Load();
    fs::remove(top + "/site/mysite");
    EXPECT_EQ(FindProjectFileInLocalTree(top + "/site/mysite", top + "/site", *tree), Paths{});
    fs::remove_all(top);
}

} // namespace

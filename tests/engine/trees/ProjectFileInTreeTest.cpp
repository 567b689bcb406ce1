#include "engine/trees/ProjectFileInTree.h"

#include "base/StopSignal.h"
#include "engine/trees/LocalTreeLoader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace mirsand;
namespace fs = std::filesystem;

namespace {

// A site folder with the project file "mysite" in it and one below, a folder beside it, and
// links to both; each case names the project file and the local root in its own way.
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
    write("elsewhere/mysite"); // same name, another file
    fs::create_directory_symlink(top + "/site", top + "/site-link");
    fs::create_directory_symlink(top + "/site/sub", top + "/sub-link");

    struct Case
    {
        const char *what;
        std::string project;
        std::string root;
        std::string found;
    };
    const Case cases[] = {
        {"in the root", top + "/site/mysite", top + "/site", "mysite"},
        {"below", top + "/site/sub/deep.mirsand", top + "/site", "sub/deep.mirsand"},
        {"written with dots and a trailing slash", top + "/site/sub/../mysite", top + "/site/",
         "mysite"},
        {"root through a link", top + "/site/mysite", top + "/site-link", "mysite"},
        {"project through a link", top + "/site-link/mysite", top + "/site", "mysite"},
        {"project through a link to a folder of the tree", top + "/sub-link/deep.mirsand",
         top + "/site", "sub/deep.mirsand"},
        {"outside the root", top + "/elsewhere/mysite", top + "/site", ""},
        {"the root is below the project's folder", top + "/site/mysite", top + "/site/sub", ""},
        {"not saved yet", "", top + "/site", ""},
        {"no root", top + "/site/mysite", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.root.empty()) {
            EXPECT_EQ(FindProjectFileInLocalTree(c.project, c.root, LocalDirectoryNode()), "");
            continue;
        }
        StopSignal stop;
        LocalTreeLoader loader;
        loader.stopSignal = &stop;
        loader.rootPath = c.root;
        EXPECT_EQ(FindProjectFileInLocalTree(c.project, c.root, *loader.Load()), c.found);
    }

    // The disk confirms what the tree holds: a file removed since the load is not found.
    StopSignal stop;
    LocalTreeLoader loader;
    loader.stopSignal = &stop;
    loader.rootPath = top + "/site";
    const std::shared_ptr<LocalDirectoryNode> tree = loader.Load();
    fs::remove(top + "/site/mysite");
    EXPECT_EQ(FindProjectFileInLocalTree(top + "/site/mysite", top + "/site", *tree), "");
    fs::remove_all(top);
}

} // namespace

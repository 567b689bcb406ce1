// Sync modes, exclude patterns and rename rules, end to end: the list run names exactly what
// the update then does, and the server's disk ends as the modes and rules say.

#include "e2e/E2eSupport.h"
#include "engine/project/ProjectFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace mirsand::test {
namespace {

// Full deletes what only the server has (a server-only directory only when everything in it
// goes), merge keeps it, no-sync changes nothing for itself and is not even listed, and a mode
// of its own below no-sync still synchronises and creates the directories on its way.
TEST(SyncRules, ModesDecideWhatChanges)
{
    PyServerSite s;
    const std::string &www = s.www;
    WriteFileAt(www + "/old.txt", "old");
    WriteFileAt(www + "/keep/server-only.txt", "kept by merge");
    WriteFileAt(www + "/frozen/server.txt", "kept by no-sync");
    WriteFileAt(www + "/gone/a.txt", "a");
    WriteFileAt(www + "/gone/sub/b.txt", "b");
    WriteFileAt(www + "/mixed/y.txt", "y");
    WriteFileAt(www + "/mixed/z.txt", "z has a no-sync mode of its own");

    LocalSite &site = s.site;
    site.Write("index.html", "home");
    site.Write("keep/new.txt", "new");
    site.Write("frozen/local.txt", "never uploaded");
    site.Write("branch/skip.txt", "never uploaded");
    site.Write("branch/inner/f.txt", "f");

    SyncProperties &modes = s.project->syncProperties;
    modes.SetDirectoryMode("keep", SyncMode::Merge);
    modes.SetDirectoryMode("frozen", SyncMode::NoSync);
    modes.SetDirectoryMode("branch", SyncMode::NoSync);
    modes.SetDirectoryMode("branch/inner", SyncMode::Full);
    modes.SetFileMode("mixed/z.txt", SyncMode::NoSync);
    CliProject runner(*s.project);

    ListThenUpdate(runner, {
                               "Deleting file: /www/mixed/y.txt",
                               "Deleting file: /www/gone/sub/b.txt",
                               "Deleting directory: /www/gone/sub",
                               "Deleting file: /www/gone/a.txt",
                               "Deleting directory: /www/gone",
                               "Deleting file: /www/old.txt",
                               "Creating directory: /www/branch",
                               "Creating directory: /www/branch/inner",
                               "Uploading file: /www/branch/inner/f.txt",
                               "Uploading file: /www/keep/new.txt",
                               "Uploading file: /www/index.html",
                           });
    EXPECT_EQ(ReadTree(www), (TreeSnapshot{
                                 {"branch", "<dir>"},
                                 {"branch/inner", "<dir>"},
                                 {"branch/inner/f.txt", "f"},
                                 {"frozen", "<dir>"},
                                 {"frozen/server.txt", "kept by no-sync"},
                                 {"index.html", "home"},
                                 {"keep", "<dir>"},
                                 {"keep/new.txt", "new"},
                                 {"keep/server-only.txt", "kept by merge"},
                                 {"mixed", "<dir>"},
                                 {"mixed/z.txt", "z has a no-sync mode of its own"},
                             }));

    EXPECT_EQ(runner.Run({"-list"}).lines, kNoChanges);
    // The no-sync directory with no mode below it was never listed.
    const std::vector<std::string> listings = CommandsWithVerb(s.server, "MLSD");
    EXPECT_EQ(std::count(listings.begin(), listings.end(), "MLSD /www/frozen"), 0);
    EXPECT_GT(std::count(listings.begin(), listings.end(), "MLSD /www/branch"), 0);
}

// Exclude patterns keep local files off the server (a server-only file they match is still
// deleted under full); a rename rule uploads under the new name, shadowing a local file of
// that name. (Rules that give a file no usable name: HandWrittenProjectsTest.)
TEST(SyncRules, ExcludeAndRenameRules)
{
    PyServerSite s;
    const std::string &www = s.www;
    WriteFileAt(www + "/old.tmp", "server-only, matches the exclude pattern");

    LocalSite &site = s.site;
    site.Write("doc.htm", "renamed");
    site.Write("doc.html", "shadowed by doc.htm");
    site.Write("keep.txt", "plain");
    site.Write("note.tmp", "excluded");
    site.Write("sub/page.htm", "renamed below");

    s.project->excludePatterns = {"*.TMP"}; // patterns ignore case
    s.project->renameRules = {{"*.htm", "*.html"}};
    CliProject runner(*s.project);

    ListThenUpdate(runner, {
                               "Deleting file: /www/old.tmp",
                               "Creating directory: /www/sub",
                               "Uploading file: /www/sub/page.html",
                               "Uploading file: /www/doc.html",
                               "Uploading file: /www/keep.txt",
                           });
    EXPECT_EQ(ReadTree(www), (TreeSnapshot{
                                 {"doc.html", "renamed"},
                                 {"keep.txt", "plain"},
                                 {"sub", "<dir>"},
                                 {"sub/page.html", "renamed below"},
                             }));
    EXPECT_EQ(runner.Run({"-l"}).lines, kNoChanges);
}

// A project saved inside its own site ("mysite", no extension) holds the server's login: no run
// uploads it, whatever its own mode says, and a server file of its name is kept, as for an
// excluded file. Each run says so once on standard error, also a quiet one.
TEST(SyncRules, TheProjectFileInsideTheSiteIsNeverUploaded)
{
    PyServerSite s;
    const std::string &www = s.www;
    WriteFileAt(www + "/mysite", "an old copy on the server");
    WriteFileAt(www + "/stale.txt", "server only");
    s.site.Write("index.html", "home");
    s.site.Write("sub/page.html", "page");
    s.project->syncProperties.SetFileMode("mysite", SyncMode::Full);
    s.project->syncProperties.SetFileMode("sub/other.mirsand", SyncMode::Full);
    const std::string projectPath = s.site.Path("mysite");
    SaveProject(*s.project, projectPath);
    // A project file of another site (not the one the run was started from) is an ordinary
    // file of this one.
    SaveProject(*s.project, s.site.Path("sub/other.mirsand"));
    const CliProject runner(*s.project); // its settings folder; the runs name the site's file

    const std::string said = "Project file " + projectPath +
                             " lies in the local directory: it is never uploaded (it holds the "
                             "login), and a file of its name on the FTP-server is left as it is\n";
    const CliResult list = runner.RunRaw({projectPath, "-list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.lines, WithLoadingLines({
                              "Deleting file: /www/stale.txt",
                              "Creating directory: /www/sub",
                              "Uploading file: /www/sub/other.mirsand",
                              "Uploading file: /www/sub/page.html",
                              "Uploading file: /www/index.html",
                          }));
    EXPECT_EQ(list.errors, said);

    const CliResult update = runner.RunRaw({projectPath, "-update", "-q"});
    EXPECT_EQ(update.exitCode, 0);
    EXPECT_EQ(update.lines, std::vector<std::string>{"Update completed"});
    EXPECT_EQ(update.errors, said);
    const TreeSnapshot server = ReadTree(www);
    EXPECT_EQ(server.at("mysite"), "an old copy on the server");
    EXPECT_EQ(server.count("stale.txt"), 0u);
    EXPECT_EQ(server.at("index.html"), "home");
    EXPECT_EQ(server.count("sub/other.mirsand"), 1u);
    for (const std::string &stored : CommandsWithVerb(s.server, "STOR"))
        EXPECT_EQ(stored.find("mysite"), std::string::npos) << stored;

    const CliResult again = runner.RunRaw({projectPath, "-list"});
    EXPECT_EQ(again.lines, kNoChanges);
    EXPECT_EQ(again.errors, said);
}

// The project file kept outside the site, but reachable from it: by a link to the file and by a
// hard link. Neither is uploaded; each run says so once.
TEST(SyncRules, LinksToTheProjectFileInsideTheSiteAreNeverUploaded)
{
    PyServerSite s;
    s.site.Write("index.html", "home");
    LocalSite outside;
    const std::string projectPath = outside.Path("site.mirsand");
    SaveProject(*s.project, projectPath);
    ASSERT_EQ(symlink(projectPath.c_str(), s.site.Path("settings.txt").c_str()), 0);
    MakeDirectories(s.site.Path("backup"));
    ASSERT_EQ(link(projectPath.c_str(), s.site.Path("backup/copy").c_str()), 0);
    const CliProject runner(*s.project);

    const CliResult update = runner.RunRaw({projectPath, "-update", "-q"});
    EXPECT_EQ(update.exitCode, 0) << update.errors;
    EXPECT_EQ(update.lines, std::vector<std::string>{"Update completed"});
    EXPECT_EQ(update.errors, "Project file " + projectPath +
                                 " lies in the local directory: it is never uploaded (it holds "
                                 "the login), and a file of its name on the FTP-server is left as "
                                 "it is\n");
    const TreeSnapshot server = ReadTree(s.www);
    EXPECT_EQ(server.at("index.html"), "home");
    EXPECT_EQ(server.count("settings.txt"), 0u);
    EXPECT_EQ(server.count("backup/copy"), 0u);
    EXPECT_EQ(runner.RunRaw({projectPath, "-list"}).lines, kNoChanges);
}

} // namespace
} // namespace mirsand::test

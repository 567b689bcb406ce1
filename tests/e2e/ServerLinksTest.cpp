// Server entries the program never writes through or over: symbolic links (to a file, to a
// directory, dangling) and entries of a type it does not know (a FIFO). A local item of such a
// name is a conflict: it is reported with its server path, nothing is sent for it, the rest of
// the run goes on, and an update ends with exit code 3 (a list run with 0), the same on every
// run.

#include "e2e/E2eSupport.h"
#include "support/ProftpdServer.h"
#include "support/PureFtpdServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace mirsand::test {
namespace {

const std::string kLinkConflict = "Conflict with a link on the FTP-server: ";
const std::string kUnknownTypeConflict =
    "Conflict with an item of unknown type on the FTP-server: ";

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The server's folder "outside" (what the links point at, beside the project's folder "www"),
// "www" itself, and a local site. The server's account may write everything: only the program
// holds back.
struct ServerSiteWithOutside
{
    explicit ServerSiteWithOutside(const FtpServerFixture &server)
        : www(server.Root() + "/www")
        , outside(server.Root() + "/outside")
    {
        WriteFileAt(outside + "/data.txt", "precious");
        WriteFileAt(outside + "/dir/inner.txt", "inner");
        MakeDirectories(www);
        project = MakeServerProject(server, site.Root(), "/www");
    }

    // Relative targets lead to the same place inside the server's chroot and outside it.
    void Link(const std::string &target, const std::string &name) const
    {
        EXPECT_EQ(symlink(target.c_str(), (www + "/" + name).c_str()), 0) << name;
    }

    // Call when the server side is complete.
    void Freeze(const FtpServerFixture &server)
    {
        ChownLike(outside, server.Root());
        ChownLike(www, server.Root());
        outsideBefore = ReadTree(outside);
        wwwBefore = ReadTree(www);
    }

    std::string www;
    std::string outside;
    TreeSnapshot outsideBefore;
    TreeSnapshot wwwBefore;
    LocalSite site;
    std::shared_ptr<Project> project;
};

// The list run, the update, a second update and a quiet list: the conflicts come first in each,
// the update does the rest and ends with 3, and the runs after it find only the conflicts.
// Returns the server folder as it should be after the update (the one new file added).
void RunConflictScenario(const FtpServerFixture &server, ServerSiteWithOutside &s,
                         const std::vector<std::string> &conflicts,
                         const std::vector<std::string> &steps)
{
    CliProject runner(*s.project);

    const CliResult list = runner.Run({"-list"});
    EXPECT_EQ(list.exitCode, 0) << server.Log();
    EXPECT_EQ(list.lines, WithLoadingLines(Concat(conflicts, steps)));

    const CliResult update = runner.Run({"-update"});
    EXPECT_EQ(update.exitCode, 3) << server.Log();
    EXPECT_EQ(update.lines,
              WithLoadingLines(Concat(Concat(conflicts, steps), {"Update completed"})));
    EXPECT_EQ(list.errors + update.errors, "");

    // The next runs say the same: no flip-flop, no upload that comes back every time.
    const CliResult again = runner.Run({"-update"});
    EXPECT_EQ(again.exitCode, 3);
    EXPECT_EQ(again.lines,
              WithLoadingLines(Concat(conflicts, {"There are no changes for uploading"})));
    const CliResult quiet = runner.Run({"-list", "-q"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.lines, Concat(conflicts, {"There are no changes for uploading"}));
    EXPECT_EQ(again.errors + quiet.errors, "");
}

// Links to a file and to a directory outside the project's folder, each with a local item of
// its name (the directory with a file of the same name as the one behind the link, and a new
// one), and one new file. With `dangling`, also a dangling link and a local file of its name.
void CheckLinksAreLeftAlone(const FtpServerFixture &server, bool dangling)
{
    ServerSiteWithOutside s(server);
    s.Link("../outside/data.txt", "linkfile");
    s.Link("../outside/dir", "linkdir");
    if (dangling)
        s.Link("../outside/nothing", "dangling");
    s.Freeze(server);
    s.site.Write("linkfile", "mine");
    s.site.Write("linkdir/inner.txt", "mine");
    s.site.Write("linkdir/new.txt", "new");
    if (dangling)
        s.site.Write("dangling", "mine");
    s.site.Write("index.html", "home");

    std::vector<std::string> conflicts = {kLinkConflict + "/www/linkdir"};
    if (dangling)
        conflicts.push_back(kLinkConflict + "/www/dangling");
    conflicts.push_back(kLinkConflict + "/www/linkfile");
    RunConflictScenario(server, s, conflicts, {"Uploading file: /www/index.html"});

    // Nothing outside the project's folder changed, the links are the same links, and the new
    // file arrived.
    EXPECT_EQ(ReadTree(s.outside), s.outsideBefore);
    TreeSnapshot expected = s.wwwBefore;
    expected["index.html"] = "home";
    EXPECT_EQ(ReadTree(s.www), expected);
}

TEST(ServerLinks, ProftpdLinksAreNeverWrittenThrough)
{
    ProftpdServer server = ProftpdServer::Start();
    CheckLinksAreLeftAlone(server, false);
    // Never entered either: no command names anything behind the directory link.
    for (const std::string &command : server.ReceivedCommands())
        EXPECT_EQ(command.find("linkdir"), std::string::npos) << command;
}

TEST(ServerLinks, PureFtpdLinksAreNeverWrittenThrough)
{
    PureFtpdServer server = PureFtpdServer::Start();
    CheckLinksAreLeftAlone(server, true);
}

// proftpd leaves a dangling link out of its MLSD listing, so the program cannot know it is
// there and plans an upload of the local file of its name. proftpd refuses to store through it:
// the update fails on every run, and nothing is written anywhere.
TEST(ServerLinks, ProftpdHidesADanglingLinkAndRefusesToStoreThroughIt)
{
    ProftpdServer server = ProftpdServer::Start();
    ServerSiteWithOutside s(server);
    s.Link("../outside/nothing", "dangling");
    s.Freeze(server);
    s.site.Write("dangling", "mine");
    CliProject runner(*s.project);

    for (int run = 0; run < 2; ++run) {
        const CliResult update = runner.Run({"-update"});
        EXPECT_EQ(update.exitCode, 3);
        ASSERT_EQ(update.lines.size(), 4u);
        EXPECT_EQ(update.lines[2], "Uploading file: /www/dangling");
        EXPECT_NE(update.lines[3], "Update completed");
        EXPECT_EQ(ReadTree(s.outside), s.outsideBefore);
        EXPECT_EQ(ReadTree(s.www), s.wwwBefore);
    }
}

// pure-ftpd lists a FIFO as "type=unknown". The directory is still read: a local file of the
// FIFO's name is a conflict, a FIFO without a local namesake is not deleted under full mode,
// and the rest of the directory is synchronised (a server-only file deleted, a new file
// uploaded).
TEST(ServerUnknownTypes, PureFtpdFifoIsLeftAlone)
{
    PureFtpdServer server = PureFtpdServer::Start();
    ServerSiteWithOutside s(server);
    ASSERT_EQ(mkfifo((s.www + "/pipe").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((s.www + "/lone-pipe").c_str(), 0644), 0);
    WriteFileAt(s.www + "/stale.txt", "stale");
    s.Freeze(server);
    s.site.Write("pipe", "mine");
    s.site.Write("index.html", "home");

    RunConflictScenario(server, s, {kUnknownTypeConflict + "/www/pipe"},
                        {"Deleting file: /www/stale.txt", "Uploading file: /www/index.html"});

    EXPECT_EQ(ReadTree(s.www), (TreeSnapshot{
                                   {"index.html", "home"},
                                   {"lone-pipe", "<other>"},
                                   {"pipe", "<other>"},
                               }));
}

} // namespace
} // namespace mirsand::test

// What real servers list beyond the everyday, read as they wrote it: files dated far from now
// and names that begin with blanks. A run compares such entries like any other, deletes them
// when they are only on the server, leaves them when they are equal, and the next run has
// nothing to do.

#include "e2e/E2eSupport.h"
#include "support/PureFtpdServer.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace mirsand::test {
namespace {

constexpr int64_t k2101 = 4139006767ll;  // 2101-02-28 04:06:07 UTC
constexpr int64_t k1800 = -5364662400ll; // 1800-01-01 00:00:00 UTC

std::vector<std::string> Sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct ServerCase
{
    const char *name;
    std::function<std::unique_ptr<FtpServerFixture>()> start;
    bool chrooted; // vsftpd logs in without a chroot: its paths are the real ones
};

// vsftpd lists "Feb 28  2101" (and asks MDTM for the time), pure-ftpd gives MLSD's
// "modify=21010228040607".
TEST(ServerListings, FarDatesAreComparedDeletedAndKept)
{
    const ServerCase servers[] = {
        {"vsftpd", [] { return std::make_unique<VsftpdServer>(VsftpdServer::Start()); }, false},
        {"pure-ftpd", [] { return std::make_unique<PureFtpdServer>(PureFtpdServer::Start()); },
         true},
    };
    for (const ServerCase &server : servers) {
        SCOPED_TRACE(server.name);
        const std::unique_ptr<FtpServerFixture> fixture = server.start();
        const std::string www = fixture->Root() + "/www";
        const std::string remote = (server.chrooted ? "" : fixture->Root()) + "/www";
        WriteFileAt(www + "/docs/far.txt", "far", k2101);
        WriteFileAt(www + "/docs/old.txt", "old", k1800);
        WriteFileAt(www + "/docs/same.txt", "same", k2101);
        ChownLike(www, fixture->Root());
        LocalSite site;
        site.Write("docs/same.txt", "same", k2101);
        site.Write("docs/new.txt", "new");
        CliProject runner(*MakeServerProject(*fixture, site.Root(), remote));

        const CliResult list = runner.Run({"-list"});
        EXPECT_EQ(list.exitCode, 0);
        EXPECT_EQ(Sorted(list.lines), Sorted(WithLoadingLines({
                                          "Deleting file: " + remote + "/docs/far.txt",
                                          "Deleting file: " + remote + "/docs/old.txt",
                                          "Uploading file: " + remote + "/docs/new.txt",
                                      })));
        const CliResult update = runner.Run({"-update", "-q"});
        EXPECT_EQ(update.exitCode, 0);
        EXPECT_EQ(update.lines, std::vector<std::string>{"Update completed"});
        EXPECT_EQ(ReadTree(www), ReadTree(site.Root()));
        EXPECT_EQ(FileTimeOf(www + "/docs/same.txt"), k2101); // kept, not sent again
        const CliResult again = runner.Run({"-list"});
        EXPECT_EQ(again.lines, kNoChanges);
        EXPECT_EQ(list.errors + update.errors + again.errors, "");
    }
}

// vsftpd writes one blank between the time and the name, whatever the name begins with:
// "Jan 15 12:34  one.txt" is " one.txt". Read without its blank, it was another file: each
// later run failed on MDTM of "one.txt", and " index.html" beside "index.html" was sent again
// on every run and never deleted.
TEST(ServerListings, NamesWithLeadingBlanksOnVsftpd)
{
    VsftpdServer server = VsftpdServer::Start();
    const std::string www = server.Root() + "/www";
    const std::string remote = www;
    MakeDirectories(www);
    ChownLike(www, server.Root());
    LocalSite site;
    site.Write(" one.txt", "one");
    site.Write("index.html", "home");
    site.Write(" index.html", "lead");
    site.Write(" lead dir/a.txt", "a");
    CliProject runner(*MakeServerProject(server, site.Root(), remote));

    ListThenUpdate(runner, {
                               "Creating directory: " + remote + "/ lead dir",
                               "Uploading file: " + remote + "/ lead dir/a.txt",
                               "Uploading file: " + remote + "/ index.html",
                               "Uploading file: " + remote + "/ one.txt",
                               "Uploading file: " + remote + "/index.html",
                           });
    EXPECT_EQ(ReadTree(www), ReadTree(site.Root()));
    EXPECT_EQ(runner.Run({"-list"}).lines, kNoChanges);

    site.Write(" lead dir/b.txt", "b");
    RemoveTree(site.Path(" index.html"));
    ListThenUpdate(runner, {
                               "Deleting file: " + remote + "/ index.html",
                               "Uploading file: " + remote + "/ lead dir/b.txt",
                           });
    EXPECT_EQ(ReadTree(www), ReadTree(site.Root()));
    EXPECT_EQ(runner.Run({"-list"}).lines, kNoChanges);
}

} // namespace
} // namespace mirsand::test

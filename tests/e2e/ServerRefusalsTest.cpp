// A server's refusal says why, in its own words: the reason of a multi-line reply is not lost
// behind its last line, a refused name reads as one, and a refused upload names its file.

#include "e2e/E2eSupport.h"
#include "support/ProftpdServer.h"
#include "support/PureFtpdServer.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace mirsand::test {
namespace {

// pure-ftpd on a full disk: "451-Error during write to file", "451-Transfer aborted",
// "451 0.010 seconds (measured here), 53.71 Mbytes per second". The last line alone said
// nothing of the disk.
TEST(ServerRefusals, AFullDiskIsSaidOnPureFtpd)
{
    PureFtpdServer server = PureFtpdServer::Start({.diskKilobytes = 1024});
    LocalSite site;
    site.Write("big.bin", std::string(3 * 1024 * 1024, 'b'));
    CliProject runner(*MakeServerProject(server, site.Root(), "/"));

    const CliResult update = runner.Run({"-update", "-q"});
    EXPECT_EQ(update.exitCode, 3);
    ASSERT_EQ(update.lines.size(), 1u);
    const std::string expected = "File is not accessed: /big.bin, 451-Error during write to file ";
    EXPECT_EQ(update.lines[0].substr(0, expected.size()), expected) << update.lines[0];
    EXPECT_EQ(update.errors, "");
}

// proftpd refuses a name that is too long for its disk ("550 <path>: File name too long") and
// a directory named "*" ("550 /www/*: Invalid directory name"): the name is not allowed, which the
// run says instead of a compatibility problem or a directory it could not reach.
TEST(ServerRefusals, RefusedNamesOnProftpd)
{
    struct Case
    {
        const char *what;
        std::string localFile;
        std::vector<RenameRule> renameRules;
        std::string refusedPath;
        std::string reply;
    };
    const std::string longName = std::string(300, 'n') + ".txt";
    const Case cases[] = {
        {"a file name too long",
         "long.txt",
         {{"long.txt", longName}},
         "/www/" + longName,
         "550 /www/" + longName + ": File name too long"},
        {"a directory named *", "*/a.txt", {}, "/www/*", "550 /www/*: Invalid directory name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProftpdServer server = ProftpdServer::Start();
        MakeDirectories(server.Root() + "/www");
        ChownLike(server.Root() + "/www", server.Root());
        LocalSite site;
        site.Write(c.localFile, "x");
        auto project = MakeServerProject(server, site.Root(), "/www");
        project->renameRules = c.renameRules;
        CliProject runner(*project);

        const CliResult update = runner.Run({"-update", "-q"});
        EXPECT_EQ(update.exitCode, 3);
        EXPECT_EQ(update.lines, std::vector<std::string>{"File name not allowed: " + c.refusedPath +
                                                         ", " + c.reply});
        EXPECT_EQ(update.errors, "");
    }
}

// A STOR the server refuses ends the run naming the file's server path before the server's
// words, as a refused deletion or folder creation names its own: for a quota, a folder it may not
// write in, a name.
TEST(ServerRefusals, RefusedUploadsNameTheirFile)
{
    struct Case
    {
        const char *reply;
        const char *line; // the run's last line
    };
    const Case cases[] = {
        {"552 Requested file action aborted. Exceeded storage allocation.",
         "Insufficient storage space in the FTP-server: /www/docs/a.txt, 552 Requested file "
         "action aborted. Exceeded storage allocation."},
        {"550 Not enough privileges.",
         "File is not accessed: /www/docs/a.txt, 550 Not enough privileges."},
        {"553 Could not create file.",
         "File name not allowed: /www/docs/a.txt, 553 Could not create file."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        PyServerSite s({.replies = {{.command = "STOR", .reply = {c.reply}}}});
        MakeDirectories(s.www + "/docs");
        s.site.Write("docs/a.txt", "a");

        const CliResult update = CliProject(*s.project).Run({"-update"});
        EXPECT_EQ(update.exitCode, 3);
        EXPECT_EQ(update.lines, WithLoadingLines({"Uploading file: /www/docs/a.txt", c.line}));
        EXPECT_EQ(update.errors, "");
        EXPECT_FALSE(PathExists(s.www + "/docs/a.txt"));
    }
}

// The same on real servers: a folder the login may not write in (proftpd "550 <path>:
// Permission denied", vsftpd "553 Could not create file.") and pure-ftpd's file quota (552, with
// the path in its own words too). Each line names the file.
TEST(ServerRefusals, RefusedUploadsNameTheirFileOnRealServers)
{
    constexpr int64_t kPageTime = 1700000000;
    struct Case
    {
        const char *what;
        std::function<std::unique_ptr<FtpServerFixture>()> start;
        bool chrooted;
        // The folder "www/locked" of the server's disk belongs to root: no login may write in it.
        bool lockedFolder;
        std::string reply; // after "<server path>, ", with "%s" for the file's server path
        std::string message;
    };
    const Case cases[] = {
        {"proftpd, a folder it may not write in",
         [] { return std::make_unique<ProftpdServer>(ProftpdServer::Start()); }, true, true,
         "550 %s: Permission denied", "File is not accessed"},
        {"vsftpd, a folder it may not write in",
         [] { return std::make_unique<VsftpdServer>(VsftpdServer::Start()); }, false, true,
         "553 Could not create file.", "File name not allowed"},
        {"pure-ftpd, a quota of one file",
         [] { return std::make_unique<PureFtpdServer>(PureFtpdServer::Start({.quotaFiles = 1})); },
         true, false, "552 Quota exceeded: [%s] won't be saved",
         "Insufficient storage space in the FTP-server"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<FtpServerFixture> server = c.start();
        const std::string www = server->Root() + "/www";
        const std::string remote = c.chrooted ? "/www" : www;
        // The same page on both sides, newer on the server: nothing to send.
        WriteFileAt(www + "/index.html", "home", kPageTime + 3600);
        ChownLike(www, server->Root());
        LocalSite site;
        site.Write("index.html", "home", kPageTime);
        std::string refused;
        if (c.lockedFolder) {
            MakeDirectories(www + "/locked");
            site.Write("locked/a.txt", "a");
            refused = remote + "/locked/a.txt";
        } else {
            // The quota allows one new file: sent in name order over one connection, a.txt
            // fills it.
            site.Write("a.txt", "a");
            site.Write("b.txt", "b");
            refused = remote + "/b.txt";
        }
        auto project = MakeServerProject(*server, site.Root(), remote);
        project->settings.connectionCount = 1;
        CliProject runner(*project);

        const CliResult update = runner.Run({"-update", "-q"});
        EXPECT_EQ(update.exitCode, 3) << server->Log();
        std::string reply = c.reply;
        if (const size_t at = reply.find("%s"); at != std::string::npos)
            reply.replace(at, 2, refused);
        EXPECT_EQ(update.lines,
                  std::vector<std::string>{c.message + ": " + refused + ", " + reply});
        EXPECT_EQ(update.errors, "");
    }
}

} // namespace
} // namespace mirsand::test

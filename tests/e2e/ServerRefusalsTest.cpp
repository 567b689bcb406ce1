// A server's refusal says why, in its own words: the reason of a multi-line reply is not lost
// behind its last line, and a refused name reads as one.

#include "e2e/E2eSupport.h"
#include "support/ProftpdServer.h"
#include "support/PureFtpdServer.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace mirsand::test

// Listings of one prepared folder from every test server, through a pooled connection: the
// listing table's lines come from these servers, and this checks that they still send what the
// receiver reads.

#include "PoolTestSupport.h"

#include "support/ProftpdServer.h"
#include "support/PureFtpdServer.h"
#include "support/PyFtpServer.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <functional>
#include <map>

namespace mirsand::test {
namespace {

constexpr time_t kFileTime = 1705305937; // 2024-01-15 08:05:37 UTC

// notes.txt, "a -> b", "über.txt", the folder sub and a link to it.
void PrepareFolder(const std::string &root)
{
    for (const auto &[name, text] : std::map<std::string, std::string>{{"notes.txt", "notes\n"},
                                                                       {"a -> b", "ab"},
                                                                       {"\xc3\xbc"
                                                                        "ber.txt",
                                                                        "u"}}) {
        WriteTextFile(root + "/" + name, text);
        const utimbuf times{kFileTime, kFileTime};
        ASSERT_EQ(utime((root + "/" + name).c_str(), &times), 0);
    }
    ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", (root + "/link-to-sub").c_str()), 0);
}

struct Expected
{
    bool directory;
    bool link;
    uint64_t size;
};

struct LiveCase
{
    const char *server;
    bool mlsd;
    // The link to sub: a link entry, or (a server that follows links) the folder it names.
    bool linkAsLink;
    // Of notes.txt, dated more than six months back: "ls -l" shows the date only, DOS the
    // minute, EPLF and MLSD the second.
    int32_t precision;
};

void CheckListing(const FtpServerFixture &server, const std::string &folder, const LiveCase &c,
                  const std::string &listing)
{
    SCOPED_TRACE(std::string(c.server) + (c.mlsd ? " MLSD" : " LIST") + " " + listing);
    StopSignal stop;
    auto log = std::make_shared<CapturingLogSink>();
    const auto pool = FTPSessionPool::Create(&stop, log);
    pool->Open(ServerSettings(server.Host(), server.Port(), server.User(), server.Password()));
    const std::unique_ptr<FTPConnection> connection = pool->Acquire();
    const SharedListEntryList entries =
        c.mlsd ? connection->ListDirectoryMlsd(folder) : connection->ListDirectory(folder);

    std::map<std::string, Expected> expected = {
        {"notes.txt", {false, false, 6}},
        {"a -> b", {false, false, 2}},
        {"\xc3\xbc"
         "ber.txt",
         {false, false, 1}},
        {"sub", {true, false, kUnknownSize}},
        {"link-to-sub", {true, c.linkAsLink, kUnknownSize}},
    };
    std::map<std::string, Expected> got;
    for (const ListEntry &entry : *entries) {
        got[entry.name] = {entry.directory, entry.link, entry.size};
        if (entry.name == "notes.txt") {
            const int64_t unit = c.precision == 0 ? 1 : c.precision == 1 ? 60 : 86400;
            EXPECT_EQ(entry.time, FileTimeFromUnix(kFileTime / unit * unit, 0));
            EXPECT_EQ(entry.precision, c.precision);
        }
    }
    ASSERT_EQ(got.size(), expected.size()) << "entries: " << entries->size();
    for (const auto &[name, want] : expected) {
        ASSERT_TRUE(got.count(name)) << name;
        EXPECT_EQ(got[name].directory, want.directory) << name;
        EXPECT_EQ(got[name].link, want.link) << name;
        EXPECT_EQ(got[name].size, want.size) << name;
    }
    EXPECT_EQ(log->Count("*** Unparsed string ***"), 0u);
}

TEST(LiveListingTest, EveryServerEveryForm)
{
    {
        VsftpdServer server = VsftpdServer::Start();
        PrepareFolder(server.Root());
        // No root change for its logins: the folder by its file system path.
        CheckListing(server, server.Root(), {"vsftpd", false, true, 2}, "ls");
    }
    {
        ProftpdServer server = ProftpdServer::Start();
        PrepareFolder(server.Root());
        CheckListing(server, "/", {"proftpd", false, true, 2}, "ls");
        CheckListing(server, "/", {"proftpd", true, true, 0}, "symlink");
    }
    {
        PureFtpdServer server = PureFtpdServer::Start();
        PrepareFolder(server.Root());
        CheckListing(server, "/", {"pure-ftpd", false, true, 2}, "ls");
        CheckListing(server, "/", {"pure-ftpd", true, true, 0}, "slink");
    }
    for (const char *form : {"unix", "dos", "eplf"}) {
        PyFtpServer server = PyFtpServer::Start({.listing = form});
        PrepareFolder(server.Root());
        // The DOS and EPLF forms written by the test server know no links.
        const std::string name = form;
        CheckListing(server, "/",
                     {"pyftpdlib", false, name == "unix",
                      name == "unix"  ? 2
                      : name == "dos" ? 1
                                      : 0},
                     form);
        if (std::string(form) == "unix")
            CheckListing(server, "/", {"pyftpdlib", true, false, 0}, "follows links");
    }
}

} // namespace
} // namespace mirsand::test

// Listings of one prepared folder from every test server, through a pooled connection: the
// listing table's lines come from these servers, and this checks that they still send what the
// receiver reads.

#include "PoolTestSupport.h"

#include "support/ProftpdServer.h"
#include "support/PureFtpdServer.h"
#include "support/PyFtpServer.h"
#include "support/SiteSupport.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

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

// Dates far from now and names that begin with blanks, as each server lists them: every date a
// server writes with four year digits is read (MLSD to the second, "ls -l" to the day, MDTM
// exactly), and a name keeps its leading blanks. The server roots lie on a tmpfs, which holds
// dates up to 9999 (ext4 stops at 2446).
class FarDatesAndLeadingBlanks : public testing::Test
{
protected:
    // The fixtures make their folders under TMPDIR.
    void SetUp() override
    {
        if (const char *old = std::getenv("TMPDIR"))
            savedTmpdir_ = old;
        setenv("TMPDIR", "/dev/shm", 1);
    }
    void TearDown() override
    {
        if (savedTmpdir_)
            setenv("TMPDIR", savedTmpdir_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    static void Prepare(const std::string &root)
    {
        for (const auto &[name, seconds] : kFiles)
            WriteFileAt(root + "/" + name, "x", seconds);
        MakeDirectories(root + "/ lead dir");
        ChownLike(root, root);
    }

    static void Check(const FtpServerFixture &server, const std::string &folder, bool mlsd)
    {
        SCOPED_TRACE(mlsd ? "MLSD" : "LIST");
        StopSignal stop;
        const auto pool = FTPSessionPool::Create(&stop, nullptr);
        pool->Open(ServerSettings(server.Host(), server.Port(), server.User(), server.Password()));
        const std::unique_ptr<FTPConnection> connection = pool->Acquire();
        const SharedListEntryList entries =
            mlsd ? connection->ListDirectoryMlsd(folder) : connection->ListDirectory(folder);
        std::map<std::string, ListEntry> byName;
        for (const ListEntry &entry : *entries)
            byName[entry.name] = entry;
        ASSERT_EQ(byName.size(), kFiles.size() + 1) << "entries: " << entries->size();
        ASSERT_TRUE(byName.count(" lead dir"));
        EXPECT_TRUE(byName[" lead dir"].directory);
        for (const auto &[name, seconds] : kFiles) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(byName.count(name));
            const ListEntry &entry = byName[name];
            EXPECT_FALSE(entry.directory);
            // "ls -l" shows the day of a date this far off, MLSD the second.
            const int64_t unit = mlsd ? 1 : 86400;
            const int64_t day =
                seconds >= 0 ? seconds / unit * unit : (seconds - unit + 1) / unit * unit;
            EXPECT_EQ(entry.time, FileTimeFromUnix(day, 0));
            EXPECT_EQ(entry.precision, mlsd ? 0 : 2);
            EXPECT_EQ(connection->GetFileTime(folder + "/" + name), FileTimeFromUnix(seconds, 0));
        }
    }

    static inline const std::map<std::string, int64_t> kFiles = {
        {"far2101.txt", 4139006767ll},   // 2101-02-28 04:06:07
        {"far9999.txt", 253402300799ll}, // 9999-12-31 23:59:59
        {"old1800.txt", -5364662400ll},  // 1800-01-01 00:00:00
        {"  two.txt", 1705305937},       // 2024-01-15 08:05:37
    };

private:
    std::optional<std::string> savedTmpdir_;
};

TEST_F(FarDatesAndLeadingBlanks, Vsftpd)
{
    VsftpdServer server = VsftpdServer::Start();
    Prepare(server.Root());
    Check(server, server.Root(), false);
}

TEST_F(FarDatesAndLeadingBlanks, Proftpd)
{
    ProftpdServer server = ProftpdServer::Start();
    Prepare(server.Root());
    Check(server, "/", true);
}

TEST_F(FarDatesAndLeadingBlanks, PureFtpd)
{
    PureFtpdServer server = PureFtpdServer::Start();
    Prepare(server.Root());
    Check(server, "/", true);
}

TEST_F(FarDatesAndLeadingBlanks, Pyftpdlib)
{
    PyFtpServer server = PyFtpServer::Start();
    Prepare(server.Root());
    Check(server, "/", false);
    Check(server, "/", true);
}

} // namespace
} // namespace mirsand::test

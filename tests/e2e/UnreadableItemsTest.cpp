// What cannot be read is not absent: a local link whose target is gone (a disk that is not
// mounted) or cannot be read, and a server folder that refuses its listing, fail the run before
// anything changes, instead of being deleted or passed over as empty or done. What the sync modes
// leave out is not read at all, so a folder its owner cannot open (lost+found) stops nothing
// once it is set to no-sync. Permissions bind the site's owner, not root: the runs that need
// them run as "nobody".

#include "e2e/E2eSupport.h"
#include "support/ProftpdServer.h"
#include "support/PureFtpdServer.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace mirsand::test {
namespace {

namespace fs = std::filesystem;

// Everything below the path, and the path, owned by nobody (links themselves, not followed).
void GiveToNobody(const std::string &path)
{
    ASSERT_EQ(lchown(path.c_str(), kNobodyId, kNobodyId), 0) << path;
    for (const auto &entry : fs::recursive_directory_iterator(path))
        ASSERT_EQ(lchown(entry.path().c_str(), kNobodyId, kNobodyId), 0) << entry.path();
}

struct ServerCase
{
    const char *name;
    std::function<std::unique_ptr<FtpServerFixture>()> start;
    bool realPaths; // vsftpd logs in without a chroot: its paths are the real ones
};

const ServerCase kProftpd{
    "proftpd", [] { return std::make_unique<ProftpdServer>(ProftpdServer::Start()); }, false};
const ServerCase kVsftpd{
    "vsftpd", [] { return std::make_unique<VsftpdServer>(VsftpdServer::Start()); }, true};
const ServerCase kPureFtpd{
    "pure-ftpd", [] { return std::make_unique<PureFtpdServer>(PureFtpdServer::Start()); }, false};

// A folder and a file uploaded through links to a disk; the disk then goes away (or its folder
// cannot be read by the site's owner). The run names the link and fails before it changes
// anything; nothing that was uploaded through the link is deleted.
TEST(UnreadableItems, LocalLinkWithoutItsTarget)
{
    for (const ServerCase &server : {kProftpd, kVsftpd}) {
        SCOPED_TRACE(server.name);
        const std::unique_ptr<FtpServerFixture> fixture = server.start();
        const std::string www = fixture->Root() + "/www";
        MakeDirectories(www);
        ChownLike(www, fixture->Root());
        const std::string remote = (server.realPaths ? fixture->Root() : std::string()) + "/www";
        TemporaryFolder disk("mirsand-e2e-disk");
        WriteFileAt(disk.Path() + "/media/photo0.jpg", "photo", kBaseTime);
        WriteFileAt(disk.Path() + "/logo.png", "logo", kBaseTime);
        LocalSite site;
        site.Write("index.html", "home");
        ASSERT_EQ(symlink((disk.Path() + "/media").c_str(), site.Path("media").c_str()), 0);
        ASSERT_EQ(symlink((disk.Path() + "/logo.png").c_str(), site.Path("logo.png").c_str()), 0);
        GiveToNobody(disk.Path());
        GiveToNobody(site.Root());
        CliProject runner(*MakeServerProject(*fixture, site.Root(), remote));

        CliResult result = runner.RunAsNobody({"-update", "-q"});
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const TreeSnapshot uploaded = ReadTree(www);
        ASSERT_EQ(uploaded, (TreeSnapshot{{"index.html", "home"},
                                          {"logo.png", "logo"},
                                          {"media", "<dir>"},
                                          {"media/photo0.jpg", "photo"}}));

        struct LinkCase
        {
            const char *name;
            std::string target;      // moved away, or made unreadable
            bool unreadable;         // else gone
            std::string link;        // the link the run names
            std::string linkTarget;  // what the link points at
            const char *systemWords; // the cause's last part
        };
        const LinkCase cases[] = {
            {"folder gone", disk.Path() + "/media", false, site.Path("media"),
             disk.Path() + "/media", "No such file or directory"},
            {"file gone", disk.Path() + "/logo.png", false, site.Path("logo.png"),
             disk.Path() + "/logo.png", "No such file or directory"},
            // The disk is there, but the site's owner may not look into it.
            {"folder not readable", disk.Path(), true, site.Path("logo.png"),
             disk.Path() + "/logo.png", "Permission denied"},
        };
        for (const LinkCase &c : cases) {
            SCOPED_TRACE(c.name);
            if (c.unreadable)
                ASSERT_EQ(chmod(c.target.c_str(), 0), 0); // its owner may not either
            else
                ASSERT_EQ(rename(c.target.c_str(), (c.target + ".away").c_str()), 0);
            const std::string line = "No access directory: " + c.link + ", link to " +
                                     c.linkTarget + ": " + c.systemWords;
            for (const char *mode : {"-update", "-list"}) {
                result = runner.RunAsNobody({mode});
                EXPECT_EQ(result.exitCode, 3) << mode;
                EXPECT_EQ(result.lines,
                          (std::vector<std::string>{"Loading local directories...", line}))
                    << mode;
                EXPECT_EQ(ReadTree(www), uploaded) << mode;
            }
            if (c.unreadable)
                ASSERT_EQ(chmod(c.target.c_str(), 0755), 0);
            else
                ASSERT_EQ(rename((c.target + ".away").c_str(), c.target.c_str()), 0);
        }
        // With the disk back, the site is as it was.
        result = runner.RunAsNobody({"-update"});
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_EQ(result.lines, kNoChanges);
    }
}

// A server folder the server will not enter or list (550 to CWD on vsftpd and pure-ftpd, to
// MLSD on proftpd) holds a new local file: the run fails with the server's reply before it
// sends anything, on every run, until the folder can be read or its mode leaves it out.
TEST(UnreadableItems, ServerFolderThatRefusesItsListing)
{
    for (const ServerCase &server : {kVsftpd, kPureFtpd, kProftpd}) {
        SCOPED_TRACE(server.name);
        const std::unique_ptr<FtpServerFixture> fixture = server.start();
        const std::string www = fixture->Root() + "/www";
        const std::string remote = (server.realPaths ? fixture->Root() : std::string()) + "/www";
        WriteFileAt(www + "/private/old.txt", "old", kBaseTime);
        WriteFileAt(www + "/index.html", "home", kBaseTime);
        ChownLike(www, fixture->Root());
        ASSERT_EQ(chmod((www + "/private").c_str(), 0), 0);
        LocalSite site;
        site.Write("index.html", "home");
        site.Write("about.html", "about");
        site.Write("private/old.txt", "old");
        site.Write("private/new.txt", "new");
        auto project = MakeServerProject(*fixture, site.Root(), remote);
        CliProject runner(*project);
        const TreeSnapshot before = ReadTree(www);

        const std::string refused = "Directory is not accessed: " + remote + "/private, 5";
        for (const char *mode : {"-update", "-list"}) {
            const CliResult result = runner.Run({mode});
            EXPECT_EQ(result.exitCode, 3) << mode;
            ASSERT_EQ(result.lines.size(), 3u) << mode;
            EXPECT_EQ(result.lines[2].rfind(refused, 0), 0u) << result.lines[2];
            EXPECT_EQ(ReadTree(www), before) << mode;
        }

        // Left out by its mode, the folder is not listed: the rest goes out.
        project->syncProperties.SetDirectoryMode("private", SyncMode::NoSync);
        runner.Save(*project);
        const CliResult result = runner.Run({"-update"});
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_EQ(result.lines, WithLoadingLines({"Uploading file: " + remote + "/about.html",
                                                  "Update completed"}));
        chmod((www + "/private").c_str(), 0755);
    }
}

// A site at the root of its own disk holds lost+found (root's, mode 700). Run by the site's
// owner, the folder cannot be read: an error while it is synchronised, nothing once its mode is
// no-sync, since what no-sync leaves out is never opened. Exclude patterns match file names
// only, so one naming the folder leaves it in.
TEST(UnreadableItems, LocalFolderTheModesLeaveOut)
{
    PyServerSite s;
    LocalSite &site = s.site;
    site.Write("index.html", "home");
    site.Write("docs/a.txt", "a");
    MakeDirectories(site.Path("lost+found"));
    WriteFileAt(site.Path("lost+found/#1234"), "lost");
    GiveToNobody(site.Root());
    ASSERT_EQ(chown(site.Path("lost+found").c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(site.Path("lost+found").c_str(), 0700), 0);
    // A link whose target is gone (an editor's lock file) under a no-sync mode of its own is
    // not read either.
    ASSERT_EQ(symlink("ann@host.1234", site.Path("docs/.#a.txt").c_str()), 0);
    ASSERT_EQ(lchown(site.Path("docs/.#a.txt").c_str(), kNobodyId, kNobodyId), 0);
    s.project->syncProperties.SetFileMode("docs/.#a.txt", SyncMode::NoSync);
    s.project->excludePatterns = {"lost+found"};
    // One connection: the upload's lines come in the plan's order.
    s.project->settings.connectionCount = 1;
    CliProject runner(*s.project);

    const std::string refused =
        "No access directory: " + site.Path("lost+found") + ", Permission denied";
    CliResult result = runner.RunAsNobody({"-update"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.lines, (std::vector<std::string>{"Loading local directories...", refused}));
    EXPECT_EQ(ReadTree(s.www), TreeSnapshot{});

    s.project->syncProperties.SetDirectoryMode("lost+found", SyncMode::NoSync);
    runner.Save(*s.project);
    result = runner.RunAsNobody({"-update"});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.lines,
              WithLoadingLines({"Creating directory: /www/docs", "Uploading file: /www/index.html",
                                "Uploading file: /www/docs/a.txt", "Update completed"}));
    EXPECT_EQ(ReadTree(s.www),
              (TreeSnapshot{{"docs", "<dir>"}, {"docs/a.txt", "a"}, {"index.html", "home"}}));
    result = runner.RunAsNobody({"-update"});
    EXPECT_EQ(result.lines, kNoChanges);
    chmod(site.Path("lost+found").c_str(), 0755);
}

// A local file its owner may not read fails its upload with the system's words; the server's
// copy stays as it was.
TEST(UnreadableItems, LocalFileReadErrorSaysWhy)
{
    PyServerSite s;
    WriteFileAt(s.www + "/secret.txt", "old secret", kBaseTime);
    s.site.Write("secret.txt", "new secret", kBaseTime + 60);
    GiveToNobody(s.site.Root());
    ASSERT_EQ(chmod(s.site.Path("secret.txt").c_str(), 0), 0);
    CliProject runner(*s.project);
    const CliResult result = runner.RunAsNobody({"-update", "-q"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.lines,
              std::vector<std::string>{"Local file read error: " + s.site.Path("secret.txt") +
                                       ", Permission denied"});
    EXPECT_EQ(ReadTextFile(s.www + "/secret.txt"), "old secret");
}

} // namespace
} // namespace mirsand::test

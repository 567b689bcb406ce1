// Real servers set up the way they usually are: names another client wrote in UTF-8 on servers
// that do not switch to it, dot files that a plain LIST leaves out, listings the server cuts at
// its limit, and fewer connections allowed than the project asks for. Each run must either
// leave the server equal to the local tree or fail before it changes anything.

#include "e2e/E2eSupport.h"
#include "support/PureFtpdServer.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace mirsand::test {
namespace {

// vsftpd logs in without a chroot: its paths are the real ones.
std::string ServerPathOfRoot(const FtpServerFixture &server)
{
    return dynamic_cast<const VsftpdServer *>(&server) ? server.Root() : std::string();
}

size_t CountOf(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct ServerCase
{
    const char *name;
    std::function<std::unique_ptr<FtpServerFixture>()> start;
};

std::unique_ptr<FtpServerFixture> StartVsftpd(const VsftpdOptions &options = {})
{
    return std::make_unique<VsftpdServer>(VsftpdServer::Start(options));
}

std::unique_ptr<FtpServerFixture> StartPureFtpd(const PureFtpdOptions &options = {})
{
    return std::make_unique<PureFtpdServer>(PureFtpdServer::Start(options));
}

const char *const kLookUtf8Warning = "The names on the FTP-server look like UTF-8, but the project "
                                     "reads them as Windows-1252: set \"encoding\" to \"utf-8\" in "
                                     "the project file";

// Neither server switches to UTF-8 (vsftpd does not list UTF8, pure-ftpd answers 504), so a
// project with the default encoding reads another client's UTF-8 names as Windows-1252 and
// plans to delete them and upload the local files again. The names Windows-1252 cannot hold
// stop the run before its first deletion, and the run says once what the names look like.
TEST(OrdinaryServers, NamesTheSessionCannotWriteDeleteNothing)
{
    for (const ServerCase &server : {ServerCase{"vsftpd", [] { return StartVsftpd(); }},
                                     ServerCase{"pure-ftpd", [] { return StartPureFtpd(); }}}) {
        SCOPED_TRACE(server.name);
        const std::unique_ptr<FtpServerFixture> fixture = server.start();
        const std::string www = fixture->Root() + "/www";
        const std::string remote = ServerPathOfRoot(*fixture) + "/www";
        LocalSite site;
        for (const char *name :
             {"café.html", "日本語.html", "Здравствуйте/index.html", "plain.html"}) {
            WriteFileAt(www + "/" + name, name, kBaseTime);
            site.Write(name, name);
        }
        ChownLike(www, fixture->Root());
        const TreeSnapshot before = ReadTree(www);
        auto project = MakeServerProject(*fixture, site.Root(), remote);
        project->settings.encoding = ServerEncoding::WindowsDefault;
        CliProject runner(*project);

        const CliResult update = runner.Run({"-update"});
        EXPECT_EQ(update.exitCode, 3);
        EXPECT_EQ(update.lines,
                  WithLoadingLines({"File name not allowed: " + remote +
                                    "/Здравствуйте, the names on the FTP-server are written in "
                                    "Windows-1252, which cannot hold this name"}));
        EXPECT_EQ(CountOf(update.errors, kLookUtf8Warning), 1u) << update.errors;
        EXPECT_EQ(ReadTree(www), before);

        // A list run shows the plan and the same warning; it changes nothing either way.
        const CliResult list = runner.Run({"-list"});
        EXPECT_EQ(list.exitCode, 0);
        EXPECT_EQ(CountOf(list.errors, kLookUtf8Warning), 1u) << list.errors;
        EXPECT_EQ(ReadTree(www), before);

        // Read as UTF-8 the names match: nothing to do, nothing to warn about.
        project->settings.encoding = ServerEncoding::Utf8;
        runner.Save(*project);
        const CliResult utf8 = runner.Run({"-update"});
        EXPECT_EQ(utf8.exitCode, 0);
        EXPECT_EQ(utf8.lines, kNoChanges);
        EXPECT_EQ(utf8.errors, "");
    }
}

// pure-ftpd stores a name with a trailing blank or a control character under another name
// ("two.txt_" for "two.txt "), and says 226 (257 for a directory). A run must not end done then:
// each would overwrite the other file of that name and never leave the server equal to the local
// tree. The directory the name went into is listed once after the upload, and the run fails
// naming both names; later runs too, until the name is changed. A leading blank it changes only
// at the start of the argument ("_one.txt" for "STOR  one.txt"): named inside the whole path, the
// name is stored as sent, and the check must then let the run end done.
TEST(OrdinaryServers, NameStoredAsAnotherNameFailsTheRun)
{
    struct NameCase
    {
        const char *name;
        std::vector<std::string> files; // besides "index.html"
        std::vector<std::string> directories;
        const char *failure; // after "File name not allowed: /www/"; none: stored as sent
    };
    const NameCase cases[] = {
        {"a trailing blank",
         {"two.txt "},
         {},
         "two.txt , the FTP-server stored it as \"two.txt_\""},
        {"a directory made with a trailing blank",
         {},
         {"empty dir "},
         "empty dir , the FTP-server stored it as \"empty dir_\""},
        {"a leading blank beside the name it would become", {" one.txt", "_one.txt"}, {}, nullptr},
        {"a directory made with a leading blank", {}, {" empty dir"}, nullptr},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.name);
        PureFtpdServer server = PureFtpdServer::Start();
        const std::string www = server.Root() + "/www";
        MakeDirectories(www);
        ChownLike(www, server.Root());
        LocalSite site;
        site.Write("index.html", "home");
        for (const std::string &file : c.files)
            site.Write(file, file);
        for (const std::string &directory : c.directories)
            MakeDirectories(site.Path(directory));
        CliProject runner(*MakeServerProject(server, site.Root(), "/www"));
        for (int run = 1; run <= 2; ++run) {
            const CliResult result = runner.Run({"-update", "-q"});
            if (c.failure) {
                EXPECT_EQ(result.exitCode, 3) << run;
                EXPECT_EQ(result.lines,
                          std::vector<std::string>{std::string("File name not allowed: /www/") +
                                                   c.failure})
                    << run;
            } else {
                EXPECT_EQ(result.exitCode, 0) << run;
                EXPECT_EQ(result.lines,
                          std::vector<std::string>{run == 1 ? "Update completed"
                                                            : "There are no changes for "
                                                              "uploading"})
                    << run;
            }
        }
        EXPECT_EQ(ReadTextFile(www + "/index.html"), "home");
        if (!c.failure) {
            for (const std::string &file : c.files)
                EXPECT_EQ(ReadTextFile(www + "/" + file), file);
            for (const std::string &directory : c.directories)
                EXPECT_TRUE(PathExists(www + "/" + directory)) << directory;
        }
    }
}

// The check looks at every name of the plan, however deep: here the only name Windows-1252
// cannot hold lies in a folder that exists on both sides, and the server-only file at the top
// is still there when the run ends.
TEST(OrdinaryServers, ANameDeepInThePlanStopsTheRunBeforeItsFirstDeletion)
{
    VsftpdServer server = VsftpdServer::Start();
    const std::string www = server.Root() + "/www";
    WriteFileAt(www + "/old.html", "old", kBaseTime);
    WriteFileAt(www + "/docs/a.html", "a", kBaseTime);
    ChownLike(www, server.Root());
    const TreeSnapshot before = ReadTree(www);
    LocalSite site;
    site.Write("docs/a.html", "a");
    site.Write("docs/日本.html", "ja");
    auto project = MakeServerProject(server, site.Root(), www);
    project->settings.encoding = ServerEncoding::WindowsDefault;
    CliProject runner(*project);

    const CliResult update = runner.Run({"-update"});
    EXPECT_EQ(update.exitCode, 3);
    EXPECT_EQ(update.lines, WithLoadingLines({"File name not allowed: " + www +
                                              "/docs/日本.html, the names on the FTP-server are "
                                              "written in Windows-1252, which cannot hold this "
                                              "name"}));
    EXPECT_EQ(update.errors, "");
    EXPECT_EQ(ReadTree(www), before);
}

// vsftpd as installed leaves dot files out of a plain LIST: a deleted local .htaccess would stay
// live on the server, every run would upload every dot file again, and a deleted local folder
// holding .htpasswd could never be removed. "LIST -a" shows them.
TEST(OrdinaryServers, HiddenFilesOnVsftpd)
{
    VsftpdServer server = VsftpdServer::Start();
    const std::string www = server.Root() + "/www";
    const std::string remote = server.Root() + "/www";
    WriteFileAt(www + "/index.html", "home", kBaseTime);
    WriteFileAt(www + "/.htaccess", "Redirect /old /new", kBaseTime);
    WriteFileAt(www + "/private/.htpasswd", "ann:x", kBaseTime);
    ChownLike(www, server.Root());
    LocalSite site;
    site.Write("index.html", "home", kBaseTime - 60);
    site.Write(".user.ini", "memory_limit=64M");
    auto project = MakeServerProject(server, site.Root(), remote);
    CliProject runner(*project);

    const CliResult update =
        ListThenUpdate(runner, {
                                   "Deleting file: " + remote + "/private/.htpasswd",
                                   "Deleting directory: " + remote + "/private",
                                   "Deleting file: " + remote + "/.htaccess",
                                   "Uploading file: " + remote + "/.user.ini",
                               });
    ASSERT_EQ(update.exitCode, 0) << server.Log();
    EXPECT_EQ(ReadTree(www), ReadTree(site.Root()));
    EXPECT_EQ(runner.Run({"-list"}).lines, kNoChanges);
}

// pure-ftpd stops a listing at its limit (-L) and still answers 226. The directory's listing is
// then an error that names the server's reply: nothing is planned from half a directory.
TEST(OrdinaryServers, ListingCutShortIsAnError)
{
    PureFtpdServer server = PureFtpdServer::Start({.listLimit = 20});
    const std::string www = server.Root() + "/www";
    for (int i = 0; i < 25; ++i)
        WriteFileAt(www + "/big/f" + std::to_string(100 + i) + ".txt", "x", kBaseTime);
    WriteFileAt(www + "/keep.txt", "keep", kBaseTime);
    ChownLike(www, server.Root());
    const TreeSnapshot before = ReadTree(www);
    LocalSite site;
    site.Write("keep.txt", "keep", kBaseTime - 60);
    MakeDirectories(site.Path("big"));
    auto project = MakeServerProject(server, site.Root(), "/www");
    CliProject runner(*project);

    for (const char *mode : {"-list", "-update"}) {
        SCOPED_TRACE(mode);
        const CliResult run = runner.Run({mode});
        EXPECT_EQ(run.exitCode, 3);
        ASSERT_EQ(run.lines.size(), 3u) << testing::PrintToString(run.lines);
        EXPECT_EQ(run.lines[2].rfind("Directory list parsing error: /www/big, 226", 0), 0u)
            << run.lines[2];
        EXPECT_NE(run.lines[2].find("truncated"), std::string::npos) << run.lines[2];
        EXPECT_EQ(ReadTree(www), before);
    }
}

// A server that allows two connections from one address, a project that asks for four: the
// connections the server refuses (421 at the greeting) are given up, the run goes on with the
// two it has and says so once.
TEST(OrdinaryServers, FewerConnectionsThanAsked)
{
    for (const ServerCase &server :
         {ServerCase{"vsftpd", [] { return StartVsftpd({.maxPerIp = 2}); }},
          ServerCase{"pure-ftpd", [] { return StartPureFtpd({.maxPerIp = 2}); }}}) {
        SCOPED_TRACE(server.name);
        const std::unique_ptr<FtpServerFixture> fixture = server.start();
        const std::string www = fixture->Root() + "/www";
        const std::string remote = ServerPathOfRoot(*fixture) + "/www";
        for (int d = 0; d < 6; ++d)
            WriteFileAt(www + "/old" + std::to_string(d) + "/x.txt", "x", kBaseTime);
        ChownLike(www, fixture->Root());
        LocalSite site;
        for (int d = 0; d < 6; ++d) {
            for (int f = 0; f < 3; ++f) {
                site.Write("dir" + std::to_string(d) + "/f" + std::to_string(f) + ".txt",
                           "content " + std::to_string(d * 10 + f));
            }
        }
        auto project = MakeServerProject(*fixture, site.Root(), remote);
        project->settings.connectionCount = 4;
        CliProject runner(*project);

        const CliResult update = runner.Run({"-update"});
        ASSERT_EQ(update.exitCode, 0) << testing::PrintToString(update.lines) << fixture->Log();
        EXPECT_EQ(update.lines.back(), "Update completed");
        EXPECT_EQ(ReadTree(www), ReadTree(site.Root()));
        EXPECT_EQ(CountOf(update.errors, "The FTP-server refused a further connection (421 "), 1u)
            << update.errors << fixture->Log();
        EXPECT_NE(update.errors.find("the run goes on with 2 connection(s)"), std::string::npos)
            << update.errors;
        EXPECT_EQ(runner.Run({"-list"}).lines, kNoChanges);
    }
}

} // namespace
} // namespace mirsand::test

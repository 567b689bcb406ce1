// What neither side can make the program do: follow a local link round in circles, block on a
// FIFO, forge output lines or commands with a line break in a name, delete through a server
// link, walk out of the server root on a hostile listing, or send data connections elsewhere.

#include "e2e/E2eSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace mirsand::test {
namespace {

bool AnyCommandMentions(const FtpServerFixture &server, const std::string &text)
{
    const std::vector<std::string> commands = server.ReceivedCommands();
    return std::any_of(commands.begin(), commands.end(), [&](const std::string &line) {
        return line.find(text) != std::string::npos;
    });
}

// Waits until the server has received a command starting with the text (the record is written
// before the command runs); false after a minute.
bool WaitForCommandStarting(const FtpServerFixture &server, const std::string &text)
{
    for (int i = 0; i < 3000; ++i) {
        const std::vector<std::string> commands = server.ReceivedCommands();
        if (std::any_of(commands.begin(), commands.end(),
                        [&](const std::string &line) { return line.rfind(text, 0) == 0; }))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Links are followed, except those that lead back to a directory on the way there; FIFOs are
// left out (links whose target is gone fail the run: UnreadableItemsTest.cpp). Nothing waits on
// the FIFO.
TEST(Safety, LocalLinksLoopsAndFifos)
{
    PyServerSite s;
    LocalSite &site = s.site;
    site.Write("good.txt", "good");
    site.Write("sub/s.txt", "s");
    ASSERT_EQ(symlink(".", site.Path("loop").c_str()), 0);
    ASSERT_EQ(symlink("..", site.Path("sub/up").c_str()), 0);
    ASSERT_EQ(symlink("good.txt", site.Path("link-to-file").c_str()), 0);
    ASSERT_EQ(mkfifo(site.Path("pipe").c_str(), 0644), 0);
    CliProject runner(*s.project);

    ListThenUpdate(runner, {
                               "Creating directory: /www/sub",
                               "Uploading file: /www/sub/s.txt",
                               "Uploading file: /www/good.txt",
                               "Uploading file: /www/link-to-file",
                           });
    EXPECT_EQ(ReadTree(s.www), (TreeSnapshot{
                                   {"good.txt", "good"},
                                   {"link-to-file", "good"},
                                   {"sub", "<dir>"},
                                   {"sub/s.txt", "s"},
                               }));
}

// A line break in a local name can neither end an output line early nor reach the server as a
// second command: the name shows with "?" in its place and its upload fails with a clear line.
TEST(Safety, LineBreakInALocalName)
{
    PyServerSite s;
    s.site.Write("bad\nDELE name.txt", "bad");
    CliProject runner(*s.project);

    const CliResult list = runner.Run({"-l"});
    ASSERT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.lines, WithLoadingLines({"Uploading file: /www/bad?DELE name.txt"}));

    const CliResult update = runner.Run({"-u"});
    EXPECT_EQ(update.exitCode, 3);
    EXPECT_EQ(update.lines, WithLoadingLines({"Uploading file: /www/bad?DELE name.txt",
                                              "File name not allowed: /www/bad?DELE name.txt"}));
    EXPECT_EQ(ReadTree(s.server.Root()), (TreeSnapshot{{"www", "<dir>"}}));
    EXPECT_FALSE(AnyCommandMentions(s.server, "DELE"));
    EXPECT_FALSE(AnyCommandMentions(s.server, "bad"));
}

// A server-only link to a directory outside the root (and one to a file) is shown by LIST; it
// is never entered, so nothing is deleted through it, and the link itself stays.
TEST(Safety, ServerLinksUnderFullMode)
{
    PyFtpOptions options;
    options.listing = "unix";
    options.feat = std::vector<std::string>{" MDTM", " SIZE", " UTF8"};
    PyServerSite s(options);
    TemporaryFolder outside("mirsand-e2e-outside");
    WriteFileAt(outside.Path() + "/precious/data.txt", "precious");
    ASSERT_EQ(symlink((outside.Path() + "/precious").c_str(), (s.www + "/linkdir").c_str()), 0);
    ASSERT_EQ(
        symlink((outside.Path() + "/precious/data.txt").c_str(), (s.www + "/linkfile").c_str()), 0);
    s.site.Write("index.html", "home");
    CliProject runner(*s.project);

    ListThenUpdate(runner, {"Uploading file: /www/index.html"});

    EXPECT_EQ(ReadTree(outside.Path()),
              (TreeSnapshot{{"precious", "<dir>"}, {"precious/data.txt", "precious"}}));
    EXPECT_TRUE(PathExists(s.www + "/linkdir"));
    EXPECT_TRUE(PathExists(s.www + "/linkfile"));
    EXPECT_FALSE(AnyCommandMentions(s.server, "linkdir"));
    EXPECT_TRUE(CommandsWithVerb(s.server, "DELE").empty());
    EXPECT_TRUE(CommandsWithVerb(s.server, "RMD").empty());
}

// A listing that names an entry outside its directory ends the run before anything changes:
// a client that took "../x" as a name would delete outside the directory it listed.
TEST(Safety, HostileListingNames)
{
    const std::vector<std::vector<std::string>> listings = {
        {"type=file;size=1;modify=20240101000000; ../x"},
        {"type=dir;modify=20240101000000; ../../up"},
        {"type=file;size=1;modify=20240101000000; a/../../x"},
    };
    for (const std::vector<std::string> &lines : listings) {
        SCOPED_TRACE(lines.front());
        PyServerSite s({.listingLinesByPath = {{"/www", lines}}});
        WriteFileAt(s.server.Root() + "/x", "sentinel");
        s.site.Write("index.html", "home");

        const CliResult result = CliProject(*s.project).Run({"-u"});
        EXPECT_EQ(result.exitCode, 3);
        // The line names the entry it could not take.
        EXPECT_EQ(result.lines,
                  WithLoadingLines({"Directory list parsing error: /www, cannot read the entry \"" +
                                    lines.front() + "\""}));
        EXPECT_EQ(ReadTree(s.server.Root()), (TreeSnapshot{{"www", "<dir>"}, {"x", "sentinel"}}));
        for (const char *verb : {"DELE", "RMD", "STOR"})
            EXPECT_TRUE(CommandsWithVerb(s.server, verb).empty()) << verb;
    }
}

// A file that appears on the local disk while an update runs, after the local tree was read,
// is not deleted from the server when its turn comes: a conflict line names it, the rest goes
// on, and the run ends with 3, since the server is then not equal to the local folder.
TEST(Safety, LocalFileAppearingDuringAnUpdateIsNotDeleted)
{
    // The first deletion waits at the server until the other file has appeared locally; with
    // one connection the second deletion starts only after it.
    PyServerSite s({.replies = {{.command = "DELE", .times = 1, .held = true}}});
    s.project->settings.connectionCount = 1;
    WriteFileAt(s.www + "/a.txt", "a");
    WriteFileAt(s.www + "/b.txt", "b");
    s.site.Write("index.html", "home");
    CliProject runner(*s.project);

    std::string first;
    std::thread localEditor([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<std::string> deletions;
        while ((deletions = CommandsWithVerb(s.server, "DELE")).empty() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!deletions.empty()) {
            first = deletions.front().substr(std::string("DELE ").size());
            s.site.Write(first.find("a.txt") != std::string::npos ? "b.txt" : "a.txt", "local");
        }
        s.server.ReleaseHeldReplies();
    });
    const CliResult update = runner.Run({"-u"});
    localEditor.join();

    ASSERT_FALSE(first.empty());
    const std::string deleted = first.find("a.txt") != std::string::npos ? "a.txt" : "b.txt";
    const std::string kept = deleted == "a.txt" ? "b.txt" : "a.txt";
    EXPECT_EQ(update.exitCode, 3);
    EXPECT_EQ(update.errors, "");
    EXPECT_EQ(update.lines,
              WithLoadingLines({"Deleting file: /www/" + deleted, "Uploading file: /www/index.html",
                                "Conflict with a local item that appeared after loading, kept on "
                                "the FTP-server: /www/" +
                                    kept,
                                "Update completed"}));
    EXPECT_EQ(ReadTree(s.www), (TreeSnapshot{{"index.html", "home"}, {kept, kept.substr(0, 1)}}));
    EXPECT_EQ(CommandsWithVerb(s.server, "DELE").size(), 1u);
}

// A PASV reply naming another address: data connections still go to the server the control
// connection reached (127.0.0.2 would refuse them: the server listens on 127.0.0.1 only).
TEST(Safety, PassiveReplyNamingAnotherAddress)
{
    PyServerSite s({.pasvAddress = "127.0.0.2"});
    s.site.Write("index.html", "home");
    s.site.Write("css/site.css", "css");

    const CliResult update = CliProject(*s.project).Run({"-u", "-q"});
    ASSERT_EQ(update.exitCode, 0);
    EXPECT_EQ(update.lines, std::vector<std::string>{"Update completed"});
    EXPECT_EQ(ReadTree(s.www),
              (TreeSnapshot{{"css", "<dir>"}, {"css/site.css", "css"}, {"index.html", "home"}}));
}

// An editor saves the file by renaming a new one over it while the file is being sent. The
// server holds its answer to the first STOR, so the program has opened the file and waits when
// the save happens; the server then receives the old bytes. That upload does not count: the
// file is sent again, and the server ends with what the editor saved.
TEST(Safety, AFileSavedWhileItIsSentIsSentAgain)
{
    PyServerSite s(PyFtpOptions{.replies = {{.command = "STOR", .times = 1, .held = true}}});
    s.site.Write("page.html", "old text");
    CliProject runner(*s.project);

    CliResult update;
    std::thread run([&] { update = runner.Run({"-u", "-q"}); });
    const bool held = WaitForCommandStarting(s.server, "STOR ");
    WriteFileAt(s.site.Path("page.html.saving"), "new text", kBaseTime + 60);
    const int renamed =
        std::rename(s.site.Path("page.html.saving").c_str(), s.site.Path("page.html").c_str());
    s.server.ReleaseHeldReplies();
    run.join();
    ASSERT_TRUE(held);
    ASSERT_EQ(renamed, 0);

    EXPECT_EQ(update.exitCode, 0);
    EXPECT_EQ(update.lines, std::vector<std::string>{"Update completed"});
    EXPECT_EQ(ReadTextFile(s.www + "/page.html"), "new text");
    EXPECT_EQ(CommandsWithVerb(s.server, "STOR").size(), 2u);
    EXPECT_EQ(runner.Run({"-l"}).lines, kNoChanges);
}

} // namespace
} // namespace mirsand::test

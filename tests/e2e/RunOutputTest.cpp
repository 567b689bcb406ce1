// What list and update runs print whatever the server root's spelling (and that they leave the
// local side alone), what a run with nothing to do prints under every key, and that every
// session a run opened is closed, however the run ends.

#include "e2e/E2eSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace mirsand::test {
namespace {

struct RootCase
{
    const char *remoteRoot;
    std::vector<std::string> steps;
};

// Every line names the full server path: the root as the server knows it, then the item's path
// below it. Deletions come first, innermost first; then creations and uploads, outermost
// first, a new directory before what goes into it.
TEST(RunOutput, FullServerPathsUnderEveryRootSpelling)
{
    const std::vector<std::string> belowWww = {
        "Deleting file: /www/old/inner.txt", "Deleting directory: /www/old",
        "Deleting file: /www/gone.txt",      "Creating directory: /www/d",
        "Uploading file: /www/d/f.txt",      "Uploading file: /www/new.txt",
    };
    const RootCase cases[] = {
        {"/www", belowWww},
        {"www", belowWww},
        {"/www/", belowWww},
        {"//www//", belowWww},
        // The server's own root: no doubled slash, and "www" is only on the server.
        {"/",
         {"Deleting file: /www/old/inner.txt", "Deleting directory: /www/old",
          "Deleting file: /www/gone.txt", "Deleting directory: /www", "Creating directory: /d",
          "Uploading file: /d/f.txt", "Uploading file: /new.txt"}},
    };
    for (const RootCase &c : cases) {
        SCOPED_TRACE(c.remoteRoot);
        PyServerSite s;
        WriteFileAt(s.www + "/old/inner.txt", "old");
        WriteFileAt(s.www + "/gone.txt", "gone");
        s.site.Write("d/f.txt", "f");
        s.site.Write("new.txt", "new");
        s.project->settings.remoteRoot = c.remoteRoot;
        CliProject runner(*s.project);
        const TreeSnapshot local = ReadTree(s.site.Root());
        const std::string projectFile = ReadTextFile(runner.ProjectPath());
        const int64_t projectTime = FileTimeOf(runner.ProjectPath());

        ListThenUpdate(runner, c.steps);
        const bool serverRoot = std::string(c.remoteRoot) == "/";
        EXPECT_EQ(ReadTree(serverRoot ? s.server.Root() : s.www), local);
        EXPECT_EQ(runner.Run({"-l"}).lines, kNoChanges);
        // The runs changed nothing on this side: not the site, not the project file.
        EXPECT_EQ(ReadTree(s.site.Root()), local);
        EXPECT_EQ(FileTimeOf(s.site.Path("new.txt")), kBaseTime);
        EXPECT_EQ(ReadTextFile(runner.ProjectPath()), projectFile);
        EXPECT_EQ(FileTimeOf(runner.ProjectPath()), projectTime);
    }
}

// A run with nothing to do says so under every key, exits with 0 and sends no changing command.
TEST(RunOutput, NothingToDoUnderEveryKey)
{
    PyServerSite s;
    WriteFileAt(s.www + "/same.txt", "same");
    WriteFileAt(s.www + "/sub/also.txt", "also");
    s.site.Write("same.txt", "same");
    s.site.Write("sub/also.txt", "also");
    CliProject runner(*s.project);

    const std::vector<std::string> quiet{"There are no changes for uploading"};
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        {{"-l"}, kNoChanges},           {{"-u"}, kNoChanges},     {{"-L"}, kNoChanges},
        {{"/Update"}, kNoChanges},      {{"-l", "-q"}, quiet},    {{"-u", "-q"}, quiet},
        {{"/quiet", "/update"}, quiet}, {{"-q", "-list"}, quiet},
    };
    for (const auto &[arguments, expected] : cases) {
        SCOPED_TRACE(arguments.front());
        const CliResult result = runner.Run(arguments);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.lines, expected);
        EXPECT_EQ(result.errors, "");
    }
    EXPECT_EQ(StepsOnServer(s.server), std::vector<std::string>{});
}

struct EndingCase
{
    const char *name;
    PyFtpOptions options;
    const char *remoteRoot;
    std::vector<std::string> arguments;
    int exitCode;
};

// Every connection that logged in says goodbye (QUIT as its last command) when the run ends,
// whether it succeeded or stopped at a failure, with several connections at work.
TEST(RunOutput, EverySessionEndsWithQuit)
{
    const EndingCase cases[] = {
        {"list", {}, "/www", {"-l"}, 0},
        {"update", {}, "/www", {"-u"}, 0},
        {"refused root", {}, "/nope", {"-u"}, 3},
        {"refused upload",
         {.replies = {{.command = "STOR", .reply = {"553 Not allowed."}, .skip = 3}}},
         "/www",
         {"-u"},
         3},
    };
    for (const EndingCase &c : cases) {
        SCOPED_TRACE(c.name);
        PyServerSite s(c.options);
        for (int i = 0; i < 12; ++i)
            s.site.Write("dir" + std::to_string(i % 3) + "/file" + std::to_string(i), "content");
        s.project->settings.remoteRoot = c.remoteRoot;
        s.project->settings.connectionCount = 4;
        const CliResult result = CliProject(*s.project).Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);

        std::map<int, std::vector<std::string>> sessions;
        for (const ReceivedCommand &command : s.server.ReceivedCommandRecord())
            sessions[command.connection].push_back(command.line);
        ASSERT_FALSE(sessions.empty());
        for (const auto &[connection, lines] : sessions) {
            SCOPED_TRACE("connection " + std::to_string(connection));
            EXPECT_EQ(lines.back(), "QUIT");
        }
    }
}

} // namespace
} // namespace mirsand::test

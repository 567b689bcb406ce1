// How list and update runs end when something is wrong: each failure prints one line and gives
// exit code 3, and nothing on the server changes.

#include "e2e/E2eSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace mirsand::test {
namespace {

struct ProjectFileCase
{
    const char *name;
    const char *content; // nullptr: no file at all
    const char *expected;
};

// A project file that cannot be used ends the run before anything else; the name in the
// message is the one typed on the command line.
TEST(RunFailures, ProjectFileLines)
{
    const ProjectFileCase cases[] = {
        {"missing.mirsand", nullptr, "File \"missing.mirsand\" read error"},
        {"broken.mirsand", "<Mirsand version=\"1.3\"", "File \"broken.mirsand\" read error"},
        {"other-root.mirsand", "<Project version=\"1.3\" compatible=\"1.3\" program=\"1.6.0\"/>",
         "File \"other-root.mirsand\" parse error"},
        {"no-compatible.mirsand", "<Mirsand version=\"1.3\" program=\"1.6.0\"/>",
         "File \"no-compatible.mirsand\" parse error"},
        // A newer file that says older readers may read it is still refused: the console asks
        // nobody.
        {"newer.mirsand", "<Mirsand version=\"1.4\" compatible=\"1.3\" program=\"2.1.3\"/>",
         "The project file was created in a newer version (2.1.3) of the program and cannot "
         "be open"},
        {"much-newer.mirsand", "<Mirsand version=\"2.0\" compatible=\"2.0\" program=\"2.0.0.7\"/>",
         "The project file was created in a newer version (2.0.0) of the program and cannot "
         "be open"},
    };
    TemporaryFolder folder("mirsand-e2e-files");
    const CliProject runner(*MakeProject()); // only for its environment
    for (const ProjectFileCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.content)
            WriteTextFile(folder.Path() + "/" + c.name, c.content);
        for (const char *key : {"-list", "/u"}) {
            // Relative to the current folder, exactly as typed.
            const std::string cwd = std::filesystem::current_path();
            std::filesystem::current_path(folder.Path());
            const CliResult result = runner.RunRaw({c.name, key});
            std::filesystem::current_path(cwd);
            EXPECT_EQ(result.exitCode, 3);
            EXPECT_EQ(result.lines, std::vector<std::string>{c.expected});
            EXPECT_EQ(result.errors, "");
        }
    }
}

TEST(RunFailures, LocalSideLines)
{
    auto project = MakeProject();
    project->settings.hostName = "127.0.0.1";
    CliProject runner(*project);

    // No local root: nothing is loaded, not even the heading.
    CliResult result = runner.Run({"-l"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.lines, std::vector<std::string>{"Local directory path is not defined"});

    // A local root that does not exist, with and without -q.
    TemporaryFolder folder("mirsand-e2e-local");
    project->settings.localRoot = folder.Path() + "/gone";
    runner.Save(*project);
    result = runner.Run({"-u"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.lines, (std::vector<std::string>{"Loading local directories...",
                                                      "No access directory: " + folder.Path() +
                                                          "/gone, No such file or directory"}));
    result = runner.Run({"-u", "-q"});
    EXPECT_EQ(result.lines, std::vector<std::string>{"No access directory: " + folder.Path() +
                                                     "/gone, No such file or directory"});

    // A folder below the root that cannot be read names that folder.
    project->settings.localRoot = folder.Path();
    runner.Save(*project);
    MakeDirectories(folder.Path() + "/locked");
    ASSERT_EQ(chmod((folder.Path() + "/locked").c_str(), 0), 0);
    if (access((folder.Path() + "/locked/.").c_str(), R_OK) != 0) { // root reads everything
        result = runner.Run({"-l", "-q"});
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_EQ(result.lines, std::vector<std::string>{"No access directory: " + folder.Path() +
                                                         "/locked, Permission denied"});
    }
    chmod((folder.Path() + "/locked").c_str(), 0755);

    // No server: the local side loads, then the run ends.
    project->settings.hostName.clear();
    runner.Save(*project);
    result = runner.Run({"-l"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.lines, (std::vector<std::string>{"Loading local directories...",
                                                      "FTP server is not defined"}));

    // A server named by an IPv6 address: said so, in the same place (the program speaks IPv4).
    project->settings.hostName = "::1";
    runner.Save(*project);
    result = runner.Run({"-l"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.lines,
              (std::vector<std::string>{"Loading local directories...",
                                        "FTP server \"::1\" is an IPv6 address: IPv6 is not "
                                        "supported, give its IPv4 address or a host name"}));
    EXPECT_EQ(result.errors, "");
}

struct ServerFailureCase
{
    const char *name;
    void (*change)(Project &project);
    const char *expected;
};

// A refused login and a port nobody listens on: the failures of the first steps of a run.
const ServerFailureCase kWrongPassword = {
    "wrong password", [](Project &p) { p.settings.password = "not the password"; },
    "FTP-server user name or password is incorrect: 530 Authentication failed."};
const ServerFailureCase kClosedPort = {"closed port",
                                       [](Project &p) {
                                           p.settings.port =
                                               static_cast<uint32_t>(FreeLoopbackPort());
                                           p.settings.reconnectionCount = 1;
                                       },
                                       "FTP-server connection error: Connection refused"};

// Failures while opening the server or listing its tree: the task error's text, with the
// detail where the table keeps one, then the server's reply that refused (when one did).
TEST(RunFailures, ServerSideLines)
{
    PyServerSite s;
    s.site.Write("index.html", "hello");

    const ServerFailureCase cases[] = {
        kWrongPassword,
        kClosedPort,
        {"refused root", [](Project &p) { p.settings.remoteRoot = "/nope"; },
         "The root directory is not accessed: 550 No such file or directory."},
        {"explicit TLS refused", [](Project &p) { p.settings.encryption = Encryption::Explicit; },
         "Secure connection error: 500 Command \"AUTH\" not understood."},
    };
    for (const ServerFailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        Project project = *s.project;
        c.change(project);
        CliProject runner(project);
        CliResult result = runner.Run({"-l"});
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_EQ(result.lines, WithLoadingLines({c.expected}));
        result = runner.Run({"-update", "-quiet"});
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_EQ(result.lines, std::vector<std::string>{c.expected});
        EXPECT_EQ(result.errors, "");
    }
    EXPECT_EQ(ReadTree(s.server.Root()), (TreeSnapshot{{"www", "<dir>"}}));
    EXPECT_TRUE(CommandsWithVerb(s.server, "STOR").empty());
}

// The server side loads while the local tree is walked. When the walk fails, the run prints
// the local error alone and ends at once: the server side is stopped wherever it is (waiting for
// a greeting, pausing before a retry, logged in) and prints nothing.
TEST(RunFailures, LocalFailureStopsTheServerSide)
{
    PyServerSite reachable;
    PyServerSite silent({.greetingDelaySeconds = 60});
    struct Case
    {
        const char *name;
        std::shared_ptr<Project> project;
        void (*change)(Project &project);
    };
    const Case cases[] = {
        {"reachable server", reachable.project, [](Project &) {}},
        {"greeting delayed past the run", silent.project,
         [](Project &p) { p.settings.answerTimeout = 120; }},
        {"closed port, long pauses between tries", reachable.project,
         [](Project &p) {
             p.settings.port = static_cast<uint32_t>(FreeLoopbackPort());
             p.settings.reconnectionCount = 5;
             p.settings.reconnectionTimeout = 20;
         }},
    };
    TemporaryFolder folder("mirsand-e2e-local");
    const std::string gone = folder.Path() + "/gone";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Project project = *c.project;
        project.settings.localRoot = gone;
        c.change(project);
        const CliProject runner(project);
        for (const bool quiet : {false, true}) {
            const auto start = std::chrono::steady_clock::now();
            const CliResult result = runner.Run(quiet ? std::vector<std::string>{"-u", "-q"}
                                                      : std::vector<std::string>{"-l"});
            const auto elapsed = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(result.exitCode, 3);
            std::vector<std::string> expected{"No access directory: " + gone +
                                              ", No such file or directory"};
            if (!quiet)
                expected.insert(expected.begin(), "Loading local directories...");
            EXPECT_EQ(result.lines, expected);
            EXPECT_EQ(result.errors, "");
            // Waiting for the server would take the greeting's 60 s or a 20 s pause at least;
            // a stop still lets a reply that is due a few seconds.
            EXPECT_LT(elapsed, std::chrono::seconds(15));
        }
    }
    EXPECT_TRUE(CommandsWithVerb(reachable.server, "STOR").empty());
    EXPECT_EQ(ReadTree(reachable.server.Root()), (TreeSnapshot{{"www", "<dir>"}}));
}

// A server side that fails while the local tree is still being walked (a tree of some thousand
// entries against a refused login or connection) is reported only after the walk, below
// "Loading FTP directories...", as when the server came second.
TEST(RunFailures, ServerFailureWaitsForTheLocalWalk)
{
    PyServerSite s;
    for (int d = 0; d < 100; ++d)
        for (int f = 0; f < 20; ++f)
            s.site.Write("d" + std::to_string(d) + "/f" + std::to_string(f), "");

    const ServerFailureCase cases[] = {
        kWrongPassword,
        kClosedPort,
    };
    for (const ServerFailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        Project project = *s.project;
        c.change(project);
        const CliResult result = CliProject(project).Run({"-u"});
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_EQ(result.lines, WithLoadingLines({c.expected}));
        EXPECT_EQ(result.errors, "");
    }
    EXPECT_TRUE(CommandsWithVerb(s.server, "STOR").empty());
}

// A DELE the server refuses stops the update with the file's server path and the server's
// reply; nothing is created or uploaded after it, since every deletion comes first.
TEST(RunFailures, RefusedDeletionStopsTheUpdate)
{
    PyServerSite s({.replies = {{.command = "DELE", .reply = {"550 Permission denied."}}}});
    WriteFileAt(s.www + "/old.txt", "old");
    s.site.Write("new.txt", "new");

    const CliResult result = CliProject(*s.project).Run({"-u"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.lines, WithLoadingLines({"Deleting file: /www/old.txt",
                                              "File is not accessed: /www/old.txt, 550 "
                                              "Permission denied."}));
    EXPECT_EQ(ReadTree(s.www), (TreeSnapshot{{"old.txt", "old"}}));
    EXPECT_TRUE(CommandsWithVerb(s.server, "STOR").empty());
}

} // namespace
} // namespace mirsand::test

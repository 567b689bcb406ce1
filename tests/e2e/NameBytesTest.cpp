// Local names that are not valid UTF-8 in a UTF-8 session: sent byte for byte, listed back byte
// for byte, so the next run sees the same file and has nothing to do. Output shows "?" for each
// byte that is not printable UTF-8. And names in a Windows-1252 project on a server that switches
// to UTF-8 only after the login: every connection speaks UTF-8 before it names anything.

#include "e2e/E2eSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace mirsand::test {
namespace {

TEST(NameBytes, NamesThatAreNotUtf8Converge)
{
    // A server that keeps the bytes of names as they are (pyftpdlib on its own replaces them).
    PyServerSite s({.nameBytes = true});
    s.site.Write("caf\xE9.txt", "latin-1 name");
    s.site.Write("d\xFF/in.txt", "in a directory with a bad byte");
    s.site.Write("ok-\xC3\xA9.txt", "valid UTF-8");
    CliProject runner(*s.project);

    ListThenUpdate(runner, {
                               "Creating directory: /www/d?",
                               "Uploading file: /www/d?/in.txt",
                               "Uploading file: /www/caf?.txt",
                               "Uploading file: /www/ok-\xC3\xA9.txt",
                           });
    // The server's disk holds the exact bytes.
    EXPECT_EQ(ReadTree(s.www), (TreeSnapshot{
                                   {"caf\xE9.txt", "latin-1 name"},
                                   {"d\xFF", "<dir>"},
                                   {"d\xFF/in.txt", "in a directory with a bad byte"},
                                   {"ok-\xC3\xA9.txt", "valid UTF-8"},
                               }));

    // The second run compares byte for byte and finds nothing to do, in both modes.
    EXPECT_EQ(runner.Run({"-l"}).lines, kNoChanges);
    const CliResult update = runner.Run({"-u"});
    EXPECT_EQ(update.exitCode, 0);
    EXPECT_EQ(update.lines, kNoChanges);
    EXPECT_EQ(update.errors, "");

    // A change to the file is an update of that same file, not a deletion and a new upload.
    s.site.Write("caf\xE9.txt", "changed", kBaseTime + 3600);
    ListThenUpdate(runner, {"Uploading file: /www/caf?.txt"});
    EXPECT_EQ(ReadTree(s.www).at("caf\xE9.txt"), "changed");
    EXPECT_TRUE(CommandsWithVerb(s.server, "DELE").empty());
}

// Lets the server's held replies go once it has received `count` command lines that begin with
// one of `prefixes` (from the record's entry `from` on): each of them is held on a connection of
// its own, so the run had that many connections at work at once.
class ReleaseWhenHeld
{
public:
    ReleaseWhenHeld(const PyFtpServer &server, std::vector<std::string> prefixes, size_t count)
        : from_(server.ReceivedCommands().size())
        , thread_([&server, prefixes = std::move(prefixes), count, this] {
            const size_t from = from_;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!stop_ && std::chrono::steady_clock::now() < deadline) {
                const std::vector<std::string> lines = server.ReceivedCommands();
                const auto held =
                    std::count_if(lines.begin() + static_cast<long>(std::min(from, lines.size())),
                                  lines.end(), [&](const std::string &line) {
                                      return std::any_of(prefixes.begin(), prefixes.end(),
                                                         [&](const std::string &p) {
                                                             return line.rfind(p, 0) == 0;
                                                         });
                                  });
                if (static_cast<size_t>(held) >= count) {
                    reached_ = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            server.ReleaseHeldReplies();
        })
    {}
    ~ReleaseWhenHeld()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    ReleaseWhenHeld(const ReleaseWhenHeld &) = delete;
    ReleaseWhenHeld &operator=(const ReleaseWhenHeld &) = delete;

    // Waits for the release; whether all `count` lines had arrived by then.
    bool Reached()
    {
        if (thread_.joinable())
            thread_.join();
        return reached_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> reached_{false};
    size_t from_; // the record's length when made: lines before it do not count
    std::thread thread_;
};

// pyftpdlib answers OPTS UTF8 ON with 530 before the login. A new project starts in
// Windows-1252; with three connections at work at once, every one of them must upload and list
// in UTF-8, or the next run reads other names and deletes the real files under them.
TEST(NameBytes, EveryConnectionSwitchesToUtf8BeforeNamingAnything)
{
    const std::string n = "x-\xC3\xB1.txt"; // "x-ñ.txt"
    // Three uploads, then three listings of the directories, each held until all three are in.
    PyServerSite s({.replies = {
                        {.command = "STOR", .times = 3, .held = true},
                        {.command = "MLSD", .argument = "/www/a", .times = 1, .held = true},
                        {.command = "MLSD", .argument = "/www/b", .times = 1, .held = true},
                        {.command = "MLSD", .argument = "/www/c", .times = 1, .held = true},
                    }});
    s.project->settings.encoding = ServerEncoding::WindowsDefault;
    s.project->settings.connectionCount = 3;
    for (const char *directory : {"a", "b", "c"})
        s.site.Write(std::string(directory) + "/" + n, directory);
    CliProject runner(*s.project);

    ASSERT_EQ(runner.Run({"-list"}).lines, WithLoadingLines({
                                               "Creating directory: /www/a",
                                               "Uploading file: /www/a/" + n,
                                               "Creating directory: /www/b",
                                               "Uploading file: /www/b/" + n,
                                               "Creating directory: /www/c",
                                               "Uploading file: /www/c/" + n,
                                           }));
    {
        ReleaseWhenHeld release(s.server, {"STOR "}, 3);
        const CliResult update = runner.Run({"-update"});
        EXPECT_TRUE(release.Reached()) << "the uploads did not run on three connections at once";
        EXPECT_EQ(update.exitCode, 0);
        EXPECT_EQ(update.errors, "");
    }
    EXPECT_EQ(ReadTree(s.www), (TreeSnapshot{
                                   {"a", "<dir>"},
                                   {"a/" + n, "a"},
                                   {"b", "<dir>"},
                                   {"b/" + n, "b"},
                                   {"c", "<dir>"},
                                   {"c/" + n, "c"},
                               }));

    // The next run lists the three directories on three connections at once, and finds nothing
    // to do.
    s.server.HoldRepliesAgain();
    {
        ReleaseWhenHeld release(s.server, {"MLSD /www/a", "MLSD /www/b", "MLSD /www/c"}, 3);
        EXPECT_EQ(runner.Run({"-list"}).lines, kNoChanges);
        EXPECT_TRUE(release.Reached()) << "the listings did not run on three connections at once";
    }
    const CliResult update = runner.Run({"-update"});
    EXPECT_EQ(update.exitCode, 0);
    EXPECT_EQ(update.lines, kNoChanges);
    EXPECT_TRUE(CommandsWithVerb(s.server, "DELE").empty());
    EXPECT_EQ(ReadTree(s.www).size(), 6u);
}

} // namespace
} // namespace mirsand::test

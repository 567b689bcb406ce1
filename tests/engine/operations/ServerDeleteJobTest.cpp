// The directory delete job on the engine's fake server: its order with one connection is that
// of a walk over the whole tree repeated after every finished task, its rules hold with many
// connections, and a failure stops it before anything above the failed item is removed.

#include "engine/operations/ServerDeleteJob.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/upload/FakeServer.h"
#include "ftp/ProgressObserver.h"
#include "support/TaskErrorOf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>

namespace mirsand::test {
namespace {

using ::testing::ElementsAre;

constexpr const char *kRoot = "/www";

// A directory "d" below the project root, on the fake server and in a loaded tree, from paths
// below d ("a/" a directory, "a/f" a file).
struct DeleteSite
{
    explicit DeleteSite(const std::vector<std::string> &paths)
    {
        server.AddDirectory(kRoot);
        server.AddDirectory(std::string(kRoot) + "/d");
        d = AddSubdirectory(projectRoot, "d");
        d->listed = true;
        for (const std::string &path : paths) {
            const bool directory = path.back() == '/';
            const std::string relative = directory ? path.substr(0, path.size() - 1) : path;
            const size_t slash = relative.rfind('/');
            const auto parent =
                slash == std::string::npos ? d : nodes.at(relative.substr(0, slash));
            const std::string name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
            const std::string full = std::string(kRoot) + "/d/" + relative;
            if (directory) {
                server.AddDirectory(full);
                nodes[relative] = AddSubdirectory(parent, name);
                nodes[relative]->listed = true;
            } else {
                server.AddFile(full, "x", 1);
                AddFile(parent, name);
            }
        }
    }

    // The changing commands the server received, "VERB path" below d.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> lines;
        for (const ServerCommand &command : server.Commands())
            lines.push_back(command.verb + " " +
                            command.path.substr(std::string(kRoot).size() + 1));
        return lines;
    }

    void Run(size_t slots, ProgressObserver *observer = nullptr)
    {
        auto source = std::make_shared<FakeConnectionSource>(slots, [this](Task &task, size_t) {
            dynamic_cast<DeleteJobTask &>(task).ExecuteOn(server);
        });
        ServerDeleteJob job(source, kRoot, CollectSubtree(d), observer);
        job.Run();
    }

    FakeServer server;
    std::shared_ptr<ServerDirectoryNode> projectRoot = MakeServerDirectoryNode();
    std::shared_ptr<ServerDirectoryNode> d;
    std::map<std::string, std::shared_ptr<ServerDirectoryNode>> nodes;
};

// The order of one connection as a walk over the whole tree after every finished task makes
// it: the queue runs in push order, each task finishes before the next starts.
std::vector<std::string> ReferenceOrder(const std::shared_ptr<ServerDirectoryNode> &top)
{
    std::map<const void *, int> state;
    std::deque<std::pair<const void *, std::string>> queue;
    const std::function<bool(const ServerDirectoryNode &, const std::string &)> walk =
        [&](const ServerDirectoryNode &directory, const std::string &path) {
            bool pending = false;
            for (const auto &child : directory.subdirectories) {
                if (walk(*child, path + "/" + child->name))
                    pending = true;
            }
            for (const auto &file : directory.files) {
                int &fileState = state[file.get()];
                if (fileState != 2)
                    pending = true;
                if (fileState == 0) {
                    fileState = 1;
                    queue.emplace_back(file.get(), "DELE " + path + "/" + file->name);
                }
            }
            if (pending)
                return true;
            int &own = state[&directory];
            if (own == 2)
                return false;
            if (own == 0) {
                own = 1;
                queue.emplace_back(&directory, "RMD " + path);
            }
            return true;
        };
    std::vector<std::string> order;
    walk(*top, top->name);
    while (!queue.empty()) {
        const auto [item, command] = queue.front();
        queue.pop_front();
        order.push_back(command);
        state[item] = 2;
        walk(*top, top->name);
    }
    return order;
}

// Directories up to three deep, each with up to three files and three subdirectories.
std::vector<std::string> RandomTree(uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> paths;
    const std::function<void(const std::string &, int)> fill = [&](const std::string &prefix,
                                                                   int depth) {
        for (unsigned i = random() % 4; i != 0; --i)
            paths.push_back(prefix + "f" + std::to_string(i));
        if (depth == 3)
            return;
        for (unsigned i = random() % 4; i != 0; --i) {
            const std::string directory = prefix + "s" + std::to_string(i);
            paths.push_back(directory + "/");
            fill(directory + "/", depth + 1);
        }
    };
    fill("", 0);
    return paths;
}

TEST(ServerDeleteJobTest, OneConnectionDeletesInTheOrderOfARepeatedWalk)
{
    DeleteSite site({"a/", "a/aa/", "a/aa/x", "a/a1", "a/a2", "b/", "f1", "f2"});
    site.Run(1);
    EXPECT_THAT(site.Commands(),
                ElementsAre("DELE d/a/aa/x", "DELE d/a/a1", "DELE d/a/a2", "RMD d/b", "DELE d/f1",
                            "DELE d/f2", "RMD d/a/aa", "RMD d/a", "RMD d"));
    EXPECT_EQ(site.Commands(), ReferenceOrder(site.d));
    EXPECT_FALSE(site.server.Exists("/www/d"));
}

TEST(ServerDeleteJobTest, OneConnectionOrderMatchesTheWalkOnManyTrees)
{
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        DeleteSite site(RandomTree(seed));
        site.Run(1);
        EXPECT_EQ(site.Commands(), ReferenceOrder(site.d));
        EXPECT_THAT(site.server.Tree("/www"), ElementsAre());
    }
}

TEST(ServerDeleteJobTest, ManyConnectionsKeepTheOrderRules)
{
    for (uint32_t seed = 100; seed < 120; ++seed) {
        SCOPED_TRACE(seed);
        DeleteSite site(RandomTree(seed));
        site.server.SetJitter(true);
        site.Run(10);
        const std::vector<ServerCommand> commands = site.server.Commands();
        EXPECT_EQ(commands.size(), ReferenceOrder(site.d).size());
        // A directory is removed only after everything below it has gone; the root last.
        for (const ServerCommand &removal : commands) {
            if (removal.verb != "RMD")
                continue;
            for (const ServerCommand &other : commands) {
                if (other.path.rfind(removal.path + "/", 0) == 0) {
                    EXPECT_LT(other.end, removal.begin) << other.path << " / " << removal.path;
                }
            }
        }
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back().verb + " " + commands.back().path, "RMD /www/d");
        EXPECT_THAT(site.server.Tree("/www"), ElementsAre());
    }
}

TEST(ServerDeleteJobTest, FailureStopsBeforeAnythingAboveItIsRemoved)
{
    DeleteSite site({"a/", "a/aa/", "a/aa/x", "a/a1", "b/", "f1"});
    site.server.Fail("DELE", "/www/d/a/aa/x", kSessionFileNotAccessed);
    std::string detail;
    EXPECT_EQ(TaskErrorOf([&] { site.Run(1); }, &detail), kTaskErrorFileNotAccessed);
    EXPECT_EQ(detail, "/www/d/a/aa/x");
    for (const std::string &command : site.Commands()) {
        EXPECT_NE(command, "RMD d/a/aa");
        EXPECT_NE(command, "RMD d/a");
        EXPECT_NE(command, "RMD d");
    }
    EXPECT_TRUE(site.server.Exists("/www/d/a/aa/x"));
}

TEST(ServerDeleteJobTest, LinksAreNeverSentACommand)
{
    DeleteSite site({"f"});
    // The loaded tree keeps a link as a directory node; on the server it stays in the way.
    const auto link = AddSubdirectory(site.d, "link");
    link->isLink = true;
    site.server.AddDirectory("/www/d/link");
    std::string detail;
    EXPECT_EQ(TaskErrorOf([&] { site.Run(1); }, &detail), kTaskErrorDirectoryNotAccessed);
    EXPECT_EQ(detail, "/www/d");
    EXPECT_THAT(site.Commands(), ElementsAre("DELE d/f", "RMD d"));
}

TEST(ServerDeleteJobTest, StepsAreDeletionsWithTheFullPath)
{
    class Steps : public ProgressObserver
    {
    public:
        void OnStepBegin(const ProgressStep &step) override
        {
            lines.push_back("begin " + std::to_string(uint32_t(step.kind)) + " " + step.text);
        }
        void OnStepProgress(const ProgressStep &) override {}
        void OnStepEnd(const ProgressStep &step) override
        {
            lines.push_back("end " + std::to_string(uint32_t(step.kind)) + " " + step.text);
        }
        std::vector<std::string> lines;
    } steps;
    DeleteSite site({"f"});
    site.Run(1, &steps);
    EXPECT_THAT(steps.lines, ElementsAre("begin 8 /www/d/f", "end 8 /www/d/f", "begin 8 /www/d",
                                         "end 8 /www/d"));
}

} // namespace
} // namespace mirsand::test

// The upload job on fake connections to the fake server: the order of its commands, the first
// failure, copied file times, and the windowed program's final check.

#include "engine/upload/UploadJob.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/upload/UploadOrder.h"
#include "engine/upload/UploadScenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>

namespace mirsand {
namespace {

using test::At;
using test::DescribeServerTree;
using test::FindPlanItem;
using test::OrderingViolations;
using test::UploadScenario;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// Deletions (a file, a server-only directory with a subdirectory), changed and new files, and
// new directories one inside the other.
void MixedChanges(UploadScenario &scenario)
{
    scenario.LocalDirectory("fresh");
    scenario.LocalFile("fresh/a", "a");
    scenario.LocalDirectory("fresh/inner");
    scenario.LocalFile("fresh/inner/b", "b");
    scenario.BothDirectories("keep");
    scenario.LocalFile("keep/changed", "changed");
    scenario.ServerFile("keep/changed", "old");
    scenario.LocalFile("keep/new", "new");
    scenario.BothFiles("keep/same", "same");
    scenario.ServerFile("keep/stale", "stale");
    scenario.LocalFile("top.txt", "top");
    scenario.ServerDirectory("old");
    scenario.ServerFile("old/x", "x");
    scenario.ServerDirectory("old/deep");
    scenario.ServerFile("old/deep/y", "y");
    scenario.ServerFile("gone.txt", "gone");
}

// Another client removes the mixed plan's directory "keep" with what is in it by then.
void RemoveKeep(test::FakeServer &server)
{
    for (const char *file : {"changed", "new", "same"})
        server.Remove(std::string("/site/keep/") + file);
    server.Remove("/site/keep");
}

// The commands of the mixed plan over one connection: every deletion first, deepest first and
// each directory after its contents; then creations and uploads in tree order, the inside of a
// new directory once its MKD has finished.
const std::vector<std::string> kMixedOrder = {
    "DELE /site/keep/stale",    "DELE /site/old/deep/y",   "DELE /site/old/x",
    "DELE /site/gone.txt",      "RMD /site/old/deep",      "RMD /site/old",
    "MKD /site/fresh",          "STOR /site/keep/changed", "STOR /site/keep/new",
    "STOR /site/top.txt",       "MKD /site/fresh/inner",   "STOR /site/fresh/a",
    "STOR /site/fresh/inner/b",
};

TEST(UploadJobTest, OneConnectionRunsDeletionsThenCreationsInPlanOrder)
{
    UploadScenario scenario;
    MixedChanges(scenario);
    ASSERT_TRUE(scenario.Plan());
    ASSERT_EQ(scenario.Run(1, false), -1);

    EXPECT_THAT(scenario.server.CommandLines(), ElementsAreArray(kMixedOrder));
    EXPECT_EQ(scenario.server.Tree("/site"), scenario.LocalTree());
    // The console's job keeps no server tree: nothing is listed or completed.
    EXPECT_THAT(scenario.completedTimes, IsEmpty());
}

TEST(UploadJobTest, WindowedJobListsEachDirectoryOnceItsTasksHaveFinished)
{
    UploadScenario scenario;
    MixedChanges(scenario);
    scenario.BothDirectories("quiet"); // nothing to do there: not listed again
    scenario.BothFiles("quiet/q", "q");
    ASSERT_TRUE(scenario.Plan());
    // The window shows the server tree while the job runs: Run leaves it as it was, and only
    // AdoptServerTree, on the window's thread, takes the listings over.
    const std::vector<std::string> before = DescribeServerTree(*scenario.serverTree);
    std::vector<std::string> afterRun;
    scenario.beforeAdoption = [&] { afterRun = DescribeServerTree(*scenario.serverTree); };
    ASSERT_EQ(scenario.Run(1, true), -1);
    EXPECT_EQ(afterRun, before);

    EXPECT_THAT(scenario.server.CommandLines(),
                ElementsAre("DELE /site/keep/stale", "DELE /site/old/deep/y", "DELE /site/old/x",
                            "DELE /site/gone.txt", "RMD /site/old/deep", "RMD /site/old",
                            "MKD /site/fresh", "STOR /site/keep/changed", "STOR /site/keep/new",
                            "STOR /site/top.txt", "MKD /site/fresh/inner", "STOR /site/fresh/a",
                            "MLSD /site/keep", "MLSD /site", "STOR /site/fresh/inner/b",
                            "MLSD /site/fresh", "MLSD /site/fresh/inner"));
    // The server tree now holds what the server holds, and its times were completed once, over
    // the job's own nodes: one for each directory listed again ("keep" and the root), standing
    // for it and holding only what is fresh there: the files of its listing and, in the root,
    // the new directory "fresh".
    EXPECT_EQ(DescribeServerTree(*scenario.serverTree), test::DescribeServer(scenario.server));
    ASSERT_EQ(scenario.completedTimes.size(), 1u);
    std::vector<std::string> holders;
    for (const std::shared_ptr<ServerDirectoryNode> &holder : scenario.completedTimes[0]) {
        EXPECT_NE(holder, scenario.serverTree);
        for (const auto &shown : scenario.serverTree->subdirectories)
            EXPECT_NE(holder, shown);
        holders.push_back(holder->name + ":" + std::to_string(holder->subdirectories.size()) + "/" +
                          std::to_string(holder->files.size()));
    }
    EXPECT_THAT(holders, UnorderedElementsAre(":1/1", "keep:0/3"));
}

TEST(UploadJobTest, SeveralConnectionsKeepTheOrderingRules)
{
    for (const bool windowed : {false, true}) {
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(testing::Message()
                         << (windowed ? "windowed" : "console") << " round " << round);
            UploadScenario scenario;
            MixedChanges(scenario);
            scenario.server.SetJitter(true);
            ASSERT_TRUE(scenario.Plan());
            ASSERT_EQ(scenario.Run(4, windowed), -1);

            EXPECT_THAT(OrderingViolations(scenario.server.Commands()), IsEmpty());
            EXPECT_EQ(scenario.server.Tree("/site"), scenario.LocalTree());
            std::vector<std::string> stores;
            for (const std::string &line : scenario.server.CommandLines()) {
                if (line.rfind("STOR", 0) == 0 || line.rfind("MKD", 0) == 0 ||
                    line.rfind("DELE", 0) == 0 || line.rfind("RMD", 0) == 0)
                    stores.push_back(line);
            }
            std::vector<std::string> expected = kMixedOrder;
            std::sort(expected.begin(), expected.end());
            std::sort(stores.begin(), stores.end());
            EXPECT_EQ(stores, expected); // each item exactly once
        }
    }
}

TEST(UploadJobTest, EmptyPlanSendsNothing)
{
    UploadScenario scenario;
    scenario.BothFiles("same", "same");
    ASSERT_FALSE(scenario.Plan());
    EXPECT_EQ(scenario.Run(2, true), -1);
    EXPECT_THAT(scenario.server.CommandLines(), IsEmpty());
}

TEST(UploadJobTest, NewDirectoryLeftOutIsNeitherMadeNorEntered)
{
    for (const bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "windowed" : "console");
        UploadScenario scenario;
        MixedChanges(scenario);
        ASSERT_TRUE(scenario.Plan());
        // Left out by itself: its contents still take part, yet nothing is put inside.
        FindPlanItem(scenario.plan, "fresh")->included = false;
        ASSERT_EQ(scenario.Run(1, windowed), -1);

        for (const std::string &line : scenario.server.CommandLines())
            EXPECT_EQ(line.find("/site/fresh"), std::string::npos) << line;
        EXPECT_FALSE(scenario.server.Exists("/site/fresh"));
        EXPECT_TRUE(scenario.server.Exists("/site/top.txt"));
    }
}

TEST(UploadJobTest, FirstFailureStopsTheRunWithItsDetail)
{
    struct Case
    {
        const char *name;
        const char *verb; // the command that fails; nullptr: a local file is gone
        const char *path; // its server path, or the local file's relative path
        SessionErrorCode session;
        uint32_t task;
        const char *lastCommand; // the last command the server receives
    };
    const Case cases[] = {
        {"deletion refused", "DELE", "/site/old/x", kSessionFileNotAccessed,
         kTaskErrorFileNotAccessed, "DELE /site/old/x"},
        {"directory not removable", "RMD", "/site/old/deep", kSessionDirectoryNotAccessed,
         kTaskErrorDirectoryNotAccessed, "RMD /site/old/deep"},
        {"directory not made", "MKD", "/site/fresh", kSessionFileNameNotAllowed,
         kTaskErrorFileNameNotAllowed, "MKD /site/fresh"},
        {"upload refused", "STOR", "/site/keep/changed", kSessionFileNotAccessed,
         kTaskErrorFileNotAccessed, "STOR /site/keep/changed"},
        {"local file deleted after the comparison", nullptr, "keep/new", 0, kTaskErrorLocalFileRead,
         "STOR /site/keep/changed"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        UploadScenario scenario;
        MixedChanges(scenario);
        ASSERT_TRUE(scenario.Plan());
        const std::vector<std::string> treeBefore = DescribeServerTree(*scenario.serverTree);
        if (row.verb)
            scenario.server.Fail(row.verb, row.path, row.session);
        else
            ASSERT_EQ(unlink(scenario.LocalPath(row.path).c_str()), 0);

        std::string detail;
        EXPECT_EQ(scenario.Run(1, true, &detail), row.task);
        EXPECT_EQ(detail, row.verb ? row.path : scenario.LocalPath(row.path));

        // With one connection nothing starts after the failing task; the failed item stays
        // queued, and the server tree is left as the run found it.
        const auto last = std::find(kMixedOrder.begin(), kMixedOrder.end(), row.lastCommand);
        ASSERT_NE(last, kMixedOrder.end());
        EXPECT_THAT(scenario.server.CommandLines(),
                    ElementsAreArray(kMixedOrder.begin(), last + 1));
        if (row.verb) {
            const std::string path = row.path;
            EXPECT_EQ(FindPlanItem(scenario.plan, path.substr(std::string("/site/").size()))
                          ->state.load(),
                      PlanItemState::Queued);
        }
        EXPECT_THAT(scenario.completedTimes, IsEmpty());
        EXPECT_EQ(DescribeServerTree(*scenario.serverTree), treeBefore);
    }
}

TEST(UploadJobTest, DirectoryToDeleteIsRemovedOnlyAfterWhatTakesPartBelowIt)
{
    // "old/deep" is left out while its file still takes part: the file goes, then "old" is
    // tried, and the server refuses to remove a directory that is not empty.
    UploadScenario scenario;
    MixedChanges(scenario);
    ASSERT_TRUE(scenario.Plan());
    FindPlanItem(scenario.plan, "old/deep")->included = false;
    std::string detail;
    EXPECT_EQ(scenario.Run(1, true, &detail), kTaskErrorDirectoryNotAccessed);
    EXPECT_EQ(detail, "/site/old");
    EXPECT_THAT(scenario.server.CommandLines(),
                ElementsAre("DELE /site/keep/stale", "DELE /site/old/deep/y", "DELE /site/old/x",
                            "DELE /site/gone.txt", "MLSD /site/old/deep", "RMD /site/old"));
}

// The plan is made from the local tree as it was loaded; items appear on the local disk later
// (an editor, a build, another run). A deletion whose local counterpart exists when its turn
// comes is not made, the directories holding it stay, and everything else goes on.
TEST(UploadJobTest, DeletionWhoseLocalCounterpartExistsNowIsKept)
{
    using Change = std::function<void(UploadScenario &)>;
    const Change oldWithAFile = [](UploadScenario &scenario) {
        scenario.LocalDirectory("old");
        scenario.LocalFile("old/x", "local");
    };
    struct Case
    {
        const char *name;
        Change before; // on the local disk after the plan was made, before the run
        // On the local disk while the run works: right after this command.
        const char *afterVerb;
        const char *afterPath;
        Change during;
        std::vector<std::string> kept; // server paths below /site, in the deletion walk's order
    };
    const Case cases[] = {
        {"file appeared before the run",
         [](UploadScenario &scenario) { scenario.LocalFile("gone.txt", "local"); },
         nullptr,
         nullptr,
         nullptr,
         {"gone.txt"}},
        {"file appeared during the run, in a directory to remove",
         nullptr,
         "DELE",
         "/site/keep/stale",
         oldWithAFile,
         {"old/x", "old"}},
        {"directory appeared: its contents go, it stays",
         [](UploadScenario &scenario) {
             scenario.LocalDirectory("old");
             scenario.LocalDirectory("old/deep");
         },
         nullptr,
         nullptr,
         nullptr,
         {"old/deep", "old"}},
        {"a directory where the server has a file is no counterpart",
         [](UploadScenario &scenario) { scenario.LocalDirectory("gone.txt"); },
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"a file where the server has a directory is no counterpart",
         [](UploadScenario &scenario) { scenario.LocalFile("old", "local"); },
         nullptr,
         nullptr,
         nullptr,
         {}},
        // The file kept below "old" makes "old" stay even when the local "old" is gone again by
        // the time of its removal: the server would refuse to remove it anyway.
        {"directory holding a kept file stays without a local counterpart",
         oldWithAFile,
         "DELE",
         "/site/gone.txt",
         [](UploadScenario &scenario) {
             EXPECT_EQ(unlink(scenario.LocalPath("old/x").c_str()), 0);
             EXPECT_EQ(rmdir(scenario.LocalPath("old").c_str()), 0);
         },
         {"old/x", "old"}},
    };
    for (const Case &row : cases) {
        for (const bool windowed : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.name << (windowed ? " windowed" : " console"));
            UploadScenario scenario;
            MixedChanges(scenario);
            ASSERT_TRUE(scenario.Plan());
            const std::vector<std::string> treeBefore = DescribeServerTree(*scenario.serverTree);
            if (row.before)
                row.before(scenario);
            if (row.during) {
                scenario.server.After(row.afterVerb, row.afterPath,
                                      [&scenario, &row] { row.during(scenario); });
            }
            ASSERT_EQ(scenario.Run(1, windowed), -1);

            // Every command of the plan but those of the kept items, in the plan's order.
            std::vector<std::string> expected;
            for (const std::string &line : kMixedOrder) {
                const std::string path = line.substr(line.find(' ') + 1);
                if (std::find_if(row.kept.begin(), row.kept.end(), [&](const std::string &kept) {
                        return path == "/site/" + kept;
                    }) == row.kept.end())
                    expected.push_back(line);
            }
            std::vector<std::string> sent;
            for (const std::string &line : scenario.server.CommandLines()) {
                if (line.rfind("MLSD", 0) != 0)
                    sent.push_back(line);
            }
            EXPECT_EQ(sent, expected);
            std::vector<std::string> kept;
            for (const std::shared_ptr<PlanItem> &item : CollectKeptDeletions(*scenario.plan)) {
                kept.push_back(ServerPathOfModelNode(*item->modelNode));
                EXPECT_TRUE(scenario.server.Exists("/site/" + kept.back())) << kept.back();
            }
            EXPECT_EQ(kept, row.kept);
            if (windowed && !row.kept.empty()) {
                // The server no longer holds what the plan predicts: the tree is left as it
                // was, for the caller to load again.
                EXPECT_EQ(DescribeServerTree(*scenario.serverTree), treeBefore);
                EXPECT_THAT(scenario.completedTimes, IsEmpty());
            }
        }
    }
}

TEST(UploadJobTest, ServerFileThatALocalFileIsRenamedAwayFromIsStillDeleted)
{
    // The local "a.htm" goes up as "a.html": the server's "a.htm" has no local counterpart,
    // although a local file of that name exists.
    UploadScenario scenario;
    scenario.renameRules = {{"*.htm", "*.html"}};
    scenario.LocalFile("a.htm", "a");
    scenario.ServerFile("a.htm", "old");
    ASSERT_TRUE(scenario.Plan());
    ASSERT_EQ(scenario.Run(1, false), -1);
    EXPECT_THAT(scenario.server.CommandLines(),
                ElementsAre("DELE /site/a.htm", "STOR /site/a.html"));
    EXPECT_THAT(CollectKeptDeletions(*scenario.plan), IsEmpty());
}

TEST(UploadJobTest, DeletionFailureLetsNoCreationStartOnAnyConnection)
{
    UploadScenario scenario;
    MixedChanges(scenario);
    scenario.server.Fail("RMD", "/site/old", kSessionDirectoryNotAccessed);
    ASSERT_TRUE(scenario.Plan());
    EXPECT_EQ(scenario.Run(4, false), kTaskErrorDirectoryNotAccessed);
    for (const std::string &line : scenario.server.CommandLines()) {
        EXPECT_NE(line.rfind("MKD", 0), 0u) << line;
        EXPECT_NE(line.rfind("STOR", 0), 0u) << line;
    }
}

TEST(UploadJobTest, CopiedFileTimesFollowEachUploadWithTheCorrectionTakenOff)
{
    UploadScenario scenario;
    scenario.timeInfo->copyFileTimes = true;
    scenario.timeInfo->timeCorrection = -30;
    scenario.LocalDirectory("d");
    scenario.LocalFile("d/f", "f", At(100));
    scenario.LocalFile("g", "g", At(200));
    ASSERT_TRUE(scenario.Plan());
    ASSERT_EQ(scenario.Run(1, false), -1);

    const std::vector<test::ServerCommand> commands = scenario.server.Commands();
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_THAT(scenario.server.CommandLines(),
                ElementsAre("MKD /site/d", "STOR /site/g", "MFMT /site/g", "STOR /site/d/f",
                            "MFMT /site/d/f"));
    EXPECT_EQ(commands[2].time, At(200) + 30 * kFileTimeUnitsPerMinute);
    EXPECT_EQ(commands[4].time, At(100) + 30 * kFileTimeUnitsPerMinute);

    // Loaded again with the same correction, the uploaded files compare equal.
    EXPECT_FALSE(scenario.Plan());
}

// Another client changes the server while the windowed job works; the final check notices what
// happens in directories the run touched.
TEST(UploadJobTest, FinalCheckFailsWhenTheServerChangedWhereTheRunWorked)
{
    struct Case
    {
        const char *name;
        const char *afterVerb; // the other client acts right after this command
        const char *afterPath;
        std::function<void(test::FakeServer &)> change;
        bool noticed;
        bool emptyDirectory = false; // a new empty directory "empty" in the plan
    };
    const auto removeQuiet = [](test::FakeServer &server) {
        server.Remove("/site/quiet/q");
        server.Remove("/site/quiet");
    };
    const Case cases[] = {
        {"file added in a touched directory", "STOR", "/site/keep/changed",
         [](test::FakeServer &server) { server.AddFile("/site/keep/intruder", "i", At(1)); }, true},
        {"kept file removed in a touched directory", "STOR", "/site/keep/new",
         [](test::FakeServer &server) { server.Remove("/site/keep/same"); }, true},
        {"directory added in a touched directory", "MKD", "/site/fresh",
         [](test::FakeServer &server) { server.AddDirectory("/site/intruder"); }, true},
        {"removed directory made again", "RMD", "/site/old",
         [](test::FakeServer &server) { server.AddDirectory("/site/old"); }, true},
        {"file added in an untouched directory", "STOR", "/site/keep/changed",
         [](test::FakeServer &server) { server.AddFile("/site/quiet/intruder", "i", At(1)); },
         false},
        {"untouched directory removed in a touched directory", "STOR", "/site/top.txt", removeQuiet,
         true},
        {"directory the run works in removed once listed", "MLSD", "/site/keep", RemoveKeep, true},
        {"new empty directory removed once made", "MKD", "/site/empty",
         [](test::FakeServer &server) { server.Remove("/site/empty"); }, true, true},
    };
    for (const Case &row : cases) {
        for (const bool windowed : {true, false}) {
            SCOPED_TRACE(testing::Message() << row.name << (windowed ? " windowed" : " console"));
            UploadScenario scenario;
            MixedChanges(scenario);
            scenario.BothDirectories("quiet");
            scenario.BothFiles("quiet/q", "q");
            if (row.emptyDirectory)
                scenario.LocalDirectory("empty");
            ASSERT_TRUE(scenario.Plan());
            test::FakeServer &server = scenario.server;
            server.After(row.afterVerb, row.afterPath, [&server, &row] { row.change(server); });

            std::string detail = "unchanged";
            const int64_t result = scenario.Run(1, windowed, &detail);
            if (windowed && row.noticed) {
                EXPECT_EQ(result, kTaskErrorServerContentChanged);
                EXPECT_EQ(detail, "");
                EXPECT_THAT(scenario.completedTimes, IsEmpty());
            } else {
                // The console's job never lists again, so it cannot notice anything.
                EXPECT_EQ(result, -1);
            }
            if (!windowed) {
                for (const std::string &line : server.CommandLines())
                    EXPECT_EQ(line.rfind("MLSD", 0), std::string::npos) << line;
            }
        }
    }
}

// Every node of a server tree with what the final check may touch: which node object sits
// where, its parent, its flags and its file fields. Equal snapshots mean the same tree.
std::vector<std::string> TreeSnapshot(const std::shared_ptr<ServerDirectoryNode> &directory,
                                      const std::string &path = "")
{
    const auto identity = [](const void *node) {
        std::ostringstream text;
        text << node;
        return text.str();
    };
    std::vector<std::string> lines;
    lines.push_back(path + "/ node " + identity(directory.get()) + " parent " +
                    identity(directory->parent.lock().get()) + " listed " +
                    std::to_string(directory->listed) + " link " +
                    std::to_string(directory->isLink) + " notAccessible " +
                    std::to_string(directory->notAccessible));
    for (const auto &file : directory->files) {
        lines.push_back(path + "/" + file->name + " node " + identity(file.get()) + " parent " +
                        identity(file->parent.lock().get()) + " size " +
                        std::to_string(file->size) + " times " +
                        std::to_string(file->effectiveTime) + " " +
                        std::to_string(file->exactTime) + " " + std::to_string(file->listingTime) +
                        " " + std::to_string(file->timePrecision));
    }
    for (const auto &child : directory->subdirectories) {
        for (std::string &line : TreeSnapshot(child, path + "/" + child->name))
            lines.push_back(std::move(line));
    }
    return lines;
}

// The windowed job promises that a failed run leaves the server tree as it was, so the window
// can go on showing it until it is loaded again. A difference found late in the final check
// must not leave the directories checked before it rebuilt, nor those after it emptied.
TEST(UploadJobTest, FailedFinalCheckLeavesTheServerTreeAsItWas)
{
    struct Case
    {
        const char *name;
        const char *afterVerb; // the other client acts right after this command
        const char *afterPath;
        std::function<void(test::FakeServer &)> change;
    };
    const Case cases[] = {
        // The fresh listing of "keep" would bring the intruder into the tree.
        {"file added in a touched directory", "STOR", "/site/keep/changed",
         [](test::FakeServer &server) { server.AddFile("/site/keep/intruder", "i", At(1)); }},
        // Found while the root's subdirectories are gone through: "quiet", after "old", would
        // vanish from the tree.
        {"removed directory made again", "RMD", "/site/old",
         [](test::FakeServer &server) { server.AddDirectory("/site/old"); }},
        // Found deep below a new directory, after the root and "keep" were rebuilt.
        {"file added in a new directory's subdirectory", "STOR", "/site/fresh/inner/b",
         [](test::FakeServer &server) { server.AddFile("/site/fresh/inner/x", "x", At(1)); }},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        UploadScenario scenario;
        MixedChanges(scenario);
        scenario.BothDirectories("quiet");
        scenario.BothFiles("quiet/q", "q");
        ASSERT_TRUE(scenario.Plan());
        test::FakeServer &server = scenario.server;
        server.After(row.afterVerb, row.afterPath, [&server, &row] { row.change(server); });
        const std::vector<std::string> before = TreeSnapshot(scenario.serverTree);

        EXPECT_EQ(scenario.Run(1, true), kTaskErrorServerContentChanged);
        EXPECT_EQ(TreeSnapshot(scenario.serverTree), before);
        EXPECT_THAT(scenario.completedTimes, IsEmpty());
    }
}

TEST(UploadJobTest, FinalCheckComparesLinksOfKeptDirectories)
{
    UploadScenario scenario;
    MixedChanges(scenario);
    ASSERT_TRUE(scenario.Plan());
    // The server now lists "keep" as a link where the loaded tree had a directory.
    scenario.serverTree->subdirectories[0]->isLink = true;
    ASSERT_EQ(scenario.serverTree->subdirectories[0]->name, "keep");
    EXPECT_EQ(scenario.Run(1, true), kTaskErrorServerContentChanged);
}

TEST(UploadJobTest, FinalCheckComparesUnknownTypesOfKeptDirectories)
{
    UploadScenario scenario;
    MixedChanges(scenario);
    ASSERT_TRUE(scenario.Plan());
    // The loaded tree had an entry of unknown type where the server now lists a directory.
    scenario.serverTree->subdirectories[0]->isUnknownType = true;
    ASSERT_EQ(scenario.serverTree->subdirectories[0]->name, "keep");
    EXPECT_EQ(scenario.Run(1, true), kTaskErrorServerContentChanged);
}

// The final check settles each subdirectory by what the run did to it, whether the loaded tree
// knew it and whether the fresh listing shows it. A plan made from that tree never meets the
// cases below; they are made by changing the loaded tree after the plan. The check takes the
// server as changed, except where the listing agrees with the tree.
TEST(UploadJobTest, FinalCheckWhereTheLoadedTreeDisagreesWithThePlan)
{
    const auto forget = [](const char *name) {
        return [name](UploadScenario &scenario) {
            auto &list = scenario.serverTree->subdirectories;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [name](const auto &node) { return node->name == name; }),
                       list.end());
        };
    };
    const auto knowAlready = [](const char *name) {
        return [name](UploadScenario &scenario) {
            AddSubdirectory(scenario.serverTree, name)->listed = true;
        };
    };
    struct Case
    {
        const char *name;
        std::function<void(UploadScenario &)> tamper; // the loaded tree, after the plan
        const char *afterVerb; // another client acts right after this command ("": never)
        const char *afterPath;
        std::function<void(test::FakeServer &)> change;
        int64_t result;
        bool emptyDirectory = false; // a new empty directory "empty" in the plan
    };
    const Case cases[] = {
        {"directory to make known already, made", knowAlready("fresh"), "", "", nullptr, -1},
        {"directory to make known already, gone once made", knowAlready("empty"), "MKD",
         "/site/empty", [](test::FakeServer &server) { server.Remove("/site/empty"); },
         kTaskErrorServerContentChanged, true},
        {"directory to remove not known, removed", forget("old"), "", "", nullptr,
         kTaskErrorServerContentChanged},
        {"directory to remove not known, made again", forget("old"), "RMD", "/site/old",
         [](test::FakeServer &server) { server.AddDirectory("/site/old"); },
         kTaskErrorServerContentChanged},
        {"directory worked in not known", forget("keep"), "", "", nullptr,
         kTaskErrorServerContentChanged},
        {"directory worked in not known, removed once listed", forget("keep"), "MLSD", "/site/keep",
         RemoveKeep, kTaskErrorServerContentChanged},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        UploadScenario scenario;
        MixedChanges(scenario);
        if (row.emptyDirectory)
            scenario.LocalDirectory("empty");
        ASSERT_TRUE(scenario.Plan());
        row.tamper(scenario);
        test::FakeServer &server = scenario.server;
        if (row.change)
            server.After(row.afterVerb, row.afterPath, [&server, &row] { row.change(server); });
        EXPECT_EQ(scenario.Run(1, true), row.result);
        if (row.result == -1) {
            EXPECT_EQ(DescribeServerTree(*scenario.serverTree), test::DescribeServer(server));
        }
    }
}

} // namespace
} // namespace mirsand

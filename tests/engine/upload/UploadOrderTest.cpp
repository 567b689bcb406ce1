// The upload job's order on random pairs of trees: over one connection exactly the order of the
// walk repeated after every finished task; over several connections the same commands, every
// ordering rule kept, and the same server at the end.

#include "engine/upload/UploadOrder.h"
#include "engine/upload/UploadScenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace mirsand {
namespace {

using test::DescribeServer;
using test::DescribeServerTree;
using test::OrderingViolations;
using test::UploadScenario;
using test::WalkingReference;
using ::testing::IsEmpty;

// Up to three levels of directories d0 and d1 and files f0..f2, each on the local side, the
// server side or both (files on both sides equal or of another size), with sync modes of
// their own here and there.
void Populate(UploadScenario &scenario, std::mt19937 &random, const std::string &prefix,
              bool onLocal, bool onServer, int depth)
{
    const auto place = [&](bool &local, bool &server) {
        const unsigned where = random() % 4;
        local = onLocal && (where == 1 || where == 3);
        server = onServer && (where == 2 || where == 3);
        return local || server;
    };
    const auto modeOf = [&]() {
        switch (random() % 8) {
        case 0:
            return SyncMode::Merge;
        case 1:
            return SyncMode::NoSync;
        case 2:
            return SyncMode::Full;
        default:
            return SyncMode::Inherit;
        }
    };
    for (int i = 0; depth < 3 && i < 2; ++i) {
        const std::string path = prefix + "d" + std::to_string(i);
        bool local = false;
        bool server = false;
        if (!place(local, server))
            continue;
        if (local)
            scenario.LocalDirectory(path);
        if (server)
            scenario.ServerDirectory(path);
        scenario.modes.SetDirectoryMode(path, modeOf());
        Populate(scenario, random, path + "/", local, server, depth + 1);
    }
    for (int i = 0; i < 3; ++i) {
        const std::string path = prefix + "f" + std::to_string(i);
        bool local = false;
        bool server = false;
        if (!place(local, server))
            continue;
        if (local)
            scenario.LocalFile(path, path);
        if (server)
            scenario.ServerFile(path, random() % 2 != 0 ? path : path + "-old");
        if (random() % 10 == 0)
            scenario.modes.SetFileMode(path, modeOf());
    }
}

// Leaves out about one in six new or changed items (never a deletion: a directory whose
// contents are not all deleted cannot be removed), chosen by path so that two plans of the
// same trees lose the same items.
void LeaveSomeOut(const std::shared_ptr<DirectoryPlanItem> &directory, unsigned seed)
{
    const auto chosen = [seed](const PlanItem &item) {
        const ModelAction action = item.modelNode->action;
        const bool made =
            action == ModelAction::Create || (action == ModelAction::Upload && !item.IsDirectory());
        return made && std::hash<std::string>{}(ServerPathOfModelNode(*item.modelNode) +
                                                std::to_string(seed)) %
                               6 ==
                           0;
    };
    for (const auto &child : directory->subdirectories) {
        if (chosen(*child))
            child->included = false;
        LeaveSomeOut(child, seed);
    }
    for (const auto &file : directory->files) {
        if (chosen(*file))
            file->included = false;
    }
}

struct RandomRun
{
    explicit RandomRun(unsigned seed)
    {
        std::mt19937 random(seed);
        Populate(scenario, random, "", true, true, 0);
        scenario.timeInfo->copyFileTimes = seed % 3 == 0;
        if (scenario.Plan())
            LeaveSomeOut(scenario.plan, seed);
    }
    UploadScenario scenario;
};

TEST(UploadOrderTest, RandomPlansFollowTheWalkingOrderAndTheRules)
{
    int plans = 0;
    for (unsigned seed = 1; seed <= 24; ++seed) {
        for (const bool windowed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (windowed ? " windowed" : ""));
            RandomRun one(seed);
            if (!one.scenario.plan)
                continue;
            ++plans;
            const std::vector<std::string> expected =
                WalkingReference(windowed, one.scenario.timeInfo->copyFileTimes)
                    .Commands(one.scenario.plan);
            ASSERT_EQ(one.scenario.Run(1, windowed), -1);
            EXPECT_EQ(one.scenario.server.CommandLines(), expected);

            RandomRun several(seed);
            several.scenario.server.SetJitter(true);
            ASSERT_EQ(several.scenario.Run(5, windowed), -1);
            EXPECT_THAT(OrderingViolations(several.scenario.server.Commands()), IsEmpty());
            std::vector<std::string> sent = several.scenario.server.CommandLines();
            std::vector<std::string> sortedExpected = expected;
            std::sort(sent.begin(), sent.end());
            std::sort(sortedExpected.begin(), sortedExpected.end());
            EXPECT_EQ(sent, sortedExpected);
            EXPECT_EQ(several.scenario.server.Tree("/site"), one.scenario.server.Tree("/site"));

            if (windowed) {
                // Rebuilt from the fresh listings, the server tree is the server again.
                EXPECT_EQ(DescribeServerTree(*one.scenario.serverTree),
                          DescribeServer(one.scenario.server));
                EXPECT_EQ(DescribeServerTree(*several.scenario.serverTree),
                          DescribeServer(several.scenario.server));
            }
        }
    }
    // The seeds must produce real work, or the test proves nothing.
    EXPECT_GT(plans, 36);
}

} // namespace
} // namespace mirsand

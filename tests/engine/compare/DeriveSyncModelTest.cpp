// DeriveSyncModel does in one walk what the separate passes do one after another. On random
// trees (sync modes on directories and files, exclude patterns, rename rules with every kind of
// rule error, unlisted and inaccessible server directories, links and entries of unknown type,
// both kinds of time comparison, with and without a local tree) the separate passes and the one
// walk must leave every node with the same effective mode, action, conflict, rule error and
// marks, after the build and after later changes of own modes.

#include "ComparisonFixture.h"

#include "engine/compare/SyncActions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

using namespace mirsand;
using namespace mirsand::test;

namespace {

// Names are drawn from small pools so that the two sides share many of them, rename results
// meet other names, and sync-mode paths hit real items as well as missing ones.
const std::vector<std::string> kDirectoryNames = {"d1", "d2", "dir", "a.html", "q"};
const std::vector<std::string> kFileNames = {"a.htm", "a.HTM", "a.html", "b.txt", "b.tmp",
                                             "e.x",   "u.y",   "dz.z",   "c",     "dir"};

// "*.htm" -> "*.html" renames and shadows (a.htm and a.HTM both become a.html: duplicates);
// e.x becomes "" (empty name), u.y becomes ".." (unusable), dz.z becomes "dir" (a directory's
// name when the local side has that directory).
const FileRules &Rules()
{
    static FileRules rules(
        {"*.tmp"}, {{"*.htm", "*.html"}, {"e*.x", "*"}, {"u*.y", "..*"}, {"dz*.z", "dir*"}});
    return rules;
}

class RandomTrees
{
public:
    explicit RandomTrees(unsigned seed)
        : random(seed)
    {}

    bool Chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; }
    int Number(int first, int last)
    {
        return std::uniform_int_distribution<int>(first, last)(random);
    }
    template<typename T>
    const T &Pick(const std::vector<T> &items)
    {
        return items[static_cast<size_t>(Number(0, static_cast<int>(items.size()) - 1))];
    }
    SyncMode AnyMode(bool withInherit)
    {
        return static_cast<SyncMode>(Number(withInherit ? 0 : 1, 3));
    }

    // Either side may be missing (null); a server directory that is not listed gets nothing.
    void Fill(const std::shared_ptr<LocalDirectoryNode> &local,
              const std::shared_ptr<ServerDirectoryNode> &server, const std::string &path,
              int depth)
    {
        const bool serverListed = server && server->listed;
        std::vector<std::string> files = kFileNames;
        std::shuffle(files.begin(), files.end(), random);
        files.resize(static_cast<size_t>(Number(0, 6)));
        for (const std::string &name : files) {
            const int where = Number(0, 2); // both, local only, server only
            const uint64_t size = static_cast<uint64_t>(Number(0, 2));
            const FileTime time =
                Seconds(static_cast<uint64_t>(Number(0, 2)), Chance(30) ? 5000000u : 0u);
            if (local && where != 2) {
                auto file = AddFile(local, name);
                file->size = size;
                file->writeTime = time;
            }
            if (serverListed && where != 1) {
                auto file = AddFile(server, name);
                file->size = Chance(70) ? size : static_cast<uint64_t>(Number(0, 2));
                file->effectiveTime =
                    Chance(60) ? time : Seconds(static_cast<uint64_t>(Number(0, 2)));
            }
        }
        if (serverListed && Chance(25)) {
            // A link or an entry of unknown type under a name a local item may also have.
            const std::string &name = Chance(50) ? Pick(kDirectoryNames) : Pick(kFileNames);
            if (std::find(files.begin(), files.end(), name) == files.end()) {
                auto entry = AddSubdirectory(server, name);
                (Chance(50) ? entry->isLink : entry->isUnknownType) = true;
                files.push_back(name);
            }
        }
        if (depth == 3)
            return;
        std::vector<std::string> directories = kDirectoryNames;
        std::shuffle(directories.begin(), directories.end(), random);
        directories.resize(static_cast<size_t>(Number(0, 3)));
        for (const std::string &name : directories) {
            if (std::find(files.begin(), files.end(), name) != files.end())
                continue;                   // one entry per name on each side
            const int where = Number(0, 3); // both (twice as likely), local only, server only
            std::shared_ptr<LocalDirectoryNode> localChild;
            std::shared_ptr<ServerDirectoryNode> serverChild;
            if (local && where != 3)
                localChild = AddSubdirectory(local, name);
            if (serverListed && where != 2) {
                serverChild = AddSubdirectory(server, name);
                serverChild->listed = !Chance(12);
                serverChild->notAccessible = Chance(8);
            }
            const std::string childPath = path.empty() ? name : path + "/" + name;
            paths.push_back(childPath);
            Fill(localChild, serverChild, childPath, depth + 1);
        }
    }

    // Sync-mode entries on existing and missing paths, the root's included.
    void AddSyncEntries(SyncProperties &syncProperties)
    {
        if (Chance(30))
            syncProperties.SetDirectoryMode("", AnyMode(false));
        for (int i = Number(0, 4); i > 0; --i) {
            const std::string directory =
                paths.empty() || Chance(20) ? "nowhere/" + Pick(kDirectoryNames) : Pick(paths);
            if (Chance(50))
                syncProperties.SetDirectoryMode(directory, AnyMode(false));
            else
                syncProperties.SetFileMode(directory + "/" + Pick(kFileNames), AnyMode(false));
        }
        for (int i = Number(0, 2); i > 0; --i)
            syncProperties.SetFileMode(Pick(kFileNames), AnyMode(false));
    }

    std::mt19937 random;
    std::vector<std::string> paths;
};

void CollectNodes(DirectoryModelNode &directory, std::vector<ModelNode *> &nodes)
{
    nodes.push_back(&directory);
    for (const auto &file : directory.files)
        nodes.push_back(file.get());
    for (const auto &subdirectory : directory.subdirectories)
        CollectNodes(*subdirectory, nodes);
}

// The root's own line and everything below it.
std::string Picture(const DirectoryModelNode &root)
{
    std::string out;
    DumpNode(root, true, 0, out);
    return out;
}

// The passes one after another, as the tree was derived before they became one walk.
void RunSeparatePasses(bool copyFileTimes, DirectoryModelNode &root)
{
    root.effectiveMode = root.ownMode != SyncMode::Inherit ? root.ownMode : SyncMode::Full;
    ResolveEffectiveSyncMode(root);
    if (root.localDirectory)
        ComputeActions(copyFileTimes, root);
    else
        ClearActions(root);
    PropagateRuleErrors(root);
    PropagateInaccessibleMarks(root);
}

// Every derived value made different from what it is, so that a value the walk fails to set
// shows up as a difference.
void Scramble(const std::vector<ModelNode *> &nodes)
{
    for (ModelNode *node : nodes) {
        node->effectiveMode = static_cast<SyncMode>(static_cast<int>(node->effectiveMode) % 3 + 1);
        node->action = static_cast<ModelAction>((static_cast<int>(node->action) + 1) % 4);
        node->conflict = static_cast<ItemConflict>((static_cast<int>(node->conflict) + 1) % 3);
        if (auto *directory = dynamic_cast<DirectoryModelNode *>(node)) {
            directory->ruleErrorBelow = !directory->ruleErrorBelow;
            directory->inaccessibleBelow = !directory->inaccessibleBelow;
        }
    }
}

// How often each kind of result turned up over all trees, so the test shows that the random
// trees reach every branch of the passes.
struct Coverage
{
    std::array<int, 4> fileActions{};
    std::array<int, 4> directoryActions{};
    std::array<int, 4> effectiveModes{};
    std::array<int, 3> conflicts{};
    std::array<int, 5> ruleErrors{};
    std::array<int, 4> nameStates{};
    int ruleErrorMarks = 0;
    int inaccessibleMarks = 0;
    int withoutLocalTree = 0;

    void Count(const std::vector<ModelNode *> &nodes)
    {
        for (const ModelNode *node : nodes) {
            ++effectiveModes[static_cast<size_t>(node->effectiveMode)];
            ++conflicts[static_cast<size_t>(node->conflict)];
            ++nameStates[static_cast<size_t>(node->nameState)];
            if (const auto *directory = dynamic_cast<const DirectoryModelNode *>(node)) {
                ++directoryActions[static_cast<size_t>(node->action)];
                ruleErrorMarks += directory->ruleErrorBelow;
                inaccessibleMarks += directory->inaccessibleBelow;
            } else {
                ++fileActions[static_cast<size_t>(node->action)];
                ++ruleErrors[static_cast<size_t>(
                    static_cast<const FileModelNode *>(node)->ruleError)];
            }
        }
    }
};

TEST(DeriveSyncModelTest, OneWalkMatchesTheSeparatePassesOnRandomTrees)
{
    Coverage coverage;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        RandomTrees random(seed);
        const bool withLocalTree = !random.Chance(12);
        auto local = withLocalTree ? MakeLocalDirectoryNode() : nullptr;
        auto server = MakeServerDirectoryNode();
        server->listed = true;
        random.Fill(local, server, "", 0);
        SyncProperties syncProperties;
        random.AddSyncEntries(syncProperties);
        const bool copyFileTimes = random.Chance(50);
        coverage.withoutLocalTree += !withLocalTree;

        auto root = BuildSyncModel(copyFileTimes, syncProperties, Rules(), local, server);
        std::vector<ModelNode *> nodes;
        CollectNodes(*root, nodes);
        const std::string built = Picture(*root);

        // The build itself, then changes of own modes on the tree as it stands (the root's too).
        for (int round = 0; round < 4; ++round) {
            if (round > 0) {
                for (int i = random.Number(1, 3); i > 0; --i)
                    random.Pick(nodes)->ownMode = random.AnyMode(true);
            }
            RunSeparatePasses(copyFileTimes, *root);
            const std::string expected = Picture(*root);
            if (round == 0) {
                ASSERT_EQ(built, expected) << "seed " << seed << ": the build";
            }
            Scramble(nodes);
            DeriveSyncModel(copyFileTimes, *root);
            ASSERT_EQ(Picture(*root), expected) << "seed " << seed << ", round " << round;
            coverage.Count(nodes);
        }
    }

    for (size_t action = 0; action < 4; ++action) {
        EXPECT_GT(coverage.fileActions[action], 0) << "file action " << action;
        EXPECT_GT(coverage.directoryActions[action], 0) << "directory action " << action;
    }
    for (size_t mode = 1; mode < 4; ++mode)
        EXPECT_GT(coverage.effectiveModes[mode], 0) << "mode " << mode;
    for (size_t conflict = 1; conflict < 3; ++conflict)
        EXPECT_GT(coverage.conflicts[conflict], 0) << "conflict " << conflict;
    for (size_t error = 1; error < 5; ++error)
        EXPECT_GT(coverage.ruleErrors[error], 0) << "rule error " << error;
    for (size_t state = 1; state < 4; ++state)
        EXPECT_GT(coverage.nameStates[state], 0) << "name state " << state;
    EXPECT_GT(coverage.ruleErrorMarks, 0);
    EXPECT_GT(coverage.inaccessibleMarks, 0);
    EXPECT_GT(coverage.withoutLocalTree, 0);
}

} // namespace

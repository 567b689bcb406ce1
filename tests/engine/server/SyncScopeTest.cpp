// Which server directories a load lists, from the project's sync modes.

#include "engine/server/SyncScope.h"
#include "engine/project/Project.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace mirsand {
namespace {

struct ScopeCase
{
    const char *name;
    std::map<std::string, SyncMode> directoryModes;
    std::map<std::string, SyncMode> fileModes;
    std::vector<std::string> included;
    std::vector<std::string> excluded;
};

constexpr SyncMode F = SyncMode::Full, M = SyncMode::Merge, X = SyncMode::NoSync;

const ScopeCase kScopeCases[] = {
    {"root full: everything", {}, {}, {"", "a", "a/b", "a/b/c", "z"}, {}},
    {"root merge: everything", {{"", M}}, {}, {"a", "a/b/c"}, {}},
    {"a no-sync: not a, nor below it", {{"a", X}}, {}, {"", "b", "ab"}, {"a", "a/b", "a/b/c"}},
    {"a no-sync with a/b merge: the way to b and below b",
     {{"a", X}, {"a/b", M}},
     {},
     {"", "a", "a/b", "a/b/c", "a/b/c/d", "b"},
     {"a/c", "a/bb", "a/c/b"}},
    {"root no-sync and nothing else", {{"", X}}, {}, {}, {"a", "a/b"}},
    {"root no-sync, a/b/c full",
     {{"", X}, {"a/b/c", F}},
     {},
     {"a", "a/b", "a/b/c", "a/b/c/d"},
     {"b", "a/c", "a/b/d"}},
    {"no-sync below no-sync changes nothing", {{"", X}, {"a", X}}, {}, {}, {"a", "b"}},
    {"full below no-sync below full",
     {{"a", X}, {"a/b", F}, {"a/b/c", X}},
     {},
     {"a", "a/b", "a/b/d"},
     {"a/b/c", "a/b/c/d", "a/e"}},
    // A file with a mode of its own is compared wherever it is: its directory is listed.
    {"file with a mode in a no-sync directory",
     {{"a", X}},
     {{"a/b/f.txt", F}},
     {"a", "a/b"},
     {"a/c", "a/b/c"}},
    {"file merge under a no-sync root", {{"", X}}, {{"top.txt", M}}, {}, {"a"}},
    {"file no-sync in a no-sync directory adds nothing", {{"a", X}}, {{"a/f", X}}, {}, {"a"}},
};

TEST(SyncScopeTest, ListedDirectories)
{
    for (const ScopeCase &c : kScopeCases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Project> project = MakeProject();
        for (const auto &[path, mode] : c.directoryModes)
            project->syncProperties.SetDirectoryMode(path, mode);
        for (const auto &[path, mode] : c.fileModes)
            project->syncProperties.SetFileMode(path, mode);
        const SyncScope scope(project);
        for (const std::string &path : c.included)
            EXPECT_TRUE(scope.Includes(path)) << "'" << path << "'";
        for (const std::string &path : c.excluded)
            EXPECT_FALSE(scope.Includes(path)) << "'" << path << "'";
    }
}

TEST(SyncScopeTest, AddedPathsBringTheirWayIntoScope)
{
    std::shared_ptr<Project> project = MakeProject();
    project->syncProperties.SetDirectoryMode("", SyncMode::NoSync);
    SyncScope scope(project);
    scope.AddPath("x/y", SyncMode::NoSync);
    EXPECT_FALSE(scope.Includes("x"));
    scope.AddPath("x/y", SyncMode::Merge);
    EXPECT_TRUE(scope.Includes("x"));
    EXPECT_TRUE(scope.Includes("x/y"));
    // Only the way there: the rest under the no-sync root stays out.
    EXPECT_FALSE(scope.Includes("x/z"));
    EXPECT_FALSE(scope.Includes("x/y/z"));
}

// An entry the local load cannot read (a link whose target is gone) may have been a file or a
// folder: only a no-sync mode leaves it out, never an exclude pattern (which matches files).
TEST(SyncScopeTest, UnreadableEntriesNeededUnlessNoSyncLeavesThemOut)
{
    std::shared_ptr<Project> project = MakeProject();
    project->syncProperties.SetDirectoryMode("frozen", SyncMode::NoSync);
    project->syncProperties.SetDirectoryMode("media", SyncMode::NoSync);
    project->syncProperties.SetFileMode("docs/.#a.txt", SyncMode::NoSync);
    project->syncProperties.SetFileMode("frozen/kept.txt", SyncMode::Full);
    project->excludePatterns = {"*.tmp"};
    const SyncScope scope(project);
    const struct
    {
        const char *path;
        bool needed;
    } cases[] = {
        {"media", false},          // a folder's own no-sync
        {"frozen/inside", false},  // inside a no-sync folder
        {"docs/.#a.txt", false},   // a file's own no-sync
        {"frozen/kept.txt", true}, // a file's own full mode below no-sync
        {"docs/lock.tmp", true},   // excluded as a file, but it may have been a folder
        {"docs/page.html", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scope.NeedsEntry(c.path), c.needed) << c.path;
    EXPECT_FALSE(scope.ReadsDirectory("media"));
    EXPECT_TRUE(scope.ReadsDirectory("frozen")); // it holds a file with a mode of its own
    EXPECT_FALSE(scope.ReadsDirectory("frozen/inside"));
}

} // namespace
} // namespace mirsand

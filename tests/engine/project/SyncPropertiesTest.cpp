/*
 * Exercises SyncProperties, which keeps two separate path-to-mode maps, one for directories and
 * one for files. Setting Inherit removes an entry, and the directory root "" can never be removed.
 * Two helpers collect each map through its ForEach visitor into a std::map, so the comparisons
 * ignore the order of visiting. The third test rebuilds the parent walk that gives any path its
 * effective mode.
 */
#include "engine/project/SyncProperties.h"
#include "engine/common/PathHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace mirsand {
namespace {

// Each emplace must insert a new key, so a visitor that reports the same path twice fails the test
// and names that path.
std::map<std::string, SyncMode> Directories(const SyncProperties &properties)
{
    std::map<std::string, SyncMode> entries;
    properties.ForEachDirectory([&](const std::string &path, SyncMode mode) {
        EXPECT_TRUE(entries.emplace(path, mode).second) << path;
    });
    return entries;
}

std::map<std::string, SyncMode> Files(const SyncProperties &properties)
{
    std::map<std::string, SyncMode> entries;
    properties.ForEachFile([&](const std::string &path, SyncMode mode) {
        EXPECT_TRUE(entries.emplace(path, mode).second) << path;
    });
    return entries;
}

TEST(SyncProperties, SettingAndRemovingModes)
{
    SyncProperties properties;
    properties.SetFileMode("a.txt", SyncMode::Inherit); // none to remove: nothing changes
    EXPECT_TRUE(Files(properties).empty());
    // The single directory entry is the permanent root, so setting Inherit on a file that has no
    // entry leaves both maps as they were.
    EXPECT_EQ(Directories(properties).size(), 1u);

    properties.SetDirectoryMode("a", SyncMode::Merge);
    properties.SetDirectoryMode("a", SyncMode::NoSync); // last one counts
    properties.SetFileMode("a", SyncMode::Merge);       // same text, other map
    properties.SetDirectoryMode("a/b", SyncMode::Full);
    properties.SetFileMode("a/b/c.txt", SyncMode::NoSync);
    properties.SetDirectoryMode("x", static_cast<SyncMode>(4)); // not a mode: ignored
    EXPECT_EQ(Directories(properties), (std::map<std::string, SyncMode>{
                                           {"", SyncMode::Full},
                                           {"a", SyncMode::NoSync},
                                           {"a/b", SyncMode::Full},
                                       }));
    EXPECT_EQ(Files(properties), (std::map<std::string, SyncMode>{
                                     {"a", SyncMode::Merge},
                                     {"a/b/c.txt", SyncMode::NoSync},
                                 }));
    EXPECT_EQ(properties.DirectoryMode("a"), SyncMode::NoSync);
    EXPECT_EQ(properties.FileMode("a"), SyncMode::Merge);
    EXPECT_EQ(properties.DirectoryMode("a/b/c"), SyncMode::Inherit);
    EXPECT_EQ(properties.FileMode("A"), SyncMode::Inherit); // keys compare exactly

    properties.SetDirectoryMode("a", SyncMode::Inherit); // the file entry "a" stays
    EXPECT_EQ(properties.DirectoryMode("a"), SyncMode::Inherit);
    EXPECT_EQ(properties.FileMode("a"), SyncMode::Merge);
    // After "a" is cleared, two directories remain, "" and "a/b". The files still hold "a" and
    // "a/b/c.txt".
    EXPECT_EQ(properties.DirectoryCount(), 2u);
    EXPECT_EQ(properties.FileCount(), 2u);
}

TEST(SyncProperties, RootEntryIsAlwaysPresent)
{
    SyncProperties properties;
    properties.SetDirectoryMode("", SyncMode::Inherit);
    // Setting Inherit on the root is ignored, so the root keeps Full here. After it is set to
    // Merge it keeps Merge rather than falling back to Full.
    EXPECT_EQ(properties.DirectoryMode(""), SyncMode::Full);
    properties.SetDirectoryMode("", SyncMode::Merge);
    EXPECT_EQ(properties.DirectoryMode(""), SyncMode::Merge);
    properties.SetDirectoryMode("", SyncMode::Inherit);
    EXPECT_EQ(properties.DirectoryMode(""), SyncMode::Merge);
    // The file map has no root to keep.
    properties.SetFileMode("", SyncMode::NoSync);
    properties.SetFileMode("", SyncMode::Inherit);
    // The NoSync entry on "" was dropped again by Inherit, so the file map is back to zero
    // entries.
    EXPECT_EQ(properties.FileCount(), 0u);

    // Copies are independent.
    SyncProperties copy = properties;
    copy.SetDirectoryMode("d", SyncMode::NoSync);
    // The new entry in the copy does not appear in the original, so the two objects do not share
    // their maps.
    EXPECT_EQ(properties.DirectoryMode("d"), SyncMode::Inherit);
}

// Effective modes as the comparison works them out: walk up the parents to the first mode.
TEST(SyncProperties, InheritanceWalkEndsAtTheRoot)
{
    SyncProperties properties;
    properties.SetDirectoryMode("site", SyncMode::Merge);
    properties.SetDirectoryMode("site/cache", SyncMode::NoSync);
    // Clearing the root is ignored, so every walk below ends at Full at the latest.
    properties.SetDirectoryMode("", SyncMode::Inherit);
    const auto effective = [&](std::string path) {
        while (true) {
            const SyncMode mode = properties.DirectoryMode(path);
            // The empty-path check ends the loop at the root even if it were to report Inherit.
            // Example: "site/img/large" has no entry, then "site/img" has none, then "site" gives
            // Merge, which is returned.
            if (mode != SyncMode::Inherit || path.empty())
                return mode;
            // The cases need a top-level name such as "other" to step to "" and "site/cache/x" to
            // step to "site/cache".
            path = ParentPropertyPath(path);
        }
    };
    const struct
    {
        const char *path;
        SyncMode mode;
    } cases[] = {
        {"", SyncMode::Full},
        {"other", SyncMode::Full},
        {"site", SyncMode::Merge},
        {"site/img/large", SyncMode::Merge},
        {"site/cache", SyncMode::NoSync},
        {"site/cache/x", SyncMode::NoSync},
        {"sitex", SyncMode::Full},
    };
    // "sitex" shares its first characters with "site" yet gets Full, so a parent is a whole path
    // part, not a string prefix.
    for (const auto &c : cases)
        EXPECT_EQ(effective(c.path), c.mode) << c.path;
}

} // namespace
} // namespace mirsand

/*
 * Tests RecentProjects, the list of projects in order of use kept below the "projects" subkey of
 * the program key, and the helpers CompactPath and EscapeMenuText that shape its menu text. The
 * fixture builds the list on a RegistryKey backed by a CountingStore, which counts Modify calls,
 * and a callback records each save result. Stored() reads back what was persisted by loading a
 * second RecentProjects on the same key, so tests can compare memory and storage. The tests cover
 * ordering, the ten-entry limit on Add, loading up to the first gap, whole-subkey replacement on
 * save, and menu sorting.
 */
#include "ui/model/app/RecentProjects.h"
#include "ui/model/commands/CommandTables.h"

#include "engine/settings/RegistryKey.h"

#include <gtest/gtest.h>

namespace mirsand {
namespace {

// Counts the changes stored, so a test sees that a list goes in as one change.
class CountingStore final : public SettingsStore
{
public:
    // Reads go straight to the wrapped store and are not counted, so modifications measures writes
    // alone.
    SettingsStatus Read(const std::function<void(const SettingsNode &)> &read) const override
    {
        return inner.Read(read);
    }
    SettingsStatus Modify(const std::function<SettingsStatus(SettingsNode &)> &change) override
    {
        // Counted before forwarding, so a change that the inner store refuses still counts as one
        // attempt.
        ++modifications;
        return inner.Modify(change);
    }
    MemorySettingsStore inner;
    int modifications = 0;
};

struct RecentProjectsTest : ::testing::Test
{
    std::shared_ptr<CountingStore> store = std::make_shared<CountingStore>();
    RegistryKey programKey{store, std::string(kProgramKeyPath)};
    std::vector<bool> saves;
    // The list's callback gets whether each save reached the store, and saves keeps those results
    // in order, e.g. {true, true, true} after three successful Adds.
    RecentProjects recent{programKey, [this](bool stored) { saves.push_back(stored); }};

    std::vector<std::string> Stored() const
    {
        // A fresh reader on the same key sees only what was written to the store, never the
        // in-memory list of recent.
        RecentProjects reader(programKey);
        reader.Load();
        return reader.List();
    }
};

TEST_F(RecentProjectsTest, AddPutsThePathFirstAndTheSamePathGoes)
{
    // Re-adding a path moves it to the front without a duplicate: site, other, site yields [site,
    // other]. Each Add saves, even the one that only reorders, hence three true results.
    recent.Add("/home/ann/site.mirsand");
    recent.Add("/home/ann/other.mirsand");
    recent.Add("/home/ann/site.mirsand");
    const std::vector<std::string> expected = {"/home/ann/site.mirsand", "/home/ann/other.mirsand"};
    EXPECT_EQ(recent.List(), expected);
    EXPECT_EQ(Stored(), expected);
    EXPECT_EQ(saves, (std::vector<bool>{true, true, true}));
}

// File names are case-sensitive: paths that differ only in case are different projects, so
// opening one keeps the other, and a read error on one removes only that one.
TEST_F(RecentProjectsTest, PathsDifferingOnlyInCaseAreTwoProjects)
{
    recent.Add("/p/site.mirsand");
    recent.Add("/p/Site.mirsand");
    EXPECT_EQ(recent.List(), (std::vector<std::string>{"/p/Site.mirsand", "/p/site.mirsand"}));
    // Remove matches exactly, so an all-capitals spelling matches neither entry and nothing
    // changes.
    recent.Remove("/p/SITE.mirsand");
    EXPECT_EQ(recent.List().size(), 2u);
    recent.Remove("/p/Site.mirsand");
    EXPECT_EQ(recent.List(), (std::vector<std::string>{"/p/site.mirsand"}));
    EXPECT_EQ(Stored(), recent.List());
}

TEST_F(RecentProjectsTest, TheEleventhProjectDropsTheLeastRecentlyUsed)
{
    // Adds 0 through 10. The newest, 10, comes first and the oldest, 0, falls off, leaving 10 down
    // to 1.
    for (int i = 0; i < 11; ++i) {
        recent.Add("/p/" + std::to_string(i) + ".mirsand");
    }
    ASSERT_EQ(recent.List().size(), 10u);
    EXPECT_EQ(recent.List().front(), "/p/10.mirsand");
    EXPECT_EQ(recent.List().back(), "/p/1.mirsand");
    EXPECT_EQ(Stored(), recent.List());
}

TEST_F(RecentProjectsTest, EachSaveIsOneChangeThatReplacesTheWholeSubkey)
{
    // What an older list or another program left below "projects" goes with the new list.
    ASSERT_TRUE(programKey.SubKey("projects").WriteString("7", "/old/seven.mirsand"));
    // A nested subkey with a value of its own must vanish too, so a save cannot just overwrite the
    // numbered values.
    ASSERT_TRUE(programKey.SubKey("projects\\stray").WriteDword("x", 1));
    recent.Load();
    // Taken after Load so that only the Add's write is measured. Exactly one more Modify shows
    // that the list goes in as a single change.
    const int before = store->modifications;
    recent.Add("/p/a.mirsand");
    EXPECT_EQ(store->modifications, before + 1);
    // After saving a one-entry list only value "0" remains: the old "7" and the "stray" subkey are
    // both gone.
    const SettingsNode projects = programKey.SubKey("projects").Snapshot();
    EXPECT_EQ(projects.ValueNames(), (std::vector<std::string>{"0"}));
    EXPECT_TRUE(projects.SubKeyNames().empty());
}

// Load reads values "0", "1", ... in turn and stops at the first missing name. So "3" after a
// missing "2" is ignored, and a list without "0" is empty. A value of the wrong type is not a gap:
// it loads as an empty path.
TEST_F(RecentProjectsTest, LoadReadsUpToTheFirstGap)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<std::string, SettingsValue>> values;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"no subkey", {}, {}},
        {"gap after 1",
         {{"0", SettingsValue::String("/a")},
          {"1", SettingsValue::String("/b")},
          {"3", SettingsValue::String("/d")}},
         {"/a", "/b"}},
        {"no 0", {{"1", SettingsValue::String("/b")}}, {}},
        {"a number reads as an empty path",
         {{"0", SettingsValue::Dword(5)}, {"1", SettingsValue::String("/b")}},
         {"", "/b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no subkey, so values from the previous case cannot leak in.
        programKey.DeleteTree("projects");
        for (const auto &[name, value] : c.values) {
            ASSERT_TRUE(programKey.SubKey("projects").WriteValue(name, value));
        }
        // The same object is reloaded for every case, and "no 0" expects an empty list after "/a",
        // "/b" were loaded, so Load replaces the list instead of appending to it.
        recent.Load();
        EXPECT_EQ(recent.List(), c.expected);
    }
    // No limit applies while loading.
    programKey.DeleteTree("projects");
    // Twelve stored entries all load, though Add keeps at most ten.
    for (int i = 0; i < 12; ++i) {
        programKey.SubKey("projects").WriteString(std::to_string(i), "/p" + std::to_string(i));
    }
    recent.Load();
    EXPECT_EQ(recent.List().size(), 12u);
}

TEST_F(RecentProjectsTest, RemoveOfAnAbsentPathWritesNothing)
{
    recent.Add("/p/a.mirsand");
    const int before = store->modifications;
    // Cleared so that only saves made by the Removes below are seen.
    saves.clear();
    recent.Remove("/p/b.mirsand");
    // An unknown path changes nothing, so neither the store nor the callback is touched. Removing
    // the last entry still saves, writing an empty list.
    EXPECT_EQ(store->modifications, before);
    EXPECT_TRUE(saves.empty());
    recent.Remove("/p/a.mirsand");
    EXPECT_TRUE(recent.List().empty());
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(saves, (std::vector<bool>{true}));
}

TEST_F(RecentProjectsTest, AStoreThatRefusesKeepsTheListInMemory)
{
    recent.Add("/p/a.mirsand");
    // With writes failing, the in-memory list still changes and the callback gets false, while the
    // store keeps the previous list.
    store->inner.SetFailWrites(true);
    recent.Add("/p/b.mirsand");
    EXPECT_EQ(recent.List(), (std::vector<std::string>{"/p/b.mirsand", "/p/a.mirsand"}));
    EXPECT_EQ(saves.back(), false);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"/p/a.mirsand"}));
}

TEST_F(RecentProjectsTest, MenuShowsTheListSortedWithoutRegardToCase)
{
    // With no entries the menu holds a single "None" item carrying kNoRecentCommand rather than
    // being empty.
    EXPECT_EQ(recent.MenuItems().size(), 1u);
    EXPECT_EQ(recent.MenuItems()[0].text, "None");
    EXPECT_EQ(recent.MenuItems()[0].command, kNoRecentCommand);

    // Entries equal but for case only come from a stored list (Add keeps one of them); the
    // case-sensitive order decides between them ("B" before "b").
    const char *stored[] = {"/p/b.mirsand", "/p/C.mirsand", "/p/a.mirsand", "/p/B.mirsand",
                            "/p/R&D.mirsand"};
    for (size_t i = 0; i < std::size(stored); ++i) {
        // Written as values 0..4, so after Load the list order is exactly this array's order.
        ASSERT_TRUE(programKey.SubKey("projects").WriteString(std::to_string(i), stored[i]));
    }
    recent.Load();
    EXPECT_EQ(recent.List().front(), "/p/b.mirsand") << "the list keeps the order of use";
    const std::vector<std::string> sorted = {"/p/a.mirsand", "/p/B.mirsand", "/p/b.mirsand",
                                             "/p/C.mirsand", "/p/R&D.mirsand"};
    // MenuList is a sorted copy used for display only; List above still starts with the first
    // stored entry.
    EXPECT_EQ(recent.MenuList(), sorted);
    const std::vector<RecentMenuItem> items = recent.MenuItems();
    ASSERT_EQ(items.size(), 5u);
    for (size_t i = 0; i < items.size(); ++i) {
        // Commands are numbered from kFirstRecentCommand in sorted menu order, so the i-th sorted
        // path gets kFirstRecentCommand + i.
        EXPECT_EQ(items[i].command, kFirstRecentCommand + i);
    }
    EXPECT_EQ(items[0].text, "/p/a.mirsand");
    EXPECT_EQ(items[4].text, "/p/R&&D.mirsand") << "an ampersand shows as itself";
}

TEST(CompactPathTest, LongPathsLoseTheirMiddle)
{
    // CompactPath keeps the start and the final file name and puts "..." in place of the middle.
    // Example: with max 40, "/" plus 23 folder characters, "..." and "/site.mirsand" (13) make
    // 1+23+3+13 = 40. For "ä" paths the count is in characters: 1+2+3+4 = 10.
    const std::string folder(150, 'd');
    struct Case
    {
        std::string path;
        size_t max;
        std::string expected;
    };
    const Case cases[] = {
        {"/short/site.mirsand", 128, "/short/site.mirsand"},
        {"/" + folder + "/site.mirsand", 40, "/" + std::string(23, 'd') + ".../site.mirsand"},
        // The name alone is too long: its start, then "...".
        {"/home/" + std::string(60, 'n'), 20, std::string(17, 'n') + "..."},
        // Characters, not bytes: each "ä" is two bytes of UTF-8.
        {"/" + std::string("ääääääääää") + "/x.y", 10, "/ää.../x.y"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CompactPath(c.path, c.max), c.expected);
    }
    // Two 150-character folders at max 128 give exactly 128 bytes, ASCII here, keeping the leading
    // "/dddd" and ending in "..." plus the file name.
    const std::string long128 = CompactPath("/" + folder + "/" + folder + "/site.mirsand", 128);
    EXPECT_EQ(long128.size(), 128u);
    EXPECT_EQ(long128.substr(0, 5), "/dddd");
    EXPECT_EQ(long128.substr(long128.size() - 16), ".../site.mirsand");
}

TEST(EscapeMenuTextTest, AmpersandsAreDoubled)
{
    // Every ampersand doubles, runs included, so "&&" becomes four.
    EXPECT_EQ(EscapeMenuText("/a&b/&&c&"), "/a&&b/&&&&c&&");
    EXPECT_EQ(EscapeMenuText("/plain"), "/plain");
}

} // namespace
} // namespace mirsand

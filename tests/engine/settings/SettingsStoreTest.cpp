/*
 * Checks RegistryKey, which addresses a backslash-separated key path in a shared
 * MemorySettingsStore, and the text form that SerializeSettings writes and ParseSettings reads
 * back into a SettingsNode tree. The fixture's keys all work on one in-memory store, and
 * StoreIsEmpty looks at that store's tree to show which calls left it untouched. The tests pin
 * down that reads fall back without creating keys, that names match regardless of case but keep
 * their first spelling, that unusable paths and failed writes change nothing, and that damaged
 * text is refused while what came before the damage is kept.
 */
#include "engine/settings/SettingsStore.h"
#include "engine/settings/FileSettingsStore.h"
#include "engine/settings/RegistryKey.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mirsand {
namespace {

class RegistryKeyTest : public testing::Test
{
protected:
    std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
    // The empty path stands for the top of the tree, so SubKey on root gives a path with no
    // leading backslash.
    RegistryKey root{store, ""};
    RegistryKey key{store, "Software\\Corvame\\Mirsand\\setup1"};

    bool StoreIsEmpty() const
    {
        bool empty = false;
        // empty stays true only if the store's tree holds no key and no value.
        store->Read([&](const SettingsNode &node) { empty = node.Empty(); });
        return empty;
    }
};

TEST_F(RegistryKeyTest, SubKeyPaths)
{
    EXPECT_EQ(root.SubKey("Software").SubKeyPath(), "Software");
    EXPECT_EQ(key.SubKey("projects").SubKeyPath(), "Software\\Corvame\\Mirsand\\setup1\\projects");
    EXPECT_EQ(root.SubKey("a").SubKey("b").SubKeyPath(), "a\\b");
    EXPECT_TRUE(StoreIsEmpty()); // making keys opens and creates nothing
}

TEST_F(RegistryKeyTest, ReadsFallBackAndNeverCreate)
{
    EXPECT_EQ(key.ReadDword("ProxyPort", 1080), 1080u);
    EXPECT_EQ(key.ReadString("DateFormat", "fallback"), "fallback");
    EXPECT_TRUE(key.SubKeyNames().empty());
    // Deleting a value or tree that is not there reports NotFound rather than success.
    EXPECT_EQ(key.DeleteValue("ProxyPort").error, SettingsError::NotFound);
    EXPECT_EQ(key.DeleteTree("projects").error, SettingsError::NotFound);
    EXPECT_TRUE(StoreIsEmpty());
}

TEST_F(RegistryKeyTest, TypedValues)
{
    // 70000 is above 65535, so a number cut to 16 bits would fail the check.
    ASSERT_TRUE(key.WriteDword("Number", 70000));
    ASSERT_TRUE(key.WriteString("Text", "Grüße\tand more"));
    ASSERT_TRUE(key.WriteString("Empty", ""));
    ASSERT_TRUE(key.WriteValue("Expand", {kSettingsExpandString, "%HOME%", 0}));
    // The length 3 is given so the embedded zero byte stays in the data.
    ASSERT_TRUE(key.WriteValue("Binary", {kSettingsBinary, std::string("\x01\x00\x02", 3), 0}));

    const struct
    {
        const char *name;
        uint32_t dword;   // ReadDword with fallback 7
        const char *text; // ReadString with fallback "fallback"
    } cases[] = {
        {"Number", 70000, "fallback"},  // a number is no text
        {"Text", 7, "Grüße\tand more"}, // a text is no number
        {"Empty", 7, ""},               // the empty text is a value, not the fallback
        {"Expand", 7, "fallback"},      // other types read as wrong type
        {"Binary", 7, "fallback"},
        {"Missing", 7, "fallback"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(key.ReadDword(c.name, 7), c.dword) << c.name;
        EXPECT_EQ(key.ReadString(c.name, "fallback"), c.text) << c.name;
    }
}

TEST_F(RegistryKeyTest, NamesIgnoreCaseButKeepIt)
{
    ASSERT_TRUE(key.WriteString("ProxyHostName", "a"));
    ASSERT_TRUE(key.WriteString("PROXYHOSTNAME", "b")); // the same value
    EXPECT_EQ(key.ReadString("proxyhostname", ""), "b");
    // Only the first spelling is listed, though the data comes from the second write.
    EXPECT_EQ(key.ValueNames(), std::vector<std::string>{"ProxyHostName"});

    ASSERT_TRUE(key.SubKey("Projects").WriteString("0", "/p.mirsand"));
    EXPECT_EQ(key.SubKey("PROJECTS").ReadString("0", ""), "/p.mirsand");
    // ÄRGER and ärger reach the same key, so case folding covers non-ASCII letters too.
    ASSERT_TRUE(root.SubKey("software").SubKey("ÄRGER").WriteDword("x", 1));
    EXPECT_EQ(root.SubKey("SOFTWARE").SubKey("ärger").ReadDword("X", 0), 1u);
    // Corvame exists through the Projects write above; each name keeps the spelling it was created
    // with.
    EXPECT_EQ(root.SubKey("Software").SubKeyNames(),
              (std::vector<std::string>{"Corvame", "ÄRGER"}));
}

TEST_F(RegistryKeyTest, DeletingKeys)
{
    const RegistryKey projects = key.SubKey("projects");
    ASSERT_TRUE(projects.SubKey("deep").SubKey("deeper").WriteDword("n", 1));
    ASSERT_TRUE(projects.SubKey("other").WriteDword("n", 2));
    ASSERT_TRUE(projects.WriteString("0", "/a"));
    ASSERT_TRUE(key.WriteString("Keep", "me"));

    // A key with subkeys cannot go on its own.
    EXPECT_EQ(key.DeleteSubKey("projects").error, SettingsError::HasSubKeys);
    // The refused delete left the key and its value in place.
    EXPECT_EQ(projects.ReadString("0", ""), "/a");
    EXPECT_TRUE(projects.DeleteSubKey("other"));
    EXPECT_EQ(projects.SubKeyNames(), std::vector<std::string>{"deep"});

    // DeleteTree takes projects with deep and deeper underneath, found despite the different case,
    // and leaves sibling values of key alone.
    EXPECT_TRUE(key.DeleteTree("PROJECTS"));
    EXPECT_TRUE(key.SubKeyNames().empty());
    EXPECT_EQ(projects.ReadString("0", "gone"), "gone");
    EXPECT_EQ(key.ReadString("Keep", ""), "me");
    EXPECT_EQ(key.DeleteTree("projects").error, SettingsError::NotFound);

    // Value names match regardless of case when deleting as well, so the second delete finds
    // nothing.
    EXPECT_TRUE(key.DeleteValue("keep"));
    EXPECT_EQ(key.DeleteValue("Keep").error, SettingsError::NotFound);
}

TEST_F(RegistryKeyTest, UnusableKeyPathsAreRefused)
{
    // Each path has an empty part: a doubled separator, a trailing one and a leading one.
    for (const char *path : {"a\\\\b", "a\\", "\\a"}) {
        const SettingsStatus status = RegistryKey(store, path).WriteDword("n", 1);
        EXPECT_EQ(status.error, SettingsError::InvalidName) << path;
        EXPECT_FALSE(status.message.empty());
    }
    EXPECT_TRUE(StoreIsEmpty());
}

TEST_F(RegistryKeyTest, FailedWritesAreReportedAndChangeNothing)
{
    ASSERT_TRUE(key.WriteString("A", "old"));
    // From here the store refuses to commit, so the two edits made inside Modify are dropped
    // together and neither A's new text nor B appears.
    store->SetFailWrites(true);
    const SettingsStatus status = key.Modify([](SettingsNode &node) {
        node.SetValue("A", SettingsValue::String("new"));
        node.SetValue("B", SettingsValue::Dword(1));
        return SettingsStatus{};
    });
    EXPECT_EQ(status.error, SettingsError::WriteFailed);
    EXPECT_FALSE(status.message.empty());
    EXPECT_EQ(key.ReadString("A", ""), "old");
    EXPECT_EQ(key.ReadDword("B", 0), 0u);
}

TEST(SettingsFileFormat, RoundTripsAwkwardTexts)
{
    SettingsNode root;
    // Key names with a tab, a percent sign and non-ASCII letters test that the format escapes
    // names as well as data.
    SettingsNode &key = *root.CreatePath("Software\\Odd key %41\tname\\Grüße");
    key.SetValue("", SettingsValue::String("default value"));
    key.SetValue("lines", SettingsValue::String("one\ntwo\r\nthree\t%25%"));
    key.SetValue("bytes", SettingsValue::String(std::string("\xFF\x00\x7F", 3)));
    key.SetValue("max", SettingsValue::Dword(0xFFFFFFFF));
    key.SetValue("blob", {kSettingsBinary, std::string("\x00\x01", 2), 0});
    // An unknown type number must come back unchanged.
    key.SetValue("Mixed Case", {77, "type kept", 0});
    // Keys without values must survive the round trip too.
    root.CreatePath("Empty\\Keys");

    const std::string text = SerializeSettings(root);
    SettingsNode parsed;
    ASSERT_TRUE(ParseSettings(text, parsed)) << text;
    EXPECT_TRUE(parsed == root);
    EXPECT_NE(parsed.FindPath("empty\\keys"), nullptr);
    EXPECT_EQ(parsed.FindPath("Software\\ODD KEY %41\tNAME\\grüße")->ReadString("LINES", ""),
              "one\ntwo\r\nthree\t%25%");
}

TEST(SettingsFileFormat, DamagedTextIsNoticed)
{
    // A header line, a K line opening key A and a V line whose tab-separated fields give name,
    // type and data.
    const std::string good = "MirsandSettings 1\nK\tA\nV\tx\t4\t5\n";
    const struct
    {
        std::string text;
        bool understood;
    } cases[] = {
        {good, true},
        {"", true},
        {"MirsandSettings 2\nK\tA\n", false},
        {good + "V\ty\t4\tfive\n", false},       // not a number
        {good + "V\ty\t4\t4294967296\n", false}, // too large
        {good + "V\ty\t1\tbad %4\n", false},     // cut escape
        {good + "V\ty\t1\tbad %zz\n", false},
        {good + "V\ty\t1\n", false}, // too few fields
        {good + "X\tsomething\n", false},
        {good + "K\ta\\\\b\n", false},              // empty key name
        {"MirsandSettings 1\nV\tx\t4\t5\n", false}, // value before any key
    };
    for (const auto &c : cases) {
        SettingsNode root;
        EXPECT_EQ(ParseSettings(c.text, root), c.understood) << c.text;
    }
    // What could be read is kept.
    SettingsNode root;
    // Parsing stops at the bad line but keeps key A and its value x, read before it.
    EXPECT_FALSE(ParseSettings(good + "garbage\n", root));
    EXPECT_EQ(root.FindPath("A")->ReadDword("x", 0), 5u);
}

} // namespace
} // namespace mirsand

/*
 * Tests how program settings are read from and written to a RegistryKey: defaults for an empty
 * store, how each stored value is parsed and when it falls back, the words and numbers saved, a
 * failed save, scrambling constants taken from the store, and the real program key under the
 * configuration home. LoadProgramSettings and SaveProgramSettings both update a process-wide
 * record that CurrentProgramSettings returns, so tests check that record after each call. Most
 * tests work on an in-memory store; the file-backed test uses the program key, which a global
 * environment points at a scratch configuration home before any test runs. TearDown puts the
 * scrambling constants back, since loading can change them for the whole process.
 */
#include "ScratchFolder.h"

#include "engine/common/PasswordScrambling.h"
#include "engine/settings/ProgramSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace mirsand {
namespace {

// The programs' own settings file goes to a scratch configuration home for every test process,
// before anything touches ProgramRegistryKey().
class ConfigHomeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        m_scratch = std::make_unique<test::ScratchFolder>();
        // The scratch path is absolute, so the default settings folder follows it rather than
        // falling back to HOME.
        setenv("XDG_CONFIG_HOME", m_scratch->Path().c_str(), 1);
    }
    // Deletes the scratch configuration home once all tests have run.
    void TearDown() override { m_scratch.reset(); }
    static std::string Home() { return std::getenv("XDG_CONFIG_HOME"); }

private:
    std::unique_ptr<test::ScratchFolder> m_scratch;
};
// Registering at namespace scope hands the environment to gtest before main runs tests; the
// pointer itself is not used again.
testing::Environment *const g_configHome =
    testing::AddGlobalTestEnvironment(new ConfigHomeEnvironment);

class ProgramSettingsTest : public testing::Test
{
protected:
    std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
    RegistryKey key{store, std::string(kProgramKeyPath)};

    ProgramSettings Load()
    {
        // The returned status is dropped; these tests judge loading by the process-wide record
        // alone.
        LoadProgramSettings(key);
        return CurrentProgramSettings();
    }
    // ScramblingConstantsFromTheStore loads other constants, and without this reset later tests
    // would scramble and unscramble with them.
    void TearDown() override { SetScrambleConstants(kDefaultScrambleConstants); }
};

TEST_F(ProgramSettingsTest, EmptyStoreGivesDefaults)
{
    const ProgramSettings settings = Load();
    EXPECT_EQ(settings, ProgramSettings{});
    EXPECT_EQ(settings.dateFormat, 0u);   // "std"
    EXPECT_EQ(settings.timeFormat, 0u);   // "24h"
    EXPECT_EQ(settings.transferMode, DataConnectionMode::Passive);
    EXPECT_EQ(settings.proxyType, ProxyKind::Direct);
    EXPECT_EQ(settings.proxyHostName, "");
    // 1080 is the port every rejected ProxyPort value falls back to in the cases below.
    EXPECT_EQ(settings.proxyPort, 1080u);
}

TEST_F(ProgramSettingsTest, StoredValuesAndTheirEdges)
{
    // Each case stores one value and checks one field; a value of the wrong type or outside what
    // is accepted leaves that field at its default. For example, ProxyPort 65535 and 1 are taken,
    // while 0, 70000, the string "3128" and a binary value all give 1080; Mode and DateFormat
    // words match only in their exact letter case; a host name with a space or a non-ASCII letter
    // gives an empty name.
    const struct
    {
        const char *name;
        SettingsValue stored;
        std::function<bool(const ProgramSettings &)> expected;
    } cases[] = {
        {"DateFormat", SettingsValue::String("ddmmyyyy"),
         [](const ProgramSettings &s) { return s.dateFormat == 4; }},
        {"DateFormat", SettingsValue::String("MMDDYY"), // other letter case: "std"
         [](const ProgramSettings &s) { return s.dateFormat == 0; }},
        {"DateFormat", SettingsValue::Dword(3), // wrong type
         [](const ProgramSettings &s) { return s.dateFormat == 0; }},
        {"TimeFormat", SettingsValue::String("12hs"),
         [](const ProgramSettings &s) { return s.timeFormat == 3; }},
        {"Mode", SettingsValue::String("active"),
         [](const ProgramSettings &s) { return s.transferMode == DataConnectionMode::Active; }},
        {"Mode", SettingsValue::String("Active"),
         [](const ProgramSettings &s) { return s.transferMode == DataConnectionMode::Passive; }},
        {"Mode", SettingsValue::String("default"),
         [](const ProgramSettings &s) { return s.transferMode == DataConnectionMode::Passive; }},
        {"ProxyType", SettingsValue::String("socks5"),
         [](const ProgramSettings &s) { return s.proxyType == ProxyKind::Socks5; }},
        {"ProxyType", SettingsValue::String("direct "),
         [](const ProgramSettings &s) { return s.proxyType == ProxyKind::Direct; }},
        {"ProxyPort", SettingsValue::Dword(65535),
         [](const ProgramSettings &s) { return s.proxyPort == 65535; }},
        {"ProxyPort", SettingsValue::Dword(1),
         [](const ProgramSettings &s) { return s.proxyPort == 1; }},
        {"ProxyPort", SettingsValue::Dword(0),
         [](const ProgramSettings &s) { return s.proxyPort == 1080; }},
        {"ProxyPort", SettingsValue::Dword(70000),
         [](const ProgramSettings &s) { return s.proxyPort == 1080; }},
        {"ProxyPort", SettingsValue::String("3128"),
         [](const ProgramSettings &s) { return s.proxyPort == 1080; }},
        {"ProxyPort",
         {kSettingsBinary, "\x38\x0C\x00\x00", 0},
         [](const ProgramSettings &s) { return s.proxyPort == 1080; }},
        {"ProxyHostName", SettingsValue::String("proxy.example.org"),
         [](const ProgramSettings &s) { return s.proxyHostName == "proxy.example.org"; }},
        {"ProxyHostName", SettingsValue::String("proxy example"),
         [](const ProgramSettings &s) { return s.proxyHostName.empty(); }},
        {"ProxyHostName", SettingsValue::String("prøxy"),
         [](const ProgramSettings &s) { return s.proxyHostName.empty(); }},
        {"ProxyUserName", SettingsValue::String("me@corp"),
         [](const ProgramSettings &s) { return s.proxyUserName == "me@corp"; }},
        {"ProxyUserName", SettingsValue::String(""),
         [](const ProgramSettings &s) { return s.proxyUserName.empty(); }},
        {"ProxyUserName",
         {kSettingsExpandString, "%USER%", 0},
         [](const ProgramSettings &s) { return s.proxyUserName.empty(); }},
        {"ProxyPassword", SettingsValue::String(ScramblePassword("s3cret")),
         [](const ProgramSettings &s) { return s.proxyPassword == "s3cret"; }},
        {"ProxyPassword", SettingsValue::String("s3cret"), // not scrambled: empty
         [](const ProgramSettings &s) { return s.proxyPassword.empty(); }},
    };
    for (const auto &c : cases) {
        // A fresh store and key per case, so no earlier case's value is still present when the
        // next one loads.
        store = std::make_shared<MemorySettingsStore>();
        key = RegistryKey(store, std::string(kProgramKeyPath));
        ASSERT_TRUE(key.WriteValue(c.name, c.stored));
        // &c - cases gives the case's index, telling apart the several cases that share a name.
        EXPECT_TRUE(c.expected(Load())) << c.name << " #" << (&c - cases);
    }
}

TEST_F(ProgramSettingsTest, SavedWordsAndValues)
{
    ProgramSettings socks;
    // 9 has no word, so it is saved as "std" and reloads as 0, which is why expected.dateFormat is
    // set to 0 at 726.
    socks.dateFormat = 9; // no such row: saved as "std"
    socks.timeFormat = 2;
    socks.transferMode = DataConnectionMode::Active;
    socks.proxyType = ProxyKind::Socks5;
    socks.proxyHostName = "10.0.0.1";
    socks.proxyPort = 3128;
    socks.proxyUserName = "proxyuser";
    // A character outside the Basic Multilingual Plane checks that scrambling keeps multibyte
    // UTF-8 intact.
    socks.proxyPassword = "p\U0001F511w";
    ASSERT_TRUE(SaveProgramSettings(socks, key));
    EXPECT_EQ(CurrentProgramSettings(), socks);

    EXPECT_EQ(key.ReadString("DateFormat", ""), "std");
    EXPECT_EQ(key.ReadString("TimeFormat", ""), "24hs");
    EXPECT_EQ(key.ReadString("Mode", ""), "active");
    EXPECT_EQ(key.ReadString("ProxyType", ""), "socks5");
    EXPECT_EQ(key.ReadDword("ProxyPort", 0), 3128u);
    EXPECT_EQ(key.ReadString("ProxyHostName", ""), "10.0.0.1");
    EXPECT_EQ(key.ReadString("ProxyUserName", ""), "proxyuser");
    const std::string storedPassword = key.ReadString("ProxyPassword", "");
    // The password's first character must not appear anywhere in the stored text.
    EXPECT_EQ(storedPassword.find("p"), std::string::npos); // never in clear
    EXPECT_EQ(UnscramblePassword(storedPassword), socks.proxyPassword);

    ProgramSettings expected = socks;
    expected.dateFormat = 0;
    EXPECT_EQ(Load(), expected);

    // Saving with the direct proxy removes the four proxy values.
    ProgramSettings direct = expected;
    direct.proxyType = ProxyKind::Direct;
    ASSERT_TRUE(SaveProgramSettings(direct, key));
    // ProxyPort, ProxyHostName, ProxyUserName and ProxyPassword are gone, and ProxyType remains
    // holding the word for a direct connection.
    EXPECT_EQ(key.ValueNames(),
              (std::vector<std::string>{"DateFormat", "Mode", "ProxyType", "TimeFormat"}));
    const ProgramSettings reloaded = Load();
    EXPECT_EQ(reloaded.proxyType, ProxyKind::Direct);
    // With those values removed the reload gives the defaults, while the transfer mode saved
    // earlier still stands.
    EXPECT_EQ(reloaded.proxyPort, 1080u);
    EXPECT_EQ(reloaded.proxyHostName, "");
    EXPECT_EQ(reloaded.proxyUserName, "");
    EXPECT_EQ(reloaded.proxyPassword, "");
    EXPECT_EQ(reloaded.transferMode, DataConnectionMode::Active);
}

TEST_F(ProgramSettingsTest, FailedSaveIsReportedAndLeavesMemoryAsItWas)
{
    const ProgramSettings before = CurrentProgramSettings();
    ProgramSettings settings;
    settings.timeFormat = 1;
    settings.proxyType = ProxyKind::Socks5;
    settings.proxyHostName = "proxy";
    // Every write to the in-memory store now fails, so the save must report WriteFailed, keep the
    // earlier process-wide record, and leave TimeFormat unwritten.
    store->SetFailWrites(true);
    const SettingsStatus status = SaveProgramSettings(settings, key);
    EXPECT_EQ(status.error, SettingsError::WriteFailed);
    EXPECT_EQ(CurrentProgramSettings(), before);
    EXPECT_EQ(key.ReadString("TimeFormat", "none"), "none");
}

TEST_F(ProgramSettingsTest, ScramblingConstantsFromTheStore)
{
    // Constants other than the defaults, stored as two DWORD values; the password scrambled with
    // them reads back only while they are in the store.
    const ScrambleConstants site{0x01020304, 0x80000057};
    ASSERT_TRUE(key.WriteDword("PasswordSeedOffset", site.seedOffset));
    ASSERT_TRUE(key.WriteDword("PasswordTapMask", site.tapMask));
    ASSERT_TRUE(key.WriteString("ProxyPassword", ScramblePassword("pw", site)));
    EXPECT_EQ(Load().proxyPassword, "pw");
    EXPECT_EQ(CurrentScrambleConstants().seedOffset, site.seedOffset);
    EXPECT_EQ(CurrentScrambleConstants().tapMask, site.tapMask);

    // Without them the defaults come back.
    ASSERT_TRUE(key.DeleteValue("PasswordSeedOffset"));
    ASSERT_TRUE(key.DeleteValue("PasswordTapMask"));
    // With the constants deleted the defaults return, and the same scrambled text no longer
    // unscrambles, so the password loads as empty.
    EXPECT_EQ(Load().proxyPassword, "");
    EXPECT_EQ(CurrentScrambleConstants().tapMask, kDefaultScrambleConstants.tapMask);
}

TEST(ProgramSettingsFile, ProgramKeyLivesInTheConfigurationHome)
{
    const std::string file = ConfigHomeEnvironment::Home() + "/Corvame/Mirsand/settings";
    // The call without a key reads the program key; the file does not exist yet, so the defaults
    // load and no folder is made.
    LoadProgramSettings();
    EXPECT_EQ(CurrentProgramSettings(), ProgramSettings{});
    EXPECT_FALSE(test::Exists(ConfigHomeEnvironment::Home() + "/Corvame")); // reading made nothing

    ProgramSettings settings;
    settings.proxyType = ProxyKind::Socks5;
    settings.proxyHostName = "proxy";
    settings.proxyPassword = "secret";
    ASSERT_TRUE(SaveProgramSettings(settings));
    EXPECT_EQ(test::ModeOf(file), 0600u);
    // The saved password does not appear in clear anywhere in the file.
    EXPECT_EQ(test::ReadFileText(file).find("secret"), std::string::npos);

    // Saving to a throwaway in-memory store resets the process-wide record, so the settings seen
    // after the next load can only have come from the file.
    SaveProgramSettings(ProgramSettings{},
                        RegistryKey(std::make_shared<MemorySettingsStore>(), ""));
    LoadProgramSettings();
    EXPECT_EQ(CurrentProgramSettings(), settings);
}

} // namespace
} // namespace mirsand

// Mistyped settings are said on standard error, and only there: the run reads the project file
// and the program settings by their rules and prints the same lines with the same exit code.

#include "e2e/E2eSupport.h"
#include "engine/settings/FileSettingsStore.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/settings/RegistryKey.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace mirsand::test {
namespace {

std::string ReadWhole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The mistakes of the issue: "explict" read as "auto" (which falls back to plain FTP) and a
// setting whose name is mistyped, so that it is ignored.
TEST(SettingWarnings, MistypedProjectSettingsAreSaid)
{
    PyServerSite s;
    s.site.Write("a.txt", "a");
    CliProject runner(*s.project);
    const CliResult clean = runner.Run({"-l"});
    ASSERT_EQ(clean.exitCode, 0);
    ASSERT_EQ(clean.errors, "");

    const std::string path = runner.ProjectPath();
    std::string typed = Replaced(ReadWhole(path), R"(name="encryption" value="plain")",
                                 R"(name="encryption" value="explict")");
    typed =
        Replaced(typed, "<Settings>", R"(<Settings><Setting name="encrypton" value="explicit"/>)");
    WriteFileAt(path, typed);

    const CliResult result = runner.Run({"-l"});
    EXPECT_EQ(result.exitCode, clean.exitCode);
    EXPECT_EQ(result.lines, clean.lines);
    EXPECT_EQ(result.errors, "Project file " + path + ": unknown setting \"encrypton\"\n" +
                                 "Project file " + path +
                                 ": unknown value \"explict\" of setting \"encryption\", using "
                                 "\"auto\"\n");
    EXPECT_EQ(ReadWhole(path), typed); // the console never writes the project
}

// A settings file that an editor saved with a byte-order mark before the header is not
// understood at all, so its SOCKS5 proxy is not used: the run connects directly, as before,
// but now says so.
TEST(SettingWarnings, DamagedSettingsFileIsSaid)
{
    PyServerSite s;
    s.site.Write("a.txt", "a");
    s.project->settings.reconnectionCount = 1;
    CliProject runner(*s.project);
    const CliResult clean = runner.Run({"-l", "-q"});
    ASSERT_EQ(clean.exitCode, 0);
    ASSERT_EQ(clean.errors, "");

    ProgramSettings settings;
    settings.proxyType = ProxyKind::Socks5;
    settings.proxyHostName = "127.0.0.1";
    settings.proxyPort = static_cast<uint32_t>(FreeLoopbackPort());
    const FileSettingsStore store(runner.ConfigHome() + "/Corvame/Mirsand");
    ASSERT_TRUE(SaveProgramSettings(settings,
                                    RegistryKey(std::make_shared<FileSettingsStore>(store.Folder()),
                                                std::string(kProgramKeyPath))));
    const std::string file = store.FilePath();
    const std::string damaged = "\xEF\xBB\xBF" + ReadWhole(file);
    WriteFileAt(file, damaged);

    const CliResult result = runner.Run({"-l", "-q"});
    EXPECT_EQ(result.exitCode, clean.exitCode);
    EXPECT_EQ(result.lines, clean.lines);
    EXPECT_EQ(result.errors, "Settings file " + file +
                                 ": holds text this program does not understand, using the "
                                 "default for each setting it could not read\n");
    EXPECT_EQ(ReadWhole(file), damaged); // read, never written
}

} // namespace
} // namespace mirsand::test

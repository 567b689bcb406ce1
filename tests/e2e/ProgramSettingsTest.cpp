// The console reads the program settings at start and never writes them.

#include "engine/settings/ProgramSettings.h"
#include "e2e/E2eSupport.h"
#include "engine/settings/FileSettingsStore.h"
#include "engine/settings/RegistryKey.h"

#include <gtest/gtest.h>

namespace mirsand::test {
namespace {

RegistryKey ProgramKeyIn(const CliProject &runner)
{
    return RegistryKey(
        std::make_shared<FileSettingsStore>(runner.ConfigHome() + "/Corvame/Mirsand"),
        std::string(kProgramKeyPath));
}

// The console reads the program settings (a project's "default" proxy is theirs) and never
// writes them: a missing settings file stays missing, an existing one unchanged.
TEST(ProgramSettings, ReadNeverWritten)
{
    PyServerSite s;
    s.site.Write("a.txt", "a");
    Project &project = *s.project;
    project.settings.reconnectionCount = 1;
    CliProject runner(project);
    const std::vector<std::string> planned{"Uploading file: /www/a.txt"};

    EXPECT_EQ(runner.Run({"-l", "-q"}).lines, planned);
    EXPECT_TRUE(ReadTree(runner.ConfigHome()).empty());

    // Settings whose default proxy is a SOCKS5 proxy that is not there: the run fails where a
    // direct one succeeds. (A proxy that refuses the connection reads as the server's
    // connection error: the network layer gives both the same result.)
    ProgramSettings settings;
    settings.proxyType = ProxyKind::Socks5;
    settings.proxyHostName = "127.0.0.1";
    settings.proxyPort = static_cast<uint32_t>(FreeLoopbackPort());
    ASSERT_TRUE(SaveProgramSettings(settings, ProgramKeyIn(runner)));
    const std::string file = FileSettingsStore(runner.ConfigHome() + "/Corvame/Mirsand").FilePath();
    const TreeSnapshot stored = ReadTree(runner.ConfigHome());
    const int64_t storedTime = FileTimeOf(file);

    const CliResult result = runner.Run({"-l", "-q"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.lines,
              std::vector<std::string>{"FTP-server connection error: Connection refused"});

    // A project that chooses the direct way itself does not use them.
    project.settings.proxyType = ProxyType::Direct;
    runner.Save(project);
    EXPECT_EQ(runner.Run({"-l", "-q"}).lines, planned);

    EXPECT_EQ(ReadTree(runner.ConfigHome()), stored);
    EXPECT_EQ(FileTimeOf(file), storedTime);
}

// An anonymous project logs in with the anonymous login of the settings, or the usual one.
TEST(ProgramSettings, AnonymousLogin)
{
    PyServerSite s({.anonymous = true});
    s.site.Write("a.txt", "a");
    s.project->settings.anonymous = true;
    s.project->settings.connectionCount = 1; // one login per run
    CliProject runner(*s.project);

    ASSERT_EQ(runner.Run({"-l", "-q"}).exitCode, 0);
    ASSERT_TRUE(ProgramKeyIn(runner).WriteString("AnonymousPassword", "webmaster@example.org"));
    ASSERT_EQ(runner.Run({"-l", "-q"}).exitCode, 0);

    EXPECT_EQ(CommandsWithVerb(s.server, "USER"),
              (std::vector<std::string>{"USER anonymous", "USER anonymous"}));
    EXPECT_EQ(CommandsWithVerb(s.server, "PASS"),
              (std::vector<std::string>{"PASS Wander@", "PASS webmaster@example.org"}));
}

} // namespace
} // namespace mirsand::test

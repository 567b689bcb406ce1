// Mistyped settings are said on standard error, and only there: the run reads the project file
// and the program settings by their rules and prints the same lines with the same exit code.

#include "e2e/E2eSupport.h"
#include "engine/settings/FileSettingsStore.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/settings/RegistryKey.h"

#include <gtest/gtest.h>

namespace mirsand::test {
namespace {

// Two slips of a hand-edited file: "explict" read as "auto" (which falls back to plain FTP) and a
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

// A sync-mode path with a letter-case slip ("Uploads" for "uploads") protects nothing: the plan
// deletes the server-only file of the folder the user meant to keep. Each path that names
// nothing locally or on the server is said once; paths that name something on either side,
// and paths below a folder the run did not list, are not.
TEST(SettingWarnings, SyncPathsThatMatchNothingAreSaid)
{
    PyServerSite s;
    s.site.Write("index.html", "home");
    s.site.Write("blog/post.html", "post");
    MakeDirectories(s.site.Path("uploads"));
    WriteFileAt(s.www + "/uploads/user.jpg", "picture");
    WriteFileAt(s.www + "/stats/report.txt", "numbers");
    SyncProperties &properties = s.project->syncProperties;
    properties.SetDirectoryMode("blog", SyncMode::Merge);         // local only
    properties.SetDirectoryMode("stats", SyncMode::NoSync);       // server only, not listed
    properties.SetDirectoryMode("stats/old", SyncMode::NoSync);   // below it: not known
    properties.SetFileMode("index.html", SyncMode::Full);         // local only
    properties.SetFileMode("stats/report.txt", SyncMode::NoSync); // server only
    CliProject runner(*s.project);
    const CliResult clean = runner.Run({"-l"});
    ASSERT_EQ(clean.exitCode, 0);
    ASSERT_EQ(clean.errors, "");
    ASSERT_EQ(clean.lines,
              WithLoadingLines(
                  {"Deleting file: /www/uploads/user.jpg", "Creating directory: /www/blog",
                   "Uploading file: /www/blog/post.html", "Uploading file: /www/index.html"}));

    properties.SetDirectoryMode("Uploads", SyncMode::NoSync);      // the slip
    properties.SetFileMode("blog/Post.html", SyncMode::NoSync);    // the slip for a file
    properties.SetFileMode("missing/page.html", SyncMode::NoSync); // nowhere
    runner.Save(*s.project);
    const CliResult result = runner.Run({"-l"});
    EXPECT_EQ(result.exitCode, 0);
    const std::string path = runner.ProjectPath();
    const std::string said = " matches nothing locally or on the FTP-server\n";
    EXPECT_EQ(result.errors,
              "Project file " + path + ": sync setting for directory \"Uploads\"" + said +
                  "Project file " + path + ": sync setting for file \"blog/Post.html\"" + said +
                  "Project file " + path + ": sync setting for file \"missing/page.html\"" + said);
    // Standard output is what it was: the entries apply to nothing.
    EXPECT_EQ(result.lines, clean.lines);

    // Spelled right, the folder is protected and nothing is said.
    properties.SetDirectoryMode("Uploads", SyncMode::Inherit);
    properties.SetDirectoryMode("uploads", SyncMode::NoSync);
    properties.SetFileMode("blog/Post.html", SyncMode::Inherit);
    properties.SetFileMode("missing/page.html", SyncMode::Inherit);
    runner.Save(*s.project);
    const CliResult fixed = runner.Run({"-l", "-q"});
    EXPECT_EQ(fixed.exitCode, 0);
    EXPECT_EQ(fixed.errors, "");
    EXPECT_EQ(fixed.lines, (std::vector<std::string>{"Creating directory: /www/blog",
                                                     "Uploading file: /www/blog/post.html",
                                                     "Uploading file: /www/index.html"}));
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

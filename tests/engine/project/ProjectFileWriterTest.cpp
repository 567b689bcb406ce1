/*
 * Saves projects with SaveProject into a TempFolder and checks the result three ways: byte for
 * byte against fixture files, by parsing it with XmlDocument, or by reading it back through
 * LoadProject. Projects come blank from MakeProject or filled from FullProject, and each test then
 * changes a few fields. Scrambled passwords change with every save, so byte comparisons go through
 * MaskPasswords and the password values are checked by unscrambling them. The tests cover which
 * settings are written at all, enum values outside their word tables, strings XML cannot hold,
 * file modes, and saves that fail part-way, which must leave the previous file and no extra file
 * in the folder.
 */
#include "engine/common/PasswordScrambling.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"
#include "engine/project/ProjectFileReader.h"
#include "engine/project/XmlDocument.h"

#include "ProjectFileTestSupport.h"
#include "TempFolder.h"
#include "support/FullProject.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace mirsand {
namespace {

using test::DirectoryEntries;
using test::FileEntries;
using test::FixturePath;
using test::FullProject;
using test::MaskPasswords;
using test::ReadWholeFile;
using test::TempFolder;
using test::WriteWholeFile;

// The sync maps are compared as the lists the enumeration helpers build, so their order counts as
// well as their content. filePath and modified are checked only on the reloaded side, because a
// save leaves the saved project's own fields as they were.
void ExpectSameProject(const Project &read, const Project &written, const std::string &path)
{
    EXPECT_EQ(read.settings, written.settings);
    EXPECT_EQ(read.excludePatterns, written.excludePatterns);
    EXPECT_EQ(read.renameRules, written.renameRules);
    EXPECT_EQ(DirectoryEntries(read), DirectoryEntries(written));
    EXPECT_EQ(FileEntries(read), FileEntries(written));
    EXPECT_EQ(read.filePath, path);
    EXPECT_FALSE(read.modified);
}

// A failed load is recorded as a test failure, but the null pointer is still returned, so callers
// assert on it before they use it.
std::shared_ptr<Project> Reload(const std::string &path)
{
    auto project = LoadProject(nullptr, path);
    EXPECT_TRUE(project);
    return project;
}

// The blank project is anonymous and has no Socks5 proxy, so no scrambled value is written and the
// file can match the fixture exactly.
TEST(ProjectFileWriter, BlankProjectFile)
{
    TempFolder folder;
    const std::string path = folder.File("blank.mirsand");
    SaveProject(*MakeProject(), path);
    EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(FixturePath("blank-1.3.mirsand")));
}

TEST(ProjectFileWriter, FullProjectFile)
{
    TempFolder folder;
    const std::string path = folder.File("full.mirsand");
    const auto project = FullProject();
    SaveProject(*project, path);
    const std::string text = ReadWholeFile(path);
    // The fixture holds "*" where each scrambled password's hexadecimal digits stand, which is the
    // form MaskPasswords produces.
    EXPECT_EQ(MaskPasswords(text), ReadWholeFile(FixturePath("full-1.3.mirsand")));

    // The masked values are the passwords, scrambled.
    auto doc = XmlDocument::Parse(text);
    ASSERT_TRUE(doc);
    const XmlElement root = doc->DocumentElement();
    // Unscrambling the raw attributes checks what the masked comparison above cannot see, namely
    // that the right password was stored.
    EXPECT_EQ(UnscramblePassword(*FindSettingElement(root, "password").Attribute("value")),
              project->settings.password);
    EXPECT_EQ(UnscramblePassword(*FindSettingElement(root, "proxyPassword").Attribute("value")),
              project->settings.proxyPassword);
}

TEST(ProjectFileWriter, WritesConditionalSettingsOnlyWhenTheyApply)
{
    // written lists the expected settings in the order the probe loop below tries names, not in
    // document order.
    struct Case
    {
        const char *what;
        std::function<void(ProjectSettings &)> change;
        std::vector<std::string> written; // of the conditional settings
    };
    const std::vector<std::string> proxy = {"proxyHostName", "proxyPort", "proxyUserName",
                                            "proxyPassword"};
    const auto fillAll = [](ProjectSettings &s) {
        s.userName = "u";
        s.password = "p";
        s.proxyHostName = "h";
        s.proxyPort = 99;
        s.proxyUserName = "pu";
        s.proxyPassword = "pp";
    };
    // Credentials are written only when anonymous is false, and proxy settings only for Socks5.
    // Direct, the default type and an out-of-range value such as 7 all write none of them, even
    // with every field filled in.
    const Case cases[] = {
        {"anonymous, default proxy", [&](ProjectSettings &s) { fillAll(s); }, {}},
        {"direct proxy",
         [&](ProjectSettings &s) {
             fillAll(s);
             s.proxyType = ProxyType::Direct;
         },
         {}},
        {"proxy type out of range",
         [&](ProjectSettings &s) {
             fillAll(s);
             s.proxyType = static_cast<ProxyType>(7);
         },
         {}},
        {"named user",
         [&](ProjectSettings &s) {
             fillAll(s);
             s.anonymous = false;
         },
         {"userName", "password"}},
        {"socks5",
         [&](ProjectSettings &s) {
             fillAll(s);
             s.proxyType = ProxyType::Socks5;
         },
         proxy},
    };
    for (const Case &c : cases) {
        TempFolder folder;
        const std::string path = folder.File("p.mirsand");
        auto project = MakeProject();
        c.change(project->settings);
        SaveProject(*project, path);
        auto doc = XmlDocument::Parse(ReadWholeFile(path));
        ASSERT_TRUE(doc) << c.what;
        std::vector<std::string> written;
        // The fixed probe order makes written come out in the same order as each case's expected
        // list.
        for (const char *name : {"userName", "password", "proxyHostName", "proxyPort",
                                 "proxyUserName", "proxyPassword"}) {
            if (FindSettingElement(doc->DocumentElement(), name))
                written.push_back(name);
        }
        EXPECT_EQ(written, c.written) << c.what;

        // What was not written reads back as the blank project's values.
        const auto read = Reload(path);
        const ProjectSettings blank;
        if (project->settings.anonymous) {
            EXPECT_EQ(read->settings.userName, blank.userName) << c.what;
        }
        if (project->settings.proxyType != ProxyType::Socks5) {
            EXPECT_EQ(read->settings.proxyHostName, blank.proxyHostName) << c.what;
            EXPECT_EQ(read->settings.proxyPort, blank.proxyPort) << c.what;
            EXPECT_EQ(read->settings.proxyPassword, blank.proxyPassword) << c.what;
        }
    }
}

// An enum value with no row in its word table is written as that table's first word. The reader
// maps unknown words to the same first row, so the file loads as the default.
TEST(ProjectFileWriter, ValuesNoRowHoldsAreWrittenAsTheFirstWord)
{
    auto project = MakeProject();
    project->settings.encryption = static_cast<Encryption>(9);
    project->settings.transferMode = static_cast<TransferMode>(7);
    project->settings.encoding = static_cast<ServerEncoding>(5);
    project->settings.timeZoneDetect = static_cast<TimeZoneDetection>(8);
    project->settings.proxyType = static_cast<ProxyType>(6);
    TempFolder folder;
    const std::string path = folder.File("p.mirsand");
    SaveProject(*project, path);
    auto doc = XmlDocument::Parse(ReadWholeFile(path));
    const XmlElement root = doc->DocumentElement();
    const std::pair<const char *, const char *> expected[] = {
        {"encryption", "auto"},      {"transferMode", "default"},
        {"encoding", "win-default"}, {"timeZoneDetect", "auto-full-time"},
        {"proxyType", "default"},
    };
    for (const auto &[name, word] : expected)
        EXPECT_EQ(FindSettingElement(root, name).Attribute("value"), word) << name;
}

TEST(ProjectFileWriter, RoundTripsEverySetting)
{
    std::vector<std::pair<const char *, std::shared_ptr<Project>>> projects;
    projects.emplace_back("blank", MakeProject());
    projects.emplace_back("full", FullProject());

    // The edge project covers empty strings, characters that must be escaped, non-ASCII bytes,
    // bounds of the numeric ranges, an empty root sync path, one path in both sync maps, and
    // rename rules that repeat.
    auto edges = FullProject();
    edges->settings.localRoot = "";
    edges->settings.remoteRoot = "";
    edges->settings.hostName = "";
    // An XML reader turns raw newlines and tabs in an attribute into spaces, so this value returns
    // unchanged only if the writer escapes them.
    edges->settings.userName = "line1\nline2\r\n\ttabbed & 'quoted' \"double\" <angle>";
    edges->settings.password = "";
    edges->settings.proxyPassword = "\xF0\x9F\x94\x91 key with & < > \" ' \t\n";
    edges->settings.connectionCount = 1;
    edges->settings.port = 65535;
    edges->settings.answerTimeout = 120;
    edges->settings.reconnectionCount = 0;
    edges->settings.reconnectionTimeout = 20;
    edges->settings.encryption = Encryption::Implicit;
    edges->settings.transferMode = TransferMode::Active;
    edges->settings.timeZoneDetect = TimeZoneDetection::AutoImperfectTime;
    edges->settings.timeZone = -720;
    edges->settings.timeCorrection = 720;
    edges->settings.proxyPort = 65535;
    edges->syncProperties.SetDirectoryMode("", SyncMode::NoSync);
    edges->syncProperties.SetDirectoryMode("dir", SyncMode::Full);
    edges->syncProperties.SetFileMode("dir", SyncMode::Merge); // same path in both maps
    edges->excludePatterns = {"*", "\xE6\x97\xA5\xE6\x9C\xAC*.txt", "*.tmp"};
    // The repeated rule must survive as two entries, because renameRules is compared as a whole.
    edges->renameRules = {{"a", "b"}, {"a", "b"}, {"x&y", "<z>"}};
    projects.emplace_back("edges", edges);

    // A non-anonymous user with a Direct proxy writes the credentials but no proxy settings. The
    // root directory is set to Merge.
    auto directProxy = MakeProject();
    directProxy->settings.proxyType = ProxyType::Direct;
    directProxy->settings.anonymous = false;
    directProxy->settings.userName = "anonymous user name kept";
    directProxy->settings.password = "x";
    directProxy->syncProperties.SetDirectoryMode("", SyncMode::Merge);
    projects.emplace_back("direct proxy, merge root", directProxy);

    for (const auto &[what, project] : projects) {
        SCOPED_TRACE(what);
        TempFolder folder;
        const std::string path = folder.File("round trip.mirsand");
        SaveProject(*project, path);
        const auto read = Reload(path);
        ASSERT_TRUE(read);
        ExpectSameProject(*read, *project, path);
    }
}

TEST(ProjectFileWriter, SavingTwiceDiffersOnlyInThePasswords)
{
    TempFolder folder;
    const std::string first = folder.File("first.mirsand");
    const std::string second = folder.File("second.mirsand");
    const auto full = FullProject();
    SaveProject(*full, first);
    SaveProject(*full, second);
    // Each save scrambles the passwords again, so two saves of one project differ in their bytes.
    EXPECT_NE(ReadWholeFile(first), ReadWholeFile(second)) << "passwords are scrambled anew";
    EXPECT_EQ(MaskPasswords(ReadWholeFile(first)), MaskPasswords(ReadWholeFile(second)));

    // An anonymous project with a Direct proxy writes no password setting, so its two files must
    // be identical. This shows the passwords are the only part that varies.
    auto noPasswords = FullProject();
    noPasswords->settings.anonymous = true;
    noPasswords->settings.proxyType = ProxyType::Direct;
    SaveProject(*noPasswords, first);
    SaveProject(*noPasswords, second);
    EXPECT_EQ(ReadWholeFile(first), ReadWholeFile(second));
}

// Saving under a new path neither updates filePath nor clears modified, so a caller that wants
// either must do it itself.
TEST(ProjectFileWriter, LeavesFilePathAndModifiedAlone)
{
    TempFolder folder;
    auto project = MakeProject();
    project->filePath = "/elsewhere/old.mirsand";
    project->modified = true;
    SaveProject(*project, folder.File("new.mirsand"));
    EXPECT_EQ(project->filePath, "/elsewhere/old.mirsand");
    EXPECT_TRUE(project->modified);
}

// Each case puts a bad value into a different kind of string the file holds: control characters,
// NUL, bytes that are not UTF-8, and the noncharacters U+FFFE and U+FFFF. The save must throw
// before it touches "previous" and must leave no temporary file behind.
TEST(ProjectFileWriter, RefusesValuesXmlCannotHoldAndKeepsThePreviousFile)
{
    const std::pair<const char *, std::function<void(Project &)>> cases[] = {
        {"control character in the local root",
         [](Project &p) { p.settings.localRoot = "/data/\x01"; }},
        {"local root that is not UTF-8",
         [](Project &p) { p.settings.localRoot = "/data/\xE9t\xE9"; }},
        {"U+FFFF in the user name",
         [](Project &p) {
             p.settings.anonymous = false;
             p.settings.userName = "a\xEF\xBF\xBF";
         }},
        {"NUL in the proxy user",
         [](Project &p) {
             p.settings.proxyType = ProxyType::Socks5;
             p.settings.proxyUserName = std::string("a\0b", 3);
         }},
        {"escape in an exclude pattern", [](Project &p) { p.excludePatterns = {"a\x1B"}; }},
        {"U+FFFE in a rename target",
         [](Project &p) {
             p.renameRules = {{"*", "\xEF\xBF\xBE"}};
         }},
        {"form feed in a sync path",
         [](Project &p) { p.syncProperties.SetFileMode("a\fb", SyncMode::Merge); }},
    };
    for (const auto &[what, change] : cases) {
        TempFolder folder;
        const std::string path = folder.File("p.mirsand");
        WriteWholeFile(path, "previous");
        auto project = MakeProject();
        change(*project);
        EXPECT_THROW(SaveProject(*project, path), ProjectSaveMSXMLParserErrorException) << what;
        EXPECT_EQ(ReadWholeFile(path), "previous") << what;
        // Names listing only the target shows that no temporary file was left in the folder.
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.mirsand"}) << what;
    }

    // A password is stored scrambled (hexadecimal digits), so any character can be saved.
    TempFolder folder;
    auto project = MakeProject();
    project->settings.anonymous = false;
    project->settings.password = "\x01\x1F";
    SaveProject(*project, folder.File("p.mirsand"));
    EXPECT_EQ(Reload(folder.File("p.mirsand"))->settings.password, "\x01\x1F");
}

// A new file gets mode 0600 (07777 keeps just the permission bits). After a chmod to 0640, a
// second save keeps 0640, so the save carries an existing file's mode over to the file that
// replaces it.
TEST(ProjectFileWriter, NewFilesArePrivateAndExistingOnesKeepTheirMode)
{
    TempFolder folder;
    const std::string path = folder.File("p.mirsand");
    SaveProject(*FullProject(), path);
    struct stat info
    {
    };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    SaveProject(*FullProject(), path);
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(ProjectFileWriter, AnInterruptedSaveLeavesThePreviousFile)
{
    for (const AtomicWriteStep step :
         {AtomicWriteStep::TemporaryWritten, AtomicWriteStep::TemporarySynced}) {
        TempFolder folder;
        const std::string path = folder.File("p.mirsand");
        SaveProject(*MakeProject(), path);
        const std::string previous = ReadWholeFile(path);

        std::string temporaryContent;
        // The hook is called at each AtomicWriteStep, and returning true makes that step fail.
        // Before failing, it copies any file other than the target, which is the temporary file,
        // so the test can see what had been written to it.
        const auto fault = [&](AtomicWriteStep at) {
            if (at != step)
                return false;
            for (const std::string &name : folder.Names()) {
                if (name != "p.mirsand")
                    temporaryContent = ReadWholeFile(folder.File(name));
            }
            return true;
        };
        EXPECT_THROW(SaveProject(*FullProject(), path, fault), ProjectSaveFileWriteErrorException);
        // This host name comes from FullProject, so finding it shows the new content reached the
        // temporary file before the failure.
        EXPECT_NE(temporaryContent.find("ftp.example-1.com"), std::string::npos)
            << "the new project was written to the temporary file before the failure";
        // After a failure at either step, the target keeps its old bytes, the temporary file is
        // gone and the target still loads.
        EXPECT_EQ(ReadWholeFile(path), previous);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.mirsand"});
        EXPECT_TRUE(Reload(path));
    }
}

TEST(ProjectFileWriter, ReportsAFileThatCannotBeWritten)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "adir");
    // Both a path under a missing directory and a path that is itself a directory must fail with
    // the write-error subclass, not with some other ProjectSaveException.
    for (const std::string &path : {folder.File("missing/p.mirsand"), folder.File("adir")}) {
        try {
            SaveProject(*MakeProject(), path);
            ADD_FAILURE() << path << " was written";
        } catch (const ProjectSaveException &e) {
            EXPECT_TRUE(dynamic_cast<const ProjectSaveFileWriteErrorException *>(&e)) << path;
        }
    }
    // Neither failed save may create anything, so only the directory made above remains.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"adir"});
}

} // namespace
} // namespace mirsand

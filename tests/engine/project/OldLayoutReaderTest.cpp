/*
 * Checks that project files in the older layout load into the same settings, lists and sync
 * entries that the current layout gives. That layout has a version 1.2 root holding Local, FTP and
 * Proxy elements. Fixture files cover a full file, a relative root and missing elements. The Cases
 * test writes small documents into a temporary folder and then either expects a parse error or
 * runs a check on the loaded project. The last test saves an old file and reloads it, expecting
 * the current layout and unchanged data.
 */
#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"
#include "engine/project/ProjectFileReader.h"
#include "engine/project/XmlDocument.h"

#include "ProjectFileTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace mirsand {
namespace {

using test::DirectoryEntries;
using test::FileEntries;
using test::FixturePath;
using test::SyncEntries;
using test::TempFolder;
using test::WriteWholeFile;

// Built from the source tree so the fixtures are found from any working folder; the full fixture's
// relative root is expected to resolve under it.
const std::string kFixtureFolder = std::string(test::kSourceDir) + "/tests/engine/project/fixtures";

TEST(OldLayoutReader, FullFile)
{
    const std::string path = FixturePath("old-full.mirsand");
    // A null callback, as the console passes. The file's format is older than the reader's, so no
    // newer-version question arises and a project is expected back.
    const auto project = LoadProject(nullptr, path);
    ASSERT_TRUE(project);
    // The whole struct is compared at once: a field left out here must keep its default, and any
    // field the reader set beyond these fails the test.
    ProjectSettings expected;
    expected.localRoot = kFixtureFolder + "/site";
    expected.hostName = "ftp.example.org";
    expected.remoteRoot = "/www/htdocs";
    expected.encryption = Encryption::Auto;
    expected.anonymous = false;
    expected.userName = "old user";
    expected.password = "old&secret";
    expected.connectionCount = 5;
    expected.port = 2121;
    expected.transferMode = TransferMode::Active;
    expected.answerTimeout = 30;
    expected.reconnectionCount = 4;
    expected.reconnectionTimeout = 7;
    expected.encoding = ServerEncoding::Utf8;
    expected.utf8Feature = false;
    expected.clientInfo = true;
    expected.timeZoneDetect = TimeZoneDetection::AutoImperfectTime;
    expected.timeZone = -300;
    expected.timeCorrection = 60;
    expected.copyFileTime = true;
    expected.proxyType = ProxyType::Socks5;
    expected.proxyHostName = "socks.example.org";
    expected.proxyPort = 1085;
    expected.proxyUserName = "proxy user";
    expected.proxyPassword = "old proxy";
    EXPECT_EQ(project->settings, expected);
    EXPECT_EQ(project->excludePatterns, std::vector<std::string>{"*.psd"});
    EXPECT_EQ(project->renameRules, (std::vector<RenameRule>{{"*.HTM", "*.htm"}}));
    EXPECT_EQ(DirectoryEntries(*project),
              (SyncEntries{{"", SyncMode::Merge}, {"private", SyncMode::NoSync}}));
    EXPECT_EQ(FileEntries(*project), (SyncEntries{{"index.html", SyncMode::Full}}));
    // A loaded project records the path it was read from and starts unmodified.
    EXPECT_EQ(project->filePath, path);
    EXPECT_FALSE(project->modified);
}

TEST(OldLayoutReader, BackslashRelativeLocalRootResolvesAgainstTheProjectFolder)
{
    const auto project = LoadProject(nullptr, FixturePath("old-backslash-relative.mirsand"));
    ASSERT_TRUE(project);
    // The expected root lies in a web folder beside the fixtures folder, not inside it, so the
    // stored relative text must be resolved against the project file's folder with its backslashes
    // turned into slashes.
    EXPECT_EQ(project->settings.localRoot,
              std::string(test::kSourceDir) + "/tests/engine/project/web/site");
    EXPECT_EQ(project->settings.remoteRoot, "/");
}

TEST(OldLayoutReader, FtpElementWithoutAttributesGivesABlankProject)
{
    const auto project = LoadProject(nullptr, FixturePath("old-bare-ftp.mirsand"));
    ASSERT_TRUE(project);
    EXPECT_EQ(project->settings, ProjectSettings());
    // Even with no Properties element the directory list holds the root entry, an empty path at
    // Full.
    EXPECT_EQ(DirectoryEntries(*project), (SyncEntries{{"", SyncMode::Full}}));
}

TEST(OldLayoutReader, MissingProxyElementFailsTheFile)
{
    // Each of Local, FTP and Proxy is required in this layout; a missing Proxy refuses the file
    // rather than leaving the proxy settings at their defaults.
    EXPECT_THROW(LoadProject(nullptr, FixturePath("old-missing-proxy.mirsand")),
                 ProjectReadFileParseErrorException);
}

TEST(OldLayoutReader, Cases)
{
    const std::string frame = R"(<Mirsand version="1.2" compatible="1.0" program="1.5.2">)";
    // Empty FTP and Proxy elements let a case vary Local alone; cases that change FTP or Proxy
    // spell out the whole body instead.
    const std::string rest = "<FTP/><Proxy/>";
    struct Case
    {
        const char *what;
        std::string body;
        bool parseError;
        std::function<void(const Project &, const std::string &folder)> check = {};
    };
    const Case cases[] = {
        {"bare folder name", "<Local rootDir=\"site\"/>" + rest, false,
         [](const Project &p, const std::string &folder) {
             EXPECT_EQ(p.settings.localRoot, folder + "/site");
         }},
        {"backslashes and blanks", "<Local rootDir=\" sub\\dir \"/>" + rest, false,
         [](const Project &p, const std::string &folder) {
             EXPECT_EQ(p.settings.localRoot, folder + "/sub/dir");
         }},
        {"absolute path stays", "<Local rootDir=\"/srv/www\"/>" + rest, false,
         [](const Project &p, const std::string &) {
             EXPECT_EQ(p.settings.localRoot, "/srv/www");
         }},
        {"empty root stays empty", "<Local rootDir=\"\"/>" + rest, false,
         [](const Project &p, const std::string &) { EXPECT_EQ(p.settings.localRoot, ""); }},
        {"values clamped, invalid ones dropped",
         "<Local/><FTP hostName=\"bad_host\" rootDir=\"a//b/\" connectionCount=\"0\" port=\"70000\""
         " transferMode=\"Passive\" serverAnswerTimeout=\"500\" reconnectionCount=\"150\""
         " reconnectionTimeout=\"0\" encoding=\"utf8\" timeZoneDetecting=\"fixed\""
         " timeZone=\"-1000\" timeCorrection=\"abc\" isAnonymous=\"x\"/>"
         "<Proxy type=\"Socks5\" hostName=\"a b\" port=\"0\" password=\"junk\"/>",
         false,
         [](const Project &p, const std::string &) {
             // Only the values that survive are set: 0 connections rise to 1, a timeout of 500
             // falls to 120, 150 reconnections fall to 99, a zero reconnection timeout rises to 1
             // and a time zone of -1000 is held at -720. Every other attribute, such as the host
             // with an underscore, port 70000 and the non-numeric correction, is expected to keep
             // its default.
             ProjectSettings expected;
             // Doubled slashes merge, a leading slash is added and the trailing one is dropped.
             expected.remoteRoot = "/a/b";
             expected.connectionCount = 1;
             expected.answerTimeout = 120;
             expected.reconnectionCount = 99;
             expected.reconnectionTimeout = 1;
             expected.timeZoneDetect = TimeZoneDetection::Fixed;
             expected.timeZone = -720;
             EXPECT_EQ(p.settings, expected);
         }},
        {"missing Local", rest, true},
        {"missing FTP", "<Local/><Proxy/>", true},
        {"element names are case-sensitive", "<local/><FTP/><Proxy/>", true},
        {"current-layout content", "<Settings><Setting name=\"port\" value=\"21\"/></Settings>",
         true},
        {"rename rule without name",
         "<Local/>" + rest + "<FileRename><Rename pattern=\"a\"/></FileRename>", true},
        {"sync path with a backslash",
         "<Local/>" + rest + "<Properties><Dir path=\"a\\b\" sync=\"merge\"/></Properties>", true},
        {"file entry without path",
         "<Local/>" + rest + "<Properties><File sync=\"merge\"/></Properties>", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case, so relative roots are compared against that folder's own path.
        TempFolder folder;
        const std::string path = folder.File("old.mirsand");
        WriteWholeFile(path, frame + c.body + "</Mirsand>");
        if (c.parseError) {
            EXPECT_THROW(LoadProject(nullptr, path), ProjectReadFileParseErrorException);
            continue;
        }
        const auto project = LoadProject(nullptr, path);
        ASSERT_TRUE(project);
        c.check(*project, folder.Path().string());
    }
}

TEST(OldLayoutReader, SavingAnOlderFileWritesTheCurrentLayout)
{
    const auto old = LoadProject(nullptr, FixturePath("old-full.mirsand"));
    ASSERT_TRUE(old);
    TempFolder folder;
    const std::string path = folder.File("saved.mirsand");
    SaveProject(*old, path);

    auto doc = XmlDocument::Parse(test::ReadWholeFile(path));
    ASSERT_TRUE(doc);
    const XmlElement root = doc->DocumentElement();
    // Saving an old-layout project is expected to write the current format's numbers, drop the
    // Local, FTP and Proxy elements and store the settings as named Setting elements.
    EXPECT_EQ(root.Attribute("version"), "1.3");
    EXPECT_EQ(root.Attribute("compatible"), "1.3");
    EXPECT_EQ(root.Attribute("program"), "1.6.0");
    EXPECT_FALSE(root.FirstChildElement("Local"));
    EXPECT_FALSE(root.FirstChildElement("FTP"));
    EXPECT_FALSE(root.FirstChildElement("Proxy"));
    EXPECT_TRUE(FindSettingElement(root, "userName"));

    // The reread data must equal the old data, so converting between the layouts loses nothing.
    const auto reread = LoadProject(nullptr, path);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->settings, old->settings);
    EXPECT_EQ(reread->excludePatterns, old->excludePatterns);
    EXPECT_EQ(reread->renameRules, old->renameRules);
    EXPECT_EQ(DirectoryEntries(*reread), DirectoryEntries(*old));
    EXPECT_EQ(FileEntries(*reread), FileEntries(*old));
}

} // namespace
} // namespace mirsand

// The reader reads every file by its rules (an unknown setting is ignored, an unknown word reads
// as its table's first row) and says what it could not use, so a front end can tell the user.

#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"

#include "ProjectFileTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <ostream>

namespace mirsand {

// Lets gtest print warnings when a comparison fails, with kind as its integer value and then name,
// value and used. It must be in namespace mirsand so that argument-dependent lookup finds it.
std::ostream &operator<<(std::ostream &out, const ProjectReadWarning &warning)
{
    return out << "{" << static_cast<int>(warning.kind) << " \"" << warning.name << "\" \""
               << warning.value << "\" \"" << warning.used << "\"}";
}

namespace {

using test::ProjectDocument;
using test::SettingsBody;
using test::TempFolder;
using test::WriteWholeFile;
using Kind = ProjectReadWarning::Kind;

struct Read
{
    std::shared_ptr<Project> project;
    ProjectReadWarnings warnings;
};

// The TempFolder is removed on return, after LoadProject has already read the file, so the
// returned project does not depend on it.
Read ReadDocument(const std::string &document)
{
    TempFolder folder;
    const std::string path = folder.File("p.mirsand");
    WriteWholeFile(path, document);
    Read read;
    read.project = LoadProject(nullptr, path, &read.warnings);
    return read;
}

TEST(ProjectReadWarnings, EachUnknownWordAndNameIsSaidAndReadByTheRules)
{
    // Each expected warning is {kind, name, value, used}, where used is the word the reader put in
    // place of an unknown value and is empty for other kinds.
    const struct
    {
        const char *what;
        std::string document;
        ProjectReadWarnings expected;
        std::function<void(const Project &)> check; // the project as the rules read it
    } cases[] = {
        {"encryption",
         ProjectDocument(SettingsBody({{"encryption", "explict"}})),
         {{Kind::UnknownValue, "encryption", "explict", "auto"}},
         [](const Project &p) { EXPECT_EQ(p.settings.encryption, Encryption::Auto); }},
        {"transfer mode",
         ProjectDocument(SettingsBody({{"transferMode", "Passive"}})),
         {{Kind::UnknownValue, "transferMode", "Passive", "default"}},
         [](const Project &p) {
             EXPECT_EQ(p.settings.transferMode, TransferMode::ProgramDefault);
         }},
        {"encoding",
         ProjectDocument(SettingsBody({{"encoding", "utf8"}})),
         {{Kind::UnknownValue, "encoding", "utf8", "win-default"}},
         [](const Project &p) { EXPECT_EQ(p.settings.encoding, ServerEncoding::WindowsDefault); }},
        {"time-zone detection",
         ProjectDocument(SettingsBody({{"timeZoneDetect", "manual"}})),
         {{Kind::UnknownValue, "timeZoneDetect", "manual", "auto-full-time"}},
         [](const Project &p) {
             EXPECT_EQ(p.settings.timeZoneDetect, TimeZoneDetection::AutoFullTime);
         }},
        {"proxy type, an empty word",
         ProjectDocument(SettingsBody({{"proxyType", ""}})),
         {{Kind::UnknownValue, "proxyType", "", "default"}},
         [](const Project &p) { EXPECT_EQ(p.settings.proxyType, ProxyType::ProgramDefault); }},
        {"unknown names, each once, in document order",
         ProjectDocument(SettingsBody({{"encrypton", "explicit"},
                                       {"port", "2121"},
                                       {"proxyPrt", "21"},
                                       {"encrypton", "implicit"}})),
         {{Kind::UnknownSetting, "encrypton", "", ""}, {Kind::UnknownSetting, "proxyPrt", "", ""}},
         [](const Project &p) {
             EXPECT_EQ(p.settings.encryption, Encryption::Auto);
             EXPECT_EQ(p.settings.port, 2121u);
         }},
        {"the older layout's words",
         ProjectDocument("<Local/><FTP transferMode=\"PASV\" timeZoneDetecting=\"fixed\"/>"
                         "<Proxy type=\"socks\"/>",
                         R"(version="1.2" compatible="1.2" program="1.4.0")"),
         {{Kind::UnknownValue, "transferMode", "PASV", "default"},
          {Kind::UnknownValue, "type", "socks", "default"}},
         [](const Project &p) { EXPECT_EQ(p.settings.timeZoneDetect, TimeZoneDetection::Fixed); }},
        // The program speaks IPv4 only: a server named by an IPv6 address is not used, and
        // the front end is told why. Other host names that are not valid say nothing, as
        // before, and a proxy is no server host.
        {"a server host that is an IPv6 address",
         ProjectDocument(SettingsBody({{"hostName", "::1"}})),
         {{Kind::Ipv6ServerHost, "hostName", "::1", ""}},
         [](const Project &p) { EXPECT_EQ(p.settings.hostName, ""); }},
        {"IPv6 in brackets",
         ProjectDocument(SettingsBody({{"hostName", "[2001:db8::1]"}})),
         {{Kind::Ipv6ServerHost, "hostName", "[2001:db8::1]", ""}},
         [](const Project &p) { EXPECT_EQ(p.settings.hostName, ""); }},
        {"IPv6 with a zone",
         ProjectDocument(SettingsBody({{"hostName", "fe80::1%eth0"}})),
         {{Kind::Ipv6ServerHost, "hostName", "fe80::1%eth0", ""}},
         [](const Project &p) { EXPECT_EQ(p.settings.hostName, ""); }},
        {"a host name that is no address, and an IPv6 proxy",
         ProjectDocument(SettingsBody({{"hostName", "ftp example"}, {"proxyHostName", "::1"}})),
         {},
         [](const Project &p) {
             EXPECT_EQ(p.settings.hostName, "");
             EXPECT_EQ(p.settings.proxyHostName, "");
         }},
        {"missing settings and values say nothing",
         ProjectDocument("<Settings><Setting name=\"encryption\"/></Settings>"),
         {},
         [](const Project &p) { EXPECT_EQ(p.settings.encryption, Encryption::Auto); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = ReadDocument(c.document);
        ASSERT_TRUE(read.project);
        // The whole list is compared, so order, duplicates and extra warnings all count.
        EXPECT_EQ(read.warnings, c.expected);
        c.check(*read.project);
    }
}

// Every setting and word the writer uses is one the reader knows.
TEST(ProjectReadWarnings, AFileTheWriterWroteSaysNothing)
{
    const auto project = MakeProject();
    ProjectSettings &s = project->settings;
    s.localRoot = "/srv/site";
    s.hostName = "ftp.example.org";
    s.encryption = Encryption::Implicit;
    s.anonymous = false;
    s.userName = "ann";
    s.password = "secret";
    s.transferMode = TransferMode::Active;
    s.encoding = ServerEncoding::Utf8;
    s.timeZoneDetect = TimeZoneDetection::Fixed;
    s.proxyType = ProxyType::Socks5;
    s.proxyHostName = "proxy";
    s.proxyUserName = "pu";
    s.proxyPassword = "pp";
    project->syncProperties.SetDirectoryMode("a", SyncMode::NoSync);
    project->syncProperties.SetFileMode("a/b", SyncMode::Merge);
    TempFolder folder;
    const std::string path = folder.File("p.mirsand");
    SaveProject(*project, path);

    // The stale entry must be gone after the load, which shows LoadProject replaces the caller's
    // list rather than appending to it.
    ProjectReadWarnings warnings{{Kind::UnknownSetting, "stale", "", ""}};
    const auto read = LoadProject(nullptr, path, &warnings);
    ASSERT_TRUE(read);
    // Comparing the full ProjectSettings shows that every field the writer emitted reads back
    // without a warning and without loss.
    EXPECT_EQ(read->settings, s);
    EXPECT_EQ(warnings, ProjectReadWarnings{}); // and what the caller held is replaced
}

} // namespace
} // namespace mirsand

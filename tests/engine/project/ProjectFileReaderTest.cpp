/*
 * Tests the project file reader on the current layout and on its checks. These cover version
 * parsing and the root element's frame, the newer-version question put to a callback, and the
 * clamping of each setting. They also cover the exclude, rename and sync lists, the errors for
 * hand-written slips and relative local roots. Most tests build a document with ProjectDocument
 * and SettingsBody, write it into a temporary folder and load it through Load, which turns each
 * exception into an Outcome. RunCases compares that Outcome with the case's expectation, and a
 * case's Check then inspects the loaded project, usually by comparing the whole settings struct
 * with defaults plus the case's changes.
 */
#include "engine/common/PasswordScrambling.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"

#include "ProjectFileTestSupport.h"
#include "TempFolder.h"
#include "support/WhatOf.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace mirsand {
namespace {

using test::DirectoryEntries;
using test::FileEntries;
using test::FixturePath;
using test::ProjectDocument;
using test::SettingsBody;
using test::SyncEntries;
using test::TempFolder;
using test::WriteWholeFile;

// A version packs one byte per dotted part, most significant first, up to four parts, with missing
// parts counting 0. For example "1.2.9" gives the bytes 01, 02, 09 and 00, that is 0x01020900, so
// versions compare as plain integers. A part above 255, any character besides digits and dots, a
// fifth part, an empty string or an overflowing number all give 0.
TEST(ProjectFileReader, ParseVersion)
{
    const std::pair<const char *, uint32_t> cases[] = {
        {"1.3", 0x01030000},
        {"1.3.0.0", 0x01030000},
        {"1.2.9", 0x01020900},
        {"1.6.0", 0x01060000},
        {"1.3.0.1", 0x01030001},
        {"1", 0x01000000},
        {"1.", 0x01000000}, // an empty part counts 0
        {"1..3", 0x01000300},
        {"255.255.255.255", 0xFFFFFFFF},
        {"001.003", 0x01030000},
        {"1.2.3.4.", 0}, // a fourth "."
        {"1.2.3.4.5", 0},
        {"", 0},
        {"256", 0},
        {"1.300", 0},
        {"1.3a", 0},
        {" 1.3", 0},
        {"1.3 ", 0},
        {"-1.3", 0},
        {"1,3", 0},
        {"99999999999999999999", 0},
    };
    for (const auto &[text, packed] : cases)
        EXPECT_EQ(ParseVersion(text), packed) << '"' << text << '"';
}

// Answers the newer-version question with a fixed reply and records each packed program version it
// was asked about, so a case can check whether the reader asked and with which version.
class AnsweringCallback : public ProjectReadCallback
{
public:
    explicit AnsweringCallback(bool answer)
        : m_answer(answer)
    {}
    bool ConfirmNewerVersion(uint32_t programVersion) override
    {
        asked.push_back(programVersion);
        return m_answer;
    }
    // Public so Load can copy it out once the reader has returned or thrown.
    std::vector<uint32_t> asked;

private:
    bool m_answer;
};

// Read and Declined are the two ways LoadProject returns; each of the other values stands for one
// exception type caught in Load.
enum class Outcome
{
    Read,
    Declined,
    ReadError,
    ParseError,
    VersionError
};
enum class Caller
{
    Console,
    SaysYes,
    SaysNo
}; // the console passes no callback

// Indexes names by the enum's underlying value, so the array must list the names in the order
// Outcome declares them. It lets gtest print an outcome when EXPECT_EQ fails.
std::ostream &operator<<(std::ostream &out, Outcome outcome)
{
    const char *names[] = {"Read", "Declined", "ReadError", "ParseError", "VersionError"};
    return out << names[static_cast<int>(outcome)];
}

struct LoadResult
{
    Outcome outcome = Outcome::Read;
    // Null for every outcome but Read.
    std::shared_ptr<Project> project;
    uint32_t version = 0;        // carried by the version error
    std::vector<uint32_t> asked; // versions the callback was asked about
};

// Builds a callback only for the callers that answer, so Console passes null like the console
// program does. A null project returned without an exception is counted as Declined.
LoadResult Load(const std::string &path, Caller caller)
{
    LoadResult result;
    std::optional<AnsweringCallback> callback;
    if (caller != Caller::Console)
        callback.emplace(caller == Caller::SaysYes);
    try {
        // &*callback points at the object held inside the optional, which lives until Load
        // returns.
        result.project = LoadProject(callback ? &*callback : nullptr, path);
        result.outcome = result.project ? Outcome::Read : Outcome::Declined;
    } catch (const ProjectReadFileReadErrorException &) {
        result.outcome = Outcome::ReadError;
    } catch (const ProjectReadFileParseErrorException &) {
        result.outcome = Outcome::ParseError;
    } catch (const ProjectReadVersionErrorException &e) {
        result.outcome = Outcome::VersionError;
        result.version = e.version;
    }
    // Copied after the try, so the versions asked are kept even when the load threw.
    if (callback)
        result.asked = callback->asked;
    return result;
}

std::string Setting(const std::string &name, const std::string &value)
{
    // Wraps one named setting in a whole current-layout document.
    return ProjectDocument(SettingsBody({{name, value}}));
}

std::string Body(const std::string &body)
{
    return ProjectDocument(body);
}

// Lets a case write the root's attribute text itself, so version, compatible and program can each
// be left out, misspelt or malformed.
std::string Root(const std::string &attributes, const std::string &body = "")
{
    return ProjectDocument(body, attributes);
}

// Format 1.4 is newer than the 1.3 the reader expects but declares 1.3 compatible, so the reader
// may ask. Program "2.0.1" packs to 0x02000100, the version RunCases expects of every version
// error.
const std::string kNewerCompatible = R"(version="1.4" compatible="1.3" program="2.0.1")";
// Compatible 1.4 is beyond the reader's format, so such a file is refused without asking.
const std::string kNewerIncompatible = R"(version="1.4" compatible="1.4" program="2.0.1")";
const std::string kHostSetting = SettingsBody({{"hostName", "ftp.example.com"}});

using Check = std::function<void(const Project &)>;

// A case defaults to the console caller, no check and an empty list of asked versions, so most
// cases give only a name, a document and an outcome.
struct ReaderCase
{
    const char *what;
    std::string document;
    Outcome outcome;
    Check check = {};
    Caller caller = Caller::Console;
    std::vector<uint32_t> asked = {};
};

// Starts from a default ProjectSettings and applies change, then compares the whole struct. A
// no-op lambda therefore asserts that the file's value was dropped and the default kept, and any
// other field the reader set also fails the check.
Check SettingsAre(std::function<void(ProjectSettings &)> change)
{
    return [change](const Project &project) {
        ProjectSettings expected;
        change(expected);
        EXPECT_EQ(project.settings, expected);
    };
}

Check DirectoriesAre(SyncEntries expected)
{
    return [expected](const Project &project) { EXPECT_EQ(DirectoryEntries(project), expected); };
}

// Each case is written to a fresh temporary folder and loaded once through Load with the case's
// caller.
void RunCases(const std::vector<ReaderCase> &cases)
{
    for (const ReaderCase &c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.File("case.mirsand");
        WriteWholeFile(path, c.document);
        const LoadResult result = Load(path, c.caller);
        EXPECT_EQ(result.outcome, c.outcome);
        // Compared exactly, so a case that expects no question also fails if the callback was
        // asked.
        EXPECT_EQ(result.asked, c.asked);
        if (c.outcome == Outcome::VersionError) {
            // Holds only because every version-error case in this file is written by program
            // 2.0.1.
            EXPECT_EQ(result.version, 0x02000100u) << "the writing program's version";
        }
        // Declined and error outcomes return no project, so their check, if any, never runs.
        if (result.project) {
            EXPECT_EQ(result.project->filePath, path);
            EXPECT_FALSE(result.project->modified);
            if (c.check)
                c.check(*result.project);
        }
    }
}

TEST(ProjectFileReader, VersionsAndFrame)
{
    // Rules the cases below pin down: all three root attributes are required, case-sensitive and
    // must parse to a non-zero version. A file at the reader's format reads without asking, and an
    // older format must use the older layout. A newer format whose compatible is within reach asks
    // the callback, whose answer chooses Read or Declined, while the console gets a version error.
    // A compatible beyond reach is refused unasked. XML that is not well formed is a read error,
    // while well-formed XML of the wrong shape, such as a wrong, re-cased or prefixed root name,
    // is a parse error.
    RunCases({
        {"equal version, no children: a blank project",
         Root(R"(version="1.3" compatible="1.3" program="1.6.0")"), Outcome::Read,
         SettingsAre([](ProjectSettings &) {})},
        {"equal version written in four parts",
         Root(R"(version="1.3.0.0" compatible="1.3" program="1.6.0.0")"), Outcome::Read},
        {"older program, same format", Root(R"(version="1.3" compatible="1.3" program="1.5")"),
         Outcome::Read},
        {"compatible missing", Root(R"(version="1.3" program="1.6.0")"), Outcome::ParseError},
        {"version missing", Root(R"(compatible="1.3" program="1.6.0")"), Outcome::ParseError},
        {"program missing", Root(R"(version="1.3" compatible="1.3")"), Outcome::ParseError},
        {"version malformed", Root(R"(version="1.x" compatible="1.3" program="1.6.0")"),
         Outcome::ParseError},
        {"version part above 255", Root(R"(version="1.256" compatible="1.3" program="1.6.0")"),
         Outcome::ParseError},
        {"version empty", Root(R"(version="" compatible="1.3" program="1.6.0")"),
         Outcome::ParseError},
        {"program malformed", Root(R"(version="1.3" compatible="1.3" program="one")"),
         Outcome::ParseError},
        {"attribute names are case-sensitive",
         Root(R"(Version="1.3" compatible="1.3" program="1.6.0")"), Outcome::ParseError},
        {"newer compatible, console", Root(kNewerCompatible, kHostSetting), Outcome::VersionError},
        {"newer compatible, caller agrees",
         Root(kNewerCompatible, kHostSetting),
         Outcome::Read,
         SettingsAre([](ProjectSettings &s) { s.hostName = "ftp.example.com"; }),
         Caller::SaysYes,
         {0x02000100}},
        {"newer compatible, caller declines",
         Root(kNewerCompatible, kHostSetting),
         Outcome::Declined,
         {},
         Caller::SaysNo,
         {0x02000100}},
        {"newer incompatible is refused unasked",
         Root(kNewerIncompatible, kHostSetting),
         Outcome::VersionError,
         {},
         Caller::SaysYes},
        {"newer in the fourth part", Root(R"(version="1.3.0.1" compatible="1.3" program="2.0.1")"),
         Outcome::VersionError},
        {"older version with current-layout content",
         Root(R"(version="1.0" compatible="1.0" program="1.0")", kHostSetting),
         Outcome::ParseError},
        {"wrong root name", "<Project version=\"1.3\" compatible=\"1.3\" program=\"1.6.0\"/>",
         Outcome::ParseError},
        {"root name in other case",
         "<mirsand version=\"1.3\" compatible=\"1.3\" program=\"1.6.0\"/>", Outcome::ParseError},
        {"root name with a prefix",
         "<p:Mirsand xmlns:p=\"urn:x\" version=\"1.3\" compatible=\"1.3\" program=\"1.6.0\"/>",
         Outcome::ParseError},
        {"two roots", Root(R"(version="1.3" compatible="1.3" program="1.6.0")") + "<Mirsand/>",
         Outcome::ReadError},
        {"text after the root", Root(R"(version="1.3" compatible="1.3" program="1.6.0")") + "x",
         Outcome::ReadError},
        {"duplicate attribute",
         Root(R"(version="1.3" version="1.3" compatible="1.3" program="1.6.0")"),
         Outcome::ReadError},
        {"undefined entity", Setting("hostName", "&host;"), Outcome::ReadError},
        {"unclosed element", Body("<Settings>"), Outcome::ReadError},
        {"empty file", "", Outcome::ReadError},
        {"not XML at all", "hostName=ftp.example.com\n", Outcome::ReadError},
    });
}

// Besides the numbers, these cases expect enumerated words only in their exact lower-case
// spelling, and host names with an underscore, a blank or a non-ASCII byte dropped. A local root
// is trimmed with backslashes turned into slashes. A remote root is made absolute with its slashes
// merged. A password that is not valid scrambled text is dropped.
TEST(ProjectFileReader, SettingsAreClampedAndChecked)
{
    // Builds a case for one setting whose expected settings are the defaults with change applied;
    // the setting name doubles as the case's trace label.
    const auto one = [](const char *name, const char *value,
                        std::function<void(ProjectSettings &)> change) {
        return ReaderCase{name, Setting(name, value), Outcome::Read,
                          SettingsAre(std::move(change))};
    };
    // Out-of-range counts and times are clamped to their bounds, for example connectionCount 0 to
    // 1 and 25 to 10, answerTimeout 1 to 5 and 500 to 120, and timeZone -1000 to -720 and 1000 to
    // 840. Ports out of range, negative counts, non-numbers and values too large to hold are
    // instead dropped, leaving the default.
    RunCases({
        one("connectionCount", "0", [](ProjectSettings &s) { s.connectionCount = 1; }),
        one("connectionCount", "25", [](ProjectSettings &s) { s.connectionCount = 10; }),
        one("connectionCount", "abc", [](ProjectSettings &) {}),
        one("connectionCount", "-2", [](ProjectSettings &) {}),
        one("connectionCount", "7", [](ProjectSettings &s) { s.connectionCount = 7; }),
        one("port", "70000", [](ProjectSettings &) {}),
        one("port", "65535", [](ProjectSettings &s) { s.port = 65535; }),
        one("port", "21", [](ProjectSettings &s) { s.port = 21; }),
        one("answerTimeout", "1", [](ProjectSettings &s) { s.answerTimeout = 5; }),
        one("answerTimeout", "500", [](ProjectSettings &s) { s.answerTimeout = 120; }),
        one("reconnectionCount", "150", [](ProjectSettings &s) { s.reconnectionCount = 99; }),
        one("reconnectionCount", "0", [](ProjectSettings &s) { s.reconnectionCount = 0; }),
        one("reconnectionTimeout", "0", [](ProjectSettings &s) { s.reconnectionTimeout = 1; }),
        one("reconnectionTimeout", "21", [](ProjectSettings &s) { s.reconnectionTimeout = 20; }),
        one("timeZone", "-1000", [](ProjectSettings &s) { s.timeZone = -720; }),
        one("timeZone", "1000", [](ProjectSettings &s) { s.timeZone = 840; }),
        one("timeZone", "780", [](ProjectSettings &s) { s.timeZone = 780; }),
        one("timeZone", "840", [](ProjectSettings &s) { s.timeZone = 840; }),
        one("timeZone", "x", [](ProjectSettings &) {}),
        one("timeCorrection", "-90", [](ProjectSettings &s) { s.timeCorrection = -90; }),
        one("timeCorrection", "-840", [](ProjectSettings &s) { s.timeCorrection = -840; }),
        one("timeCorrection", "900", [](ProjectSettings &s) { s.timeCorrection = 840; }),
        one("timeCorrection", "99999999999", [](ProjectSettings &) {}),
        one("proxyPort", "0", [](ProjectSettings &) {}),
        one("proxyPort", "70000", [](ProjectSettings &) {}),
        one("proxyPort", "8080", [](ProjectSettings &s) { s.proxyPort = 8080; }),
        one("anonymous", "0", [](ProjectSettings &s) { s.anonymous = false; }),
        one("anonymous", "2", [](ProjectSettings &) {}),
        one("anonymous", "abc", [](ProjectSettings &) {}),
        one("utf8Feature", "0", [](ProjectSettings &s) { s.utf8Feature = false; }),
        one("clientInfo", "5", [](ProjectSettings &s) { s.clientInfo = true; }),
        one("copyFileTime", "1", [](ProjectSettings &s) { s.copyFileTime = true; }),
        one("encryption", "implicit",
            [](ProjectSettings &s) { s.encryption = Encryption::Implicit; }),
        one("encryption", "Explicit", [](ProjectSettings &) {}),
        one("transferMode", "passive",
            [](ProjectSettings &s) { s.transferMode = TransferMode::Passive; }),
        one("transferMode", " active", [](ProjectSettings &) {}),
        one("encoding", "utf-8", [](ProjectSettings &s) { s.encoding = ServerEncoding::Utf8; }),
        one("encoding", "UTF-8", [](ProjectSettings &) {}),
        one("timeZoneDetect", "fixed",
            [](ProjectSettings &s) { s.timeZoneDetect = TimeZoneDetection::Fixed; }),
        one("timeZoneDetect", "manual", [](ProjectSettings &) {}),
        one("proxyType", "socks5", [](ProjectSettings &s) { s.proxyType = ProxyType::Socks5; }),
        one("proxyType", "direct", [](ProjectSettings &s) { s.proxyType = ProxyType::Direct; }),
        one("hostName", "ftp_example.com", [](ProjectSettings &) {}),
        one("hostName", "ftp example.com", [](ProjectSettings &) {}),
        one("hostName", "Ftp-1.Example.COM",
            [](ProjectSettings &s) { s.hostName = "Ftp-1.Example.COM"; }),
        one("proxyHostName", "proxy\xC3\xA9", [](ProjectSettings &) {}),
        one("proxyHostName", "10.0.0.1", [](ProjectSettings &s) { s.proxyHostName = "10.0.0.1"; }),
        one("localRoot", " C:\\data\\site ",
            [](ProjectSettings &s) { s.localRoot = "C:/data/site"; }),
        one("remoteRoot", "a//b/", [](ProjectSettings &s) { s.remoteRoot = "/a/b"; }),
        one("remoteRoot", "\\x\\y", [](ProjectSettings &s) { s.remoteRoot = "/x/y"; }),
        one("remoteRoot", "///", [](ProjectSettings &s) { s.remoteRoot = "/"; }),
        one("remoteRoot", "", [](ProjectSettings &) {}),
        one("userName", "ann &amp; bob", [](ProjectSettings &s) { s.userName = "ann & bob"; }),
        one("password", "not scrambled", [](ProjectSettings &) {}),
        one("proxyPassword", "0ABC", [](ProjectSettings &) {}),
    });

    // Scrambled here with ScramblePassword rather than written as a fixed string; the plain text
    // holds a two-byte UTF-8 character, so multi-byte text must survive the round trip.
    const std::string scrambled = ScramblePassword("s\xC3\xA9"
                                                   "cret");
    // Lower-casing each byte of the scrambled text is expected to make it unreadable as scrambled
    // text, so the password keeps its default rather than reading as other text.
    std::string lowered = scrambled;
    for (char &c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Two different values for one name are a parse error, while every Settings element is
    // searched and a Setting without a value is skipped. Unknown elements and names are ignored,
    // and an anonymous project still keeps its user name.
    RunCases({
        {"scrambled password", Setting("password", scrambled), Outcome::Read,
         SettingsAre([](ProjectSettings &s) {
             s.password = "s\xC3\xA9"
                          "cret";
         })},
        {"lower-cased scrambled password", Setting("password", lowered), Outcome::Read,
         SettingsAre([](ProjectSettings &) {})},
        {"user name kept for an anonymous project",
         ProjectDocument(SettingsBody({{"anonymous", "1"}, {"userName", "ann"}})), Outcome::Read,
         SettingsAre([](ProjectSettings &s) { s.userName = "ann"; })},
        {"two values of one setting: which was meant is unknown",
         ProjectDocument(SettingsBody({{"port", "21"}, {"port", "22"}})), Outcome::ParseError},
        {"a setting in a second Settings element is found",
         Body("<Settings/>" + SettingsBody({{"port", "2121"}})), Outcome::Read,
         SettingsAre([](ProjectSettings &s) { s.port = 2121; })},
        {"a setting without value keeps the default",
         Body("<Settings><Setting name=\"connectionCount\"/></Settings>"), Outcome::Read,
         SettingsAre([](ProjectSettings &) {})},
        {"unknown elements, attributes and settings are ignored",
         Body("<Extra a=\"1\"/>" + SettingsBody({{"colour", "blue"}, {"port", "990"}})),
         Outcome::Read, SettingsAre([](ProjectSettings &s) { s.port = 990; })},
    });
}

TEST(ProjectFileReader, Lists)
{
    using enum SyncMode;
    // The root directory entry, an empty path at Full, is present even when the file lists no
    // directories.
    const SyncEntries rootOnly = {{"", Full}};
    // Exclude patterns keep file order across every FileExcludes element, and missing or empty
    // patterns are skipped. Rename rules need a pattern and a non-empty name, and duplicates are
    // kept. Sync words tolerate capitals, blanks and hyphens. A later entry for a path replaces an
    // earlier one and inherit removes it, while inherit on the root is ignored. Paths must be
    // relative and slash-separated, with no empty part, colon, backslash, line feed or climb above
    // the root, and this is checked even for inherit.
    RunCases({
        {"exclude patterns in order, empty and missing ones dropped",
         Body("<FileExcludes><Exclude pattern=\"*.tmp\"/><Exclude/><Exclude pattern=\"\"/>"
              "<Exclude pattern=\"a&amp;b\"/></FileExcludes><FileExcludes><Exclude "
              "pattern=\"last\"/></FileExcludes>"),
         Outcome::Read,
         [](const Project &p) {
             EXPECT_EQ(p.excludePatterns, (std::vector<std::string>{"*.tmp", "a&b", "last"}));
         }},
        {"rename rules in order, duplicates kept",
         Body("<FileRename><Rename pattern=\"*.htm\" name=\"*.html\"/>"
              "<Rename pattern=\"*.htm\" name=\"*.html\"/><Rename pattern=\"a\" name=\"b\"/>"
              "</FileRename>"),
         Outcome::Read,
         [](const Project &p) {
             EXPECT_EQ(p.renameRules, (std::vector<RenameRule>{
                                          {"*.htm", "*.html"}, {"*.htm", "*.html"}, {"a", "b"}}));
         }},
        {"rename without name", Body("<FileRename><Rename pattern=\"*.htm\"/></FileRename>"),
         Outcome::ParseError},
        {"rename with an empty name",
         Body("<FileRename><Rename pattern=\"*.htm\" name=\"\"/></FileRename>"),
         Outcome::ParseError},
        {"rename without pattern", Body("<FileRename><Rename name=\"x\"/></FileRename>"),
         Outcome::ParseError},
        {"no lists at all", Body(""), Outcome::Read, DirectoriesAre(rootOnly)},
        {"root entry merge", Body("<Properties><Dir path=\"\" sync=\"merge\"/></Properties>"),
         Outcome::Read, DirectoriesAre({{"", Merge}})},
        {"root entry without path", Body("<Properties><Dir sync=\"no-sync\"/></Properties>"),
         Outcome::Read, DirectoriesAre({{"", NoSync}})},
        {"root entry inherit is ignored",
         Body("<Properties><Dir path=\"\" sync=\"inherit\"/></Properties>"), Outcome::Read,
         DirectoriesAre(rootOnly)},
        // Words as a hand writes them read as the row they spell; any other word refuses the
        // file (ProjectFileReader.HandWrittenSlips).
        {"root entry \"Merge\" reads as merge",
         Body("<Properties><Dir path=\"\" sync=\"Merge\"/></Properties>"), Outcome::Read,
         DirectoriesAre({{"", Merge}})},
        {"entries spelt with blanks, hyphens and capitals",
         Body("<Properties><Dir path=\"a\" sync=\"nosync\"/><Dir path=\"b\" sync=\"no sync\"/>"
              "<Dir path=\"c\" sync=\"No-Sync\"/><Dir path=\"d\" sync=\" FULL \"/>"
              "<File path=\"e.db\" sync=\"NOSYNC\"/></Properties>"),
         Outcome::Read,
         [](const Project &p) {
             EXPECT_EQ(DirectoryEntries(p),
                       (SyncEntries{
                           {"", Full}, {"a", NoSync}, {"b", NoSync}, {"c", NoSync}, {"d", Full}}));
             EXPECT_EQ(FileEntries(p), (SyncEntries{{"e.db", NoSync}}));
         }},
        {"directory entries, the later of one path wins, inherit removes",
         Body("<Properties><Dir path=\"a\" sync=\"merge\"/><Dir path=\"b/c\" sync=\"no-sync\"/>"
              "<Dir path=\"a\" sync=\"no-sync\"/><Dir path=\"x\" sync=\"inherit\"/>"
              "<Dir path=\"y\" sync=\"full\"/><Dir path=\"y\" sync=\"inherit\"/></Properties>"),
         Outcome::Read, DirectoriesAre({{"", Full}, {"a", NoSync}, {"b/c", NoSync}})},
        {"file entries, inherit adds nothing",
         Body("<Properties><File path=\"a/b.txt\" sync=\"inherit\"/>"
              "<File path=\"x.txt\" sync=\"merge\"/><File path=\"d\" sync=\"inherit\"/>"
              "<Dir path=\"d\" sync=\"merge\"/></Properties>"),
         Outcome::Read,
         [](const Project &p) {
             EXPECT_EQ(FileEntries(p), (SyncEntries{{"x.txt", Merge}}));
             EXPECT_EQ(DirectoryEntries(p), (SyncEntries{{"", Full}, {"d", Merge}}));
         }},
        {"directory path with a leading slash",
         Body("<Properties><Dir path=\"/a\" sync=\"merge\"/></Properties>"), Outcome::ParseError},
        {"directory path with a trailing slash",
         Body("<Properties><Dir path=\"a/\" sync=\"merge\"/></Properties>"), Outcome::ParseError},
        {"directory path with two slashes",
         Body("<Properties><Dir path=\"a//b\" sync=\"merge\"/></Properties>"), Outcome::ParseError},
        {"directory path with a colon",
         Body("<Properties><Dir path=\"c:x\" sync=\"merge\"/></Properties>"), Outcome::ParseError},
        {"directory path with a backslash",
         Body("<Properties><Dir path=\"a\\b\" sync=\"merge\"/></Properties>"), Outcome::ParseError},
        {"directory path climbing out",
         Body("<Properties><Dir path=\"a/../../b\" sync=\"merge\"/></Properties>"),
         Outcome::ParseError},
        {"file path with a line feed",
         Body("<Properties><File path=\"a&#10;b\" sync=\"merge\"/></Properties>"),
         Outcome::ParseError},
        {"file with an empty path",
         Body("<Properties><File path=\"\" sync=\"merge\"/></Properties>"), Outcome::ParseError},
        {"file without path", Body("<Properties><File sync=\"merge\"/></Properties>"),
         Outcome::ParseError},
        {"a bad path fails even with inherit",
         Body("<Properties><File path=\"/a\" sync=\"inherit\"/></Properties>"),
         Outcome::ParseError},
    });
}

// Slips of a file written by hand that would leave a setting or a sync mode at a default that
// deletes (a server root left out, a protected folder under full mode): the file is refused
// with what is wrong, before anything connects. The program itself never writes them.
TEST(ProjectFileReader, HandWrittenSlips)
{
    // An older format frame, so the documents that use it follow the Local, FTP and Proxy layout.
    const std::string oldFrame = R"(version="1.2" compatible="1.2" program="1.4.0")";
    const struct
    {
        const char *what;
        std::string document;
        const char *error; // the detail of the parse error
    } cases[] = {
        {"a setting name in the wrong case", Setting("remoteroot", "/site"),
         "setting \"remoteroot\" is not known (names are case-sensitive): did you mean "
         "\"remoteRoot\"?"},
        {"all capitals", Setting("LOCALROOT", "/srv/site"),
         "setting \"LOCALROOT\" is not known (names are case-sensitive): did you mean "
         "\"localRoot\"?"},
        {"a setting given twice with two values",
         ProjectDocument(
             SettingsBody({{"remoteRoot", "/"}, {"port", "21"}, {"remoteRoot", "/site"}})),
         "setting \"remoteRoot\" is given twice, with two values"},
        {"an unknown sync word of a directory",
         Body("<Properties><Dir path=\"uploads\" sync=\"keep\"/></Properties>"),
         "unknown value \"keep\" of \"sync\" for directory \"uploads\": the values are "
         "\"inherit\", \"full\", \"merge\" and \"no-sync\""},
        {"an unknown sync word of the root",
         Body("<Properties><Dir path=\"\" sync=\"mirror\"/></Properties>"),
         "unknown value \"mirror\" of \"sync\" for directory \"\": the values are \"inherit\", "
         "\"full\", \"merge\" and \"no-sync\""},
        {"an empty sync word of a file",
         Body("<Properties><File path=\"uploads.db\" sync=\"\"/></Properties>"),
         "unknown value \"\" of \"sync\" for file \"uploads.db\": the values are \"inherit\", "
         "\"full\", \"merge\" and \"no-sync\""},
        {"no sync word", Body("<Properties><Dir path=\"uploads\"/></Properties>"),
         "no \"sync\" for directory \"uploads\""},
        {"the older layout: an attribute name in the wrong case",
         ProjectDocument("<Local rootDir=\"site\"/><FTP rootdir=\"/site\"/><Proxy/>", oldFrame),
         "attribute \"rootdir\" of element \"FTP\" is not known (names are case-sensitive): did "
         "you mean \"rootDir\"?"},
        {"the older layout: its local root",
         ProjectDocument("<Local RootDir=\"site\"/><FTP/><Proxy/>", oldFrame),
         "attribute \"RootDir\" of element \"Local\" is not known (names are case-sensitive): did "
         "you mean \"rootDir\"?"},
        {"the older layout: an unknown sync word",
         ProjectDocument("<Local/><FTP/><Proxy/><Properties><File path=\"a\" sync=\"no\"/>"
                         "</Properties>",
                         oldFrame),
         "unknown value \"no\" of \"sync\" for file \"a\": the values are \"inherit\", "
         "\"full\", \"merge\" and \"no-sync\""},
    };
    // Each document must fail with a parse error whose detail names the slip. FileParseErrorText
    // is expected to use the name passed to it, here not the file's real name, followed by a colon
    // and the detail.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.File("hand.mirsand");
        WriteWholeFile(path, c.document);
        try {
            LoadProject(nullptr, path);
            // Reached only if the load returned; any other exception escapes the try and fails the
            // test through gtest.
            ADD_FAILURE() << "read without error";
        } catch (const ProjectReadFileParseErrorException &e) {
            EXPECT_EQ(e.detail, c.error);
            EXPECT_EQ(FileParseErrorText("site.mirsand", e),
                      std::string("File \"site.mirsand\" parse error: ") + c.error);
        }
    }
}

// What stays as it was: a name no setting resembles is a newer program's setting (a warning,
// ProjectReadWarnings), the same value given twice is no contradiction, and a frame error says
// no more than it did.
TEST(ProjectFileReader, WhatIsNoSlip)
{
    // Each document here reads normally, so the checks for slips must not fire on them.
    RunCases({
        {"an unknown name", Setting("remoteRootFallback", "/x"), Outcome::Read},
        {"the same value twice",
         ProjectDocument(SettingsBody({{"remoteRoot", "/site"}, {"remoteRoot", "/site"}})),
         Outcome::Read, [](const Project &p) { EXPECT_EQ(p.settings.remoteRoot, "/site"); }},
        {"an unknown name twice", ProjectDocument(SettingsBody({{"later", "1"}, {"later", "2"}})),
         Outcome::Read},
    });
    TempFolder folder;
    const std::string path = folder.File("frame.mirsand");
    // The root lacks compatible, a frame error; its text is expected to stop after "parse error",
    // with no colon or detail.
    WriteWholeFile(path, Root(R"(version="1.3" program="1.6.0")"));
    try {
        LoadProject(nullptr, path);
        ADD_FAILURE() << "read without error";
    } catch (const ProjectReadFileParseErrorException &e) {
        EXPECT_EQ(FileParseErrorText("p.mirsand", e), "File \"p.mirsand\" parse error");
    }
}

// A relative local root is taken from the project file's folder in both layouts, whatever the
// working folder: a run from cron starts in the home folder.
TEST(ProjectFileReader, RelativeLocalRootIsBesideTheProjectFile)
{
    const struct
    {
        const char *text;
        const char *expected; // "@" stands for the project file's folder, "^" for its parent
    } cases[] = {
        {"site", "@/site"},
        {"./site", "@/site"},
        {" site ", "@/site"},
        {"../other/site", "^/other/site"},
        {"/srv/www/site", "/srv/www/site"},
        {"C:\\Users\\Ann\\site", "C:/Users/Ann/site"},
        {"", ""},
    };
    TempFolder folder;
    // The temporary folder as the system finds it (TMPDIR may lead through a link).
    const std::string base = std::filesystem::canonical(folder.Path()).string();
    // The project file sits one level below base, so ".." has a known parent to land in.
    const std::string projectFolder = base + "/projects";
    std::filesystem::create_directory(projectFolder);
    const std::string path = projectFolder + "/site.mirsand";
    // Both layouts are written to the same path in turn, and each must resolve a given text to the
    // same root.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string expected = c.expected;
        // The placeholders are replaced by the real folders, since the temporary folder's path
        // differs on each run.
        if (expected.starts_with("@"))
            expected = projectFolder + expected.substr(1);
        else if (expected.starts_with("^"))
            expected = base + expected.substr(1);
        WriteWholeFile(path, Setting("localRoot", c.text));
        const auto current = LoadProject(nullptr, path);
        ASSERT_TRUE(current);
        EXPECT_EQ(current->settings.localRoot, expected);
        WriteWholeFile(
            path, ProjectDocument("<Local rootDir=\"" + std::string(c.text) + "\"/><FTP/><Proxy/>",
                                  R"(version="1.2" compatible="1.2" program="1.4.0")"));
        const auto old = LoadProject(nullptr, path);
        ASSERT_TRUE(old);
        EXPECT_EQ(old->settings.localRoot, expected);
    }

    // Opened through a linked folder, ".." climbs from where the folder really is, as the
    // system takes "<link>/../www": not to the folder that holds the link.
    const std::string elsewhere = base + "/elsewhere";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::create_directory_symlink(projectFolder, elsewhere + "/link");
    WriteWholeFile(path, Setting("localRoot", "../www"));
    // The file lives in projectFolder but is opened through the link, and the expected root is
    // projectFolder's parent, base, not elsewhere, which holds the link.
    const auto linked = LoadProject(nullptr, elsewhere + "/link/site.mirsand");
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->settings.localRoot, base + "/www");
}

TEST(ProjectFileReader, ReadsFilesOtherProgramsWrote)
{
    // Written as a Windows program writes it: byte-order mark, CRLF line ends, tab indents.
    const auto project = LoadProject(nullptr, FixturePath("windows-written-1.3.mirsand"));
    ASSERT_TRUE(project);
    // Backslashes in the stored root come back as slashes, and the drive letter is kept as an
    // absolute path.
    EXPECT_EQ(project->settings.localRoot, "C:/Users/Ann/Web Site");
    EXPECT_EQ(project->settings.hostName, "ftp.example.com");
    EXPECT_EQ(project->settings.remoteRoot, "/htdocs");
    EXPECT_FALSE(project->settings.anonymous);
    EXPECT_EQ(project->settings.userName, "ann");
    EXPECT_EQ(project->settings.password, "ftp-secret");
    EXPECT_EQ(project->settings.proxyType, ProxyType::Socks5);
    EXPECT_EQ(project->settings.proxyPassword, "proxy pass");
    EXPECT_EQ(project->settings.encoding, ServerEncoding::Utf8);
    EXPECT_EQ(project->excludePatterns, std::vector<std::string>{"*.bak"});
    EXPECT_EQ(DirectoryEntries(*project),
              (SyncEntries{{"", SyncMode::Full}, {"stats", SyncMode::NoSync}}));

    // The same document in UTF-16 with a byte-order mark.
    std::string utf8 = test::ReadWholeFile(FixturePath("windows-written-1.3.mirsand")).substr(3);
    const std::string declared = "encoding=\"utf-8\"";
    utf8.replace(utf8.find(declared), declared.size(), "encoding=\"UTF-16\"");
    // FF FE marks little-endian UTF-16. Each ASCII byte followed by a zero byte is its
    // little-endian code unit, which holds only below 0x80, hence the assertion.
    std::string utf16 = "\xFF\xFE";
    for (unsigned char c : utf8) {
        ASSERT_LT(c, 0x80) << "the fixture is ASCII";
        utf16 += static_cast<char>(c);
        utf16 += '\0';
    }
    TempFolder folder;
    WriteWholeFile(folder.File("utf16.mirsand"), utf16);
    const auto fromUtf16 = LoadProject(nullptr, folder.File("utf16.mirsand"));
    ASSERT_TRUE(fromUtf16);
    // The settings read from both encodings must be equal.
    EXPECT_EQ(fromUtf16->settings, project->settings);
}

TEST(ProjectFileReader, FilesThatCannotBeRead)
{
    // A missing file, a directory, an empty path and a FIFO must each fail as read errors, never
    // as parse errors.
    TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "adir");
    EXPECT_THROW(LoadProject(nullptr, folder.File("missing.mirsand")),
                 ProjectReadFileReadErrorException);
    EXPECT_THROW(LoadProject(nullptr, folder.File("adir")), ProjectReadFileReadErrorException);
    EXPECT_THROW(LoadProject(nullptr, ""), ProjectReadFileReadErrorException);
    // Mode 0600 lets only the owner read and write the FIFO.
    ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0600), 0);
    EXPECT_THROW(LoadProject(nullptr, folder.File("fifo")), ProjectReadFileReadErrorException);
}

// What each read and save failure says of itself, to whatever catches a std::exception.
TEST(ProjectFileReader, TheFileFailuresSayWhatFailed)
{
    // Each pair holds a callable raising one exception and the what() text expected of it. The
    // version error shows its packed value back as dotted text: 0x01070000 reads as 1.7.0, with
    // the zero fourth part left off.
    const std::pair<std::function<void()>, const char *> cases[] = {
        {test::Throwing(ProjectReadMSXMLParserErrorException()), "MSXML Parser Error"},
        {test::Throwing(ProjectReadFileReadErrorException()),
         "Project file read error (missing, unreadable or not well-formed XML)"},
        {test::Throwing(ProjectReadFileParseErrorException()),
         "Project file parse error (not the layout of a project)"},
        {test::Throwing(ProjectReadVersionErrorException(0x01070000)),
         "Project file of a newer format, written by version 1.7.0 of the program"},
        {test::Throwing(ProjectSaveMSXMLParserErrorException()),
         "Project save error: the XML document could not be built"},
        {test::Throwing(ProjectSaveFileWriteErrorException()),
         "Project save error: the file could not be written"},
        {test::Throwing(ProjectSaveException()), "Project save error"},
    };
    for (const auto &[raise, text] : cases)
        EXPECT_EQ(test::WhatOf(raise), text);
    // A real failure, as a test that did not expect it would report it.
    TempFolder folder;
    // A real missing file gives the same text as a bare read error, so that message carries no
    // path.
    EXPECT_EQ(test::WhatOf([&folder] { LoadProject(nullptr, folder.File("missing.mirsand")); }),
              "Project file read error (missing, unreadable or not well-formed XML)");
}

} // namespace
} // namespace mirsand

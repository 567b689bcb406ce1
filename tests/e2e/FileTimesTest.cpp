// When a file counts as changed, copied file times, and server times read from a LIST-only
// server in another time zone.

#include "e2e/E2eSupport.h"
#include "support/ProftpdServer.h"
#include "support/PureFtpdServer.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>

namespace mirsand::test {
namespace {

struct ChangeCase
{
    const char *name;
    const char *localContent;
    int64_t localTime; // seconds after kBaseTime
    long localNanoseconds;
    const char *serverContent;
    int64_t serverTime; // seconds after kBaseTime
    bool changedWithoutCopy;
    bool changedWithCopy;
};

// In listing order (by name).
const ChangeCase kChangeCases[] = {
    // Both empty: without copied times never changed, with them the times decide.
    {"empty.txt", "", 100, 0, "", 0, false, true},
    {"newer-local.txt", "aaaa", 10, 0, "bbbb", 0, true, true},
    // A newer server copy counts only when times are copied (then any difference does).
    {"older-local.txt", "aaaa", 0, 0, "bbbb", 10, false, true},
    {"same.txt", "aaaa", 0, 0, "aaaa", 0, false, false},
    // A different size is a change whatever the times.
    {"size.txt", "12345", 0, 0, "1234", 3600, true, true},
    // Only whole seconds are compared.
    {"subsecond.txt", "aaaa", 0, 900000000, "aaaa", 0, false, false},
};

class ChangeRule : public testing::TestWithParam<bool>
{
};

TEST_P(ChangeRule, SizesAndTimesDecide)
{
    const bool copyTimes = GetParam();
    PyServerSite s;
    const std::string &www = s.www;
    LocalSite &site = s.site;
    std::vector<std::string> expected;
    for (const ChangeCase &c : kChangeCases) {
        site.Write(c.name, c.localContent, std::nullopt);
        SetFileTime(site.Path(c.name), kBaseTime + c.localTime, c.localNanoseconds);
        WriteFileAt(www + "/" + c.name, c.serverContent, kBaseTime + c.serverTime);
        if (copyTimes ? c.changedWithCopy : c.changedWithoutCopy)
            expected.push_back(std::string("Uploading file: /www/") + c.name);
    }
    s.project->settings.copyFileTime = copyTimes;
    CliProject runner(*s.project);

    const CliResult list = runner.Run({"-l"});
    ASSERT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.lines, WithLoadingLines(expected));

    const CliResult update = runner.Run({"-u", "-q"});
    ASSERT_EQ(update.exitCode, 0);
    EXPECT_EQ(update.lines, std::vector<std::string>{"Update completed"});
    for (const ChangeCase &c : kChangeCases) {
        SCOPED_TRACE(c.name);
        const bool changed = copyTimes ? c.changedWithCopy : c.changedWithoutCopy;
        EXPECT_EQ(ReadTextFile(www + "/" + c.name), changed ? c.localContent : c.serverContent);
        if (copyTimes) { // MFMT gave every uploaded file the local time (whole seconds)
            EXPECT_EQ(FileTimeOf(www + "/" + c.name), kBaseTime + c.localTime);
        }
    }
    EXPECT_EQ(CommandsWithVerb(s.server, "MFMT").size(), copyTimes ? expected.size() : 0u);

    // The next run finds nothing to do, in both modes.
    EXPECT_EQ(runner.Run({"-l"}).lines, kNoChanges);
    EXPECT_EQ(runner.Run({"-u"}).lines, kNoChanges);
}

INSTANTIATE_TEST_SUITE_P(CopyFileTimes, ChangeRule, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &param) {
                             return param.param ? "Copied" : "NotCopied";
                         });

// A LIST-only server (no MLST in FEAT) that shows its times two hours east of UTC, to the
// minute, and answers MDTM in UTC.
PyFtpOptions ListOnlyServer(bool mdtm)
{
    PyFtpOptions options;
    options.listing = "unix";
    options.listTimes = "minute";
    options.listZoneMinutes = 120;
    options.mdtm = mdtm;
    options.feat = std::vector<std::string>{" SIZE", " UTF8", " REST STREAM"};
    if (mdtm)
        options.feat->push_back(" MDTM");
    return options;
}

struct ZoneCase
{
    const char *name;
    uint32_t timeZoneDetect; // 0 auto-full-time, 2 fixed
    int32_t timeZone;
    int32_t timeCorrection;
    bool newerLocalFileListed; // whether the file 61 minutes newer locally counts as changed
    size_t mdtmCount;          // MDTM commands during the list run
};

// The server's files have the time T (UTC); locally one is 61 minutes newer, one an hour older.
// Read right, the newer one is changed; read as if the server's clock were UTC it is not.
TEST(ServerTimeZones, DetectedByOneProbeOrFixed)
{
    PyServerSite s(ListOnlyServer(true));
    const int64_t serverTime = (std::time(nullptr) / 60) * 60 - 86400; // yesterday, on a minute
    WriteFileAt(s.www + "/newer.txt", "same size", serverTime);
    WriteFileAt(s.www + "/older.txt", "same size", serverTime);
    s.site.Write("newer.txt", "same size", serverTime + 61 * 60);
    s.site.Write("older.txt", "same size", serverTime - 60 * 60);

    const ZoneCase cases[] = {
        {"auto: one MDTM finds +120", 0, 0, 0, true, 1},
        {"fixed +120", 2, 120, 0, true, 0},
        {"fixed 0: read two hours late", 2, 0, 0, false, 0},
        {"fixed 0, correction -120", 2, 0, -120, true, 0},
        {"fixed +120, correction +120", 2, 120, 120, false, 0},
    };
    for (const ZoneCase &c : cases) {
        SCOPED_TRACE(c.name);
        Project project = *s.project;
        project.settings.timeZoneDetect = static_cast<TimeZoneDetection>(c.timeZoneDetect);
        project.settings.timeZone = c.timeZone;
        project.settings.timeCorrection = c.timeCorrection;
        CliProject runner(project);
        const size_t mdtmBefore = CommandsWithVerb(s.server, "MDTM").size();
        const CliResult list = runner.Run({"-l"});
        ASSERT_EQ(list.exitCode, 0);
        EXPECT_EQ(list.lines, c.newerLocalFileListed
                                  ? WithLoadingLines({"Uploading file: /www/newer.txt"})
                                  : kNoChanges);
        EXPECT_EQ(CommandsWithVerb(s.server, "MDTM").size() - mdtmBefore, c.mdtmCount);
    }
    EXPECT_TRUE(CommandsWithVerb(s.server, "MLSD").empty());
}

// Servers east of UTC+12:00 (New Zealand's summer, Tonga, Samoa at +13:00, Kiribati's Line
// Islands at +14:00): the server process runs in that zone and lists its local clock. A file
// edited half an hour after the server's copy, same size, is a change; read one or two hours
// late (the zone cut to +12:00), the server's copy would look newer and the edit never be sent.
// Two such files: one of them is the zone probe, whose time comes from MDTM, the other is read
// through the zone.
TEST(ServerTimeZones, ZonesUpToFourteenHoursEastAreRead)
{
    struct
    {
        const char *name;
        const char *tz;
        uint32_t timeZoneDetect; // 0 auto-full-time, 2 fixed
        int32_t timeZone;
    } cases[] = {
        {"auto at +13:00", "<+13>-13", 0, 0},
        {"auto at +14:00", "<+14>-14", 0, 0},
        {"fixed +13:00", "<+13>-13", 2, 780},
        {"fixed +14:00", "<+14>-14", 2, 840},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PyFtpOptions options = ListOnlyServer(true);
        options.timeZone = c.tz;
        PyServerSite s(options);
        const int64_t serverTime = (std::time(nullptr) / 60) * 60 - 86400; // on a minute
        for (const char *name : {"a.html", "b.html"}) {
            WriteFileAt(s.www + "/" + name, "old text", serverTime);
            s.site.Write(name, "new text", serverTime + 30 * 60);
        }
        s.project->settings.timeZoneDetect = static_cast<TimeZoneDetection>(c.timeZoneDetect);
        s.project->settings.timeZone = c.timeZone;
        CliProject runner(*s.project);

        EXPECT_EQ(runner.Run({"-l"}).lines,
                  WithLoadingLines({"Uploading file: /www/a.html", "Uploading file: /www/b.html"}));
        const CliResult update = runner.Run({"-u", "-q"});
        EXPECT_EQ(update.exitCode, 0);
        EXPECT_EQ(ReadTextFile(s.www + "/a.html"), "new text");
        EXPECT_EQ(ReadTextFile(s.www + "/b.html"), "new text");
    }
}

// vsftpd as Debian ships it (use_localtime=YES) answers MDTM on its local clock like LIST, so
// the zone probe finds no offset and every server time reads three hours late (UTC+3): a
// same-size edit made within three hours of the server's copy looks older and is never sent.
// An upload shows it: the time the server reports for the file it just stored is three hours
// off. The run says so once, with the correction that undoes it, and compares again with the
// difference, so the edit goes out in the same run.
TEST(ServerTimeZones, MdtmOnTheServersLocalClockIsFoundByAnUpload)
{
    VsftpdServer server = VsftpdServer::Start({.useLocalTime = true, .timeZone = "<+03>-3"});
    const std::string www = server.Root() + "/www";
    MakeDirectories(www);
    ChownLike(www, server.Root());
    const int64_t now = std::time(nullptr);
    LocalSite site;
    site.Write("page.html", "old text", now - 3600);
    auto project = MakeServerProject(server, site.Root(), www);
    CliProject runner(*project);
    const std::string warning =
        "The FTP-server reports file times 180 minutes off the moment they were stored (its clock "
        "is off, or its MDTM answers are not in UTC); this run reads them with that difference. "
        "Set "
        "\"timeCorrection\" to -180, or \"copyFileTime\" to 1, in project file " +
        runner.ProjectPath() + "\n";

    const CliResult first = runner.Run({"-u", "-q"});
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.lines, std::vector<std::string>{"Update completed"});
    EXPECT_EQ(first.errors, warning);
    ASSERT_EQ(ReadTextFile(www + "/page.html"), "old text");

    // The server's copy ten minutes older than a same-size edit, and a new file to upload.
    const int64_t stored = FileTimeOf(www + "/page.html") - 1200;
    SetFileTime(www + "/page.html", stored);
    site.Write("page.html", "new text", stored + 600);
    site.Write("new.html", "new");
    const CliResult second = runner.Run({"-u"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.errors, warning);
    EXPECT_EQ(second.lines,
              WithLoadingLines({"Uploading file: " + www + "/new.html",
                                "Uploading file: " + www + "/page.html", "Update completed"}));
    EXPECT_EQ(ReadTextFile(www + "/page.html"), "new text");

    // With the correction it advised, the times read right and nothing more is said.
    project->settings.timeCorrection = -180;
    runner.Save(*project);
    site.Write("more.html", "more");
    const CliResult corrected = runner.Run({"-u", "-q"});
    EXPECT_EQ(corrected.exitCode, 0);
    EXPECT_EQ(corrected.errors, "");
    EXPECT_EQ(ReadTextFile(www + "/more.html"), "more");
    EXPECT_EQ(runner.Run({"-l"}).lines, kNoChanges);
}

// A server whose clock runs minutes ahead stores every file with a time that much later than
// the moment it was stored, so without copied times a same-size edit made within those minutes
// after an upload looks older than the server's copy and is never sent. The first upload of a
// run shows it, on an MLSD server as on a LIST and MDTM one: the run says so once with the
// remedy and compares again with the difference, so the edit goes out in the same run.
TEST(ServerTimeZones, ServerClockMinutesAheadIsFoundByAnUpload)
{
    struct ClockCase
    {
        const char *name;
        bool mlsd;
        int minutesAhead;
    };
    for (const ClockCase &c : {ClockCase{"MLSD, 3 minutes ahead", true, 3},
                               ClockCase{"LIST and MDTM, 7 minutes ahead", false, 7}}) {
        SCOPED_TRACE(c.name);
        PyFtpOptions options = c.mlsd ? PyFtpOptions{} : ListOnlyServer(true);
        options.listZoneMinutes = 0;
        options.clockAheadSeconds = c.minutesAhead * 60;
        PyServerSite s(options);
        const int64_t now = std::time(nullptr);
        s.site.Write("page.html", "old text", now - 3600);
        CliProject runner(*s.project);
        const std::string warning =
            "The FTP-server reports file times " + std::to_string(c.minutesAhead) +
            " minutes off the moment they were stored (its clock is off, or its MDTM answers are "
            "not in UTC); this run reads them with that difference. Set \"timeCorrection\" to " +
            std::to_string(-c.minutesAhead) + ", or \"copyFileTime\" to 1, in project file " +
            runner.ProjectPath() + "\n";

        const CliResult first = runner.Run({"-u", "-q"});
        EXPECT_EQ(first.exitCode, 0);
        EXPECT_EQ(first.errors, warning);
        ASSERT_EQ(ReadTextFile(s.www + "/page.html"), "old text");

        // A same-size edit 70 seconds after the upload, and a new file: its upload finds the
        // difference again, and the edit goes out in the same run.
        const int64_t stored = FileTimeOf(s.www + "/page.html") - c.minutesAhead * 60;
        s.site.Write("page.html", "new text", stored + 70);
        s.site.Write("new.html", "new");
        const CliResult second = runner.Run({"-u"});
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_EQ(second.errors, warning);
        EXPECT_EQ(second.lines,
                  WithLoadingLines({"Uploading file: /www/new.html",
                                    "Uploading file: /www/page.html", "Update completed"}));
        EXPECT_EQ(ReadTextFile(s.www + "/page.html"), "new text");

        // With the correction it advised, an edit needs no other upload to be seen.
        s.project->settings.timeCorrection = -c.minutesAhead;
        runner.Save(*s.project);
        const int64_t again = FileTimeOf(s.www + "/page.html") - c.minutesAhead * 60;
        s.site.Write("page.html", "edit text", again + 70);
        const CliResult corrected = runner.Run({"-u"});
        EXPECT_EQ(corrected.exitCode, 0);
        EXPECT_EQ(corrected.errors, "");
        EXPECT_EQ(corrected.lines,
                  WithLoadingLines({"Uploading file: /www/page.html", "Update completed"}));
    }
}

// No server sets a time before 1970 (proftpd answers "501 ... Invalid argument", pure-ftpd "501
// Can't get a time stamp"): with copied times such a file goes up without its time, the run
// says so, and the rest of the site goes up with it. Later runs compare it by size, so it is
// neither sent again nor stops them; a new size still sends it.
TEST(CopiedTimes, TimeBefore1970DoesNotStopTheSite)
{
    struct ServerCase
    {
        const char *name;
        std::function<std::unique_ptr<FtpServerFixture>()> start;
    };
    for (const ServerCase &server :
         {ServerCase{"proftpd",
                     [] { return std::make_unique<ProftpdServer>(ProftpdServer::Start()); }},
          ServerCase{"pure-ftpd",
                     [] { return std::make_unique<PureFtpdServer>(PureFtpdServer::Start()); }}}) {
        SCOPED_TRACE(server.name);
        const std::unique_ptr<FtpServerFixture> fixture = server.start();
        const std::string www = fixture->Root() + "/www";
        MakeDirectories(www);
        ChownLike(www, fixture->Root());
        LocalSite site;
        site.Write("old.html", "from 1969", -86400);
        for (int i = 0; i < 5; ++i)
            site.Write("page" + std::to_string(i) + ".html", "page");
        auto project = MakeServerProject(*fixture, site.Root(), "/www");
        project->settings.copyFileTime = true;
        CliProject runner(*project);

        const CliResult first = runner.Run({"-update", "-q"});
        EXPECT_EQ(first.exitCode, 0);
        EXPECT_EQ(first.lines, std::vector<std::string>{"Update completed"});
        EXPECT_EQ(first.errors, "The time of /www/old.html is before 1970 and was not set on the "
                                "FTP-server: it keeps the time of the upload, and later runs "
                                "compare it by size\n");
        EXPECT_EQ(ReadTextFile(www + "/old.html"), "from 1969");
        EXPECT_EQ(ReadTextFile(www + "/page4.html"), "page");
        EXPECT_EQ(FileTimeOf(www + "/page4.html"), kBaseTime); // the others' times are copied

        const CliResult second = runner.Run({"-update"});
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_EQ(second.lines, kNoChanges);
        EXPECT_EQ(second.errors, "");

        site.Write("old.html", "from 1969, longer", -86400);
        const CliResult changed = runner.Run({"-update", "-q"});
        EXPECT_EQ(changed.exitCode, 0);
        EXPECT_EQ(ReadTextFile(www + "/old.html"), "from 1969, longer");
    }
}

// Automatic zones need MLST facts or MDTM; copied times need MFMT or MDTM as well.
TEST(ServerTimeZones, UnsupportedChoicesEndTheRun)
{
    {
        PyServerSite s(ListOnlyServer(false));
        s.site.Write("a.txt", "a");
        for (uint32_t mode : {0u, 1u}) { // auto-full-time, auto-imperfect-time
            s.project->settings.timeZoneDetect = static_cast<TimeZoneDetection>(mode);
            const CliResult result = CliProject(*s.project).Run({"-l"});
            EXPECT_EQ(result.exitCode, 3);
            EXPECT_EQ(result.lines, WithLoadingLines({"The time zone is not autodetected"}));
        }
    }
    {
        PyServerSite s({.mdtm = false, .mfmt = false});
        s.site.Write("a.txt", "a");
        s.project->settings.copyFileTime = true;
        const CliResult result = CliProject(*s.project).Run({"-u", "-q"});
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_EQ(result.lines,
                  std::vector<std::string>{"The \"Copy file times\" option is not supported by the "
                                           "FTP-server"});
        EXPECT_TRUE(CommandsWithVerb(s.server, "STOR").empty());
    }
}

} // namespace
} // namespace mirsand::test

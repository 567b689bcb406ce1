// When a file counts as changed, copied file times, and server times read from a LIST-only
// server in another time zone.

#include "e2e/E2eSupport.h"

#include <gtest/gtest.h>

#include <ctime>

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

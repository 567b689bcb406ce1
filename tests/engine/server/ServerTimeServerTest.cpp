// CheckServerTime and the time fixups after a listing, against real servers: pyftpdlib scripted
// with chosen FEAT lines and LIST times in a chosen zone and precision, and vsftpd (LIST, MDTM).

#include "engine/server/ServerTime.h"
#include "engine/server/ServerTreeTestSupport.h"
#include "engine/tasks/TaskException.h"
#include "ftp/ProgressObserver.h"
#include "support/ProftpdServer.h"
#include "support/PureFtpdServer.h"
#include "support/PyFtpServer.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace mirsand::test {
namespace {

// FEAT line for MLST with the type, size and modify facts. Its leading space matches the other
// FEAT lines in these tables. Rows using it expect source 0 when the server can list exact times.
const std::string kMlstFull = " MLST type*;size*;modify*;";

// One expectation row for CheckServerTime. Fields after taskError are checked only when the call
// returns normally.
struct CheckCase
{
    const char *name;
    // Cast to TimeZoneDetection. The rows name 0 "auto-full", 1 "imperfect" and 2 "fixed".
    uint32_t mode;
    bool copy;
    // Zone in minutes east of UTC. It is compared with zoneOffset only in mode 2; the other modes
    // expect 0.
    int32_t zone;
    // Expected TaskFTPException code, e.g. 31 when FEAT offers neither MLST modify nor MDTM, and
    // 32 when copying is asked with no way to set times.
    uint32_t taskError = 0; // 0: accepted
    // Expected timeSource, compared as a plain number.
    int32_t source = 0;
    bool zoneKnown = false;
    bool copyFileTimes = false;
};

// The FEAT lines one scripted server is started with, and every row checked against that server.
struct FeatCase
{
    std::vector<std::string> feat;
    std::vector<CheckCase> checks;
};

// The rows that need a server with just these features; the whole table is walked without a
// server in TimeHandlingTest.
TEST(ServerTimeServerTest, CheckServerTimeReadsTheFeaturesTheServerLists)
{
    // Each group needs its own server because the FEAT reply is fixed when the server starts.
    const FeatCase cases[] = {
        {{kMlstFull, " MDTM", " MFMT", " UTF8"},
         {{"auto-full copying", 0, true, 0, 0, 0, true, true},
          {"imperfect", 1, true, 0, 0, 0, true, false},
          {"fixed", 2, true, 90, 0, 3, true, false}}},
        {{kMlstFull},
         {{"copying with no way to set times", 0, true, 0, 32},
          {"auto-full", 0, false, 0, 0, 0, true, false}}},
        {{kMlstFull, " MFMT"}, {{"copying with MFMT only", 0, true, 0, 0, 0, true, true}}},
        {{" MLST type*;size*;", " MDTM"},
         {{"MLST without modify", 0, false, 0, 0, 2, false, false},
          {"MLST without modify, copying", 0, true, 0, 0, 1, false, true}}},
        {{" MDTM"}, {{"imperfect on LIST", 1, false, 0, 0, 3, false, false}}},
        {{" SIZE"},
         {{"auto-full, neither", 0, false, 0, 31},
          {"auto-full copying, neither", 0, true, 0, 31},
          {"imperfect, neither", 1, true, 0, 31},
          {"fixed, neither", 2, true, -240, 0, 3, true, false}}},
    };
    // One server per FEAT set. Each row still builds its own project and pool against it.
    for (const FeatCase &featCase : cases) {
        PyFtpServer server = PyFtpServer::Start({.feat = featCase.feat});
        for (const CheckCase &c : featCase.checks) {
            // Only the first FEAT line goes into the trace, which is enough to tell the groups
            // apart.
            SCOPED_TRACE(std::string(c.name) + " with FEAT" + featCase.feat.front());
            std::shared_ptr<Project> project = ProjectFor(server, 1);
            project->settings.timeZoneDetect = static_cast<TimeZoneDetection>(c.mode);
            project->settings.copyFileTime = c.copy;
            project->settings.timeZone = c.zone;
            // Every row uses the same -45 correction. It has to come back unchanged in the result,
            // whatever the mode.
            project->settings.timeCorrection = -45;
            ServerSide side;
            try {
                // Opening and checking are separate calls here, so a failure from either one lands
                // in the same catch. An accepted row that throws fails on the code comparison
                // against 0.
                OpenSessionPool(*side.pool, project->settings, ProgramSettings{}, nullptr);
                side.info = CheckServerTime(*side.pool, project->settings);
            } catch (const TaskFTPException &failure) {
                EXPECT_EQ(failure.code, c.taskError);
                EXPECT_EQ(failure.detail, "");
                // A refused row has no info to inspect.
                continue;
            }
            // ASSERT returns from the whole test, so a row that expected an error but was accepted
            // stops the remaining rows too.
            ASSERT_EQ(c.taskError, 0u) << "accepted, source " << side.info->timeSource;
            EXPECT_EQ(side.info->timeSource, c.source);
            EXPECT_EQ(side.info->zoneKnown, c.zoneKnown);
            // Before any listing, only a fixed zone gives a nonzero offset.
            EXPECT_EQ(side.info->zoneOffset, c.mode == 2 ? c.zone : 0);
            EXPECT_EQ(side.info->copyFileTimes, c.copyFileTimes);
            EXPECT_EQ(side.info->timeCorrection, -45);
            EXPECT_FALSE(side.info->secure);
            // rfind at position 0 tests for the prefix only.
            EXPECT_EQ(side.info->serverInfo.system.rfind("UNIX", 0), 0u)
                << side.info->serverInfo.system;
        }
    }
}

// The three daemons start once and serve every row. Each row opens its own ServerSide.
TEST(ServerTimeServerTest, CheckServerTimeOnRealServers)
{
    VsftpdServer vsftpd = VsftpdServer::Start();
    ProftpdServer proftpd = ProftpdServer::Start();
    PureFtpdServer pureFtpd = PureFtpdServer::Start();
    const struct
    {
        const char *name;
        FtpServerFixture *server;
        std::string serverRoot;
        // Expected for both the MLST and the MFMT feature. vsftpd offers neither and is checked
        // with MDTM only.
        bool mlsd;
        std::vector<CheckCase> checks;
    } servers[] = {
        // LIST with MDTM (and its two-argument form for setting times).
        {"vsftpd",
         &vsftpd,
         vsftpd.Root(),
         false,
         {{"auto-full copying", 0, true, 0, 0, 1, false, true},
          {"auto-full", 0, false, 0, 0, 2, false, false},
          {"imperfect", 1, true, 0, 0, 3, false, false},
          {"fixed", 2, true, -60, 0, 3, true, false}}},
        // MLSD with MFMT.
        {"proftpd",
         &proftpd,
         "/",
         true,
         {{"auto-full copying", 0, true, 0, 0, 0, true, true},
          {"imperfect", 1, false, 0, 0, 0, true, false},
          {"fixed", 2, false, 330, 0, 3, true, false}}},
        {"pure-ftpd",
         &pureFtpd,
         "/",
         true,
         {{"auto-full copying", 0, true, 0, 0, 0, true, true},
          {"auto-full", 0, false, 0, 0, 0, true, false}}},
    };
    for (const auto &server : servers) {
        for (const CheckCase &c : server.checks) {
            SCOPED_TRACE(std::string(server.name) + ", " + c.name);
            std::shared_ptr<Project> project = ProjectFor(*server.server, 1, server.serverRoot);
            project->settings.timeZoneDetect = static_cast<TimeZoneDetection>(c.mode);
            project->settings.copyFileTime = c.copy;
            project->settings.timeZone = c.zone;
            ServerSide side;
            // Open runs both the pool opening and the server-time check, unlike the manual calls
            // in the test above.
            side.Open(*project);
            ASSERT_TRUE(side.info);
            EXPECT_EQ(side.info->timeSource, c.source);
            EXPECT_EQ(side.info->copyFileTimes, c.copyFileTimes);
            EXPECT_EQ(side.info->zoneKnown, c.zoneKnown);
            // The zone counts as detected automatically only when it is known and was not fixed by
            // the settings.
            EXPECT_EQ(side.info->zoneAuto, c.zoneKnown && c.mode != 2);
            EXPECT_EQ(side.info->zoneOffset, c.mode == 2 ? c.zone : 0);
            EXPECT_TRUE(side.info->zoneDetectable);
            EXPECT_TRUE(side.info->serverInfo.features.mdtm);
            EXPECT_EQ(side.info->serverInfo.features.mlst, server.mlsd);
            EXPECT_EQ(side.info->serverInfo.features.mfmt, server.mlsd);
        }
    }
}

TEST(ServerTimeServerTest, FailedOpeningIsATaskErrorWithoutDetail)
{
    PyFtpServer server = PyFtpServer::Start();
    std::shared_ptr<Project> project = ProjectFor(server, 1);
    project->settings.password = "wrong";
    ServerSide side;
    try {
        OpenSessionPool(*side.pool, project->settings, ProgramSettings{}, nullptr);
        FAIL() << "a wrong password opened the pool";
    } catch (const TaskFTPException &failure) {
        // The login failure surfaces as a plain task code with an empty detail.
        EXPECT_EQ(failure.code, 12u); // "FTP-server user name or password is incorrect"
        EXPECT_EQ(failure.detail, "");
    }
}

// Remembers every step that ended.
class StepRecorder : public ProgressObserver
{
public:
    // Only ended steps are recorded; begin and progress are ignored.
    void OnStepBegin(const ProgressStep &) override {}
    void OnStepProgress(const ProgressStep &) override {}
    void OnStepEnd(const ProgressStep &step) override
    {
        // The lock lets steps end concurrently without losing entries.
        std::lock_guard lock(mutex_);
        // Each entry is the step text followed by its range, e.g. "/sub 3".
        ended_.push_back(step.text + " " + std::to_string(step.range));
    }
    std::vector<std::string> Ended()
    {
        std::lock_guard lock(mutex_);
        // Sorted, so the order in which concurrent steps ended does not matter to comparisons.
        return Sorted(ended_);
    }

private:
    std::mutex mutex_;
    std::vector<std::string> ended_;
};

// A moment some days back at the given UTC time of day, so that "ls" shows it with hh:mm.
FileTime DaysAgoAt(int days, int hour, int minute, int second)
{
    // Goes back whole days from now to find the calendar date. The time of day is then replaced,
    // e.g. days 10 with 8:05:37 gives 08:05:37 UTC ten days ago.
    const CalendarTime then = FileTimeToCalendar(
        CurrentFileTime() - static_cast<FileTime>(days) * 24 * 3600 * kFileTimeUnitsPerSecond);
    return UtcTime(then.year, then.month, then.day, hour, minute, second);
}

FileTime Minutes(int64_t minutes)
{
    // Minutes as FileTime units, widened before multiplying.
    return static_cast<FileTime>(minutes) * kFileTimeUnitsPerMinute;
}

FileTime ToMinute(FileTime time)
{
    // Integer division truncates down to the whole minute, e.g. 10:05:37 becomes 10:05:00, which
    // is what a minute-precision listing can carry.
    return time / kFileTimeUnitsPerMinute * kFileTimeUnitsPerMinute;
}

// A LIST line as "ls -l" shows a recent file, its time `shift` minutes off the given one.
std::string UnixLine(const std::string &name, FileTime time, int64_t shift)
{
    // Indexed by month - 1, so month must be 1 to 12.
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The calendar fields come from the shifted time, so the line shows what a server whose clock
    // is shift minutes off would print. Seconds are dropped.
    const CalendarTime shown = FileTimeToCalendar(time + static_cast<FileTime>(shift * 600000000));
    char line[200];
    // "%2d" pads the day to two columns as ls does. Lines longer than the buffer are cut off.
    std::snprintf(line, sizeof line,
                  "-rw-r--r--   1 ftp      ftp             5 %s %2d %02d:%02d %s",
                  months[shown.month - 1], shown.day, shown.hour, shown.minute, name.c_str());
    return line;
}

TEST(ServerTimeServerTest, ZoneDetectedFromOneProbeFile)
{
    // The server's LIST shows its clock two hours east of UTC, to the minute.
    PyFtpServer server = PyFtpServer::Start({.feat = std::vector<std::string>{" MDTM", " SIZE"},
                                             .listTimes = "minute",
                                             .listZoneMinutes = 120});
    DiskTree disk(server.Root());
    // With the server 120 minutes east, 08:05:37 UTC is listed as 10:05.
    const FileTime probeTime = DaysAgoAt(10, 8, 5, 37); // listed as 10:05
    const FileTime otherTime = DaysAgoAt(12, 23, 59, 10);
    disk.File("probe.txt", 5, probeTime);
    disk.Directory("sub");
    disk.File("sub/other.txt", 7, otherTime);

    std::shared_ptr<Project> project = ProjectFor(server, 2);
    ServerSide side;
    side.Open(*project);
    ASSERT_EQ(side.info->timeSource, kTimeSourceListDateMdtm);
    std::shared_ptr<ServerDirectoryNode> root;
    // Load returns -1 when the whole tree was listed without error.
    ASSERT_EQ(side.Load(project, root), -1);

    EXPECT_TRUE(side.info->zoneKnown);
    EXPECT_TRUE(side.info->zoneAuto);
    // Listed 10:05 minus the exact 08:05:37 cut to 08:05 gives 120 minutes.
    EXPECT_EQ(side.info->zoneOffset, 120);
    auto probe = FindFile(*root, "probe.txt");
    auto other = FindFile(*root, "sub/other.txt");
    ASSERT_TRUE(probe && other);
    // listingTime keeps the time as listed, still in the server's zone.
    EXPECT_EQ(probe->listingTime, ToMinute(probeTime) + Minutes(120));
    EXPECT_EQ(probe->exactTime, probeTime);
    EXPECT_EQ(probe->effectiveTime, probeTime);
    // Listed to the minute: no MDTM, the zone makes it UTC.
    EXPECT_EQ(other->exactTime, 0u);
    // other.txt at 23:59:10 UTC is listed as 01:59 on the next day. Subtracting 120 minutes
    // crosses back to 23:59:00, the minute-truncated UTC time.
    EXPECT_EQ(other->effectiveTime, ToMinute(otherTime));
    // Only the probe needed MDTM; the detected zone covered the rest.
    EXPECT_EQ(CountCommands(server, "MDTM"), 1u);
}

TEST(ServerTimeServerTest, ProbeWithAnImpossibleListingTimeIsPassedOver)
{
    // Three files on different days, so each listing line is unambiguous.
    const FileTime wrongTime = DaysAgoAt(20, 6, 0, 0);
    const FileTime farTime = DaysAgoAt(21, 6, 30, 0);
    const FileTime rightTime = DaysAgoAt(22, 7, 10, 20);
    struct
    {
        const char *name;
        // wrong.txt is always listed 900 minutes ahead.
        int64_t farShift; // far.txt listed this many minutes off its time, 15 h for wrong.txt
        int32_t offset;
        // The files sent MDTM, in the order they were asked.
        std::vector<std::string> probed;
    } cases[] = {
        // 13 h 59 min is within the zones; 15 h off is none, right.txt decides.
        {"far file is plausible", 13 * 60 + 59, 13 * 60 + 59, {"wrong.txt", "far.txt"}},
        {"far file is wrong too", -14 * 60 - 1, -60, {"wrong.txt", "far.txt", "right.txt"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture reads its listing lines when started: restart with the case's lines.
        PyFtpServer scripted =
            PyFtpServer::Start({.feat = std::vector<std::string>{" MDTM"},
                                .listingLinesByPath = {{"/",
                                                        {UnixLine("wrong.txt", wrongTime, 15 * 60),
                                                         UnixLine("far.txt", farTime, c.farShift),
                                                         UnixLine("right.txt", rightTime, -60)}}}});
        DiskTree scriptedDisk(scripted.Root());
        scriptedDisk.File("wrong.txt", 5, wrongTime);
        scriptedDisk.File("far.txt", 5, farTime);
        scriptedDisk.File("right.txt", 5, rightTime);
        std::shared_ptr<Project> scriptedProject = ProjectFor(scripted, 1);
        ServerSide side;
        side.Open(*scriptedProject);
        std::shared_ptr<ServerDirectoryNode> root;
        ASSERT_EQ(side.Load(scriptedProject, root), -1);
        EXPECT_EQ(side.info->zoneOffset, c.offset);
        std::vector<std::string> probed;
        // The received commands keep their order, so the probe order can be read back from them.
        for (const std::string &line : scripted.ReceivedCommands()) {
            if (line.rfind("MDTM /", 0) == 0)
                probed.push_back(line.substr(6));
        }
        EXPECT_EQ(probed, c.probed);
        // Probed files keep their exact times; the others take the listing minus the zone.
        for (const char *name : {"wrong.txt", "far.txt", "right.txt"}) {
            auto file = FindFile(*root, name);
            ASSERT_TRUE(file);
            const bool wasProbed = std::find(probed.begin(), probed.end(), name) != probed.end();
            // In the first case right.txt is not probed, so it is moved by the detected 839
            // minutes even though it was listed only 60 minutes off.
            EXPECT_EQ(file->effectiveTime,
                      wasProbed ? file->exactTime : file->listingTime - Minutes(c.offset))
                << name;
        }
    }
}

TEST(ServerTimeServerTest, FixedZoneWithACorrectionAsksNoMdtm)
{
    // A minute-precision listing two hours east, with no FEAT lines chosen.
    PyFtpServer server = PyFtpServer::Start({.listTimes = "minute", .listZoneMinutes = 120});
    // 12:00:42 UTC is listed as 14:00.
    const FileTime time = DaysAgoAt(3, 12, 0, 42); // listed as 14:00
    DiskTree disk(server.Root());
    disk.File("page.html", 3, time);
    std::shared_ptr<Project> project = ProjectFor(server, 1);
    project->settings.timeZoneDetect = TimeZoneDetection::Fixed;
    project->settings.timeZone = 120;
    project->settings.timeCorrection = 15;
    project->settings.copyFileTime = true;
    ServerSide side;
    side.Open(*project);
    EXPECT_EQ(side.info->timeSource, kTimeSourceListOnly);
    EXPECT_FALSE(side.info->copyFileTimes);
    std::shared_ptr<ServerDirectoryNode> root;
    ASSERT_EQ(side.Load(project, root), -1);
    auto file = FindFile(*root, "page.html");
    ASSERT_TRUE(file);
    // 14:00 on the server is 12:00 UTC, plus the correction.
    EXPECT_EQ(file->effectiveTime, ToMinute(time) + Minutes(15));
    EXPECT_EQ(CountCommands(server, "MDTM"), 0u);
    EXPECT_EQ(CountCommands(server, "MLSD"), 0u);
}

TEST(ServerTimeServerTest, CorrectionMovesExactTimesFromMlsd)
{
    PyFtpServer server = PyFtpServer::Start();
    const FileTime time = UtcTime(2021, 3, 4, 5, 6, 7);
    DiskTree disk(server.Root());
    disk.File("a.bin", 10, time);
    std::shared_ptr<Project> project = ProjectFor(server, 1);
    // The correction is added to the exact time, so -30 moves it half an hour earlier while
    // exactTime stays as listed.
    project->settings.timeCorrection = -30;
    ServerSide side;
    side.Open(*project);
    ASSERT_EQ(side.info->timeSource, kTimeSourceMlsd);
    std::shared_ptr<ServerDirectoryNode> root;
    ASSERT_EQ(side.Load(project, root), -1);
    auto file = FindFile(*root, "a.bin");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->exactTime, time);
    EXPECT_EQ(file->effectiveTime, time - Minutes(30));
    EXPECT_EQ(CountCommands(server, "MDTM"), 0u);
}

TEST(ServerTimeServerTest, DateOnlyListingWithUnknownZoneAsksEveryTimePerDirectory)
{
    // Imperfect time on a LIST server: the listing asks no MDTM; with every file date-only no
    // zone can be detected, so every time is asked, one task per directory.
    PyFtpServer server = PyFtpServer::Start(
        {.feat = std::vector<std::string>{" MDTM"}, .listTimes = "date", .listZoneMinutes = -300});
    DiskTree disk(server.Root());
    disk.File("r1", 1, UtcTime(2023, 5, 1, 1, 2, 3));
    disk.File("r2", 2, UtcTime(2023, 5, 2, 1, 2, 3));
    disk.Directory("sub");
    for (int i = 0; i < 3; ++i)
        disk.File("sub/s" + std::to_string(i), 3, UtcTime(2022, 1, 1 + i, 4, 5, 6));
    // An empty directory gets a listing step but no time step.
    disk.Directory("empty");
    std::shared_ptr<Project> project = ProjectFor(server, 3);
    project->settings.timeZoneDetect = TimeZoneDetection::AutoImperfectTime;
    ServerSide side;
    side.Open(*project);
    ASSERT_EQ(side.info->timeSource, kTimeSourceListOnly);
    StepRecorder steps;
    std::shared_ptr<ServerDirectoryNode> root;
    // The recorder is passed as the observer, with no detail string.
    ASSERT_EQ(side.Load(project, root, nullptr, &steps), -1);

    EXPECT_FALSE(side.info->zoneKnown);
    // Five MDTM: r1 and r2 at the root plus s0 to s2 in sub.
    EXPECT_EQ(CountCommands(server, "MDTM"), 5u);
    // Three listings without time queries, then one time step for each directory with files.
    EXPECT_EQ(steps.Ended(),
              (std::vector<std::string>{"/ 0", "/ 2", "/empty 0", "/sub 0", "/sub 3"}));
    // The MDTM answers are the effective times, untouched by the listing's zone.
    EXPECT_EQ(FindFile(*root, "r2")->effectiveTime, UtcTime(2023, 5, 2, 1, 2, 3));
    EXPECT_EQ(FindFile(*root, "sub/s2")->effectiveTime, UtcTime(2022, 1, 3, 4, 5, 6));
}

TEST(ServerTimeServerTest, BothTimeSourcesOnOneTree)
{
    // ls shows old files with their year only: those get MDTM; recent ones come to the minute
    // and are moved by the detected zone.
    PyFtpServer server = PyFtpServer::Start(
        {.feat = std::vector<std::string>{" MDTM"}, .listTimes = "auto", .listZoneMinutes = 60});
    DiskTree disk(server.Root());
    const FileTime recent = DaysAgoAt(5, 9, 30, 15);
    const FileTime old = UtcTime(2019, 7, 8, 9, 10, 11);
    const FileTime probeTime = DaysAgoAt(6, 10, 0, 5);
    // Placed at the root, one minute before old, so it is also date-only there.
    disk.File("older.txt", 3, old - Minutes(1));
    disk.File("probe.txt", 4, probeTime);
    disk.Directory("d");
    disk.File("d/old.txt", 1, old);
    disk.File("d/recent.txt", 2, recent);
    std::shared_ptr<Project> project = ProjectFor(server, 2);
    ServerSide side;
    side.Open(*project);
    ASSERT_EQ(side.info->timeSource, kTimeSourceListDateMdtm);
    std::shared_ptr<ServerDirectoryNode> root;
    ASSERT_EQ(side.Load(project, root), -1);

    EXPECT_EQ(side.info->zoneOffset, 60);
    auto oldFile = FindFile(*root, "d/old.txt");
    auto recentFile = FindFile(*root, "d/recent.txt");
    ASSERT_TRUE(oldFile && recentFile);
    // 2 marks a date-only listing time and 1 a minute. Date-only files are asked for their exact
    // time.
    EXPECT_EQ(oldFile->timePrecision, 2);
    EXPECT_EQ(oldFile->effectiveTime, old);
    EXPECT_EQ(recentFile->timePrecision, 1);
    // 0 means the recent file was never asked for an exact time.
    EXPECT_EQ(recentFile->exactTime, 0u);
    EXPECT_EQ(recentFile->effectiveTime, ToMinute(recent));
    EXPECT_EQ(FindFile(*root, "older.txt")->effectiveTime, old - Minutes(1));
    EXPECT_EQ(FindFile(*root, "probe.txt")->effectiveTime, probeTime);
    // Two date-only files and one probe.
    EXPECT_EQ(CountCommands(server, "MDTM"), 3u);
}

} // namespace
} // namespace mirsand::test

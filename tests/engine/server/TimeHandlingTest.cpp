// How server times are read, decided from the server's features and the project's time
// settings: every row of the decision table, the offset arithmetic, the probe file and the
// effective times, on built trees without a server.

#include "base/FileTime.h"
#include "engine/server/ServerTime.h"
#include "engine/server/ServerTimeInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirsand {
namespace {

FileTime At(int year, int month, int day, int hour, int minute, int second = 0)
{
    FileTime time = 0;
    EXPECT_TRUE(CalendarToFileTime({year, month, day, hour, minute, second, 0}, time));
    return time;
}

ServerFeatures Features(bool mlsdReady, bool mdtm, bool mfmt, uint32_t facts = 7)
{
    ServerFeatures features;
    features.mlst = mlsdReady;
    features.mlstFacts = mlsdReady ? facts : 0;
    features.mdtm = mdtm;
    features.mfmt = mfmt;
    return features;
}

struct DecisionCase
{
    const char *name;
    uint32_t mode;
    bool copy;
    ServerFeatures features;
    int32_t fixedZone;
    // expected
    uint32_t taskError = 0; // 0: accepted
    int32_t source = 0;
    bool zoneAuto = false, zoneKnown = false, zoneDetectable = false;
    int32_t offset = 0;
    bool copyFileTimes = false;
};

constexpr bool Y = true, N = false;

const DecisionCase kDecisionCases[] = {
    // auto-full-time, copying file times
    {"full copy, MLSD without any way to set times", 0, Y, Features(Y, N, N), 0, 32},
    {"full copy, MLSD and MFMT", 0, Y, Features(Y, N, Y), 0, 0, 0, Y, Y, Y, 0, Y},
    {"full copy, MLSD and MDTM", 0, Y, Features(Y, Y, N), 0, 0, 0, Y, Y, Y, 0, Y},
    {"full copy, LIST and MDTM", 0, Y, Features(N, Y, N), 0, 0, 1, N, N, Y, 0, Y},
    {"full copy, LIST, MDTM and MFMT", 0, Y, Features(N, Y, Y), 0, 0, 1, N, N, Y, 0, Y},
    {"full copy, LIST without MDTM", 0, Y, Features(N, N, Y), 0, 31},
    {"full copy, nothing", 0, Y, Features(N, N, N), 0, 31},
    // auto-full-time without copying
    {"full, MLSD only", 0, N, Features(Y, N, N), 0, 0, 0, Y, Y, Y, 0, N},
    {"full, LIST and MDTM", 0, N, Features(N, Y, N), 0, 0, 2, N, N, Y, 0, N},
    {"full, nothing", 0, N, Features(N, N, Y), 0, 31},
    // MLST without the modify fact is no MLSD source
    {"full, MLST without modify, MDTM", 0, N, Features(Y, Y, N, 1 | 2), 0, 0, 2, N, N, Y, 0, N},
    {"full copy, MLST without size, MDTM", 0, Y, Features(Y, Y, Y, 1 | 4), 0, 0, 1, N, N, Y, 0, Y},
    {"full, MLST without type, no MDTM", 0, N, Features(Y, N, Y, 2 | 4), 0, 31},
    // auto-imperfect-time: never copies
    {"imperfect copy, MLSD", 1, Y, Features(Y, N, N), 0, 0, 0, Y, Y, Y, 0, N},
    {"imperfect, MLSD", 1, N, Features(Y, Y, Y), 0, 0, 0, Y, Y, Y, 0, N},
    {"imperfect copy, LIST and MDTM", 1, Y, Features(N, Y, Y), 0, 0, 3, N, N, Y, 0, N},
    {"imperfect, LIST and MDTM", 1, N, Features(N, Y, N), 0, 0, 3, N, N, Y, 0, N},
    {"imperfect, nothing", 1, Y, Features(N, N, Y), 0, 31},
    // fixed zone: never copies, never refuses
    {"fixed +120 copy, nothing", 2, Y, Features(N, N, N), 120, 0, 3, N, Y, N, 120, N},
    {"fixed -300, MDTM", 2, N, Features(N, Y, N), -300, 0, 3, N, Y, Y, -300, N},
    {"fixed 0, MLSD", 2, Y, Features(Y, N, N), 0, 0, 3, N, Y, Y, 0, N},
    {"fixed beyond the range is clamped", 2, N, Features(N, N, N), 900, 0, 3, N, Y, N, 840, N},
    {"fixed +13:00 (Tonga) is kept", 2, N, Features(N, Y, N), 780, 0, 3, N, Y, Y, 780, N},
    {"fixed +14:00 (Kiribati) is kept", 2, N, Features(N, N, N), 840, 0, 3, N, Y, N, 840, N},
    // a mode outside 0..2 leaves the initial values
    {"unknown mode", 3, Y, Features(Y, Y, Y), 60, 0, 3, N, N, N, 0, N},
};

TEST(TimeHandlingTest, DecisionTable)
{
    for (const DecisionCase &c : kDecisionCases) {
        SCOPED_TRACE(c.name);
        const TimeHandling result = DecideTimeHandling(
            c.features, static_cast<TimeZoneDetection>(c.mode), c.copy, c.fixedZone);
        if (c.taskError != 0) {
            EXPECT_TRUE(result.refused);
            EXPECT_EQ(result.taskError, c.taskError);
            continue;
        }
        EXPECT_FALSE(result.refused);
        EXPECT_EQ(result.timeSource, c.source);
        EXPECT_EQ(result.zoneAuto, c.zoneAuto);
        EXPECT_EQ(result.zoneKnown, c.zoneKnown);
        EXPECT_EQ(result.zoneDetectable, c.zoneDetectable);
        EXPECT_EQ(result.zoneOffset, c.offset);
        EXPECT_EQ(result.copyFileTimes, c.copyFileTimes);
    }
}

// The time a server reports for a file right after storing it, against the moment of the
// upload: whole quarter hours off (a server answering on its local clock, with a little skew)
// and a clock minutes off are found; a time within the upload give or take a minute, or beyond
// any zone, is not.
TEST(TimeHandlingTest, ServerClockDifferenceAfterAnUpload)
{
    constexpr FileTime kMinute = kFileTimeUnitsPerMinute;
    const FileTime started = 13300000000ull * kFileTimeUnitsPerSecond;
    const FileTime ended = started + 3 * kMinute; // a long upload
    const struct
    {
        const char *name;
        int64_t reportedMinutes; // after ended
        int32_t correction;
        int32_t difference;
    } cases[] = {
        {"at the end", 0, 0, 0},
        {"during the upload", -2, 0, 0},
        {"a little skew", 1, 0, 0},
        {"a clock three minutes ahead", 3, 0, 3},
        {"a clock seven minutes ahead", 7, 0, 7},
        {"a clock five minutes behind", -5, 0, -5},
        {"three hours ahead", 180, 0, 180},
        {"three hours ahead, a minute of skew", 181, 0, 180},
        {"five hours behind", -300, 0, -300},
        {"half an hour ahead (India)", 330, 0, 330},
        {"fourteen hours ahead", 840, 0, 840},
        {"ahead, undone by the correction", 180, -180, 0},
        {"ahead, the correction too small", 180, -120, 60},
        {"eight minutes past the hour: a clock, not a zone", 68, 0, 68},
        {"ahead by minutes, the correction takes them", 7, -7, 0},
        {"beyond any zone", 900, 0, 0},
    };
    for (const auto &c : cases) {
        const FileTime reported = static_cast<FileTime>(static_cast<int64_t>(ended) +
                                                        c.reportedMinutes * int64_t(kMinute));
        EXPECT_EQ(ServerClockDifferenceMinutes(started, ended, reported, c.correction),
                  c.difference)
            << c.name;
    }
}

// A server that answers MDTM is checked after an upload, unless times are copied or its zone is
// fixed; an MLSD server too, since its clock may be off.
TEST(TimeHandlingTest, WhichServersAreCheckedAfterAnUpload)
{
    const struct
    {
        const char *name;
        bool mdtm;
        int32_t source;
        bool zoneKnown, zoneAuto, copy;
        bool checked;
    } cases[] = {
        {"LIST and MDTM, zone not yet found", true, kTimeSourceListDateMdtm, N, N, N, Y},
        {"LIST and MDTM, zone found", true, kTimeSourceListOnly, Y, Y, N, Y},
        {"times copied", true, kTimeSourceListMdtm, N, N, Y, N},
        {"fixed zone", true, kTimeSourceListOnly, Y, N, N, N},
        {"MLSD", true, kTimeSourceMlsd, Y, Y, N, Y},
        {"MLSD without MDTM", false, kTimeSourceMlsd, Y, Y, N, N},
        {"no MDTM", false, kTimeSourceListOnly, Y, N, N, N},
    };
    for (const auto &c : cases) {
        ServerTimeInfo info;
        info.serverInfo.features.mdtm = c.mdtm;
        info.timeSource = c.source;
        info.zoneKnown = c.zoneKnown;
        info.zoneAuto = c.zoneAuto;
        info.copyFileTimes = c.copy;
        EXPECT_EQ(ChecksServerClockAfterUpload(info), c.checked) << c.name;
    }
}

TEST(TimeHandlingTest, ClampOffsetMinutes)
{
    const struct
    {
        int64_t minutes;
        int32_t clamped;
    } zones[] = {{0, 0},       {120, 120},    {-720, -720},     {720, 720},
                 {780, 780},   {840, 840},    {841, 840},       {900, 840},
                 {-721, -720}, {-5000, -720}, {INT64_MAX, 840}, {INT64_MIN, -720}},
      corrections[] = {{-720, -720}, {780, 780}, {-840, -840}, {-841, -840}, {INT64_MAX, 840}};
    // Zones reach UTC+14:00 and no further west than UTC-12:00; a correction undoes a server
    // clock fourteen hours either way.
    for (const auto &c : zones)
        EXPECT_EQ(ClampOffsetMinutes(c.minutes), c.clamped) << c.minutes;
    for (const auto &c : corrections)
        EXPECT_EQ(ClampCorrectionMinutes(c.minutes), c.clamped) << c.minutes;
}

TEST(TimeHandlingTest, ProbeDifferenceCountsWholeMinutes)
{
    // Listed 10:05 on the server's clock, MDTM 08:05:37 UTC: two hours east.
    EXPECT_EQ(ProbeDifferenceMinutes(At(2024, 1, 15, 10, 5), At(2024, 1, 15, 8, 5, 37)), 120);
    // Seconds on both sides do not make a minute.
    EXPECT_EQ(ProbeDifferenceMinutes(At(2024, 1, 15, 8, 5, 59), At(2024, 1, 15, 8, 5, 0)), 0);
    // West of UTC, across a day boundary.
    EXPECT_EQ(ProbeDifferenceMinutes(At(2024, 1, 14, 19, 30), At(2024, 1, 15, 0, 30, 12)), -300);
}

std::shared_ptr<ServerFileNode> File(const std::shared_ptr<ServerDirectoryNode> &directory,
                                     const std::string &name, int32_t precision,
                                     FileTime listingTime = 0, FileTime exactTime = 0)
{
    std::shared_ptr<ServerFileNode> file = AddFile(directory, name);
    file->timePrecision = precision;
    file->listingTime = listingTime;
    file->exactTime = exactTime;
    return file;
}

TEST(TimeHandlingTest, ProbeFileIsTheFirstTimedFileDepthFirst)
{
    auto root = MakeServerDirectoryNode();
    File(root, "date-only", 2);
    auto a = AddSubdirectory(root, "a");
    auto aa = AddSubdirectory(a, "aa");
    File(a, "a-date-only", 2);
    File(aa, "aa-minutes", 1);
    File(aa, "aa-seconds", 0);
    auto b = AddSubdirectory(root, "b");
    File(b, "b-seconds", 0);

    // The root has only a date-only file: the first subdirectory's subtree comes before b.
    std::shared_ptr<ServerFileNode> probe = FindZoneProbeFile(*root);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->name, "aa-minutes");

    // A timed file of the directory itself wins over everything below it.
    File(root, "root-seconds", 0);
    EXPECT_EQ(FindZoneProbeFile(*root)->name, "root-seconds");

    std::vector<std::string> order;
    ForEachZoneProbeCandidate(*root, [&](const std::shared_ptr<ServerFileNode> &file) {
        order.push_back(file->name);
        return false;
    });
    EXPECT_EQ(order,
              (std::vector<std::string>{"root-seconds", "aa-minutes", "aa-seconds", "b-seconds"}));

    auto onlyDates = MakeServerDirectoryNode();
    File(AddSubdirectory(onlyDates, "x"), "d", 2);
    EXPECT_FALSE(FindZoneProbeFile(*onlyDates));
    EXPECT_FALSE(FindZoneProbeFile(*MakeServerDirectoryNode()));
}

TEST(TimeHandlingTest, ProbeCandidatesStopWhereTheVisitSaysSo)
{
    auto root = MakeServerDirectoryNode();
    for (const char *name : {"1", "2", "3"})
        File(root, name, 1);
    int visits = 0;
    EXPECT_TRUE(ForEachZoneProbeCandidate(*root, [&](const std::shared_ptr<ServerFileNode> &file) {
        ++visits;
        return file->name == "2";
    }));
    EXPECT_EQ(visits, 2);
}

TEST(TimeHandlingTest, EffectiveTimesTakeExactTimesOrShiftedListingTimes)
{
    auto root = MakeServerDirectoryNode();
    // Exact from MLSD or MDTM: the zone does not apply to it.
    auto exact = File(root, "exact", 0, At(2024, 1, 15, 10, 5), At(2024, 1, 15, 8, 5, 37));
    // Only a LIST time on the server's clock (+120): 14:00 there is 12:00 UTC.
    auto listed = File(root, "listed", 1, At(2024, 1, 15, 14, 0));
    auto deep =
        File(AddSubdirectory(AddSubdirectory(root, "a"), "b"), "deep", 2, At(2024, 1, 15, 0, 0));

    ApplyEffectiveTimes(*root, 120, 0);
    EXPECT_EQ(exact->effectiveTime, At(2024, 1, 15, 8, 5, 37));
    EXPECT_EQ(listed->effectiveTime, At(2024, 1, 15, 12, 0));
    EXPECT_EQ(deep->effectiveTime, At(2024, 1, 14, 22, 0));

    // A correction of -30 moves every effective time back, exact times included.
    ApplyEffectiveTimes(*root, 120, -30);
    EXPECT_EQ(exact->effectiveTime, At(2024, 1, 15, 7, 35, 37));
    EXPECT_EQ(listed->effectiveTime, At(2024, 1, 15, 11, 30));
    EXPECT_EQ(deep->effectiveTime, At(2024, 1, 14, 21, 30));

    // West of UTC the listing time moves forward; the inputs are left as they were.
    ApplyEffectiveTimes(*root, -300, 15);
    EXPECT_EQ(listed->effectiveTime, At(2024, 1, 15, 19, 15));
    EXPECT_EQ(listed->listingTime, At(2024, 1, 15, 14, 0));
    EXPECT_EQ(exact->exactTime, At(2024, 1, 15, 8, 5, 37));
}

TEST(TimeHandlingTest, EffectiveTimesWalkADeepTree)
{
    // Deeper than a recursive walk would like under the sanitizers.
    auto root = MakeServerDirectoryNode();
    std::shared_ptr<ServerDirectoryNode> directory = root;
    for (int i = 0; i < 20000; ++i)
        directory = AddSubdirectory(directory, "d");
    auto file = File(directory, "f", 1, At(2024, 1, 15, 10, 0));
    ApplyEffectiveTimes(*root, 60, 0);
    EXPECT_EQ(file->effectiveTime, At(2024, 1, 15, 9, 0));
    EXPECT_EQ(FindZoneProbeFile(*root), file);
    // Release the chain from the bottom, so that the destructors do not recurse either.
    while (root->subdirectories.size() == 1) {
        std::shared_ptr<ServerDirectoryNode> next = root->subdirectories.front();
        root->subdirectories.clear();
        root = next;
    }
}

class RecordingListener : public ServerTimeInfoListener
{
public:
    void OnServerTimeInfoChanged() override
    {
        seen.push_back({info->zoneAuto, info->zoneKnown, info->zoneOffset});
    }
    struct Seen
    {
        bool zoneAuto, zoneKnown;
        int32_t offset;
        bool operator==(const Seen &) const = default;
    };
    const ServerTimeInfo *info = nullptr;
    std::vector<Seen> seen;
};

TEST(TimeHandlingTest, DetectedZoneIsToldOnceAndWhole)
{
    std::shared_ptr<ServerTimeInfo> info = MakeServerTimeInfo();
    EXPECT_EQ(info->timeSource, kTimeSourceListOnly);
    EXPECT_FALSE(info->zoneKnown);
    RecordingListener listener;
    listener.info = info.get();
    info->listener = &listener;
    info->SetDetectedZone(-180);
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0], (RecordingListener::Seen{true, true, -180}));
}

} // namespace
} // namespace mirsand

#include "engine/server/ServerTime.h"

#include "engine/project/Project.h"

#include <algorithm>
#include <utility>

namespace mirsand {

namespace {

enum class Cell : uint8_t
{
    Any, // blank: not tested
    Yes,
    No,
};

bool Matches(Cell cell, bool value)
{
    return cell == Cell::Any || (cell == Cell::Yes) == value;
}

constexpr uint32_t kAccepted = UINT32_MAX;

// One row of the decision: the conditions, then the result. zoneDetectable is not a column: in
// every accepted row it is "MLSD-ready or MDTM" (the auto rows all need one of them).
struct TimeHandlingRow
{
    TimeZoneDetection timeZoneMode;
    Cell copyFileTime;
    Cell mlsdReady;
    Cell mdtm;
    Cell mfmt;
    uint32_t taskError; // kAccepted, or the error that refuses the project's choice
    int32_t timeSource;
    bool zoneAuto;
    bool zoneKnown;
    bool fixedZone; // the offset is the project's time zone (else 0)
    bool copyFileTimes;
};

constexpr TimeZoneDetection kAutoFullTime = TimeZoneDetection::AutoFullTime;
constexpr TimeZoneDetection kAutoImperfectTime = TimeZoneDetection::AutoImperfectTime;
constexpr TimeZoneDetection kFixedZone = TimeZoneDetection::Fixed;
constexpr uint32_t kZoneNotDetected = 31, kCopyNotSupported = 32;

// First matching row wins. Copying file times needs a way to set them (MFMT or the
// two-argument MDTM, which servers that list MDTM understand) and exact times to compare.
constexpr TimeHandlingRow kTimeHandlingTable[] = {
    // mode, copy, MLSD-ready, MDTM, MFMT -> error, source, auto, known, fixed, copy
    {kAutoFullTime, Cell::Yes, Cell::Yes, Cell::No, Cell::No, kCopyNotSupported, 0, false, false,
     false, false},
    {kAutoFullTime, Cell::Yes, Cell::Yes, Cell::Any, Cell::Any, kAccepted, kTimeSourceMlsd, true,
     true, false, true},
    {kAutoFullTime, Cell::Yes, Cell::No, Cell::Yes, Cell::Any, kAccepted, kTimeSourceListMdtm,
     false, false, false, true},
    {kAutoFullTime, Cell::Yes, Cell::No, Cell::No, Cell::Any, kZoneNotDetected, 0, false, false,
     false, false},
    {kAutoFullTime, Cell::No, Cell::Yes, Cell::Any, Cell::Any, kAccepted, kTimeSourceMlsd, true,
     true, false, false},
    {kAutoFullTime, Cell::No, Cell::No, Cell::Yes, Cell::Any, kAccepted, kTimeSourceListDateMdtm,
     false, false, false, false},
    {kAutoFullTime, Cell::No, Cell::No, Cell::No, Cell::Any, kZoneNotDetected, 0, false, false,
     false, false},
    {kAutoImperfectTime, Cell::Any, Cell::Yes, Cell::Any, Cell::Any, kAccepted, kTimeSourceMlsd,
     true, true, false, false},
    {kAutoImperfectTime, Cell::Any, Cell::No, Cell::Yes, Cell::Any, kAccepted, kTimeSourceListOnly,
     false, false, false, false},
    {kAutoImperfectTime, Cell::Any, Cell::No, Cell::No, Cell::Any, kZoneNotDetected, 0, false,
     false, false, false},
    {kFixedZone, Cell::Any, Cell::Any, Cell::Any, Cell::Any, kAccepted, kTimeSourceListOnly, false,
     true, true, false},
};

constexpr uint32_t kMlsdFactsNeeded = 1 | 2 | 4; // type, size, modify

constexpr int64_t kUnitsPerMinute = static_cast<int64_t>(kFileTimeUnitsPerMinute);

} // namespace

TimeHandling DecideTimeHandling(const ServerFeatures &features, TimeZoneDetection timeZoneMode,
                                bool copyFileTime, int32_t fixedZoneMinutes)
{
    const bool mlsdReady =
        features.mlst && (features.mlstFacts & kMlsdFactsNeeded) == kMlsdFactsNeeded;
    TimeHandling result;
    for (const TimeHandlingRow &row : kTimeHandlingTable) {
        if (row.timeZoneMode != timeZoneMode || !Matches(row.copyFileTime, copyFileTime) ||
            !Matches(row.mlsdReady, mlsdReady) || !Matches(row.mdtm, features.mdtm) ||
            !Matches(row.mfmt, features.mfmt))
            continue;
        if (row.taskError != kAccepted) {
            result.refused = true;
            result.taskError = row.taskError;
            return result;
        }
        result.timeSource = row.timeSource;
        result.zoneAuto = row.zoneAuto;
        result.zoneKnown = row.zoneKnown;
        result.zoneOffset = row.fixedZone ? ClampOffsetMinutes(fixedZoneMinutes) : 0;
        result.zoneDetectable = mlsdReady || features.mdtm;
        result.copyFileTimes = row.copyFileTimes;
        return result;
    }
    return result;
}

int32_t ClampOffsetMinutes(int64_t minutes)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(minutes, kMinTimeZoneMinutes, kMaxTimeZoneMinutes));
}

int32_t ClampCorrectionMinutes(int64_t minutes)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(minutes, kMinTimeCorrectionMinutes, kMaxTimeCorrectionMinutes));
}

int64_t ProbeDifferenceMinutes(FileTime listingTime, FileTime exactTime)
{
    return static_cast<int64_t>(listingTime / kFileTimeUnitsPerMinute) -
           static_cast<int64_t>(exactTime / kFileTimeUnitsPerMinute);
}

bool ChecksServerClockAfterUpload(const ServerTimeInfo &info)
{
    const bool fixedZone = info.zoneKnown && !info.zoneAuto;
    return info.serverInfo.features.mdtm && !info.copyFileTimes && !fixedZone;
}

int32_t ServerClockDifferenceMinutes(FileTime uploadStarted, FileTime uploadEnded,
                                     FileTime reportedTime, int32_t correctionMinutes)
{
    constexpr int64_t kZoneSkew = 2 * kUnitsPerMinute;
    constexpr int64_t kQuarterHour = 15 * kUnitsPerMinute;
    const int64_t seen = static_cast<int64_t>(reportedTime) + correctionMinutes * kUnitsPerMinute;
    const int64_t started = static_cast<int64_t>(uploadStarted);
    const int64_t ended = static_cast<int64_t>(uploadEnded);
    if (seen >= started - kServerClockTolerance && seen <= ended + kServerClockTolerance)
        return 0;
    // How far the time lies from the end of the upload, when the server wrote the file's last
    // byte.
    const int64_t off = seen - ended;
    const auto nearest = [off](int64_t unit) {
        return (off + (off < 0 ? -unit : unit) / 2) / unit;
    };
    // Within a couple of minutes of whole quarter hours: a zone (MDTM on the server's local
    // clock) with some skew besides. Otherwise the server's clock is off by that many minutes.
    const int64_t quarters = nearest(kQuarterHour);
    const int64_t rest = off - quarters * kQuarterHour;
    const int64_t minutes = quarters != 0 && rest <= kZoneSkew && rest >= -kZoneSkew
                                ? quarters * 15
                                : nearest(kUnitsPerMinute);
    if (minutes > kMaxTimeZoneMinutes || minutes < -kMaxTimeZoneMinutes)
        return 0; // no clock or zone is that far off: a time set by something else
    return static_cast<int32_t>(minutes);
}

ServerClockFinding FindServerClockChange(const ServerTimeInfo &info, int32_t differenceBefore,
                                         int32_t projectCorrection)
{
    ServerClockFinding finding;
    finding.minutes = info.clockDifference - differenceBefore;
    finding.correction = ClampCorrectionMinutes(int64_t{projectCorrection} - info.clockDifference);
    return finding;
}

bool ForEachZoneProbeCandidate(
    const ServerDirectoryNode &directory,
    const std::function<bool(const std::shared_ptr<ServerFileNode> &)> &visit)
{
    // Depth first without recursion: a server tree can be deeper than the stack is willing to go.
    struct Level
    {
        const ServerDirectoryNode *directory;
        size_t nextSubdirectory;
    };
    auto visitFiles = [&](const ServerDirectoryNode &node) {
        for (const std::shared_ptr<ServerFileNode> &file : node.files) {
            if (file->timePrecision <= 1 && visit(file))
                return true;
        }
        return false;
    };
    if (visitFiles(directory))
        return true;
    std::vector<Level> path{{&directory, 0}};
    while (!path.empty()) {
        Level &level = path.back();
        if (level.nextSubdirectory == level.directory->subdirectories.size()) {
            path.pop_back();
            continue;
        }
        const ServerDirectoryNode &child =
            *level.directory->subdirectories[level.nextSubdirectory++];
        if (visitFiles(child))
            return true;
        path.push_back({&child, 0});
    }
    return false;
}

std::shared_ptr<ServerFileNode> FindZoneProbeFile(const ServerDirectoryNode &directory)
{
    std::shared_ptr<ServerFileNode> probe;
    ForEachZoneProbeCandidate(directory, [&](const std::shared_ptr<ServerFileNode> &file) {
        probe = file;
        return true;
    });
    return probe;
}

void ApplyEffectiveTimes(ServerDirectoryNode &directory, int32_t offsetMinutes,
                         int32_t correctionMinutes)
{
    const int64_t correction = correctionMinutes * kUnitsPerMinute;
    const int64_t offset = offsetMinutes * kUnitsPerMinute;
    std::vector<ServerDirectoryNode *> pending{&directory};
    while (!pending.empty()) {
        ServerDirectoryNode *node = pending.back();
        pending.pop_back();
        for (const std::shared_ptr<ServerFileNode> &file : node->files) {
            const int64_t base = file->exactTime != 0
                                     ? static_cast<int64_t>(file->exactTime)
                                     : static_cast<int64_t>(file->listingTime) - offset;
            // A time before 1601 has no file time; it cannot come from a real listing.
            file->effectiveTime = static_cast<FileTime>(std::max<int64_t>(correction + base, 0));
        }
        for (const std::shared_ptr<ServerDirectoryNode> &child : node->subdirectories)
            pending.push_back(child.get());
    }
}

} // namespace mirsand

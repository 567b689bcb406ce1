#pragma once

// Server file times arrive in different qualities: MLSD gives UTC to the second, MDTM the UTC
// time of one file, LIST the server's own clock, often to the minute or the date only. This
// decides once per pool opening how times are read (CheckServerTime) and, after every listing,
// detects the server's zone from one file, asks MDTM where the listing is too coarse and
// computes every server file's effective time (ScheduleServerTimeFixups).

#include "engine/common/EngineChoices.h"
#include "engine/server/ServerTimeInfo.h"
#include "engine/trees/TreeNodes.h"
#include "ftp/ServerFeatures.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirsand {

class FTPSessionPool;
class ProgressObserver;
class TaskQueue;
struct ProjectSettings;

// What CheckServerTime decides from the server's features and the project's time settings.
struct TimeHandling
{
    bool refused = false;   // the project's choice cannot work with this server
    uint32_t taskError = 0; // when refused: 31 (zone not detectable) or 32 (copying unsupported)
    int32_t timeSource = kTimeSourceListOnly;
    bool zoneAuto = false;
    bool zoneKnown = false;
    int32_t zoneOffset = 0;
    bool zoneDetectable = false;
    bool copyFileTimes = false;
};

// The decision table by time-zone mode, the copy-file-times wish and the features; a mode of no
// row gives the initial values.
TimeHandling DecideTimeHandling(const ServerFeatures &features, TimeZoneDetection timeZoneMode,
                                bool copyFileTime, int32_t fixedZoneMinutes);

// The minutes limited to the zones that exist, -720..840 (a zone offset or a stored zone).
int32_t ClampOffsetMinutes(int64_t minutes);
// The minutes limited to -840..840 (a time correction).
int32_t ClampCorrectionMinutes(int64_t minutes);

// Listed time minus exact time in whole minutes (each truncated to its minute first): the zone
// offset a probe file shows, before clamping.
int64_t ProbeDifferenceMinutes(FileTime listingTime, FileTime exactTime);

// No zone is more than 14 hours from UTC: a probe whose listed and exact times differ by more
// than this has a bad listing time and is passed over.
inline constexpr int64_t kMaxProbeDifferenceMinutes = 14 * 60;

// Whether the time a server reports for a file right after storing it can show that its times
// are off: read through MLSD, MDTM or LIST (with MDTM to find the zone), not copied from the
// local files (then the server keeps what it is told) and no fixed zone (the user's choice).
bool ChecksServerClockAfterUpload(const ServerTimeInfo &info);

// How far the time a server reports for a file it has just stored may lie outside the upload
// (clock skew, and the time its reply took) before its clock counts as off: a same-size edit
// made within that time after an upload would look older than the server's copy.
inline constexpr int64_t kServerClockTolerance = int64_t(kFileTimeUnitsPerMinute);

// The moment of an upload (from its start to its final reply) against the exact time the server
// then reports for the file, with the correction added as for every server time: the minutes by
// which that time is off (whole quarter hours when it is within a couple of minutes of them, a
// server answering on its local clock), or 0 when it lies within the upload give or take
// kServerClockTolerance, or is off by more than any zone.
int32_t ServerClockDifferenceMinutes(FileTime uploadStarted, FileTime uploadEnded,
                                     FileTime reportedTime, int32_t correctionMinutes);

// What a run tells the user after its uploads found the server's times off: the minutes found by
// this run (0: nothing new) and the "timeCorrection" that undoes every difference found so far
// on the pool. The console and the windowed program say the same.
struct ServerClockFinding
{
    int32_t minutes = 0;
    int32_t correction = 0;
};
ServerClockFinding FindServerClockChange(const ServerTimeInfo &info, int32_t differenceBefore,
                                         int32_t projectCorrection);

// The first file, in list order, whose listing time has seconds or minutes; when the directory
// holds none, the first that its subdirectories yield (in order, depth first); else null.
std::shared_ptr<ServerFileNode> FindZoneProbeFile(const ServerDirectoryNode &directory);

// Every file FindZoneProbeFile could choose, in the same order, until visit returns true.
// Returns whether a visit returned true.
bool ForEachZoneProbeCandidate(
    const ServerDirectoryNode &directory,
    const std::function<bool(const std::shared_ptr<ServerFileNode> &)> &visit);

// For every file of the subtree: effectiveTime = correction + (exactTime when known, else
// listingTime - offset), in minutes as 100 ns units.
void ApplyEffectiveTimes(ServerDirectoryNode &directory, int32_t offsetMinutes,
                         int32_t correctionMinutes);

// How server times are read, decided from what the opened pool learned of the server
// (OpenSessionPool, PoolOpening.h) and from the project's time settings. Throws TaskFTPException
// 31 or 32 when the project's choice cannot work with this server; the pool stays open.
std::shared_ptr<ServerTimeInfo> CheckServerTime(const FTPSessionPool &pool,
                                                const ProjectSettings &settings);

// After a listing of the start directories: detects the zone when it is not known yet, fetches
// the exact times still missing, and sets every effective time. Throws TaskFTPException.
void ScheduleServerTimeFixups(const std::shared_ptr<FTPSessionPool> &pool, ServerTimeInfo &info,
                              const std::string &serverRoot,
                              const std::vector<std::shared_ptr<ServerDirectoryNode>> &directories,
                              ProgressObserver *observer);

// Queues FileTimeTasks for every directory of the subtree that holds files without an exact
// time. slotCount: the connections the queue can use, so the queries of one large directory
// can be shared among them.
void PushFileTimeTasks(ProgressObserver *observer, TaskQueue &queue, const std::string &serverRoot,
                       const std::shared_ptr<ServerDirectoryNode> &directory, size_t slotCount);

} // namespace mirsand

#pragma once

// How server file times are read and how the server's clock relates to UTC, decided once each
// time the session pool opens (CheckServerTime) and completed by the first listing that can
// detect the server's zone (ScheduleServerTimeFixups). The windowed program keeps one record
// per opened pool and shows it; the console keeps one per run.

#include "ftp/ServerInfo.h"

#include <cstdint>
#include <memory>

namespace mirsand {

// How server times are read: which listing command, and for which files MDTM is asked.
enum TimeSource : int32_t
{
    kTimeSourceMlsd = 0,         // MLSD; its times are exact; MDTM for files not to the second
    kTimeSourceListMdtm = 1,     // LIST; MDTM for every file not listed to the second
    kTimeSourceListDateMdtm = 2, // LIST; MDTM only for files listed with the date alone
    kTimeSourceListOnly = 3,     // LIST; never MDTM
};

// Told after every change of a ServerTimeInfo, on the thread that changed it.
class ServerTimeInfoListener
{
public:
    virtual ~ServerTimeInfoListener() = default;
    virtual void OnServerTimeInfoChanged() = 0;
};

struct ServerTimeInfo
{
    ServerTimeInfoListener *listener = nullptr; // not owned, may be null
    ServerInfo serverInfo;                      // copy of the pool's SYST text and features
    int32_t timeSource = kTimeSourceListOnly;
    bool secure = false;    // the pool's sessions use TLS
    bool zoneAuto = false;  // the zone offset was found (MLSD or detection), not fixed
    bool zoneKnown = false; // false: the next listing detects it
    int32_t zoneOffset = 0; // server listing time minus UTC, minutes, -720..840
    // The server offers what automatic zone handling needs: MLST with the facts type, size and
    // modify, or MDTM.
    bool zoneDetectable = false;
    int32_t timeCorrection = 0; // minutes added to every effective time
    bool copyFileTimes = false; // file times are copied to the server and compared exactly
    // Minutes by which the server reported the time of a file it had just stored off the moment
    // it stored it (an upload checked it): a server whose MDTM answers on its local clock. It is
    // already taken into timeCorrection. 0: none found.
    int32_t clockDifference = 0;

    // Stores a zone offset found by detection and tells the listener once: a listener never
    // sees the zone known with the old offset.
    void SetDetectedZone(int32_t offsetMinutes);
    // Takes a difference found after an upload into the correction and tells the listener.
    void TakeClockDifference(int32_t minutes);
    void NotifyChanged() const;
};

std::shared_ptr<ServerTimeInfo> MakeServerTimeInfo();

} // namespace mirsand

/*
 * Changes a time record, then tells its listener, if there is one, once for each change.
 */
#include "engine/server/ServerTimeInfo.h"

namespace mirsand {

void ServerTimeInfo::SetDetectedZone(int32_t offsetMinutes)
{
    zoneAuto = true;
    zoneKnown = true;
    zoneOffset = offsetMinutes;
    NotifyChanged();
}

void ServerTimeInfo::TakeClockDifference(int32_t minutes)
{
    clockDifference += minutes;
    // A difference of +60 adds 60 to clockDifference and takes 60 from the correction.
    timeCorrection -= minutes;
    NotifyChanged();
}

void ServerTimeInfo::NotifyChanged() const
{
    if (listener)
        listener->OnServerTimeInfoChanged();
}

std::shared_ptr<ServerTimeInfo> MakeServerTimeInfo()
{
    return std::make_shared<ServerTimeInfo>();
}

} // namespace mirsand

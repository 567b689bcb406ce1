#pragma once

// The engine's own choices that a project stores as words (KeywordTables.h); the numbers are
// those of the tables. The connection's choices are the FTP client's (ftp/ConnectionChoices.h).

#include <cstdint>

namespace mirsand {

// How the server's time zone is found (ServerTime.h).
enum class TimeZoneDetection : uint32_t
{
    AutoFullTime = 0,      // from MLSD or MDTM; exact times where the server can give them
    AutoImperfectTime = 1, // the same, but minute or date precision is accepted as it is
    Fixed = 2,             // the project's own zone offset
};

// The sync mode of a directory or file (SyncProperties.h).
enum class SyncMode : uint32_t
{
    Inherit = 0, // no mode of its own: the parent's effective mode applies
    Full = 1,    // upload new and changed, create missing directories, delete server-only items
    Merge = 2,   // upload new and changed, create missing directories, never delete
    NoSync = 3,  // change nothing on the server
};

} // namespace mirsand

#include "engine/tasks/TaskErrorTable.h"

#include <array>
#include <stdexcept>

namespace mirsand {

namespace {

// Connection-level problems (0..18) and whole-run problems (29..32) show no path; problems
// with one server item (19..24) show its server path; local file problems (25..28) the local
// path.
constexpr std::array<TaskErrorEntry, kTaskErrorCount> kTaskErrors{{
    {false, false, "Stopped by user"},
    {false, false, "Internal error"},
    {false, false, "Windows sockets error"},
    {false, false, "The FTP-server host is not found"},
    {false, false, "The proxy server host is not found"},
    {false, false, "FTP-server connection error"},
    {false, false, "Proxy server connection error"},
    {false, false, "The FTP-server does not answer"},
    {false, false, "The proxy server does not answer"},
    {false, false, "The connection has been broken"},
    {false, false, "FTP-server compatibility problem"},
    {false, false, "FTP-server user name is incorrect"},
    {false, false, "FTP-server user name or password is incorrect"},
    {false, false, "Proxy server failure"},
    {false, false, "Proxy server compatibility problem"},
    {false, false, "Proxy server authentication error"},
    {false, false, "Proxy server user name or password is incorrect"},
    {false, false, "Secure connection is not supported"},
    {false, false, "Secure connection error"},
    {true, false, "Directory is not accessed"},
    {true, false, "File is not accessed"},
    {true, false, "File time setting is not supported or file is not accessed"},
    {true, false, "File name not allowed"},
    {true, false, "Insufficient storage space in the FTP-server"},
    {true, false, "Directory list parsing error"},
    {false, true, "Local file read error"},
    {false, true, "Local file write error"},
    {false, true, "Local file download size error"},
    {false, true, "Create local directory error"},
    {false, false, "The root directory is not accessed"},
    {false, false, "The FTP-server content has been changed by another application"},
    {false, false, "The time zone is not autodetected"},
    {false, false, "The \"Copy file times\" option is not supported by the FTP-server"},
}};

// Index: session error code. Task codes 28..32 have no session code: the engine raises them.
constexpr std::array<uint32_t, kSessionErrorCodeCount> kSessionToTask{{
    1,                                  // 0 internal error
    0,  0,                              // 1, 2 stopped
    2,  2,                              // 3, 4 socket library
    3,                                  // 5 server host not found
    4,                                  // 6 proxy host not found
    5,  5,                              // 7, 8 server control/data connect
    6,                                  // 9 proxy connect
    7,  7,                              // 10, 11 server answer/data time-out
    8,                                  // 12 proxy time-out
    9,  9,  9,                          // 13, 14, 15 broken connections
    10, 10, 10, 10, 10,                 // 16..20 answer format, compatibility
    11, 12, 13, 14, 15, 16, 17, 18,     // 21..28
    19, 20, 21, 22, 23,                 // 29..33 server item problems
    24, 24, 24, 24, 24, 24, 24, 24, 24, // 34..42 listing parse errors
    10,                                 // 43 time value parse error
    25, 26, 27,                         // 44..46 local files
}};

// The text shown for a code that no table row holds: the standard library's own words for a
// missing map key, which is what such a look-up has always reported.
[[noreturn]] void ThrowMissingKey()
{
    throw std::out_of_range("invalid unordered_map<K, T> key");
}

} // namespace

const TaskErrorEntry &TaskErrorTable(uint32_t taskCode)
{
    if (taskCode >= kTaskErrors.size())
        ThrowMissingKey();
    return kTaskErrors[taskCode];
}

std::string LookupTaskError(uint32_t taskCode)
{
    return TaskErrorTable(taskCode).message;
}

uint32_t SessionToTaskError(SessionErrorCode sessionCode)
{
    if (sessionCode < 0 || sessionCode >= kSessionErrorCodeCount)
        ThrowMissingKey();
    return kSessionToTask[static_cast<size_t>(sessionCode)];
}

} // namespace mirsand

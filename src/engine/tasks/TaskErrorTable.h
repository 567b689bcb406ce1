#pragma once

// The user-level error codes of tasks and their texts, and the fold of the FTP client's 47
// session codes into them. Both tables are constant data, read from any thread.

#include "ftp/FTPException.h"

#include <cstdint>
#include <string>

namespace mirsand {

enum TaskErrorCode : uint32_t
{
    kTaskErrorStoppedByUser = 0,
    kTaskErrorInternal = 1,
    kTaskErrorSockets = 2,
    kTaskErrorServerHostNotFound = 3,
    kTaskErrorProxyHostNotFound = 4,
    kTaskErrorServerConnection = 5,
    kTaskErrorProxyConnection = 6,
    kTaskErrorServerNoAnswer = 7,
    kTaskErrorProxyNoAnswer = 8,
    kTaskErrorConnectionBroken = 9,
    kTaskErrorServerCompatibility = 10,
    kTaskErrorUserName = 11,
    kTaskErrorUserNameOrPassword = 12,
    kTaskErrorProxyFailure = 13,
    kTaskErrorProxyCompatibility = 14,
    kTaskErrorProxyAuthentication = 15,
    kTaskErrorProxyUserNameOrPassword = 16,
    kTaskErrorSecureConnectionNotSupported = 17,
    kTaskErrorSecureConnection = 18,
    kTaskErrorDirectoryNotAccessed = 19,
    kTaskErrorFileNotAccessed = 20,
    kTaskErrorFileTimeNotSet = 21,
    kTaskErrorFileNameNotAllowed = 22,
    kTaskErrorInsufficientStorage = 23,
    kTaskErrorListParsing = 24,
    kTaskErrorLocalFileRead = 25,
    kTaskErrorLocalFileWrite = 26,
    kTaskErrorLocalFileDownloadSize = 27,
    kTaskErrorCreateLocalDirectory = 28,
    kTaskErrorRootDirectoryNotAccessed = 29,
    kTaskErrorServerContentChanged = 30,
    kTaskErrorTimeZoneNotDetected = 31,
    kTaskErrorCopyFileTimesNotSupported = 32,
};

inline constexpr uint32_t kTaskErrorCount = 33;
inline constexpr SessionErrorCode kSessionErrorCodeCount = 47;

struct TaskErrorEntry
{
    bool keepServerDetail; // item problems on the server show the server path
    bool keepLocalDetail;  // local file problems show the local path
    const char *message;
};

// The entry of a task error code; a code outside 0..32 throws std::out_of_range.
const TaskErrorEntry &TaskErrorTable(uint32_t taskCode);

// The message of a task error code, as shown to the user.
std::string LookupTaskError(uint32_t taskCode);

// The task error code of a session error code (0..46); others throw std::out_of_range.
uint32_t SessionToTaskError(SessionErrorCode sessionCode);

} // namespace mirsand

#pragma once

// The user-level error codes of tasks and their texts, and the fold of the FTP client's 47
// session codes into them. Both tables are constant data, read from any thread.

#include <cstdint>
#include <string>

namespace mirsand {

enum TaskErrorCode : uint32_t
{
    TaskErrorStoppedByUser = 0,
    TaskErrorInternal = 1,
    TaskErrorSockets = 2,
    TaskErrorServerHostNotFound = 3,
    TaskErrorProxyHostNotFound = 4,
    TaskErrorServerConnection = 5,
    TaskErrorProxyConnection = 6,
    TaskErrorServerNoAnswer = 7,
    TaskErrorProxyNoAnswer = 8,
    TaskErrorConnectionBroken = 9,
    TaskErrorServerCompatibility = 10,
    TaskErrorUserName = 11,
    TaskErrorUserNameOrPassword = 12,
    TaskErrorProxyFailure = 13,
    TaskErrorProxyCompatibility = 14,
    TaskErrorProxyAuthentication = 15,
    TaskErrorProxyUserNameOrPassword = 16,
    TaskErrorSecureConnectionNotSupported = 17,
    TaskErrorSecureConnection = 18,
    TaskErrorDirectoryNotAccessed = 19,
    TaskErrorFileNotAccessed = 20,
    TaskErrorFileTimeNotSet = 21,
    TaskErrorFileNameNotAllowed = 22,
    TaskErrorInsufficientStorage = 23,
    TaskErrorListParsing = 24,
    TaskErrorLocalFileRead = 25,
    TaskErrorLocalFileWrite = 26,
    TaskErrorLocalFileDownloadSize = 27,
    TaskErrorCreateLocalDirectory = 28,
    TaskErrorRootDirectoryNotAccessed = 29,
    TaskErrorServerContentChanged = 30,
    TaskErrorTimeZoneNotDetected = 31,
    TaskErrorCopyFileTimesNotSupported = 32,
};

inline constexpr uint32_t kTaskErrorCount = 33;
inline constexpr int32_t kSessionErrorCodeCount = 47;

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
uint32_t SessionToTaskError(int32_t sessionCode);

} // namespace mirsand

#pragma once

// Session codes 0..46: their log texts and what each failure means for the caller (may the
// pooled connection try again; has the control connection been given up).

#include "ftp/FTPException.h"

#include <map>
#include <string>

namespace mirsand {

// The codes the FTP client raises by name; every other one is only read from the table.
enum SessionError : SessionErrorCode
{
    kSessionInternalError = 0,
    kSessionStopped = 1,
    kSessionStoppedNoAnswer = 2,
    kSessionSocketsInitError = 3,
    kSessionSocketsUnknownError = 4,
    kSessionHostNotFound = 5,
    kSessionProxyHostNotFound = 6,
    kSessionControlConnectionError = 7,
    kSessionDataConnectionError = 8,
    kSessionProxyConnectionError = 9,
    kSessionAnswerTimeout = 10,
    kSessionDataConnectionTimeout = 11,
    kSessionProxyAnswerTimeout = 12,
    kSessionControlConnectionBroken = 13,
    kSessionDataConnectionBroken = 14,
    kSessionProxyConnectionBroken = 15,
    kSessionAnswerLengthError = 16,
    kSessionAnswerCountError = 17,
    kSessionCommandNotImplemented = 18,
    kSessionServiceNotAvailable = 19,
    kSessionCompatibilityProblem = 20,
    kSessionUserNameIncorrect = 21,
    kSessionPasswordIncorrect = 22,
    kSessionProxyFailure = 23,
    kSessionProxyUnknownAnswer = 24,
    kSessionProxyAuthentication = 25,
    kSessionProxyUserOrPassword = 26,
    kSessionSecureNotSupported = 27,
    kSessionSecureConnectionError = 28,
    kSessionDirectoryNotAccessed = 29,
    kSessionFileNotAccessed = 30,
    kSessionFileNotAccessedOrUnsupported = 31,
    kSessionFileNameNotAllowed = 32,
    kSessionInsufficientStorage = 33,
    kSessionListParsingError = 34,
    kSessionListUndefinedItemType = 35,
    kSessionListUndefinedItemName = 36,
    kSessionListUndefinedFileSize = 37,
    kSessionListUndefinedMonth = 38,
    kSessionListUndefinedDay = 39,
    kSessionListIllegalHour = 40,
    kSessionListIllegalFileName = 41,
    kSessionListIllegalFileTime = 42,
    kSessionTimeValueParsingError = 43,
    kSessionLocalFileReadError = 44,
    kSessionLocalFileWriteError = 45,
    kSessionLocalFileDownloadSizeError = 46,
};

struct SessionErrorEntry
{
    bool reconnect = false;       // the pooled connection may connect again and retry
    bool sessionFinished = false; // the control connection has been dropped
    std::string text;             // log text, framed by "*** " and " ***"
};

// The table, built on first use (before any session thread starts: the pool touches it when it
// is made) and read-only afterwards. Look codes up with at(): an unknown code is a programming
// error and throws std::out_of_range.
const std::map<SessionErrorCode, SessionErrorEntry> &SessionErrorTable();

} // namespace mirsand

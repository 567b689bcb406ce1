/*
 * Builds, once, the map from each session code to its log text and two flags, and returns the same
 * read-only map on every call. The texts come from the row list in code order. The reconnect flag
 * follows from the code range 7 to 15, and the session-finished flag from a separate code list
 * applied after all rows exist. Data-connection codes 8, 11 and 14 get reconnect without
 * session-finished, so they allow a retry without the control connection being counted as dropped.
 */
#include "ftp/SessionErrorTable.h"

namespace mirsand {

namespace {

struct Row
{
    SessionErrorCode code;
    const char *text;
};

// In code order; the flags follow below from the code ranges, as data too.
constexpr Row kRows[] = {
    {0, "*** Internal error ***"},
    {1, "*** Connection stopped ***"},
    {2, "*** Connection stopped with no answer ***"},
    {3, "*** Windows sockets init error ***"},
    {4, "*** Windows sockets unknown error ***"},
    {5, "*** The FTP-server host was not found ***"},
    {6, "*** The proxy server host was not found ***"},
    {7, "*** FTP-server control connection error ***"},
    {8, "*** FTP-server data connection error ***"},
    {9, "*** Proxy server connection error ***"},
    {10, "*** FTP-server answer timeout ***"},
    {11, "*** FTP-server data connection timeout ***"},
    {12, "*** Proxy server answer timeout ***"},
    {13, "*** The control connection has been broken ***"},
    {14, "*** The data connection has been broken ***"},
    {15, "*** The proxy server connection has been broke ***"},
    {16, "*** FTP-server answer length error ***"},
    {17, "*** FTP-server answer string count error ***"},
    {18, "*** Command not implemented ***"},
    {19, "*** Service is not available, closing control connection ***"},
    {20, "*** Compatibility problem ***"},
    {21, "*** FTP-server user name is incorrect ***"},
    {22, "*** FTP-server user name or password is incorrect ***"},
    {23, "*** Proxy server failure ***"},
    {24, "*** Proxy server unknown server answer ***"},
    {25, "*** Proxy server authentication ***"},
    {26, "*** Proxy server user name or password is incorrect ***"},
    {27, "*** Secure connection not supported ***"},
    {28, "*** Secure connection error ***"},
    {29, "*** Directory is not accessed ***"},
    {30, "*** File is not accessed ***"},
    {31, "*** File is not accessed or the command is not supported ***"},
    {32, "*** File name is not allowed ***"},
    {33, "*** Insufficient storage space ***"},
    {34, "*** Directory list parsing error ***"},
    {35, "*** List parsing error: undefined item type ***"},
    {36, "*** List parsing error: undefined item name ***"},
    {37, "*** List parsing error: undefined file size ***"},
    {38, "*** List parsing error: undefined month ***"},
    {39, "*** List parsing error: undefined day ***"},
    {40, "*** List parsing error: illegal hour ***"},
    {41, "*** List parsing error: illegal file name ***"},
    {42, "*** List parsing error: illegal file time ***"},
    {43, "*** Time value parsing error ***"},
    {44, "*** Local file read error ***"},
    {45, "*** Local file write error ***"},
    {46, "*** Local file download size error ***"},
};

// Connection failures, time-outs and broken connections: worth a fresh connection and a retry.
constexpr SessionErrorCode kReconnectFirst = 7;
// Inclusive: codes 7 through 15, nine codes in all.
constexpr SessionErrorCode kReconnectLast = 15;

// Failures after which the control connection cannot be trusted any more.
constexpr SessionErrorCode kSessionFinishedCodes[] = {0,  2,  3,  4,  5,  6,  7,  9,  10, 12, 13,
                                                      15, 16, 17, 19, 23, 24, 25, 26, 27, 28};

std::map<SessionErrorCode, SessionErrorEntry> BuildTable()
{
    std::map<SessionErrorCode, SessionErrorEntry> table;
    for (const Row &row : kRows) {
        SessionErrorEntry entry;
        // Code 11 gives true here; codes 6 and 16 give false.
        entry.reconnect = row.code >= kReconnectFirst && row.code <= kReconnectLast;
        entry.text = row.text;
        // emplace keeps the first entry for a code, so a repeated row code would not replace its
        // text.
        table.emplace(row.code, entry);
    }
    for (SessionErrorCode code : kSessionFinishedCodes) {
        // at() throws std::out_of_range for a listed code with no row; running this loop after the
        // rows are in place means every listed code already has its entry. Code 13 ends with both
        // flags set.
        table.at(code).sessionFinished = true;
    }
    return table;
}

} // namespace

const std::map<SessionErrorCode, SessionErrorEntry> &SessionErrorTable()
{
    // A function-local static is initialized exactly once even when several threads make the first
    // call, and the returned reference stays valid for the program's lifetime.
    static const std::map<SessionErrorCode, SessionErrorEntry> table = BuildTable();
    return table;
}

} // namespace mirsand

#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "ftp/SessionErrorTable.h"
#include "support/WhatOf.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace mirsand {
namespace {

TEST(TaskErrorTable, WalkEveryCode)
{
    struct Row
    {
        bool server;
        bool local;
        const char *message;
    };
    // The user-visible texts, one row per code 0..32.
    const Row rows[] = {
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
    };
    ASSERT_EQ(std::size(rows), kTaskErrorCount);
    for (uint32_t code = 0; code < kTaskErrorCount; ++code) {
        SCOPED_TRACE(code);
        const TaskErrorEntry &entry = TaskErrorTable(code);
        EXPECT_EQ(entry.keepServerDetail, rows[code].server);
        EXPECT_EQ(entry.keepLocalDetail, rows[code].local);
        EXPECT_STREQ(entry.message, rows[code].message);
        EXPECT_EQ(LookupTaskError(code), rows[code].message);

        // The detail rule: the server path, the local path, or nothing.
        TaskFTPException e(code, "/srv/a.txt", "/home/u/a.txt");
        EXPECT_EQ(e.code, code);
        EXPECT_EQ(e.detail, rows[code].server  ? "/srv/a.txt"
                            : rows[code].local ? "/home/u/a.txt"
                                               : "");
    }
    EXPECT_THROW(TaskErrorTable(kTaskErrorCount), std::out_of_range);
    EXPECT_THROW(LookupTaskError(0xFFFFFFFFu), std::out_of_range);
    EXPECT_THROW(TaskFTPException(33), std::out_of_range);
}

TEST(TaskErrorTable, SessionCodesFoldIntoTaskCodes)
{
    // Index: session code 0..46; value: its task code.
    const uint32_t expected[] = {
        1,                                  // internal error
        0,  0,                              // stopped
        2,  2,                              // socket library
        3,  4,                              // host, proxy host not found
        5,  5,  6,                          // connection errors
        7,  7,  8,                          // time-outs
        9,  9,  9,                          // broken connections
        10, 10, 10, 10, 10,                 // answer format, compatibility
        11, 12, 13, 14, 15, 16, 17,         // 21..27
        18, 19, 20, 21, 22, 23,             // 28..33
        24, 24, 24, 24, 24, 24, 24, 24, 24, // listing parse errors
        10,                                 // time value
        25, 26, 27,                         // local files
    };
    ASSERT_EQ(std::size(expected), static_cast<size_t>(kSessionErrorCodeCount));
    ASSERT_EQ(SessionErrorTable().size(), std::size(expected)); // every session code is folded
    for (SessionErrorCode session = 0; session < kSessionErrorCodeCount; ++session) {
        SCOPED_TRACE(session);
        EXPECT_EQ(SessionToTaskError(session), expected[session]);
    }
    EXPECT_THROW(SessionToTaskError(-1), std::out_of_range);
    EXPECT_THROW(SessionToTaskError(kSessionErrorCodeCount), std::out_of_range);
}

TEST(TaskErrorTable, DetailFollowsTheFoldedCode)
{
    struct Case
    {
        SessionErrorCode session;
        uint32_t task;
        const char *detail;
    };
    const Case cases[] = {
        {44, 25, "/home/u/a.txt"}, // unreadable local file: the local path, not the server one
        {29, 19, "/srv/a.txt"},    // failed RMD: the server path
        {1, 0, ""},                // stop during a transfer: no path
        {2, 0, ""},
        {38, 24, "/srv/a.txt"}, // any listing parse failure
        {43, 10, ""},           // bad time value
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.session);
        TaskFTPException e =
            TaskFTPException::FromSessionError(c.session, "/srv/a.txt", "/home/u/a.txt");
        EXPECT_EQ(e.code, c.task);
        EXPECT_EQ(e.detail, c.detail);
    }
    EXPECT_THROW(TaskFTPException::FromSessionError(47, "", ""), std::out_of_range);
}

// The session failure's cause goes along whatever detail the folded code keeps.
TEST(TaskErrorTable, CauseGoesAlong)
{
    struct Case
    {
        FTPException failure;
        uint32_t task;
        const char *detail;
    };
    const Case cases[] = {
        {FTPException(30, "550 Permission denied."), 20, "/srv/a.txt"},
        {FTPException(28, "certificate has expired"), 18, ""},
        {FTPException(44), 25, "/home/u/a.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failure.Code());
        const TaskFTPException e =
            TaskFTPException::FromSessionError(c.failure, "/srv/a.txt", "/home/u/a.txt");
        EXPECT_EQ(e.code, c.task);
        EXPECT_EQ(e.detail, c.detail);
        EXPECT_EQ(e.cause, c.failure.Cause());
    }
}

TEST(TaskErrorTable, LocalMessageKinds)
{
    struct Case
    {
        TaskLocalMessageException e;
        const char *message;
        const char *path;
    };
    const Case cases[] = {
        {TaskLocalStopRequestException(), "Loading canceled by user", ""},
        {TaskLocalNoAccessDirectoryException("/d"), "No access directory", "/d"},
        {TaskLocalCreateDirectoryException("/c"), "Create directory error", "/c"},
        {TaskLocalRenameDirectoryException("/rd"), "Rename directory error", "/rd"},
        {TaskLocalRenameFileException("/rf"), "Rename file error", "/rf"},
        {TaskLocalDeleteDirectoryException("/dd"), "Delete directory error", "/dd"},
        {TaskLocalDeleteFileException("/df"), "Delete file error", "/df"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.e.message, c.message);
        EXPECT_EQ(c.e.path, c.path);
    }
    // Every kind is caught as the family's base.
    EXPECT_THROW(throw TaskLocalDeleteFileException("/x"), TaskException);
    EXPECT_THROW(throw TaskFTPException(0), TaskException);
}

// What each of the family says of itself, to whatever catches a std::exception: the table text,
// the detail and the cause; the message and the path. A cause set after the exception was made
// is in it, and a code no table holds still says something.
TEST(TaskErrors, WhatTheFamilySays)
{
    TaskFTPException internal(kTaskErrorInternal);
    internal.cause = "vector too long";
    TaskFTPException unknown(kTaskErrorInternal);
    unknown.code = 77;
    const FTPException refused(30, "550 Permission denied");
    const std::pair<std::function<void()>, const char *> cases[] = {
        {test::Throwing(TaskFTPException(kTaskErrorStoppedByUser)), "Stopped by user"},
        {test::Throwing(TaskFTPException::FromSessionError(refused, "/site/a.txt", "/home/a.txt")),
         "File is not accessed: /site/a.txt, 550 Permission denied"},
        {test::Throwing(TaskFTPException::FromSessionError(44, "/site/a.txt", "/home/a.txt")),
         "Local file read error: /home/a.txt"},
        {test::Throwing(internal), "Internal error: vector too long"},
        {test::Throwing(unknown), "task error 77"},
        {test::Throwing(TaskLocalDeleteFileException("/home/a.txt")),
         "Delete file error: /home/a.txt"},
        {test::Throwing(TaskLocalStopRequestException()), "Loading canceled by user"},
        {test::Throwing(TaskException()), "task failure"},
    };
    for (const auto &[raise, text] : cases)
        EXPECT_EQ(test::WhatOf(raise), text);
}

// An internal error's cause: what the exception that escaped says about itself.
TEST(TaskErrors, CurrentExceptionText)
{
    const auto textOf = [](auto &&raise) {
        try {
            raise();
        } catch (...) {
            return CurrentExceptionText();
        }
        return std::string("nothing thrown");
    };
    EXPECT_EQ(textOf([] { throw std::runtime_error("vector too long"); }), "vector too long");
    EXPECT_EQ(textOf([] { throw std::bad_alloc(); }), std::bad_alloc().what());
    EXPECT_EQ(textOf([] { throw 42; }), "unknown exception");
    // The task family's text is not taken for an internal cause.
    EXPECT_EQ(textOf([] { throw TaskFTPException(0); }), "unknown exception");
}

// Nor is the text of the program's other families: each is a std::exception, but its text is for
// the handlers meant for it.
TEST(TaskErrors, CurrentExceptionTextLeavesTheProgramsFamiliesOut)
{
    const auto textOf = [](const std::function<void()> &raise) {
        try {
            raise();
        } catch (...) {
            return CurrentExceptionText();
        }
        return std::string("nothing thrown");
    };
    EXPECT_EQ(textOf([] { throw FTPException(30, "550 Permission denied"); }), "unknown exception");
    EXPECT_EQ(textOf([] { throw TaskLocalDeleteFileException("/x"); }), "unknown exception");
}

} // namespace
} // namespace mirsand

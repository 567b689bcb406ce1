/*
 * Pins the session error table and the text an FTPException reports. One test checks the table's
 * shape: 47 entries for codes 0 to 46, each text framed by "*** " and " ***", no two alike, and
 * lookups rejected on both sides of that range. Another lists every row with both flags, so any
 * edit to the table must be matched there. The last two check what() and how Google Test reports
 * it.
 */
#include "ftp/SessionErrorTable.h"
#include "ftp/FTPException.h"
#include "support/WhatOf.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <set>

using namespace mirsand;

namespace {

TEST(SessionErrorTableTest, EveryCodeHasOneFramedEntry)
{
    const auto &table = SessionErrorTable();
    ASSERT_EQ(table.size(), 47u);
    std::set<std::string> texts;
    for (SessionErrorCode code = 0; code <= 46; ++code) {
        const SessionErrorEntry &entry = table.at(code);
        // rfind starting at position 0 can only match at the start, so this is a prefix test; the
        // next line compares the last four characters as the suffix.
        EXPECT_EQ(entry.text.rfind("*** ", 0), 0u) << code;
        EXPECT_EQ(entry.text.substr(entry.text.size() - 4), " ***") << code;
        texts.insert(entry.text);
    }
    // The set keeps one copy of each text, so a size below 47 means two codes share a text.
    EXPECT_EQ(texts.size(), 47u) << "two codes share a text";
    // One past the last code and a negative code both throw std::out_of_range.
    EXPECT_THROW(table.at(47), std::out_of_range);
    EXPECT_THROW(table.at(-1), std::out_of_range);
}

TEST(SessionErrorTableTest, FlagsAndTextsOfEachCode)
{
    struct Case
    {
        SessionErrorCode code;
        bool reconnect;
        bool finished;
        const char *text;
    };
    // The whole table, flags included; a change to any row is a change to this list.
    const Case cases[] = {
        {0, false, true, "*** Internal error ***"},
        {1, false, false, "*** Connection stopped ***"},
        {2, false, true, "*** Connection stopped with no answer ***"},
        {3, false, true, "*** Windows sockets init error ***"},
        {4, false, true, "*** Windows sockets unknown error ***"},
        {5, false, true, "*** The FTP-server host was not found ***"},
        {6, false, true, "*** The proxy server host was not found ***"},
        {7, true, true, "*** FTP-server control connection error ***"},
        {8, true, false, "*** FTP-server data connection error ***"},
        {9, true, true, "*** Proxy server connection error ***"},
        {10, true, true, "*** FTP-server answer timeout ***"},
        {11, true, false, "*** FTP-server data connection timeout ***"},
        {12, true, true, "*** Proxy server answer timeout ***"},
        {13, true, true, "*** The control connection has been broken ***"},
        {14, true, false, "*** The data connection has been broken ***"},
        {15, true, true, "*** The proxy server connection has been broke ***"},
        {16, false, true, "*** FTP-server answer length error ***"},
        {17, false, true, "*** FTP-server answer string count error ***"},
        {18, false, false, "*** Command not implemented ***"},
        {19, false, true, "*** Service is not available, closing control connection ***"},
        {20, false, false, "*** Compatibility problem ***"},
        {21, false, false, "*** FTP-server user name is incorrect ***"},
        {22, false, false, "*** FTP-server user name or password is incorrect ***"},
        {23, false, true, "*** Proxy server failure ***"},
        {24, false, true, "*** Proxy server unknown server answer ***"},
        {25, false, true, "*** Proxy server authentication ***"},
        {26, false, true, "*** Proxy server user name or password is incorrect ***"},
        {27, false, true, "*** Secure connection not supported ***"},
        {28, false, true, "*** Secure connection error ***"},
        {29, false, false, "*** Directory is not accessed ***"},
        {30, false, false, "*** File is not accessed ***"},
        {31, false, false, "*** File is not accessed or the command is not supported ***"},
        {32, false, false, "*** File name is not allowed ***"},
        {33, false, false, "*** Insufficient storage space ***"},
        {34, false, false, "*** Directory list parsing error ***"},
        {35, false, false, "*** List parsing error: undefined item type ***"},
        {36, false, false, "*** List parsing error: undefined item name ***"},
        {37, false, false, "*** List parsing error: undefined file size ***"},
        {38, false, false, "*** List parsing error: undefined month ***"},
        {39, false, false, "*** List parsing error: undefined day ***"},
        {40, false, false, "*** List parsing error: illegal hour ***"},
        {41, false, false, "*** List parsing error: illegal file name ***"},
        {42, false, false, "*** List parsing error: illegal file time ***"},
        {43, false, false, "*** Time value parsing error ***"},
        {44, false, false, "*** Local file read error ***"},
        {45, false, false, "*** Local file write error ***"},
        {46, false, false, "*** Local file download size error ***"},
    };
    // Reading the rows: reconnect is set only for codes 7 to 15, the connection, timeout and
    // broken-link failures. Among those, the data-connection codes 8, 11 and 14 leave the session
    // unfinished, while the control and proxy codes finish it. Code 1, a stop, neither reconnects
    // nor finishes, while code 2, a stop with no answer, finishes.
    for (const Case &c : cases) {
        const SessionErrorEntry &entry = SessionErrorTable().at(c.code);
        EXPECT_EQ(entry.reconnect, c.reconnect) << c.code;
        EXPECT_EQ(entry.sessionFinished, c.finished) << c.code;
        EXPECT_EQ(entry.text, c.text) << c.code;
    }
}

// What an FTPException says of itself, to whatever catches a std::exception: its code's text,
// then the cause when there is one.
TEST(SessionErrorTableTest, FTPExceptionSaysItsCodeAndCause)
{
    // With a cause, what() is the code's text, then ": " and the cause; without one it is the text
    // alone. A code outside the table, such as 99, falls back to "session error" and the number
    // before the cause.
    const std::pair<FTPException, const char *> cases[] = {
        {FTPException(29, "550 Permission denied"),
         "*** Directory is not accessed ***: 550 Permission denied"},
        {FTPException(28, "certificate has expired"),
         "*** Secure connection error ***: certificate has expired"},
        {FTPException(10), "*** FTP-server answer timeout ***"},
        // A code no table holds still says something, and what() never throws.
        {FTPException(99, "oops"), "session error 99: oops"},
    };
    for (const auto &[failure, text] : cases)
        EXPECT_EQ(test::WhatOf(test::Throwing(failure)), text);
}

// A failing test that meets an FTPException says why, as it says for any std::exception.
TEST(SessionErrorTableTest, FTPExceptionThroughATestIsReportedWithItsText)
{
    // EXPECT_NONFATAL_FAILURE passes only if the inner EXPECT_NO_THROW fails with a message
    // containing this substring. Google Test prints what() only for exceptions derived from
    // std::exception, so this shows FTPException is one and that its text reaches the report.
    EXPECT_NONFATAL_FAILURE(EXPECT_NO_THROW(throw FTPException(30, "550 No such file")),
                            "with description \"*** File is not accessed ***: 550 No such file\"");
}

} // namespace

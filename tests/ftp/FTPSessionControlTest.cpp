// The control connection against the scriptable server: greetings, the reply reader and its
// limits, login, logging, stop requests and the command-line guard.

#include "SessionHarness.h"

#include "ftp/SessionErrorTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace mirsand;
using namespace mirsand::test;

namespace {

// One command and its whole reply, outside any higher-level operation.
int Exchange(FTPSession &session, const std::string &command, std::vector<std::string> *lines)
{
    // Execute returns what the lambda returns, here the code ReadReply gives. When lines is not
    // null, it receives every line of the reply.
    return session.Execute([&] {
        session.SendCommand(command, true);
        return session.ReadReply(lines, false);
    });
}

TEST(FTPSessionControlTest, Greetings)
{
    struct Case
    {
        const char *what;
        std::vector<std::string> greeting;
        bool closeAfter;
        int code; // -1: connected
    };
    const std::vector<Case> cases = {
        {"120 then 220", {"120 Service ready in a moment", "220 Ready"}, false, -1},
        {"multi-line 220", {"220-Welcome", "220-to the test", "220 Ready"}, false, -1},
        {"421", {"421 Too many users"}, true, 19},
        {"unexpected code", {"500 Go away"}, false, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PyFtpOptions options;
        options.greeting = c.greeting;
        options.closeAfterGreeting = c.closeAfter;
        PyFtpServer server = PyFtpServer::Start(options);
        SessionHarness harness(TargetOf(server));
        // Connect alone, without login, so the code reflects the greeting only.
        EXPECT_EQ(SessionHarness::CodeOf([&] { harness.session->Connect(false); }), c.code);
        // Only a good greeting leaves the session connected; both 421 and an unexpected code end
        // it.
        EXPECT_EQ(harness.session->IsConnected(), c.code == -1);
        for (const std::string &line : c.greeting) {
            EXPECT_GT(harness.log->Count(line), 0u) << line;
        }
    }
}

TEST(FTPSessionControlTest, FailedOpeningLogsTheSessionEndTwice)
{
    PyFtpOptions options;
    options.greeting = {"421 Too many users"};
    options.closeAfterGreeting = true;
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    EXPECT_EQ(SessionHarness::CodeOf([&] { harness.session->Connect(false); }), 19);
    // The order is checked exactly: the reply line, a finish, the session's reason wrapped in ***,
    // then a second finish.
    const std::vector<std::string> expected = {
        "*** New session started ***",
        "421 Too many users",
        "*** Session finished ***",
        "*** Service is not available, closing control connection ***",
        "*** Session finished ***",
    };
    EXPECT_EQ(harness.log->Texts(), expected);

    // Nobody listening: the connect fails, logged the same way with the system's reason, which
    // the failure carries as its cause.
    SessionTarget closed = TargetOf(server);
    // FreeLoopbackPort supplies a port with nothing listening, so the system refuses the connect.
    closed.port = FreeLoopbackPort();
    SessionHarness refused(closed);
    // A try block rather than CodeOf, so the cause text can be checked as well as the code.
    try {
        refused.session->Connect(false);
        // Reached only if Connect returned normally.
        ADD_FAILURE() << "connected to a closed port";
    } catch (const FTPException &failure) {
        EXPECT_EQ(failure.Code(), 7);
        EXPECT_EQ(failure.Cause(), "Connection refused");
    }
    const std::vector<std::string> refusedLog = {
        "*** New session started ***", "*** Connection refused ***",
        "*** Session finished ***",    "*** FTP-server control connection error ***",
        "*** Session finished ***",
    };
    // Same frame as the 421 case, with the system's reason in place of a reply line.
    EXPECT_EQ(refused.log->Texts(), refusedLog);
}

// Each case is a SITE reply keyed by its own argument on one server. Connect is called before
// every case, since the two limit cases end the connection.
TEST(FTPSessionControlTest, ReplyReaderAndItsLimits)
{
    struct Case
    {
        const char *what;
        std::vector<std::string> reply; // as the server sends it (each line + CR LF)
        int code;                       // reply code, or the session code thrown
        bool thrown;
        size_t lines; // lines handed back (when not thrown)
    };
    // "200 " plus 4091 bytes is 4095 bytes, the longest line accepted. The 4096 case adds one byte
    // and throws 16.
    const std::string longest = "200 " + std::string(4091, 'x'); // 4095 bytes
    std::vector<std::string> ninetyNine(99, "continued");
    ninetyNine.push_back("200 Done");
    std::vector<std::string> hundred(100, "continued");
    hundred.push_back("200 Never read");
    // A lone "200" does not end the reply, so the next line does and two are returned. A CR inside
    // a line is removed, giving "200 Ok", and a bare LF splits one sent string into two lines. Any
    // final code ends a reply even if it differs from the first one, and the returned code is the
    // final line's, here 212.
    const std::vector<Case> cases = {
        {"multi-line reply",
         {"211-First", " second begins with a blank", "211 End"},
         211,
         false,
         3},
        {"any ddd-blank line ends the reply", {"211-First", "212 Other code"}, 212, false, 2},
        {"a line too short for a code", {"200", "200 Ok"}, 200, false, 2},
        {"CR anywhere is dropped", {"2\r00 Ok"}, 200, false, 1},
        {"LF alone ends a line", {"211-a\n211 b"}, 211, false, 2},
        {"4095 bytes", {longest}, 200, false, 1},
        {"99 lines before the final one", ninetyNine, 200, false, 100},
        {"4096 bytes", {longest + "x"}, 16, true, 0},
        {"100 lines without a code", hundred, 17, true, 0},
    };
    PyFtpOptions options;
    for (size_t i = 0; i < cases.size(); ++i) {
        options.replies.push_back(
            {.command = "SITE", .argument = "case" + std::to_string(i), .reply = cases[i].reply});
    }
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        harness.session->Connect(false);
        std::vector<std::string> lines;
        // reply stays -1 when Exchange throws, and thrown is -1 when it does not.
        int reply = -1;
        const int thrown = SessionHarness::CodeOf(
            [&] { reply = Exchange(*harness.session, "SITE case" + std::to_string(i), &lines); });
        if (c.thrown) {
            EXPECT_EQ(thrown, c.code);
            // Both limits finish the session.
            EXPECT_FALSE(harness.session->IsConnected());
        } else {
            EXPECT_EQ(thrown, -1);
            EXPECT_EQ(reply, c.code);
            EXPECT_EQ(lines.size(), c.lines);
        }
    }
}

TEST(FTPSessionControlTest, RepliesArrivingTogetherAreReadOneByOne)
{
    // Two replies and the start of a third in one segment: each read takes its own reply, and
    // the rest waits for the next read.
    PyFtpOptions options;
    // The burst is one string with CR LF inside, so all three pieces go out together. 202-Third
    // opens a reply that only the NOOP rule completes.
    options.replies = {
        {.command = "SITE", .argument = "burst", .reply = {"200 First\r\n201 Second\r\n202-Third"}},
        {.command = "NOOP", .reply = {"202 Third ends"}},
    };
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.session->Connect(false);
    FTPSession &session = *harness.session;
    // The SITE read stops after the first reply, leaving 201 and the 202 opening line unread.
    EXPECT_EQ(Exchange(session, "SITE burst", nullptr), 200);
    // No command is sent here: this read takes the second reply already received.
    EXPECT_EQ(session.Execute([&] { return session.ReadReply(nullptr, false); }), 201);
    std::vector<std::string> lines;
    EXPECT_EQ(Exchange(session, "NOOP", &lines), 202);
    const std::vector<std::string> expected = {"202-Third", "202 Third ends"};
    // The NOOP read returns the held 202-Third line together with the 202 line the NOOP rule sent.
    EXPECT_EQ(lines, expected);
}

TEST(FTPSessionControlTest, EveryReplyLineIsLogged)
{
    PyFtpOptions options;
    options.replies = {{.command = "SITE", .reply = {"214-One", "  two", "214 Three"}}};
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.session->Connect(false);
    Exchange(*harness.session, "SITE HELP", nullptr);
    const auto lines = harness.log->Texts();
    // The last four log entries are the command and its three reply lines. The continuation line
    // keeps its two leading blanks.
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    const std::vector<std::string> expected = {"SITE HELP", "214-One", "  two", "214 Three"};
    EXPECT_EQ(tail, expected);
}

TEST(FTPSessionControlTest, LoginReplies)
{
    struct Case
    {
        const char *what;
        std::string userReply; // empty: the real server answers
        std::string passReply;
        std::string user;
        std::string password;
        int code; // -1: logged in
    };
    // An empty user with a 500 gives 21, like a 530, while a 500 for a named user gives 20. PASS
    // behaves the same way with an empty password.
    const std::vector<Case> cases = {
        {"USER 530", "530 No such user", "", "u", "p", 21},
        {"USER 421", "421 Closing", "", "u", "p", 19},
        {"USER 500", "500 Huh", "", "u", "p", 20},
        {"USER 500 with an empty name", "500 Huh", "", "", "p", 21},
        {"USER 230 needs no password", "230 Welcome", "", "u", "p", -1},
        {"PASS 530", "331 Password", "530 Wrong", "u", "p", 22},
        {"PASS 500", "331 Password", "500 Huh", "u", "p", 20},
        {"PASS 500 with an empty password", "331 Password", "500 Huh", "u", "", 21},
        {"PASS 421", "331 Password", "421 Closing", "u", "p", 19},
    };
    // One server: each case takes the next scripted USER (and PASS) reply in turn.
    PyFtpOptions options;
    // USER rules are queued one per case with .times = 1, so case k takes the k-th. PASS rules are
    // queued only for cases with a PASS reply, so the 230 case, which sends no PASS, does not
    // shift them.
    for (const Case &c : cases) {
        options.replies.push_back({.command = "USER", .reply = {c.userReply}, .times = 1});
    }
    for (const Case &c : cases) {
        if (!c.passReply.empty()) {
            options.replies.push_back({.command = "PASS", .reply = {c.passReply}, .times = 1});
        }
    }
    PyFtpServer server = PyFtpServer::Start(options);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SessionTarget target = TargetOf(server);
        target.user = c.user;
        target.password = c.password;
        SessionHarness harness(target);
        // Connect is separate so that CodeOf measures Login alone.
        harness.session->Connect(false);
        EXPECT_EQ(SessionHarness::CodeOf([&] { harness.session->Login(); }), c.code);
        EXPECT_EQ(harness.session->IsLoggedIn(), c.code == -1);
    }
}

TEST(FTPSessionControlTest, LoginIsLoggedMasked)
{
    PyFtpServer server = PyFtpServer::Start();
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    EXPECT_TRUE(harness.session->IsLoggedIn());
    EXPECT_GT(harness.log->Count("USER ******"), 0u);
    EXPECT_GT(harness.log->Count("PASS ******"), 0u);
    // Lower-case commands are masked too.
    Exchange(*harness.session, "user someone", nullptr);
    Exchange(*harness.session, "pass " + server.Password(), nullptr);
    // Two of each: one from Login and one from the raw lower-case pair.
    EXPECT_EQ(harness.log->Count("USER ******"), 2u);
    EXPECT_EQ(harness.log->Count("PASS ******"), 2u);
    // No log line contains the real user, the password or the raw USER argument anywhere in the
    // line.
    for (const std::string &line : harness.log->Texts()) {
        EXPECT_EQ(line.find(server.Password()), std::string::npos) << line;
        EXPECT_EQ(line.find(server.User()), std::string::npos) << line;
        EXPECT_EQ(line.find("someone"), std::string::npos) << line;
    }
    // The server did get the real values.
    EXPECT_EQ(CountReceived(server, "USER " + server.User()), 1u);
    EXPECT_EQ(CountReceived(server, "PASS " + server.Password()), 1u);
}

TEST(FTPSessionControlTest, AnonymousLogin)
{
    PyFtpServer server = PyFtpServer::Start({.anonymous = true});
    SessionTarget target = TargetOf(server);
    target.user = "anonymous";
    // The test checks only that USER anonymous was sent once and that login succeeded.
    target.password = "guest@";
    SessionHarness harness(target);
    harness.ConnectAndLogin();
    EXPECT_TRUE(harness.session->IsLoggedIn());
    EXPECT_EQ(CountReceived(server, "USER anonymous"), 1u);
}

TEST(FTPSessionControlTest, StopBeforeACommandSendsNothing)
{
    PyFtpServer server = PyFtpServer::Start();
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    // The stop is set after login, so only the MKD below is affected.
    harness.stop.Set();
    EXPECT_EQ(SessionHarness::CodeOf([&] { harness.session->MakeDirectory("never"); }), 1);
    EXPECT_TRUE(harness.session->IsConnected()); // 1 does not finish the session
    // Reset clears the stop, and the next MKD runs normally on the same connection.
    harness.stop.Reset();
    harness.session->MakeDirectory("later");
    // The server never received MKD never, so the stop was checked before sending.
    EXPECT_EQ(CountReceived(server, "MKD never"), 0u);
    EXPECT_EQ(CountReceived(server, "MKD later"), 1u);
}

TEST(FTPSessionControlTest, SlowReplyEndsByStopOrTimeOut)
{
    struct Case
    {
        const char *what;
        uint32_t answerTimeout;
        bool stop; // raised 200 ms into the wait
        int code;
        const char *text;
    };
    // The reply would come after 30 s. With a time-out of a minute only the stop limit can end
    // the wait with 2 (a reply would succeed, the time-out would give 10).
    const Case cases[] = {
        {"stop", 60000, true, 2, "*** Connection stopped with no answer ***"},
        {"answer time-out", 300, false, 10, "*** FTP-server answer timeout ***"},
    };
    PyFtpOptions options;
    // Each SITE reply is delayed 30 s, far beyond both the 200 ms stop and the 300 ms time-out, so
    // neither case ever sees the reply.
    options.replies = {{.command = "SITE", .reply = {"200 Late"}, .delaySeconds = 30}};
    PyFtpServer server = PyFtpServer::Start(options);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SessionTarget target = TargetOf(server);
        target.answerTimeout = c.answerTimeout;
        SessionHarness harness(target);
        harness.session->Connect(false);
        // The thread always starts and is always joined; in the time-out case it returns at once.
        std::thread stopper([&] {
            if (c.stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                harness.stop.Set();
            }
        });
        const int code =
            SessionHarness::CodeOf([&] { Exchange(*harness.session, "SITE SLOW", nullptr); });
        // Joined before the checks, so the thread does not outlive the harness it captured by
        // reference.
        stopper.join();
        EXPECT_EQ(code, c.code);
        EXPECT_FALSE(harness.session->IsConnected()); // both finish the session
        EXPECT_EQ(harness.log->Count(c.text), 1u);
    }
}

TEST(FTPSessionControlTest, LinesWithCrLfOrNulNeverReachTheServer)
{
    PyFtpServer server = PyFtpServer::Start();
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    FTPSession &session = *harness.session;
    // The length argument keeps the NUL; without it the string would end after 'a'. Its 13 bytes
    // are 'a', NUL and "DELE victim".
    const std::string nul("a\0DELE victim", 13);
    // Each attempt hides a second command after a line break or a NUL. Every one must fail with 32
    // and leave the connection up.
    const std::vector<std::pair<const char *, std::function<void()>>> attempts = {
        {"DELE with CR LF", [&] { session.DeleteFile("x\r\nDELE victim"); }},
        {"MKD with LF", [&] { session.MakeDirectory("a\nDELE victim"); }},
        {"RMD with CR", [&] { session.RemoveDirectory("a\rDELE victim"); }},
        {"CWD with NUL", [&] { session.ChangeDirectory(nul); }},
        {"RNFR", [&] { session.RenameFrom("a\r\nDELE victim"); }},
        {"RNTO", [&] { session.RenameTo("a\r\nDELE victim"); }},
        {"MDTM", [&] { session.GetFileTime("a\nDELE victim"); }},
        {"MFMT", [&] { session.SetFileTimeMfmt(132000000000000000ull, "a\nDELE victim"); }},
        {"raw command", [&] { session.SendCommand("NOOP\r\nDELE victim", true); }},
    };
    for (const auto &[what, attempt] : attempts) {
        EXPECT_EQ(SessionHarness::CodeOf(attempt), 32) << what;
        EXPECT_TRUE(session.IsConnected()) << what;
    }
    EXPECT_GT(harness.log->Count("*** File name is not allowed ***"), 0u);
    // The session goes on, and nothing of the refused lines arrived.
    session.MakeDirectory("fine");
    // No received line contains "victim", so no part of any refused line was sent.
    for (const std::string &line : server.ReceivedCommands()) {
        EXPECT_EQ(line.find("victim"), std::string::npos) << line;
    }
    EXPECT_EQ(CountReceived(server, "MKD fine"), 1u);
}

TEST(FTPSessionControlTest, QuitOnADeadConnectionOnlyLogs)
{
    PyFtpOptions options;
    // With drop set, the server closes on QUIT without replying.
    options.replies = {{.command = "QUIT", .drop = true}};
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.session->Connect(false);
    // Disconnect runs outside CodeOf, so the test also requires that it throws nothing on the dead
    // connection.
    harness.session->Disconnect();
    EXPECT_FALSE(harness.session->IsConnected());
    const auto lines = harness.log->Texts();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "QUIT");
    EXPECT_EQ(lines[lines.size() - 2], "*** The control connection has been broken ***");
    EXPECT_EQ(lines.back(), "*** Session finished ***");
}

TEST(FTPSessionControlTest, AfterService421TheNextOperationStartsANewConnection)
{
    PyFtpOptions options;
    options.replies = {
        {.command = "CWD", .reply = {"421 Shutting down"}, .times = 1, .closeAfterReply = true}};
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    EXPECT_EQ(SessionHarness::CodeOf([&] { harness.session->ChangeDirectory("/"); }), 19);
    EXPECT_FALSE(harness.session->IsConnected());
    // Clearing the log makes front() the first entry of the new connection.
    harness.log->Clear();
    harness.ConnectAndLogin();
    harness.session->ChangeDirectory("/");
    EXPECT_EQ(harness.log->Texts().front(), "*** New session started ***");
    // The record numbers the control connections; the final CWD is on connection 2, the one opened
    // after the 421.
    const auto record = server.ReceivedCommandRecord();
    EXPECT_EQ(record.back().connection, 2);
    EXPECT_EQ(record.back().line, "CWD /");
}

TEST(FTPSessionControlTest, ParseReplyCode)
{
    // A code is returned only for three digits followed by a space, so "200 " with empty text
    // counts. A hyphen, a missing space, a leading blank or a non-digit gives -1. 999 is accepted,
    // so no range is checked.
    const std::pair<const char *, int> cases[] = {
        {"200 Ok", 200}, {"211-Features", -1}, {"200", -1},    {"200 ", 200},
        {" 200 x", -1},  {"2x0 y", -1},        {"999 z", 999}, {"", -1},
    };
    for (const auto &[line, code] : cases) {
        EXPECT_EQ(ParseReplyCode(line), code) << line;
    }
}

} // namespace

// AUTH, FEAT, CLNT, OPTS UTF8, SYST, PBSZ/PROT and OPTS MLST against the scriptable server.

#include "SessionHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mirsand;
using namespace mirsand::test;

namespace {

TEST(FTPSessionNegotiationTest, FeaturesFromTheServersReply)
{
    PyFtpOptions options;
    // The scripted FEAT reply offers these lines, among them AUTH, which the expected value below
    // leaves at its default.
    options.feat = {" UTF8",         " MLST size*;type*;modify*;perm*;",
                    " MDTM",         " CLNT",
                    " AUTH TLS;SSL", " MFMT YYYYMMDDHHMMSS"};
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.session->Connect(false);
    ServerFeatures expected;
    // Every field not set here, auth among them despite the AUTH line, must keep its default for
    // the equality to hold.
    expected.utf8 = expected.mlst = expected.mdtm = expected.clnt = true;
    // This is the same 7 that the last test passes to SetMlstFacts, which sends "OPTS MLST
    // type;size;modify;".
    expected.mlstFacts = 7;
    EXPECT_EQ(harness.session->QueryFeatures(), expected);
    // The feature line is logged exactly once, as part of the FEAT reply.
    EXPECT_EQ(harness.log->Count(" MLST size*;type*;modify*;perm*;"), 1u);
}

TEST(FTPSessionNegotiationTest, FeatAndSystRefusals)
{
    struct Case
    {
        const char *command;
        std::string reply;
        int code; // -1: no failure, empty result
    };
    // The 500 and 502 refusals give an empty result without failing. Only 421 makes the call fail,
    // with code 19.
    const Case cases[] = {
        {"FEAT", "500 Unknown command", -1}, {"FEAT", "502 Not implemented", -1},
        {"FEAT", "421 Closing", 19},         {"SYST", "500 Unknown command", -1},
        {"SYST", "421 Closing", 19},
    };
    PyFtpOptions options;
    for (const Case &c : cases) {
        // With times = 1 each scripted reply answers one command. The loop below must walk the
        // cases in this order so that each connection meets its own reply.
        options.replies.push_back({.command = c.command, .reply = {c.reply}, .times = 1});
    }
    PyFtpServer server = PyFtpServer::Start(options);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.reply);
        // Each case gets a fresh harness and connection, so a case that ends with 421 does not
        // carry over into the next one.
        SessionHarness harness(TargetOf(server));
        harness.session->Connect(false);
        // CodeOf runs the lambda and yields the failure code it raised, or -1 when nothing failed.
        const int code = SessionHarness::CodeOf([&] {
            if (std::string(c.command) == "FEAT") {
                EXPECT_EQ(harness.session->QueryFeatures(), ServerFeatures{});
            } else {
                EXPECT_EQ(harness.session->QuerySystem(), "");
            }
        });
        EXPECT_EQ(code, c.code);
    }
}

TEST(FTPSessionNegotiationTest, SystemText)
{
    PyFtpOptions options;
    // In a multi-line reply, only the text of the final line, without its code, comes back from
    // QuerySystem.
    options.replies = {{.command = "SYST", .reply = {"215-Two lines", "215 UNIX Type: L8"}}};
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.session->Connect(false);
    EXPECT_EQ(harness.session->QuerySystem(), "UNIX Type: L8");
}

TEST(FTPSessionNegotiationTest, ClientInfoOncePerConnection)
{
    PyFtpOptions options;
    // The reply code is never judged (pyftpdlib does not know CLNT at all).
    options.replies = {{.command = "CLNT", .reply = {"500 What?"}, .times = 1}};
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.session->Connect(false);
    harness.session->SendClientInfo();
    // The second call sends nothing, so the count below stays at 1.
    harness.session->SendClientInfo();
    EXPECT_EQ(CountReceived(server, "CLNT Corvame Mirsand 1.6.0 (UTF-8)"), 1u);
    harness.session->Disconnect();
    // A new connection clears the once-per-connection mark, so the next SendClientInfo sends CLNT
    // again.
    harness.session->Connect(false);
    harness.session->SendClientInfo();
    EXPECT_EQ(CountReceived(server, "CLNT Corvame Mirsand 1.6.0 (UTF-8)"), 2u);
}

TEST(FTPSessionNegotiationTest, Utf8Replies)
{
    struct Case
    {
        std::string reply;
        int code;      // -1: no failure
        bool switched; // the session speaks UTF-8 afterwards
    };
    // 200, 202 and 501 switch the session to UTF-8, while 502, 504 and 530 leave it in ANSI. Only
    // 421 makes the call fail.
    const Case cases[] = {
        {"200 Always in UTF8 mode", -1, true},
        {"202 Already on", -1, true},
        {"501 Bad argument", -1, true},
        {"502 Not implemented", -1, false},
        {"504 Unknown mode", -1, false},
        {"530 Log in first", -1, false},
        {"421 Closing", 19, false},
    };
    PyFtpOptions options;
    for (const Case &c : cases) {
        // One scripted reply per case, each used once. The cases below must connect in this same
        // order.
        options.replies.push_back(
            {.command = "OPTS", .argument = "UTF8 ON", .reply = {c.reply}, .times = 1});
    }
    PyFtpServer server = PyFtpServer::Start(options);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        SessionHarness harness(TargetOf(server));
        harness.session->Connect(false);
        EXPECT_EQ(SessionHarness::CodeOf([&] { harness.session->EnableUtf8(); }), c.code);
        EXPECT_EQ(harness.session->Encoding(), c.switched ? kEncodingUtf8 : kEncodingAnsi);
        // Whatever the outcome, the server's reply reached the log.
        EXPECT_GT(harness.log->Count(c.reply), 0u);
    }
}

TEST(FTPSessionNegotiationTest, Utf8AgainstPyftpdlibItself)
{
    // pyftpdlib answers 530 before the login and 501 after it.
    PyFtpServer server = PyFtpServer::Start();
    SessionHarness harness(TargetOf(server));
    harness.session->Connect(false);
    // Before login the server answers 530, so the encoding stays ANSI.
    harness.session->EnableUtf8();
    EXPECT_EQ(harness.session->Encoding(), kEncodingAnsi);
    harness.session->Login();
    // After login the answer is 501, which per the table above counts as switched.
    harness.session->EnableUtf8();
    EXPECT_EQ(harness.session->Encoding(), kEncodingUtf8);
    harness.session->EnableUtf8(); // once switched, nothing more is sent
    // Two OPTS were sent, one before login and one after it. The third EnableUtf8 added none.
    EXPECT_EQ(CountReceived(server, "OPTS UTF8 ON"), 2u);
    // Names now travel as UTF-8, and command lines are logged with encoding 1.
    harness.session->MakeDirectory("caf\xC3\xA9");
    EXPECT_EQ(CountReceived(server, "MKD caf\xC3\xA9"), 1u);
    // The entry before last in the log is checked, which the test takes to be the MKD command
    // line.
    EXPECT_EQ(harness.log->Lines()[harness.log->Lines().size() - 2].encoding, kEncodingUtf8);
    // A new connection starts with the start encoding again.
    harness.session->Disconnect();
    harness.session->Connect(false);
    EXPECT_EQ(harness.session->Encoding(), kEncodingAnsi);
}

TEST(FTPSessionNegotiationTest, AnsiNamesAndNamesTheCodePageCannotCarry)
{
    PyFtpServer server = PyFtpServer::Start();
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    harness.session->MakeDirectory("caf\xC3\xA9");
    // With no switch to UTF-8, the UTF-8 name given by the caller goes out converted to the ANSI
    // code page.
    EXPECT_EQ(CountReceived(server, "MKD caf\xE9"), 1u);
    // A character outside Windows-1252 would reach the server as "?": another name.
    EXPECT_EQ(SessionHarness::CodeOf([&] { harness.session->MakeDirectory("a\xE4\xB8\xAD"); }), 32);
    EXPECT_EQ(CountReceived(server, "MKD a?"), 0u);
}

TEST(FTPSessionNegotiationTest, AuthRefusedLeavesPlainText)
{
    PyFtpOptions options;
    options.tls = TlsMode::Explicit;
    // With no times limit, every AUTH is refused with 500.
    options.replies = {{.command = "AUTH", .reply = {"500 No TLS here"}}};
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.session->Connect(false);
    // A refused AUTH makes StartTls return false instead of raising a failure, and the connection
    // stays usable.
    EXPECT_FALSE(harness.session->StartTls("TLS"));
    EXPECT_FALSE(harness.session->IsTlsActive());
    harness.session->Login(); // still speaking plain text
    EXPECT_TRUE(harness.session->IsLoggedIn());
}

TEST(FTPSessionNegotiationTest, TextAfterTheAuthReplyIsRefused)
{
    // A line sent in the clear right behind 234 (by the server or anyone on the way) must not
    // be taken for the first reply under TLS: no handshake starts and the session ends.
    PyFtpOptions options;
    options.tls = TlsMode::Explicit;
    // Two lines in one scripted reply, joined by CRLF, so a second line follows the 234 in the
    // clear on the same connection.
    options.replies = {{.command = "AUTH", .reply = {"234 Go ahead\r\n230 Logged in"}}};
    PyFtpServer server = PyFtpServer::Start(options);
    SessionTarget target = TargetOf(server);
    target.answerTimeout = 2000; // a handshake with nobody would end in a time-out (10)
    SessionHarness harness(target);
    harness.session->Connect(false);
    // The stray line makes StartTls fail with 28 and drops the connection, as the next two checks
    // confirm.
    EXPECT_EQ(SessionHarness::CodeOf([&] { harness.session->StartTls("TLS"); }), 28);
    EXPECT_FALSE(harness.session->IsConnected());
    EXPECT_FALSE(harness.session->IsTlsActive());
    EXPECT_EQ(harness.log->Count("*** SSL enabled ***"), 0u);
}

TEST(FTPSessionNegotiationTest, ExplicitAndImplicitTls)
{
    for (const char *mechanism : {"TLS", "SSL"}) {
        SCOPED_TRACE(mechanism);
        // A fresh server for each mechanism keeps ReceivedCommands limited to this round, so the
        // exact list below can match.
        PyFtpServer server = PyFtpServer::Start({.tls = TlsMode::Explicit});
        SessionHarness harness(TargetOf(server));
        harness.session->Connect(false);
        EXPECT_TRUE(harness.session->StartTls(mechanism));
        EXPECT_GT(harness.log->Count("*** SSL enabled ***"), 0u);
        // A second StartTls returns true without a second AUTH, as the expected list shows.
        EXPECT_TRUE(harness.session->StartTls(mechanism)); // already on: nothing sent
        harness.session->Login();
        harness.session->SetProtectionBufferSize();
        harness.session->SetPrivateProtection();
        // Repeated PBSZ and PROT calls send nothing more. The expected list holds each of them
        // once.
        harness.session->SetProtectionBufferSize();
        harness.session->SetPrivateProtection();
        harness.session->MakeDirectory("secured");
        const auto commands = server.ReceivedCommands();
        const std::vector<std::string> expected = {"AUTH " + std::string(mechanism),
                                                   "USER " + server.User(),
                                                   "PASS " + server.Password(),
                                                   "PBSZ 0",
                                                   "PROT P",
                                                   "MKD secured"};
        EXPECT_EQ(commands, expected);
    }
    PyFtpServer implicitServer = PyFtpServer::Start({.tls = TlsMode::Implicit});
    SessionHarness harness(TargetOf(implicitServer));
    // With true the session connects with TLS from the start, so no AUTH is needed.
    harness.ConnectAndLogin(true);
    EXPECT_TRUE(harness.session->IsTlsActive());
    EXPECT_TRUE(harness.session->StartTls("TLS")); // nothing sent
    EXPECT_EQ(CountReceived(implicitServer, "AUTH TLS"), 0u);
}

TEST(FTPSessionNegotiationTest, CertificateProblemsAreSecureConnectionErrors)
{
    // All four certificate and mode combinations must fail with 28 and leave the session closed.
    for (ServerCertificate certificate :
         {ServerCertificate::Untrusted, ServerCertificate::WrongHost}) {
        for (TlsMode mode : {TlsMode::Explicit, TlsMode::Implicit}) {
            PyFtpServer server = PyFtpServer::Start({.tls = mode, .certificate = certificate});
            SessionHarness harness(TargetOf(server));
            int code = 0;
            // Explicit mode fails in StartTls after a plain connect. Implicit mode already fails
            // inside Connect(true).
            if (mode == TlsMode::Explicit) {
                harness.session->Connect(false);
                code = SessionHarness::CodeOf([&] { harness.session->StartTls("TLS"); });
            } else {
                code = SessionHarness::CodeOf([&] { harness.session->Connect(true); });
            }
            // The enum values are streamed so that a failure shows which combination broke.
            EXPECT_EQ(code, 28) << static_cast<int>(certificate) << static_cast<int>(mode);
            EXPECT_FALSE(harness.session->IsConnected());
            EXPECT_FALSE(harness.session->IsTlsActive());
            EXPECT_GT(harness.log->Count("*** Secure connection error ***"), 0u);
        }
    }
}

TEST(FTPSessionNegotiationTest, ProtectionAndMlstRepliesAndRepeats)
{
    struct Case
    {
        const char *command;
        std::string reply;
        int code;
    };
    // A 502 reply yields 18, the other refusals yield 20, and 421 yields 19.
    const Case cases[] = {
        {"PBSZ", "502 No", 18},      {"PBSZ", "500 No", 20}, {"PROT", "502 No", 18},
        {"PROT", "534 No", 20},      {"OPTS", "502 No", 18}, {"OPTS", "501 No", 20},
        {"PBSZ", "421 Closing", 19},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.reply);
        PyFtpOptions options;
        options.tls = TlsMode::Explicit;
        // The scripted reply answers only the first such command. Later ones reach the real
        // server's answer.
        options.replies = {{.command = c.command, .reply = {c.reply}, .times = 1}};
        PyFtpServer server = PyFtpServer::Start(options);
        SessionHarness harness(TargetOf(server));
        harness.session->Connect(false);
        // TLS and login come first, because PBSZ and PROT are only exchanged after them.
        harness.session->StartTls("TLS");
        harness.session->Login();
        const std::string command = c.command;
        if (command == "PROT") {
            harness.session->SetProtectionBufferSize(); // the server wants PBSZ first
        }
        auto run = [&] {
            if (command == "PBSZ") {
                harness.session->SetProtectionBufferSize();
            } else if (command == "PROT") {
                harness.session->SetPrivateProtection();
            } else {
                // The OPTS cases run through SetMlstFacts(7), which sends the OPTS MLST line
                // checked further down.
                harness.session->SetMlstFacts(7);
            }
        };
        EXPECT_EQ(SessionHarness::CodeOf(run), c.code);
        // Code 19 leaves the session disconnected, so there is nothing to retry.
        if (c.code == 19) {
            EXPECT_FALSE(harness.session->IsConnected());
            continue;
        }
        // A failed exchange leaves its flag clear: the next call sends again (the real server
        // answers this time), the one after that sends nothing.
        const size_t before = server.ReceivedCommands().size();
        run();
        run();
        const auto commands = server.ReceivedCommands();
        // Of the two further runs, exactly one command reaches the server.
        ASSERT_EQ(commands.size(), before + 1);
        // The first four characters of the last command line are the command name.
        EXPECT_EQ(commands.back().substr(0, 4), command);
        if (command == "OPTS") {
            EXPECT_EQ(commands.back(), "OPTS MLST type;size;modify;");
        }
    }
}

} // namespace

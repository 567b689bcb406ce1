// Why a session failed, in the other side's words: a failure judged from a reply carries the
// reply (a multi-line one joined into one line, a long one cut to a length a message can show),
// a refused certificate the TLS library's reason; the password never shows in a cause, and a
// failure of our own (a stop, a local file) carries none.

#include "SessionHarness.h"
#include "TransferHelpers.h"

#include "support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace mirsand;
using namespace mirsand::test;

namespace {

// The FTPException fn throws, or nothing.
std::optional<FTPException> FailureOf(const std::function<void()> &fn)
{
    // Only FTPException is caught. Any other exception leaves FailureOf and reaches the test
    // framework. A call that returns normally yields nullopt.
    try {
        fn();
    } catch (const FTPException &failure) {
        return failure;
    }
    return std::nullopt;
}

// Each case scripts one refusing reply for one command on a fresh server and runs one operation.
// It then checks both the session code and that the cause is the reply text as the session reports
// it.
TEST(FTPSessionCausesTest, RefusingRepliesAreTheCause)
{
    using Operation = std::function<void(FTPSession &)>;
    struct Case
    {
        const char *what;
        ScriptedReply rule;
        Operation operation;
        int code;
        std::string cause;
    };
    // The long case sends 612 bytes: 550, a space, 600 x and ' the end'. The expected cause keeps
    // the first 254 bytes and the last 255, with a three-byte marker between them, 512 bytes in
    // all. In the multi-line case exactly one space separates the lines, even where the
    // continuation line began with a blank.
    const std::vector<Case> cases = {
        {"DELE refused",
         {.command = "DELE", .reply = {"550 gone.txt: Permission denied."}},
         [](FTPSession &s) { s.DeleteFile("gone.txt"); },
         30,
         "550 gone.txt: Permission denied."},
        {"multi-line refusal: every line",
         {.command = "RMD", .reply = {"550-Directory not empty:", " a.txt", "550 End"}},
         [](FTPSession &s) { s.RemoveDirectory("full"); },
         29,
         "550-Directory not empty: a.txt 550 End"},
        {"a reply longer than a message shows: its beginning and its end",
         {.command = "DELE", .reply = {"550 " + std::string(600, 'x') + " the end"}},
         [](FTPSession &s) { s.DeleteFile("a.txt"); },
         30,
         "550 " + std::string(250, 'x') + "\xe2\x80\xa6" + std::string(247, 'x') + " the end"},
        {"unexpected code",
         {.command = "MKD", .reply = {"200 What?"}},
         [](FTPSession &s) { s.MakeDirectory("d"); },
         20,
         "200 What?"},
        {"MDTM time that does not parse",
         {.command = "MDTM", .reply = {"213 2024-01-19"}},
         [](FTPSession &s) { s.GetFileTime("a.txt"); },
         43,
         "213 2024-01-19"},
        {"LIST opening refused",
         {.command = "LIST", .reply = {"550 Cannot read directory"}},
         [](FTPSession &s) { s.ListDirectory(s.OpenPassiveData()); },
         29,
         "550 Cannot read directory"},
        {"STOR opening refused",
         {.command = "STOR", .reply = {"553 Name not allowed here"}},
         [](FTPSession &s) {
             // STOR needs a data connection, so the operation opens a passive one itself before
             // storing.
             MemorySource source("x");
             s.StoreFile("x.txt", source, s.OpenPassiveData());
         },
         32,
         "553 Name not allowed here"},
        {"CWD answered by 421 (the connection goes)",
         {.command = "CWD", .reply = {"421 Too many users, closing"}, .closeAfterReply = true},
         [](FTPSession &s) { s.ChangeDirectory("/elsewhere"); },
         19,
         "421 Too many users, closing"},
    };
    // Each case gets its own server and session, so a rule such as the 421 one, which closes the
    // connection, affects that case only.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PyFtpOptions options;
        options.replies.push_back(c.rule);
        PyFtpServer server = PyFtpServer::Start(options);
        SessionHarness harness(TargetOf(server));
        harness.ConnectAndLogin();
        const std::optional<FTPException> failure =
            FailureOf([&] { c.operation(*harness.session); });
        // An ASSERT inside the loop ends the whole test at the first case that does not throw.
        // This keeps the dereferences below from touching an empty optional.
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->Code(), c.code);
        EXPECT_EQ(failure->Cause(), c.cause);
    }
}

// The end reply of an upload broken off by the server names the cause, not the ABOR reply that
// follows it.
TEST(FTPSessionCausesTest, BrokenUploadNamesTheTransfersOwnReply)
{
    // The Drop fault on STOR comes with a 451 end reply. Code 30 is the same as for the DELE
    // refusal case above, and the cause is that 451 line alone.
    PyFtpOptions options;
    options.dataFaults.push_back(
        {.kind = DataFaultKind::Drop, .command = "STOR", .reply = {"451 Disk write error"}});
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    harness.session->SetBinaryType();
    // 4 * 1024 * 1024 is 4,194,304 bytes of 'u'.
    MemorySource source(std::string(4 * 1024 * 1024, 'u'));
    const std::optional<FTPException> failure = FailureOf(
        [&] { harness.session->StoreFile("big.bin", source, harness.session->OpenPassiveData()); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Code(), 30);
    EXPECT_EQ(failure->Cause(), "451 Disk write error");
}

// pure-ftpd on a full disk gives the reason first and its figures last: the cause holds both.
TEST(FTPSessionCausesTest, AMultiLineEndReplyKeepsItsReason)
{
    PyFtpOptions options;
    // 1 << 30 is 1,073,741,824, far more than the 11 bytes of 'a few bytes' that the upload sends.
    options.dataFaults.push_back(
        {.kind = DataFaultKind::Truncate,
         .command = "STOR",
         .bytes = 1 << 30,
         .reply = {"451-Error during write to file", "451-Transfer aborted",
                   "451 0.018 seconds (measured here), 265.27 Mbytes "
                   "per second"}});
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    MemorySource source("a few bytes");
    const std::optional<FTPException> failure = FailureOf([&] {
        harness.session->StoreFile("full.bin", source, harness.session->OpenPassiveData());
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Code(), 30);
    // The three 451 lines come back joined by single spaces, so the reason on the first line and
    // the figures on the last both stay in the cause. The result is well under the 512 bytes at
    // which the long reply above was cut.
    EXPECT_EQ(failure->Cause(), "451-Error during write to file 451-Transfer aborted 451 0.018 "
                                "seconds (measured here), 265.27 Mbytes per second");
}

TEST(FTPSessionCausesTest, ThePasswordNeverShowsInACause)
{
    // The scripted 530 reply quotes the password twice. Each copy becomes six asterisks, while the
    // password itself has nine characters.
    const std::string password = "s3cret-Pw";
    PyFtpOptions options;
    options.replies.push_back(
        {.command = "PASS",
         .reply = {"530 Password " + password + " is wrong (" + password + ")"}});
    PyFtpServer server = PyFtpServer::Start(options);
    SessionTarget target = TargetOf(server);
    target.password = password;
    SessionHarness harness(target);
    // Connect and Login are called apart, so only the PASS refusal runs inside FailureOf.
    harness.session->Connect(false);
    const std::optional<FTPException> failure = FailureOf([&] { harness.session->Login(); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Code(), 22);
    EXPECT_EQ(failure->Cause(), "530 Password ****** is wrong (******)");
}

TEST(FTPSessionCausesTest, OwnFailuresCarryNoCause)
{
    PyFtpServer server = PyFtpServer::Start();
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();

    // The stop is raised before the command, so the failure comes from the session itself. Its
    // cause is empty rather than any reply text.
    harness.stop.Set();
    const std::optional<FTPException> stopped =
        FailureOf([&] { harness.session->DeleteFile("a.txt"); });
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(stopped->Code(), 1);
    EXPECT_EQ(stopped->Cause(), "");
}

TEST(FTPSessionCausesTest, RefusedCertificatesSayWhy)
{
    struct Case
    {
        ServerCertificate certificate;
        std::string reason;
    };
    const Case cases[] = {
        {ServerCertificate::Expired, "certificate has expired"},
        {ServerCertificate::Untrusted, "unable to get local issuer certificate"},
        {ServerCertificate::WrongHost,
         "IP address mismatch (the certificate does not name 127.0.0.1)"},
    };
    // Each certificate fault is tried twice: with TLS started by command after a clear connect,
    // and with TLS from the first byte. Both must give code 28 with the same reason.
    for (const Case &c : cases) {
        for (TlsMode mode : {TlsMode::Explicit, TlsMode::Implicit}) {
            SCOPED_TRACE(c.reason + (mode == TlsMode::Explicit ? ", explicit" : ", implicit"));
            PyFtpServer server = PyFtpServer::Start({.tls = mode, .certificate = c.certificate});
            SessionHarness harness(TargetOf(server));
            const std::optional<FTPException> failure = FailureOf([&] {
                // In explicit mode the session connects in clear and fails inside StartTls. In
                // implicit mode it fails inside Connect(true) itself.
                if (mode == TlsMode::Explicit) {
                    harness.session->Connect(false);
                    harness.session->StartTls("TLS");
                } else {
                    harness.session->Connect(true);
                }
            });
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->Code(), 28);
            EXPECT_EQ(failure->Cause(), c.reason);
            // The log holds the reason too: no reply line there says it.
            EXPECT_EQ(harness.log->Count("*** " + c.reason + " ***"), 1u);
        }
    }
}

} // namespace

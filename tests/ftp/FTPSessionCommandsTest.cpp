// The one-reply directory and file commands: every reply mapping as a table of cases against
// the scriptable server, and the commands the session saves by remembering state.

#include "SessionHarness.h"

#include "base/FileTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <utime.h>

using namespace mirsand;
using namespace mirsand::test;

namespace {

// A fixed FileTime used by the two setters. The timed rules below format it with FormatFTPTime to
// build the argument the server must see.
const FileTime kSomeTime = 133501512000000000ull; // 2024-01-19 15:20:00 UTC

// One scripted server answers every case. Rule i matches only the argument case plus i, so each
// reply is used by its own case once. The cases run in order on one session, which reconnects
// after a 421.
TEST(FTPSessionCommandsTest, ReplyMappings)
{
    using Operation = std::function<void(FTPSession &, const std::string &)>;
    struct Case
    {
        const char *command; // verb as the server sees it
        std::string reply;
        Operation operation; // gets the case's own argument
        int code;            // -1: success
    };
    const Operation cwd = [](FTPSession &s, const std::string &a) { s.ChangeDirectory(a); };
    const Operation mkd = [](FTPSession &s, const std::string &a) { s.MakeDirectory(a); };
    const Operation rmd = [](FTPSession &s, const std::string &a) { s.RemoveDirectory(a); };
    const Operation dele = [](FTPSession &s, const std::string &a) { s.DeleteFile(a); };
    const Operation rnfr = [](FTPSession &s, const std::string &a) { s.RenameFrom(a); };
    const Operation rnto = [](FTPSession &s, const std::string &a) { s.RenameTo(a); };
    const Operation mdtm = [](FTPSession &s, const std::string &a) { s.GetFileTime(a); };
    const Operation mdtmSet = [](FTPSession &s, const std::string &a) {
        s.SetFileTimeMdtm(kSomeTime, a);
    };
    const Operation mfmt = [](FTPSession &s, const std::string &a) {
        s.SetFileTimeMfmt(kSomeTime, a);
    };
    // The mapping depends on the command as well as the code. 553 gives 29 for CWD and RMD, 32 for
    // MKD and RNTO, 30 for DELE, MDTM reading and MFMT, and 31 for the MDTM setter. 450 gives 30
    // for DELE and RNTO but 20 for MKD and RNFR, and RNFR maps even 550 to 20. Reading MDTM
    // accepts fourteen digits with or without a dotted fraction. It gives 43 for a trailing blank,
    // for thirteen digits, or for a date that does not exist.
    const std::vector<Case> cases = {
        {"CWD", "250 Ok", cwd, -1},
        {"CWD", "550 No such directory", cwd, 29},
        {"CWD", "553 Not allowed", cwd, 29},
        {"CWD", "502 Not implemented", cwd, 18},
        {"CWD", "500 Huh", cwd, 20},
        {"CWD", "257 Wrong success code", cwd, 20},
        {"MKD", "257 \"x\" created", mkd, -1},
        {"MKD", "250 Ok", mkd, -1},
        {"MKD", "550 Exists", mkd, 29},
        // A refusal of the name itself: 553, or a 550 whose reason (after the name the server
        // repeats) says so, as proftpd, pure-ftpd and pyftpdlib word it.
        {"MKD", "553 Not allowed", mkd, 32},
        {"MKD", "550 *: Invalid directory name", mkd, 32},
        {"MKD", "550 Can't create directory: File name too long", mkd, 32},
        {"MKD", "550 File name too long.", mkd, 32},
        {"MKD", "550 The filename, directory name, or volume label syntax is incorrect.", mkd, 32},
        {"MKD", "550 invalid directory name: Permission denied", mkd, 29},
        {"MKD", "502 Not implemented", mkd, 18},
        {"MKD", "450 Busy", mkd, 20},
        {"RMD", "250 Ok", rmd, -1},
        {"RMD", "550 Not empty", rmd, 29},
        {"RMD", "553 Not allowed", rmd, 29},
        {"RMD", "502 Not implemented", rmd, 18},
        {"RMD", "257 Wrong success code", rmd, 20},
        {"DELE", "250 Ok", dele, -1},
        {"DELE", "450 Busy", dele, 30},
        {"DELE", "550 No such file", dele, 30},
        {"DELE", "553 Not allowed", dele, 30},
        {"DELE", "502 Not implemented", dele, 18},
        {"DELE", "200 Wrong success code", dele, 20},
        {"RNFR", "350 Ready", rnfr, -1},
        {"RNFR", "550 No such file", rnfr, 20},
        {"RNFR", "450 Busy", rnfr, 20},
        {"RNFR", "502 Not implemented", rnfr, 18},
        {"RNTO", "250 Ok", rnto, -1},
        {"RNTO", "450 Busy", rnto, 30},
        {"RNTO", "550 No", rnto, 30},
        {"RNTO", "553 Bad name", rnto, 32},
        {"RNTO", "550 new.txt: Prohibited file name", rnto, 32},
        {"RNTO", "550 Rename not allowed", rnto, 30},
        {"RNTO", "502 Not implemented", rnto, 18},
        {"MDTM", "213 20240119152000", mdtm, -1},
        {"MDTM", "213 20240119152000.123", mdtm, -1},
        {"MDTM", "213 20240119152000 ", mdtm, 43},
        {"MDTM", "213 2024011915200", mdtm, 43},
        {"MDTM", "213 20240230152000", mdtm, 43},
        {"MDTM", "550 No such file", mdtm, 30},
        {"MDTM", "553 Not allowed", mdtm, 30},
        {"MDTM", "502 Not implemented", mdtm, 18},
        {"MDTM", "500 Huh", mdtm, 20},
        {"MDTM", "213 Ok", mdtmSet, -1},
        {"MDTM", "550 No", mdtmSet, 31},
        {"MDTM", "553 No", mdtmSet, 31},
        {"MDTM", "502 Not implemented", mdtmSet, 18},
        {"MFMT", "213 Modify=20240119152000; x", mfmt, -1},
        {"MFMT", "550 No", mfmt, 30},
        {"MFMT", "553 No", mfmt, 30},
        {"MFMT", "502 Not implemented", mfmt, 18},
        {"MFMT", "500 Huh", mfmt, 20},
        {"DELE", "421 Closing", dele, 19},
        {"MKD", "421 Closing", mkd, 19},
    };
    // Each case has an argument of its own, so one server scripts them all.
    PyFtpOptions options;
    // Rule arguments are built to match what each operation sends: the case number, with the
    // formatted time and a space in front of it for the two setters.
    for (size_t i = 0; i < cases.size(); ++i) {
        // target_type compares the type_info of the stored callables. Each lambda has its own
        // closure type, so this is true only for rows built from mdtmSet or mfmt. It is false for
        // mdtm, even though mdtm also sends MDTM.
        const bool timed = cases[i].operation.target_type() == mdtmSet.target_type() ||
                           cases[i].operation.target_type() == mfmt.target_type();
        // With .times = 1 each rule retires after one answer, so a row never reuses another row's
        // reply.
        ScriptedReply rule{.command = cases[i].command, .reply = {cases[i].reply}, .times = 1};
        // For i = 5, a plain command gets "case5", while a setter row gets the formatted time, a
        // space, then "case5". This is the time-then-name order that the MFMT check further down
        // confirms.
        rule.argument = (timed ? FormatFTPTime(kSomeTime) + " " : "") + "case" + std::to_string(i);
        options.replies.push_back(rule);
    }
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(std::string(c.command) + " answered " + c.reply);
        // Only a 421 row leaves the session disconnected. The row after it, here the second 421
        // row, reconnects and logs in first.
        if (!harness.session->IsConnected()) {
            harness.ConnectAndLogin();
        }
        // This must equal the case part of rule.argument, built above from the same index.
        const std::string argument = "case" + std::to_string(i);
        EXPECT_EQ(SessionHarness::CodeOf([&] { c.operation(*harness.session, argument); }), c.code);
        // Only 421 costs the connection.
        EXPECT_EQ(harness.session->IsConnected(), c.code != 19);
    }
}

TEST(FTPSessionCommandsTest, ChangeDirectoryRemembersTheCurrentOne)
{
    PyFtpOptions options;
    // Only CWD /missing is scripted to fail. Other CWDs reach the real directories created below,
    // one for each letter case.
    options.replies = {{.command = "CWD", .argument = "/missing", .reply = {"550 No"}}};
    PyFtpServer server = PyFtpServer::Start(options);
    std::filesystem::create_directory(server.Root() + "/Sub");
    std::filesystem::create_directory(server.Root() + "/sub");
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    FTPSession &session = *harness.session;
    session.ChangeDirectory("/sub");
    // The repeat is answered from the remembered directory, so the server counts only one CWD
    // /sub.
    session.ChangeDirectory("/sub");
    EXPECT_EQ(CountReceived(server, "CWD /sub"), 1u);
    session.ChangeDirectory("/Sub"); // letter case counts
    EXPECT_EQ(CountReceived(server, "CWD /Sub"), 1u);
    // A refused change keeps the last directory that succeeded.
    EXPECT_EQ(SessionHarness::CodeOf([&] { session.ChangeDirectory("/missing"); }), 29);
    EXPECT_EQ(session.CurrentDirectory(), "/Sub");
    session.ChangeDirectory("/Sub"); // still there: nothing sent
    EXPECT_EQ(CountReceived(server, "CWD /Sub"), 1u);
    // Creating, removing or renaming does not touch the remembered directory.
    session.MakeDirectory("/Sub/inner");
    session.RemoveDirectory("/Sub/inner");
    EXPECT_EQ(session.CurrentDirectory(), "/Sub");
    // A new connection forgets it.
    session.Disconnect();
    harness.ConnectAndLogin();
    EXPECT_EQ(session.CurrentDirectory(), "");
    session.ChangeDirectory("/Sub");
    // The count reaches 2 because the new connection sends CWD /Sub again.
    EXPECT_EQ(CountReceived(server, "CWD /Sub"), 2u);
}

TEST(FTPSessionCommandsTest, TransferTypeIsSentOnlyWhenItChanges)
{
    PyFtpOptions options;
    // TYPE A is refused once with 502; later TYPE A commands reach the real server.
    options.replies = {{.command = "TYPE", .argument = "A", .reply = {"502 No"}, .times = 1}};
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    FTPSession &session = *harness.session;
    session.SetAsciiType(); // ASCII is the default after connecting
    EXPECT_EQ(CountReceived(server, "TYPE A"), 0u);
    session.SetBinaryType();
    // The second call sends nothing, because the session already holds binary.
    session.SetBinaryType();
    EXPECT_EQ(CountReceived(server, "TYPE I"), 1u);
    EXPECT_EQ(SessionHarness::CodeOf([&] { session.SetAsciiType(); }), 20); // 502 is not listed
    session.SetAsciiType(); // the failed switch left binary: sent again
    session.SetAsciiType();
    // Two TYPE A in all, the refused one and the resend; the last call sent nothing.
    EXPECT_EQ(CountReceived(server, "TYPE A"), 2u);
}

TEST(FTPSessionCommandsTest, FileTimesAgainstTheServersFiles)
{
    PyFtpServer server = PyFtpServer::Start();
    const std::string path = server.Root() + "/file.txt";
    std::ofstream(path) << "x";
    struct utimbuf times = {1705677600, 1705677600}; // 2024-01-19 15:20:00 UTC
    // utime sets the access and modification times to the same second.
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    FTPSession &session = *harness.session;
    EXPECT_EQ(session.GetFileTime("file.txt"), FileTimeFromUnix(1705677600, 0));
    // The 0.999 s fraction is dropped, so the MFMT argument ends in 40 rather than 41, and the
    // file's mtime is exactly 1600000000.
    session.SetFileTimeMfmt(FileTimeFromUnix(1600000000, 999000000), "file.txt");
    struct stat info = {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1600000000); // whole seconds, not rounded
    EXPECT_EQ(CountReceived(server, "MFMT 20200913122640 file.txt"), 1u);
    // Against the real server, MDTM for a missing file gives 30, the same code as the scripted 550
    // row.
    EXPECT_EQ(SessionHarness::CodeOf([&] { session.GetFileTime("missing.txt"); }), 30);
}

TEST(FTPSessionCommandsTest, FileTimeWithMilliseconds)
{
    PyFtpOptions options;
    options.replies = {{.command = "MDTM", .reply = {"213 20240119152000.123"}}};
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    // The .123 fraction becomes 123,000,000 nanoseconds added to the whole second.
    EXPECT_EQ(harness.session->GetFileTime("x"), FileTimeFromUnix(1705677600, 123000000));
}

} // namespace

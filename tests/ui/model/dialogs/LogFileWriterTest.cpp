// Saving the server log: the bytes of the file, written in blocks of 65 536, and what failures
// leave behind (nothing new, and a file that was there as it was). Failures come through the
// writer's file calls, since the tests run as root, whom permissions do not stop.

#include "ui/model/dialogs/log/LogFileWriter.h"

#include "support/ServerProcess.h"
#include "support/WhatOf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace mirsand {
namespace {

using ::testing::ElementsAre;

// Reads the whole file in binary mode, so "\r\n" pairs come back as they were written.
std::string ReadFile(const std::string &path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

// Lists a folder without "." and "..", sorted so ElementsAre does not depend on readdir's order.
// Any temporary file left beside the log would show up here.
std::vector<std::string> FolderNames(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *directory = opendir(folder.c_str());
    while (const dirent *entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

// The system's calls, recording each write's length; the failing call is chosen by name.
class FaultyCalls final : public LogFileCalls
{
public:
    // Fails only when fail names this call; otherwise it passes straight through to the base
    // LogFileCalls.
    int CreateTemporary(std::string &pathTemplate) override
    {
        if (fail == "create") {
            errno = EACCES;
            return -1;
        }
        return LogFileCalls::CreateTemporary(pathTemplate);
    }
    // Every requested length is recorded, including that of the failing call. The second write
    // either fails with ENOSPC or writes half its bytes, so the writer meets a failed or short
    // write after one full block has gone out.
    ssize_t Write(int descriptor, const char *bytes, size_t length) override
    {
        writes.push_back(length);
        if (fail == "write" && writes.size() == 2) {
            errno = ENOSPC;
            return -1;
        }
        if (fail == "short write" && writes.size() == 2)
            return LogFileCalls::Write(descriptor, bytes, length / 2);
        return LogFileCalls::Write(descriptor, bytes, length);
    }
    int Sync(int descriptor) override
    {
        if (fail == "sync") {
            errno = EIO;
            return -1;
        }
        return LogFileCalls::Sync(descriptor);
    }
    int Rename(const std::string &from, const std::string &to) override
    {
        if (fail == "rename") {
            errno = EXDEV;
            return -1;
        }
        return LogFileCalls::Rename(from, to);
    }

    // fail is empty unless a test sets it, and then no call fails. writes holds each requested
    // length in call order.
    std::string fail;
    std::vector<size_t> writes;
};

// A UTF-8 session, a Windows-1252 session and two sessions that never logged, together longer
// than one block.
LogSnapshot FourSessions()
{
    // Four sessions, but only the first two get lines, so sessions 3 and 4 are saved as headers
    // alone.
    LogSnapshot snapshot(4);
    for (int i = 0; i < 1200; ++i)
        snapshot[0].push_back(
            {"150 Opening BINARY connection for D\xC3\xBCsseldorf-" + std::to_string(i) + ".txt",
             kEncodingUtf8});
    for (int i = 0; i < 400; ++i)
        snapshot[1].push_back({"STOR /caf\xE9/" + std::to_string(i), kEncodingAnsi});
    // An empty last line still ends with its own "\r\n" in the file.
    snapshot[1].push_back({"", kEncodingAnsi});
    return snapshot;
}

// Builds the expected file. Each session starts with "*** Session N ***", counted from 1, and each
// line is written as its stored bytes plus "\r\n", whatever its encoding.
std::string ExpectedBytes(const LogSnapshot &snapshot)
{
    std::string bytes;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        bytes += "*** Session " + std::to_string(i + 1) + " ***\r\n";
        for (const LogLine &line : snapshot[i])
            bytes += line.line + "\r\n";
    }
    return bytes;
}

TEST(LogFileWriterTest, SavesEachSessionsRawBytesInBlocks)
{
    test::TemporaryFolder folder("mirsand-log");
    const std::string path = folder.Path() + "/server.log";
    const LogSnapshot snapshot = FourSessions();
    const std::string expected = ExpectedBytes(snapshot);
    // The file must be more than one block and less than two, so exactly two writes are expected:
    // a full block, then the rest.
    ASSERT_GT(expected.size(), kLogFileBlockSize);
    ASSERT_LT(expected.size(), 2 * kLogFileBlockSize);

    FaultyCalls calls;
    SaveLogFile(path, snapshot, calls);
    const std::string saved = ReadFile(path);
    EXPECT_EQ(saved.size(), expected.size());
    // Comparing with == inside EXPECT_TRUE keeps gtest from printing both large strings on a
    // mismatch.
    EXPECT_TRUE(saved == expected);
    // The empty last line of session 2, then the two sessions without lines.
    const std::string tail = "/399\r\n\r\n*** Session 3 ***\r\n*** Session 4 ***\r\n";
    EXPECT_EQ(saved.substr(saved.size() - tail.size()), tail);
    EXPECT_THAT(calls.writes, ElementsAre(65536u, expected.size() - 65536u));
    struct stat status
    {
    };
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // Only the owner's read and write bits may be set on the saved log.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // No temporary file remains beside the saved log.
    EXPECT_THAT(FolderNames(folder.Path()), ElementsAre("server.log"));
}

TEST(LogFileWriterTest, AnExistingFileIsReplacedWhole)
{
    test::TemporaryFolder folder("mirsand-log");
    const std::string path = folder.Path() + "/server.log";
    // The old file is 200000 bytes, far longer than the new content. Any old bytes past the new
    // end would show in the comparison below.
    std::ofstream(path) << std::string(200000, 'x');
    LogSnapshot snapshot(1);
    snapshot[0].push_back({"QUIT", kEncodingAnsi});
    SaveLogFile(path, snapshot);
    EXPECT_EQ(ReadFile(path), "*** Session 1 ***\r\nQUIT\r\n");
    EXPECT_THAT(FolderNames(folder.Path()), ElementsAre("server.log"));
}

TEST(LogFileWriterTest, AFailureLeavesTheFileThatWasThereAndNoTemporaryFile)
{
    struct
    {
        const char *fail;
        const char *message;
    } const cases[] = {
        {"create", "Open \"%s\" file error"},       {"write", "Write file \"%s\" error"},
        {"short write", "Write file \"%s\" error"}, {"sync", "Write file \"%s\" error"},
        {"rename", "Write file \"%s\" error"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.fail);
        test::TemporaryFolder folder("mirsand-log");
        const std::string path = folder.Path() + "/server.log";
        std::ofstream(path) << "the log saved last week";
        FaultyCalls calls;
        calls.fail = test.fail;
        try {
            SaveLogFile(path, FourSessions(), calls);
            // Reached only if SaveLogFile returns instead of throwing.
            ADD_FAILURE() << "saved";
        } catch (const LogFileWriterException &failure) {
            std::string expected = test.message;
            // The message names the path the caller asked for, not the temporary file's path.
            expected.replace(expected.find("%s"), 2, path);
            EXPECT_EQ(failure.message, expected);
        }
        EXPECT_TRUE(ReadFile(path) == "the log saved last week");
        EXPECT_THAT(FolderNames(folder.Path()), ElementsAre("server.log"));
    }
}

TEST(LogFileWriterTest, AFolderThatIsNotThereCannotBeOpened)
{
    test::TemporaryFolder folder("mirsand-log");
    const std::string path = folder.Path() + "/missing/server.log";
    try {
        SaveLogFile(path, FourSessions());
        ADD_FAILURE() << "saved";
    } catch (const LogFileWriterException &failure) {
        EXPECT_EQ(failure.message, "Open \"" + path + "\" file error");
    }
    // The save fails before anything is made, so the parent folder stays empty.
    EXPECT_TRUE(FolderNames(folder.Path()).empty());
}

// Whatever catches a std::exception reads the message.
TEST(LogFileWriterTest, AFailureSaysItsMessageToAnyCatcher)
{
    test::TemporaryFolder folder("mirsand-log");
    const std::string path = folder.Path() + "/missing/server.log";
    // The same open-error message must come back through test::WhatOf as through failure.message.
    EXPECT_EQ(test::WhatOf([&path] { SaveLogFile(path, FourSessions()); }),
              "Open \"" + path + "\" file error");
}

} // namespace
} // namespace mirsand

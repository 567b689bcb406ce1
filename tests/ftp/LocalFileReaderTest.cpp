#include "ftp/LocalFileReader.h"
#include "ftp/FTPException.h"
#include "ftp/ProgressObserver.h"
#include "ftp/ProgressStep.h"
#include "ftp/SessionErrorTable.h"

#include "support/ServerProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mirsand {
namespace {

struct RecordingObserver : ProgressObserver
{
    void OnStepBegin(const ProgressStep &) override { ADD_FAILURE() << "only progress expected"; }
    void OnStepProgress(const ProgressStep &step) override
    {
        ranges.push_back(step.range);
        positions.push_back(step.position);
    }
    void OnStepEnd(const ProgressStep &) override { ADD_FAILURE() << "only progress expected"; }

    std::vector<uint32_t> ranges;
    std::vector<uint32_t> positions;
};

class LocalFileReaderTest : public ::testing::Test
{
protected:
    std::string MakeFile(const std::string &name, const std::string &content)
    {
        const std::string path = folder.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    static std::string Pattern(size_t size)
    {
        std::string content(size, '\0');
        for (size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>('a' + i % 26);
        return content;
    }

    // Reads to the end in blocks of the given size, the way the transfer does.
    static std::string ReadAll(LocalFileReader &reader, size_t block)
    {
        std::string data;
        std::vector<char> buffer(block);
        for (;;) {
            const size_t count = reader.Read(buffer.data(), buffer.size());
            if (count == 0)
                return data;
            data.append(buffer.data(), count);
        }
    }

    static int ReadErrorCode(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const FTPException &e) {
            return e.Code();
        }
        return -1;
    }

    test::TemporaryFolder folder{"mirsand-reader"};
    ProgressStep step{ProgressStepKind::UploadFile, "/srv/file", 0, 0};
    RecordingObserver observer;
};

TEST_F(LocalFileReaderTest, ReportsThousandthsWhileReading)
{
    const std::string content = Pattern(3000);
    LocalFileReader reader(MakeFile("a.bin", content), &step, &observer);
    reader.Open();
    EXPECT_EQ(reader.Size(), 3000u);
    EXPECT_EQ(ReadAll(reader, 1024), content);
    EXPECT_EQ(observer.positions, (std::vector<uint32_t>{0, 341, 682, 1000}));
    EXPECT_EQ(observer.ranges, (std::vector<uint32_t>{1000, 1000, 1000, 1000}));

    // A retried upload starts again from the first byte and says so first.
    reader.Rewind();
    EXPECT_EQ(observer.positions.back(), 0u);
    EXPECT_EQ(ReadAll(reader, 4096), content);
    EXPECT_EQ(observer.positions.back(), 1000u);
    EXPECT_EQ(step.position, 1000u);
}

// The connection says how much of what was handed out it still holds: each block's report
// leaves that out, and once the last block is out the reports follow the bytes as they leave.
// A report never goes back (TLS records make the count a little larger than the file's bytes).
TEST_F(LocalFileReaderTest, ReportsLeaveOutWhatTheConnectionStillHolds)
{
    LocalFileReader reader(MakeFile("a.bin", Pattern(3000)), &step, &observer);
    reader.Open();
    char buffer[1024];
    ASSERT_EQ(reader.Read(buffer, sizeof buffer), 1024u); // 1024 handed out
    reader.SetUnsent(1024); // before the end: the next block's report counts it
    ASSERT_EQ(reader.Read(buffer, sizeof buffer), 1024u); // 2048 - 1024
    reader.SetUnsent(1500);
    ASSERT_EQ(reader.Read(buffer, sizeof buffer), 952u); // 3000 - 1500
    reader.SetUnsent(1000); // from now on each change is reported: 2000
    reader.SetUnsent(1000); // unchanged: nothing
    reader.SetUnsent(1100); // would go back: nothing
    reader.SetUnsent(0);
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(observer.positions, (std::vector<uint32_t>{0, 341, 341, 500, 666, 1000}));

    // A rewind starts from the first byte, whatever was said before.
    reader.Rewind();
    EXPECT_EQ(observer.positions.back(), 0u);
    EXPECT_EQ(ReadAll(reader, 4096).size(), 3000u);
    EXPECT_EQ(observer.positions.back(), 1000u);
}

TEST_F(LocalFileReaderTest, EmptyFileHasNoMeasureAndEndsAtOnce)
{
    LocalFileReader reader(MakeFile("empty", ""), &step, nullptr);
    step.range = 7;
    step.position = 3;
    reader.Open();
    EXPECT_EQ(step.range, 0u);
    EXPECT_EQ(step.position, 0u);
    char buffer[16];
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 0u);
}

TEST_F(LocalFileReaderTest, KeepsTheLastWriteTime)
{
    const std::string path = MakeFile("t", "x");
    // 2020-01-02 03:04:05.5 UTC
    const timespec times[2] = {{1577934245, 500000000}, {1577934245, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    LocalFileReader reader(path, &step, nullptr);
    reader.Open();
    EXPECT_EQ(reader.LastWriteTime(), FileTimeFromUnix(1577934245, 500000000));
}

TEST_F(LocalFileReaderTest, OpensOnlyReadableRegularFiles)
{
    const std::string fifo = folder.Path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ::mkdir((folder.Path() + "/dir").c_str(), 0700);
    // Each must fail with the local read error, and the FIFO without waiting for a writer.
    for (const std::string &path :
         {folder.Path() + "/missing", folder.Path() + "/dir", fifo, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        LocalFileReader reader(path, &step, &observer);
        EXPECT_EQ(ReadErrorCode([&] { reader.Open(); }), kSessionLocalFileReadError);
        char buffer[4];
        EXPECT_EQ(ReadErrorCode([&] { reader.Read(buffer, sizeof buffer); }),
                  kSessionLocalFileReadError);
    }
    EXPECT_TRUE(observer.positions.empty());
}

TEST_F(LocalFileReaderTest, FileChangedWhileReadIsNeverComplete)
{
    struct Case
    {
        const char *name;
        // Runs after the first block was handed out.
        std::function<void(const std::string &path)> change;
    };
    const Case cases[] = {
        {"shrinks", [](const std::string &path) { ASSERT_EQ(truncate(path.c_str(), 1500), 0); }},
        {"rewritten in place with a new time",
         [](const std::string &path) {
             const int fd = ::open(path.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(pwrite(fd, "ZZZZ", 4, 2000), 4);
             const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
             ASSERT_EQ(futimens(fd, times), 0);
             ::close(fd);
         }},
        {"only its time changed",
         [](const std::string &path) {
             const timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 123}};
             ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeFile(c.name, Pattern(3000));
        const timespec times[2] = {{1500000000, 0}, {1500000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        LocalFileReader reader(path, &step, nullptr);
        reader.Open();
        char buffer[1024];
        ASSERT_EQ(reader.Read(buffer, sizeof buffer), 1024u);
        c.change(path);
        EXPECT_EQ(ReadErrorCode([&] { ReadAll(reader, 1024); }), kSessionLocalFileReadError);
    }
}

TEST_F(LocalFileReaderTest, NeverHandsOutBytesBeyondTheOpeningSize)
{
    const std::string path = MakeFile("grows", Pattern(100));
    LocalFileReader reader(path, &step, nullptr);
    reader.Open();
    std::ofstream(path, std::ios::app) << Pattern(50);
    char buffer[4096];
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 100u);
    EXPECT_EQ(std::string(buffer, 100), Pattern(100));
    // The end is where the change shows.
    EXPECT_EQ(ReadErrorCode([&] { reader.Read(buffer, sizeof buffer); }),
              kSessionLocalFileReadError);
}

} // namespace
} // namespace mirsand

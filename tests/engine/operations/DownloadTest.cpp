// Downloads from pyftpdlib and vsftpd into a local folder: what they make and when, the file
// times, and the safety of writing below a folder that holds what the user (or someone else)
// put there: nothing existing is overwritten, nothing is written through a link, and server
// names that cannot be one plain local name stop the download before anything is made.

#include "engine/operations/Downloads.h"
#include "engine/operations/OperationsTestSupport.h"
#include "engine/tasks/PoolConnectionSource.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskQueue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace mirsand::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

FileTime LocalModificationTime(const std::string &path)
{
    struct stat status
    {
    };
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return FileTimeFromUnix(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
}

class DownloadTest : public ::testing::TestWithParam<ServerKind>
{
protected:
    std::vector<std::string> Retrievals(size_t from) const
    {
        std::vector<std::string> found;
        for (const std::string &change : site.Changes(from)) {
            if (change.rfind("RETR ", 0) == 0)
                found.push_back(change);
        }
        return found;
    }

    const FileTime time = UtcTime(2024, 2, 3, 4, 5, 6);
    ServerUnderTest site{GetParam()};
    LocalSite local;
};

TEST_P(DownloadTest, FileGetsTheServerTimeLessTwoSeconds)
{
    site.disk.File("empty", 0, time);
    site.disk.File("three", 3, time);
    const auto tree = site.OpenAndLoad();
    RecordingObserver observer;

    RunDownloadFileTask(site.side.pool, site.root, FileAt(tree, "empty"), local.Path("e"),
                        &observer);
    RunDownloadFileTask(site.side.pool, site.root, FileAt(tree, "three"), local.Path("t"), nullptr);

    EXPECT_EQ(ReadTree(local.Root()), (TreeSnapshot{{"e", ""}, {"t", "xxx"}}));
    const FileTime expected = time - 2 * kFileTimeUnitsPerSecond;
    EXPECT_EQ(LocalModificationTime(local.Path("e")), expected);
    EXPECT_EQ(LocalModificationTime(local.Path("t")), expected);
    const std::string path = site.ServerPath("empty");
    EXPECT_THAT(observer.Events(),
                ElementsAre("begin 6 " + path, "progress 6 " + path + " 0/0", "end 6 " + path));
}

TEST_P(DownloadTest, ExistingLocalFileIsRefusedAndKept)
{
    site.disk.File("f", 3, time);
    const auto tree = site.OpenAndLoad();
    local.Write("f", "mine");
    const size_t from = site.RecordSize();
    std::string detail;

    EXPECT_EQ(TaskErrorOf(
                  [&] {
                      RunDownloadFileTask(site.side.pool, site.root, FileAt(tree, "f"),
                                          local.Path("f"), nullptr);
                  },
                  &detail),
              kTaskErrorLocalFileWrite);
    EXPECT_EQ(LookupTaskError(kTaskErrorLocalFileWrite), "Local file write error");
    EXPECT_EQ(detail, local.Path("f"));
    EXPECT_EQ(ReadTree(local.Root()), (TreeSnapshot{{"f", "mine"}}));
    EXPECT_THAT(Retrievals(from), IsEmpty());
}

TEST_P(DownloadTest, SizeMismatchRemovesThePartialFile)
{
    site.disk.File("f", 3, time);
    const auto tree = site.OpenAndLoad();
    // Another client changed the file since the tree was loaded.
    FileAt(tree, "f")->size = 5;
    std::string detail;

    EXPECT_EQ(TaskErrorOf(
                  [&] {
                      RunDownloadFileTask(site.side.pool, site.root, FileAt(tree, "f"),
                                          local.Path("f"), nullptr);
                  },
                  &detail),
              kTaskErrorLocalFileDownloadSize);
    EXPECT_EQ(detail, local.Path("f"));
    EXPECT_THAT(ReadTree(local.Root()), IsEmpty());
}

TEST_P(DownloadTest, DirectoryMakesEveryDirectoryBeforeTheFirstFile)
{
    site.disk.Directory("d");
    site.disk.File("d/f", 1, time);
    site.disk.Directory("d/s1");
    site.disk.File("d/s1/g", 2, time);
    site.disk.File("d/s1/h", 0, time);
    site.disk.Directory("d/s2");
    const auto tree = site.OpenAndLoad();
    RecordingObserver observer;
    std::vector<bool> directoriesAtFirstFile;
    observer.onBegin = [&](const ProgressStep &step) {
        if (step.kind == ProgressStepKind::DownloadFile && directoriesAtFirstFile.empty()) {
            for (const char *directory : {"d", "d/s1", "d/s2"})
                directoriesAtFirstFile.push_back(PathExists(local.Path(directory)));
        }
    };

    RunDownloadDirectoryTask(site.side.pool, site.root, DirectoryAt(tree, "d"), local.Root(),
                             &observer);

    EXPECT_THAT(directoriesAtFirstFile, ElementsAre(true, true, true));
    EXPECT_EQ(ReadTree(local.Root()), (TreeSnapshot{{"d", "<dir>"},
                                                    {"d/f", "x"},
                                                    {"d/s1", "<dir>"},
                                                    {"d/s1/g", "xx"},
                                                    {"d/s1/h", ""},
                                                    {"d/s2", "<dir>"}}));
    EXPECT_EQ(LocalModificationTime(local.Path("d/s1/g")), time - 2 * kFileTimeUnitsPerSecond);
    // The directory step: range 3, one progress per directory made (siblings in listing
    // order), ended before the files run.
    const std::vector<std::string> events = observer.Events();
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events[0], "begin 2 ");
    EXPECT_EQ(events[1], "progress 2 " + local.Path("d") + " 0/3");
    EXPECT_THAT(events[2], ::testing::EndsWith(" 1/3"));
    EXPECT_THAT(events[3], ::testing::EndsWith(" 2/3"));
    const auto withoutPosition = [](const std::string &event) {
        return event.substr(0, event.rfind(' '));
    };
    EXPECT_THAT((std::vector<std::string>{withoutPosition(events[2]), withoutPosition(events[3])}),
                ::testing::UnorderedElementsAre("progress 2 " + local.Path("d/s1"),
                                                "progress 2 " + local.Path("d/s2")));
    EXPECT_EQ(events[4].rfind("end 2 ", 0), 0u);
    EXPECT_THAT(events, Contains("end 6 " + site.ServerPath("d/s1/g")));
}

TEST_P(DownloadTest, ExistingLocalDirectoryIsRefused)
{
    site.disk.Directory("d");
    site.disk.File("d/f", 1, time);
    const auto tree = site.OpenAndLoad();
    local.Write("d/mine", "mine");
    const size_t from = site.RecordSize();
    std::string detail;

    EXPECT_EQ(TaskErrorOf(
                  [&] {
                      RunDownloadDirectoryTask(site.side.pool, site.root, DirectoryAt(tree, "d"),
                                               local.Root(), nullptr);
                  },
                  &detail),
              kTaskErrorCreateLocalDirectory);
    EXPECT_EQ(detail, local.Path("d"));
    EXPECT_EQ(ReadTree(local.Root()), (TreeSnapshot{{"d", "<dir>"}, {"d/mine", "mine"}}));
    EXPECT_THAT(Retrievals(from), IsEmpty());
}

TEST_P(DownloadTest, UnsafeServerNamesStopTheDownloadBeforeAnythingIsMade)
{
    const std::vector<std::pair<std::string, bool>> names = {
        {"a\\b", false},       {"..\\x", true}, {"..", true},       {"bell\x07", false},
        {"line\nfeed", false}, {"tab\t", true}, {"del\x7f", false},
    };
    site.disk.Directory("d");
    site.disk.File("d/f", 1, time);
    const auto tree = site.OpenAndLoad();
    const auto d = DirectoryAt(tree, "d");
    const size_t from = site.RecordSize();
    for (const auto &[name, directory] : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        // What a hostile listing would have put into the loaded tree, deep down.
        const auto inner = AddSubdirectory(d, "inner");
        std::string expected = site.ServerPath("d/inner/" + name);
        if (directory)
            AddSubdirectory(inner, name);
        else
            AddFile(inner, name);
        std::string detail;

        EXPECT_EQ(TaskErrorOf(
                      [&] {
                          RunDownloadDirectoryTask(site.side.pool, site.root, d, local.Root(),
                                                   nullptr);
                      },
                      &detail),
                  kTaskErrorFileNameNotAllowed);
        EXPECT_EQ(detail, expected);
        EXPECT_THAT(ReadTree(local.Root()), IsEmpty());
        d->subdirectories.clear();
    }
    EXPECT_THAT(Retrievals(from), IsEmpty());
}

TEST_P(DownloadTest, PlantedLinksNeverLeadOutside)
{
    site.disk.Directory("d");
    site.disk.File("d/f", 3, time);
    const auto tree = site.OpenAndLoad();
    TemporaryFolder outside("mirsand-outside");
    std::string detail;

    // The directory to make is a link in the folder.
    ASSERT_EQ(symlink(outside.Path().c_str(), local.Path("d").c_str()), 0);
    EXPECT_EQ(TaskErrorOf(
                  [&] {
                      RunDownloadDirectoryTask(site.side.pool, site.root, DirectoryAt(tree, "d"),
                                               local.Root(), nullptr);
                  },
                  &detail),
              kTaskErrorCreateLocalDirectory);
    EXPECT_EQ(detail, local.Path("d"));

    // The file to write is a link (dangling: creating it would make the file outside).
    site.side.stop.Reset();
    ASSERT_EQ(symlink((outside.Path() + "/made").c_str(), local.Path("f").c_str()), 0);
    EXPECT_EQ(TaskErrorOf(
                  [&] {
                      RunDownloadFileTask(site.side.pool, site.root, FileAt(tree, "d/f"),
                                          local.Path("f"), nullptr);
                  },
                  &detail),
              kTaskErrorLocalFileWrite);
    EXPECT_EQ(detail, local.Path("f"));

    // A level between the folder and the file was swapped for a link after it was made.
    site.side.stop.Reset();
    auto folder = std::make_shared<DownloadFolder>();
    folder->path = local.Root();
    folder->handle = OpenChosenFolder(local.Root());
    const auto source = MakePoolConnectionSource(site.side.pool);
    const auto queue = MakeTaskQueue(source, nullptr);
    queue->Push(std::make_shared<DownloadFileTask>(nullptr, site.root, FileAt(tree, "d/f"), folder,
                                                   std::vector<std::string>{"d", "f"}));
    EXPECT_EQ(TaskErrorOf([&] { queue->Run(); }, &detail), kTaskErrorLocalFileWrite);
    EXPECT_EQ(detail, local.Path("d/f"));

    EXPECT_THAT(ReadTree(outside.Path()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Servers, DownloadTest, ::testing::Values(PyFtpdKind(), VsftpdKind()),
                         KindName);

} // namespace
} // namespace mirsand::test

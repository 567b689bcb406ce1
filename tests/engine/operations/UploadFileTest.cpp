// Uploading one local file into a server directory on pyftpdlib and vsftpd: the file on the
// server, the node that replaces the old one (with the times a fresh load would give), the zone
// detected from the uploaded file, and task error 30 when the listing lacks it.

#include "engine/operations/OperationsTestSupport.h"
#include "engine/operations/ServerItemOperations.h"
#include "engine/tasks/TaskErrorTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace mirsand::test {
namespace {

using ::testing::ElementsAre;

// The project's time correction in minutes. With file times copied, the time sent for an upload is
// the local time less this correction, so the server file ends 60 minutes (3600 s) before the
// local one.
constexpr int32_t kCorrectionMinutes = 60;

// Reads the modification time of a file on the server's disk in whole seconds, since the
// nanoseconds are passed as 0. A failed stat is reported without stopping the test, and the zeroed
// status then yields Unix second 0.
FileTime ModificationTime(const std::string &path)
{
    struct stat status
    {
    };
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return FileTimeFromUnix(status.st_mtim.tv_sec, 0);
}

// Counts the change signals a ServerTimeInfo sends. The tests expect exactly one when a zone is
// detected and none when the zone stays unknown.
class CountingListener : public ServerTimeInfoListener
{
public:
    void OnServerTimeInfoChanged() override { ++changes; }
    int changes = 0;
};

// Each test builds its own ServerUnderTest from the parameter, so tests that need special server
// options can use the same helpers.
class UploadFileTest : public ::testing::TestWithParam<ServerKind>
{
};

TEST_P(UploadFileTest, UploadedFileReplacesItsNodeAsALoadWouldSeeIt)
{
    ServerUnderTest site(GetParam());
    site.disk.Directory("s");
    site.disk.File("s/new", 2, UtcTime(2023, 1, 1, 0, 0, 0));
    site.disk.File("s/other", 1, UtcTime(2023, 1, 1, 0, 0, 0));
    // Turning on time copying with a correction lets the test check both the time sent and the
    // time the new node reports.
    site.project->settings.copyFileTime = true;
    site.project->settings.timeCorrection = kCorrectionMinutes;
    const auto tree = site.OpenAndLoad();
    // The loaded side must have taken time copying over from the settings, or the server time
    // checked below would not follow the correction.
    ASSERT_TRUE(site.side.info->copyFileTimes);
    const auto s = DirectoryAt(tree, "s");
    LocalSite local;
    // "fresh content" is 13 bytes and differs from the 2-byte server file, so the size check below
    // shows the node describes the new upload.
    local.Write("new", "fresh content", kBaseTime);
    RecordingObserver observer;

    // Kept so the test can show the task itself does not touch the loaded tree.
    const auto old = FileAt(tree, "s/new");
    std::shared_ptr<ServerFileNode> uploaded;
    Succeeds([&] {
        uploaded = RunUploadFileTask(site.side.pool, *site.side.info, site.root, local.Path("new"),
                                     s, "new", &observer);
    });
    // The task leaves the loaded tree as it was (the window shows it meanwhile); the node goes
    // in afterwards.
    EXPECT_EQ(FileAt(tree, "s/new"), old);
    // Only this call changes the loaded tree. Afterwards s still holds two files, with the
    // uploaded node second and linked back to s.
    PutUploadedFile(uploaded);

    EXPECT_EQ(ReadTextFile(site.server->Root() + "/s/new"), "fresh content");
    // The time sent is the local one less the correction, so the file compares equal.
    const FileTime localTime = FileTimeFromUnix(kBaseTime, 0);
    EXPECT_EQ(ModificationTime(site.server->Root() + "/s/new"),
              localTime - kCorrectionMinutes * kFileTimeUnitsPerMinute);
    ASSERT_EQ(s->files.size(), 2u);
    EXPECT_EQ(s->files[1], FileAt(tree, "s/new"));
    EXPECT_EQ(s->files[1]->parent.lock(), s);
    EXPECT_EQ(s->files[1]->size, 13u);
    // The node's effective time is the local time again: the server time is localTime − 60 min and
    // the correction adds 60 min back, so the file compares equal to its local copy.
    EXPECT_EQ(s->files[1]->effectiveTime, localTime);

    std::shared_ptr<ServerDirectoryNode> reloaded;
    // A second full load must agree with the node built after the upload on time and size, which
    // is what "as a load would see it" means here.
    ASSERT_EQ(site.side.Load(site.project, reloaded), -1);
    const auto fresh = FileAt(reloaded, "s/new");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->effectiveTime, s->files[1]->effectiveTime);
    EXPECT_EQ(fresh->size, s->files[1]->size);

    const std::string remote = site.ServerPath("s/new");
    const std::vector<std::string> events = observer.Events();
    // At least the two pairs of begin and end events must be present. Progress events may fall
    // between them, so only the ends of the list are checked.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.front(), "begin 5 " + remote);
    EXPECT_EQ(events[events.size() - 3], "end 5 " + remote);
    // The last step, of kind 1, runs on the parent directory s after the upload step of kind 5 has
    // ended.
    EXPECT_EQ(events[events.size() - 2], "begin 1 " + site.ServerPath("s"));
    EXPECT_EQ(events.back(), "end 1 " + site.ServerPath("s"));
}

TEST_P(UploadFileTest, NameThatIsNotOneComponentSendsNothing)
{
    ServerUnderTest site(GetParam());
    const auto tree = site.OpenAndLoad();
    LocalSite local;
    local.Write("f", "x");
    const size_t from = site.RecordSize();
    std::string detail;
    EXPECT_EQ(TaskErrorOf(
                  [&] {
                      // The name carries CR LF and a second command. The task refuses it before
                      // sending anything, so PutUploadedFile is never reached and the tree stays
                      // empty.
                      PutUploadedFile(RunUploadFileTask(site.side.pool, *site.side.info, site.root,
                                                        local.Path("f"), tree, "a\r\nDELE b",
                                                        nullptr));
                  },
                  &detail),
              kTaskErrorFileNameNotAllowed);
    EXPECT_THAT(site.Changes(from), ElementsAre());
    EXPECT_TRUE(tree->files.empty());
}

// An editor saves the file by renaming a new one over it while it is sent (here as the last
// bytes are handed to the connection): the server got the old bytes, so the file is sent again
// and the server ends with what was saved.
TEST_P(UploadFileTest, AFileSavedWhileItIsSentIsSentAgain)
{
    ServerUnderTest site(GetParam());
    site.disk.Directory("s");
    const auto tree = site.OpenAndLoad();
    const auto s = DirectoryAt(tree, "s");
    LocalSite local;
    local.Write("f", "old text", kBaseTime);
    RecordingObserver observer;
    int saves = 0;
    // Fires once, when the upload step reports position equal to a nonzero range, which is after
    // every byte has been handed over. The saves guard keeps the second send from saving again.
    observer.onProgress = [&](const ProgressStep &step) {
        if (step.kind != ProgressStepKind::UploadFile || step.range == 0 ||
            step.position != step.range || saves != 0)
            return;
        ++saves;
        // "new text" has the same 8 bytes as "old text", so the change cannot be seen in the size
        // alone. Only the content and a time 60 s later differ.
        local.Write("f.saving", "new text", kBaseTime + 60);
        EXPECT_EQ(std::rename(local.Path("f.saving").c_str(), local.Path("f").c_str()), 0);
    };

    Succeeds([&] {
        RunUploadFileTask(site.side.pool, *site.side.info, site.root, local.Path("f"), s, "f",
                          &observer);
    });

    EXPECT_EQ(saves, 1);
    EXPECT_EQ(ReadTextFile(site.server->Root() + "/s/f"), "new text");
    // Two STOR commands: the first sent the old bytes, the second the saved ones.
    EXPECT_EQ(CommandsWithVerb(*site.server, "STOR").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Servers, UploadFileTest, ::testing::Values(PyFtpdKind(), VsftpdKind()),
                         KindName);

// The time information of a LIST server whose zone is not known yet.
std::shared_ptr<ServerTimeInfo> UndetectedZone(CountingListener &listener,
                                               int32_t timeSource = kTimeSourceListMdtm)
{
    // The zone is not known but can be detected, and the counting listener is attached so the
    // tests can see whether detection fired.
    auto info = MakeServerTimeInfo();
    info->listener = &listener;
    info->timeSource = timeSource;
    info->zoneKnown = false;
    info->zoneDetectable = true;
    return info;
}

TEST(UploadFileZoneTest, ZoneIsDetectedFromTheUploadedFile)
{
    // The listing shows times to the minute, shifted 120 minutes from the file's true time, so the
    // upload can reveal that offset.
    ServerUnderTest site(PyFtpdKind({.listTimes = "minute", .listZoneMinutes = 120}));
    site.OpenAndLoad();
    CountingListener listener;
    const auto info = UndetectedZone(listener);
    const auto target = MakeServerDirectoryNode();
    LocalSite local;
    local.Write("f", "abc");

    PutUploadedFile(
        RunUploadFileTask(site.side.pool, *info, site.root, local.Path("f"), target, "f", nullptr));

    EXPECT_TRUE(info->zoneKnown);
    EXPECT_TRUE(info->zoneAuto);
    EXPECT_EQ(info->zoneOffset, 120);
    EXPECT_EQ(listener.changes, 1);
    ASSERT_EQ(target->files.size(), 1u);
    const ServerFileNode &node = *target->files[0];
    EXPECT_EQ(node.timePrecision, 1);
    EXPECT_EQ(node.exactTime, ModificationTime(site.server->Root() + "/f"));
    EXPECT_EQ(node.effectiveTime, node.exactTime);
    // Worked example: an exact time of 10:00:37 plus 120 minutes gives a listing time of 12:00:xx,
    // and both sides compare equal at whole minutes.
    EXPECT_EQ(node.listingTime / kFileTimeUnitsPerMinute,
              (node.exactTime + 120 * kFileTimeUnitsPerMinute) / kFileTimeUnitsPerMinute);
    // A single MDTM supplies the exact time that the offset is measured against.
    EXPECT_EQ(CommandsWithVerb(*site.server, "MDTM").size(), 1u);
}

TEST(UploadFileZoneTest, DateOnlyListingWithoutMdtmLeavesTheFileWithoutTime)
{
    ServerUnderTest site(PyFtpdKind({.listTimes = "date"}));
    site.OpenAndLoad();
    CountingListener listener;
    // The time source is the listing alone, so no MDTM may be sent, and a listing that shows only
    // a date gives no usable time.
    const auto info = UndetectedZone(listener, kTimeSourceListOnly);
    const auto target = MakeServerDirectoryNode();
    LocalSite local;
    local.Write("f", "abc");
    std::string detail = "unset";

    // The task reports a changed server with an empty detail. The zone stays unknown, the listener
    // stays silent and no node is added.
    EXPECT_EQ(TaskErrorOf(
                  [&] {
                      PutUploadedFile(RunUploadFileTask(site.side.pool, *info, site.root,
                                                        local.Path("f"), target, "f", nullptr));
                  },
                  &detail),
              kTaskErrorServerContentChanged);
    EXPECT_EQ(detail, "");
    EXPECT_FALSE(info->zoneKnown);
    EXPECT_EQ(listener.changes, 0);
    EXPECT_TRUE(target->files.empty());
    EXPECT_TRUE(CommandsWithVerb(*site.server, "MDTM").empty());
}

TEST(UploadFileZoneTest, DateOnlyListingTakesTheExactTimeFromMdtm)
{
    ServerUnderTest site(PyFtpdKind({.listTimes = "date"}));
    site.OpenAndLoad();
    CountingListener listener;
    // This time the default source allows MDTM, so the date-only listing is completed by an exact
    // time.
    const auto info = UndetectedZone(listener);
    const auto target = MakeServerDirectoryNode();
    LocalSite local;
    local.Write("f", "abc");

    Succeeds([&] {
        PutUploadedFile(RunUploadFileTask(site.side.pool, *info, site.root, local.Path("f"), target,
                                          "f", nullptr));
    });

    // The zone stays unknown (a date cannot show it); the node has its exact time.
    EXPECT_FALSE(info->zoneKnown);
    EXPECT_EQ(listener.changes, 0);
    ASSERT_EQ(target->files.size(), 1u);
    EXPECT_EQ(target->files[0]->exactTime, ModificationTime(site.server->Root() + "/f"));
    EXPECT_EQ(target->files[0]->effectiveTime, target->files[0]->exactTime);
}

TEST(UploadFileZoneTest, ListingWithoutTheFileIsAChangedServer)
{
    PyFtpOptions options;
    // The listing of /s is configured to have no lines, so the directory listed after the upload
    // never shows the file.
    options.listingLinesByPath["/s"] = {};
    ServerUnderTest site(PyFtpdKind(options));
    site.disk.Directory("s");
    const auto tree = site.OpenAndLoad();
    const auto s = DirectoryAt(tree, "s");
    ASSERT_TRUE(s);
    LocalSite local;
    local.Write("f", "abc");
    std::string detail = "unset";

    EXPECT_EQ(TaskErrorOf(
                  [&] {
                      PutUploadedFile(RunUploadFileTask(site.side.pool, *site.side.info, site.root,
                                                        local.Path("f"), s, "f", nullptr));
                  },
                  &detail),
              kTaskErrorServerContentChanged);
    EXPECT_EQ(detail, "");
    EXPECT_EQ(LookupTaskError(kTaskErrorServerContentChanged),
              "The FTP-server content has been changed by another application");
    EXPECT_TRUE(s->files.empty());
    // The upload itself happened: the bytes are on the server, and only the node is missing from
    // the tree.
    EXPECT_EQ(ReadTextFile(site.server->Root() + "/s/f"), "abc");
}

} // namespace
} // namespace mirsand::test

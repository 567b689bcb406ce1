// The five upload task kinds, each run on its own against the fake server.

#include "engine/upload/UploadTasks.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/upload/UploadScenario.h"
#include "support/TaskErrorOf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace mirsand {
namespace {

using test::At;
using test::FindPlanItem;
using test::UploadScenario;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Looks up a directory plan item by its root-relative server path through FindPlanItem. If the
// path is missing or names a file, the result is null and a test failure is recorded, but the
// calling test keeps running.
std::shared_ptr<DirectoryPlanItem> DirectoryItem(const std::shared_ptr<DirectoryPlanItem> &plan,
                                                 const std::string &path)
{
    auto item = std::dynamic_pointer_cast<DirectoryPlanItem>(FindPlanItem(plan, path));
    EXPECT_TRUE(item) << path;
    return item;
}

// Same lookup for a file plan item. A directory at the path also casts to null and records a
// failure.
std::shared_ptr<FilePlanItem> FileItem(const std::shared_ptr<DirectoryPlanItem> &plan,
                                       const std::string &path)
{
    auto item = std::dynamic_pointer_cast<FilePlanItem>(FindPlanItem(plan, path));
    EXPECT_TRUE(item) << path;
    return item;
}

// Runs the task; the task error, or -1 when it succeeded.
int64_t RunTask(UploadTask &task, ServerOperations &server, std::string *detail = nullptr)
{
    // TaskErrorOf runs ExecuteOn against the given server, which is the fake server in every test
    // here. It returns the task error code when the run fails, filling detail when asked, or -1
    // when ExecuteOn returns normally.
    return test::TaskErrorOf([&] { task.ExecuteOn(server); }, detail);
}

// One row per single-command task kind: the SCOPED_TRACE label, the item's path below the server
// root, the verb the fake server must record, and the progress step kind, which also selects the
// factory in CommandPlan::Task.
struct CommandCase
{
    const char *name;
    const char *path;
    const char *verb;
    ProgressStepKind step;
};
// Row order matters. The refused-command test pairs these rows by index with its failures table,
// and the deletion tests take rows 0 and 1 as the two deletions.
constexpr CommandCase kCommandCases[] = {
    {"remove directory", "d/gone", "RMD", ProgressStepKind::RemoveDirectory},
    {"delete file", "d/old", "DELE", ProgressStepKind::DeleteFile},
    {"make directory", "d/new", "MKD", ProgressStepKind::MakeDirectory},
};

// A directory "d" on both sides holding one item for each single-command kind.
struct CommandPlan
{
    // d/old and d/gone exist only on the server, so the plan deletes them. d/new exists only
    // locally, so the plan makes it. d/keep compares equal on both sides, so it needs no command.
    CommandPlan()
    {
        scenario.BothDirectories("d");
        scenario.BothFiles("d/keep", "k");
        scenario.ServerFile("d/old", "x");
        scenario.ServerDirectory("d/gone");
        scenario.LocalDirectory("d/new");
        plan = scenario.Plan();
        // This is the parent item whose childTaskCount and finishedChildTasks the tests set and
        // read.
        directory = DirectoryItem(plan, "d");
    }

    // The item of the case, queued as the job leaves it, and its task.
    std::shared_ptr<UploadTask> Task(const CommandCase &row)
    {
        // Each call overwrites item, so one CommandPlan serves one row; the tests build a fresh
        // setup for every row. The Queued state is the starting point the tests compare against:
        // Done, Kept or still Queued.
        item = FindPlanItem(plan, row.path);
        item->state.store(PlanItemState::Queued);
        ProgressObserver *observer = &scenario.observer;
        const std::string root = UploadScenario::kServerRoot;
        const std::string local = scenario.LocalPath("");
        // The two deletion factories also receive the local root. The deletion test below shows
        // they look there before sending anything; the make-directory factory gets no local path.
        switch (row.step) {
        case ProgressStepKind::RemoveDirectory:
            return MakeRemoveServerDirectoryTask(observer, root, local,
                                                 std::static_pointer_cast<DirectoryPlanItem>(item));
        case ProgressStepKind::DeleteFile:
            return MakeDeleteServerFileTask(observer, root, local,
                                            std::static_pointer_cast<FilePlanItem>(item));
        // Only MakeDirectory reaches this branch among the rows, but any other step kind would
        // land here too.
        default:
            return MakeMakeServerDirectoryTask(observer, root,
                                               std::static_pointer_cast<DirectoryPlanItem>(item));
        }
    }

    UploadScenario scenario;
    std::shared_ptr<DirectoryPlanItem> plan;
    std::shared_ptr<DirectoryPlanItem> directory;
    // The item of the most recent Task call; null until Task has been called.
    std::shared_ptr<PlanItem> item;
};

TEST(CommandTaskTest, SendsItsCommandReportsOneStepAndMarksTheItemDone)
{
    for (const CommandCase &row : kCommandCases) {
        SCOPED_TRACE(row.name);
        CommandPlan setup;
        // The directory waits for its child tasks, so each one counts.
        setup.directory->childTaskCount = 3;
        // The task runs on its own, without a job, straight against the fake server.
        ASSERT_EQ(RunTask(*setup.Task(row), setup.scenario.server), -1);

        // Commands and observer lines carry the full server path: the root joined with the row's
        // relative path.
        const std::string path = std::string("/site/") + row.path;
        EXPECT_THAT(setup.scenario.server.CommandLines(),
                    ElementsAre(std::string(row.verb) + " " + path));
        const std::string kind = std::to_string(static_cast<uint32_t>(row.step));
        // RecordingObserver prints the step kind as its number, so the expected lines are built
        // from the same cast.
        EXPECT_THAT(setup.scenario.observer.Lines(),
                    ElementsAre("begin " + kind + " " + path, "end " + kind + " " + path));
        EXPECT_EQ(setup.item->state.load(), PlanItemState::Done);
        // One of three child tasks finished, so the count is 1 and the directory is not yet
        // complete.
        EXPECT_EQ(setup.directory->finishedChildTasks.load(), 1);
    }
}

TEST(CommandTaskTest, DirectoryThatWaitsForNothingCountsNothing)
{
    CommandPlan setup;
    // Left untouched, the plan gives d a childTaskCount of zero. The finished deletion then leaves
    // finishedChildTasks at 0 while the item still becomes Done.
    ASSERT_EQ(setup.directory->childTaskCount, 0);
    ASSERT_EQ(RunTask(*setup.Task(kCommandCases[1]), setup.scenario.server), -1);
    EXPECT_EQ(setup.item->state.load(), PlanItemState::Done);
    EXPECT_EQ(setup.directory->finishedChildTasks.load(), 0);
}

TEST(CommandTaskTest, DeletionWhoseLocalItemNowExistsSendsNothingAndKeepsTheItem)
{
    // The plan was made before the item appeared on the local disk.
    for (const CommandCase &row : {kCommandCases[0], kCommandCases[1]}) {
        SCOPED_TRACE(row.name);
        CommandPlan setup;
        setup.directory->childTaskCount = 3;
        // The local counterpart is created after Plan, so the plan still holds a deletion for an
        // item that now exists locally.
        if (row.step == ProgressStepKind::RemoveDirectory)
            setup.scenario.LocalDirectory(row.path);
        else
            setup.scenario.LocalFile(row.path, "local");
        ASSERT_EQ(RunTask(*setup.Task(row), setup.scenario.server), -1);

        EXPECT_THAT(setup.scenario.server.CommandLines(), IsEmpty());
        EXPECT_THAT(setup.scenario.observer.Lines(), IsEmpty());
        // No RMD or DELE went out, so the server item is still there, and the item ends Kept
        // rather than Done.
        EXPECT_TRUE(setup.scenario.server.Exists(std::string("/site/") + row.path));
        EXPECT_EQ(setup.item->state.load(), PlanItemState::Kept);
        // It still counts as finished, so its directory is listed again.
        EXPECT_EQ(setup.directory->finishedChildTasks.load(), 1);
    }
}

TEST(CommandTaskTest, RefusedCommandFailsWithTheServerPathAndLeavesTheItemQueued)
{
    struct Failure
    {
        SessionErrorCode session;
        uint32_t task;
    };
    // RMD answered 550, DELE 450, MKD 553: the session codes the client makes of them.
    const Failure failures[] = {
        {kSessionDirectoryNotAccessed, kTaskErrorDirectoryNotAccessed},
        {kSessionFileNotAccessed, kTaskErrorFileNotAccessed},
        {kSessionFileNameNotAllowed, kTaskErrorFileNameNotAllowed},
    };
    for (size_t i = 0; i < std::size(kCommandCases); ++i) {
        const CommandCase &row = kCommandCases[i];
        SCOPED_TRACE(row.name);
        CommandPlan setup;
        setup.directory->childTaskCount = 3;
        const std::string path = std::string("/site/") + row.path;
        // The fake server answers this verb on this path with the session error. The task must map
        // each session code to the task error paired with it by index.
        setup.scenario.server.Fail(row.verb, path, failures[i].session);

        std::string detail;
        EXPECT_EQ(RunTask(*setup.Task(row), setup.scenario.server, &detail), failures[i].task);
        // Each command failure reports the server path as its detail, not the local one.
        EXPECT_EQ(detail, path);
        EXPECT_EQ(setup.item->state.load(), PlanItemState::Queued);
        // A refused command neither marks the item done nor counts it as a finished child of its
        // directory.
        EXPECT_EQ(setup.directory->finishedChildTasks.load(), 0);
        // A failed step begins and never ends.
        const std::string kind = std::to_string(static_cast<uint32_t>(row.step));
        EXPECT_THAT(setup.scenario.observer.Lines(), ElementsAre("begin " + kind + " " + path));
    }
}

TEST(CommandTaskTest, StopDuringTheCommandIsStoppedByUserWithoutDetail)
{
    CommandPlan setup;
    // Here a stop is modelled as the session error returned by the command itself.
    setup.scenario.server.Fail("DELE", "/site/d/old", kSessionStopped);
    // Detail is pre-filled so the test can see the task overwrite it with the empty string: a stop
    // names no path.
    std::string detail = "unchanged";
    EXPECT_EQ(RunTask(*setup.Task(kCommandCases[1]), setup.scenario.server, &detail),
              kTaskErrorStoppedByUser);
    EXPECT_EQ(detail, "");
}

class UploadFileTaskTest : public ::testing::Test
{
protected:
    // Directory d and its 3000-byte file exist only locally, so the plan both makes d and uploads
    // d/f.
    void SetUp() override
    {
        scenario.LocalDirectory("d");
        scenario.LocalFile("d/f", std::string(3000, 'z'), localTime);
        plan = scenario.Plan();
        ASSERT_TRUE(plan);
        item = FileItem(plan, "d/f");
    }

    // Builds a new upload task on every call, so the loop in the time-copy test can upload the
    // same item several times. The correction is in minutes.
    int64_t Upload(bool copyFileTimes, int32_t correction, std::string *detail = nullptr)
    {
        // The directory exists by now: the job makes it before uploading into it.
        scenario.server.AddDirectory("/site/d");
        auto task = MakeUploadFileTask(&scenario.observer, UploadScenario::kServerRoot,
                                       scenario.local.Path(), item, copyFileTimes, correction);
        return RunTask(*task, scenario.server, detail);
    }

    // The expected MFMT times below keep this fraction, so the task sends the local time without
    // rounding it to seconds.
    const FileTime localTime = At(500) + 1234567; // with a fraction of a second
    UploadScenario scenario;
    std::shared_ptr<DirectoryPlanItem> plan;
    std::shared_ptr<FilePlanItem> item;
};

TEST_F(UploadFileTaskTest, StoresTheLocalFileWithProgressInThousandths)
{
    // No copying and no correction: STOR is the only command sent.
    ASSERT_EQ(Upload(false, 0), -1);
    EXPECT_THAT(scenario.server.CommandLines(), ElementsAre("STOR /site/d/f"));
    EXPECT_THAT(scenario.server.Tree("/site"), ElementsAre("d/", "d/f=" + std::string(3000, 'z')));
    EXPECT_EQ(item->state.load(), PlanItemState::Done);
    // Opened (0), rewound before STOR (0), one read of the whole file (1000).
    EXPECT_THAT(scenario.observer.Lines(),
                ElementsAre("begin 5 /site/d/f", "progress 5 /site/d/f 0/1000",
                            "progress 5 /site/d/f 0/1000", "progress 5 /site/d/f 1000/1000",
                            "end 5 /site/d/f"));
}

TEST_F(UploadFileTaskTest, CopiedTimeIsTheLocalTimeLessTheCorrection)
{
    struct Case
    {
        int32_t correction; // minutes
        FileTime expected;
    };
    const Case cases[] = {
        {0, localTime},
        {60, localTime - 60 * kFileTimeUnitsPerMinute},
        {-30, localTime + 30 * kFileTimeUnitsPerMinute},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.correction);
        // The previous round's file is removed and the item reset to Queued, so each round is a
        // fresh upload. The before count limits the checks to this round's commands.
        scenario.server.Remove("/site/d/f");
        item->state.store(PlanItemState::Queued);
        const size_t before = scenario.server.Commands().size();
        ASSERT_EQ(Upload(true, row.correction), -1);

        const std::vector<test::ServerCommand> commands = scenario.server.Commands();
        // Exactly STOR, then MFMT with the local time minus the correction. For example, a
        // correction of -30 minutes gives localTime plus 30 minutes.
        ASSERT_EQ(commands.size(), before + 2);
        EXPECT_EQ(commands[before].verb, "STOR");
        EXPECT_EQ(commands[before + 1].verb, "MFMT");
        EXPECT_EQ(commands[before + 1].path, "/site/d/f");
        EXPECT_EQ(commands[before + 1].time, row.expected);
        EXPECT_EQ(scenario.server.TimeOf("/site/d/f"), row.expected);
    }
}

TEST_F(UploadFileTaskTest, WithoutCopyingNoTimeIsSet)
{
    // A nonzero correction alone sends no MFMT; the time is only set when copying is on.
    ASSERT_EQ(Upload(false, 60), -1);
    for (const auto &line : scenario.server.CommandLines())
        EXPECT_EQ(line.rfind("MFMT", 0), std::string::npos) << line;
}

TEST_F(UploadFileTaskTest, FailuresShowTheLocalOrTheServerPath)
{
    struct Case
    {
        const char *name;
        const char *failingVerb; // nullptr: the local file is gone
        SessionErrorCode session;
        uint32_t task;
        // True when the detail must be the local disk path instead of the server path.
        bool localDetail;
    };
    const Case cases[] = {
        {"local file deleted after the comparison", nullptr, 0, kTaskErrorLocalFileRead, true},
        {"STOR refused", "STOR", kSessionFileNotAccessed, kTaskErrorFileNotAccessed, false},
        {"disk full", "STOR", kSessionInsufficientStorage, kTaskErrorInsufficientStorage, false},
        {"time not settable", "MFMT", kSessionFileNotAccessedOrUnsupported,
         kTaskErrorFileTimeNotSet, false},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets a new scenario, because each one fails in a different way and leaves its
        // own commands behind.
        UploadScenario fresh;
        fresh.LocalDirectory("d");
        fresh.LocalFile("d/f", "content");
        auto freshPlan = fresh.Plan();
        auto freshItem = FileItem(freshPlan, "d/f");
        freshItem->state.store(PlanItemState::Queued);
        fresh.server.AddDirectory("/site/d");
        if (row.failingVerb)
            fresh.server.Fail(row.failingVerb, "/site/d/f", row.session);
        else
            ASSERT_EQ(unlink(fresh.LocalPath("d/f").c_str()), 0);

        auto task = MakeUploadFileTask(&fresh.observer, UploadScenario::kServerRoot,
                                       fresh.local.Path(), freshItem, true, 0);
        std::string detail;
        EXPECT_EQ(RunTask(*task, fresh.server, &detail), row.task);
        EXPECT_EQ(detail, row.localDetail ? fresh.LocalPath("d/f") : "/site/d/f");
        // Every failure leaves the item Queued. That includes a refused MFMT, which comes after a
        // successful STOR.
        EXPECT_EQ(freshItem->state.load(), PlanItemState::Queued);
        if (!row.failingVerb) {
            // Nothing reaches the server for a file that cannot be read.
            EXPECT_THAT(fresh.server.CommandLines(), IsEmpty());
        }
    }
}

// An editor saving the file while it is sent: by renaming a new file over it (the open file is
// then the old one, unchanged) or by writing it in place. The server then holds an old or torn
// copy, so the upload does not count: it is sent once more, and a file that changes on every
// send fails with the local read error instead of passing for uploaded.
TEST(UploadFileTaskChangesTest, AFileSavedWhileItIsSentIsSentAgain)
{
    enum class Save
    {
        RenameOver,
        InPlace,
    };
    struct Case
    {
        const char *name;
        Save save;
        int saves;    // how many sends see a save
        int64_t task; // -1: uploaded
    };
    const Case cases[] = {
        {"renamed over once", Save::RenameOver, 1, -1},
        {"rewritten in place once", Save::InPlace, 1, -1},
        {"renamed over at every send", Save::RenameOver, 2, kTaskErrorLocalFileRead},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        UploadScenario fresh;
        fresh.LocalDirectory("d");
        fresh.LocalFile("d/f", "old text", At(100));
        auto freshPlan = fresh.Plan();
        auto freshItem = FileItem(freshPlan, "d/f");
        freshItem->state.store(PlanItemState::Queued);
        fresh.server.AddDirectory("/site/d");
        const std::string path = fresh.LocalPath("d/f");
        int saved = 0;
        // Each save writes "new N" plus "txt", eight bytes like "old text", so the size never
        // betrays the change. A rename-over save also gives the new file a later time.
        std::function<void()> save = [&] {
            ++saved;
            const std::string content = "new " + std::to_string(saved) + "txt"; // the old size
            if (row.save == Save::RenameOver) {
                test::WriteLocalFile(path + ".tmp", content, At(100 + saved));
                ASSERT_EQ(rename((path + ".tmp").c_str(), path.c_str()), 0);
            } else {
                std::FILE *file = std::fopen(path.c_str(), "r+b");
                ASSERT_TRUE(file);
                std::fwrite(content.data(), 1, content.size(), file);
                std::fclose(file);
            }
            // The hook registers itself again while fewer than row.saves saves have happened, so
            // exactly that many sends are followed by a save; the check on saved below confirms
            // the count.
            if (saved < row.saves)
                fresh.server.After("STOR", "/site/d/f", save);
        };
        fresh.server.After("STOR", "/site/d/f", save);

        auto task = MakeUploadFileTask(&fresh.observer, UploadScenario::kServerRoot,
                                       fresh.local.Path(), freshItem, true, 0);
        std::string detail;
        const int64_t result = RunTask(*task, fresh.server, &detail);
        EXPECT_EQ(saved, row.saves);
        // When both sends are spoiled, the task gives up after the second STOR. It reports the
        // local read error with the local path and sets no time.
        if (row.task != -1) {
            EXPECT_EQ(result, row.task);
            EXPECT_EQ(detail, path);
            EXPECT_EQ(freshItem->state.load(), PlanItemState::Queued);
            // No time is set on a copy that is not current.
            EXPECT_THAT(fresh.server.CommandLines(),
                        ElementsAre("STOR /site/d/f", "STOR /site/d/f"));
            continue;
        }
        ASSERT_EQ(result, -1);
        EXPECT_EQ(freshItem->state.load(), PlanItemState::Done);
        EXPECT_THAT(fresh.server.CommandLines(),
                    ElementsAre("STOR /site/d/f", "STOR /site/d/f", "MFMT /site/d/f"));
        // The second send carries the saved content, and only then is the time set.
        EXPECT_THAT(fresh.server.Tree("/site"), ElementsAre("d/", "d/f=new 1txt"));
    }
}

// A directory "d" with one file to upload, and what the server holds after the upload: two
// files and a subdirectory.
struct FinishPlan
{
    FinishPlan()
    {
        scenario.BothDirectories("d");
        scenario.LocalFile("d/new", "n");
        plan = scenario.Plan();
        item = DirectoryItem(plan, "d");
        // One child task, the upload of d/new. The server entries below are added after planning,
        // so only the listing sees them: a 5-byte file a timed At(107), new, and the subdirectory
        // sub.
        item->childTaskCount = 1;
        scenario.server.AddFile("/site/d/a", "12345", At(107));
        scenario.server.AddFile("/site/d/new", "n", At(200));
        scenario.server.AddDirectory("/site/d/sub");
    }

    // The time source decides which listing command is sent and whether MDTM follows for coarse
    // times.
    int64_t Finish(int32_t timeSource, std::string *detail = nullptr)
    {
        auto task = MakeFinishDirectoryTask(&scenario.observer, UploadScenario::kServerRoot, item,
                                            timeSource);
        return RunTask(*task, scenario.server, detail);
    }

    UploadScenario scenario;
    std::shared_ptr<DirectoryPlanItem> plan;
    std::shared_ptr<DirectoryPlanItem> item;
};

TEST(FinishDirectoryTaskTest, MlsdListingToTheSecondAsksNoTimes)
{
    FinishPlan setup;
    ASSERT_EQ(setup.Finish(kTimeSourceMlsd), -1);
    // With MLSD as the time source, one MLSD is the only command; no MDTM is needed.
    EXPECT_THAT(setup.scenario.server.CommandLines(), ElementsAre("MLSD /site/d"));
    EXPECT_THAT(setup.scenario.observer.Lines(), ElementsAre("begin 1 /site/d", "end 1 /site/d"));

    // The listings are stored on the plan item for the job to take over. The directories and files
    // read below are exactly the server entries added by FinishPlan.
    const auto &listings = setup.item->serverListings;
    ASSERT_EQ(listings.directories.size(), 1u);
    EXPECT_EQ(listings.directories[0]->name, "sub");
    EXPECT_FALSE(listings.directories[0]->isLink);
    EXPECT_TRUE(listings.directories[0]->parent.expired()); // adopted by the job later
    ASSERT_EQ(listings.files.size(), 2u);
    const ServerFileNode &a = *listings.files[0];
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.size, 5u);
    EXPECT_EQ(a.listingTime, At(107));
    EXPECT_EQ(a.exactTime, At(107)); // MLSD times are exact
    EXPECT_EQ(a.timePrecision, 0);
    // The file list holds a before new, the order the expectations here rely on.
    EXPECT_EQ(listings.files[1]->name, "new");
    // Neither done nor counted: the completion is no child task.
    EXPECT_EQ(setup.item->state.load(), PlanItemState::Pending);
    EXPECT_EQ(setup.item->finishedChildTasks.load(), 0);
}

TEST(FinishDirectoryTaskTest, CoarseListingTimesAreAskedByMdtmAsTheTimeSourceSays)
{
    struct Case
    {
        const char *name;
        int32_t listPrecision;
        int32_t timeSource;
        bool asks;
    };
    // The case names give the listing precision: 2 is date only, 1 is minutes, 0 is seconds. asks
    // says whether MDTM must follow for each listed file.
    const Case cases[] = {
        {"date only, MDTM for date-only files", 2, kTimeSourceListDateMdtm, true},
        {"minutes, MDTM only for date-only files", 1, kTimeSourceListDateMdtm, false},
        {"minutes, MDTM for every coarse file", 1, kTimeSourceListMdtm, true},
        {"seconds, MDTM for every coarse file", 0, kTimeSourceListMdtm, false},
        {"date only, never MDTM", 2, kTimeSourceListOnly, false},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        FinishPlan setup;
        setup.scenario.server.SetListPrecision(row.listPrecision);
        ASSERT_EQ(setup.Finish(row.timeSource), -1);

        const auto &files = setup.item->serverListings.files;
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[0]->timePrecision, row.listPrecision);
        // Without MDTM the exact time stays 0; the listing time alone is kept, with its coarse
        // precision.
        EXPECT_EQ(files[0]->exactTime, row.asks ? At(107) : 0);
        if (row.asks) {
            // One MDTM per listed file, in listing order. Each reply advances the progress
            // position out of the file count, 1/2 then 2/2.
            EXPECT_THAT(setup.scenario.server.CommandLines(),
                        ElementsAre("LIST /site/d", "MDTM /site/d/a", "MDTM /site/d/new"));
            EXPECT_THAT(setup.scenario.observer.Lines(),
                        ElementsAre("begin 1 /site/d", "progress 1 /site/d 1/2",
                                    "progress 1 /site/d 2/2", "end 1 /site/d"));
        } else {
            EXPECT_THAT(setup.scenario.server.CommandLines(), ElementsAre("LIST /site/d"));
            EXPECT_THAT(setup.scenario.observer.Lines(),
                        ElementsAre("begin 1 /site/d", "end 1 /site/d"));
        }
    }
}

TEST(FinishDirectoryTaskTest, FailuresShowTheDirectoryPath)
{
    struct Case
    {
        const char *name;
        const char *verb;
        const char *path;
        SessionErrorCode session;
        uint32_t task;
    };
    const Case cases[] = {
        {"directory no longer enterable", "MLSD", "/site/d", kSessionDirectoryNotAccessed,
         kTaskErrorDirectoryNotAccessed},
        {"listing not understood", "MLSD", "/site/d", kSessionListParsingError,
         kTaskErrorListParsing},
        {"file time refused", "MDTM", "/site/d/new", kSessionFileNotAccessed,
         kTaskErrorFileNotAccessed},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        FinishPlan setup;
        setup.scenario.server.Fail(row.verb, row.path, row.session);
        // Date-only listings make the ListDateMdtm source ask MDTM for every file, so the failing
        // MDTM on d/new is actually reached.
        setup.scenario.server.SetListPrecision(2);
        const int32_t source =
            std::string(row.verb) == "MDTM" ? kTimeSourceListDateMdtm : kTimeSourceMlsd;
        std::string detail;
        EXPECT_EQ(setup.Finish(source, &detail), row.task);
        // Every failure names the directory being finished, even when the MDTM of one of its files
        // failed.
        EXPECT_EQ(detail, "/site/d");
    }
}

} // namespace
} // namespace mirsand

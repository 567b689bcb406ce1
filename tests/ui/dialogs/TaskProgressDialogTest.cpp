// The progress dialog: its status lines, Cancel in its three forms, and what Run gives back.

#include "support/qt/QtTestSupport.h"
#include "ui/dialogs/DialogTestSupport.h"

#include "base/StopSignal.h"
#include "engine/project/ProjectFile.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "ui/dialogs/progress/TaskProgressDialog.h"
#include "ui/dialogs/progress/TextProgressBar.h"
#include "ui/model/commands/BusyMark.h"

#include <QPushButton>
#include <QTest>

#include <atomic>
#include <future>
#include <stdexcept>

namespace mirsand::test {

namespace {

// A task that reports the given steps, then waits until the test lets it go; then throws what
// the test chose, or returns.
struct HeldTask
{
    std::vector<ProgressStep> steps;
    std::vector<bool> ended;
    std::promise<void> release;
    std::function<void()> then;
    std::atomic<bool> reported{false}; // every step has been reported

    // Body may be called only once per HeldTask, since a std::promise hands out its future a
    // single time and a second get_future throws. The returned body keeps this and observer by
    // reference, so both must outlive the run; the shared future is copied in by value.
    std::function<void()> Body(ProgressObserver &observer)
    {
        std::shared_future<void> released = release.get_future().share();
        return [this, &observer, released] {
            // Steps are begun in order. Step i is ended only when ended has an entry for i that is
            // true, so a shorter ended leaves the remaining steps open.
            for (size_t i = 0; i < steps.size(); ++i) {
                observer.OnStepBegin(steps[i]);
                if (i < ended.size() && ended[i])
                    observer.OnStepEnd(steps[i]);
            }
            // This is set only after every step has been begun, so a check that waits on it sees
            // all the lines the task will report.
            reported = true;
            // The body blocks here until the test's ReleaseOnExit sets the promise; without that
            // release Run never returns.
            released.wait();
            // An empty then makes the body return normally; a then that throws is what Run is
            // expected to hand back.
            if (then)
                then();
        };
    }
};

// Lets the held task go however the checks before it end.
struct ReleaseOnExit
{
    std::promise<void> &release;
    // The destructor sets the promise even when a QVERIFY returns early from the check. A promise
    // can be set only once, so each task gets one ReleaseOnExit.
    ~ReleaseOnExit() { release.set_value(); }
};

// Runs call and returns the code of a TaskFTPException it throws, or -1 when nothing is thrown;
// any other exception passes through. For example, a TaskFTPException with
// kTaskErrorFileNotAccessed and "/site/f.txt" gives that code and, when detail is given, that
// text.
int TaskCodeOf(const std::function<void()> &call, std::string *detail = nullptr)
{
    try {
        call();
    } catch (const TaskFTPException &failure) {
        if (detail)
            *detail = failure.detail;
        return static_cast<int>(failure.code);
    }
    return -1;
}

} // namespace

class TaskProgressDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetUiTestState(); }

    void threeRowsStackUnderOneAnotherAndPushCancelDown()
    {
        StopSignal stop;
        TaskProgressDialog one("Loading", 1, &stop);
        TaskProgressDialog three("Uploading", 3, &stop);
        // Bars sit 30 px apart (tops 10, 40, 70), so two extra rows add 60 px to the dialog and
        // move Cancel down by the same amount.
        QCOMPARE(three.height() - one.height(), 60);
        QCOMPARE(three.CancelButton()->y() - one.CancelButton()->y(), 60);
        QCOMPARE(three.Bars().size(), size_t(3));
        const int tops[] = {10, 40, 70};
        for (size_t i = 0; i < 3; ++i) {
            const QRect bar = three.Bars()[i]->geometry();
            QCOMPARE(bar.top(), tops[i]);
            QCOMPARE(bar.left(), 10);
            // QRect::right() is left + width - 1, so adding 1 gives the bar's end, which must
            // leave a 10 px margin on the right as on the left.
            QCOMPARE(bar.right() + 1, three.width() - 10);
            QCOMPARE(bar.height(), 22);
        }
        // Cancel must start below the last bar, whose bottom is at 70 + 22 = 92.
        QVERIFY(three.CancelButton()->y() >= 70 + 22);

        HeldTask task;
        task.steps = {{ProgressStepKind::UploadFile, "/site/a.txt", 1000, 100},
                      {ProgressStepKind::ListDirectory, "/site/docs", 10, 4}}; // 2 of 3 slots
        bool checked = false;
        // The check has to run while Run is still waiting on the held task; checked is verified
        // only after Run returns.
        WhenTrue([&] { return three.isVisible() && task.reported; },
                 [&] {
                     const ReleaseOnExit release{task.release};
                     // The bars are read only after Tick, so they show what the task reported.
                     three.Tick();
                     QVERIFY(three.Bars()[0]->isVisible());
                     QVERIFY(three.Bars()[1]->isVisible());
                     QVERIFY(!three.Bars()[2]->isVisible());
                     QCOMPARE(three.Bars()[0]->Text(), QString("/site/a.txt"));
                     // The second step was reported at position 4 of 10, and its bar shows the
                     // same position.
                     QCOMPARE(three.Bars()[1]->Position(), 4u);
                     // The program counts as busy while Run is in progress, and no longer once it
                     // returns.
                     QVERIFY(IsProgramBusy());
                     checked = true;
                 });
        three.Run(nullptr, task.Body(three));
        QVERIFY(checked);
        QVERIFY(!IsProgramBusy());
    }

    void pictures()
    {
        // 1, 3 and 9 lines; the nine show every kind; one ended (full bar), one elided.
        struct Picture
        {
            const char *name;
            size_t rows;
            bool cancel;
        } const pictures[] = {{"progress-1-row", 1, false},
                              {"progress-3-rows", 3, true},
                              {"progress-9-rows", 9, false}};
        for (const Picture &picture : pictures) {
            StopSignal stop;
            TaskProgressDialog dialog("Uploading Changes", picture.rows, &stop);
            HeldTask task;
            for (uint32_t kind = 0; kind < picture.rows; ++kind) {
                // The single-row picture always uses kind 5, while the others take kinds 0 to rows
                // - 1. The range is 100 * (kind + 1) and the position is 10 + 10 * kind * (kind %
                // 3): kind 1 is 20 of 200, kind 2 is 50 of 300, and kind 3 is 10 of 400.
                task.steps.push_back({static_cast<ProgressStepKind>(picture.rows == 1 ? 5 : kind),
                                      "/site/docs/file-" + std::to_string(kind) + ".html",
                                      100 * (kind + 1), 10 + 10 * kind * (kind % 3)});
            }
            task.ended.assign(picture.rows, false);
            // Only the pictures with three or more rows get an ended line and an over-long path.
            if (picture.rows >= 3) {
                task.ended[1] = true;
                task.steps[2].text = "/site/a/very/long/path/that/does/not/fit/in/the/line/"
                                     "of/the/progress/dialog/and/ends/in/an/ellipsis.txt";
            }
            bool grabbed = false;
            WhenTrue([&] { return dialog.isVisible() && task.reported; },
                     [&] {
                         const ReleaseOnExit release{task.release};
                         dialog.Tick();
                         // Only the three-row picture is grabbed after Cancel has been clicked.
                         if (picture.cancel)
                             QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
                         grabbed = SaveGrab(&dialog, picture.name);
                     });
            dialog.Run(nullptr, task.Body(dialog));
            QVERIFY(grabbed);
        }
    }

    void cancelGreysTheButtonSetsTheStopAndWaitsForTheTask()
    {
        const std::function<void(TaskProgressDialog &)> cancels[] = {
            [](TaskProgressDialog &dialog) {
                QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
            },
            [](TaskProgressDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
            [](TaskProgressDialog &dialog) { dialog.close(); },
        };
        for (const auto &cancel : cancels) {
            StopSignal stop;
            TaskProgressDialog dialog("Loading", 1, &stop);
            HeldTask task;
            // The task fails as stopped by the user only if the stop is set when it is released,
            // so each of the three cancels must set it.
            task.then = [&stop] {
                if (stop.IsSet())
                    throw TaskFTPException(kTaskErrorStoppedByUser);
            };
            bool stayed = false;
            WhenTrue([&] { return dialog.isVisible(); },
                     [&] {
                         const ReleaseOnExit release{task.release};
                         QVERIFY(dialog.CancelButton()->isEnabled());
                         cancel(dialog);
                         // Each form of cancel disables the button at once and sets the stop
                         // before the task has ended.
                         QVERIFY(!dialog.CancelButton()->isEnabled());
                         QVERIFY(stop.IsSet());
                         // Whatever the cancel posted has run; the task still holds.
                         QVERIFY(FlushPostedEvents());
                         // The dialog must still be open after the cancel's posted events have
                         // run; it closes only once the task ends.
                         stayed = dialog.isVisible();
                     });
            // Run hands back the task's failure and leaves the dialog hidden.
            QCOMPARE(TaskCodeOf([&] { dialog.Run(nullptr, task.Body(dialog)); }),
                     int(kTaskErrorStoppedByUser));
            QVERIFY(stayed);
            QVERIFY(!dialog.isVisible());
        }
    }

    void runThrowsTheTaskFailureAndAnythingElseAsAnInternalError()
    {
        struct
        {
            std::function<void()> fail;
            int code;
            std::string detail;
        } const cases[] = {
            {[] { throw TaskFTPException(kTaskErrorFileNotAccessed, "/site/f.txt"); },
             int(kTaskErrorFileNotAccessed), "/site/f.txt"},
            {[] { throw std::runtime_error("vector too long"); }, int(kTaskErrorInternal), ""},
            {[] { throw 42; }, int(kTaskErrorInternal), ""},
            {[] {}, -1, ""},
        };
        for (const auto &test : cases) {
            StopSignal stop;
            TaskProgressDialog dialog("Loading", 1, &stop);
            std::string detail;
            QCOMPARE(TaskCodeOf([&] { dialog.Run(nullptr, test.fail); }, &detail), test.code);
            QCOMPARE(detail, test.detail);
        }
        QCOMPARE(LookupTaskError(kTaskErrorInternal), std::string("Internal error"));
    }

    // The program's other families, which a task's boundary should have turned into task
    // failures, are internal errors without a cause: only a failure from outside the program
    // gives its text as the cause.
    void anotherFamilyOfTheProgramIsAnInternalErrorWithoutCause()
    {
        const std::function<void()> failures[] = {
            [] { throw FTPException(30, "550 Permission denied"); },
            [] { throw ProjectSaveFileWriteErrorException(); },
        };
        for (const auto &fail : failures) {
            StopSignal stop;
            TaskProgressDialog dialog("Loading", 1, &stop);
            try {
                dialog.Run(nullptr, fail);
                QFAIL("nothing thrown");
            } catch (const TaskFTPException &failure) {
                // These are internal errors that carry no cause, unlike a failure from outside the
                // program.
                QCOMPARE(failure.code, uint32_t(kTaskErrorInternal));
                QCOMPARE(failure.cause, std::string());
            }
        }
    }

    void aReusedStepRecordTakesOverItsLine()
    {
        StopSignal stop;
        TaskProgressDialog dialog("Uploading", 1, &stop);
        dialog.Run(nullptr, [&dialog] {
            ProgressStep step{ProgressStepKind::UploadFile, "/site/failed", 1000, 300};
            // This step is begun but never ended; the next begin reuses the same record and takes
            // over the line.
            dialog.OnStepBegin(step); // never ended
            step = {ProgressStepKind::DeleteFile, "/site/next", 0, 0};
            dialog.OnStepBegin(step);
            // The step is ended with range 0 and position 0, yet the line shows a full bar of 1 of
            // 1.
            step.position = 0;
            dialog.OnStepEnd(step);
        });
        // Run's last tick shows the state the task left.
        QCOMPARE(dialog.Bars()[0]->Text(), QString("/site/next"));
        QCOMPARE(dialog.Bars()[0]->Position(), 1u);
        QCOMPARE(dialog.Bars()[0]->Range(), 1u);
    }
};

} // namespace mirsand::test

using mirsand::test::TaskProgressDialogTest;
MIRSAND_QT_TEST(TaskProgressDialogTest);

#include "TaskProgressDialogTest.moc"

// The wait dialog's timing on a clock the test moves: when the dialog comes up, how long it
// stays, and that whatever the task throws comes back.

#include "ui/model/dialogs/progress/WaitDialogRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>

namespace mirsand {
namespace {

class FakeClock final : public WaitClock
{
public:
    int64_t NowMilliseconds() const override { return now.load(); }
    std::atomic<int64_t> now{1000};
};

// A task that runs until the test lets it end; the worker's word that it is done arrives as a
// future.
struct HeldTask
{
    std::promise<void> release;
    std::promise<void> done;

    void Start(WaitDialogRun &run)
    {
        std::shared_future<void> released = release.get_future().share();
        run.Start([released] { released.wait(); }, [this] { done.set_value(); });
    }
    void EndNow()
    {
        release.set_value();
        done.get_future().wait();
    }
};

TEST(WaitDialogRunTest, ATaskOf100MillisecondsShowsNothing)
{
    FakeClock clock;
    WaitDialogRun run(false, clock);
    HeldTask task;
    task.Start(run);
    WaitDecision decision = run.Next();
    EXPECT_EQ(decision.stage, WaitStage::Hidden);
    EXPECT_EQ(decision.deadline, 1250);
    clock.now = 1100;
    task.EndNow();
    EXPECT_EQ(run.Next().stage, WaitStage::Finished);
    run.Finish();
}

TEST(WaitDialogRunTest, ATaskOf300MillisecondsShowsTheDialogAtLeast250Milliseconds)
{
    FakeClock clock;
    WaitDialogRun run(false, clock);
    HeldTask task;
    task.Start(run);
    clock.now = 1249;
    EXPECT_EQ(run.Next().stage, WaitStage::Hidden);
    clock.now = 1250;
    EXPECT_EQ(run.Next().stage, WaitStage::Show);
    clock.now = 1251; // the dialog took a moment to come up: its 250 ms count from there
    WaitDecision decision = run.MarkShown();
    EXPECT_EQ(decision.stage, WaitStage::Shown);
    EXPECT_EQ(decision.deadline, 1501);
    clock.now = 1300;
    task.EndNow();
    decision = run.Next();
    EXPECT_EQ(decision.stage, WaitStage::Shown);
    EXPECT_EQ(decision.deadline, 1501);
    clock.now = 1500;
    EXPECT_EQ(run.Next().stage, WaitStage::Shown);
    clock.now = 1501;
    EXPECT_EQ(run.Next().stage, WaitStage::Finished);
    run.Finish();
}

TEST(WaitDialogRunTest, ALongTaskKeepsTheDialogUntilItEnds)
{
    FakeClock clock;
    WaitDialogRun run(false, clock);
    HeldTask task;
    task.Start(run);
    clock.now = 1300;
    EXPECT_EQ(run.Next().stage, WaitStage::Show);
    run.MarkShown();
    clock.now = 5000;
    EXPECT_EQ(run.Next().stage, WaitStage::Shown);
    task.EndNow();
    EXPECT_EQ(run.Next().stage, WaitStage::Finished);
    run.Finish();
}

TEST(WaitDialogRunTest, ShownAtOnceStaysAtLeast250MillisecondsForATaskThatEndsAtOnce)
{
    FakeClock clock;
    WaitDialogRun run(true, clock);
    std::promise<void> done;
    run.Start([] {}, [&done] { done.set_value(); });
    done.get_future().wait();
    EXPECT_EQ(run.Next().stage, WaitStage::Show);
    EXPECT_EQ(run.MarkShown().deadline, 1250);
    clock.now = 1249;
    EXPECT_EQ(run.Next().stage, WaitStage::Shown);
    clock.now = 1250;
    EXPECT_EQ(run.Next().stage, WaitStage::Finished);
    run.Finish();
}

struct OddFailure
{
    int value;
};

TEST(WaitDialogRunTest, WhateverTheTaskThrowsComesBack)
{
    const std::function<void()> throwers[] = {
        [] { throw std::runtime_error("disk gone"); },
        [] { throw OddFailure{42}; },
        [] { throw 7; },
    };
    for (size_t i = 0; i < std::size(throwers); ++i) {
        SCOPED_TRACE(i);
        FakeClock clock;
        WaitDialogRun run(false, clock);
        std::promise<void> done;
        run.Start(throwers[i], [&done] { done.set_value(); });
        done.get_future().wait();
        EXPECT_EQ(run.Next().stage, WaitStage::Finished);
        try {
            run.Finish();
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error &failure) {
            EXPECT_EQ(i, 0u);
            EXPECT_STREQ(failure.what(), "disk gone");
        } catch (const OddFailure &failure) {
            EXPECT_EQ(i, 1u);
            EXPECT_EQ(failure.value, 42);
        } catch (int value) {
            EXPECT_EQ(i, 2u);
            EXPECT_EQ(value, 7);
        }
    }
}

} // namespace
} // namespace mirsand

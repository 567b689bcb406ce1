#include "base/StopSignal.h"
#include "ftp/net/TimeoutChecker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace mirsand {
namespace {

using Clock = std::chrono::steady_clock;

TEST(StopSignalTest, WaitForReturnsTheFlag)
{
    StopSignal stop;
    EXPECT_FALSE(stop.IsSet());
    EXPECT_FALSE(stop.WaitFor(0));
    EXPECT_FALSE(stop.WaitFor(-5));
    EXPECT_FALSE(stop.WaitFor(20));

    stop.Set();
    EXPECT_TRUE(stop.IsSet());
    EXPECT_TRUE(stop.WaitFor(0));
    // A raised signal stays raised: a long wait returns at once.
    EXPECT_TRUE(stop.WaitFor(60 * 60 * 1000));
    stop.Set();
    EXPECT_TRUE(stop.IsSet());

    stop.Reset();
    EXPECT_FALSE(stop.IsSet());
    EXPECT_FALSE(stop.WaitFor(0));
}

TEST(StopSignalTest, WaitAfterResetSleepsTheWholeTime)
{
    StopSignal stop;
    stop.Set();
    stop.Reset();
    const auto start = Clock::now();
    EXPECT_FALSE(stop.WaitFor(50));
    // The steady clock only moves forward, so this cannot pass early by accident.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));
}

TEST(StopSignalTest, SetFromAnotherThreadWakesEveryWaiter)
{
    StopSignal stop;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            // Far longer than any test run: only Set can end these waits.
            if (stop.WaitFor(10 * 60 * 1000))
                ++woken;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.Set();
    for (auto &waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 3);
}

// The flag is read without a lock while another thread raises and clears it. The end state is
// all that can be asserted here; the ThreadSanitizer build (this area holds a TSAN file) is what
// proves the reads and writes never race.
TEST(StopSignalTest, ResetAndSetRaceWithPollers)
{
    StopSignal stop;
    std::atomic<bool> done{false};
    std::thread poller([&] {
        while (!done.load())
            (void)stop.IsSet();
    });
    for (int i = 0; i < 1000; ++i) {
        stop.Set();
        stop.Reset();
    }
    done = true;
    poller.join();
    EXPECT_FALSE(stop.IsSet());
}

// The rule is checked at given ticks, so a boundary never depends on how long the test thread
// waited between two statements.
TEST(TimeoutCheckerTest, LimitIsTheTimeOutOrTheStopLimit)
{
    struct Case
    {
        uint32_t timeout;
        bool stopped;
        uint32_t elapsed;
        bool expired;
    };
    // clang-format off
    const Case cases[] = {
        {10000, false, 0, false},
        {10000, false, 10000, false}, // "exceeds": equal is not yet expired
        {10000, false, 10001, true},
        {10000, true, 5000, false}, // a stop shortens a long time-out to 5000 ms
        {10000, true, 5001, true},
        {2000, true, 2001, true}, // a shorter time-out stays
        {2000, true, 2000, false},
        {2000, true, 1999, false},
        {0, false, 0, false},
        {0, false, 1, true},
    };
    // clang-format on
    for (const Case &c : cases) {
        StopSignal stop;
        if (c.stopped)
            stop.Set();
        TimeoutChecker checker(&stop, c.timeout);
        constexpr uint32_t kStart = 1000000;
        checker.RestartAt(kStart);
        EXPECT_EQ(checker.ExpiredAt(kStart + c.elapsed), c.expired)
            << "timeout " << c.timeout << " stopped " << c.stopped << " elapsed " << c.elapsed;
    }
}

// Elapsed is "tick - start" modulo 2^32, so a start just before the wrap counts on across it.
TEST(TimeoutCheckerTest, WrapAroundOfTheTickIsHarmless)
{
    TimeoutChecker checker(nullptr, 1000);
    checker.RestartAt(0xFFFFFF00u);
    EXPECT_FALSE(checker.ExpiredAt(0xFFFFFF00u));
    EXPECT_FALSE(checker.ExpiredAt(0x000002E8u)); // 1000 ms after the start, across the wrap
    EXPECT_TRUE(checker.ExpiredAt(0x000002E9u));
    EXPECT_TRUE(checker.ExpiredAt(0x7FFFFFFFu));
}

// IsExpired reads the tick itself: a start an hour back has expired, and Restart starts the time
// again (a minute of margin, which no scheduling delay between the two statements crosses).
TEST(TimeoutCheckerTest, IsExpiredAndRestartUseTheTickNow)
{
    TimeoutChecker checker(nullptr, 60 * 1000);
    checker.RestartAt(GetTickCount() - 60 * 60 * 1000);
    EXPECT_TRUE(checker.IsExpired());
    checker.Restart();
    EXPECT_FALSE(checker.IsExpired());
}

} // namespace
} // namespace mirsand

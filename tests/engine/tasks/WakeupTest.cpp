#include "engine/tasks/Wakeup.h"

#include <gtest/gtest.h>

#include <thread>

namespace mirsand {
namespace {

TEST(Wakeup, PostBeforeTheWaitIsNotLost)
{
    Wakeup wakeup;
    int value = 0;
    std::thread poster([&] {
        value = 42;
        wakeup.Post();
    });
    poster.join(); // the post is over before the wait starts
    wakeup.Wait();
    EXPECT_EQ(value, 42);
}

// Two threads hand a counter back and forth, each sleeping until the other posts: every
// hand-over must arrive, and each side must see what the other wrote before posting.
TEST(Wakeup, HandsOverBackAndForth)
{
    constexpr int kRounds = 20000;
    Wakeup toWorker;
    Wakeup toMain;
    int counter = 0;
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            toWorker.Wait();
            ++counter;
            toMain.Post();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ++counter;
        toWorker.Post();
        toMain.Wait();
        ASSERT_EQ(counter, 2 * (i + 1));
    }
    worker.join();
    EXPECT_EQ(counter, 2 * kRounds);
}

} // namespace
} // namespace mirsand

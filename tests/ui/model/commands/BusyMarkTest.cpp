#include "ui/model/commands/BusyMark.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace mirsand;

TEST(BusyMarkTest, WaitersRunOnceWhenTheLastHoldIsReleased)
{
    std::vector<int> ran;
    WhenNotBusy([&] { ran.push_back(0); }); // not busy: at once
    EXPECT_EQ(ran, (std::vector<int>{0}));
    {
        std::optional<BusyHold> outer(std::in_place);
        {
            BusyHold inner;
            WhenNotBusy([&] { ran.push_back(1); });
            WhenNotBusy([&] { ran.push_back(2); });
        }
        EXPECT_EQ(ran, (std::vector<int>{0})); // still held by the outer hold
        outer.reset();
        EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
        EXPECT_FALSE(IsProgramBusy());
    }
    BusyHold again;
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2})); // a waiter runs only once
}

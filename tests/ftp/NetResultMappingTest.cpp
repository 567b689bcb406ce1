/*
 * Checks MapDataConnectionError against a table of NetResult values, each mapped once with the
 * flag false and once with it true; values past the table's range (1000 and -1) map to 0.
 */
#include "ftp/NetResultMapping.h"

#include <gtest/gtest.h>

using namespace mirsand;

namespace {

TEST(NetResultMappingTest, ControlAndDataMappings)
{
    struct Case
    {
        NetResult result;
        SessionErrorCode control;
        SessionErrorCode data;
    };
    const Case cases[] = {
        {1, 10, 11},  {2, 0, 0},    {3, 3, 3},
        {4, 0, 0},    {5, 5, 5},    {6, 7, 8},
        {7, 13, 14},  {8, 13, 14},  {9, 6, 6},
        {10, 24, 24}, {11, 25, 25}, {12, 26, 26},
        {13, 23, 23}, {14, 10, 11}, {15, 28, 28},
        {16, 13, 14}, {17, 13, 14}, {18, 13, 14},
        {19, 0, 0},   {1000, 0, 0}, {static_cast<NetResult>(-1), 0, 0},
    };
    for (const Case &c : cases) {
        // The flag picks the column: false gives the control code, true the data code.
        EXPECT_EQ(MapDataConnectionError(c.result, false), c.control) << c.result;
        EXPECT_EQ(MapDataConnectionError(c.result, true), c.data) << c.result;
    }
}

} // namespace

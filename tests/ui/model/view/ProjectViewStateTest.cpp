// The panel values the project view keeps in the program's settings, and the server panel's
// message for a failed load.

#include "ui/model/view/ProjectViewState.h"

#include "engine/settings/SettingsStore.h"
#include "engine/tasks/TaskErrorTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace mirsand {
namespace {

struct PanelValuesTest : ::testing::Test
{
    std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
    RegistryKey key{store, std::string(kProgramKeyPath)};
};

TEST_F(PanelValuesTest, StoredValuesAndTheirDefaults)
{
    struct Case
    {
        const char *what;
        std::optional<uint32_t> layout, splitPos; // none: not stored
        bool asText;                              // stored as a string instead of a number
        uint32_t readLayout, readSplitPos;
    };
    const Case cases[] = {
        {"both missing", std::nullopt, std::nullopt, false, 0, 5000},
        {"swapped, bar at a third", 1, 3333, false, 1, 3333},
        {"layout 7 reads as 0", 7, 10000, false, 0, 10000},
        {"position above the range", 0, 10001, false, 0, 5000},
        {"position -1 as stored", 1, std::numeric_limits<uint32_t>::max(), false, 1, 5000},
        {"edges of the range", 0, 0, false, 0, 0},
        {"values of another type", 1, 100, true, 0, 5000},
    };
    for (const Case &c : cases) {
        store = std::make_shared<MemorySettingsStore>();
        key = RegistryKey{store, std::string(kProgramKeyPath)};
        if (c.layout) {
            if (c.asText)
                key.WriteString(kPanelLayoutValue, std::to_string(*c.layout));
            else
                key.WriteDword(kPanelLayoutValue, *c.layout);
        }
        if (c.splitPos) {
            if (c.asText)
                key.WriteString(kPanelSplitPosValue, std::to_string(*c.splitPos));
            else
                key.WriteDword(kPanelSplitPosValue, *c.splitPos);
        }
        EXPECT_EQ(ReadPanelLayout(key), c.readLayout) << c.what;
        EXPECT_EQ(ReadPanelSplitPos(key), c.readSplitPos) << c.what;
    }
}

TEST_F(PanelValuesTest, WritesReadBack)
{
    WritePanelLayout(key, 1);
    WritePanelSplitPos(key, 7250);
    EXPECT_EQ(key.ReadDword(kPanelLayoutValue, 99), 1u);
    EXPECT_EQ(ReadPanelLayout(key), 1u);
    EXPECT_EQ(ReadPanelSplitPos(key), 7250u);
    WritePanelLayout(key, 0);
    EXPECT_EQ(key.ReadDword(kPanelLayoutValue, 99), 0u);
}

TEST(ServerLoadMessage, TextsDetailAndTimeZoneButtons)
{
    struct Case
    {
        uint32_t code;
        const char *detail;
        std::string caption, subCaption;
        bool timeZoneButtons;
    };
    const Case cases[] = {
        {0, "", LookupTaskError(0), "", false},
        {12, "", LookupTaskError(12), "", false},
        {29, "/www", LookupTaskError(29), "/www", false},
        {31, "", "The time zone is not autodetected", "", true},
        {32, "", LookupTaskError(32), "", false},
        // Not in the table: shown as an internal error with the code, never thrown.
        {33, "/x", "Internal error", "33", false},
        {4000000000u, "", "Internal error", "4000000000", false},
    };
    for (const Case &c : cases) {
        const ServerLoadMessage message = DescribeServerLoadError(c.code, c.detail);
        EXPECT_EQ(message.caption, c.caption) << c.code;
        EXPECT_EQ(message.subCaption, c.subCaption) << c.code;
        EXPECT_EQ(message.timeZoneButtons, c.timeZoneButtons) << c.code;
    }
    EXPECT_EQ(LookupTaskError(0), "Stopped by user");
}

// The cause (the server's reply, the TLS reason) is a line of its own below the detail, or the
// only line; what came from the server shows its control characters as "?".
TEST(ServerLoadMessage, TheCauseIsALineOfItsOwn)
{
    EXPECT_EQ(DescribeServerLoadError(12, "", "530 Login incorrect.").subCaption,
              "530 Login incorrect.");
    EXPECT_EQ(DescribeServerLoadError(29, "/www", "550 No\r\nway\x1b").subCaption,
              "/www\n550 No??way?");
    EXPECT_EQ(DescribeServerLoadError(19, "/www/a\nb", "").subCaption, "/www/a?b");
    EXPECT_EQ(DescribeServerLoadError(77, "", "what").subCaption, "77\nwhat");
}

} // namespace
} // namespace mirsand

/*
 * Tests the window geometry helpers. FitOnScreens moves and shrinks a rectangle onto the screen it
 * overlaps most, CentreOn centres a rectangle on an owner, and the placement functions write a
 * WindowState below a registry key and read it back. A mask of kPlace* bits chooses which of
 * width, height, zoom, left and top are written and read, and left and top are stored relative to
 * an owner origin. ReadWindowPlacement lays stored values over a current state and keeps the
 * current values where stored ones are missing or unusable. RestoredWindowState returns a result
 * fitted onto the given screens, or centred on the owner when kPlaceCentre is set.
 */
#include "ui/model/app/WindowPlacement.h"

#include "engine/settings/RegistryKey.h"

#include <gtest/gtest.h>

namespace mirsand {
namespace {

const PixelRect kScreen{0, 0, 1920, 1040}; // a 1920x1080 desktop without its task bar

// A window is pushed back inside by as much as it sticks out. A left edge of 1420 with width 800
// ends at 2220, 300 past 1920, so it moves to 1120. The screen with the larger overlap wins:
// 1500..2300 covers 420 px of the left screen against 380 of the right. A window on no screen goes
// to the first one, clamped to 1120 and 440.
TEST(FitOnScreensTest, WindowsComeBackWholeOnTheScreenTheyOverlapMost)
{
    const PixelRect left{0, 0, 1920, 1040};
    const PixelRect right{1920, 0, 1280, 984};
    struct Case
    {
        const char *name;
        PixelRect rect;
        std::vector<PixelRect> screens;
        PixelRect expected;
    };
    const Case cases[] = {
        {"inside stays", {100, 50, 800, 600}, {kScreen}, {100, 50, 800, 600}},
        {"300 px past the right edge", {1420, 100, 800, 600}, {kScreen}, {1120, 100, 800, 600}},
        {"past the bottom", {100, 900, 800, 600}, {kScreen}, {100, 440, 800, 600}},
        {"negative", {-250, -40, 800, 600}, {kScreen}, {0, 0, 800, 600}},
        {"oversize shrinks to the screen", {-10, 10, 2500, 1500}, {kScreen}, {0, 0, 1920, 1040}},
        {"mostly on the second screen",
         {1800, 100, 800, 600},
         {left, right},
         {1920, 100, 800, 600}},
        {"mostly on the first screen", {1500, 100, 800, 600}, {left, right}, {1120, 100, 800, 600}},
        {"on the second, too big for it",
         {2000, 0, 1800, 1000},
         {left, right},
         {1920, 0, 1280, 984}},
        {"on no screen: the first", {5000, 3000, 800, 600}, {left, right}, {1120, 440, 800, 600}},
        {"screen not at the origin", {0, 0, 400, 300}, {{100, 30, 1000, 700}}, {100, 30, 400, 300}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitOnScreens(c.rect, c.screens), c.expected);
    }
}

TEST(CentreOnTest, CentresOnTheOwner)
{
    // Equal margins on each side: 100 + (800-400)/2 = 300 and 100 + (600-300)/2 = 250. A window
    // larger than its owner gets a smaller offset, here 100 + (800-1000)/2 = 0 and 100 +
    // (600-700)/2 = 50.
    EXPECT_EQ(CentreOn({0, 0, 400, 300}, {100, 100, 800, 600}), (PixelRect{300, 250, 400, 300}));
    EXPECT_EQ(CentreOn({0, 0, 1000, 700}, {100, 100, 800, 600}), (PixelRect{0, 50, 1000, 700}));
}

struct StoredPlacementTest : ::testing::Test
{
    std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
    // Values go under the win-main subkey of the program key, in a store held in memory.
    RegistryKey key{store, std::string(kProgramKeyPath) + "\\win-main"};
};

TEST_F(StoredPlacementTest, MainWindowRoundTrip)
{
    const uint32_t all = kPlaceWidth | kPlaceHeight | kPlaceZoom | kPlaceLeft | kPlaceTop;
    ASSERT_TRUE(WriteWindowPlacement(key, all, {{120, 80, 900, 640}, true}, {}));
    EXPECT_EQ(key.ReadDword("width", 0), 900u);
    EXPECT_EQ(key.ReadDword("height", 0), 640u);
    // A maximised window is stored as zoom 1. Reading it with default 9 shows that the value was
    // really written.
    EXPECT_EQ(key.ReadDword("zoom", 9), 1u);
    EXPECT_EQ(key.ReadDword("left", 0), 120u);
    EXPECT_EQ(key.ReadDword("top", 0), 80u);
    // With every bit set, the stored geometry fully replaces the current 640x480 state.
    const WindowState restored =
        RestoredWindowState(key, all, {{0, 0, 640, 480}, false}, {}, std::nullopt, {kScreen});
    EXPECT_EQ(restored, (WindowState{{120, 80, 900, 640}, true}));
}

TEST_F(StoredPlacementTest, OnlyThePartsTheMaskNamesAreWrittenAndRead)
{
    // The log window: size and state, centred on its owner; its position is not kept.
    ASSERT_TRUE(WriteWindowPlacement(key, kPlaceWidth | kPlaceHeight | kPlaceZoom,
                                     {{500, 400, 700, 500}, false}, {10, 10}));
    // Only the three values named by the mask exist; left and top were not written.
    EXPECT_EQ(key.ValueNames(), (std::vector<std::string>{"height", "width", "zoom"}));
    const PixelRect owner{100, 100, 1000, 800};
    const WindowState restored =
        RestoredWindowState(key, kPlaceWidth | kPlaceHeight | kPlaceZoom | kPlaceCentre,
                            {{0, 0, 300, 200}, false}, {owner.left, owner.top}, owner, {kScreen});
    // Centred on the owner using the stored size: 100 + (1000-700)/2 = 250 and 100 + (800-500)/2 =
    // 250.
    EXPECT_EQ(restored, (WindowState{{250, 250, 700, 500}, false}));
    // Without the zoom bit the window is never maximised, whatever is stored.
    ASSERT_TRUE(key.WriteDword("zoom", 1));
    EXPECT_FALSE(RestoredWindowState(key, kPlaceWidth, {{0, 0, 300, 200}, false}, {}, {}, {kScreen})
                     .maximised);
}

TEST_F(StoredPlacementTest, PositionsAreKeptRelativeToTheOwnerAndMayBeNegative)
{
    const uint32_t mask = kPlaceLeft | kPlaceTop;
    // Offsets from the owner: 50-200 = -150 and 60-100 = -40. They are stored as DWORDs whose bits
    // read back as negative int32 values.
    ASSERT_TRUE(WriteWindowPlacement(key, mask, {{50, 60, 300, 200}, false}, {200, 100}));
    EXPECT_EQ(int32_t(key.ReadDword("left", 0)), -150);
    EXPECT_EQ(int32_t(key.ReadDword("top", 0)), -40);
    // The owner moved: the window comes back at the same offset from it.
    const WindowState restored =
        ReadWindowPlacement(key, mask, {{0, 0, 300, 200}, false}, {400, 300});
    EXPECT_EQ(restored.normal, (PixelRect{250, 260, 300, 200}));
}

TEST_F(StoredPlacementTest, MissingOrUnusableValuesKeepTheCurrentGeometry)
{
    const uint32_t all = kPlaceWidth | kPlaceHeight | kPlaceZoom | kPlaceLeft | kPlaceTop;
    const WindowState current{{30, 40, 640, 480}, false};
    // With an empty key nothing is stored, so the current state comes back unchanged.
    EXPECT_EQ(ReadWindowPlacement(key, all, current, {}), current);
    ASSERT_TRUE(key.WriteDword("width", 0));
    ASSERT_TRUE(key.WriteDword("height", 0x80000000u)); // negative as a number
    ASSERT_TRUE(key.WriteString("left", "12"));         // wrong type
    // Each bad value is ignored on its own: a zero width, a height that is negative as int32, and
    // a left stored as a string all leave the current geometry.
    EXPECT_EQ(ReadWindowPlacement(key, all, current, {}), current);
}

TEST_F(StoredPlacementTest, AnOversizeStoredWindowIsShrunkOntoTheScreen)
{
    const uint32_t all = kPlaceWidth | kPlaceHeight | kPlaceLeft | kPlaceTop;
    // A stored 2400x1600 window restored onto an 800x600 screen shrinks to the screen and moves to
    // its origin.
    ASSERT_TRUE(WriteWindowPlacement(key, all, {{300, 200, 2400, 1600}, false}, {}));
    const WindowState restored = RestoredWindowState(key, all, {{0, 0, 640, 480}, false}, {},
                                                     std::nullopt, {{0, 0, 800, 600}});
    EXPECT_EQ(restored.normal, (PixelRect{0, 0, 800, 600}));
}

} // namespace
} // namespace mirsand

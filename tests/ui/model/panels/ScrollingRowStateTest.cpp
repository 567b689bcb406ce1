#include "RowModelSupport.h"

#include "ui/model/panels/ScrollingRowState.h"

#include <gtest/gtest.h>

#include <set>

using namespace mirsand;
using namespace mirsand::test;

namespace {

class RecordingSurface : public ScrollingRowSurface
{
public:
    bool ScrollBuffer(int dy) override
    {
        calls.push_back("scroll " + std::to_string(dy));
        return movesPixels;
    }
    void RepaintStrip(int top, int bottom) override
    {
        calls.push_back("strip " + std::to_string(top) + " " + std::to_string(bottom));
    }
    void UpdateNow() override {}
    void ShowScrollBar(bool show) override { calls.push_back(show ? "bar on" : "bar off"); }
    void SetScrollBar(int maximum, int page, int position) override
    {
        calls.push_back("range " + std::to_string(maximum) + " " + std::to_string(page) + " " +
                        std::to_string(position));
    }
    void OnWidthChanged() override { calls.push_back("layout"); }
    bool IsRowSelectable(int row) const override { return !unselectable.count(row); }

    std::set<int> unselectable;
    bool movesPixels = true;
    std::vector<std::string> calls;
};

struct StateFixture
{
    explicit StateFixture(int rows, int height = 95)
    {
        state.SetRowCount(rows);
        state.SetRowMetrics({19, 9});
        state.SetWindowExists(true);
        state.Resize(200, height);
    }
    RecordingSurface surface;
    InstantClock clock;
    ScrollingRowState state{surface, clock};
};

TEST(ScrollingRowStateTest, EndMarginCountsOnlyWithTheScrollBar)
{
    StateFixture shortList(3);
    EXPECT_FALSE(shortList.state.ScrollBarShown());
    shortList.state.Bottom();
    EXPECT_EQ(shortList.state.Scroll(), 0);

    StateFixture longList(10); // 190 px in 95
    EXPECT_TRUE(longList.state.ScrollBarShown());
    EXPECT_EQ(longList.surface.calls.back(), "range 198 95 0");
    longList.state.Bottom();
    EXPECT_EQ(longList.state.Scroll(), 190 + 9 - 95);
}

TEST(ScrollingRowStateTest, SelectingBelowScrollsTheBottomEdgeIntoView)
{
    StateFixture f(20);
    f.state.SelectRow(7); // rows 7 ends at 152; the page is 95
    EXPECT_EQ(f.state.Scroll(), 152 - 95);
    f.state.SelectRow(1); // above: its top at the top
    EXPECT_EQ(f.state.Scroll(), 19);
}

TEST(ScrollingRowStateTest, KeysSkipUnselectableRowsAndReachTheEnds)
{
    StateFixture f(20);
    f.surface.unselectable = {0, 1, 19};
    f.state.SelectNextSelectable(); // no selection: Home
    EXPECT_EQ(f.state.SelectedRow(), 2);
    f.state.SelectPreviousSelectable(); // nothing selectable above
    EXPECT_EQ(f.state.SelectedRow(), 2);
    f.state.SelectRow(17);
    f.state.SelectNextSelectable(); // 18 is the last selectable: scrolls to the very end
    EXPECT_EQ(f.state.SelectedRow(), 18);
    EXPECT_EQ(f.state.Scroll(), 20 * 19 + 9 - 95);
    f.state.SelectRow(3);
    f.state.SelectPreviousSelectable(); // 2 is the first selectable: to the very top
    EXPECT_EQ(f.state.SelectedRow(), 2);
    EXPECT_EQ(f.state.Scroll(), 0);
}

TEST(ScrollingRowStateTest, WithoutSelectableRowsHomeAndEndOnlyScroll)
{
    StateFixture f(20);
    for (int row = 0; row < 20; ++row)
        f.surface.unselectable.insert(row);
    f.state.SelectLastSelectable();
    EXPECT_EQ(f.state.SelectedRow(), -1);
    EXPECT_EQ(f.state.Scroll(), 20 * 19 + 9 - 95);
    f.state.SelectFirstSelectable();
    EXPECT_EQ(f.state.Scroll(), 0);
    f.state.SelectNextSelectable();
    f.state.SelectPreviousSelectable();
    EXPECT_EQ(f.state.SelectedRow(), -1);
}

TEST(ScrollingRowStateTest, PressesSelectOrClear)
{
    StateFixture f(3, 190);
    f.surface.unselectable = {1};
    EXPECT_EQ(f.state.PressAt(5), 0);
    EXPECT_EQ(f.state.SelectedRow(), 0);
    EXPECT_EQ(f.state.PressAt(20), -1); // not selectable
    EXPECT_EQ(f.state.SelectedRow(), -1);
    f.state.PressAt(40);
    EXPECT_EQ(f.state.SelectedRow(), 2);
    f.state.PressAt(100); // below the last row
    EXPECT_EQ(f.state.SelectedRow(), -1);
}

// The second press of a double click acts on the row of the first, whatever the pointer is
// over by then; without a selectable row from the first press it is a press like any other.
TEST(ScrollingRowStateTest, ADoubleClickActsOnTheRowOfItsFirstPress)
{
    StateFixture f(20);
    f.state.ScrollTo(9, false);
    EXPECT_EQ(f.state.PressAt(4), 0); // row 0, 10 px of it shown: scrolled into view
    EXPECT_EQ(f.state.Scroll(), 0);
    EXPECT_EQ(f.state.DoubleClickAt(40), 0);
    EXPECT_EQ(f.state.SelectedRow(), 0);

    f.surface.unselectable = {3};
    EXPECT_EQ(f.state.PressAt(3 * 19 + 5), -1);
    EXPECT_EQ(f.state.DoubleClickAt(2 * 19 + 5), 2);
    EXPECT_EQ(f.state.SelectedRow(), 2);
}

TEST(ScrollingRowStateTest, AnimationStepsAndStrips)
{
    StateFixture f(100);
    f.surface.calls.clear();
    f.state.Wheel(-120); // one notch down: one row, in two steps
    EXPECT_EQ(f.state.Scroll(), 19);
    EXPECT_EQ(f.surface.calls, (std::vector<std::string>{"scroll -9", "strip 86 95", "scroll -10",
                                                         "strip 85 95", "range 1908 95 19"}));
    // A long jump animates only the last client height of the way.
    f.surface.calls.clear();
    f.state.Track(1000);
    EXPECT_EQ(f.surface.calls,
              (std::vector<std::string>{"scroll -981", "strip 0 95", "range 1908 95 1000"}));
    f.surface.calls.clear();
    f.state.Top();
    // Five steps from one client height away: the first lands at 76, four more of 19 follow.
    EXPECT_EQ(f.surface.calls.front(), "scroll 924");
    EXPECT_EQ(std::count_if(f.surface.calls.begin(), f.surface.calls.end(),
                            [](const std::string &call) { return call == "scroll 19"; }),
              4);
}

// A buffer that cannot move its pixels exactly has the whole client area repainted at each
// step, at the step's position.
TEST(ScrollingRowStateTest, ABufferThatCannotMoveIsRepaintedWhole)
{
    StateFixture f(100);
    f.surface.movesPixels = false;
    f.surface.calls.clear();
    f.state.Wheel(-120);
    EXPECT_EQ(f.state.Scroll(), 19);
    EXPECT_EQ(f.surface.calls, (std::vector<std::string>{"scroll -9", "strip 0 95", "scroll -10",
                                                         "strip 0 95", "range 1908 95 19"}));
}

TEST(ScrollingRowStateTest, RowCountShrinkMovesTheSelectionToTheLastRow)
{
    StateFixture f(20);
    f.state.SelectRow(15);
    f.state.SetRowCount(10);
    EXPECT_EQ(f.state.SelectedRow(), 9);
    f.state.SetRowCount(0);
    EXPECT_EQ(f.state.SelectedRow(), -1);
    EXPECT_EQ(f.state.Scroll(), 0);
}

TEST(ScrollingRowStateTest, BackBufferGrowsByMultiplesOf64AndNeverShrinks)
{
    struct Case
    {
        int current;
        int client;
        int side;
    };
    const Case cases[] = {{0, 0, 64},   {0, 1, 64},     {0, 64, 64},
                          {0, 65, 128}, {200, 65, 200}, {64, 300, 320}};
    for (const Case &c : cases)
        EXPECT_EQ(BackBufferSide(c.current, c.client), c.side) << c.current << " " << c.client;
}

} // namespace

#include "ui/model/panels/ColumnLayout.h"
#include "ui/model/panels/PanelGeometry.h"
#include "ui/model/panels/SplitterLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mirsand;

namespace {

std::string Describe(const std::vector<LaidOutColumn> &columns)
{
    std::string out;
    for (const auto &column : columns) {
        out += std::to_string(column.kind) + "@" + std::to_string(column.x) + "+" +
               std::to_string(column.width) + " ";
    }
    return out;
}

TEST(LayoutColumnsTest, NarrowPanelsDropTimeThenDateThenSize)
{
    // name 100 (mandatory, flexible), size 80, date 70, time 50
    const auto specs = PanelColumnSpecs(48, 72, 62, 42);
    struct Case
    {
        int width;
        const char *columns;
    };
    const Case cases[] = {
        {400, "0@0+200 1@200+80 2@280+70 3@350+50 "}, // the name takes the rest
        {300, "0@0+100 1@100+80 2@180+70 3@250+50 "}, // all fit exactly
        {299, "0@0+149 1@149+80 2@229+70 "},          // the time goes first
        {249, "0@0+169 1@169+80 "},                   // then the date
        {179, "0@0+179 "},                            // then the size
        {50, "0@0+100 "},                             // the name always stays
    };
    for (const Case &c : cases)
        EXPECT_EQ(Describe(LayoutColumns(specs, c.width)), c.columns) << c.width;
}

TEST(LayoutColumnsTest, AnOptionalColumnThatDoesNotFitDropsAllLaterOnes)
{
    const std::vector<ColumnSpec> specs = {
        {0, 10, true, true}, {1, 50, false, false}, {2, 5, false, false}};
    // 30 left after the name: 50 does not fit, so the 5 that would fit is left out too.
    EXPECT_EQ(Describe(LayoutColumns(specs, 40)), "0@0+40 ");
}

TEST(NamePartsTest, PartsAndTheExpanderHit)
{
    RowDisplayInfo directory;
    directory.kind = RowKind::Directory;
    directory.indent = 38;
    directory.accessMarker = 2;
    // indent 38, expander 16, sync 12, item 18, access 16, name: the rest of 200 - 4
    const auto parts = LayoutNameParts(directory, 200);
    EXPECT_EQ(Describe(parts), "0@0+38 1@38+16 2@54+12 3@66+18 4@84+16 6@100+96 ");
    struct Case
    {
        int x;
        int part; // index, -1 none
    };
    const Case cases[] = {{37, 0},  {38, 1},  {53, 1},   {54, 2}, {55, 2},
                          {195, 5}, {196, 5}, {197, -1}, {-1, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(HitTestParts(parts, c.x), c.part) << c.x;
    EXPECT_EQ(parts[static_cast<size_t>(HitTestParts(parts, 40))].kind,
              static_cast<int>(NamePartKind::Expander));

    RowDisplayInfo ruleError;
    ruleError.kind = RowKind::RuleError;
    ruleError.ruleMarker = 0;
    EXPECT_EQ(Describe(LayoutNameParts(ruleError, 100)), "0@0+0 1@0+16 2@16+12 5@28+18 6@46+50 ");
}

TEST(InfoBarLayoutTest, BlockCentredAndKeptFromTheTop)
{
    // Caption 20 high, a sub-caption, two buttons, in 400 x 300.
    InfoBarLayout layout = LayoutInfoBar(400, 300, 20, 1, 2);
    // block = 20 + 23 + 80 = 123; top = (300 - 123) / 2 = 88
    EXPECT_EQ(layout.caption, (PanelRect{20, 88, 380, 108}));
    EXPECT_EQ(layout.subCaption, (PanelRect{20, 119, 380, 131}));
    EXPECT_EQ(layout.subCaptionLines, std::vector<PanelRect>{layout.subCaption});
    ASSERT_EQ(layout.buttons.size(), 2u);
    EXPECT_EQ(layout.buttons[0], (PanelRect{75, 145, 325, 171}));
    EXPECT_EQ(layout.buttons[1], (PanelRect{75, 175, 325, 201}));

    // The caption alone is centred; a low client area keeps it 20 px from the top.
    layout = LayoutInfoBar(400, 300, 20, 0, 0);
    EXPECT_EQ(layout.caption, (PanelRect{20, 141, 380, 161}));
    EXPECT_EQ(layout.subCaption, PanelRect{});
    EXPECT_TRUE(layout.subCaptionLines.empty());
    layout = LayoutInfoBar(400, 60, 20, 0, 1);
    EXPECT_EQ(layout.caption.top, 20);

    // Narrower than 250 lays out as 250 wide.
    layout = LayoutInfoBar(100, 300, 20, 0, 1);
    EXPECT_EQ(layout.caption.right, 230);
    EXPECT_EQ(layout.buttons[0].left, 0);
    EXPECT_EQ(InfoBarCaptionWidth(100), 210);
    EXPECT_EQ(InfoBarCaptionWidth(500), 460);
}

TEST(InfoBarLayoutTest, EachSubCaptionLineIs12HighAnd14BelowTheLastAndPushesTheButtonsDown)
{
    // Caption 20 high, one button, in 400 x 300 unless the case says otherwise. Each line
    // after the first adds 14 px to the block, so the block moves up by half of that.
    struct Case
    {
        int lines;
        int height;
        int captionTop;
        std::vector<int> lineTops; // each line is 12 high, 20..380 wide
        int buttonTop;
    };
    const Case cases[] = {
        {0, 300, 121, {}, 152},             // block 17 + 40
        {1, 300, 108, {139}, 165},          // block 43 + 40
        {2, 300, 101, {132, 146}, 172},     // a path, then a cause: block 57 + 40
        {3, 300, 94, {125, 139, 153}, 179}, // block 71 + 40
        {2, 60, 20, {51, 65}, 91},          // too low: kept 20 px from the top
        {-1, 300, 121, {}, 152},            // no lines at all
    };
    for (const Case &c : cases) {
        const InfoBarLayout layout = LayoutInfoBar(400, c.height, 20, c.lines, 1);
        EXPECT_EQ(layout.caption, (PanelRect{20, c.captionTop, 380, c.captionTop + 20})) << c.lines;
        std::vector<PanelRect> lines;
        for (int top : c.lineTops)
            lines.push_back({20, top, 380, top + 12});
        EXPECT_EQ(layout.subCaptionLines, lines) << c.lines;
        const PanelRect whole = lines.empty()
                                    ? PanelRect{}
                                    : PanelRect{20, lines.front().top, 380, lines.back().bottom};
        EXPECT_EQ(layout.subCaption, whole) << c.lines;
        ASSERT_EQ(layout.buttons.size(), 1u);
        EXPECT_EQ(layout.buttons[0], (PanelRect{75, c.buttonTop, 325, c.buttonTop + 26}))
            << c.lines;
    }
}

TEST(InfoBarFocusTest, UpAndDownWrapAround)
{
    struct Case
    {
        int focused;
        int delta;
        int count;
        int next;
    };
    const Case cases[] = {
        {0, -1, 3, 2},  {2, +1, 3, 0},  {1, +1, 3, 2},  {1, -1, 3, 0},
        {-1, -1, 3, 2}, {-1, +1, 3, 0}, {-1, 1, 0, -1}, {0, +1, 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MoveInfoBarFocus(c.focused, c.delta, c.count), c.next)
            << c.focused << " " << c.delta << " " << c.count;
}

SplitterLayout ProjectViewSplitter(int width)
{
    SplitterLayout splitter;
    splitter.SetBarWidth(2);
    splitter.SetMinimumPaneSize(100);
    splitter.SetProportion(5000);
    splitter.UpdateLayout({0, 0, width, 500});
    return splitter;
}

TEST(SplitterLayoutTest, ClampsAndPlacesFromTheProportion)
{
    SplitterLayout splitter = ProjectViewSplitter(1000);
    EXPECT_EQ(splitter.Position(), 499); // MulDiv(5000, 998, 10000)
    EXPECT_EQ(splitter.Proportion(), 5000);
    splitter.SetSplitterPos(10);
    EXPECT_EQ(splitter.Position(), 100);
    splitter.SetSplitterPos(990);
    EXPECT_EQ(splitter.Position(), 898);
    EXPECT_EQ(splitter.PaneRect(0), (PanelRect{0, 0, 898, 500}));
    EXPECT_EQ(splitter.BarRect(), (PanelRect{898, 0, 900, 500}));
    EXPECT_EQ(splitter.PaneRect(1), (PanelRect{900, 0, 1000, 500}));
    EXPECT_TRUE(splitter.IsOverBar(898, 10));
    EXPECT_TRUE(splitter.IsOverBar(899, 500));
    EXPECT_FALSE(splitter.IsOverBar(900, 10));
    EXPECT_FALSE(splitter.IsOverBar(897, 10));
}

TEST(SplitterLayoutTest, MulDivRoundsToTheNearest)
{
    EXPECT_EQ(MulDiv(5000, 998, 10000), 499);
    EXPECT_EQ(MulDiv(333, 10000, 998), 3337); // 3336.67
    EXPECT_EQ(MulDiv(1, 1, 2), 1);            // a half rounds away from zero
    EXPECT_EQ(MulDiv(-1, 1, 2), -1);
    EXPECT_EQ(MulDiv(7, 3, 0), -1);
}

TEST(SplitterLayoutTest, ResizingKeepsTheProportionWithoutDrift)
{
    SplitterLayout splitter = ProjectViewSplitter(1000);
    splitter.SetSplitterPos(333);
    const int proportion = splitter.Proportion();
    for (int width : {1200, 640, 1999, 333, 801, 1000}) {
        splitter.UpdateLayout({0, 0, width, 500});
        EXPECT_EQ(splitter.Proportion(), proportion) << width;
    }
    EXPECT_EQ(splitter.Position(), 333);
}

TEST(SplitterLayoutTest, DragsAcceptedCancelledAndByKeys)
{
    SplitterLayout splitter = ProjectViewSplitter(1000);
    // A live drag that is cancelled (Escape) returns to where it began.
    splitter.BeginDrag(500); // one pixel into the bar
    EXPECT_TRUE(splitter.DragTo(601));
    EXPECT_EQ(splitter.Position(), 600);
    EXPECT_TRUE(splitter.EndDrag(true));
    EXPECT_EQ(splitter.Position(), 499);
    EXPECT_EQ(splitter.Proportion(), 5000);

    // An accepted live drag stays, and the panes have moved already.
    splitter.BeginDrag(499);
    splitter.DragTo(299);
    splitter.AcceptDrag();
    EXPECT_FALSE(splitter.EndDrag(true));
    EXPECT_EQ(splitter.Position(), 299);
    EXPECT_EQ(splitter.Proportion(), MulDiv(299, 10000, 998));

    // An accepted ghost drag moves the panes once, at the end.
    splitter.BeginDrag(299);
    splitter.DragTo(399);
    splitter.AcceptDrag();
    EXPECT_TRUE(splitter.EndDrag(false));
    EXPECT_EQ(splitter.Position(), 399);

    // The arrow keys aim 10 px away, never closer to an edge than the minimum pane.
    EXPECT_EQ(splitter.KeyTarget(-10), 389);
    EXPECT_EQ(splitter.KeyTarget(+10), 409);
    splitter.SetSplitterPos(105);
    EXPECT_EQ(splitter.KeyTarget(-10), 100);

    // A drag never asks for the default position.
    splitter.BeginDrag(105);
    splitter.DragTo(-1 + 0); // the mouse far left: clamped, not centred
    EXPECT_EQ(splitter.Position(), 100);
    splitter.EndDrag(true);

    // A double click centres the bar.
    EXPECT_TRUE(splitter.SetSplitterPos(-1));
    EXPECT_EQ(splitter.Position(), 499);
}

} // namespace

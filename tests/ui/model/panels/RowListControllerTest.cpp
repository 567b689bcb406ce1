#include "RowModelSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mirsand;
using namespace mirsand::test;

namespace {

// A model with a directory "a" of `inside` files on top, then `files` files f00, f01, ...
struct ControllerFixture
{
    explicit ControllerFixture(int files, int inside = 5)
    {
        TreeBuilder tree;
        for (int i = 0; i < inside; ++i)
            tree.LocalFile("a/in" + std::to_string(i));
        for (int i = 0; i < files; ++i)
            tree.LocalFile((i < 10 ? "f0" : "f") + std::to_string(i));
        Load(*model, tree);
    }

    std::shared_ptr<TreeRowModel> model = std::make_shared<TreeRowModel>();
    InstantClock clock;
    RowListController controller{model, clock};
};

std::vector<std::string> Without(std::vector<std::string> calls, const std::string &kind)
{
    std::erase_if(calls, [&](const std::string &call) { return call.rfind(kind, 0) == 0; });
    return calls;
}

TEST(RowListControllerTest, SelectingTheRowBelowThePageKeepsAMarginInTwoSteps)
{
    ControllerFixture f(30);
    RecordingView view(190, 0); // ten rows
    f.controller.AddView(&view);
    f.controller.SelectFirst();
    view.calls.clear();
    f.clock.sleeps.clear();
    f.model->SetSelected(10); // just below the page
    EXPECT_EQ(f.controller.Scroll(), 38);
    EXPECT_EQ(Without(view.calls, "bar"),
              (std::vector<std::string>{"paint 0@0 [0,19)", // the old row, unselected
                                        "scroll 0 -19", "paint 10@171 [171,190)", "scroll 0 -19",
                                        "paint 11@171 [171,190)"}));
    EXPECT_EQ(f.clock.sleeps, (std::vector<uint32_t>{30}));
    EXPECT_EQ(view.Calls("bar"), (std::vector<std::string>{"bar 38 608 shown"}));
}

// A double click on a row that shows only in part: the press selects it where it stands (the
// rows do not move while the button is down), the release scrolls it into view with its margin,
// and the second press, now over the neighbour, still acts on it; so do the keys afterwards.
TEST(RowListControllerTest, APressKeepsItsRowUnderThePointerAndADoubleClickActsOnIt)
{
    struct Case
    {
        const char *what;
        int y;               // of the pointer in the view
        int pressed;         // the row under it at scroll 28
        int scrollAfter;     // once released
        int underAfterwards; // the row under the pointer then
    };
    const Case cases[] = {
        {"the top row, 10 px of it shown", 4, 1, 0, 0},
        {"the bottom row, 9 px of it shown", 186, 11, 57, 12},
        {"a whole row", 95, 6, 28, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ControllerFixture f(40);
        RecordingView view(190, 0);
        f.controller.AddView(&view);
        f.controller.ScrollTo(28, false);
        view.calls.clear();
        const auto rowAt = [&](int y) { return (y + f.controller.Scroll()) / kRowHeight; };

        ASSERT_EQ(rowAt(c.y), c.pressed);
        EXPECT_EQ(f.controller.PressPointer(rowAt(c.y), false), c.pressed);
        EXPECT_EQ(f.controller.Scroll(), 28);
        EXPECT_TRUE(view.Calls("scroll").empty());
        f.controller.ReleasePointer();
        EXPECT_EQ(f.controller.Scroll(), c.scrollAfter);
        EXPECT_EQ(rowAt(c.y), c.underAfterwards);

        EXPECT_EQ(f.controller.PressPointer(rowAt(c.y), true), c.pressed);
        EXPECT_EQ(f.model->SelectedIndex(), c.pressed);
        f.controller.ReleasePointer();
        EXPECT_EQ(f.controller.Scroll(), c.scrollAfter);
        // A click of its own (not the second of a double click) takes the row under it.
        EXPECT_EQ(f.controller.PressPointer(rowAt(c.y), false), c.underAfterwards);
        f.controller.ReleasePointer();
    }
}

// The second press of a double click takes the row under the pointer when the first press's
// row is no longer where it was (rows came in above it), and a selection by key between press
// and release scrolls at once and leaves nothing for the release.
TEST(RowListControllerTest, ADoubleClickFollowsItsRowOnlyWhileItStaysPut)
{
    ControllerFixture f(40); // row 0 is the collapsed directory "a" with five files
    RecordingView view(190, 0);
    f.controller.AddView(&view);
    EXPECT_EQ(f.controller.PressPointer(1, false), 1);
    f.controller.ReleasePointer();
    f.model->ToggleExpand(0); // its files are now rows 1..5
    EXPECT_EQ(f.controller.PressPointer(3, true), 3);
    f.controller.ReleasePointer();

    f.controller.ScrollTo(0, false);
    EXPECT_EQ(f.controller.PressPointer(9, false), 9);
    EXPECT_EQ(f.controller.Scroll(), 0);
    f.controller.SelectNext(); // row 10, just below the page: scrolled now
    EXPECT_EQ(f.controller.Scroll(), 38);
    f.controller.ScrollTo(0, false);
    f.controller.ReleasePointer();
    EXPECT_EQ(f.controller.Scroll(), 0);
}

TEST(RowListControllerTest, EndAnimatesOnlyTheLastPage)
{
    ControllerFixture f(100);
    RecordingView view(190, 0);
    f.controller.AddView(&view);
    view.calls.clear();
    f.controller.SelectLast();
    const int rows = f.model->RowCount();
    EXPECT_EQ(f.model->SelectedIndex(), rows - 1);
    EXPECT_EQ(f.controller.Scroll(), (rows + 1) * 19 - 190);
    const auto scrolls = view.Calls("scroll");
    EXPECT_EQ(scrolls, std::vector<std::string>(5, "scroll 0 -38"));
    // The strips painted show the last page, ending with the last row and the empty one below.
    EXPECT_EQ(view.Calls("paint").back(), "paint " + std::to_string(rows - 1) + "@152 [152,190)");
}

TEST(RowListControllerTest, PageStepsAndTheEnds)
{
    ControllerFixture f(20, 0);
    RecordingView view(95, 0); // five rows: a step of four
    f.controller.AddView(&view);
    f.controller.PageDown(); // no selection: the first row
    EXPECT_EQ(f.model->SelectedIndex(), 0);
    f.controller.PageDown();
    EXPECT_EQ(f.model->SelectedIndex(), 4);
    f.controller.PageUp();
    EXPECT_EQ(f.model->SelectedIndex(), 0);
    f.controller.SelectPrevious(); // on row 0: Home
    EXPECT_EQ(f.model->SelectedIndex(), 0);
    f.model->SetSelected(18);
    f.controller.PageDown();
    EXPECT_EQ(f.model->SelectedIndex(), 19);
    f.controller.PageDown(); // on the last row: End again
    EXPECT_EQ(f.model->SelectedIndex(), 19);
    EXPECT_EQ(f.controller.Scroll(), 21 * 19 - 95);

    // A page of one row or less still steps by one row.
    RecordingView tiny(19, 0);
    f.controller.RemoveView(&view);
    f.controller.AddView(&tiny);
    f.model->SetSelected(10);
    f.controller.PageUp();
    EXPECT_EQ(f.model->SelectedIndex(), 9);
    f.model->SetSelected(-1);
    f.controller.PageUp(); // no selection: End
    EXPECT_EQ(f.model->SelectedIndex(), 19);
}

TEST(RowListControllerTest, EmptyListIgnoresTheKeys)
{
    ControllerFixture f(0, 0);
    RecordingView view(190, 0);
    f.controller.AddView(&view);
    view.calls.clear();
    f.controller.SelectFirst();
    f.controller.SelectLast();
    f.controller.SelectNext();
    f.controller.SelectPrevious();
    f.controller.PageDown();
    f.controller.PageUp();
    EXPECT_EQ(f.model->SelectedIndex(), -1);
    EXPECT_TRUE(view.calls.empty());
}

TEST(RowListControllerTest, InsertsAboveTheViewKeepTheVisibleRows)
{
    ControllerFixture f(40);
    RecordingView view(190, 0);
    f.controller.AddView(&view);
    f.controller.ScrollTo(190, false);
    const auto topRow = f.model->RowAt(10);
    view.calls.clear();
    f.model->ToggleExpand(0); // "a": five rows above the view
    EXPECT_EQ(f.controller.Scroll(), 285);
    EXPECT_EQ(f.model->RowAt(285 / 19), topRow);
    EXPECT_TRUE(view.Calls("scroll").empty());
    EXPECT_TRUE(view.Calls("paint").empty());
    EXPECT_EQ(view.Calls("bar"), (std::vector<std::string>{"bar 285 893 shown"}));

    // Collapsing it again takes them away above the view, silently too.
    view.calls.clear();
    f.model->ToggleExpand(0);
    EXPECT_EQ(f.controller.Scroll(), 190);
    EXPECT_TRUE(view.Calls("scroll").empty());
}

TEST(RowListControllerTest, InsertsBelowTheViewOnlyUpdateTheScrollBar)
{
    ControllerFixture f(0, 5);
    TreeBuilder tree;
    for (int i = 0; i < 20; ++i)
        tree.LocalFile("a" + std::to_string(i + 10) + "/x");
    tree.LocalFile("zz/in");
    Load(*f.model, tree);
    RecordingView view(190, 0);
    f.controller.AddView(&view);
    view.calls.clear();
    f.model->ToggleExpand(20); // "zz", far below
    EXPECT_EQ(view.Calls("scroll"), std::vector<std::string>{});
    EXPECT_EQ(Without(view.calls, "bar"), (std::vector<std::string>{}));
    EXPECT_EQ(view.Calls("bar"), (std::vector<std::string>{"bar 0 437 shown"}));
}

TEST(RowListControllerTest, InsertsInsideTheViewSlideIn)
{
    ControllerFixture f(10);
    RecordingView view(190, 0);
    f.controller.AddView(&view);
    view.calls.clear();
    f.model->ToggleExpand(0);
    EXPECT_EQ(Without(view.calls, "bar"),
              (std::vector<std::string>{"paint 0@0 [0,19)", // the expander changes
                                        "scroll 19 19", "paint 1@19 [19,38)", "scroll 38 19",
                                        "paint 2@38 [38,57)", "scroll 57 19", "paint 3@57 [57,76)",
                                        "scroll 76 19", "paint 4@76 [76,95)", "scroll 95 19",
                                        "paint 5@95 [95,114)"}));
}

TEST(RowListControllerTest, CollapsingTheSelectedRowsParentUnselectsItThenCloses)
{
    ControllerFixture f(10, 2);
    RecordingView view(190, 0);
    f.controller.AddView(&view);
    f.model->ToggleExpand(0);
    f.model->SetSelected(2);
    view.calls.clear();
    f.model->ToggleExpand(0);
    EXPECT_EQ(f.model->SelectedIndex(), -1);
    // The expander row, the old selection without its highlight, then the rows below pull up
    // over the two removed rows in two steps, painting what comes up at the bottom.
    EXPECT_EQ(Without(view.calls, "bar"),
              (std::vector<std::string>{"paint 0@0 [0,19)", "paint 2@38 [38,57)", "scroll 38 -19",
                                        "paint 8@171 [171,190)", "scroll 19 -19",
                                        "paint 9@171 [171,190)"}));
}

TEST(RowListControllerTest, OnlyTheRightmostViewShowsTheScrollBar)
{
    ControllerFixture f(30);
    RecordingView left(190, 0);
    RecordingView right(190, 500);
    f.controller.AddView(&left);
    f.controller.AddView(&right);
    EXPECT_FALSE(left.scrollBarShown);
    EXPECT_TRUE(right.scrollBarShown);
    left.left = 500; // the panels swap places
    right.left = 0;
    f.controller.RepaintViews();
    EXPECT_TRUE(left.scrollBarShown);
    EXPECT_FALSE(right.scrollBarShown);
    // Both scroll together.
    left.calls.clear();
    right.calls.clear();
    f.controller.ScrollTo(95, true);
    EXPECT_EQ(left.Calls("scroll"), right.Calls("scroll"));
    EXPECT_EQ(left.Calls("scroll").size(), 5u);
}

TEST(RowListControllerTest, WithoutViewsOnlyClampsAndTheNextViewPaints)
{
    ControllerFixture f(30);
    f.controller.ScrollTo(100000, true);
    EXPECT_EQ(f.controller.Scroll(), (f.model->RowCount() + 1) * 19);
    EXPECT_TRUE(f.clock.sleeps.empty()); // nothing to animate, nothing to wait for
    RecordingView view(190, 0);
    f.controller.AddView(&view);
    const int end = (f.model->RowCount() + 1) * 19 - 190;
    EXPECT_EQ(f.controller.Scroll(), end);
    EXPECT_EQ(view.calls.front(),
              "paint " + std::to_string(f.model->RowCount() + 1) + "@0 [0,190)");
}

TEST(RowListControllerTest, WheelSizedStepsClampAtBothEnds)
{
    ControllerFixture f(30);
    RecordingView view(190, 0);
    f.controller.AddView(&view);
    f.controller.ScrollTo(f.controller.Scroll() + 95, true);
    EXPECT_EQ(f.controller.Scroll(), 95);
    f.controller.ScrollTo(f.controller.Scroll() - 2 * 95, true);
    EXPECT_EQ(f.controller.Scroll(), 0);
    f.controller.ScrollToEnd();
    EXPECT_EQ(f.controller.Scroll(), f.model->RowCount() * 19 - 190);
    f.controller.ScrollTo(f.controller.Scroll() + 95, true);
    EXPECT_EQ(f.controller.Scroll(), (f.model->RowCount() + 1) * 19 - 190);
}

TEST(RowListControllerTest, PacingWaitsOnlyWhenTenMillisecondsOrMoreAreLeft)
{
    ControllerFixture f(30);
    RecordingView view(190, 0);
    f.controller.AddView(&view);
    // A clock that advances 25 ms per reading: 5 ms would be left, so no step sleeps.
    class SlowClock : public PacingClock
    {
    public:
        uint32_t Now() override { return now += 25; }
        void Sleep(uint32_t milliseconds) override { sleeps.push_back(milliseconds); }
        uint32_t now = 0;
        std::vector<uint32_t> sleeps;
    } slow;
    RowListController paced(f.model, slow);
    paced.AddView(&view);
    paced.ScrollTo(95, true);
    EXPECT_TRUE(slow.sleeps.empty());
    f.clock.sleeps.clear();
    f.controller.ScrollTo(190, true);
    EXPECT_EQ(f.clock.sleeps, std::vector<uint32_t>(4, 30));
}

// A view that keeps, for each pixel line of its page, which line of which row it shows, as a
// back buffer would. It moves its lines like pixels, or (movesLines false, a screen whose pixel
// ratio is not whole) refuses to, and the controller must paint the part instead.
class LineMapView : public RowView
{
public:
    struct Line
    {
        const TreeRow *row = nullptr; // null: below the last row
        int line = 0;
        bool operator==(const Line &) const = default;
    };

    LineMapView(const TreeRowModel &model, int page, bool movesLines)
        : m_model(model)
        , m_movesLines(movesLines)
        , lines(static_cast<size_t>(page), Line{nullptr, -1})
    {}

    int PageHeight() const override { return static_cast<int>(lines.size()); }
    int ScreenLeft() const override { return 0; }
    void SetScrollBar(int, int, bool) override {}
    void PaintRows(int firstRow, int y, int top, int bottom) override
    {
        for (int d = std::max(top, 0); d < std::min(bottom, PageHeight()); ++d)
            lines[static_cast<size_t>(d)] = Expected(firstRow * 19 + d - y);
    }
    bool ScrollBy(int y, int dy) override
    {
        if (!m_movesLines)
            return false;
        const std::vector<Line> old = lines;
        for (int d = y; d < PageHeight(); ++d) {
            const int from = d - dy;
            if (from >= y && from < PageHeight())
                lines[static_cast<size_t>(d)] = old[static_cast<size_t>(from)];
        }
        return true;
    }
    void Update() override {}

    Line Expected(int content) const
    {
        const int row = content / 19;
        if (row >= m_model.RowCount())
            return {nullptr, content % 19};
        return {m_model.RowAt(row).get(), content % 19};
    }
    // The first line that does not show what the scroll position says; -1 when all do.
    int FirstWrongLine(int scroll) const
    {
        for (int d = 0; d < PageHeight(); ++d) {
            if (!(lines[static_cast<size_t>(d)] == Expected(scroll + d)))
                return d;
        }
        return -1;
    }

private:
    const TreeRowModel &m_model;
    bool m_movesLines;

public:
    std::vector<Line> lines;
};

// Whether the views move their pixels or have the moved part painted, every animation leaves
// each line of the page showing the row the scroll position puts there.
TEST(RowListControllerTest, AnimationsEndWithThePageTheScrollPositionShows)
{
    for (const bool movesLines : {true, false}) {
        SCOPED_TRACE(movesLines ? "moving lines" : "painting the moved part");
        ControllerFixture f(40, 6);
        LineMapView view(*f.model, 190, movesLines);
        f.controller.AddView(&view);
        auto check = [&](const char *what) {
            EXPECT_EQ(view.FirstWrongLine(f.controller.Scroll()), -1) << what;
        };
        for (int notch = 0; notch < 8; ++notch) {
            f.controller.ScrollTo(f.controller.Scroll() + 95 * (notch < 5 ? 1 : -1), true);
            check("wheel");
        }
        f.controller.ScrollTo(0, true);
        f.model->ToggleExpand(0); // six rows slide in at the top
        check("rows inserted in the page");
        f.model->ToggleExpand(0);
        check("rows removed in the page");
        f.model->ToggleExpand(0);
        f.controller.ScrollTo(76, true);
        check("scrolled into the open directory");
        f.model->ToggleExpand(0); // part of the run is above the page
        check("rows removed across the top");
        f.controller.ScrollToEnd();
        check("end");
        f.controller.SelectFirst();
        check("home");
    }
}

} // namespace

/*
 * Keeps one or more RowViews scrolled together over a TreeRowModel's rows. It turns the model's
 * selection and row notifications into repaints and short animated scrolls. m_scroll is the shared
 * content offset in pixels. m_stale records that the offset or row count changed while the scroll
 * bars were not updated; RepaintViews refreshes the bars and clears the flag. Animations run
 * synchronously, with each step paced by the PacingClock, so a call returns only once its scroll
 * has been drawn. Keyboard moves go through the model's SetSelected and come back via
 * OnSelectionChanged, which repaints the old and new rows and scrolls the new one into view.
 */
#include "ui/model/panels/RowListController.h"

#include "base/TickCount.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace mirsand {

namespace {

// Steps 2 to 5 may each wait up to 30 ms, so one animation waits at most about 120 ms.
constexpr uint32_t kStepInterval = 30; // ms between animation steps
// A wait shorter than this is skipped rather than slept.
constexpr uint32_t kShortestSleep = 10;

class SteadyPacingClock : public PacingClock
{
public:
    // The tick count may wrap around, but PaceStep's unsigned subtraction still gives the right
    // elapsed time across the wrap.
    uint32_t Now() override { return GetTickCount(); }
    void Sleep(uint32_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

// Paints the strip [top, bottom) of a view whose client y shows content y + offset.
void PaintContent(RowView &view, int top, int bottom, int offset)
{
    // For example, top 0 and offset 40 give row 2 drawn at y = 38 - 40 = -2, so that row starts
    // partly above the strip.
    const int row = (top + offset) / kRowHeight;
    view.PaintRows(row, row * kRowHeight - offset, top, bottom);
}

} // namespace

PacingClock &SystemPacingClock()
{
    static SteadyPacingClock clock;
    return clock;
}

int AnimationSteps(int distance)
{
    // 19 px gives 1, raised to 2; 57 px gives 3; 200 px gives 10, capped at 5.
    return std::clamp(distance / kRowHeight, 2, 5);
}

RowListController::RowListController(std::shared_ptr<TreeRowModel> model, PacingClock &clock)
    : m_model(std::move(model))
    , m_clock(clock)
{
    m_model->AddSelectionObserver(this);
    m_model->AddRowObserver(this);
}

RowListController::~RowListController()
{
    m_model->RemoveSelectionObserver(this);
    m_model->RemoveRowObserver(this);
}

template<typename Function>
void RowListController::ForEachView(Function function)
{
    // The loop runs over a copy, so a callback that adds or removes a view cannot invalidate it. A
    // view removed during the loop is skipped by the find check.
    const auto views = m_views;
    for (RowView *view : views) {
        if (std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            function(*view);
    }
}

int RowListController::MaxPageHeight() const
{
    // This is 0 when there are no views, and scrolling then clamps to offset 0.
    int height = 0;
    for (const RowView *view : m_views)
        height = std::max(height, view->PageHeight());
    return height;
}

void RowListController::AddView(RowView *view)
{
    // Pending scroll-bar changes are applied first, so the views that already exist are up to date
    // before the new one joins.
    if (m_stale)
        RepaintViews();
    m_views.push_back(view);
    const int row = m_scroll / kRowHeight;
    // The new view gets its whole page painted at the current offset. ScrollTo then re-clamps the
    // offset, because a taller page may lower the largest valid offset.
    view->PaintRows(row, row * kRowHeight - m_scroll, 0, view->PageHeight());
    RepaintViews();
    ScrollTo(m_scroll, true);
}

void RowListController::RemoveView(RowView *view)
{
    const auto found = std::find(m_views.begin(), m_views.end(), view);
    if (found != m_views.end())
        m_views.erase(found);
    RepaintViews();
}

// Only the rightmost view shows the scroll bar; it scrolls all of them.
void RowListController::RepaintViews()
{
    RowView *chosen = nullptr;
    for (RowView *view : m_views) {
        if (!chosen || view->ScreenLeft() > chosen->ScreenLeft())
            chosen = view;
    }
    // One extra row of height sits below the last row. For example, 10 rows give 209 px of
    // scrollable content.
    const int total = (RowCount() + 1) * kRowHeight;
    ForEachView([&](RowView &view) {
        view.SetScrollBar(m_scroll, total, &view == chosen);
        view.Update();
    });
    m_stale = false;
}

void RowListController::PaceStep(int step)
{
    if (step > 1) {
        const uint32_t elapsed = m_clock.Now() - m_lastStep;
        // For example, 12 ms elapsed gives an 18 ms sleep, while 25 ms elapsed leaves only 5 ms,
        // below the 10 ms minimum, so there is no sleep. The first step never waits.
        if (elapsed < kStepInterval && kStepInterval - elapsed >= kShortestSleep)
            m_clock.Sleep(kStepInterval - elapsed);
    }
    m_lastStep = m_clock.Now();
}

void RowListController::ScrollTo(int target, bool animated)
{
    const int page = MaxPageHeight();
    // The largest offset is (rows + 1) * 19 - page. For example, 20 rows with a 190 px page give
    // 209. When the content is shorter than the page, the result is 0.
    const int scrollTo = std::max(std::min(target, (RowCount() + 1) * kRowHeight - page), 0);
    if (scrollTo == m_scroll)
        return;
    // An animation covers at most the last page of the distance.
    const int distance = std::min(std::abs(scrollTo - m_scroll), page);
    // Without a view (or a page) there is nothing to show, so nothing to pace either.
    const int steps = animated && distance > 0 ? AnimationSteps(distance) : 1;
    const bool up = scrollTo < m_scroll;
    for (int i = 1; i <= steps; ++i) {
        // Integer division spreads the distance so the steps add up exactly. For example, 100 px
        // in 3 steps gives 33, 33 and 34.
        const int before = distance * (i - 1) / steps;
        const int after = distance * i / steps;
        const int h = after - before;
        PaceStep(i);
        // The content at the top of the page after this step.
        const int top = up ? scrollTo + distance - after : scrollTo - distance + after;
        ForEachView([&](RowView &view) {
            // If the view cannot scroll its pixels, the whole page is repainted. Otherwise only
            // the strip uncovered by the scroll is painted: the top h pixels when moving up, the
            // bottom h when moving down.
            if (!view.ScrollBy(0, up ? h : -h))
                PaintContent(view, 0, page, top);
            else if (up)
                PaintContent(view, 0, h, top);
            else
                PaintContent(view, page - h, page, top);
            view.Update();
        });
    }
    m_scroll = scrollTo;
    RepaintViews();
}

void RowListController::EnsureVisible(int top, int bottom)
{
    const int page = MaxPageHeight();
    int scroll = m_scroll;
    // Keeps one row of margin below and above the range. With a 190 px page, scroll 0 and a row at
    // 380..399: 399 > 171, so the scroll becomes 228. The top check runs second, so it wins when
    // the page is too small for both margins.
    if (bottom - scroll > page - kRowHeight)
        scroll = bottom - (page - kRowHeight);
    if (top - scroll < kRowHeight)
        scroll = top - kRowHeight;
    ScrollTo(scroll, true);
}

int RowListController::PageStep() const
{
    // One row stays on screen across a page move, with a minimum of one row. For example, a 190 px
    // page gives 9.
    return std::max(MaxPageHeight() / kRowHeight - 1, 1);
}

void RowListController::Select(int index)
{
    m_model->SetSelected(index);
}

void RowListController::SelectFirst()
{
    if (RowCount() == 0)
        return;
    Select(0);
    // Scrolls to offset 0 explicitly, because EnsureVisible alone would keep a row of margin above
    // the first row.
    ScrollTo(0, true);
}

void RowListController::SelectLast()
{
    if (RowCount() == 0)
        return;
    Select(RowCount() - 1);
    // The target lies past the end, and ScrollTo clamps it to the largest offset.
    ScrollTo(RowCount() * kRowHeight, true);
}

void RowListController::SelectPrevious()
{
    if (RowCount() == 0)
        return;
    const int selected = m_model->SelectedIndex();
    // With no selection, Up selects the last row.
    if (selected < 0)
        SelectLast();
    else if (selected == 0)
        SelectFirst();
    else
        Select(selected - 1);
}

void RowListController::SelectNext()
{
    if (RowCount() == 0)
        return;
    const int selected = m_model->SelectedIndex();
    // With no selection, Down selects the first row and scrolls to the top.
    if (selected < 0) {
        Select(0);
        ScrollTo(0, true);
    } else if (selected == RowCount() - 1) {
        SelectLast();
    } else {
        Select(selected + 1);
    }
}

void RowListController::PageUp()
{
    if (RowCount() == 0)
        return;
    const int selected = m_model->SelectedIndex();
    if (selected < 0)
        SelectLast();
    else if (selected == 0)
        SelectFirst();
    else
        Select(std::max(selected - PageStep(), 0));
}

void RowListController::PageDown()
{
    if (RowCount() == 0)
        return;
    const int selected = m_model->SelectedIndex();
    if (selected < 0) {
        Select(0);
        ScrollTo(0, true);
    } else if (selected == RowCount() - 1) {
        SelectLast();
    } else {
        Select(std::min(selected + PageStep(), RowCount() - 1));
    }
}

void RowListController::ScrollToEnd()
{
    // The target is one row short of ScrollTo's maximum, so the blank row under the last row stays
    // hidden.
    ScrollTo(RowCount() * kRowHeight - MaxPageHeight(), true);
}

void RowListController::OnSelectionChanged()
{
    // The cached index is what lets the previously selected row be repainted without its
    // highlight.
    const int previous = m_selectedIndex;
    const int current = m_model->SelectedIndex();
    if (previous == current)
        return;
    m_selectedIndex = current;
    if (previous != -1)
        OnRowsChanged(previous, 1);
    // When the pointer chooses the row, scrolling waits until ReleasePointer, so the row does not
    // move under the held button.
    m_scrollOnRelease = m_pointerSelecting && current != -1;
    if (current != -1) {
        OnRowsChanged(current, 1);
        if (!m_pointerSelecting)
            EnsureVisible(current * kRowHeight, current * kRowHeight + kRowHeight);
    }
}

int RowListController::PressPointer(int rowUnderPointer, bool secondOfDoubleClick)
{
    int row = rowUnderPointer;
    // On the second click of a double click, the row pressed first is used as long as it still
    // sits at the same index. The weak_ptr check rules out a row that was destroyed, and the
    // comparison rules out a different row now at that index.
    if (secondOfDoubleClick && m_pressedIndex >= 0 && m_pressedIndex < RowCount()) {
        const std::shared_ptr<TreeRow> pressed = m_pressedRow.lock();
        if (pressed && m_model->RowAt(m_pressedIndex) == pressed)
            row = m_pressedIndex;
    }
    m_pressedIndex = row;
    m_pressedRow = row >= 0 && row < RowCount() ? m_model->RowAt(row) : nullptr;
    m_pointerSelecting = true;
    // The flag is set only for the duration of this call. A selection notification that arrives
    // during SetSelected is therefore treated as coming from the pointer.
    m_model->SetSelected(row);
    m_pointerSelecting = false;
    // Returns the index the model ended up with, which may differ from the row passed in.
    return m_model->SelectedIndex();
}

void RowListController::ReleasePointer()
{
    if (!m_scrollOnRelease)
        return;
    m_scrollOnRelease = false;
    if (m_selectedIndex >= 0)
        EnsureVisible(m_selectedIndex * kRowHeight, m_selectedIndex * kRowHeight + kRowHeight);
}

void RowListController::OnRowsChanged(int first, int count)
{
    const int page = MaxPageHeight();
    // For example, first 3, count 1 and scroll 40 give y0 = 17 and y1 = 36 in view coordinates.
    const int y0 = first * kRowHeight - m_scroll;
    const int y1 = y0 + count * kRowHeight;
    const int top = std::max(y0, 0);
    // A run that lies wholly above or below the page paints nothing.
    if (y1 <= 0 || top >= page)
        return;
    const int bottom = std::min(y1, page);
    // Painting starts at the row that holds the strip's top pixel.
    const int row = (m_scroll + top) / kRowHeight;
    const int y = row * kRowHeight - m_scroll;
    ForEachView([&](RowView &view) {
        view.PaintRows(row, y, top, bottom);
        view.Update();
    });
}

void RowListController::OnRowsInserted(int first, int count)
{
    m_selectedIndex = m_model->SelectedIndex();
    const int page = MaxPageHeight();
    const int height = count * kRowHeight;
    const int y = first * kRowHeight - m_scroll;
    // An insertion above the page raises the offset by the inserted height, so what is on screen
    // stays put. The scroll-bar update is left to m_stale.
    if (y < 0) {
        m_scroll += height; // the visible rows stay where they are
        m_stale = true;
        return;
    }
    if (y >= page) {
        m_stale = true;
        return;
    }
    // The rows below the insertion point slide down and the new rows appear from the top.
    const int visible = std::min(height + y, page) - y;
    const int steps = AnimationSteps(visible);
    for (int i = 1; i <= steps; ++i) {
        const int before = visible * (i - 1) / steps;
        const int h = visible * i / steps - before;
        const int p = y + before;
        PaceStep(i);
        ForEachView([&](RowView &view) {
            // Below the new rows shown so far come the rows that follow the run, still above
            // their place by the part of the run not shown yet.
            if (!view.ScrollBy(p, h))
                PaintContent(view, p + h, page, m_scroll + height - (before + h));
            // The strip uncovered by the scroll gets the next slice of the new rows, painted at
            // the final offset.
            PaintContent(view, p, p + h, m_scroll);
            view.Update();
        });
    }
    // Runs after the animation to update the scroll bars and clear m_stale.
    RepaintViews();
}

void RowListController::OnRowsRemoved(int first, int count)
{
    m_selectedIndex = m_model->SelectedIndex();
    const int page = MaxPageHeight();
    const int height = count * kRowHeight;
    int y = first * kRowHeight - m_scroll;
    const int end = y + height;
    // A run wholly above the page only lowers the offset by its height.
    if (end <= 0) {
        m_scroll -= height;
        m_stale = true;
        return;
    }
    if (y < 0) {
        // The part above the view goes at once; what shows of the run closes up below.
        m_scroll += y;
        y = 0;
        m_stale = true;
    }
    const int bottom = std::min(end, page);
    // If the run starts below the page, nothing visible moves.
    if (bottom <= y) {
        m_stale = true;
        return;
    }
    const int visible = bottom - y;
    const int steps = AnimationSteps(visible);
    for (int i = 1; i <= steps; ++i) {
        const int before = visible * (i - 1) / steps;
        const int after = visible * i / steps;
        const int h = after - before;
        // q is the top of the part still moving up. For example, 57 px in 3 steps gives q = bottom
        // - 19 after the first step.
        const int q = bottom - after;
        // From q down the page shows the rows that follow the run, below the part of the run
        // still shown.
        const int offset = m_scroll - (visible - after);
        PaceStep(i);
        ForEachView([&](RowView &view) {
            // Rows from q down shift up by h, and the strip uncovered at the bottom of the page is
            // painted with the rows that follow the run.
            if (view.ScrollBy(q, -h))
                PaintContent(view, page - h, page, offset);
            else
                PaintContent(view, q, page, offset);
            view.Update();
        });
    }
    // Runs after the animation to update the scroll bars and clear m_stale, which may have been
    // set above.
    RepaintViews();
}

void RowListController::OnRowsReset()
{
    // Pending scroll-bar changes are applied before re-clamping.
    if (m_stale)
        RepaintViews();
    // The offset is re-clamped against the new row count and page height.
    ScrollTo(m_scroll, true);
}

} // namespace mirsand

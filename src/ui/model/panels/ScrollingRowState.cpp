/*
 * Keeps the scroll position, selection and scroll bar of a list of equal-height rows and tells the
 * ScrollingRowSurface which client strips to repaint. Every scroll, animated or not, goes through
 * ScrollTo: it clamps the target, moves the back buffer's pixels, repaints only the uncovered
 * strips and then refreshes the scroll bar. Selection changes go through SelectRow, which repaints
 * the old and new rows and scrolls the new one into view. Before SetWindowExists(true), the row
 * setters only store values and do not scroll or repaint.
 */
#include "ui/model/panels/ScrollingRowState.h"

#include <algorithm>
#include <cstdlib>

namespace mirsand {

int BackBufferSide(int current, int client)
{
    // Rounds up to whole 64 px blocks: client 130 gives 192, and 0 or less gives 64; std::max
    // keeps the buffer from ever shrinking.
    int needed = client <= 0 ? 64 : (client + 63) / 64 * 64;
    return std::max(current, needed);
}

void ScrollingRowState::SetRowMetrics(RowMetrics metrics)
{
    m_rowHeight = metrics.rowHeight;
    m_endMargin = metrics.endMargin;
    m_lineStep = std::max(metrics.rowHeight, 1);
    if (m_windowExists)
        ScrollTo(m_scroll, false);
    const int content = m_rowCount * m_rowHeight;
    if (content != m_contentHeight) {
        m_contentHeight = content;
        if (m_windowExists)
            ScrollTo(m_scroll, false);
    }
    if (m_windowExists)
        SelectRow(m_selected);
}

void ScrollingRowState::SetRowCount(int count)
{
    if (count == m_rowCount)
        return;
    m_rowCount = count;
    const int content = count * m_rowHeight;
    if (content != m_contentHeight) {
        m_contentHeight = content;
        if (m_windowExists)
            ScrollTo(m_scroll, false);
    }
    // A shorter list pulls the selection onto its new last row; a count of 0 leaves -1, meaning no
    // selection.
    int selected = m_selected;
    if (selected >= count)
        selected = count - 1;
    if (m_windowExists)
        SelectRow(selected);
    else
        m_selected = selected;
}

void ScrollingRowState::RepaintRow(int row)
{
    // A negative row, such as -1 for no selection, repaints nothing, so callers can pass the old
    // selection unchecked.
    if (row >= 0)
        RepaintRows(row * m_rowHeight, (row + 1) * m_rowHeight);
}

void ScrollingRowState::SelectRow(int row)
{
    if (row != m_selected) {
        const int previous = m_selected;
        m_selected = row;
        // The previous row is repainted so its highlight goes away; RepaintRows clips both rows to
        // what shows.
        RepaintRow(previous);
        RepaintRow(row);
    }
    if (m_selected >= 0) {
        // Into view without a margin.
        const int top = m_selected * m_rowHeight;
        // Row 10 at 19 px with a 100 px client and scroll 0 has top 190; max(0, 209 - 100) = 109
        // and min(109, 190) = 109, so the row ends up exactly at the bottom edge.
        ScrollTo(std::min(std::max(m_scroll, top + m_rowHeight - m_clientHeight), top), true);
    }
}

void ScrollingRowState::RepaintRows(int top, int bottom)
{
    // Converts content coordinates to client coordinates after clipping to the visible window; a
    // strip entirely off screen is dropped.
    top = std::max(top, m_scroll);
    bottom = std::min(bottom, m_scroll + m_clientHeight);
    if (top >= bottom)
        return;
    m_surface.RepaintStrip(top - m_scroll, bottom - m_scroll);
}

void ScrollingRowState::ScrollTo(int target, bool animated)
{
    // The lower bound of 0 is applied last, so content shorter than the client always gives scroll
    // 0.
    const int to = std::max(std::min(target, ScrollableHeight() - m_clientHeight), 0);
    if (to == m_scroll)
        return;
    int start = m_scroll;
    int distance = std::abs(to - start);
    if (distance > m_clientHeight) {
        // The animation covers only the last client height of the way.
        distance = m_clientHeight;
        // From 0 to 1000 with a 200 px client, the animation starts at 800; the first step then
        // covers more than the client, and the whole client is repainted.
        start = to > start ? to - m_clientHeight : to + m_clientHeight;
    }
    // 200 px at 19 px per line gives 10 steps, clamped to 5; a 1 px move still gets 2 steps, and
    // its first step has no change and is skipped.
    const int steps = animated ? std::clamp(distance / m_lineStep, 2, 5) : 1;
    uint32_t lastStep = 0;
    for (int i = 1; i <= steps; ++i) {
        if (i > 1) {
            const uint32_t elapsed = m_clock.Now() - lastStep;
            // Waits only for what is left of the 30 ms gap, and only if that is 10 ms or more.
            if (elapsed < 30 && 30 - elapsed >= 10)
                m_clock.Sleep(30 - elapsed);
        }
        lastStep = m_clock.Now();
        const int position = start + (to - start) * i / steps;
        const int change = position - m_scroll;
        if (change == 0)
            continue;
        // A positive change moves the content up, so the pixels move up (negative dy) and the
        // strip uncovered at the bottom is repainted; a negative change repaints the top strip.
        const bool moved = m_surface.ScrollBuffer(-change);
        m_scroll = position;
        if (!moved)
            m_surface.RepaintStrip(0, m_clientHeight);
        else if (change < 0)
            m_surface.RepaintStrip(0, std::min(-change, m_clientHeight));
        else
            m_surface.RepaintStrip(std::max(m_clientHeight - change, 0), m_clientHeight);
        // Each step is shown at once, so the animation is seen before the loop continues.
        m_surface.UpdateNow();
    }
    UpdateScrollBar();
}

void ScrollingRowState::UpdateScrollBar()
{
    const bool show = m_clientHeight < m_contentHeight;
    if (show != m_scrollBarShown) {
        m_scrollBarShown = show;
        m_surface.ShowScrollBar(show);
    }
    if (m_scrollBarShown)
        m_surface.SetScrollBar(std::max(m_contentHeight + m_endMargin - 1, 0), m_clientHeight,
                               m_scroll);
}

bool ScrollingRowState::Resize(int width, int height)
{
    if (width == m_clientWidth && height == m_clientHeight)
        return false;
    m_clientWidth = width;
    m_clientHeight = height;
    // Layout work for a new width runs only once per width; a height-only change skips it.
    if (m_clientWidth != m_laidOutWidth) {
        m_laidOutWidth = m_clientWidth;
        m_surface.OnWidthChanged();
    }
    m_surface.RepaintStrip(0, m_clientHeight);
    // Re-clamps the scroll, because a taller client can lower the largest valid scroll position.
    ScrollTo(m_scroll, false);
    UpdateScrollBar();
    return true;
}

int ScrollingRowState::PressAt(int y)
{
    // y >= 0 is checked as well, since integer division would put a small negative y on row 0.
    const int row = m_rowHeight > 0 ? (y + m_scroll) / m_rowHeight : -1;
    m_pressed = y >= 0 && row >= 0 && row < m_rowCount && m_surface.IsRowSelectable(row) ? row : -1;
    // A press on an unselectable row or empty space selects -1 and so clears the selection.
    SelectRow(m_pressed);
    return m_pressed;
}

int ScrollingRowState::DoubleClickAt(int y)
{
    if (m_pressed < 0 || m_pressed >= m_rowCount || !m_surface.IsRowSelectable(m_pressed))
        return PressAt(y);
    SelectRow(m_pressed);
    return m_pressed;
}

int ScrollingRowState::FirstSelectable() const
{
    for (int row = 0; row < m_rowCount; ++row) {
        if (m_surface.IsRowSelectable(row))
            return row;
    }
    return -1;
}

int ScrollingRowState::LastSelectable() const
{
    for (int row = m_rowCount - 1; row >= 0; --row) {
        if (m_surface.IsRowSelectable(row))
            return row;
    }
    return -1;
}

void ScrollingRowState::SelectFirstSelectable()
{
    // Scrolls to the very top first, so any unselectable rows above the first selectable one are
    // shown as well.
    ScrollTo(0, true);
    SelectRow(FirstSelectable());
}

void ScrollingRowState::SelectLastSelectable()
{
    // Asks for the whole content height; ScrollTo clamps this to the last valid position.
    ScrollTo(m_contentHeight, true);
    SelectRow(LastSelectable());
}

void ScrollingRowState::SelectPreviousSelectable()
{
    // With nothing selected, Up starts from the end of the list, and Down (below) starts from the
    // beginning.
    if (m_selected < 0) {
        SelectLastSelectable();
        return;
    }
    int row = m_selected - 1;
    while (row >= 0 && !m_surface.IsRowSelectable(row))
        --row;
    // No selectable row above the current one: the selection and scroll stay as they are.
    if (row < 0)
        return;
    if (row == FirstSelectable())
        SelectFirstSelectable(); // to the very top
    else
        SelectRow(row);
}

void ScrollingRowState::SelectNextSelectable()
{
    if (m_selected < 0) {
        SelectFirstSelectable();
        return;
    }
    int row = m_selected + 1;
    while (row < m_rowCount && !m_surface.IsRowSelectable(row))
        ++row;
    if (row >= m_rowCount)
        return;
    if (row == LastSelectable())
        SelectLastSelectable(); // to the very end
    else
        SelectRow(row);
}

void ScrollingRowState::SetFocused(bool focused)
{
    m_focused = focused;
    // Only the selected row shows focus, so only that row is repainted.
    RepaintRow(m_selected);
}

} // namespace mirsand

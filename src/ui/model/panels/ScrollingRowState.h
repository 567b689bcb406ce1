#pragma once

// The display-free half of a scrolling list of owner-drawn rows of one fixed height with one
// selected row: the scroll position and its animation, the scroll bar's range, the selection by
// mouse and keys, and which strips to repaint. The window implements ScrollingRowSurface and
// forwards its input; the derived views say which rows can be selected.

#include "ui/model/panels/RowView.h"

namespace mirsand {

class ScrollingRowSurface
{
public:
    virtual ~ScrollingRowSurface() = default;
    // Scroll the whole back buffer by dy (positive: the pixels move down). False when the
    // pixels cannot move by exactly dy (a pixel ratio that is not whole): the buffer is left
    // as it is and the whole client area is repainted instead.
    virtual bool ScrollBuffer(int dy) = 0;
    // Repaint the client strip [top, bottom) into the back buffer (content y = client y +
    // scroll) and invalidate it.
    virtual void RepaintStrip(int top, int bottom) = 0;
    // Show the back buffer now.
    virtual void UpdateNow() = 0;
    virtual void ShowScrollBar(bool show) = 0;
    virtual void SetScrollBar(int maximum, int page, int position) = 0;
    virtual void OnWidthChanged() = 0;
    virtual bool IsRowSelectable(int row) const = 0;
};

struct RowMetrics
{
    int rowHeight = 0;
    int endMargin = 0; // extra scrollable height, counted only while the scroll bar shows
};

class ScrollingRowState
{
public:
    ScrollingRowState(ScrollingRowSurface &surface, PacingClock &clock = SystemPacingClock())
        : m_surface(surface)
        , m_clock(clock)
    {}

    // Whether the window exists yet: before it does, changes only store their values.
    void SetWindowExists(bool exists) { m_windowExists = exists; }
    void SetRowMetrics(RowMetrics metrics);
    void SetRowCount(int count);
    void SelectRow(int row);
    // Content coordinates; clipped to what shows.
    void RepaintRows(int top, int bottom);
    void ScrollTo(int target, bool animated);
    void UpdateScrollBar();
    // A new client size: lays out for a new width, repaints everything, re-clamps. False when
    // nothing changed.
    bool Resize(int width, int height);

    // Input.
    void Wheel(int delta) { ScrollTo(m_scroll - delta * m_lineStep / 120, true); }
    void LineUp() { ScrollTo(m_scroll - m_lineStep, true); }
    void LineDown() { ScrollTo(m_scroll + m_lineStep, true); }
    void PageUp() { ScrollTo(m_scroll - m_clientHeight, true); }
    void PageDown() { ScrollTo(m_scroll + m_clientHeight, true); }
    void Top() { ScrollTo(0, true); }
    void Bottom() { ScrollTo(ScrollableHeight() - m_clientHeight, true); }
    void Track(int position) { ScrollTo(position, false); }
    // A press at client y: selects the row there when it is selectable, else nothing; returns
    // the selected row (-1 none) for the click handler.
    int PressAt(int y);
    // The second press of a double click at client y: it acts on the row the press before it
    // took (when that is still a selectable row), not on whatever the scroll since brought
    // under the pointer; otherwise as PressAt.
    int DoubleClickAt(int y);
    void SelectFirstSelectable();
    void SelectLastSelectable();
    void SelectPreviousSelectable();
    void SelectNextSelectable();
    // The focus changed: the selected row shows it.
    void SetFocused(bool focused);

    int Scroll() const { return m_scroll; }
    int SelectedRow() const { return m_selected; }
    int RowCount() const { return m_rowCount; }
    int RowHeight() const { return m_rowHeight; }
    int ContentHeight() const { return m_contentHeight; }
    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }
    int LaidOutWidth() const { return m_laidOutWidth; }
    void SetLaidOutWidth(int width) { m_laidOutWidth = width; }
    bool ScrollBarShown() const { return m_scrollBarShown; }
    bool Focused() const { return m_focused; }
    int ScrollableHeight() const { return m_contentHeight + (m_scrollBarShown ? m_endMargin : 0); }

private:
    int FirstSelectable() const;
    int LastSelectable() const;
    void RepaintRow(int row);

    ScrollingRowSurface &m_surface;
    PacingClock &m_clock;
    bool m_windowExists = false;
    int m_lineStep = 1;
    int m_endMargin = 0;
    int m_contentHeight = 0;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_scroll = 0;
    bool m_scrollBarShown = false;
    int m_rowHeight = 0;
    int m_rowCount = 0;
    int m_laidOutWidth = -1;
    bool m_focused = false;
    int m_selected = -1;
    int m_pressed = -1; // the row the last press selected
};

// One side of a back buffer: the client side raised to a multiple of 64 (at least 64), never
// smaller than the current buffer.
int BackBufferSide(int current, int client);

} // namespace mirsand

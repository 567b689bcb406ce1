#pragma once

// What the row list controller needs of a panel tree: its page, its scroll bar and its back
// buffer. Implemented by the windowed program's panel trees and by recording fakes in tests.

#include <cstdint>

namespace mirsand {

class RowView
{
public:
    virtual ~RowView() = default;
    virtual int PageHeight() const = 0;
    virtual int ScreenLeft() const = 0;
    virtual void SetScrollBar(int position, int totalHeight, bool show) = 0;
    // Paint the rows that meet the strip [top, bottom) into the back buffer, starting with row
    // firstRow whose top is at y, and invalidate the strip.
    virtual void PaintRows(int firstRow, int y, int top, int bottom) = 0;
    // Scroll the back buffer by dy from y down to the bottom: that part receives the pixels
    // that were dy above (dy > 0) or |dy| below (dy < 0). The caller repaints the stale strip.
    virtual void ScrollBy(int y, int dy) = 0;
    virtual void Update() = 0;
};

// The pacing of animation steps: a tick count and a sleep. The windowed program uses the steady
// clock; tests use one that never waits.
class PacingClock
{
public:
    virtual ~PacingClock() = default;
    virtual uint32_t Now() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// The steady clock and a real sleep.
PacingClock &SystemPacingClock();

} // namespace mirsand

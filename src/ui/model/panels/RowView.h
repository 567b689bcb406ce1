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
    // that were dy above (dy > 0) or |dy| below (dy < 0), and the caller repaints the stale
    // strip. False when the view cannot move its pixels by exactly dy (a pixel ratio that is
    // not whole puts rows at fractions of a device pixel): it then leaves the part as it is,
    // and the caller repaints all of it.
    virtual bool ScrollBy(int y, int dy) = 0;
    virtual void Update() = 0;
};

// Whether a device pixel ratio puts every logical pixel on whole device pixels, so that a back
// buffer's pixels can move by a logical distance without drifting from where rows are painted.
inline bool IsWholeRatio(double ratio)
{
    return ratio >= 1 && ratio == static_cast<double>(static_cast<int>(ratio));
}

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

#pragma once

// The arithmetic of the pane splitter: two panes side by side with a vertical bar between them,
// the bar's position kept also as a proportion (0..10000 of the usable width) so that the panes
// keep their share when the host is resized, and the steps of a drag with the mouse or the
// arrow keys. The widget forwards input here and moves windows where this says.

#include "ui/model/panels/PanelGeometry.h"

namespace mirsand {

// a x b / c rounded to the nearest (halves away from zero), in 64 bits; -1 when c is 0.
int MulDiv(int a, int b, int c);

class SplitterLayout
{
public:
    // The host's client rectangle; the bar is then placed from the proportion.
    void UpdateLayout(const PanelRect &rect);
    // p -1 asks for the default (the bar centred). Clamped to keep both panes at least the
    // minimum size; the proportion follows unless the position was derived from it. Returns
    // whether the position changed.
    bool SetSplitterPos(int position);

    int UsableWidth() const { return m_rect.Width() - m_barWidth; }
    int Position() const { return m_position; }
    int Proportion() const { return m_proportion; }
    void SetProportion(int proportion) { m_proportion = proportion; }
    // Places the bar from the proportion without recomputing the proportion from the result.
    void PlaceFromProportion();
    int BarWidth() const { return m_barWidth; }
    void SetBarWidth(int width) { m_barWidth = width; }
    int MinimumPaneSize() const { return m_minimumPaneSize; }
    void SetMinimumPaneSize(int size) { m_minimumPaneSize = size; }
    const PanelRect &Rect() const { return m_rect; }

    bool IsPlaced() const { return m_position != -1; }
    PanelRect BarRect() const;
    PanelRect PaneRect(int pane) const;
    bool IsOverBar(int x, int y) const;

    // A drag: begins with the mouse at x over the bar; moves to x (returns whether the position
    // changed); Enter or the button release accepts; the end of the capture ends it, and
    // returns whether the panes must be moved (a live drag that was accepted has moved them
    // already).
    void BeginDrag(int x);
    bool DragTo(int x);
    void AcceptDrag() { m_savedPosition = m_position; }
    bool EndDrag(bool liveDrag);
    bool Dragging() const { return m_dragging; }
    // Where the arrow keys move the bar during a drag: 10 px left or right, clamped.
    int KeyTarget(int delta) const;

private:
    int Clamp(int position) const;
    void TrackProportion();

    PanelRect m_rect;
    int m_position = -1;
    int m_savedPosition = -1;
    int m_barWidth = 4;
    int m_minimumPaneSize = 0;
    int m_dragOffset = 0;
    int m_proportion = 0;
    bool m_trackProportion = true;
    bool m_dragging = false;
};

} // namespace mirsand

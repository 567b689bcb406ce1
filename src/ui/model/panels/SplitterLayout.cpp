/*
 * Holds the geometry of a two-pane splitter: the bar's pixel position inside the host rectangle,
 * and the same position as a share of 10000 of the usable width. A resize re-places the bar from
 * that share without recomputing it, so rounding does not drift; a drag or an explicit position
 * recomputes the share. A drag remembers its starting position so it can be cancelled or applied
 * at the end.
 */
#include "ui/model/panels/SplitterLayout.h"

#include <cstdint>
#include <cstdlib>

namespace mirsand {

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t divisor = c;
    const bool negative = (product < 0) != (divisor < 0);
    // Adds half the divisor before dividing the magnitudes, then applies the sign: MulDiv(3, 1, 2)
    // = (3 + 1) / 2 = 2, and MulDiv(-3, 1, 2) = -2.
    const int64_t magnitude = (std::llabs(product) + std::llabs(divisor) / 2) / std::llabs(divisor);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int SplitterLayout::Clamp(int position) const
{
    // The lower bound is checked first; the upper bound leaves the bar's width plus the minimum
    // size for the right pane.
    if (position < m_minimumPaneSize)
        return m_minimumPaneSize;
    const int highest = m_rect.Width() - m_barWidth - m_minimumPaneSize;
    return position < highest ? position : highest;
}

void SplitterLayout::TrackProportion()
{
    // Skipped once after PlaceFromProportion: proportion 3333 on 500 px places the bar at 167, and
    // recomputing would give 3340, drifting on each resize.
    if (!m_trackProportion) {
        m_trackProportion = true; // the position came from the proportion: keep it
        return;
    }
    m_proportion = UsableWidth() < 1 ? 0 : MulDiv(m_position, 10000, UsableWidth());
}

bool SplitterLayout::SetSplitterPos(int position)
{
    if (position == -1)
        position = UsableWidth() / 2;
    position = Clamp(position);
    const bool changed = position != m_position;
    m_position = position;
    TrackProportion();
    return changed;
}

void SplitterLayout::PlaceFromProportion()
{
    if (UsableWidth() < 1)
        return;
    m_trackProportion = false;
    // The flag is cleared first, so the SetSplitterPos call below keeps the stored proportion.
    SetSplitterPos(MulDiv(m_proportion, UsableWidth(), 10000));
}

void SplitterLayout::UpdateLayout(const PanelRect &rect)
{
    m_rect = rect;
    PlaceFromProportion();
}

PanelRect SplitterLayout::BarRect() const
{
    return {m_rect.left + m_position, m_rect.top, m_rect.left + m_position + m_barWidth,
            m_rect.bottom};
}

PanelRect SplitterLayout::PaneRect(int pane) const
{
    if (pane == 0)
        return {m_rect.left, m_rect.top, m_rect.left + m_position, m_rect.bottom};
    return {m_rect.left + m_position + m_barWidth, m_rect.top, m_rect.right, m_rect.bottom};
}

bool SplitterLayout::IsOverBar(int x, int y) const
{
    if (m_position == -1)
        return false;
    // The host edges count as inside, while the bar itself is half-open on the right.
    if (x < m_rect.left || x > m_rect.right || y < m_rect.top || y > m_rect.bottom)
        return false;
    return m_rect.left + m_position <= x && x < m_rect.left + m_position + m_barWidth;
}

void SplitterLayout::BeginDrag(int x)
{
    m_dragging = true;
    m_savedPosition = m_position;
    // The grab point within the bar, so the bar keeps its place under the mouse instead of jumping
    // its left edge there.
    m_dragOffset = x - m_rect.left - m_position;
}

bool SplitterLayout::DragTo(int x)
{
    int position = x - m_dragOffset - m_rect.left;
    // -1 would ask SetSplitterPos for the centred default; -2 is clamped like any other position.
    if (position == -1)
        position = -2; // a drag never asks for the default position
    if (position == m_position)
        return false;
    return SetSplitterPos(position);
}

bool SplitterLayout::EndDrag(bool liveDrag)
{
    m_dragging = false;
    // An accepted live drag has already moved the panes; AcceptDrag made the saved position equal
    // the current one.
    if (liveDrag && m_position == m_savedPosition)
        return false;
    // A cancelled drag returns to where it began; an accepted ghost drag lands here.
    m_position = m_savedPosition;
    m_proportion = UsableWidth() < 1 ? 0 : MulDiv(m_position, 10000, UsableWidth());
    return true;
}

int SplitterLayout::KeyTarget(int delta) const
{
    return Clamp(m_position + delta);
}

} // namespace mirsand

#pragma once

// Layout arithmetic of the panels' message page (the info bar) and its keyboard focus.

#include <vector>

namespace mirsand {

struct PanelRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PanelRect &) const = default;
};

// The info bar lays out as if it were at least this wide; its buttons are this wide.
inline constexpr int kInfoBarMinimumWidth = 250;

// The width the caption is measured in (with word wrap) for a client width.
int InfoBarCaptionWidth(int clientWidth);

struct InfoBarLayout
{
    PanelRect caption;
    PanelRect subCaption;                   // all its lines; empty without a sub-caption
    std::vector<PanelRect> subCaptionLines; // one a line, top to bottom
    std::vector<PanelRect> buttons;
};

// The caption (captionHeight high when wrapped in InfoBarCaptionWidth), the sub-caption's lines
// (12 px high, 14 px apart: a path, then the cause of a failure) and the column of 250 x 26
// buttons, 30 px apart, as one block centred vertically but never closer than 20 px to the top.
InfoBarLayout LayoutInfoBar(int clientWidth, int clientHeight, int captionHeight,
                            int subCaptionLines, int buttonCount);

// The button that gets the focus for Up (-1) or Down (+1), wrapping around; -1 without buttons.
int MoveInfoBarFocus(int focused, int delta, int buttonCount);

} // namespace mirsand

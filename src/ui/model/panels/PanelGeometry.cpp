/*
 * Computes the info bar's rectangles: a caption, optional sub-caption lines and a column of
 * buttons, stacked and centred vertically with 20-pixel margins. It also moves keyboard focus over
 * the buttons, wrapping at either end.
 */
#include "ui/model/panels/PanelGeometry.h"

#include <algorithm>

namespace mirsand {

int InfoBarCaptionWidth(int clientWidth)
{
    return std::max(clientWidth, kInfoBarMinimumWidth) - 40;
}

namespace {

constexpr int kSubCaptionLineHeight = 12;
constexpr int kSubCaptionLinePitch = 14;

} // namespace

InfoBarLayout LayoutInfoBar(int clientWidth, int clientHeight, int captionHeight,
                            int subCaptionLines, int buttonCount)
{
    const int width = std::max(clientWidth, kInfoBarMinimumWidth);
    const int lines = std::max(subCaptionLines, 0);
    const int subCaptionHeight =
        lines == 0 ? 0 : kSubCaptionLineHeight + kSubCaptionLinePitch * (lines - 1);
    const int block =
        captionHeight - 3 + (lines == 0 ? 0 : 14 + subCaptionHeight) + 40 * buttonCount;
    // Example: height 400, caption 20, no sub-caption, two buttons: block 17 + 80 = 97 and top
    // 151, so the buttons sit at 182 and 212.
    const int top = std::max((clientHeight - block) / 2, 20);
    InfoBarLayout layout;
    layout.caption = {20, top, width - 20, top + captionHeight};
    int y = top + captionHeight - 3;
    if (lines > 0) {
        layout.subCaption = {20, y + 14, width - 20, y + 14 + subCaptionHeight};
        for (int line = 0; line < lines; ++line) {
            const int lineTop = layout.subCaption.top + kSubCaptionLinePitch * line;
            layout.subCaptionLines.push_back(
                {20, lineTop, width - 20, lineTop + kSubCaptionLineHeight});
        }
        y += 14 + subCaptionHeight;
    }
    // Buttons are kInfoBarMinimumWidth wide, centred horizontally, 26 high at a 30-pixel pitch.
    const int x = (width - kInfoBarMinimumWidth) / 2;
    int buttonTop = y + 14;
    for (int i = 0; i < buttonCount; ++i) {
        layout.buttons.push_back({x, buttonTop, x + kInfoBarMinimumWidth, buttonTop + 26});
        buttonTop += 30;
    }
    return layout;
}

int MoveInfoBarFocus(int focused, int delta, int buttonCount)
{
    if (buttonCount <= 0)
        return -1;
    // With no focus, a backward move picks the last button and any other delta the first.
    if (focused < 0)
        return delta < 0 ? buttonCount - 1 : 0;
    const int next = focused + delta;
    // Wrapping jumps to the far end instead of taking a remainder: focus 1, delta 5 and three
    // buttons give 0.
    if (next < 0)
        return buttonCount - 1;
    if (next >= buttonCount)
        return 0;
    return next;
}

} // namespace mirsand

#include "ui/model/panels/PanelGeometry.h"

#include <algorithm>

namespace mirsand {

int InfoBarCaptionWidth(int clientWidth)
{
    return std::max(clientWidth, kInfoBarMinimumWidth) - 40;
}

InfoBarLayout LayoutInfoBar(int clientWidth, int clientHeight, int captionHeight,
                            bool hasSubCaption, int buttonCount)
{
    const int width = std::max(clientWidth, kInfoBarMinimumWidth);
    const int block = (hasSubCaption ? captionHeight + 23 : captionHeight - 3) + 40 * buttonCount;
    const int top = std::max((clientHeight - block) / 2, 20);
    InfoBarLayout layout;
    layout.caption = {20, top, width - 20, top + captionHeight};
    int y = top + captionHeight - 3;
    if (hasSubCaption) {
        layout.subCaption = {20, y + 14, width - 20, y + 26};
        y += 26;
    }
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
    if (focused < 0)
        return delta < 0 ? buttonCount - 1 : 0;
    const int next = focused + delta;
    if (next < 0)
        return buttonCount - 1;
    if (next >= buttonCount)
        return 0;
    return next;
}

} // namespace mirsand

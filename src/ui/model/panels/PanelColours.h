#pragma once

// The colours of a panel's message page (the info bar), and how well a text stands out from
// its background.

#include "ui/model/panels/RowDisplayInfo.h"

namespace mirsand {

// The page paints its own white background, as the panels' rows stand on white: neither the
// desktop's theme nor the palette decides what its texts stand on.
inline constexpr ColorRef kInfoBarBackground = 0xFFFFFF;
inline constexpr ColorRef kInfoBarCaptionText = 0x0000BB; // dark red
// The lines below the caption (a path, the cause of a failure) are small type: dark grey, well
// above the 4.5:1 that small text needs to be read.
inline constexpr ColorRef kInfoBarSubCaptionText = 0x444444;

// The contrast ratio of two colours as the Web Content Accessibility Guidelines (2.x) define
// it: (L1 + 0.05) / (L2 + 0.05) of their relative luminances, lighter over darker; 1 to 21.
double ContrastRatio(ColorRef first, ColorRef second);

} // namespace mirsand

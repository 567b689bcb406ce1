#include "ui/model/panels/PanelColours.h"

#include <gtest/gtest.h>

using namespace mirsand;

namespace {

// The contrast ratios the guidelines' own examples give, both ways round.
TEST(PanelColoursTest, ContrastRatiosAsTheGuidelinesDefineThem)
{
    struct Case
    {
        ColorRef first;
        ColorRef second;
        double ratio;
    };
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 21.0}, {0xFFFFFF, 0xFFFFFF, 1.0},
        {0x777777, 0xFFFFFF, 4.48}, // the lightest grey that just fails on white
        {0x767676, 0xFFFFFF, 4.54}, // the lightest grey that passes
        {0x666666, 0xEFEFEF, 4.99}, {0x0000FF, 0xFFFFFF, 4.0}, // red (0x00BBGGRR)
        {0xFF0000, 0x000000, 2.44},                            // blue on black
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_NEAR(ContrastRatio(c.first, c.second), c.ratio, 0.01);
        EXPECT_NEAR(ContrastRatio(c.second, c.first), c.ratio, 0.01);
    }
}

// The message page's texts on its background: at least 4.5:1, what small type needs.
TEST(PanelColoursTest, TheMessagePageTextsAreReadable)
{
    EXPECT_GE(ContrastRatio(kInfoBarCaptionText, kInfoBarBackground), 4.5);
    EXPECT_GE(ContrastRatio(kInfoBarSubCaptionText, kInfoBarBackground), 4.5);
}

} // namespace

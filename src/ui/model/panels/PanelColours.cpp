/*
 * Computes the WCAG contrast ratio: each colour's channels are converted from sRGB to linear light
 * and weighted into a relative luminance.
 */
#include "ui/model/panels/PanelColours.h"

#include <algorithm>
#include <cmath>

namespace mirsand {

namespace {

// One sRGB channel (0..255) in linear light.
double LinearChannel(unsigned value)
{
    const double channel = value / 255.0;
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(ColorRef colour)
{
    // 0x00BBGGRR
    return 0.2126 * LinearChannel(colour & 0xFF) + 0.7152 * LinearChannel((colour >> 8) & 0xFF) +
           0.0722 * LinearChannel((colour >> 16) & 0xFF);
}

} // namespace

double ContrastRatio(ColorRef first, ColorRef second)
{
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    // Symmetric in its arguments; white against black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace mirsand

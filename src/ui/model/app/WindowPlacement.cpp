/*
 * Converts a window's state to and from DWORD values under a key, each part gated by a mask bit,
 * with positions relative to an owner point. RestoredWindowState reads through
 * ReadWindowPlacement, optionally centres with CentreOn, and always finishes with FitOnScreens.
 */
#include "ui/model/app/WindowPlacement.h"

#include <algorithm>

namespace mirsand {
namespace {

// Positions are stored as 32-bit numbers; a negative offset from the owner is kept as its
// two's complement.
uint32_t ToStored(int value)
{
    // Example: -20 is stored as 4294967276, and FromStored gives back -20.
    return static_cast<uint32_t>(value);
}
int FromStored(uint32_t value)
{
    return static_cast<int>(value);
}

long long Overlap(const PixelRect &a, const PixelRect &b)
{
    // Clamping at 0 makes disjoint rectangles overlap by zero. The product is taken in long long
    // so large areas do not overflow int.
    const long long width = std::max(0, std::min(a.Right(), b.Right()) - std::max(a.left, b.left));
    const long long height = std::max(0, std::min(a.Bottom(), b.Bottom()) - std::max(a.top, b.top));
    return width * height;
}

} // namespace

SettingsStatus WriteWindowPlacement(const RegistryKey &key, uint32_t mask, const WindowState &state,
                                    PixelPoint ownerPoint)
{
    // All parts the mask names go into the key in one Modify.
    return key.Modify([&](SettingsNode &node) {
        if (mask & kPlaceWidth) {
            node.SetValue("width", SettingsValue::Dword(ToStored(state.normal.width)));
        }
        if (mask & kPlaceHeight) {
            node.SetValue("height", SettingsValue::Dword(ToStored(state.normal.height)));
        }
        if (mask & kPlaceZoom) {
            node.SetValue("zoom", SettingsValue::Dword(state.maximised ? 1 : 0));
        }
        if (mask & kPlaceLeft) {
            // Example: owner at x 100 and window left 80 store -20.
            node.SetValue("left", SettingsValue::Dword(ToStored(state.normal.left - ownerPoint.x)));
        }
        if (mask & kPlaceTop) {
            node.SetValue("top", SettingsValue::Dword(ToStored(state.normal.top - ownerPoint.y)));
        }
        return SettingsStatus{};
    });
}

WindowState ReadWindowPlacement(const RegistryKey &key, uint32_t mask, const WindowState &current,
                                PixelPoint ownerPoint)
{
    const SettingsNode stored = key.Snapshot();
    WindowState state = current;
    state.maximised = false;
    const auto readSize = [&](const char *name, int fallback) {
        // The fallback goes in stored form, so a missing value yields it unchanged. A stored size
        // that reads as 0 or negative also falls back, including 0xFFFFFFFF, which reads as -1.
        const int value = FromStored(stored.ReadDword(name, ToStored(fallback)));
        return value > 0 ? value : fallback;
    };
    if (mask & kPlaceWidth) {
        state.normal.width = readSize("width", current.normal.width);
    }
    if (mask & kPlaceHeight) {
        state.normal.height = readSize("height", current.normal.height);
    }
    if (mask & kPlaceZoom) {
        state.maximised = stored.ReadDword("zoom", 0) != 0;
    }
    if (mask & kPlaceLeft) {
        // The fallback is the current left relative to the owner, so a missing value leaves left
        // as it was: ownerPoint.x + (left - ownerPoint.x).
        state.normal.left =
            ownerPoint.x +
            FromStored(stored.ReadDword("left", ToStored(current.normal.left - ownerPoint.x)));
    }
    if (mask & kPlaceTop) {
        state.normal.top =
            ownerPoint.y +
            FromStored(stored.ReadDword("top", ToStored(current.normal.top - ownerPoint.y)));
    }
    return state;
}

PixelRect CentreOn(const PixelRect &rect, const PixelRect &owner)
{
    PixelRect centred = rect;
    // Integer division. A rectangle wider than its owner starts left of it: owner width 400 and
    // rect 600 give owner.left - 100.
    centred.left = owner.left + (owner.width - rect.width) / 2;
    centred.top = owner.top + (owner.height - rect.height) / 2;
    return centred;
}

PixelRect FitOnScreens(const PixelRect &rect, const std::vector<PixelRect> &screens)
{
    if (screens.empty()) {
        return rect;
    }
    const PixelRect *screen = &screens.front();
    // Starting at 0 means only a positive overlap picks a screen. Ties keep the earlier screen,
    // and no overlap keeps the first.
    long long best = 0;
    for (const PixelRect &candidate : screens) {
        const long long overlap = Overlap(rect, candidate);
        if (overlap > best) {
            best = overlap;
            screen = &candidate;
        }
    }
    PixelRect fitted = rect;
    // Shrinking first guarantees the moves below fit the rectangle inside the screen.
    fitted.width = std::min(fitted.width, screen->width);
    fitted.height = std::min(fitted.height, screen->height);
    // Example: screen 0,0 1920x1080 and rect left 1800 width 400 gives left 1520. The later clamp
    // to left/top then cannot push it back out.
    if (fitted.Right() > screen->Right()) {
        fitted.left = screen->Right() - fitted.width;
    }
    if (fitted.Bottom() > screen->Bottom()) {
        fitted.top = screen->Bottom() - fitted.height;
    }
    fitted.left = std::max(fitted.left, screen->left);
    fitted.top = std::max(fitted.top, screen->top);
    return fitted;
}

WindowState RestoredWindowState(const RegistryKey &key, uint32_t mask, const WindowState &current,
                                PixelPoint ownerPoint, std::optional<PixelRect> ownerRect,
                                const std::vector<PixelRect> &screens)
{
    WindowState state = ReadWindowPlacement(key, mask, current, ownerPoint);
    if ((mask & kPlaceCentre) && ownerRect) {
        // Centring comes before fitting, so a window centred on an owner near a screen edge is
        // still pulled onto a screen.
        state.normal = CentreOn(state.normal, *ownerRect);
    }
    // Fitting applies whatever the mask, even when it names no part.
    state.normal = FitOnScreens(state.normal, screens);
    return state;
}

} // namespace mirsand

#pragma once

// Where the windowed program's windows come back: the size, maximised state and position a
// window had when the user closed it, stored as numbers in a subkey of the program key per
// window ("win-main", "win-log", "win-upload-tree"):
//   "width", "height"  the normal (not maximised) size in pixels
//   "zoom"             1 when the window was maximised
//   "left", "top"      the normal position less the owner's position (0 without owner)
// A mask chooses which of them a window saves and restores. This is the arithmetic; the Qt side
// (ui/app/WindowPlacement.h) reads and moves the widgets.

#include "engine/settings/RegistryKey.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace mirsand {

inline constexpr uint32_t kPlaceWidth = 1;
inline constexpr uint32_t kPlaceHeight = 2;
inline constexpr uint32_t kPlaceZoom = 4;
inline constexpr uint32_t kPlaceLeft = 8;
inline constexpr uint32_t kPlaceTop = 16;
inline constexpr uint32_t kPlaceCentre = 32; // centre on the owner (restore only)

struct PixelPoint
{
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint &) const = default;
};

struct PixelRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    bool operator==(const PixelRect &) const = default;
};

struct WindowState
{
    PixelRect normal; // the normal rectangle
    bool maximised = false;
    bool operator==(const WindowState &) const = default;
};

// Stores the parts of the state that the mask names, relative to the owner's point, as one
// change. Store failures are silent (the status is returned for tests).
SettingsStatus WriteWindowPlacement(const RegistryKey &key, uint32_t mask, const WindowState &state,
                                    PixelPoint ownerPoint);

// The stored parts that the mask names over the current state (a part not stored, or stored as
// another type, keeps the current value; a stored size of 0 or less than 0 too). Positions are
// taken relative to ownerPoint.
WindowState ReadWindowPlacement(const RegistryKey &key, uint32_t mask, const WindowState &current,
                                PixelPoint ownerPoint);

// The rectangle centred on the owner's.
PixelRect CentreOn(const PixelRect &rect, const PixelRect &owner);

// The rectangle moved into, and where it is larger shrunk to, the screen area it overlaps
// most (the first one when it overlaps none): a window stored on a screen that is gone, or
// larger than the screen now, still comes back whole and reachable.
PixelRect FitOnScreens(const PixelRect &rect, const std::vector<PixelRect> &screens);

// The whole restore: stored values over the current state, centred on the owner when the mask
// asks and an owner is given, then fitted on the screens. Without kPlaceZoom in the mask the
// window is never maximised.
WindowState RestoredWindowState(const RegistryKey &key, uint32_t mask, const WindowState &current,
                                PixelPoint ownerPoint, std::optional<PixelRect> ownerRect,
                                const std::vector<PixelRect> &screens);

} // namespace mirsand

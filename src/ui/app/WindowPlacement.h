#pragma once

// Saving and restoring a top-level window's size, maximised state and position under its
// subkey of the program key (ui/model/app/WindowPlacement.h has the format and the arithmetic).
// The window's owner is its parent widget's window.

#include "ui/model/app/WindowPlacement.h"

class QWidget;

namespace mirsand {

// The parts the mask names, from the window's normal (not maximised) geometry. Store failures
// are silent.
void SaveWindowPlacement(const RegistryKey &key, uint32_t mask, QWidget *window);

// Places the window from the stored parts (the current geometry where a part is missing),
// inside the available area of the screen it overlaps most, centred on its owner with
// kPlaceCentre, and shows it: maximised when the mask has kPlaceZoom and "zoom" is set.
void RestoreWindowPlacement(const RegistryKey &key, uint32_t mask, QWidget *window);

} // namespace mirsand

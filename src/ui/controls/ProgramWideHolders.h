#pragma once

// Pictures, fonts and colours that many controls share for the whole run. Each holder is made
// on first use and released by TeardownGdiHolders, which runs before the QApplication goes
// (from its destructor, and earlier when the program calls it): a font or pixmap that outlived
// the application would be destroyed after the font and paint systems are gone.

#include <memory>

namespace mirsand {

namespace detail {
// Adds a release routine, run (last added first) by TeardownGdiHolders.
void RegisterHolderRelease(void (*release)());
} // namespace detail

// The program-wide T, made on first use. UI thread only.
template<class T>
T &ProgramWide()
{
    static std::unique_ptr<T> holder;
    if (!holder) {
        holder = std::make_unique<T>();
        detail::RegisterHolderRelease([] { holder.reset(); });
    }
    return *holder;
}

// Releases every holder; the next use makes it again.
void TeardownGdiHolders();

} // namespace mirsand

#pragma once

#include <chrono>
#include <cstdint>

namespace mirsand {

// Milliseconds of the steady clock, cut to 32 bits. Compare two ticks only by their unsigned
// difference (later - earlier), which stays right across the wrap-around every 49.7 days.
inline uint32_t GetTickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace mirsand

/*
 * Control-byte detection, and the rule for names that come from elsewhere built on it.
 */
#include "engine/operations/ItemNames.h"

#include "engine/common/PathHelpers.h"

#include <algorithm>

namespace mirsand {

bool HasControlCharacter(std::string_view name)
{
    return std::any_of(name.begin(), name.end(), [](char c) {
        // The unsigned cast makes a UTF-8 byte such as 0xC3 read as 195 rather than a negative
        // value, so it never matches.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool IsSafeForeignName(std::string_view name)
{
    return IsUsableItemName(name) && !HasControlCharacter(name);
}

} // namespace mirsand

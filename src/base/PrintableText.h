#pragma once

// Text from the disk or a server as it may stand in one line shown to the user: a name may hold
// a line break, other control characters, or bytes that are not UTF-8.

#include "base/TextHelpers.h"

#include <string>
#include <string_view>

namespace mirsand {

// Each control character (C0, DEL, C1) and each byte that is not part of valid UTF-8 becomes
// "?"; everything else stays as it is.
inline std::string PrintableText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        char32_t codePoint = 0;
        const bool valid = DecodeUtf8(text, pos, codePoint);
        const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
        if (!valid || control)
            out += '?';
        else
            out.append(text.substr(start, pos - start));
    }
    return out;
}

} // namespace mirsand

/*
 * Converts between a byte name and the UTF-16 text of an edit. Valid UTF-8 becomes its UTF-16
 * units, with characters above U+FFFF written as surrogate pairs, and every other byte becomes one
 * unit in U+DC80..U+DCFF. The reverse walks the units, turns characters back into UTF-8 and
 * escapes back into their single bytes, and refuses text holding any other lone surrogate.
 */
#include "ui/model/dialogs/items/NameEditText.h"

#include "base/TextHelpers.h"

namespace mirsand {

namespace {

// Byte 0x80 becomes U+DC80 and byte 0xFF becomes U+DCFF; EditTextToName subtracts the same base to
// get the byte back.
constexpr char16_t kByteEscapeBase = 0xDC00; // + the byte, for 0x80..0xFF
constexpr char16_t kFirstByteEscape = 0xDC80;
constexpr char16_t kLastByteEscape = 0xDCFF;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::u16string NameToEditText(std::string_view name)
{
    std::u16string text;
    text.reserve(name.size());
    size_t pos = 0;
    while (pos < name.size()) {
        const size_t start = pos;
        char32_t codePoint = 0;
        if (!DecodeUtf8(name, pos, codePoint)) {
            // DecodeUtf8 steps over exactly one byte, and every byte below 0x80 is valid.
            text +=
                static_cast<char16_t>(kByteEscapeBase + static_cast<unsigned char>(name[start]));
        } else if (codePoint >= 0x10000) {
            // A character above U+FFFF becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600,
            // which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            codePoint -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (codePoint >> 10));
            text += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        } else {
            text += static_cast<char16_t>(codePoint);
        }
    }
    return text;
}

std::optional<std::string> EditTextToName(std::u16string_view text)
{
    std::string name;
    name.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsHighSurrogate(unit)) {
            // Any unit in 0xDC00..0xDFFF completes the pair here, a byte escape included; a high
            // surrogate that ends the text or comes before anything else refuses the whole text.
            if (i + 1 >= text.size() || !IsLowSurrogate(text[i + 1]))
                return std::nullopt;
            const char32_t codePoint =
                0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            AppendUtf8(name, codePoint);
            ++i;
        } else if (unit >= kFirstByteEscape && unit <= kLastByteEscape) {
            name += static_cast<char>(unit - kByteEscapeBase);
        } else if (IsLowSurrogate(unit)) {
            return std::nullopt;
        } else {
            AppendUtf8(name, unit);
        }
    }
    return name;
}

} // namespace mirsand

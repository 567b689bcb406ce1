#pragma once

// Case-insensitive comparison of names and patterns. Folding is the simple (one code point to
// one code point) case folding of Unicode, applied code point by code point; it never depends on
// the process locale, so every machine compares and orders names the same way.
//
// Text is UTF-8. A byte that is not part of valid UTF-8 (local file names are bytes) is kept as
// a unit of its own that equals only the same byte and sorts after every code point.

#include <string>
#include <string_view>
#include <vector>

namespace mirsand {

// The simple case folding of one code point (U+0041 -> U+0061, U+00C4 -> U+00E4,
// U+0391 -> U+03B1, U+0416 -> U+0436, U+1E9E -> U+00DF, ...); unchanged when it has none.
char32_t FoldCase(char32_t codePoint);

// One unit of text as the comparisons see it: a code point, or kInvalidByteBase + the byte for a
// byte that does not decode. begin/end are the unit's byte offsets in the text.
struct TextUnit
{
    char32_t value = 0;
    size_t begin = 0;
    size_t end = 0;
};
inline constexpr char32_t kInvalidByteBase = 0x110000;

// Reads the unit at text[pos] (pos < text.size()) and moves pos past it.
char32_t ReadTextUnit(std::string_view text, size_t &pos);
std::vector<TextUnit> SplitTextUnits(std::string_view text);

// Unit equality ignoring case.
inline bool UnitsEqualNoCase(char32_t a, char32_t b)
{
    return a == b || FoldCase(a) == FoldCase(b);
}

// Three-way comparison of two texts with case folded: <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

// The text with every code point folded; invalid bytes are kept as they are. Two texts that
// EqualsNoCase holds for give the same folded text, so it serves as a key of case-insensitive maps.
std::string FoldText(std::string_view text);

} // namespace mirsand

/*
 * Turns a UTF-8 password into the hex stored form and back. Both directions go through UTF-16 code
 * units and run the same 32-bit shift register: Step advances it, each unit is combined with its
 * low 16 bits, and the register's starting value is written as the seed word, offset by
 * seedOffset. The process-wide constants live packed in one atomic word, which the one-argument
 * overloads read on every call. AppendHexUnit and ReadHexUnit carry every unit as four hex digits.
 */
#include "engine/common/PasswordScrambling.h"

#include "base/FileTime.h"
#include "base/TextHelpers.h"

#include <atomic>
#include <chrono>
#include <random>
#include <vector>

namespace mirsand {
namespace {

// The seed offset sits in the high 32 bits and the tap mask in the low 32, in one atomic word, so
// a reader never gets the offset of one pair together with the mask of another.
std::atomic<uint64_t> g_constants{(uint64_t{kDefaultScrambleConstants.seedOffset} << 32) |
                                  kDefaultScrambleConstants.tapMask};

// One shift of a Galois register: the low bit leaves, and when it was 1 the tap mask is combined
// in. With the default mask, state 3 gives 1 ^ 0x80200003 = 0x80200002, while state 2 simply gives
// 1.
uint32_t Step(uint32_t state, uint32_t tapMask)
{
    const bool out = state & 1u;
    state >>= 1;
    return out ? state ^ tapMask : state;
}

std::vector<uint16_t> ToUtf16(std::string_view text)
{
    std::vector<uint16_t> units;
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        if (!DecodeUtf8(text, pos, cp))
            cp = 0xFFFD;
        // A NUL ends the text, so no stored password unit ever decodes to 0 and the end unit stays
        // unambiguous.
        if (cp == 0)
            break;
        // Code points above the BMP become a surrogate pair: U+1F600 leaves 0xF600 after the
        // subtraction, which gives 0xD83D and then 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(cp));
        }
    }
    return units;
}

std::string FromUtf16(const std::vector<uint16_t> &units)
{
    std::string text;
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        // Only a high surrogate followed by a low one forms a pair; a lone surrogate of either
        // kind becomes U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(text, 0xFFFD);
        } else {
            AppendUtf8(text, unit);
        }
    }
    return text;
}

std::mt19937 &RandomSource()
{
    // Each thread has its own engine, seeded once from std::random_device, so threads draw from it
    // without a lock.
    thread_local std::mt19937 engine{std::random_device{}()};
    return engine;
}

// A fresh seed from the wall clock and the tick count, stirred so that two scrambles in the same
// millisecond still differ; never 0 (a zero register would stay 0 and leave the text clear).
uint32_t MakeSeed()
{
    const uint64_t ticks =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t mix = CurrentFileTime() ^ (ticks * 0x9E3779B97F4A7C15ull) ^ RandomSource()();
    mix ^= mix >> 31;
    mix *= 0xBF58476D1CE4E5B9ull;
    mix ^= mix >> 29;
    const uint32_t seed = static_cast<uint32_t>(mix ^ (mix >> 32));
    return seed != 0 ? seed : 1;
}

} // namespace

ScrambleConstants CurrentScrambleConstants()
{
    const uint64_t packed = g_constants.load();
    return {static_cast<uint32_t>(packed >> 32), static_cast<uint32_t>(packed)};
}

void SetScrambleConstants(ScrambleConstants constants)
{
    if (constants.tapMask == 0)
        constants.tapMask = kDefaultScrambleConstants.tapMask;
    g_constants.store((uint64_t{constants.seedOffset} << 32) | constants.tapMask);
}

void AppendHexUnit(std::string &text, uint16_t unit)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        text += kDigits[(unit >> shift) & 0xF];
}

int32_t ReadHexUnit(std::string_view text, size_t &position)
{
    // Position is checked first so that the subtraction cannot wrap. Lower-case hex digits are
    // refused.
    if (position > text.size() || text.size() - position < 4)
        return -1;
    int32_t unit = 0;
    for (size_t i = position; i < position + 4; ++i) {
        const char c = text[i];
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        unit = unit * 16 + digit;
    }
    position += 4;
    return unit;
}

std::string ScramblePassword(std::string_view clear)
{
    return ScramblePassword(clear, CurrentScrambleConstants());
}

std::string ScramblePassword(std::string_view clear, ScrambleConstants constants)
{
    const std::vector<uint16_t> units = ToUtf16(clear);
    if (units.empty())
        return {};
    uint32_t state = MakeSeed();
    // The seed word is stored, not the seed itself. Unscrambling subtracts the same offset, and
    // unsigned arithmetic wraps alike in both directions.
    const uint32_t seedWord = state + constants.seedOffset;
    std::string stored = "0";
    AppendHexUnit(stored, static_cast<uint16_t>(seedWord >> 16));
    AppendHexUnit(stored, static_cast<uint16_t>(seedWord));
    for (const uint16_t unit : units) {
        // The cast keeps only the low 16 bits of the register, and the register advances after
        // each unit.
        AppendHexUnit(stored, static_cast<uint16_t>(unit ^ state));
        state = Step(state, constants.tapMask);
    }
    // The end unit is the register itself, so combining it with the register yields 0, which is
    // where unscrambling stops.
    AppendHexUnit(stored, static_cast<uint16_t>(state));
    std::uniform_int_distribution<int> padCount(1, 20);
    std::uniform_int_distribution<uint32_t> padUnit(0, 0xFFFF);
    // Padding advances the register and combines it with random units. It is never read back,
    // because unscrambling stops at the end unit.
    for (int count = padCount(RandomSource()); count > 0; --count) {
        state = Step(state, constants.tapMask);
        AppendHexUnit(stored, static_cast<uint16_t>(padUnit(RandomSource()) ^ state));
    }
    return stored;
}

std::string UnscramblePassword(std::string_view stored)
{
    return UnscramblePassword(stored, CurrentScrambleConstants());
}

std::string UnscramblePassword(std::string_view stored, ScrambleConstants constants)
{
    // Thirteen characters hold the leading "0", the seed word and one unit: the least that can
    // reach an end unit.
    if (stored.size() < 13 || stored.front() != '0')
        return {};
    size_t position = 1;
    const int32_t high = ReadHexUnit(stored, position);
    // The low half is read only when the high half parsed.
    const int32_t low = high < 0 ? -1 : ReadHexUnit(stored, position);
    if (low < 0)
        return {};
    uint32_t state =
        ((static_cast<uint32_t>(high) << 16) | static_cast<uint32_t>(low)) - constants.seedOffset;
    std::vector<uint16_t> units;
    while (true) {
        const int32_t unit = ReadHexUnit(stored, position);
        if (unit < 0)
            return {};
        const uint16_t clear = static_cast<uint16_t>(unit ^ state);
        // The first unit that combines to 0 is the end unit, and everything after it is padding.
        // Running out of hex digits before reaching it gives empty.
        if (clear == 0)
            return FromUtf16(units);
        units.push_back(clear);
        state = Step(state, constants.tapMask);
    }
}

} // namespace mirsand

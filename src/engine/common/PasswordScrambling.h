#pragma once

// Stored form of passwords (the program-wide proxy password in the settings store, a project's
// server and proxy passwords in its project file).
//
// This is obfuscation, not encryption: it keeps a password from being read at a glance, but
// anyone holding the two constants below (they ship with the program) can turn the stored text
// back into the password. Files that hold scrambled passwords are therefore created readable by
// their owner only (mode 0600).
//
// Stored form: "" for an empty password; otherwise "0", the seed word (8 upper-case hex digits:
// seed + seed offset, high 16 bits first), one 4-digit unit per UTF-16 code unit of the password
// combined with the low 16 bits of a 32-bit shift register, the end unit (combines to 0), then
// 1 to 20 units of random padding. Length 13 + 4 * (units + padding).

#include <cstdint>
#include <string>
#include <string_view>

namespace mirsand {

struct ScrambleConstants
{
    uint32_t seedOffset; // added to the seed to form the seed word
    uint32_t tapMask;    // combined into the shift register when a 1 bit is shifted out
};

// The constants every Mirsand program uses unless the settings store names others (values
// "PasswordSeedOffset" and "PasswordTapMask" of the program settings key, read by
// LoadProgramSettings). Stored texts can only be read back with the constants they were written
// with. The tap mask is a maximal-length polynomial of a 32-bit Galois register.
inline constexpr ScrambleConstants kDefaultScrambleConstants{0x5A3C96E1u, 0x80200003u};

// The constants ScramblePassword and UnscramblePassword use; safe to call from any thread.
ScrambleConstants CurrentScrambleConstants();
// Replaces them for the whole process. A tap mask of 0 (which would leave the password in the
// clear) is refused and the default mask kept.
void SetScrambleConstants(ScrambleConstants constants);

// Clear text (UTF-8) -> stored text. Each call starts from a fresh seed (time and tick count)
// and random padding, so scrambling one password twice gives two different texts. A NUL
// character ends the password (the stored form cannot hold it).
std::string ScramblePassword(std::string_view clear);
std::string ScramblePassword(std::string_view clear, ScrambleConstants constants);

// Stored text -> clear text (UTF-8); any malformed input gives "", never an error.
std::string UnscramblePassword(std::string_view stored);
std::string UnscramblePassword(std::string_view stored, ScrambleConstants constants);

// Appends 4 upper-case hexadecimal digits, most significant first.
void AppendHexUnit(std::string &text, uint16_t unit);
// Reads 4 upper-case hexadecimal digits at position and moves position past them; -1 (position
// unchanged) when fewer than 4 characters remain or one is not a digit "0"-"9", "A"-"F".
int32_t ReadHexUnit(std::string_view text, size_t &position);

} // namespace mirsand

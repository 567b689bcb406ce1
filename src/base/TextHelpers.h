#pragma once

// Text as the whole program sees it: program text is UTF-8 in std::string; the text exchanged
// with an FTP server is a byte string in the session's encoding (TextEncoding).
//
// A "wide" string in these names is UTF-8 program text, a "multibyte" or "narrow" one is bytes
// in a stated code page. None of these functions throws
// for bad text.

#include <cstdint>
#include <string>
#include <string_view>

namespace mirsand {

// The code page of a narrow text exchanged with an FTP server.
using TextEncoding = int;
inline constexpr TextEncoding kEncodingAnsi = 0; // the "ANSI code page": Windows-1252 here
inline constexpr TextEncoding kEncodingUtf8 = 1;

// Code page numbers accepted by MultiByteToWString and WStringToMultiByte.
inline constexpr unsigned kAnsiCodePage = 1252;
inline constexpr unsigned kUtf8CodePage = 65001;

// Bytes in a code page -> program text. UTF-8 input that is not valid UTF-8 decodes each bad
// byte to U+FFFD. An unknown code page gives an empty string.
std::string MultiByteToWString(std::string_view text, unsigned codePage);
// Program text -> bytes in a code page. A character Windows-1252 cannot hold becomes "?" (no
// best-fit mapping). Program text that is not valid UTF-8 (a local file name, say) passes to
// UTF-8 unchanged and gives "?" per bad byte in Windows-1252. Unknown code page: empty.
std::string WStringToMultiByte(std::string_view text, unsigned codePage);

std::string ToWide(std::string_view text, TextEncoding encoding);
std::string ToMultiByte(std::string_view text, TextEncoding encoding);
std::string ToAnsi(std::string_view text);
std::string ToUtf8(std::string_view text);

// printf-style formatting; the result grows as needed, a format error gives "".
std::string FormatString(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatWString(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Trims white space at both ends. TrimString tests byte by byte (bytes from 0x80 up are never
// white space); TrimWString tests code points against the Unicode white space set.
std::string TrimString(std::string_view text);
std::string TrimWString(std::string_view text);

// The system's words for an errno value ("File exists"); safe on any thread.
std::string SystemErrorText(int error);

std::string UIntToWString(uint32_t value);
std::string FormatUnsigned(uint32_t value);

// Packed version a<<24 | b<<16 | c<<8 | d shown as "a.b.c".
std::string FormatVersion(uint32_t packedVersion);

// The fourteen-digit UTC time of MDTM and MFMT, "YYYYMMDDhhmmss"; milliseconds are dropped.
std::string FormatFTPTime(uint64_t fileTime);
// "YYYYMMDDhhmmss" (years 1601 to 9999) optionally followed by "." and up to six fraction
// digits; 0 when invalid.
uint64_t ParseFTPTime(std::string_view text);

// Program text for one line of a message, at most maxBytes bytes (maxBytes above 3): a longer
// text keeps its beginning and its end around "\u2026", cut between characters.
std::string ShortenText(std::string_view text, size_t maxBytes);

// UTF-8 helpers shared by the conversions and by callers that walk program text.
// Decodes one code point at text[pos]; advances pos. Returns false (pos advanced by one byte)
// when the bytes there are not valid UTF-8.
bool DecodeUtf8(std::string_view text, size_t &pos, char32_t &codePoint);
void AppendUtf8(std::string &out, char32_t codePoint);
bool IsValidUtf8(std::string_view text);

} // namespace mirsand
